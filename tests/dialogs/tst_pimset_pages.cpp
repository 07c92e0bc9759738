// The settings dialog's pages of format, speed, colours and auto-run: what it shows from the
// INI file, what it writes and when, the default boxes, the test buttons, the choosers driven
// by code, and INI writes that fail while it is open.
#include "pimset_fixture.h"

#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/fontchooser.h"
#include "dialogs/spinedit.h"
#include "text/cp932.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace PimSetTesting;

namespace {

// The captions are compared in full, half-width kana and the "(&T)" shortcut included, so a
// changed shortcut letter fails the tests as well.
const QString Idle = QStringLiteral("ﾃｽﾄ表示開始(&T)");
const QString Running = QStringLiteral("ﾃｽﾄ表示停止(&T)");

// The default of -12345 is a value no test here writes, so a result of -12345 means the key is not
// in the file. That is how the tests tell "not written yet" from "written as 0".
std::int32_t readKey(const char* key, std::int32_t missing = -12345)
{
    return ReadIniInt("Pimmsg", key, missing);
}

// The run state is read from the caption of the main window's start/stop button, which says
// "S&TOP" while the display runs. The caption must match to the letter, with the & that marks the
// shortcut key.
bool displayRuns()
{
    return FormPimMain->SpeedBtnStartStop->Caption() == QLatin1String("S&TOP");
}

// The order has to match the order of the tabs: the values go straight into setCurrentIndex() and
// tabRect() as indexes, from 0 for MessagePage to 4 for OtherPage.
enum Page { MessagePage, FormatPage, SpeedPage, ColorPage, OtherPage };

} // namespace

// Drives the settings dialog through its real widgets and checks the outcome in three places: the
// dialog's controls, the main window and the INI file. QtTest calls init() and cleanup() around
// each data row, and a slot named X_data() supplies the rows for X(). Most tests store keys first,
// open the dialog with showDialog(), act on it and then read the keys back with readKey(). The
// choosers are answered by functions placed in ColorDialogAnswer and FontDialogAnswer, except in
// realChoosers(), which runs the true ones.
class TestPimSetPages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void emptyIniView();
    void storedValuesAreClamped_data();
    void storedValuesAreClamped();
    void typedValuesAreClampedOnClose_data();
    void typedValuesAreClampedOnClose();
    void everyCloseWrites_data();
    void everyCloseWrites();
    void opensOnLastPage();
    void colorButtons_data();
    void colorButtons();
    void buttonFaceGreyIsNoDefault();
    void colorDefaultBoxResets_data();
    void colorDefaultBoxResets();
    void shadowBoxAndDefault();
    void shadowColorButton();
    void fontChooser_data();
    void fontChooser();
    void realChoosers();
    void fontChooserKeepsWhatIsUntouched_data();
    void fontChooserKeepsWhatIsUntouched();
    void testButtons_data();
    void testButtons();
    void testButtonIdleAtNextShow();
    void refusedIniWrite_data();
    void refusedIniWrite();

private:
    void showDialog(Page page);
};

void TestPimSetPages::initTestCase()
{
    // Set once for the whole run, so that an error message can be compared as text in g_errors, as
    // refusedIniWrite() does.
    Application::SetErrorSink(collectError);
}

void TestPimSetPages::init()
{
    // This runs before each data row and not just once per test function, so a row can't count on
    // keys or forms prepared by the row before it.
    startTest();
    createForms();
}

void TestPimSetPages::cleanup()
{
    endTest();
}

// Shown as the main window shows it (but not modally), active so that focus moves work.
void TestPimSetPages::showDialog(Page page)
{
    // The page is chosen before the dialog shows, so it is already in front when the show handling
    // runs. opensOnLastPage() calls show() itself for this reason: this line would hide what it
    // tests.
    FormPimSet->PageControl1->setCurrentIndex(page);
    FormPimSet->show();
    FormPimSet->activateWindow();
    // Activation is up to the window system and comes some time after the request. Without the
    // wait, setFocus() and Tab presses could come too early to move the focus. A failed check here
    // marks the test as failed but returns from this helper only, not from its caller.
    QVERIFY(QTest::qWaitForWindowActive(FormPimSet));
}

void TestPimSetPages::emptyIniView()
{
    // No key is written before this show, so the values below are the ones the dialog falls back
    // on.
    showDialog(MessagePage);
    QCOMPARE(FormPimSet->windowTitle(), QStringLiteral("設定"));
    QCOMPARE(FormPimSet->size(), QSize(525, 363));
    for (TPanel* swatch : {FormPimSet->Panel1, FormPimSet->Panel2, FormPimSet->Panel3})
        QCOMPARE(swatch->Color(), clBtnFace);
    // With the three swatches at the system colour the default box is checked, and disabled too,
    // as there is nothing left to reset.
    QVERIFY(FormPimSet->CheckBoxDefault->isChecked());
    QVERIFY(!FormPimSet->CheckBoxDefault->isEnabled());
    QCOMPARE(FormPimSet->SpinEditIntMs->Value(), 150);
    QCOMPARE(FormPimSet->SpinEditIntDot->Value(), 8);
    QCOMPARE(FormPimSet->SpinEditLineDelay->Value(), 1);
    QVERIFY(FormPimSet->CheckBoxShadow->isChecked());
    QVERIFY(FormPimSet->RadioBtnShadowUp->isChecked());
    QVERIFY(!FormPimSet->RadioBtnShadowDn->isChecked());
    QCOMPARE(FormPimSet->PanelShadowColor->Color(), clWhite);
    // Shadow on, raised and white together make up the 3-D default, so this box is checked and
    // locked in the same way as the colour one.
    QVERIFY(FormPimSet->CheckBox3DDefault->isChecked());
    QVERIFY(!FormPimSet->CheckBox3DDefault->isEnabled());
    QVERIFY(FormPimSet->CheckBoxAutoRun->isChecked());
    QCOMPARE(FormPimSet->BitBtnTestFmt->text(), Idle);
    QCOMPARE(FormPimSet->BitBtnTestSpd->text(), Idle);
    QCOMPARE(FormPimSet->PageControl1->currentIndex(), int(MessagePage));
}

// The rows go just past or well past the limits: 100 to 5000 for SCRINTTIM, 1 to 100 for SCRINTDOT
// and 0 to 60 for SCRLDELAY. The last row shows that a value inside the range is left as it is.
void TestPimSetPages::storedValuesAreClamped_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");

    QTest::newRow("period 20") << QByteArray("SCRINTTIM") << 20 << 100;
    QTest::newRow("period 6000") << QByteArray("SCRINTTIM") << 6000 << 5000;
    QTest::newRow("step 0") << QByteArray("SCRINTDOT") << 0 << 1;
    QTest::newRow("step 101") << QByteArray("SCRINTDOT") << 101 << 100;
    QTest::newRow("pause 99") << QByteArray("SCRLDELAY") << 99 << 60;
    QTest::newRow("pause -1") << QByteArray("SCRLDELAY") << -1 << 0;
    QTest::newRow("period in range") << QByteArray("SCRINTTIM") << 4321 << 4321;
}

// Out-of-range values show clamped and the close writes the clamped value back.
void TestPimSetPages::storedValuesAreClamped()
{
    QFETCH(QByteArray, key);
    QFETCH(int, stored);
    QFETCH(int, shown);
    // The forms exist by now, since init() made them, so this works only because the dialog reads
    // its keys when it is shown. The write must therefore stay ahead of showDialog().
    WriteIniInt("Pimmsg", key, stored);
    showDialog(SpeedPage);
    TSpinEdit* spin = key == "SCRINTTIM" ? FormPimSet->SpinEditIntMs
        : key == "SCRINTDOT"             ? FormPimSet->SpinEditIntDot
                                         : FormPimSet->SpinEditLineDelay;
    // The text is compared and not the value, as the text is what the user sees.
    QCOMPARE(spin->Text(), QString::number(shown));
    FormPimSet->BitBtnCancel->click();
    QVERIFY(!FormPimSet->isVisible());
    // Nothing was typed, yet the file changes: with 20 stored for SCRINTTIM the field shows 100,
    // and after the close the key holds 100.
    QCOMPARE(readKey(key), shown);
}

// The column "field" is an index into the list of spin boxes in the test: 0 for the period, 1 for
// the step, 2 for the pause. An empty field or a lone minus sign ends as the lowest value, 100 for
// the period. Letters are dropped as they are typed, so "2x0y0" leaves 200. "99999" is cut to 9999
// and then clamped to 5000.
void TestPimSetPages::typedValuesAreClampedOnClose_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("written");

    QTest::newRow("period 9999") << 0 << "9999" << QByteArray("SCRINTTIM") << 5000;
    QTest::newRow("period 99999 keeps four digits")
        << 0 << "99999" << QByteArray("SCRINTTIM") << 5000;
    QTest::newRow("period 350") << 0 << "350" << QByteArray("SCRINTTIM") << 350;
    QTest::newRow("period emptied") << 0 << "" << QByteArray("SCRINTTIM") << 100;
    QTest::newRow("period sign only") << 0 << "-" << QByteArray("SCRINTTIM") << 100;
    QTest::newRow("period letters ignored") << 0 << "2x0y0" << QByteArray("SCRINTTIM") << 200;
    QTest::newRow("step 0") << 1 << "0" << QByteArray("SCRINTDOT") << 1;
    QTest::newRow("step 250") << 1 << "250" << QByteArray("SCRINTDOT") << 100;
    QTest::newRow("pause -5") << 2 << "-5" << QByteArray("SCRLDELAY") << 0;
    QTest::newRow("pause 75") << 2 << "75" << QByteArray("SCRLDELAY") << 60;
}

// Typing into a field and pressing Esc at once writes the value brought into the range.
void TestPimSetPages::typedValuesAreClampedOnClose()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QByteArray, key);
    QFETCH(int, written);
    showDialog(SpeedPage);
    TSpinEdit* spin = QList<TSpinEdit*> {FormPimSet->SpinEditIntMs, FormPimSet->SpinEditIntDot,
                                         FormPimSet->SpinEditLineDelay}[field];
    spin->setFocus(Qt::TabFocusReason);
    QVERIFY(spin->hasFocus());
    // Selecting and deleting first empties the field; otherwise the typed digits would join the
    // number already shown. In the row with no text nothing more is typed, so the field is still
    // empty at the close.
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(spin, Qt::Key_Delete);
    QTest::keyClicks(spin, typed);
    // Esc goes to the field itself, so the focus has not moved to another control before the
    // dialog starts to close. The clamping can't depend on the user leaving the field first.
    QTest::keyClick(spin, Qt::Key_Escape);
    QVERIFY(!FormPimSet->isVisible());
    // Esc counts as a rejection for the caller, but the values are saved all the same: this dialog
    // has no way to close that discards them.
    QCOMPARE(FormPimSet->result(), int(QDialog::Rejected));
    QCOMPARE(readKey(key), written);
}

void TestPimSetPages::everyCloseWrites_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << QStringLiteral("button");
    QTest::newRow("escape key") << QStringLiteral("escape");
    QTest::newRow("window close") << QStringLiteral("window");
}

// Speed, lettering and auto-run reach the INI file however the dialog closes.
void TestPimSetPages::everyCloseWrites()
{
    QFETCH(QString, how);
    showDialog(OtherPage);
    // The changed controls sit on several pages while OtherPage is in front, so the close has to
    // save pages that are not showing too.
    FormPimSet->CheckBoxAutoRun->setChecked(false);
    FormPimSet->SpinEditIntMs->SetValue(300);
    FormPimSet->SpinEditIntDot->SetValue(12);
    FormPimSet->SpinEditLineDelay->SetValue(5);
    FormPimSet->RadioBtnShadowDn->setChecked(true);
    QCOMPARE(readKey("SCRINTTIM"), -12345); // nothing written before the close

    if (how == QLatin1String("button"))
        QTest::mouseClick(FormPimSet->BitBtnCancel, Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(FormPimSet, Qt::Key_Escape);
    else
        FormPimSet->close();
    QVERIFY(!FormPimSet->isVisible());
    QCOMPARE(readKey("ATRUN"), 0);
    QCOMPARE(readKey("SCRINTTIM"), 300);
    QCOMPARE(readKey("SCRINTDOT"), 12);
    QCOMPARE(readKey("SCRLDELAY"), 5);
    // The shadow box and its colour were not touched, yet their keys are written with the values
    // shown: 1 for on, and white.
    QCOMPARE(readKey("3Dlb.Shd"), 1);
    QCOMPARE(readKey("3Dlb.ShdCol"), clWhite);
    QCOMPARE(readKey("3Dlb.ShdDn"), 1);
}

void TestPimSetPages::opensOnLastPage()
{
    // The same dialog object is shown twice. reject() hides it without destroying it, and the
    // second show must not bring it back to the first page.
    FormPimSet->show();
    QCOMPARE(FormPimSet->PageControl1->currentIndex(), int(MessagePage));
    FormPimSet->PageControl1->setCurrentIndex(ColorPage);
    FormPimSet->reject();
    FormPimSet->show();
    QCOMPARE(FormPimSet->PageControl1->currentIndex(), int(ColorPage));
}

// The number in "row" picks the key, the button, the swatch and the part of the window together,
// so the lists in the test must keep the same order.
void TestPimSetPages::colorButtons_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("confirm");
    QTest::newRow("whole window") << 0 << true;
    QTest::newRow("button bar") << 1 << true;
    QTest::newRow("message panel") << 2 << true;
    QTest::newRow("whole window cancelled") << 0 << false;
    QTest::newRow("message panel cancelled") << 2 << false;
}

// The chooser is primed with the swatch; a confirmed colour goes to the swatch, the window
// part and the key at once; a cancel changes nothing. The default box follows either way.
void TestPimSetPages::colorButtons()
{
    QFETCH(int, row);
    QFETCH(bool, confirm);
    const QList<QByteArray> keys = {"CLBKP", "CLBTP", "CLMSGP"};
    // Colours hold blue, green and red from the high byte to the low one, so 0x00102030 is red
    // 0x30, green 0x20 and blue 0x10. A value with three different bytes would show a mix-up of
    // the order.
    WriteIniInt("Pimmsg", keys[row], 0x00102030);
    showDialog(ColorPage);
    QPushButton* button
        = QList<QPushButton*> {FormPimSet->BitBtn1, FormPimSet->BitBtn2, FormPimSet->BitBtn3}[row];
    TPanel* swatch
        = QList<TPanel*> {FormPimSet->Panel1, FormPimSet->Panel2, FormPimSet->Panel3}[row];
    // A function and not a stored value, because the colour is read once before the click and
    // again after it.
    const auto windowPart = [row] {
        return row == 0 ? FormPimMain->Color()
            : row == 1  ? FormPimMain->PanelTop->Color()
                        : FormPimMain->PanelMsg->Color();
    };
    // The test stores the key but does not colour the window itself, so a cancel is checked
    // against what the window had before the click and not against the key.
    const TColor windowBefore = windowPart();
    // One colour away from the default is enough to clear the box; the other two have no key and
    // show the system colour.
    QVERIFY(!FormPimSet->CheckBoxDefault->isChecked());

    TColor primed = 0;
    // Called in place of the chooser, with the colour it would open on. It captures locals by
    // reference, which works because the click below is handled before mouseClick() returns.
    TFormPimSet::ColorDialogAnswer = [&](TColor& color) {
        primed = color;
        // The colour is changed even when the answer is a cancel, so the cancelled rows prove that
        // the dialog drops it.
        color = clBtnFace; // the default itself checks the default box
        return confirm;
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(primed, 0x00102030);
    QCOMPARE(g_errors, QStringList());
    if (confirm) {
        QCOMPARE(swatch->Color(), clBtnFace);
        QCOMPARE(windowPart(), clBtnFace);
        QCOMPARE(readKey(keys[row]), clBtnFace);
        QVERIFY(FormPimSet->CheckBoxDefault->isChecked());
        QVERIFY(!FormPimSet->CheckBoxDefault->isEnabled());
    } else {
        QCOMPARE(swatch->Color(), 0x00102030);
        QCOMPARE(windowPart(), windowBefore);
        QCOMPARE(readKey(keys[row]), 0x00102030);
        QVERIFY(!FormPimSet->CheckBoxDefault->isChecked());
        QVERIFY(FormPimSet->CheckBoxDefault->isEnabled());
    }
}

// Only the system colour itself counts as the default, not the grey it shows as.
void TestPimSetPages::buttonFaceGreyIsNoDefault()
{
    showDialog(ColorPage);
    // Turning the system colour into its red, green and blue and back gives a plain colour that
    // looks the same but has another value.
    const TColor grey = RGBToColor(ColorToRGB(clBtnFace));
    TFormPimSet::ColorDialogAnswer = [&](TColor& color) {
        color = grey;
        return true;
    };
    FormPimSet->BitBtn2->click();
    QCOMPARE(FormPimSet->Panel2->Color(), grey);
    QCOMPARE(readKey("CLBTP"), grey);
    // The box compares values and not looks. If it took this grey for the default, it would be
    // locked, and the user could not return to the colour that follows the system.
    QVERIFY(!FormPimSet->CheckBoxDefault->isChecked());
    QVERIFY(FormPimSet->CheckBoxDefault->isEnabled());
}

void TestPimSetPages::colorDefaultBoxResets_data()
{
    QTest::addColumn<bool>("byTab");
    QTest::newRow("tab key") << true;
    QTest::newRow("mouse") << false;
}

// The colour default box resets all three colours as soon as it gets the focus.
void TestPimSetPages::colorDefaultBoxResets()
{
    QFETCH(bool, byTab);
    // Two of the three keys are written and CLBTP is left out, so finding it in the file later
    // shows that the reset writes the untouched colour as well.
    WriteCLBKP(0x000000FF);
    WriteCLMSGP(0x0000FF00);
    // The window is coloured by hand to match the keys, so that the reset has something to change
    // there and not just in the swatches.
    FormPimMain->SetColor(0x000000FF);
    FormPimMain->PanelMsg->SetColor(0x0000FF00);
    showDialog(ColorPage);
    // A disabled box can't take the focus, and the focus is what sets off the reset.
    QVERIFY(FormPimSet->CheckBoxDefault->isEnabled());

    if (byTab) {
        // The focus starts on the last colour button, so that one Tab press lands on the default
        // box.
        FormPimSet->BitBtn3->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    } else {
        // A click gives the box the focus and would normally toggle it as well. The checks below
        // hold for both ways in: the box must end up checked and locked, not toggled off by the
        // same click.
        QTest::mouseClick(FormPimSet->CheckBoxDefault, Qt::LeftButton);
    }
    for (TPanel* swatch : {FormPimSet->Panel1, FormPimSet->Panel2, FormPimSet->Panel3})
        QCOMPARE(swatch->Color(), clBtnFace);
    QCOMPARE(FormPimMain->Color(), clBtnFace);
    QCOMPARE(FormPimMain->PanelTop->Color(), clBtnFace);
    QCOMPARE(FormPimMain->PanelMsg->Color(), clBtnFace);
    QCOMPARE(readKey("CLBKP"), clBtnFace);
    QCOMPARE(readKey("CLBTP"), clBtnFace);
    QCOMPARE(readKey("CLMSGP"), clBtnFace);
    QVERIFY(FormPimSet->CheckBoxDefault->isChecked());
    QVERIFY(!FormPimSet->CheckBoxDefault->isEnabled());
}

// Unchecking the shadow disables its three controls and frees the 3-D default box; tabbing
// onto that box turns the shadow on again, raised and white, without writing anything.
void TestPimSetPages::shadowBoxAndDefault()
{
    showDialog(FormatPage);
    // The click also leaves the focus on this box, which is where the Tab press below starts from.
    QTest::mouseClick(FormPimSet->CheckBoxShadow, Qt::LeftButton);
    QVERIFY(!FormPimSet->CheckBoxShadow->isChecked());
    QVERIFY(!FormPimSet->HSLabelTemp->Shadow());
    QVERIFY(!FormPimSet->RadioBtnShadowDn->isEnabled());
    QVERIFY(!FormPimSet->RadioBtnShadowUp->isEnabled());
    QVERIFY(!FormPimSet->BitBtnShadowColor->isEnabled());
    QVERIFY(!FormPimSet->CheckBox3DDefault->isChecked());
    QVERIFY(FormPimSet->CheckBox3DDefault->isEnabled());

    // Qt passes over disabled widgets when tabbing, so with the three shadow controls off, the
    // default box is the next stop. Enabling them here would send the focus elsewhere.
    QTest::keyClick(FormPimSet->CheckBoxShadow, Qt::Key_Tab);
    QVERIFY(FormPimSet->CheckBoxShadow->isChecked());
    QVERIFY(FormPimSet->HSLabelTemp->Shadow());
    QVERIFY(!FormPimSet->HSLabelTemp->Shadowdown());
    QCOMPARE(FormPimSet->HSLabelTemp->ShadowColor(), clWhite);
    QVERIFY(FormPimSet->RadioBtnShadowUp->isChecked());
    QVERIFY(FormPimSet->RadioBtnShadowDn->isEnabled());
    QVERIFY(FormPimSet->BitBtnShadowColor->isEnabled());
    QCOMPARE(FormPimSet->PanelShadowColor->Color(), clWhite);
    QVERIFY(FormPimSet->CheckBox3DDefault->isChecked());
    QVERIFY(!FormPimSet->CheckBox3DDefault->isEnabled());
    // The key is still missing: the lettering changes on the sample label at once but waits for a
    // test or a close to reach the file.
    QCOMPARE(readKey("3Dlb.Shd"), -12345);

    // Sunken letters free the box again.
    QTest::mouseClick(FormPimSet->RadioBtnShadowDn, Qt::LeftButton);
    // The sample is now sunken, which no longer matches the default, so the box has to be enabled
    // again to offer a way back.
    QVERIFY(FormPimSet->HSLabelTemp->Shadowdown());
    QVERIFY(FormPimSet->CheckBox3DDefault->isEnabled());
}

void TestPimSetPages::shadowColorButton()
{
    // Starting from a grey shadow makes the change to white visible, and the lettering is not at
    // its default until the click.
    WriteIniInt("Pimmsg", "3Dlb.ShdCol", 0x00808080);
    showDialog(FormatPage);
    TColor primed = 0;
    TFormPimSet::ColorDialogAnswer = [&](TColor& color) {
        primed = color;
        color = clWhite;
        return true;
    };
    FormPimSet->BitBtnShadowColor->click();
    QCOMPARE(primed, 0x00808080);
    QCOMPARE(FormPimSet->PanelShadowColor->Color(), clWhite);
    QCOMPARE(FormPimSet->HSLabelTemp->ShadowColor(), clWhite);
    // Shadow on and raised come from the missing keys, so white was the one part lacking; choosing
    // it completes the default and checks the box.
    QVERIFY(FormPimSet->CheckBox3DDefault->isChecked());
    QCOMPARE(readKey("3Dlb.ShdCol"), 0x00808080); // written on test or close only
}

void TestPimSetPages::fontChooser_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// A font chosen while the display runs shows at once on both labels and is in the INI file
// before the dialog closes.
void TestPimSetPages::fontChooser()
{
    QFETCH(bool, confirm);
    showDialog(FormatPage);
    // The reset comes first and gives the labels the message font, then the start sets the display
    // going. "before" is taken after both, so it is the font the chooser should open on.
    FormPimMain->SpeedBtnResetClick(nullptr);
    FormPimMain->SpeedBtnStartStopClic(nullptr);
    QVERIFY(displayRuns());
    const TFont before = FormPimMain->LabelMsgStr->Font();

    // The copy is changed in name, size, colour and style, so a part that is not carried over to
    // the labels or the file shows up in a comparison.
    TFont chosen = before;
    chosen.SetName(QByteArray("IPAMincho"));
    chosen.SetSize(30);
    chosen.Color = 0x000000FF;
    chosen.Style = fsItalic | fsStrikeOut;
    bool primedRight = false;
    TFormPimSet::FontDialogAnswer = [&](TFont& font) {
        // Compared before the next line overwrites the font, as the same parameter brings the
        // question in and takes the answer out.
        primedRight = font == before;
        font = chosen;
        return confirm;
    };
    FormPimSet->BitBtnFont->click();
    QVERIFY(primedRight);
    QVERIFY(FormPimSet->isVisible());
    QVERIFY(displayRuns());
    if (confirm) {
        QVERIFY(FormPimMain->LabelMsgStr->Font() == chosen);
        QVERIFY(FormPimMain->LabelMsgChr->Font() == chosen);
        QCOMPARE(ReadIniStr("Pimmsg", "Font.Name", "?"), QByteArray("IPAMincho"));
        QCOMPARE(readKey("Font.Size"), 30);
        QCOMPARE(readKey("Font.Color"), 0x000000FF);
        QCOMPARE(readKey("Font.FsItalic"), 1);
        QCOMPARE(readKey("Font.FsStrikeOut"), 1);
        // A style that is not set is written as 0 and not left out, so an older 1 in the file
        // would not survive.
        QCOMPARE(readKey("Font.FsBold"), 0);
    } else {
        QVERIFY(FormPimMain->LabelMsgStr->Font() == before);
        // A cancel must leave the file without font keys, not just the labels unchanged.
        QCOMPARE(readKey("Font.Size"), -12345);
    }
}

// The choosers themselves, answered once they run: the colour chooser opens on the swatch's
// colour, and the font chooser confirmed unchanged stores the font exactly as it was.
void TestPimSetPages::realChoosers()
{
    WriteIniInt("Pimmsg", "CLMSGP", 0x00405060);
    showDialog(ColorPage);
    QColor primed;
    // This has to be queued before the click. The chooser runs its own event loop inside click(),
    // which does not return until the chooser closes; the timer fires in that loop and answers
    // from within.
    QTimer::singleShot(0, FormPimSet, [&] {
        primed = FormPimSet->ColorDialog1()->currentColor();
        FormPimSet->ColorDialog1()->setCurrentColor(QColor(0x10, 0x20, 0x30));
        FormPimSet->ColorDialog1()->accept();
    });
    FormPimSet->BitBtn3->click();
    // The stored 0x00405060 is blue 0x40, green 0x50 and red 0x60, so Qt's red-first colour has
    // the bytes the other way round. The answer goes back in the same way: red 0x10, green 0x20
    // and blue 0x30 become 0x00302010.
    QCOMPARE(primed, QColor(0x60, 0x50, 0x40));
    QCOMPARE(FormPimSet->Panel3->Color(), 0x00302010);
    QCOMPARE(FormPimMain->PanelMsg->Color(), 0x00302010);

    FormPimMain->SpeedBtnResetClick(nullptr); // the message font from the INI file
    const TFont before = FormPimMain->LabelMsgStr->Font();
    QTimer::singleShot(0, FormPimSet, [] { FormPimSet->FontDialog1()->accept(); });
    FormPimSet->BitBtnFont->click();
    QVERIFY(FormPimMain->LabelMsgStr->Font() == before);
    // Confirming writes the font keys even though nothing was changed, so they now hold the font
    // the label already had.
    QCOMPARE(ReadIniStr("Pimmsg", "Font.Name", "?"), sjis("ＭＳ ゴシック"));
    QCOMPARE(readKey("Font.Size"), 20);
    QCOMPARE(readKey("Font.Color"), clWindowText);
}

void TestPimSetPages::fontChooserKeepsWhatIsUntouched_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("nothing") << QString();
    QTest::newRow("size") << QStringLiteral("size");
    QTest::newRow("face") << QStringLiteral("face");
    QTest::newRow("bold") << QStringLiteral("bold");
}

void TestPimSetPages::fontChooserKeepsWhatIsUntouched()
{
    QFETCH(QString, change);
    TFont primed(96);
    primed.SetName(sjis("ＭＳ ゴシック"));
    // 23 * 72 / 96 = 17.25 points, which a box of whole numbers can't hold. The height comes back
    // as -23 only if the chooser keeps it for as long as the size is not edited.
    primed.Height = -23; // 17 points at 96 pixels per inch, but not the height 17 points give
    primed.Pitch = fpFixed;
    primed.Color = clWindowText;
    primed.Style = fsUnderline;
    TFontChooser chooser;
    chooser.SetFont(primed);
    // The expected font starts as a full copy and gets just the one change, so the comparison at
    // the end also covers what the chooser should leave alone.
    TFont expected = primed;
    if (change == QLatin1String("size")) {
        // Found by type and not by name: findChild() returns the first match, so another spin box
        // placed ahead of the size box would break this row.
        chooser.findChild<QSpinBox*>()->setValue(30);
        expected.SetSize(30);
    } else if (change == QLatin1String("face")) {
        auto* faces = chooser.findChild<QFontComboBox*>();
        // Picks an entry other than the current one, because setting the index a combo box already
        // has changes nothing and signals nothing.
        const int other = faces->currentIndex() == 0 ? 1 : 0;
        faces->setCurrentIndex(other);
        expected.SetName(encodeCp932(faces->currentFont().family()));
        // The fixed pitch belonged to the old face, so it goes back to the default along with the
        // name; a change of size or style keeps it.
        expected.Pitch = fpDefault;
    } else if (change == QLatin1String("bold")) {
        chooser.findChild<QCheckBox*>()->setChecked(true); // the first box is bold
        // Bold joins the underline that was already set and does not replace it.
        expected.Style = fsBold | fsUnderline;
    }
    QVERIFY(chooser.Font() == expected);
}

// The column "stop" names the way the test is ended. "focus" and "tab key" take the focus off the
// button, and "tab" clicks the tab of OtherPage.
void TestPimSetPages::testButtons_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("stop");

    QTest::newRow("speed test, second click") << int(SpeedPage) << "click";
    QTest::newRow("speed test, tab of another page") << int(SpeedPage) << "tab";
    QTest::newRow("speed test, tab key") << int(SpeedPage) << "tab key";
    QTest::newRow("format test, tab of another page") << int(FormatPage) << "tab";
    QTest::newRow("format test, close button focused") << int(FormatPage) << "focus";
}

// A test writes its page and starts the display behind the dialog; a second click, a tab
// change or the focus moving elsewhere stops it.
void TestPimSetPages::testButtons()
{
    QFETCH(int, page);
    QFETCH(QString, stop);
    showDialog(Page(page));
    QPushButton* button = page == SpeedPage ? FormPimSet->BitBtnTestSpd : FormPimSet->BitBtnTestFmt;
    // One value is changed on the speed page and one on the format page, whichever is being
    // tested, so that the checks on the keys can tell that a test writes its own page and leaves
    // the other one unsaved.
    FormPimSet->SpinEditIntMs->SetValue(250);
    FormPimSet->RadioBtnShadowDn->setChecked(true);

    QTest::mouseClick(button, Qt::LeftButton);
    // The button has to hold the focus while its test runs, since losing it is one of the things
    // that stops the display.
    QVERIFY(button->hasFocus());
    QCOMPARE(button->text(), Running);
    QVERIFY(displayRuns());
    if (page == SpeedPage) {
        QCOMPARE(readKey("SCRINTTIM"), 250);
        QCOMPARE(readKey("3Dlb.ShdDn"), -12345);
    } else {
        QCOMPARE(readKey("3Dlb.ShdDn"), 1);
        QCOMPARE(readKey("SCRINTTIM"), -12345);
        QVERIFY(FormPimMain->LabelMsgStr->Shadowdown()); // the reset read the written lettering
    }

    QTabBar* tabs = FormPimSet->PageControl1->tabBar();
    if (stop == QLatin1String("click"))
        QTest::mouseClick(button, Qt::LeftButton);
    else if (stop == QLatin1String("tab"))
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(OtherPage).center());
    else if (stop == QLatin1String("tab key"))
        QTest::keyClick(button, Qt::Key_Tab);
    else
        FormPimSet->BitBtnCancel->setFocus(Qt::MouseFocusReason);
    QCOMPARE(button->text(), Idle);
    QVERIFY(!displayRuns());
    // Ending a test must not close the dialog, even when the focus goes to the close button.
    QVERIFY(FormPimSet->isVisible());
}

void TestPimSetPages::testButtonIdleAtNextShow()
{
    showDialog(SpeedPage);
    FormPimSet->BitBtnTestSpd->click();
    QCOMPARE(FormPimSet->BitBtnTestSpd->text(), Running);
    // hide() goes past the close button and Esc, so the caption is left as it was. The next show
    // is what must put it back to idle.
    FormPimSet->hide(); // closed while running, as the window manager can
    QCOMPARE(FormPimSet->BitBtnTestSpd->text(), Running);
    FormPimSet->show();
    QCOMPARE(FormPimSet->BitBtnTestSpd->text(), Idle);
}

void TestPimSetPages::refusedIniWrite_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("colour button") << QStringLiteral("colour");
    QTest::newRow("colour default box") << QStringLiteral("default");
    QTest::newRow("speed test") << QStringLiteral("test");
    QTest::newRow("close") << QStringLiteral("close");
}

// With the INI file unwritable (a folder in its place refuses even root) each write shows
// "<path> に書き込めません"; colours still reach the window and the dialog stays usable.
void TestPimSetPages::refusedIniWrite()
{
    QFETCH(QString, action);
    // This write has two uses: the INI file exists afterwards, so that it can be removed below,
    // and the bar's colour is off the default, so that the default box is enabled and can take the
    // focus.
    WriteCLBTP(0x00112233);
    showDialog(action == QLatin1String("test") ? SpeedPage : ColorPage);
    // Done after the show, so the dialog has already read its values and it is the later writes
    // that fail.
    QVERIFY(QFile::remove(IniFileName()));
    QVERIFY(QDir().mkdir(IniFileName()));
    // The path appears twice, once in the general message and once in the reason that follows it.
    const QString message = IniFileName() + QStringLiteral(" に書き込めません: ") + IniFileName()
        + QStringLiteral(" はフォルダです");

    if (action == QLatin1String("colour")) {
        TFormPimSet::ColorDialogAnswer = [](TColor& color) {
            color = 0x0000FF00;
            return true;
        };
        FormPimSet->BitBtn1->click();
        // The colour is applied although it could not be stored, so the window and the swatch
        // still agree with each other.
        QCOMPARE(FormPimMain->Color(), 0x0000FF00);
        QCOMPARE(FormPimSet->Panel1->Color(), 0x0000FF00);
        QVERIFY(!FormPimSet->CheckBoxDefault->isChecked());
        QVERIFY(FormPimSet->CheckBoxDefault->isEnabled());
    } else if (action == QLatin1String("default")) {
        // Moving the focus is enough to set off the reset; no click is needed.
        FormPimSet->CheckBoxDefault->setFocus(Qt::TabFocusReason);
        QCOMPARE(FormPimMain->PanelTop->Color(), clBtnFace);
        QCOMPARE(FormPimMain->PanelMsg->Color(), clBtnFace);
        QVERIFY(FormPimSet->CheckBoxDefault->isChecked());
    } else if (action == QLatin1String("test")) {
        FormPimSet->BitBtnTestSpd->click();
        // A failed write keeps the display from running, as it would otherwise show settings other
        // than those on the page.
        QCOMPARE(FormPimSet->BitBtnTestSpd->text(), Idle);
        QVERIFY(!displayRuns());
    } else {
        FormPimSet->BitBtnCancel->click();
        // The close goes through even though nothing could be saved, so the user is not held in
        // the dialog.
        QVERIFY(!FormPimSet->isVisible());
    }
    // Exactly one message is expected, also for the default box and the close, which have several
    // keys to write: the user must not be shown the same error once per key.
    QCOMPARE(g_errors, QStringList {message});
    if (action != QLatin1String("close")) {
        QVERIFY(FormPimSet->isVisible());
        FormPimSet->SpinEditIntMs->SetValue(400); // still usable
        QCOMPARE(FormPimSet->SpinEditIntMs->Value(), 400);
    }
}

// Supplies main() with a QApplication, which widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPimSetPages)
#include "tst_pimset_pages.moc"
