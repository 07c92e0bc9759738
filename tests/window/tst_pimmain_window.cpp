// The main window as a window: its layout, the start-up's effect on the menu and the INI file,
// Start/Stop, stay-on-top and the button bar, moving and resizing by hand (the offscreen
// platform has no window manager), the double-click hint, the popup menu, dropped files, and
// the ordinary close. The forms are created in the program's order and shown, so FormShow runs.
#include "app/startup.h"
#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/colors.h"
#include "types/errors.h"
#include "widgets/application.h"
#include "widgets/icon.h"
#include "widgets/messagebox.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "window/pimmain.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The list is a function-local static, so the plain function given as error sink can reach it
// without a captured object. It outlives a single test; init() empties it before the next row.
QStringList& errors()
{
    static QStringList list;
    return list;
}

// Works like errors(), for the hint texts that the hook set in init() diverts from the screen.
QStringList& hints()
{
    static QStringList list;
    return list;
}

// The ordinary sink: the text is stored unchanged, so a test can demand an empty list or compare
// exact strings.
void collectError(const QString& message)
{
    errors() << message;
}

// FormShow's ninth step checks the menu item of the mode: a box due before it is one shown in
// the middle of FormShow.
bool formShowDone()
{
    // With no main form the first operand ends the expression, so the check may also be made
    // before CreateForms.
    return FormPimMain && FormPimMain->ModeGroup->checkedAction();
}

// The phase is read at the moment the sink is called, not when the error was raised. That lets
// startUpHoldsErrorBoxesBack tell a box held back from one shown too early.
void collectErrorWithTime(const QString& message)
{
    errors() << message + (formShowDone() ? " (after FormShow)" : " (during FormShow)");
}

// An event filter that runs a callback when the watched object gets a Hide event. The callback
// runs before the object's own handling, so it sees the state at the time of hiding.
class HideSpy : public QObject {
public:
    explicit HideSpy(std::function<void()> onHide) : m_onHide(std::move(onHide)) { }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_onHide();
        // Returning false passes the event on; true would swallow it, and the window's own hide
        // handling would not run.
        return false;
    }

private:
    std::function<void()> m_onHide;
};

// Throws inside Application::Guard, which turns the exception into a report to the error sink, or
// into the message box when no sink is set. It is a plain function so that a single-shot timer can
// call it from the event loop.
void raiseError()
{
    Application::Guard([] { throw PimError(QStringLiteral("読めません")); });
}

// Reads the raw bytes, so comparisons cover line ends and the order of entries. A missing file
// gives the same empty array as an empty one.
QByteArray iniText()
{
    QFile file(IniFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file, so entries written earlier through the Write functions are lost; a test
// uses this or those, or calls this first. The line ends must be given in the text, as the file is
// not opened in text mode.
void writeIni(const QByteArray& text)
{
    QFile file(IniFileName());
    // A failing QVERIFY returns from this helper alone. The failure is recorded, but the calling
    // test goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// Shows the forms as the program does; FormShow runs on the first show.
void startUp()
{
    // Settings have to be in the INI file before this call, since start-up reads them.
    CreateForms();
    FormPimMain->show();
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    // Gives the events left waiting by the show a turn, which may include the posted start
    // message. A test that must see the state before that message cannot use startUp().
    QCoreApplication::processEvents();
}

bool running()
{
    // The state is read from the button's caption, as a user would see it, ampersand included. A
    // change of the caption's accelerator breaks every test that asks this.
    return FormPimMain->SpeedBtnStartStop->Caption() == QStringLiteral("S&TOP");
}

// The title without the running mark. init() sets it, and the tests append the mark to it for the
// running state.
QString savedTitle()
{
    return QStringLiteral("tst_pimmain_window");
}

// Separators come out as "-", so one list comparison covers the captions, their order and the
// grouping.
QStringList menuCaptions()
{
    QStringList captions;
    const QList<QAction*> actions = FormPimMain->PopupMenu1->actions();
    for (const QAction* action : actions)
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Standard error goes to a file for a while, to see what start-up and shutdown report there.
class StderrCapture {
public:
    // Saves a duplicate of the descriptor and then points number 2 at the file. Working on the
    // descriptor catches stdio output as well as direct writes.
    StderrCapture()
    {
        // Text buffered before the capture has to leave through the old descriptor, or it would
        // land in the file and be counted.
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int fd = ::open(QFile::encodeName(m_file.path() + "/stderr").constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // After dup2 the descriptor 2 refers to the file by itself, so the first descriptor can be
        // closed at once.
        dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    // Puts standard error back even when a failing check leaves the test early. The body runs
    // before the members are destroyed, so the folder still exists at that point.
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so it must come after the last action whose output counts.
    // A second call reads the same file again.
    QString text()
    {
        restore();
        QFile file(m_file.path() + "/stderr");
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    void restore()
    {
        // A negative value means already restored. This lets text() and then the destructor both
        // call restore() without closing a descriptor twice.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 is still the file; after the dup2 below, buffered text would
        // go to the real standard error and be missing from the result.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryDir m_file;
    int m_saved = -1;
};

// The widget that gets a mouse event at a point of the client area (negative or beyond the
// client's size on the sizing frame), and the point in its terms.
QPair<QWidget*, QPoint> hit(QPoint at)
{
    // Test data count from the client's top left corner, childAt() from the window's. With a frame
    // of 4 pixels, (-4, -4) becomes (0, 0) and (315, 45) becomes (319, 49).
    const QPoint inWindow = at + QPoint(TFormPimMain::FrameWidth, TFormPimMain::FrameWidth);
    QWidget* target = FormPimMain->childAt(inWindow);
    // childAt() gives null where no child takes the point, as on the sizing frame; the event then
    // belongs to the form itself.
    if (!target)
        target = FormPimMain;
    return {target, target->mapFrom(FormPimMain, inWindow)};
}

// Runs an action once the dialog is the modal window on the screen. Events may be processed
// before the dialog opens (a reset processes waiting events), so a plain single shot could run
// too early.
void whenModal(QWidget* dialog, std::function<void()> action)
{
    // The dialog owns the timer, so polling ends with the dialog even if it never becomes modal.
    auto* poll = new QTimer(dialog);
    QObject::connect(poll, &QTimer::timeout, dialog, [poll, dialog, action] {
        if (QApplication::activeModalWidget() != dialog)
            return;
        // Stopped before the action runs: an action that processes events would otherwise let the
        // timer fire again and run it twice. deleteLater is used because the timer's own signal is
        // still being delivered.
        poll->stop();
        poll->deleteLater();
        action();
    });
    // An interval of 0 fires on every pass of the event loop, including the nested loop of the
    // dialog's exec(), which is where the action ends up running.
    poll->start(0);
}

// Drag events straight to the window's handlers: the application's delivery of them expects a
// drag in progress, which a test has not got.
void deliverDragEvent(QEvent* event)
{
    // QWidget's event() is protected while QObject's is public; the cast makes the call possible,
    // and as the function is virtual it still reaches the form's own handler.
    static_cast<QObject*>(FormPimMain)->event(event);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data fills the
// table for the slot of the same name, and init() and cleanup() run around each row, so every row
// starts with fresh forms and no INI file.
class TstPimMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void layout_data();
    void layout();
    void barToggleKeepsWindowSize();
    void minimumSize();
    void sizingFrameLooks();
    void storedPlacementIsTheOuterRectangle_data();
    void storedPlacementIsTheOuterRectangle();
    void menuItems();
    void startUpWithoutIni();
    void startUpFlags_data();
    void startUpFlags();
    void autoRun_data();
    void autoRun();
    void refusedWritesGoToStandardError();
    void startStop();
    void stayOnTopToggle();
    void speedButtonGlyphs_data();
    void speedButtonGlyphs();
    void programIcon();
    void doubleClickHint_data();
    void doubleClickHint();
    void moveByHand_data();
    void moveByHand();
    void resizeByHand_data();
    void resizeByHand();
    void contextMenuAnywhere_data();
    void contextMenuAnywhere();
    void dragEnter_data();
    void dragEnter();
    void dropLoadsFirstFileOnly_data();
    void dropLoadsFirstFileOnly();
    void droppedLongPath_data();
    void droppedLongPath();
    void settingsCommandResets();
    void aboutBoxCommand();
    void closeWritesPlacement_data();
    void closeWritesPlacement();
    void closeFromOutsideClosesDialogsFirst();
    void startUpHoldsErrorBoxesBack();
    void closeDuringFormShow();
    void closeWhileStartUpErrorBoxIsOpen();

private:
    // Lives as long as the test object, so files written by one row remain for the next ones.
    // Tests that use it truncate the files they write.
    QTemporaryDir m_files;
};

void TstPimMainWindow::init()
{
    // The path may hold a file or, after refusedWritesGoToStandardError, a folder. QFile::remove
    // fails on a folder and rmdir on a file, so the two calls together clear either; a failure of
    // one is expected.
    QFile::remove(IniFileName());
    QDir().rmdir(IniFileName());
    errors().clear();
    hints().clear();
    // With a sink in place an error ends up in the list instead of opening a modal box that would
    // block the run.
    Application::SetErrorSink(collectError);
    Application::SetTitle(savedTitle());
    SetInformationHook([](const QString& text) { hints() << text; });
}

void TstPimMainWindow::cleanup()
{
    // Runs after a failed test too, so the form may be missing or still open. Closing comes before
    // destroying, the order of an ordinary exit.
    if (FormPimMain)
        FormPimMain->close();
    // Some tests destroy the forms themselves to look at the file afterwards, so this call must
    // also work a second time.
    DestroyForms();
    SetInformationHook(nullptr);
    Application::SetErrorSink(nullptr);
    // The INI file goes last, because destroying the forms writes the placement and would create
    // it anew.
    QFile::remove(IniFileName());
    QDir().rmdir(IniFileName());
}

void TstPimMainWindow::layout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("bar");
    // Start/Stop, Reset, Up, Down as left and width; then the frame and the message panel.
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("message");

    // The buttons fill the client less 3 pixels on both sides. For 329 that is 323: the first two
    // take 323 / 3 = 107 each, and the remaining 109 split into 54 and 55. The frame is 31 pixels
    // narrower than the client, 329 - 31 = 298, and the panel in it 4 pixels smaller both ways.
    const QList<int> designButtons {3, 107, 110, 107, 217, 54, 271, 55};
    // Height with the bar: 90 - 29 for the bar - 6 for the margins = 55 for the frame, and 55 - 4
    // = 51 for the panel.
    QTest::newRow("design size") << 329 << 90 << true << designButtons << QRect(3, 32, 298, 55)
                                 << QRect(2, 2, 294, 51);
    QTest::newRow("30 pixels wider")
        << 359 << 90 << true << QList<int> {3, 117, 120, 117, 237, 59, 296, 60}
        << QRect(3, 32, 328, 55) << QRect(2, 2, 324, 51);
    // Without the bar the frame moves up from 32 to 3 and gains the bar's 29 pixels, 55 + 29 = 84.
    // The buttons keep their places although they are not seen.
    QTest::newRow("bar hidden") << 329 << 90 << false << designButtons << QRect(3, 3, 298, 84)
                                << QRect(2, 2, 294, 80);
    QTest::newRow("bar hidden, 30 pixels wider")
        << 359 << 90 << false << QList<int> {3, 117, 120, 117, 237, 59, 296, 60}
        << QRect(3, 3, 328, 84) << QRect(2, 2, 324, 80);
    // A client of 250 x 35: the frame computes to no height at all, and the panel inside it
    // to less than none; the values stand as computed.
    QTest::newRow("client 250 x 35")
        << 250 << 35 << true << QList<int> {3, 81, 84, 81, 165, 41, 206, 41} << QRect(3, 32, 219, 0)
        << QRect(2, 2, 215, -4);
    // The minimum outer size, 250 x 35, leaves a client of 242 x 27.
    QTest::newRow("minimum size") << 242 << 27 << false
                                  << QList<int> {3, 78, 81, 78, 159, 40, 199, 40}
                                  << QRect(3, 3, 211, 21) << QRect(2, 2, 207, 17);
}

void TstPimMainWindow::layout()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, bar);
    QFETCH(QList<int>, buttons);
    QFETCH(QRect, frame);
    QFETCH(QRect, message);

    // Keeps the display stopped after start-up, so that nothing but the tested action changes the
    // window.
    WriteATRUN(0);
    // Written before startUp(), since the bar's state is taken from the file during start-up.
    WriteDISPBTN(bar ? 1 : 0);
    startUp();
    FormPimMain->SetClientSize(width, height);
    // The outer size is the client plus 4 pixels of sizing frame on both sides, hence + 8.
    QCOMPARE(FormPimMain->size(), QSize(width + 8, height + 8));
    QCOMPARE(FormPimMain->ClientArea()->geometry(), QRect(4, 4, width, height));

    // The order must match the column "buttons", which lists left and width by turns for these
    // four.
    const TSpeedButton* order[] = {FormPimMain->SpeedBtnStartStop, FormPimMain->SpeedBtnReset,
                                   FormPimMain->SpeedBtnUp, FormPimMain->SpeedBtnDown};
    QList<int> actual;
    for (const TSpeedButton* button : order) {
        actual << button->x() << button->width();
        QCOMPARE(button->y(), 2);
        QCOMPARE(button->height(), 25);
    }
    QCOMPARE(actual, buttons);
    QCOMPARE(FormPimMain->PanelMsgBase->geometry(), frame);
    QCOMPARE(FormPimMain->PanelMsg->geometry(), message);
    QCOMPARE(FormPimMain->PanelTop->isVisible(), bar);
    // A hidden bar has height 0, not just the hidden flag; its width still follows the client,
    // which the last comparison checks through the outer width less 8.
    QCOMPARE(FormPimMain->PanelTop->height(), bar ? 29 : 0);
    if (bar)
        QCOMPARE(FormPimMain->PanelTop->geometry(), QRect(0, 0, width, 29));
    else
        QCOMPARE(FormPimMain->PanelTop->width(), FormPimMain->width() - 8);
}

void TstPimMainWindow::barToggleKeepsWindowSize()
{
    WriteATRUN(0);
    startUp();
    const QRect window = FormPimMain->geometry();

    // The handler is called directly here and through the action further down. After both, the
    // check mark, the bar and the stored value have to agree.
    FormPimMain->ItemDispBtnClick(nullptr);
    QVERIFY(!FormPimMain->ItemDispBtn->isChecked());
    QVERIFY(FormPimMain->PanelTop->isHidden());
    QCOMPARE(FormPimMain->PanelMsgBase->geometry(), QRect(3, 3, 298, 84));
    // The bar's 29 pixels go to or come from the message frame; the window's rectangle must stay
    // as it was.
    QCOMPARE(FormPimMain->geometry(), window);
    QCOMPARE(ReadDISPBTN(), 0);

    FormPimMain->ItemDispBtn->trigger(); // as the menu does
    QVERIFY(FormPimMain->ItemDispBtn->isChecked());
    QVERIFY(FormPimMain->PanelTop->isVisible());
    QCOMPARE(FormPimMain->PanelMsgBase->geometry(), QRect(3, 32, 298, 55));
    QCOMPARE(FormPimMain->geometry(), window);
    QCOMPARE(ReadDISPBTN(), 1);
}

void TstPimMainWindow::minimumSize()
{
    WriteATRUN(0);
    startUp();
    // Below the minimum in both directions, so width and height must both be held.
    FormPimMain->resize(100, 10);
    // The minimum is the outer size, the sizing frame included.
    QCOMPARE(FormPimMain->size(), QSize(250, 35));
    QCOMPARE(FormPimMain->frameGeometry().size(), QSize(250, 35));
    QCOMPARE(QSize(FormPimMain->ClientWidth(), FormPimMain->ClientHeight()), QSize(242, 27));
}

void TstPimMainWindow::sizingFrameLooks()
{
    WriteATRUN(0);
    WriteDISPBTN(0);
    startUp();
    FormPimMain->SetColor(0x0000FF);
    // The default client of 329 x 90 with the frame's 8 pixels gives the image of 337 x 98.
    const QImage image = FormPimMain->grab().toImage();
    QCOMPARE(image.size(), QSize(337, 98));
    const auto at = [&](int x, int y) {
        // The mask drops the alpha byte, so only the colour itself is compared.
        return image.pixel(x, y) & RGB_MASK;
    };
    const auto rgb = [](TColor colour) {
        // Expected colours go through ColorToRGB as well, because a TColor need not have its bytes
        // in the order of a QRgb.
        return ColorToRGB(colour).rgb() & RGB_MASK;
    };
    const QRgb own = rgb(0x0000FF);
    // The last valid indexes of the 337 x 98 image.
    const int right = 336, bottom = 97;
    // A raised edge: the outer line 3-D light and 3-D dark shadow, the inner one highlight and
    // shadow; then two pixels of the window's colour up to the client area.
    for (const auto& [x, y] : {std::pair(0, 50), std::pair(150, 0), std::pair(0, 0)})
        QCOMPARE(at(x, y), rgb(systemColor(22)));
    for (const auto& [x, y] : {std::pair(right, 50), std::pair(150, bottom)})
        QCOMPARE(at(x, y), rgb(systemColor(21)));
    for (const auto& [x, y] : {std::pair(1, 50), std::pair(150, 1)})
        QCOMPARE(at(x, y), rgb(systemColor(20)));
    for (const auto& [x, y] : {std::pair(right - 1, 50), std::pair(150, bottom - 1)})
        QCOMPARE(at(x, y), rgb(systemColor(16)));
    for (const auto& [x, y] : {std::pair(2, 50), std::pair(3, 50), std::pair(150, 2),
                               std::pair(right - 2, 50), std::pair(150, bottom - 3)})
        QCOMPARE(at(x, y), own);
    // The client's margins show the window's colour as well.
    QCOMPARE(at(4, 50), own);
    // Client row 89 is the last one. With the bar hidden the message frame ends after row 86 (3 +
    // 84), so this pixel is bare window surface.
    QCOMPARE(at(150, 4 + 89), own);
}

void TstPimMainWindow::storedPlacementIsTheOuterRectangle_data()
{
    // The rectangle is built from two points, so right() and bottom() return exactly the numbers
    // given, here used as plain carriers of the record's values.
    QTest::addColumn<QRect>("stored"); // left, top, right, bottom as the record keeps them
    QTest::addColumn<QSize>("client");
    // 733 - 396 = 337 and 209 - 111 = 98 outside, less 8 each way gives the client of 329 x 90.
    QTest::newRow("the design size") << QRect(QPoint(396, 111), QPoint(733, 209)) << QSize(329, 90);
    // 410 - 10 = 400 and 70 - 20 = 50 outside, so the client is 392 x 42.
    QTest::newRow("wider and lower") << QRect(QPoint(10, 20), QPoint(410, 70)) << QSize(392, 42);
}

void TstPimMainWindow::storedPlacementIsTheOuterRectangle()
{
    QFETCH(QRect, stored);
    QFETCH(QSize, client);
    writeIni(QStringLiteral("[Pimmsg]\r\nATRUN=0\r\n[TFormPimMain]\r\n"
                            "PlaceNormalPos.Left=%1\r\nPlaceNormalPos.Top=%2\r\n"
                            "PlaceNormalPos.Right=%3\r\nPlaceNormalPos.Bottom=%4\r\n")
                 .arg(stored.left())
                 .arg(stored.top())
                 .arg(stored.right())
                 .arg(stored.bottom())
                 .toLatin1());
    startUp();
    // QRect's right and bottom are inclusive, the record's are not.
    QCOMPARE(FormPimMain->geometry(),
             QRect(stored.left(), stored.top(), stored.right() - stored.left(),
                   stored.bottom() - stored.top()));
    QCOMPARE(QSize(FormPimMain->ClientWidth(), FormPimMain->ClientHeight()), client);
    // Destroying the forms writes the record back. Right must return unchanged: a mix-up of
    // inclusive and exclusive edges would turn 733 into 732 and shrink the window by a pixel on
    // each run.
    DestroyForms();
    const QByteArray text = iniText();
    QVERIFY2(
        text.contains(QStringLiteral("PlaceNormalPos.Right=%1\r\n").arg(stored.right()).toLatin1()),
        text);
}

void TstPimMainWindow::menuItems()
{
    WriteATRUN(0);
    startUp();
    // Called directly to bring captions and states up to date without opening the menu.
    FormPimMain->PopupMenu1Popup(nullptr);
    const QStringList expected {
        "元のｻｲｽﾞに戻す(&R)",
        "最小化(&N)",
        "-",
        "常に手前に表示(&F)",
        "ボタンを表示(&B)",
        "-",
        "スクロールの開始(&T)",
        "スクロールのリセット(&E)",
        "-",
        "水平文字列スクロール(&1)",
        "水平１文字スクロール(&2)",
        "１文字ずつ表示(&3)",
        "垂直文字列スクロール(&4)",
        "垂直１文字スクロール(&5)",
        "ランダムスクロール(&6)",
        "-",
        "設定(&O)...",
        "-",
        "バージョン情報(&A)...",
        "-",
        "終了(&C)",
    };
    QCOMPARE(menuCaptions(), expected);

    // The six modes are one radio group; checking one unchecks the others.
    const QList<QAction*> modes = FormPimMain->ModeGroup->actions();
    // The list is in the order in which the actions joined the group, so this comparison also
    // fixes that order.
    QCOMPARE(modes,
             (QList<QAction*> {FormPimMain->ItemScrH1, FormPimMain->ItemScrH2,
                               FormPimMain->ItemScrH3, FormPimMain->ItemScrV1,
                               FormPimMain->ItemScrV2, FormPimMain->ItemScrRandom}));
    QVERIFY(FormPimMain->ModeGroup->isExclusive());
    // ItemScrH2 is the mode checked at a start without settings, so the next line sees a real
    // change.
    FormPimMain->ItemScrV1->setChecked(true);
    QVERIFY(!FormPimMain->ItemScrH2->isChecked());

    QCOMPARE(FormPimMain->ItemExit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    // The action has to be on the form as well as in the menu: a shortcut known only to a closed
    // popup menu would not react.
    QVERIFY(FormPimMain->actions().contains(FormPimMain->ItemExit));
}

void TstPimMainWindow::startUpWithoutIni()
{
    startUp();
    TFormPimMain* form = FormPimMain;

    // The menu as FormShow's PopupMenu1Popup left it.
    QVERIFY(!form->ItemSatyOnTop->isChecked());
    QVERIFY(form->ItemDispBtn->isChecked());
    QVERIFY(form->ItemScrH2->isChecked());
    QCOMPARE(form->ModeGroup->checkedAction(), form->ItemScrH2);
    QVERIFY(!form->ItemNormal->isEnabled());
    QVERIFY(!form->ItemScrReset->isEnabled());
    // The start message may have been handled by now. The item still reads "start" because its
    // caption is brought up to date by PopupMenu1Popup, not by the start itself.
    QCOMPARE(form->ItemScrStartStop->text(), QStringLiteral("スクロールの開始(&T)"));
    QVERIFY(!form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(form->PanelTop->isVisible());
    QCOMPARE(form->Engine.ScrMode, 1);
    QVERIFY(!form->Engine.RandomMode);

    // The file holds exactly what the two toggles wrote, in their order.
    QCOMPARE(iniText(), QByteArray("[Pimmsg]\r\nFrmStyle=0\r\nDISPBTN=1\r\n"));

    // ATRUN defaults to 1: the posted start message starts the display.
    QTRY_VERIFY(running());
    // The running mark is appended to the title that init() set, and the form's own title has to
    // follow the application's.
    QCOMPARE(Application::Title(), savedTitle() + QStringLiteral(" [実行中]"));
    QCOMPARE(form->windowTitle(), Application::Title());
    QVERIFY(form->MMTimerScrMsg->Enabled());
    QVERIFY(errors().isEmpty());
}

void TstPimMainWindow::startUpFlags_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<int>("frmStyle");
    QTest::addColumn<int>("dispBtn");

    // Out-of-range values count as off and are written back as 0. They do not fall back to the
    // default, which for DISPBTN would be 1 and show the bar.
    QTest::newRow("out of range: 5 and 7")
        << QByteArray("FrmStyle=5\r\nDISPBTN=7\r\n") << false << false << 0 << 0;
    QTest::newRow("on top, bar shown")
        << QByteArray("FrmStyle=1\r\nDISPBTN=1\r\n") << true << true << 1 << 1;
    QTest::newRow("2 and 0") << QByteArray("FrmStyle=2\r\nDISPBTN=0\r\n") << false << false << 0
                             << 0;
    // 0x1 is read as 1. The blank before the 5 must not make the entry unreadable either: the
    // default of 1 would then show the bar.
    QTest::newRow("hex 1 and blank 5")
        << QByteArray("FrmStyle=0x1\r\nDISPBTN= 5\r\n") << true << false << 1 << 0;
}

void TstPimMainWindow::startUpFlags()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, onTop);
    QFETCH(bool, bar);
    QFETCH(int, frmStyle);
    QFETCH(int, dispBtn);

    // The row's entries continue the same section, so they must follow ATRUN directly, without
    // another header.
    writeIni("[Pimmsg]\r\nATRUN=0\r\n" + stored);
    startUp();
    QCOMPARE(FormPimMain->ItemSatyOnTop->isChecked(), onTop);
    QCOMPARE(FormPimMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    QCOMPARE(FormPimMain->ItemDispBtn->isChecked(), bar);
    QCOMPARE(FormPimMain->PanelTop->isVisible(), bar);
    // Changing window flags in Qt hides the window, so start-up has to leave it shown again after
    // applying the on-top flag.
    QVERIFY(FormPimMain->isVisible());
    const QByteArray text = iniText();
    // The line end belongs to the searched text: "FrmStyle=0" alone would also be found in an
    // unchanged "FrmStyle=0x1".
    QVERIFY2(text.contains("FrmStyle=" + QByteArray::number(frmStyle) + "\r\n"), text);
    QVERIFY2(text.contains("DISPBTN=" + QByteArray::number(dispBtn) + "\r\n"), text);
}

void TstPimMainWindow::autoRun_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("starts");
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    // Just the value 1 starts the display; other numbers do not count as yes.
    QTest::newRow("2") << QByteArray("2") << false;
}

void TstPimMainWindow::autoRun()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, starts);
    writeIni("[Pimmsg]\r\nSCRINTTIM=5000\r\nATRUN=" + stored + "\r\n");
    // Not startUp(), because its event processing would deliver the start message before the first
    // check.
    CreateForms();
    FormPimMain->show();
    // The start message is posted: the display is still stopped when FormShow returns.
    QVERIFY(!running());
    QVERIFY(QTest::qWaitForWindowExposed(FormPimMain));
    // Delivers what is still posted, so a display that is stopped now was not merely waiting for
    // its message.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(running(), starts);
}

void TstPimMainWindow::refusedWritesGoToStandardError()
{
    // A folder where the INI file should be refuses every write, also for root.
    QVERIFY(QDir().mkdir(IniFileName()));
    // Begins before start-up and lasts until the forms are destroyed, so writes refused at both
    // ends of the run are caught.
    StderrCapture capture;
    startUp();
    // Start-up went on past both refused writes.
    QVERIFY(FormPimMain->ItemDispBtn->isChecked());
    QCOMPARE(FormPimMain->ItemScrStartStop->text(), QStringLiteral("スクロールの開始(&T)"));
    QTRY_VERIFY(running());
    // Closing and destroying come before capture.text(), because reading the text ends the
    // capture.
    FormPimMain->close();
    DestroyForms();
    const QString reported = capture.text();
    // Two refusals come from the toggles at start-up, the third from the placement written at
    // shutdown.
    QCOMPARE(reported.count(QStringLiteral("に書き込めません")), 3);
    // The refused writes are reported on standard error alone; one that reached the sink would
    // mean a message box for the user.
    QVERIFY(errors().isEmpty());
}

void TstPimMainWindow::startStop()
{
    WriteATRUN(0);
    WriteSCRINTTIM(5000);
    startUp();
    TFormPimMain* form = FormPimMain;
    QVERIFY(!running());
    // Reset is tied to whether there is something to reset: off before the first start, on while
    // running and after a stop, off again after a reset.
    QVERIFY(!form->SpeedBtnReset->isEnabled());
    QCOMPARE(Application::Title(), savedTitle());

    QTest::mouseClick(form->SpeedBtnStartStop, Qt::LeftButton);
    QVERIFY(running());
    QVERIFY(form->SpeedBtnReset->isEnabled());
    QVERIFY(form->MMTimerScrMsg->Enabled());
    QCOMPARE(Application::Title(), savedTitle() + QStringLiteral(" [実行中]"));
    // The items are brought up to date when the menu pops up, so the handler has to run before the
    // checks of caption and state.
    form->PopupMenu1Popup(nullptr);
    QCOMPARE(form->ItemScrStartStop->text(), QStringLiteral("スクロールの停止(&T)"));
    QVERIFY(form->ItemScrReset->isEnabled());

    form->ItemScrStartStop->trigger();
    QCOMPARE(form->SpeedBtnStartStop->Caption(), QStringLiteral("S&TART"));
    // A stop keeps the place reached, so Reset remains available.
    QVERIFY(form->SpeedBtnReset->isEnabled());
    QVERIFY(!form->MMTimerScrMsg->Enabled());
    QCOMPARE(Application::Title(), savedTitle());
    form->PopupMenu1Popup(nullptr);
    QCOMPARE(form->ItemScrStartStop->text(), QStringLiteral("スクロールの開始(&T)"));
    QVERIFY(form->ItemScrReset->isEnabled());

    form->ItemScrReset->trigger();
    QVERIFY(!form->SpeedBtnReset->isEnabled());
    form->PopupMenu1Popup(nullptr);
    QVERIFY(!form->ItemScrReset->isEnabled());
}

void TstPimMainWindow::stayOnTopToggle()
{
    WriteATRUN(0);
    startUp();
    // Moves the window off its start-up place, so that a fall back to that place during the flag
    // change would show.
    FormPimMain->move(200, 150);
    const QRect geometry = FormPimMain->geometry();

    FormPimMain->ItemSatyOnTop->trigger();
    QVERIFY(FormPimMain->ItemSatyOnTop->isChecked());
    QVERIFY(FormPimMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The on-top flag has to be added to or taken from the existing flags; replacing them would
    // lose the frameless one and with it the window's look.
    QVERIFY(FormPimMain->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(FormPimMain->isVisible());
    // The window is hidden and shown again by the flag change, which must not shift or resize it.
    QCOMPARE(FormPimMain->geometry(), geometry);
    QCOMPARE(ReadFrmStyle(), 1);

    FormPimMain->ItemSatyOnTop->trigger();
    QVERIFY(!FormPimMain->ItemSatyOnTop->isChecked());
    QVERIFY(!FormPimMain->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(FormPimMain->isVisible());
    QCOMPARE(FormPimMain->geometry(), geometry);
    QCOMPARE(ReadFrmStyle(), 0);
}

void TstPimMainWindow::speedButtonGlyphs_data()
{
    QTest::addColumn<bool>("up");
    QTest::newRow("up") << true;
    QTest::newRow("down") << false;
}

void TstPimMainWindow::speedButtonGlyphs()
{
    QFETCH(bool, up);
    CreateForms();
    const QImage glyph = (up ? FormPimMain->SpeedBtnUp : FormPimMain->SpeedBtnDown)->Glyph();
    QCOMPARE(glyph.size(), QSize(16, 16));
    // Widths of the up arrow from tip to base, for rows 5 to 12. The down arrow reads the list
    // backwards.
    const QList<int> widths {2, 4, 6, 8, 10, 12, 14, 14};
    for (int row = 0; row < 16; ++row) {
        QString line;
        for (int x = 0; x < 16; ++x) {
            const QRgb pixel = glyph.pixel(x, row);
            // A dot is transparent, # is black and ? another colour, so a failed comparison prints
            // a readable row.
            line += qAlpha(pixel) == 0 ? u'.' : (qGray(pixel) == 0 ? u'#' : u'?');
        }
        // Rows 0 to 4 and 13 to 15 keep the width 0 and must be empty.
        int width = 0;
        if (row >= 5 && row <= 12)
            width = widths.at(up ? row - 5 : 12 - row);
        // Centres the row: a width of 2 leaves 7 pixels on both sides, a width of 14 leaves 1.
        const int left = (16 - width) / 2;
        const QString expected
            = QString(left, u'.') + QString(width, u'#') + QString(16 - left - width, u'.');
        QCOMPARE(line, expected);
    }
}

void TstPimMainWindow::programIcon()
{
    const QImage icon = ProgramIconImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            // Transparent pixels are left out, as their hidden colour would add to the count.
            if (qAlpha(icon.pixel(x, y)) != 0)
                colours.insert(icon.pixel(x, y));
        }
    }
    // More than one colour means that a picture was decoded, not a blank area; the upper limit is
    // 16 colours.
    QVERIFY(colours.size() > 1 && colours.size() <= 16);
    CreateForms();
    QVERIFY(!FormPimMain->windowIcon().isNull());
}

void TstPimMainWindow::doubleClickHint_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<bool>("pressesToo"); // each double click event comes after its press
    QTest::addColumn<int>("shown");
    // The frame covers columns 3 to 300 and the client ends at 328, so 315 lies on the window's
    // own surface.
    QTest::newRow("strip right of the frame") << QPoint(315, 45) << 2 << false << 1;
    // The bar covers rows 0 to 28 and the frame starts at 32, which leaves rows 29 to 31 as bare
    // margin.
    QTest::newRow("margin between bar and frame") << QPoint(150, 30) << 2 << false << 1;
    QTest::newRow("message panel") << QPoint(100, 60) << 2 << false << 0;
    QTest::newRow("label") << QPoint(12, 42) << 2 << false << 0;
    // The buttons end at row 26 and the bar at row 28, so row 27 hits the bar itself.
    QTest::newRow("button bar below the buttons") << QPoint(150, 27) << 2 << false << 0;
    QTest::newRow("speed button") << QPoint(150, 14) << 2 << false << 0;
    QTest::newRow("left margin") << QPoint(0, 45) << 2 << false << 1;
    QTest::newRow("bottom margin") << QPoint(150, 89) << 2 << false << 1;
    QTest::newRow("last column of the client") << QPoint(328, 45) << 2 << false << 1;
    // Column 330 is past the client's last column, 328. The sizing frame gives no hint.
    QTest::newRow("sizing frame") << QPoint(330, 45) << 2 << false << 0;
    QTest::newRow("sizing frame's corner") << QPoint(-4, -4) << 2 << false << 0;
    // A press followed by its double-click event is still one second click and must not be counted
    // twice.
    QTest::newRow("press before the double click") << QPoint(315, 45) << 2 << true << 1;
    // After a double click the next quick press is a first click again.
    QTest::newRow("three quick clicks") << QPoint(315, 45) << 3 << false << 1;
    // Clicks 2 and 4 each complete a pair, which gives two hints.
    QTest::newRow("four quick clicks") << QPoint(315, 45) << 4 << false << 2;
}

void TstPimMainWindow::doubleClickHint()
{
    QFETCH(QPoint, at);
    QFETCH(int, clicks);
    QFETCH(bool, pressesToo);
    QFETCH(int, shown);
    WriteATRUN(0);
    startUp();
    FormPimMain->LabelMsgStr->SetCaption("message");
    const auto [target, local] = hit(at);
    // Makes sure that this row really hits the label; otherwise it would pass on the panel behind
    // it and prove nothing.
    if (QTest::currentDataTag() == QByteArray("label"))
        QCOMPARE(target, FormPimMain->LabelMsgStr);
    // The events as the GUI delivers quick clicks: every second click comes as a double-click
    // event, in place of its press or after it.
    const QPoint global = target->mapToGlobal(local);
    // Explicit time stamps make the clicks quick whatever the machine's speed: 30 down and 70 up,
    // so 100 from one press to the next.
    quint64 time = 100000;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        event.setTimestamp(time);
        QCoreApplication::sendEvent(target, &event);
    };
    for (int click = 0; click < clicks; ++click) {
        // Counting from 0, the odd clicks are the second ones: of three clicks just number 1, of
        // four numbers 1 and 3.
        const bool second = click % 2 == 1;
        if (!second || pressesToo)
            send(QEvent::MouseButtonPress, Qt::LeftButton);
        if (second)
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        time += 30;
        // The button is already up when its release is reported, so it is missing from the set of
        // pressed buttons.
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        time += 70;
    }
    QCOMPARE(hints().size(), shown);
    if (shown)
        QCOMPARE(hints().first(),
                 QStringLiteral("右ボタンクリックでポップアップメニューを表示します。"));
    // A click never moved the window.
    QCOMPARE(FormPimMain->pos(), QPoint(396, 111));
}

void TstPimMainWindow::moveByHand_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("moves");
    const QPoint drag(40, 25);
    QTest::newRow("strip right of the frame") << QPoint(315, 45) << drag << true;
    QTest::newRow("margin between bar and frame") << QPoint(150, 30) << drag << true;
    QTest::newRow("left margin") << QPoint(0, 45) << drag << true;
    QTest::newRow("bottom margin") << QPoint(150, 89) << drag << true;
    QTest::newRow("last column of the client") << QPoint(328, 45) << drag << true;
    // The last client pixel still moves the window; one pixel further the sizing frame begins.
    QTest::newRow("bottom right pixel of the client") << QPoint(328, 89) << drag << true;
    // So short a drag counts as a click and leaves the window in place.
    QTest::newRow("a tremble of the hand") << QPoint(315, 45) << QPoint(3, -2) << false;
    QTest::newRow("message panel") << QPoint(100, 60) << drag << false;
    // The frame starts at row 32 and the panel inside it at 34, so row 33 is the bevel between
    // them.
    QTest::newRow("message frame's bevel") << QPoint(100, 33) << drag << false;
    // The display is stopped, so Reset is disabled. Qt passes a press on a disabled widget on to
    // its parent, and the window must not take it for a drag.
    QTest::newRow("disabled reset button") << QPoint(150, 14) << drag << false;
    QTest::newRow("button bar") << QPoint(150, 27) << drag << false;
    QTest::newRow("button bar's first pixel") << QPoint(0, 0) << drag << false;
}

void TstPimMainWindow::moveByHand()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, drag);
    QFETCH(bool, moves);
    WriteATRUN(0);
    startUp();
    const QPoint before = FormPimMain->pos();
    const QSize size = FormPimMain->size();
    const auto [target, local] = hit(at);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + drag);
    // If the window followed the move at once, this local point now lies one more drag away on the
    // screen. The release must not move the window a second time.
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + drag);
    QCOMPARE(FormPimMain->pos(), moves ? before + drag : before);
    QCOMPARE(FormPimMain->size(), size);
}

void TstPimMainWindow::resizeByHand_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("drag");
    // Holds differences and not a place on the screen, so a negative width means that the window
    // became narrower.
    QTest::addColumn<QRect>("change"); // of left, top, width and height
    // The sizing frame lies outside the client's 329 x 90 pixels, 4 pixels on every side.
    QTest::newRow("right side") << QPoint(330, 45) << QPoint(40, 5) << QRect(0, 0, 40, 0);
    QTest::newRow("right side's outer pixel")
        << QPoint(332, 45) << QPoint(40, 5) << QRect(0, 0, 40, 0);
    // Dragging the left side by -30 moves the left edge and widens the window by the same 30, so
    // the right edge stays.
    QTest::newRow("left side") << QPoint(-1, 45) << QPoint(-30, 5) << QRect(-30, 0, 30, 0);
    QTest::newRow("bottom side") << QPoint(100, 91) << QPoint(3, 20) << QRect(0, 0, 0, 20);
    QTest::newRow("top side") << QPoint(100, -4) << QPoint(0, -10) << QRect(0, -10, 0, 10);
    QTest::newRow("bottom right corner")
        << QPoint(332, 93) << QPoint(20, 10) << QRect(0, 0, 20, 10);
    // The corner reaches some way along the side: at row 80 of 90 the drag already changes both
    // directions.
    QTest::newRow("right side near the bottom corner")
        << QPoint(331, 80) << QPoint(20, 10) << QRect(0, 0, 20, 10);
    QTest::newRow("top side near the left corner")
        << QPoint(5, -3) << QPoint(-10, -10) << QRect(-10, -10, 10, 10);
    // 337 - 200 would be 137; the width stops at 250, a change of -87.
    QTest::newRow("not below the minimum width")
        << QPoint(330, 45) << QPoint(-200, 0) << QRect(0, 0, 250 - 337, 0);
    // The left edge moves by 87 instead of 200. Had it gone on past the minimum width, it would
    // have pushed the window to the right.
    QTest::newRow("left side stops at the minimum")
        << QPoint(-2, 45) << QPoint(200, 0) << QRect(337 - 250, 0, 250 - 337, 0);
}

void TstPimMainWindow::resizeByHand()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, drag);
    QFETCH(QRect, change);
    WriteATRUN(0);
    startUp();
    const QRect before = FormPimMain->geometry();
    const auto [target, local] = hit(at);
    QTest::mousePress(target, Qt::LeftButton, {}, local);
    QTest::mouseMove(target, local + drag);
    QTest::mouseRelease(target, Qt::LeftButton, {}, local + drag);
    const QRect after = FormPimMain->geometry();
    QCOMPARE(QRect(after.x() - before.x(), after.y() - before.y(), after.width() - before.width(),
                   after.height() - before.height()),
             change);
    // The layout followed the new size: the frame is 31 pixels narrower than the client.
    QCOMPARE(FormPimMain->PanelMsgBase->width(), after.width() - 8 - 31);
}

void TstPimMainWindow::contextMenuAnywhere_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::newRow("own surface") << QPoint(315, 45);
    QTest::newRow("message panel") << QPoint(100, 60);
    QTest::newRow("label") << QPoint(12, 42);
    QTest::newRow("speed button") << QPoint(150, 14);
}

void TstPimMainWindow::contextMenuAnywhere()
{
    QFETCH(QPoint, at);
    WriteATRUN(0);
    startUp();
    FormPimMain->LabelMsgStr->SetCaption("message");
    // Started so that the menu's caption has to change from "start" to "stop" on opening, which
    // shows that the popup handler ran.
    FormPimMain->SpeedBtnStartStopClic(nullptr);
    const auto [target, local] = hit(at);
    // The press alone, and the press's request for a context menu, open nothing yet.
    QTest::mousePress(target, Qt::RightButton, {}, local);
    // Some platforms send the request at the press, others at the release. Sending it between the
    // two checks that the menu does not open early.
    QContextMenuEvent request(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    QCoreApplication::sendEvent(target, &request);
    QVERIFY(!FormPimMain->PopupMenu1->isVisible());
    QTest::mouseRelease(target, Qt::RightButton, {}, local);
    QTRY_VERIFY(FormPimMain->PopupMenu1->isVisible());
    // Opening ran PopupMenu1Popup.
    QCOMPARE(FormPimMain->ItemScrStartStop->text(), QStringLiteral("スクロールの停止(&T)"));
    FormPimMain->PopupMenu1->close();
    // The menu key opens it at once.
    QContextMenuEvent key(QContextMenuEvent::Keyboard, local, target->mapToGlobal(local));
    QCoreApplication::sendEvent(target, &key);
    QTRY_VERIFY(FormPimMain->PopupMenu1->isVisible());
    // An open popup holds the mouse and keyboard, so none may be left for the next row.
    FormPimMain->PopupMenu1->close();
}

void TstPimMainWindow::dragEnter_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("a local file") << QList<QUrl> {QUrl::fromLocalFile("/tmp/a.txt")} << true;
    // One local file among the addresses is enough, wherever it stands in the list.
    QTest::newRow("remote, then local")
        << QList<QUrl> {QUrl("https://example.org/a.txt"), QUrl::fromLocalFile("/tmp/b.txt")}
        << true;
    QTest::newRow("remote only") << QList<QUrl> {QUrl("https://example.org/a.txt")} << false;
    QTest::newRow("no files") << QList<QUrl> {} << false;
}

void TstPimMainWindow::dragEnter()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, accepted);
    CreateForms();
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    else
        data.setText("text");
    QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Starts from refused, so an accepted event can come only from the form's handler.
    event.ignore();
    deliverDragEvent(&event);
    QCOMPARE(event.isAccepted(), accepted);
}

void TstPimMainWindow::dropLoadsFirstFileOnly_data()
{
    QTest::addColumn<bool>("runningBefore");
    QTest::newRow("stopped") << false;
    QTest::newRow("running") << true;
}

void TstPimMainWindow::dropLoadsFirstFileOnly()
{
    QFETCH(bool, runningBefore);
    WriteATRUN(0);
    WriteSCRINTTIM(5000);
    startUp();
    QList<QUrl> urls;
    for (const char* name : {"first", "second", "third"}) {
        const QString path = m_files.filePath(QString::fromLatin1(name) + ".txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Two lines per file, the first being the file's name. A count of 2 further down shows
        // that the files were not joined, which would give 6.
        file.write(QByteArray(name) + "\r\n" + name + " again\r\n");
        file.close();
        urls << QUrl::fromLocalFile(path);
    }
    // Starts the display for one of the two rows; the drop must end in the same state from both.
    if (runningBefore) {
        FormPimMain->SpeedBtnStartStopClic(nullptr);
        QVERIFY(running());
    }
    QMimeData data;
    data.setUrls(urls);
    QDropEvent event(QPointF(315, 45), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.ignore();
    deliverDragEvent(&event);
    QVERIFY(event.isAccepted());
    // Waits, because the file may be loaded after the drop handler has returned.
    QTRY_COMPARE(FormPimSet->MessageLine(0), QByteArray("first"));
    QCOMPARE(FormPimSet->MessageCount(), 2);
    QCOMPARE(FormPimSet->EditTxtFileName->text(), urls.first().toLocalFile());
    // Always running from the first line afterwards.
    QVERIFY(running());
    QVERIFY(errors().isEmpty());
}

void TstPimMainWindow::droppedLongPath_data()
{
    // A folder and a file name below the file system's 255 bytes a name, together well past
    // 254 bytes of path in UTF-8 and in Shift-JIS.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    // Each character takes 3 bytes in UTF-8 and 2 in Shift-JIS, so folder and name stay at 180 and
    // 184 bytes while the path passes 254 in both encodings together with the temporary folder.
    QTest::newRow("kanji") << QString(60, QChar(0x6F22)) << QString(60, QChar(0x5B57)) + ".txt";
    QTest::newRow("ascii") << QString(200, u'd') << QString(200, u'n') + ".txt";
}

void TstPimMainWindow::droppedLongPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    WriteATRUN(0);
    WriteSCRINTTIM(5000);
    startUp();
    QVERIFY(QDir(m_files.path()).mkpath(folder));
    const QString dropped = m_files.filePath(folder + u'/' + name);
    // Checks the row's precondition: with a short temporary folder a path under the limit would
    // pass without testing anything.
    QVERIFY(QFile::encodeName(dropped).size() > 254);
    QVERIFY(encodeCp932(dropped).size() > 254);

    const auto writeFile = [](const QString& path, const QByteArray& line) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
        file.write(line + "\r\n");
    };
    writeFile(dropped, "the dropped file");
    // Beside it, files named by the path's first 254 bytes in either encoding (the last whole
    // character within them): what a cut path would load.
    for (const bool sjis : {false, true}) {
        QString prefix = dropped;
        // Shortens by whole characters, so the kanji row does not end in half of a multi-byte
        // character.
        while ((sjis ? encodeCp932(prefix) : QFile::encodeName(prefix)).size() > 254)
            prefix.chop(1);
        // The prefix must reach past the folder and its slash, or it would not name a file that a
        // cut path could open.
        QVERIFY(prefix.size() > m_files.path().size() + folder.size() + 1);
        writeFile(prefix, "a file of the path's prefix");
    }

    // Calls the loading step directly, so the result can be checked at once, without waiting for
    // events.
    FormPimMain->DropFile(dropped);
    QCOMPARE(FormPimSet->MessageLine(0), QByteArray("the dropped file"));
    QCOMPARE(FormPimSet->EditTxtFileName->text(), dropped);
    QVERIFY(running());
    QVERIFY(errors().isEmpty());
}

void TstPimMainWindow::settingsCommandResets()
{
    WriteATRUN(0);
    WriteSCRINTTIM(5000);
    startUp();
    FormPimMain->SpeedBtnStartStopClic(nullptr);
    bool timerOffWhileOpen = false;
    bool dialogShown = false;
    // Runs inside the trigger() below, which returns when the dialog closes, so the captured
    // locals are still alive. Results are kept in flags because a failing QVERIFY here would leave
    // just the lambda, with the dialog still open.
    whenModal(FormPimSet, [&] {
        dialogShown = FormPimSet->isVisible();
        timerOffWhileOpen = !FormPimMain->MMTimerScrMsg->Enabled() && !running();
        // Without this the dialog would stay open and trigger() would not return.
        FormPimSet->reject();
    });
    FormPimMain->ItemSet->trigger();
    QVERIFY(dialogShown);
    QVERIFY(timerOffWhileOpen);
    QVERIFY(!FormPimSet->isVisible());
    // Leaving the dialog by cancel does not resume the display; it stays reset.
    QVERIFY(!running());
    QVERIFY(!FormPimMain->SpeedBtnReset->isEnabled());
}

void TstPimMainWindow::aboutBoxCommand()
{
    WriteATRUN(0);
    startUp();
    bool shown = false;
    whenModal(AboutBox, [&] {
        shown = AboutBox->isVisible();
        // Return presses the box's default button, as a user would, and ends the modal loop.
        QTest::keyClick(AboutBox, Qt::Key_Return);
    });
    FormPimMain->ItemVer->trigger();
    QVERIFY(shown);
    QVERIFY(!AboutBox->isVisible());
}

void TstPimMainWindow::closeWritesPlacement_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("menu item") << QStringLiteral("menu");
    QTest::newRow("Alt+F4") << QStringLiteral("Alt+F4");
    QTest::newRow("from outside") << QStringLiteral("outside");
}

void TstPimMainWindow::closeWritesPlacement()
{
    QFETCH(QString, how);
    WriteSCRINTTIM(5000);
    startUp();
    // ATRUN is left at its default, so the display starts by itself; a running timer is needed for
    // the check that closing switches it off.
    QTRY_VERIFY(running());
    FormPimMain->move(120, 140);
    if (how == QStringLiteral("menu")) {
        FormPimMain->ItemExit->trigger();
    } else if (how == QStringLiteral("Alt+F4")) {
        FormPimMain->activateWindow();
        // Qt matches shortcuts against the active window, so Alt+F4 would be lost before the
        // activation is done.
        QVERIFY(QTest::qWaitForWindowActive(FormPimMain));
        QTest::keyClick(FormPimMain, Qt::Key_F4, Qt::AltModifier);
    } else {
        CloseMainWindow();
    }
    QVERIFY(!FormPimMain->isVisible());
    // Closing switched the scroll timer off.
    QVERIFY(!FormPimMain->MMTimerScrMsg->Enabled());
    // The placement is written when the forms are destroyed, not at the close.
    QVERIFY(!iniText().contains("[TFormPimMain]"));
    DestroyForms();
    const QByteArray text = iniText();
    QVERIFY2(text.contains("[TFormPimMain]\r\n"), text);
    QVERIFY2(text.contains("PlaceNormalPos.Left=120\r\n"), text);
    QVERIFY2(text.contains("PlaceNormalPos.Top=140\r\n"), text);
    // The outer rectangle: the client's 329 pixels and the sizing frame's two sides.
    QVERIFY2(text.contains("PlaceNormalPos.Right=457\r\n"), text);
}

void TstPimMainWindow::closeFromOutsideClosesDialogsFirst()
{
    WriteATRUN(0);
    startUp();
    // -1 is neither Rejected nor Accepted, so the comparison can succeed only with the value from
    // exec().
    int result = -1;
    // Runs within exec(): the request has to end the box first, since the main window cannot
    // finish closing under a modal loop.
    whenModal(AboutBox, [] { CloseMainWindow(); });
    result = AboutBox->exec();
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(!AboutBox->isVisible());
    QVERIFY(!FormPimMain->isVisible());
}

// Work that waits in the event loop when the window is shown is delivered in the middle of
// FormShow (the reset processes waiting events): here an error that a command raises.
void TstPimMainWindow::startUpHoldsErrorBoxesBack()
{
    WriteATRUN(0);
    // Replaces the sink from init() before the forms exist, so that no report from start-up
    // escapes the time mark.
    Application::SetErrorSink(collectErrorWithTime);
    CreateForms();
    // Queued before show(), so both are due while FormShow processes events. Two of them show that
    // held-back errors are kept in a queue and not overwritten.
    QTimer::singleShot(0, raiseError);
    QTimer::singleShot(0, raiseError);
    FormPimMain->show();
    QVERIFY(formShowDone());
    // Directly after show() neither error has been reported; they appear once the event loop runs
    // again.
    QVERIFY(errors().isEmpty());
    QTRY_COMPARE(errors(),
                 QStringList({"読めません (after FormShow)", "読めません (after FormShow)"}));
}

void TstPimMainWindow::closeDuringFormShow()
{
    WriteATRUN(0);
    CreateForms();
    // Whether FormShow had run whole when the close hid the window.
    QList<bool> closedAfterFormShow;
    // Declared after the list it writes to, so it is destroyed first and cannot call into a dead
    // list.
    HideSpy spy([&] { closedAfterFormShow << formShowDone(); });
    FormPimMain->installEventFilter(&spy);
    QTimer::singleShot(0, CloseMainWindow);
    FormPimMain->show();
    QVERIFY(formShowDone());
    QTRY_VERIFY(!FormPimMain->isVisible());
    // Exactly one entry: the window was hidden once, and not before FormShow had finished.
    QCOMPARE(closedAfterFormShow, QList<bool> {true});
    DestroyForms();
    // A complete record proves that the early close still went through the normal way out.
    QVERIFY2(iniText().contains("[TFormPimMain]\r\nPlaceFlags=0\r\n"), iniText());
}

// The real box: a request from outside closes it and then the main window.
void TstPimMainWindow::closeWhileStartUpErrorBoxIsOpen()
{
    WriteATRUN(0);
    // Without a sink the error opens the real message box, whose modal loop the poll below has to
    // break.
    Application::SetErrorSink(nullptr);
    CreateForms();
    QTimer::singleShot(0, raiseError);
    QString box;
    bool windowReady = false;
    // Polls instead of using whenModal, because the box does not exist yet and can be recognised
    // only by its type.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!modal)
            return;
        poll.stop();
        box = modal->text();
        // Noted before the close request, which would make both conditions change.
        windowReady = formShowDone() && FormPimMain->isVisible();
        CloseMainWindow();
    });
    poll.start(0);
    FormPimMain->show();
    // The box adds a full stop to the error's text, so it differs from what a sink receives.
    QTRY_COMPARE(box, QStringLiteral("読めません."));
    QVERIFY(windowReady);
    QTRY_VERIFY(!FormPimMain->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    DestroyForms();
    QVERIFY2(iniText().contains("[TFormPimMain]\r\nPlaceFlags=0\r\n"), iniText());
}

// Supplies main() with a QApplication. The moc file has to be included here because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstPimMainWindow)
#include "tst_pimmain_window.moc"
