/*
 * Builds a modal dialog whose controls are edits laid over a primed TFont. SetFont stores that
 * font and loads the controls from it, the user changes them while Execute runs, and Font starts
 * from the stored copy and overwrites the face and size only where a control differs from what
 * priming showed. The sample label goes through the same Font call at each change, so it previews
 * the result. SetFont belongs before Execute: until then there is no primed family to compare
 * with.
 */
#include "dialogs/fontchooser.h"

#include "text/cp932.h"
#include "widgets/panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFontChooser::TFontChooser(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("フォント"));
    m_face = new QFontComboBox(this);
    m_size = new QSpinBox(this);
    // The lower bound matches the clamp to 1 in SetFont and Font; raise it alone and a small
    // untouched size would read as edited.
    m_size->setRange(1, 9999);
    m_bold = new QCheckBox(tr("太字(&B)"), this);
    m_italic = new QCheckBox(tr("斜体(&I)"), this);
    m_underline = new QCheckBox(tr("下線(&U)"), this);
    m_strikeOut = new QCheckBox(tr("取り消し線(&K)"), this);
    auto* colorButton = new QPushButton(tr("色(&C)..."), this);
    m_colorSwatch = new TPanel(this);
    m_colorSwatch->BevelOuter = bvLowered;
    m_colorSwatch->BevelWidth = 2;
    m_colorSwatch->setFixedSize(60, 24);
    // A sample of the font, Latin and Japanese alike: the same in every language.
    m_sample = new QLabel(QStringLiteral("AaＡａあア亜"), this);
    m_sample->setMinimumSize(320, 80);
    m_sample->setAlignment(Qt::AlignCenter);
    m_sample->setFrameShape(QFrame::StyledPanel);

    auto* form = new QFormLayout;
    form->addRow(tr("フォント名(&F):"), m_face);
    form->addRow(tr("サイズ(&S):"), m_size);

    auto* effects = new QGroupBox(tr("文字飾り"), this);
    auto* effectsLayout = new QHBoxLayout(effects);
    for (QCheckBox* box : {m_bold, m_italic, m_underline, m_strikeOut})
        effectsLayout->addWidget(box);

    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(colorButton);
    colorRow->addWidget(m_colorSwatch);
    colorRow->addStretch();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("キャンセル"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(effects);
    layout->addLayout(colorRow);
    layout->addWidget(m_sample);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(colorButton, &QPushButton::clicked, this, [this] { chooseColor(); });
    connect(m_face, &QFontComboBox::currentFontChanged, this, [this] { updateSample(); });
    connect(m_size, &QSpinBox::valueChanged, this, [this] { updateSample(); });
    for (QCheckBox* box : {m_bold, m_italic, m_underline, m_strikeOut})
        connect(box, &QCheckBox::toggled, this, [this] { updateSample(); });
}

void TFontChooser::SetFont(const TFont& font)
{
    // Set before the controls, whose change signals already run updateSample and so Font on this
    // copy.
    m_primed = font;
    m_color = font.Color;
    const QFont qfont = font.toQFont();
    m_face->setCurrentFont(qfont);
    // Read back from the box, which may show another family than the one asked for; Font compares
    // against what was shown.
    m_primedFamily = m_face->currentFont().family();
    m_size->setValue(std::max(1, font.Size()));
    m_bold->setChecked(font.Style & fsBold);
    m_italic->setChecked(font.Style & fsItalic);
    m_underline->setChecked(font.Style & fsUnderline);
    m_strikeOut->setChecked(font.Style & fsStrikeOut);
    m_colorSwatch->SetColor(m_color);
    // The signals above saw half-loaded controls, and a change of colour alone emits none.
    updateSample();
}

TFont TFontChooser::Font() const
{
    TFont font = m_primed;
    const QString family = m_face->currentFont().family();
    if (family != m_primedFamily) {
        font.SetName(encodeCp932(family));
        font.Pitch = fpDefault;
    }
    // A primed size of 0 shows as 1, which equals max(1, 0), so SetSize is skipped and the stored
    // height survives.
    if (m_size->value() != std::max(1, m_primed.Size()))
        font.SetSize(m_size->value());
    font.Style = (m_bold->isChecked() ? fsBold : 0) | (m_italic->isChecked() ? fsItalic : 0)
        | (m_underline->isChecked() ? fsUnderline : 0)
        | (m_strikeOut->isChecked() ? fsStrikeOut : 0);
    font.Color = m_color;
    return font;
}

bool TFontChooser::Execute()
{
    // Cancelling does not reset the controls, so Font is meaningful to the caller only after true.
    return exec() == QDialog::Accepted;
}

void TFontChooser::chooseColor()
{
    const QColor chosen = QColorDialog::getColor(ColorToRGB(m_color), this, QString(),
                                                 QColorDialog::DontUseNativeDialog);
    // A cancelled colour dialog returns an invalid colour; leaving m_color alone keeps a system
    // colour from becoming its RGB value.
    if (!chosen.isValid())
        return;
    m_color = RGBToColor(chosen);
    m_colorSwatch->SetColor(m_color);
    updateSample();
}

void TFontChooser::updateSample()
{
    QFont sample = Font().toQFont();
    m_sample->setFont(sample);
    QPalette palette = m_sample->palette();
    palette.setColor(QPalette::WindowText, ColorToRGB(m_color));
    m_sample->setPalette(palette);
}
