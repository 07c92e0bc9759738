/*
 * Builds a settings page of three background colours, each a button beside a swatch, and a box
 * that puts all three back to clBtnFace. The swatches hold the page's state: a colour chooser
 * starts from its swatch, and what the user confirms goes to the swatch, then through the host to
 * the window, then to the settings. The box's tick is worked out from the swatches, so whatever
 * changes one must refresh the box afterwards.
 */
#include "dialogs/pimset_colorpage.h"

#include "dialogs/pimset_controls.h"
#include "dialogs/pimset_host.h"
#include "settings/inisettings.h"
#include "widgets/panel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

SettingsColorPage::SettingsColorPage(SettingsHost& host, QTabWidget* tabs) : m_host(host)
{
    tabs->addTab(this, tr("色の設定"));
    BitBtn1 = makeButton(tr("全体の背景色(&G)..."), this, QRect(14, 27, 187, 38));
    Panel1 = makeSwatch(this, QRect(212, 27, 121, 38));
    BitBtn2 = makeButton(tr("ボタンの背景色(&P)..."), this, QRect(14, 91, 187, 38));
    Panel2 = makeSwatch(this, QRect(212, 91, 121, 38));
    BitBtn3 = makeButton(tr("ﾒｯｾｰｼﾞの背景色(&M)..."), this, QRect(14, 155, 187, 38));
    Panel3 = makeSwatch(this, QRect(212, 155, 121, 38));
    CheckBoxDefault = place(new QCheckBox(tr("デフォルト(&S)"), this), QRect(16, 216, 145, 17));

    onClick(BitBtn1, this, &SettingsColorPage::BitBtn1Click);
    onClick(BitBtn2, this, &SettingsColorPage::BitBtn2Click);
    onClick(BitBtn3, this, &SettingsColorPage::BitBtn3Click);
    // QCheckBox has no signal for receiving the focus, hence the filter.
    CheckBoxDefault->installEventFilter(this);
}

// The default box acts when it receives the focus, by mouse or keyboard.
bool SettingsColorPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CheckBoxDefault && event->type() == QEvent::FocusIn)
        guarded(this, &SettingsColorPage::CheckBoxDefaultEnter, CheckBoxDefault);
    // The focus event still goes on to the box after the handler has run.
    return QWidget::eventFilter(watched, event);
}

void SettingsColorPage::ShowColors()
{
    Panel1->SetColor(ReadCLBKP());
    Panel2->SetColor(ReadCLBTP());
    Panel3->SetColor(ReadCLMSGP());
    // Comes last because it compares the swatches just filled.
    UpdateColorDefault();
}

// The colour reaches the window before it is written, so a refused write still shows it for
// this run; the default box is refreshed whatever happens.
void SettingsColorPage::chooseBackground(TPanel* swatch, WindowPart part, void (*write)(TColor))
{
    // A scope guard also covers the early return on cancel and an exception from the write.
    const auto refresh = qScopeGuard([this] { UpdateColorDefault(); });
    TColor color = swatch->Color();
    if (!m_host.runColorDialog(color))
        return;
    swatch->SetColor(color);
    m_host.applyBackground(part, swatch->Color());
    write(swatch->Color());
}

void SettingsColorPage::BitBtn1Click(QObject*)
{
    chooseBackground(Panel1, WindowPart::Window, WriteCLBKP);
}

void SettingsColorPage::BitBtn2Click(QObject*)
{
    chooseBackground(Panel2, WindowPart::ButtonBar, WriteCLBTP);
}

void SettingsColorPage::BitBtn3Click(QObject*)
{
    chooseBackground(Panel3, WindowPart::MessagePanel, WriteCLMSGP);
}

void SettingsColorPage::UpdateColorDefault()
{
    // One differing swatch is enough: with Panel1 and Panel2 at clBtnFace and Panel3 not, the box
    // is unticked and enabled.
    const bool isDefault = Panel1->Color() == clBtnFace && Panel2->Color() == clBtnFace
        && Panel3->Color() == clBtnFace;
    CheckBoxDefault->setChecked(isDefault);
    // Disabled, the box cannot take the focus, so the reset runs only when there is something to
    // reset.
    CheckBoxDefault->setEnabled(!isDefault);
}

// All three parts of the window change before the first write, so that a refused write
// leaves none of them behind.
void SettingsColorPage::CheckBoxDefaultEnter(QObject*)
{
    Panel1->SetColor(clBtnFace);
    Panel2->SetColor(clBtnFace);
    Panel3->SetColor(clBtnFace);
    m_host.applyBackground(WindowPart::Window, Panel1->Color());
    m_host.applyBackground(WindowPart::ButtonBar, Panel2->Color());
    m_host.applyBackground(WindowPart::MessagePanel, Panel3->Color());
    CheckBoxDefault->setChecked(true);
    // Disabling it here also makes it ignore the rest of the mouse click that brought the focus,
    // which would otherwise untick it.
    CheckBoxDefault->setEnabled(false);
    WriteCLBKP(Panel1->Color());
    WriteCLBTP(Panel2->Color());
    WriteCLMSGP(Panel3->Color());
}
