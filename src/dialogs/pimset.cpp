/*
 * Builds the settings dialog from six tab pages and a MessageFollower, and carries values between
 * the INI settings and the controls. The constructor makes the pages, copies their control
 * pointers to the form, connects the follower and lets FormCreate fill the path and the editor.
 * Each showing by the program runs FormShow, which fills the controls again; closing runs done(),
 * which writes them back. Chosen colours and fonts and the start and end of a test leave as
 * signals, for receivers outside the dialog to act on.
 */
#include "dialogs/pimset.h"

#include "components/hslabel.h"
#include "desktop/autostart.h"
#include "dialogs/fontchooser.h"
#include "dialogs/msgfollow.h"
#include "dialogs/pimset_controls.h"
#include "dialogs/spinedit.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"
#include "widgets/application.h"
#include "widgets/panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

TFormPimSet* FormPimSet = nullptr;

// When one of these hooks is set, it answers in place of the modal dialog: true means accepted,
// and the colour or font passed in is changed to the chosen one. An empty hook lets the dialog
// open.
std::function<bool(TColor& color)> TFormPimSet::ColorDialogAnswer;
std::function<bool(TFont& font)> TFormPimSet::FontDialogAnswer;
std::function<bool(QFileDialog& dialog)> TFormPimSet::FileDialogAnswer;
std::function<bool(const QString& question)> TFormPimSet::LossQuestionAnswer;

namespace {

// The glob patterns that match the shown ones on a file system that tells letter case apart;
// the dialog hides the last parenthesis and shows the filter as written. A translation keeps
// that last parenthesis as it is. Translated where used: made before the catalogue is installed.
const char* const TextFilter = QT_TRANSLATE_NOOP("TFormPimSet", "ﾃｷｽﾄﾌｧｲﾙ(*.TXT)(*.[tT][xX][tT])");
// The last parenthesis does the matching, and its "*" also finds names without a dot, which "*.*"
// would miss.
const char* const AllFilesFilter = QT_TRANSLATE_NOOP("TFormPimSet", "すべてのﾌｧｲﾙ(*.*)(*)");

// The style's padding around a tab's caption, narrowed so that the six tabs fit in one row of
// the page control.
class CompactTabStyle : public QProxyStyle {
public:
    // Over a fresh copy of the application's style, which the proxy then owns.
    CompactTabStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) { }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        // Only ever narrows: a style's 24 pixels become 8, while 5 stay 5.
        return metric == PM_TabBarTabHSpace ? std::min(value, 8) : value;
    }
};

} // namespace

TFormPimSet::TFormPimSet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(525, 363);
    setFont(DesignFont("ＭＳ ゴシック", -17).toQFont());

    PageControl1 = place(new QTabWidget(this), QRect(4, 4, 517, 317));
    // A click on a tab takes the focus, so that a running test loses it and ends.
    PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    auto* tabStyle = new CompactTabStyle;
    // QWidget::setStyle does not take ownership, so the tab bar is made the parent and deletes the
    // style with itself.
    tabStyle->setParent(PageControl1->tabBar());
    PageControl1->tabBar()->setStyle(tabStyle);
    // Each page joins its tab before it makes its controls, which so take the dialog's font
    // from the start instead of being laid out once more in it.
    TabSheetMsg = new SettingsMessagePage(*this, PageControl1);
    TabSheetFmt = new SettingsFormatPage(*this, PageControl1);
    TabSheetSpd = new SettingsSpeedPage(*this, PageControl1);
    TabSheetColor = new SettingsColorPage(*this, PageControl1);
    TabSheetOther = new SettingsOtherPage(PageControl1);
    TabSheetFeed = new SettingsFeedPage(PageControl1);
    // Needs all six pages, and must come before nameControls and the follower, which both use the
    // pointers it copies.
    adoptPageControls();
    nameControls();
    PageControl1->setCurrentIndex(0);
    // The signal tells only the new page, not the one left, so both tests are stopped. It is
    // connected after the pages are in, because adding the first tab also changes the current
    // index, at a time when the later pages do not exist yet.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        Application::Guard([this] {
            TabSheetFmt->StopTestFmt();
            TabSheetSpd->StopTestSpd();
        });
    });

    BitBtnCancel = makeButton(tr("閉じる"), this, QRect(429, 329, 91, 30));
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    // reject() leads to done(), so this button saves the settings like the other ways of closing;
    // it does not discard them.
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Made after the pages, whose controls it works on, and before FormCreate, which loads the
    // message file through it.
    MsgFollower = new MessageFollower(*this,
                                      {.pathField = EditTxtFileName,
                                       .editor = MemoMsg,
                                       .encodingBox = TabSheetMsg->ComboBoxMsgEnc,
                                       .optionPage = TabSheetOther});
    connect(MsgFollower, &MessageFollower::aboutToReload, this,
            &TFormPimSet::messagesAboutToReload);
    connect(MsgFollower, &MessageFollower::noticeChanged, TabSheetMsg,
            [this](FollowNotice notice, const QString& text) {
                // None is passed on as an empty text, whatever text came with the signal.
                TabSheetMsg->ShowFollowNotice(notice == FollowNotice::None ? QString() : text);
            });

    FormCreate(this);
}

TFormPimSet::~TFormPimSet() = default;

// The given names of the pages' controls, on the form as before the pages were classes.
void TFormPimSet::adoptPageControls()
{
    // These are second pointers to the pages' own controls, not copies of the controls. A page
    // that replaced a control later would leave the form pointing at the old one.
    GroupBox8 = TabSheetMsg->GroupBox8;
    EditTxtFileName = TabSheetMsg->EditTxtFileName;
    BitBtnTxtFNameRef = TabSheetMsg->BitBtnTxtFNameRef;
    MemoMsg = TabSheetMsg->MemoMsg;
    BitBtnTxtFNameSav = TabSheetMsg->BitBtnTxtFNameSav;

    BitBtnFont = TabSheetFmt->BitBtnFont;
    GroupBox6 = TabSheetFmt->GroupBox6;
    CheckBoxShadow = TabSheetFmt->CheckBoxShadow;
    GroupBox7 = TabSheetFmt->GroupBox7;
    RadioBtnShadowDn = TabSheetFmt->RadioBtnShadowDn;
    RadioBtnShadowUp = TabSheetFmt->RadioBtnShadowUp;
    BitBtnShadowColor = TabSheetFmt->BitBtnShadowColor;
    PanelShadowColor = TabSheetFmt->PanelShadowColor;
    CheckBox3DDefault = TabSheetFmt->CheckBox3DDefault;
    BitBtnTestFmt = TabSheetFmt->BitBtnTestFmt;
    HSLabelTemp = TabSheetFmt->HSLabelTemp;

    GroupBox1 = TabSheetSpd->GroupBox1;
    SpinEditIntMs = TabSheetSpd->SpinEditIntMs;
    Label4 = TabSheetSpd->Label4;
    GroupBox4 = TabSheetSpd->GroupBox4;
    SpinEditIntDot = TabSheetSpd->SpinEditIntDot;
    Label5 = TabSheetSpd->Label5;
    GroupBox5 = TabSheetSpd->GroupBox5;
    SpinEditLineDelay = TabSheetSpd->SpinEditLineDelay;
    Label6 = TabSheetSpd->Label6;
    BitBtnTestSpd = TabSheetSpd->BitBtnTestSpd;

    BitBtn1 = TabSheetColor->BitBtn1;
    Panel1 = TabSheetColor->Panel1;
    BitBtn2 = TabSheetColor->BitBtn2;
    Panel2 = TabSheetColor->Panel2;
    BitBtn3 = TabSheetColor->BitBtn3;
    Panel3 = TabSheetColor->Panel3;
    CheckBoxDefault = TabSheetColor->CheckBoxDefault;

    CheckBoxAutoRun = TabSheetOther->CheckBoxAutoRun;
    CheckBoxLoginRun = TabSheetOther->CheckBoxLoginRun;
    CheckBoxHoverStop = TabSheetOther->CheckBoxHoverStop;
}

// Each control carries its given name, so that tests and accessibility tools find it by name.
void TFormPimSet::nameControls()
{
    // Every pointer here must be set, as the loop calls each one unchecked. BitBtnCancel is not in
    // the list because it is made later and named there.
    const std::pair<QObject*, const char*> controls[] = {
        {PageControl1, "PageControl1"},
        {TabSheetMsg, "TabSheetMsg"},
        {TabSheetFmt, "TabSheetFmt"},
        {TabSheetSpd, "TabSheetSpd"},
        {TabSheetColor, "TabSheetColor"},
        {TabSheetOther, "TabSheetOther"},
        {TabSheetFeed, "TabSheetFeed"},
        {GroupBox8, "GroupBox8"},
        {EditTxtFileName, "EditTxtFileName"},
        {BitBtnTxtFNameRef, "BitBtnTxtFNameRef"},
        {MemoMsg, "MemoMsg"},
        {BitBtnTxtFNameSav, "BitBtnTxtFNameSav"},
        {BitBtnFont, "BitBtnFont"},
        {GroupBox6, "GroupBox6"},
        {CheckBoxShadow, "CheckBoxShadow"},
        {GroupBox7, "GroupBox7"},
        {RadioBtnShadowDn, "RadioBtnShadowDn"},
        {RadioBtnShadowUp, "RadioBtnShadowUp"},
        {BitBtnShadowColor, "BitBtnShadowColor"},
        {PanelShadowColor, "PanelShadowColor"},
        {CheckBox3DDefault, "CheckBox3DDefault"},
        {BitBtnTestFmt, "BitBtnTestFmt"},
        {GroupBox1, "GroupBox1"},
        {SpinEditIntMs, "SpinEditIntMs"},
        {Label4, "Label4"},
        {GroupBox4, "GroupBox4"},
        {SpinEditIntDot, "SpinEditIntDot"},
        {Label5, "Label5"},
        {GroupBox5, "GroupBox5"},
        {SpinEditLineDelay, "SpinEditLineDelay"},
        {Label6, "Label6"},
        {BitBtnTestSpd, "BitBtnTestSpd"},
        {BitBtn1, "BitBtn1"},
        {Panel1, "Panel1"},
        {BitBtn2, "BitBtn2"},
        {Panel2, "Panel2"},
        {BitBtn3, "BitBtn3"},
        {Panel3, "Panel3"},
        {CheckBoxDefault, "CheckBoxDefault"},
        {CheckBoxAutoRun, "CheckBoxAutoRun"},
        {CheckBoxLoginRun, "CheckBoxLoginRun"},
        {CheckBoxHoverStop, "CheckBoxHoverStop"},
        {TabSheetMsg->LabelMsgEnc, "LabelMsgEnc"},
        {TabSheetMsg->ComboBoxMsgEnc, "ComboBoxMsgEnc"},
        {TabSheetFeed->GroupBoxFeedUrl, "GroupBoxFeedUrl"},
        {TabSheetFeed->EditFeedUrl, "EditFeedUrl"},
        {TabSheetFeed->BitBtnFeedAdd, "BitBtnFeedAdd"},
        {TabSheetFeed->ListViewFeeds, "ListViewFeeds"},
        {TabSheetFeed->BitBtnFeedEdit, "BitBtnFeedEdit"},
        {TabSheetFeed->BitBtnFeedDel, "BitBtnFeedDel"},
        {TabSheetFeed->GroupBoxFeedMin, "GroupBoxFeedMin"},
        {TabSheetFeed->SpinEditFeedMin, "SpinEditFeedMin"},
        {TabSheetFeed->LabelFeedMin, "LabelFeedMin"},
        {TabSheetFeed->GroupBoxFeedItems, "GroupBoxFeedItems"},
        {TabSheetFeed->SpinEditFeedItems, "SpinEditFeedItems"},
        {TabSheetFeed->LabelFeedItems, "LabelFeedItems"},
        {TabSheetFeed->CheckBoxFeedTitle, "CheckBoxFeedTitle"},
        {TabSheetFeed->GroupBoxMsgSrc, "GroupBoxMsgSrc"},
        {TabSheetFeed->RadioBtnSrcFile, "RadioBtnSrcFile"},
        {TabSheetFeed->RadioBtnSrcFeeds, "RadioBtnSrcFeeds"},
        {TabSheetFeed->RadioBtnSrcBoth, "RadioBtnSrcBoth"},
    };
    for (const auto& [control, name] : controls)
        control->setObjectName(QString::fromLatin1(name));
}

QColorDialog* TFormPimSet::ColorDialog1()
{
    // Made at the first call and kept for later ones, with the form as the parent that deletes it.
    // The three functions below work the same way.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(this);
        // Qt's own chooser always shows the custom colours.
        m_colorDialog->setOption(QColorDialog::DontUseNativeDialog);
    }
    return m_colorDialog;
}

TFontChooser* TFormPimSet::FontDialog1()
{
    if (!m_fontDialog)
        m_fontDialog = new TFontChooser(this);
    return m_fontDialog;
}

QFileDialog* TFormPimSet::OpenDialog1()
{
    if (!m_openDialog) {
        m_openDialog = new QFileDialog(this);
        m_openDialog->setOptions(QFileDialog::DontUseNativeDialog
                                 | QFileDialog::HideNameFilterDetails);
        m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_openDialog->setFileMode(QFileDialog::ExistingFile);
        m_openDialog->setNameFilters({tr(TextFilter), tr(AllFilesFilter)});
    }
    return m_openDialog;
}

QFileDialog* TFormPimSet::SaveDialog1()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(this);
        // With DontConfirmOverwrite, accepting the name of an existing file returns at once. A
        // caller that wants the user asked first has to do so itself.
        m_saveDialog->setOptions(QFileDialog::DontUseNativeDialog
                                 | QFileDialog::HideNameFilterDetails
                                 | QFileDialog::DontConfirmOverwrite);
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        // Lets the user type the name of a file that does not exist yet, which ExistingFile in the
        // open dialog refuses.
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setNameFilters({tr(TextFilter)});
    }
    return m_saveDialog;
}

void TFormPimSet::showEvent(QShowEvent* event)
{
    // A spontaneous show event, as when a minimized window comes back, must not run FormShow: it
    // would put the stored values over changes that are written only on closing.
    if (!event->spontaneous()) {
        // Centres the client area, without the window frame: at 525 by 363 its centre is (262,
        // 181), so an available area centred at (960, 540) puts the dialog at (698, 359).
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        Application::Guard([this] { FormShow(this); });
    }
    QDialog::showEvent(event);
}

void TFormPimSet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Goes through the button so that Escape and a click take the same path to done(). The
        // return below keeps QDialog from handling the key a second time.
        BitBtnCancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// There is no way to close that discards changes: the values are written first. A write that
// fails is reported, and the dialog closes all the same.
void TFormPimSet::done(int result)
{
    bool CanClose = true;
    Application::Guard([this, &CanClose] { FormCloseQuery(this, CanClose); });
    // The login entry is a file of its own: a refused INI write does not keep it from being
    // applied, nor the other way round.
    Application::Guard([this] { TabSheetOther->ApplyLoginRun(); });
    // Sent after the writes, so that a receiver reading the settings finds the new ones, and sent
    // even when a write has failed.
    Q_EMIT feedSettingsWritten();
    QDialog::done(result);
}

void TFormPimSet::FormCreate(QObject*)
{
    // The follower is already connected to the field, so setting the text also tells it the shown
    // path before load() is called.
    EditTxtFileName->setText(decodeCp932(ReadMSGTXFL()));
    // Without an existing file the editor gets two lines of built-in text; the final "\n" ends the
    // second line and does not count as a third.
    if (isExistingFile(EditTxtFileName->text())) {
        // A file that cannot be read is reported; start-up goes on with an empty list.
        try {
            // FormCreate runs inside the constructor, where an exception let through would undo
            // the whole form.
            MsgFollower->load(EditTxtFileName->text());
        } catch (const std::exception& error) {
            Application::ShowException(error);
        }
    } else {
        // Message text the user may save: the same in every language.
        MemoMsg->setPlainText(QStringLiteral("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ\nVersion 1.00\n"));
    }
}

bool TFormPimSet::runFileDialog(QFileDialog& dialog)
{
    // The result says only whether the dialog was accepted; the chosen path stays in the dialog
    // object for the caller to read.
    if (FileDialogAnswer)
        return FileDialogAnswer(dialog);
    return dialog.exec() == QDialog::Accepted;
}

bool TFormPimSet::runColorDialog(TColor& color)
{
    if (ColorDialogAnswer)
        return ColorDialogAnswer(color);
    // The colour passed in is the dialog's first selection. On cancel the function returns before
    // assigning, so the caller's colour stays as it was; runFontDialog keeps its font in the same
    // way.
    ColorDialog1()->setCurrentColor(ColorToRGB(color));
    if (ColorDialog1()->exec() != QDialog::Accepted)
        return false;
    color = RGBToColor(ColorDialog1()->selectedColor());
    return true;
}

bool TFormPimSet::runFontDialog(TFont& font)
{
    if (FontDialogAnswer)
        return FontDialogAnswer(font);
    FontDialog1()->SetFont(font);
    if (!FontDialog1()->Execute())
        return false;
    font = FontDialog1()->Font();
    return true;
}

bool TFormPimSet::runLossQuestion(const QString& question)
{
    if (LossQuestionAnswer)
        return LossQuestionAnswer(question);
    QMessageBox box(QMessageBox::Warning, tr("確認"), question, QMessageBox::NoButton, this);
    QPushButton* save = box.addButton(tr("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(tr("キャンセル"), QMessageBox::RejectRole);
    // Enter and Escape both cancel, so nothing is lost by a hasty key press.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only the save button gives true; every other way of closing the box counts as cancel. The
    // buttons belong to the box, so they are compared while it still exists.
    return box.clickedButton() == save;
}

std::optional<TFont> TFormPimSet::shownMessageFont() const
{
    // The callback comes from outside the form and may be unset; the caller must then do without a
    // font.
    if (!CurrentMessageFont)
        return std::nullopt;
    return CurrentMessageFont();
}

MessageFollower& TFormPimSet::messageFollower()
{
    // Valid only once the constructor has made the follower, which happens after the pages: a page
    // may call this from its handlers, but not while it is being constructed.
    return *MsgFollower;
}

void TFormPimSet::applyBackground(WindowPart part, TColor color)
{
    // Each part has its own signal, so receivers need not know WindowPart. There is no default: a
    // part added to the enum without a case here would send nothing.
    switch (part) {
    case WindowPart::Window:
        Q_EMIT windowColorChosen(color);
        break;
    case WindowPart::ButtonBar:
        Q_EMIT buttonBarColorChosen(color);
        break;
    case WindowPart::MessagePanel:
        Q_EMIT messagePanelColorChosen(color);
        break;
    }
}

void TFormPimSet::applyMessageFont(const TFont& font)
{
    Q_EMIT messageFontChosen(font);
}

void TFormPimSet::startTest()
{
    // The form keeps no record of a running test; it only passes on the start here and the end in
    // endTest.
    Q_EMIT testStarted();
}

void TFormPimSet::endTest()
{
    Q_EMIT testEnded();
}

void TFormPimSet::FormShow(QObject*)
{
    showTestIdle(BitBtnTestFmt);
    showTestIdle(BitBtnTestSpd);
    TabSheetColor->ShowColors();
    // Any value but 0 ticks this box, while HOVERSTOP below needs exactly 1. A stored 2 thus shows
    // as ticked here and unticked there, and closing the dialog writes it back as 1 or 0.
    CheckBoxAutoRun->setChecked(ReadATRUN() != 0);
    // Asks for the login entry itself, not an INI value; done() applies the box through
    // ApplyLoginRun, apart from the INI writes.
    CheckBoxLoginRun->setChecked(LoginRunEnabled());
    CheckBoxHoverStop->setChecked(ReadHOVERSTOP() == 1);
    SpinEditIntMs->SetValue(ReadSCRINTTIM());
    SpinEditIntDot->SetValue(ReadSCRINTDOT());
    SpinEditLineDelay->SetValue(ReadSCRLDELAY());
    TabSheetFmt->ShowLettering();
    TabSheetFeed->ShowFeeds();
    // With no callback set, an empty list is shown.
    TabSheetFeed->ShowStatuses(CurrentFeedStatuses ? CurrentFeedStatuses() : QList<FeedStatus>());
    // A path that names an existing file is left alone, so the editor keeps its text and unsaved
    // edits when the dialog is shown again. Otherwise the stored path is tried once more, as its
    // file may have appeared since.
    if (!isExistingFile(EditTxtFileName->text()))
        LoadMessageFile(decodeCp932(ReadMSGTXFL()));
}

void TFormPimSet::FormCloseQuery(QObject*, bool& CanClose)
{
    CanClose = true;
    // A write that throws ends the function, and the values after it stay unwritten; steps that
    // must not depend on that stand under their own Guard in done(). MSGFOLLOW is not written here
    // because its box stores it at each click.
    WriteATRUN(CheckBoxAutoRun->isChecked() ? 1 : 0);
    TabSheetSpd->SaveSpeed();
    TabSheetFmt->SaveLettering();
    WriteHOVERSTOP(CheckBoxHoverStop->isChecked() ? 1 : 0);
    TabSheetFeed->SaveFeeds();
}
