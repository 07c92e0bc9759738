#include "dialogs/pimset.h"

#include "components/hslabel.h"
#include "dialogs/autostart.h"
#include "dialogs/fontchooser.h"
#include "dialogs/msgfile.h"
#include "dialogs/msgfollow.h"
#include "dialogs/spinedit.h"
#include "pimmain.h"
#include "platform/filewrite.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"
#include "widgets/application.h"
#include "widgets/panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSet>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

TFormPimSet* FormPimSet = nullptr;

std::function<bool(TColor& color)> TFormPimSet::ColorDialogAnswer;
std::function<bool(TFont& font)> TFormPimSet::FontDialogAnswer;
std::function<bool(QFileDialog& dialog)> TFormPimSet::FileDialogAnswer;
std::function<bool(const QString& question)> TFormPimSet::LossQuestionAnswer;

namespace {

const QString TestIdle = QStringLiteral("ﾃｽﾄ表示開始(&T)");
const QString TestRunning = QStringLiteral("ﾃｽﾄ表示停止(&T)");

// The glob patterns that match the shown ones on a file system that tells letter case apart;
// the dialog hides the second parenthesis and shows the filter as written.
const QString TextFilter = QStringLiteral("ﾃｷｽﾄﾌｧｲﾙ(*.TXT)(*.[tT][xX][tT])");
const QString AllFilesFilter = QStringLiteral("すべてのﾌｧｲﾙ(*.*)(*)");

// The style's padding around a tab's caption, narrowed so that the five tabs fit in one row
// of the page control.
class CompactTabStyle : public QProxyStyle {
public:
    // Over a fresh copy of the application's style, which the proxy then owns.
    CompactTabStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) { }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? std::min(value, 14) : value;
    }
};

// The hourglass for the whole application, restored however the action ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* makeButton(const QString& caption, QWidget* parent, QRect geometry)
{
    auto* button = new QPushButton(caption, parent);
    // No button is pressed by Enter in a field; only Esc has a button of its own.
    button->setAutoDefault(false);
    button->setGeometry(geometry);
    return button;
}

template<typename Control> Control* place(Control* control, QRect geometry)
{
    control->setGeometry(geometry);
    return control;
}

TPanel* makeSwatch(QWidget* parent, QRect geometry)
{
    auto* panel = place(new TPanel(parent), geometry);
    panel->BevelOuter = bvLowered;
    panel->BevelInner = bvNone;
    panel->BevelWidth = 2;
    return panel;
}

QGroupBox* makeGroupBox(const QString& caption, QWidget* parent, QRect geometry)
{
    return place(new QGroupBox(caption, parent), geometry);
}

TSpinEdit* makeSpinEdit(QWidget* parent, int minValue, int maxValue, int increment, int maxLength)
{
    auto* spin = place(new TSpinEdit(parent), QRect(9, 26, 72, 27));
    spin->SetRange(minValue, maxValue);
    spin->SetIncrement(increment);
    spin->SetMaxLength(maxLength);
    return spin;
}

void setWindowColor(TColor color)
{
    if (FormPimMain)
        FormPimMain->SetColor(color);
}

void setButtonBarColor(TColor color)
{
    if (FormPimMain)
        FormPimMain->PanelTop->SetColor(color);
}

void setMessagePanelColor(TColor color)
{
    if (FormPimMain)
        FormPimMain->PanelMsg->SetColor(color);
}

void writeFormatPage(TFormPimSet& form)
{
    Save3DLabel(*form.HSLabelTemp);
}

void writeSpeedPage(TFormPimSet& form)
{
    WriteSCRINTTIM(form.SpinEditIntMs->Value());
    WriteSCRINTDOT(form.SpinEditIntDot->Value());
    WriteSCRLDELAY(form.SpinEditLineDelay->Value());
}

} // namespace

TFormPimSet::TFormPimSet(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("設定"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(525, 363);
    setFont(DesignFont("ＭＳ ゴシック", -17).toQFont());

    PageControl1 = place(new QTabWidget(this), QRect(4, 4, 517, 317));
    // A click on a tab takes the focus, so that a running test loses it and ends.
    PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);
    auto* tabStyle = new CompactTabStyle;
    tabStyle->setParent(PageControl1->tabBar());
    PageControl1->tabBar()->setStyle(tabStyle);
    createMessagePage();
    createFormatPage();
    createSpeedPage();
    createColorPage();
    createOtherPage();
    PageControl1->setCurrentIndex(0);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        Application::Guard([this] {
            StopTestFmt();
            StopTestSpd();
        });
    });

    BitBtnCancel = makeButton(QStringLiteral("閉じる"), this, QRect(429, 329, 91, 30));
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    HSLabelTemp = new THSLabel(this);
    HSLabelTemp->hide();
    MsgFollower = new MessageFollower(*this);

    FormCreate(this);
}

TFormPimSet::~TFormPimSet() = default;

QColorDialog* TFormPimSet::ColorDialog1()
{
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
        m_openDialog->setNameFilters({TextFilter, AllFilesFilter});
    }
    return m_openDialog;
}

QFileDialog* TFormPimSet::SaveDialog1()
{
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(this);
        m_saveDialog->setOptions(QFileDialog::DontUseNativeDialog
                                 | QFileDialog::HideNameFilterDetails
                                 | QFileDialog::DontConfirmOverwrite);
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setNameFilters({TextFilter});
    }
    return m_saveDialog;
}

void TFormPimSet::createMessagePage()
{
    TabSheetMsg = new QWidget;
    PageControl1->addTab(TabSheetMsg, QStringLiteral("ﾒｯｾｰｼﾞの編集"));
    GroupBox8
        = makeGroupBox(QStringLiteral("TXTﾌｧｲﾙの指定・編集"), TabSheetMsg, QRect(2, 0, 505, 281));
    EditTxtFileName = place(new QLineEdit(GroupBox8), QRect(6, 24, 394, 25));
    BitBtnTxtFNameRef
        = makeButton(QStringLiteral("参照(&R)..."), GroupBox8, QRect(404, 21, 96, 30));
    MemoMsg = place(new QPlainTextEdit(TabSheetMsg), QRect(8, 55, 394, 218));
    MemoMsg->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMsg->setTabChangesFocus(true);
    new MessageLineBreaks(MemoMsg->document());
    MemoMsg->installEventFilter(this);
    BitBtnTxtFNameSav
        = makeButton(QStringLiteral("保存(&S)..."), TabSheetMsg, QRect(407, 61, 96, 30));

    connect(EditTxtFileName, &QLineEdit::textChanged, this,
            [this] { EditTxtFileNameChange(EditTxtFileName); });
    connect(MemoMsg, &QPlainTextEdit::textChanged, this, [this] { MemoMsgChange(MemoMsg); });
    connect(BitBtnTxtFNameRef, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnTxtFNameRefClick(BitBtnTxtFNameRef); }); });
    connect(BitBtnTxtFNameSav, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnTxtFNameSavClick(BitBtnTxtFNameSav); }); });
}

void TFormPimSet::createFormatPage()
{
    TabSheetFmt = new QWidget;
    PageControl1->addTab(TabSheetFmt, QStringLiteral("ﾒｯｾｰｼﾞの書式"));
    BitBtnFont
        = makeButton(QStringLiteral("ﾌｫﾝﾄの指定(&F)..."), TabSheetFmt, QRect(8, 19, 273, 30));
    GroupBox6 = makeGroupBox(QStringLiteral("３Ｄ文字の設定"), TabSheetFmt, QRect(8, 64, 273, 185));
    CheckBoxShadow = place(new QCheckBox(QStringLiteral("文字に影を付ける(&H)"), GroupBox6),
                           QRect(16, 27, 225, 17));
    GroupBox7 = makeGroupBox(QString(), GroupBox6, QRect(8, 47, 257, 49));
    RadioBtnShadowDn
        = place(new QRadioButton(QStringLiteral("凹文字(&D)"), GroupBox7), QRect(8, 20, 105, 17));
    RadioBtnShadowUp
        = place(new QRadioButton(QStringLiteral("凸文字(&U)"), GroupBox7), QRect(144, 20, 105, 17));
    BitBtnShadowColor
        = makeButton(QStringLiteral("影の色(&C)..."), GroupBox6, QRect(10, 108, 135, 31));
    PanelShadowColor = makeSwatch(GroupBox6, QRect(156, 108, 105, 30));
    CheckBox3DDefault = place(new QCheckBox(QStringLiteral("デフォルト(&S)"), GroupBox6),
                              QRect(16, 155, 145, 17));
    BitBtnTestFmt = makeButton(TestIdle, TabSheetFmt, QRect(350, 27, 147, 38));

    connect(BitBtnFont, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnFontClick(BitBtnFont); }); });
    // A check box's click handler runs on every change of its state, also one the program
    // makes; a radio button's when it becomes checked.
    connect(CheckBoxShadow, &QCheckBox::toggled, this,
            [this] { Application::Guard([this] { CheckBoxShadowClick(CheckBoxShadow); }); });
    connect(RadioBtnShadowDn, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            Application::Guard([this] { RadioBtnShadowDnClick(RadioBtnShadowDn); });
    });
    connect(RadioBtnShadowUp, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            Application::Guard([this] { RadioBtnShadowUpClick(RadioBtnShadowUp); });
    });
    connect(BitBtnShadowColor, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnShadowColorClick(BitBtnShadowColor); }); });
    connect(BitBtnTestFmt, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnTestFmtClick(BitBtnTestFmt); }); });
    CheckBox3DDefault->installEventFilter(this);
    BitBtnTestFmt->installEventFilter(this);
}

void TFormPimSet::createSpeedPage()
{
    TabSheetSpd = new QWidget;
    PageControl1->addTab(TabSheetSpd, QStringLiteral("ｽｸﾛｰﾙの速度"));
    GroupBox1
        = makeGroupBox(QStringLiteral("ﾒｯｾｰｼﾞ表示周期の設定"), TabSheetSpd, QRect(8, 8, 209, 65));
    SpinEditIntMs = makeSpinEdit(GroupBox1, 100, 5000, 10, 4);
    Label4 = place(new QLabel(QStringLiteral("msec"), GroupBox1), QRect(87, 31, 36, 17));
    GroupBox4
        = makeGroupBox(QStringLiteral("ﾒｯｾｰｼﾞ移動距離の設定"), TabSheetSpd, QRect(8, 88, 209, 65));
    SpinEditIntDot = makeSpinEdit(GroupBox4, 1, 100, 1, 3);
    Label5 = place(new QLabel(QStringLiteral("dot"), GroupBox4), QRect(87, 31, 27, 17));
    GroupBox5
        = makeGroupBox(QStringLiteral("行間表示ｳｪｲﾄの設定"), TabSheetSpd, QRect(8, 168, 209, 65));
    SpinEditLineDelay = makeSpinEdit(GroupBox5, 0, 60, 1, 2);
    Label6 = place(new QLabel(QStringLiteral("sec"), GroupBox5), QRect(87, 31, 27, 17));
    BitBtnTestSpd = makeButton(TestIdle, TabSheetSpd, QRect(350, 27, 147, 38));

    connect(BitBtnTestSpd, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtnTestSpdClick(BitBtnTestSpd); }); });
    BitBtnTestSpd->installEventFilter(this);
}

void TFormPimSet::createColorPage()
{
    TabSheetColor = new QWidget;
    PageControl1->addTab(TabSheetColor, QStringLiteral("色の設定"));
    BitBtn1
        = makeButton(QStringLiteral("全体の背景色(&G)..."), TabSheetColor, QRect(14, 27, 187, 38));
    Panel1 = makeSwatch(TabSheetColor, QRect(212, 27, 121, 38));
    BitBtn2 = makeButton(QStringLiteral("ボタンの背景色(&P)..."), TabSheetColor,
                         QRect(14, 91, 187, 38));
    Panel2 = makeSwatch(TabSheetColor, QRect(212, 91, 121, 38));
    BitBtn3 = makeButton(QStringLiteral("ﾒｯｾｰｼﾞの背景色(&M)..."), TabSheetColor,
                         QRect(14, 155, 187, 38));
    Panel3 = makeSwatch(TabSheetColor, QRect(212, 155, 121, 38));
    CheckBoxDefault = place(new QCheckBox(QStringLiteral("デフォルト(&S)"), TabSheetColor),
                            QRect(16, 216, 145, 17));

    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtn1Click(BitBtn1); }); });
    connect(BitBtn2, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtn2Click(BitBtn2); }); });
    connect(BitBtn3, &QPushButton::clicked, this,
            [this] { Application::Guard([this] { BitBtn3Click(BitBtn3); }); });
    CheckBoxDefault->installEventFilter(this);
}

void TFormPimSet::createOtherPage()
{
    TabSheetOther = new QWidget;
    PageControl1->addTab(TabSheetOther, QStringLiteral("その他"));
    CheckBoxAutoRun = place(
        new QCheckBox(QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ起動と同時にｽｸﾛｰﾙ･ﾒｯｾｰｼﾞをｽﾀｰﾄ(&A)"), TabSheetOther),
        QRect(8, 24, 385, 17));
    // Below the given control, in the page's free space, in the same half-width style.
    CheckBoxLoginRun
        = place(new QCheckBox(QStringLiteral("ﾛｸﾞｲﾝ時にﾌﾟﾛｸﾞﾗﾑを起動(&L)"), TabSheetOther),
                QRect(8, 56, 385, 17));
    CheckBoxHoverStop
        = place(new QCheckBox(QStringLiteral("ﾏｳｽをﾒｯｾｰｼﾞに重ねている間はｽｸﾛｰﾙを止める(&P)"),
                              TabSheetOther),
                QRect(8, 88, 385, 17));
}

// The default boxes act when they receive the focus, by mouse or keyboard; the test buttons
// end their test when the focus moves to another control of the dialog. Focus that leaves
// with the whole window (another application, the dialog closing) ends nothing.
bool TFormPimSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == MemoMsg && event->type() == QEvent::KeyPress)
        return memoKeyPress(*static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusIn) {
        if (watched == CheckBoxDefault)
            Application::Guard([this] { CheckBoxDefaultEnter(CheckBoxDefault); });
        else if (watched == CheckBox3DDefault)
            Application::Guard([this] { CheckBox3DDefaultEnter(CheckBox3DDefault); });
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == BitBtnTestFmt)
                Application::Guard([this] { BitBtnTestFmtExit(BitBtnTestFmt); });
            else if (watched == BitBtnTestSpd)
                Application::Guard([this] { BitBtnTestSpdExit(BitBtnTestSpd); });
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Shift+Enter, which would put a line separator inside the line, breaks the line as Enter does,
// and a key whose text holds a line separator inserts it as a line break: each as the one undo
// step that the user typed.
bool TFormPimSet::memoKeyPress(QKeyEvent& event)
{
    if (event.matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                        event.isAutoRepeat(), ushort(event.count()));
        QApplication::sendEvent(MemoMsg, &enter);
        return true;
    }
    if (MemoMsg->isReadOnly() || !hasInlineBreak(event.text()))
        return false;
    MemoMsg->insertPlainText(withBlockBreaks(event.text()));
    return true;
}

void TFormPimSet::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        if (const QScreen* screen = this->screen())
            move(screen->availableGeometry().center() - rect().center());
        Application::Guard([this] { FormShow(this); });
    }
    QDialog::showEvent(event);
}

void TFormPimSet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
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
    Application::Guard([this] { applyLoginRun(); });
    QDialog::done(result);
}

void TFormPimSet::FormCreate(QObject*)
{
    EditTxtFileName->setText(decodeCp932(ReadMSGTXFL()));
    if (isExistingFile(EditTxtFileName->text())) {
        // A file that cannot be read is reported; start-up goes on with an empty list.
        try {
            MsgFollower->load(EditTxtFileName->text());
        } catch (const std::exception& error) {
            Application::ShowException(error);
        }
    } else {
        MemoMsg->setPlainText(QStringLiteral("ﾙﾐｸ･ｽｸﾛｰﾙ･ﾒｯｾｰｼﾞ\nVersion 1.00\n"));
    }
}

void TFormPimSet::LoadMessageFile(const QString& path)
{
    if (!isExistingFile(path)) {
        EditTxtFileName->clear();
        return;
    }
    // Kept as a full path, so that a save makes it the start-up file wherever the program
    // is started from. The field shows it only once the file is read: a refused file must not
    // become the one that the save button overwrites.
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    WaitCursor wait;
    MsgFollower->load(fullPath);
    EditTxtFileName->setText(fullPath);
}

// The scroll timer hands its ticks to the GUI thread, so the list is read only there, between
// loads and edits, and needs no lock.
int TFormPimSet::MessageCount() const
{
    Q_ASSERT(QThread::currentThread() == thread());
    return messageCount(*MemoMsg->document());
}

QByteArray TFormPimSet::MessageLine(int index) const
{
    Q_ASSERT(QThread::currentThread() == thread());
    return messageLine(*MemoMsg->document(), index);
}

bool TFormPimSet::runFileDialog(QFileDialog& dialog)
{
    if (FileDialogAnswer)
        return FileDialogAnswer(dialog);
    return dialog.exec() == QDialog::Accepted;
}

void TFormPimSet::BitBtnTxtFNameRefClick(QObject*)
{
    const QString current = EditTxtFileName->text();
    if (isExistingFile(current)) {
        const QFileInfo info(current);
        OpenDialog1()->setDirectory(info.absolutePath());
        OpenDialog1()->selectFile(info.fileName());
    }
    if (!runFileDialog(*OpenDialog1()))
        return;
    const QStringList chosen = OpenDialog1()->selectedFiles();
    if (!chosen.isEmpty())
        LoadMessageFile(chosen.first());
}

// The question names each character once, with its code, a few of them in full.
bool TFormPimSet::confirmLoss(const QList<char32_t>& lost)
{
    constexpr int Shown = 6;
    QString list;
    for (qsizetype i = 0; i < std::min<qsizetype>(lost.size(), Shown); ++i) {
        const char32_t ch = lost[i];
        list += QStringLiteral("  U+%1").arg(
            QString::number(uint(ch), 16).toUpper().rightJustified(4, u'0'));
        const QChar::Category category = QChar::category(ch);
        if (QChar::isPrint(ch) && category != QChar::Mark_NonSpacing
            && category != QChar::Mark_Enclosing)
            list += QStringLiteral(" 「%1」").arg(QString::fromUcs4(&ch, 1));
        list += QLatin1Char('\n');
    }
    if (lost.size() > Shown)
        list += QStringLiteral("  ほか %1 文字\n").arg(lost.size() - Shown);
    const QString question
        = QStringLiteral("次の文字はシフトJISで表せません。保存すると、ファイルとエディタの"
                         "これらの文字はすべて「?」になります。\n\n%1\nこのまま保存しますか?")
              .arg(list);
    if (LossQuestionAnswer)
        return LossQuestionAnswer(question);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("確認"), question, QMessageBox::NoButton,
                    this);
    QPushButton* save = box.addButton(QStringLiteral("保存(&S)"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == save;
}

// After a save that wrote them as "?", the editor shows them so too, in one undo step: the
// list, the display and the file then hold the same text.
void TFormPimSet::replaceInEditor(const QList<char32_t>& lost)
{
    const QSet<char32_t> lostSet(lost.cbegin(), lost.cend());
    QTextDocument* document = MemoMsg->document();
    QList<std::pair<int, int>> spans; // position, length in UTF-16 units
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const bool pair
                = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
            const char32_t ch
                = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i].unicode());
            if (lostSet.contains(ch))
                spans.append({block.position() + int(i), pair ? 2 : 1});
            if (pair)
                ++i;
        }
    }
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (auto it = spans.crbegin(); it != spans.crend(); ++it) {
        cursor.setPosition(it->first);
        cursor.setPosition(it->first + it->second, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("?"));
    }
    cursor.endEditBlock();
}

// The setting holds the path in Shift-JIS. A path with a character that Shift-JIS lacks would
// come back naming another file, so it is not stored, and the user is told.
void TFormPimSet::writeMessageFile(const QString& path, const QString& text,
                                   const QList<char32_t>& lost)
{
    WaitCursor wait;
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        throw EFileError(
            QStringLiteral(
                "%1 は通常のファイルではないため、メッセージファイルとして保存できません")
                .arg(path));
    const QByteArray bytes = encodeMessageText(text, MsgFollower->encoding());
    WriteFileReplacing(path, bytes);
    MsgFollower->saved(path, bytes);
    if (!lost.isEmpty())
        replaceInEditor(lost);
    const QByteArray storedPath = encodeCp932(path);
    if (decodeCp932(storedPath) != path)
        throw EFileError(QStringLiteral("ファイル名 %1 はシフトJISで表せないため、"
                                        "起動時に読み込むファイルとして記録できません")
                             .arg(path));
    WriteMSGTXFL(storedPath);
}

// Characters that Shift-JIS cannot hold are never written as "?" without the user's consent:
// the question comes before anything is chosen or written, and a cancel changes nothing.
void TFormPimSet::BitBtnTxtFNameSavClick(QObject*)
{
    const QString text = messageFileText(*MemoMsg->document());
    // A UTF-8 file holds every character; only a Shift-JIS one can lose some.
    const QList<char32_t> lost = MsgFollower->encoding() == MessageEncoding::ShiftJis
        ? unencodableCp932(text)
        : QList<char32_t> {};
    if (!lost.isEmpty() && !confirmLoss(lost))
        return;
    const QString current = EditTxtFileName->text();
    if (isExistingFile(current)) {
        writeMessageFile(current, text, lost);
        BitBtnTxtFNameSav->setEnabled(false);
        return;
    }
    SaveDialog1()->setDefaultSuffix(QStringLiteral("TXT"));
    if (!runFileDialog(*SaveDialog1()))
        return;
    const QStringList chosen = SaveDialog1()->selectedFiles();
    if (chosen.isEmpty())
        return;
    EditTxtFileName->setText(chosen.first());
    writeMessageFile(chosen.first(), text, lost);
}

void TFormPimSet::EditTxtFileNameChange(QObject*)
{
    BitBtnTxtFNameSav->setEnabled(true);
}

void TFormPimSet::MemoMsgChange(QObject*)
{
    BitBtnTxtFNameSav->setEnabled(true);
}

void TFormPimSet::FormShow(QObject*)
{
    BitBtnTestFmt->setText(TestIdle);
    BitBtnTestSpd->setText(TestIdle);
    Panel1->SetColor(ReadCLBKP());
    Panel2->SetColor(ReadCLBTP());
    Panel3->SetColor(ReadCLMSGP());
    UpdateColorDefault();
    CheckBoxAutoRun->setChecked(ReadATRUN() != 0);
    CheckBoxLoginRun->setChecked(LoginRunEnabled());
    CheckBoxHoverStop->setChecked(ReadHOVERSTOP() == 1);
    SpinEditIntMs->SetValue(ReadSCRINTTIM());
    SpinEditIntDot->SetValue(ReadSCRINTDOT());
    SpinEditLineDelay->SetValue(ReadSCRLDELAY());
    Load3DLabel(*HSLabelTemp);
    CheckBoxShadow->setChecked(HSLabelTemp->Shadow());
    if (HSLabelTemp->Shadowdown())
        RadioBtnShadowDn->setChecked(true);
    else
        RadioBtnShadowUp->setChecked(true);
    PanelShadowColor->SetColor(HSLabelTemp->ShadowColor());
    const bool shadow = CheckBoxShadow->isChecked();
    RadioBtnShadowDn->setEnabled(shadow);
    RadioBtnShadowUp->setEnabled(shadow);
    BitBtnShadowColor->setEnabled(shadow);
    Update3DDefault();
    if (!isExistingFile(EditTxtFileName->text()))
        LoadMessageFile(decodeCp932(ReadMSGTXFL()));
}

void TFormPimSet::FormCloseQuery(QObject*, bool& CanClose)
{
    CanClose = true;
    WriteATRUN(CheckBoxAutoRun->isChecked() ? 1 : 0);
    WriteSCRINTTIM(SpinEditIntMs->Value());
    WriteSCRINTDOT(SpinEditIntDot->Value());
    WriteSCRLDELAY(SpinEditLineDelay->Value());
    Save3DLabel(*HSLabelTemp);
    WriteHOVERSTOP(CheckBoxHoverStop->isChecked() ? 1 : 0);
}

// Like the other choice of its page, taken when the dialog closes. The entry is touched only
// when the box differs from what the entry says, so closing the dialog rewrites nothing.
void TFormPimSet::applyLoginRun()
{
    const bool on = CheckBoxLoginRun->isChecked();
    if (on != LoginRunEnabled())
        SetLoginRun(on);
}

bool TFormPimSet::runColorDialog(TColor& color)
{
    if (ColorDialogAnswer)
        return ColorDialogAnswer(color);
    ColorDialog1()->setCurrentColor(ColorToRGB(color));
    if (ColorDialog1()->exec() != QDialog::Accepted)
        return false;
    color = RGBToColor(ColorDialog1()->selectedColor());
    return true;
}

// The colour reaches the window before it is written, so a refused write still shows it for
// this run; the default box is refreshed whatever happens.
void TFormPimSet::chooseBackground(TPanel* swatch, void (*apply)(TColor), void (*write)(TColor))
{
    const auto refresh = qScopeGuard([this] { UpdateColorDefault(); });
    TColor color = swatch->Color();
    if (!runColorDialog(color))
        return;
    swatch->SetColor(color);
    apply(swatch->Color());
    write(swatch->Color());
}

void TFormPimSet::BitBtn1Click(QObject*)
{
    chooseBackground(Panel1, setWindowColor, WriteCLBKP);
}

void TFormPimSet::BitBtn2Click(QObject*)
{
    chooseBackground(Panel2, setButtonBarColor, WriteCLBTP);
}

void TFormPimSet::BitBtn3Click(QObject*)
{
    chooseBackground(Panel3, setMessagePanelColor, WriteCLMSGP);
}

void TFormPimSet::UpdateColorDefault()
{
    const bool isDefault = Panel1->Color() == clBtnFace && Panel2->Color() == clBtnFace
        && Panel3->Color() == clBtnFace;
    CheckBoxDefault->setChecked(isDefault);
    CheckBoxDefault->setEnabled(!isDefault);
}

// All three parts of the window change before the first write, so that a refused write
// leaves none of them behind.
void TFormPimSet::CheckBoxDefaultEnter(QObject*)
{
    Panel1->SetColor(clBtnFace);
    Panel2->SetColor(clBtnFace);
    Panel3->SetColor(clBtnFace);
    setWindowColor(Panel1->Color());
    setButtonBarColor(Panel2->Color());
    setMessagePanelColor(Panel3->Color());
    CheckBoxDefault->setChecked(true);
    CheckBoxDefault->setEnabled(false);
    WriteCLBKP(Panel1->Color());
    WriteCLBTP(Panel2->Color());
    WriteCLMSGP(Panel3->Color());
}

void TFormPimSet::BitBtnFontClick(QObject*)
{
    if (!FormPimMain)
        return;
    TFont font = FormPimMain->LabelMsgStr->Font();
    bool confirmed;
    if (FontDialogAnswer) {
        confirmed = FontDialogAnswer(font);
    } else {
        FontDialog1()->SetFont(font);
        confirmed = FontDialog1()->Execute();
        if (confirmed)
            font = FontDialog1()->Font();
    }
    if (!confirmed)
        return;
    FormPimMain->LabelMsgStr->SetFont(font);
    FormPimMain->LabelMsgChr->SetFont(font);
    SaveMsgFont(FormPimMain->LabelMsgStr->Font());
}

void TFormPimSet::CheckBoxShadowClick(QObject*)
{
    const bool shadow = CheckBoxShadow->isChecked();
    HSLabelTemp->SetShadow(shadow);
    RadioBtnShadowDn->setEnabled(shadow);
    RadioBtnShadowUp->setEnabled(shadow);
    BitBtnShadowColor->setEnabled(shadow);
    Update3DDefault();
}

void TFormPimSet::RadioBtnShadowDnClick(QObject*)
{
    HSLabelTemp->SetShadowdown(RadioBtnShadowDn->isChecked());
    Update3DDefault();
}

void TFormPimSet::RadioBtnShadowUpClick(QObject*)
{
    HSLabelTemp->SetShadowdown(!RadioBtnShadowUp->isChecked());
    Update3DDefault();
}

void TFormPimSet::BitBtnShadowColorClick(QObject*)
{
    const auto refresh = qScopeGuard([this] { Update3DDefault(); });
    TColor color = PanelShadowColor->Color();
    if (!runColorDialog(color))
        return;
    PanelShadowColor->SetColor(color);
    HSLabelTemp->SetShadowColor(color);
}

void TFormPimSet::Update3DDefault()
{
    const bool isDefault = HSLabelTemp->Shadow() && !HSLabelTemp->Shadowdown()
        && HSLabelTemp->ShadowColor() == clWhite;
    CheckBox3DDefault->setChecked(isDefault);
    CheckBox3DDefault->setEnabled(!isDefault);
}

void TFormPimSet::CheckBox3DDefaultEnter(QObject*)
{
    HSLabelTemp->SetShadow(true);
    HSLabelTemp->SetShadowdown(false);
    HSLabelTemp->SetShadowColor(clWhite);
    CheckBoxShadow->setChecked(HSLabelTemp->Shadow()); // its click handler enables the three
    RadioBtnShadowUp->setChecked(true);
    PanelShadowColor->SetColor(HSLabelTemp->ShadowColor());
    CheckBox3DDefault->setChecked(true);
    CheckBox3DDefault->setEnabled(false);
}

// The caption is the test's state. A page whose settings cannot be written starts no test,
// so the caption goes back to idle then.
void TFormPimSet::testClick(QPushButton* button, void (*writePage)(TFormPimSet&), QObject* Sender)
{
    if (button->text() == TestIdle) {
        button->setText(TestRunning);
        try {
            writePage(*this);
        } catch (...) {
            button->setText(TestIdle);
            throw;
        }
        if (FormPimMain) {
            FormPimMain->SpeedBtnResetClick(Sender);
            FormPimMain->SpeedBtnStartStopClic(Sender);
        }
    } else {
        button->setText(TestIdle);
        if (FormPimMain)
            FormPimMain->SpeedBtnResetClick(Sender);
    }
}

void TFormPimSet::BitBtnTestFmtClick(QObject* Sender)
{
    testClick(BitBtnTestFmt, writeFormatPage, Sender);
}

void TFormPimSet::BitBtnTestSpdClick(QObject* Sender)
{
    testClick(BitBtnTestSpd, writeSpeedPage, Sender);
}

void TFormPimSet::BitBtnTestFmtExit(QObject*)
{
    StopTestFmt();
}

void TFormPimSet::BitBtnTestSpdExit(QObject*)
{
    StopTestSpd();
}

void TFormPimSet::StopTestFmt()
{
    if (BitBtnTestFmt->text() == TestRunning)
        testClick(BitBtnTestFmt, writeFormatPage, BitBtnTestFmt);
}

void TFormPimSet::StopTestSpd()
{
    if (BitBtnTestSpd->text() == TestRunning)
        testClick(BitBtnTestSpd, writeSpeedPage, BitBtnTestSpd);
}
