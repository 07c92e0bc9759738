/*
 * Keeps three things in step: the visible controls, the lettering held by HSLabelTemp and the
 * default box. ShowLettering fills the label from the stored lettering and the controls from the
 * label. The handlers for shadow, direction and colour write the user's choice into the label,
 * then Update3DDefault judges the label again. SaveLettering stores what the label holds, not what
 * the controls show. The font goes through the host and never touches the label.
 */
#include "dialogs/pimset_fmtpage.h"

#include "components/hslabel.h"
#include "dialogs/pimset_controls.h"
#include "dialogs/pimset_host.h"
#include "settings/inisettings.h"
#include "widgets/panel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>

SettingsFormatPage::SettingsFormatPage(SettingsHost& host, QTabWidget* tabs) : m_host(host)
{
    tabs->addTab(this, tr("ﾒｯｾｰｼﾞの書式"));
    BitBtnFont = makeButton(tr("ﾌｫﾝﾄの指定(&F)..."), this, QRect(8, 19, 273, 30));
    GroupBox6 = makeGroupBox(tr("３Ｄ文字の設定"), this, QRect(8, 64, 273, 185));
    CheckBoxShadow
        = place(new QCheckBox(tr("文字に影を付ける(&H)"), GroupBox6), QRect(16, 27, 225, 17));
    GroupBox7 = makeGroupBox(QString(), GroupBox6, QRect(8, 47, 257, 49));
    RadioBtnShadowDn = place(new QRadioButton(tr("凹文字(&D)"), GroupBox7), QRect(8, 20, 105, 17));
    RadioBtnShadowUp
        = place(new QRadioButton(tr("凸文字(&U)"), GroupBox7), QRect(144, 20, 105, 17));
    BitBtnShadowColor = makeButton(tr("影の色(&C)..."), GroupBox6, QRect(10, 108, 135, 31));
    PanelShadowColor = makeSwatch(GroupBox6, QRect(156, 108, 105, 30));
    CheckBox3DDefault
        = place(new QCheckBox(tr("デフォルト(&S)"), GroupBox6), QRect(16, 155, 145, 17));
    BitBtnTestFmt = makeButton(QString(), this, QRect(350, 27, 147, 38));
    showTestIdle(BitBtnTestFmt);
    HSLabelTemp = new THSLabel(this);
    HSLabelTemp->hide();

    // Connected only once all the controls exist, since a handler reaches several of them.
    onClick(BitBtnFont, this, &SettingsFormatPage::BitBtnFontClick);
    onToggle(CheckBoxShadow, this, &SettingsFormatPage::CheckBoxShadowClick);
    onChecked(RadioBtnShadowDn, this, &SettingsFormatPage::RadioBtnShadowDnClick);
    onChecked(RadioBtnShadowUp, this, &SettingsFormatPage::RadioBtnShadowUpClick);
    onClick(BitBtnShadowColor, this, &SettingsFormatPage::BitBtnShadowColorClick);
    onClick(BitBtnTestFmt, this, &SettingsFormatPage::BitBtnTestFmtClick);
    CheckBox3DDefault->installEventFilter(this);
    BitBtnTestFmt->installEventFilter(this);
}

// The default box acts when it receives the focus, by mouse or keyboard; the test ends when
// the focus moves to another control of the dialog.
bool SettingsFormatPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CheckBox3DDefault && event->type() == QEvent::FocusIn)
        guarded(this, &SettingsFormatPage::CheckBox3DDefaultEnter, CheckBox3DDefault);
    else if (watched == BitBtnTestFmt && focusMovedWithin(*event))
        guarded(this, &SettingsFormatPage::BitBtnTestFmtExit, BitBtnTestFmt);
    // The event is passed on in either case, so the control still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void SettingsFormatPage::ShowLettering()
{
    // The label comes first: the setChecked calls below can run the handlers, which then write
    // back the values it already has.
    HSLabelTemp->SetLettering(Load3DLabel());
    CheckBoxShadow->setChecked(HSLabelTemp->Shadow());
    if (HSLabelTemp->Shadowdown())
        RadioBtnShadowDn->setChecked(true);
    else
        RadioBtnShadowUp->setChecked(true);
    PanelShadowColor->SetColor(HSLabelTemp->ShadowColor());
    // Needed although the toggle handler does the same: a new box is unchecked, so setting it to
    // unchecked emits nothing and the three controls would stay enabled.
    enableShadowControls(CheckBoxShadow->isChecked());
    Update3DDefault();
}

void SettingsFormatPage::SaveLettering()
{
    Save3DLabel(HSLabelTemp->Lettering());
}

// Only greys the controls; the direction and colour keep their values for when the shadow is
// ticked again.
void SettingsFormatPage::enableShadowControls(bool shadow)
{
    RadioBtnShadowDn->setEnabled(shadow);
    RadioBtnShadowUp->setEnabled(shadow);
    BitBtnShadowColor->setEnabled(shadow);
}

// The chooser starts from the font the display shows; the chosen one reaches the display
// before it is written.
void SettingsFormatPage::BitBtnFontClick(QObject*)
{
    const std::optional<TFont> shown = m_host.shownMessageFont();
    if (!shown)
        return;
    TFont font = *shown;
    if (!m_host.runFontDialog(font))
        return;
    m_host.applyMessageFont(font);
    // The font is read back from the display, so the file gets what the display took; the chosen
    // one serves if no display answers.
    SaveMsgFont(m_host.shownMessageFont().value_or(font));
}

void SettingsFormatPage::CheckBoxShadowClick(QObject*)
{
    const bool shadow = CheckBoxShadow->isChecked();
    HSLabelTemp->SetShadow(shadow);
    enableShadowControls(shadow);
    Update3DDefault();
}

void SettingsFormatPage::RadioBtnShadowDnClick(QObject*)
{
    HSLabelTemp->SetShadowdown(RadioBtnShadowDn->isChecked());
    Update3DDefault();
}

void SettingsFormatPage::RadioBtnShadowUpClick(QObject*)
{
    // Negated because the label stores only "down": raised checked means Shadowdown false.
    HSLabelTemp->SetShadowdown(!RadioBtnShadowUp->isChecked());
    Update3DDefault();
}

void SettingsFormatPage::BitBtnShadowColorClick(QObject*)
{
    // Runs on every way out, a cancel included, and after the label has the new colour.
    const auto refresh = qScopeGuard([this] { Update3DDefault(); });
    TColor color = PanelShadowColor->Color();
    if (!m_host.runColorDialog(color))
        return;
    PanelShadowColor->SetColor(color);
    HSLabelTemp->SetShadowColor(color);
}

void SettingsFormatPage::Update3DDefault()
{
    // Shadow on, raised and clWhite ticks and disables the box; choosing sunken then unticks and
    // enables it.
    const bool isDefault = HSLabelTemp->Shadow() && !HSLabelTemp->Shadowdown()
        && HSLabelTemp->ShadowColor() == clWhite;
    CheckBox3DDefault->setChecked(isDefault);
    CheckBox3DDefault->setEnabled(!isDefault);
}

void SettingsFormatPage::CheckBox3DDefaultEnter(QObject*)
{
    // All three values are set before any control moves, so a handler started below already finds
    // the default lettering.
    HSLabelTemp->SetShadow(true);
    HSLabelTemp->SetShadowdown(false);
    HSLabelTemp->SetShadowColor(clWhite);
    CheckBoxShadow->setChecked(HSLabelTemp->Shadow()); // its click handler enables the three
    RadioBtnShadowUp->setChecked(true);
    PanelShadowColor->SetColor(HSLabelTemp->ShadowColor());
    // Set here too, because if only the colour differed, neither setChecked above changes anything
    // and no handler runs.
    CheckBox3DDefault->setChecked(true);
    CheckBox3DDefault->setEnabled(false);
}

void SettingsFormatPage::BitBtnTestFmtClick(QObject*)
{
    toggleTest(m_host, BitBtnTestFmt, [this] { SaveLettering(); });
}

void SettingsFormatPage::BitBtnTestFmtExit(QObject*)
{
    StopTestFmt();
}

void SettingsFormatPage::StopTestFmt()
{
    // The same call starts and ends a test, so without this check leaving the button would start
    // one.
    if (testRunning(BitBtnTestFmt))
        toggleTest(m_host, BitBtnTestFmt, [this] { SaveLettering(); });
}
