// The window placement store on a real (offscreen) top-level window: the ten keys, what a
// partial or garbled section does, absurd values, and save followed by load.
#include "widgets/placement.h"

#include "platform/profile.h"
#include "settings/inisettings.h"
#include "types/errors.h"
#include "widgets/borderless.h"
#include "widgets/windowplacement.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

// A form of its own class, so that its section is named after it.
class TFormProbe : public QWidget {
    Q_OBJECT
public:
    // Frameless by default, so that the frame geometry equals the geometry set here and the tests
    // can compare exact rectangles. The minimum of 250 by 35 is what degenerate stored sizes fall
    // back to.
    explicit TFormProbe(bool framed = false)
    {
        setWindowFlag(Qt::FramelessWindowHint, !framed);
        setMinimumSize(250, 35);
        setGeometry(100, 120, 300, 50);
    }
};

namespace {

// The file is opened without text translation, so the \r\n line ends are compared as they are on
// disk. A file that cannot be opened gives the same empty result as an empty one.
QByteArray iniContent()
{
    QFile file(IniFileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper only. The test is then marked as failed, but its
// caller goes on.
void setRaw(const QByteArray& key, const QByteArray& value)
{
    QVERIFY(WritePrivateProfileString("TFormProbe", key, value, IniFileName()));
}

// One shared pixel is enough: a window that is partly visible counts as reachable.
bool onSomeScreen(const QRect& frame)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().intersects(frame))
            return true;
    }
    return false;
}

// The record is returned by value, so it can outlive the form, as saveThenLoadIsTheIdentity needs.
WINDOWPLACEMENT placementOf(const QWidget& form)
{
    WINDOWPLACEMENT wp;
    GetWindowPlacement(&form, &wp);
    return wp;
}

} // namespace

// The tests share one piece of state, the file at IniFileName(). init and cleanup run around every
// test and every data row, so each row starts without a file and leaves none behind.
class TestPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstSaveWritesTheTenKeysInOrder();
    void loadWithoutSectionChangesNothing();
    void loadSingleKeys_data();
    void loadSingleKeys();
    void absurdValuesKeepTheWindowUsable_data();
    void absurdValuesKeepTheWindowUsable();
    void showState_data();
    void showState();
    void saveThenLoadIsTheIdentity_data();
    void saveThenLoadIsTheIdentity();
    void refusedSaveThrows();
    void placeOfTheWindowManagersIsNotStored_data();
    void placeOfTheWindowManagersIsNotStored();
    // Run natively on Wayland only (the test "wayland_placement"); skipped elsewhere.
    void keptWhereNoPositionIsReported_data();
    void keptWhereNoPositionIsReported();

private:
    void removeIni();
};

// refusedSaveThrows puts a directory where the file belongs, so both kinds are removed. The call
// that does not apply simply fails, and its result is ignored.
void TestPlacement::removeIni()
{
    QFile::remove(IniFileName());
    QDir().rmdir(IniFileName());
}

void TestPlacement::init()
{
    removeIni();
}
void TestPlacement::cleanup()
{
    removeIni();
}

void TestPlacement::firstSaveWritesTheTenKeysInOrder()
{
    TFormProbe form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadWindowPlacement(&form);
    QCOMPARE(form.frameGeometry(), QRect(100, 120, 300, 50));
    // Loading only reads: it must not create the file.
    QVERIFY(!QFileInfo::exists(IniFileName()));

    SaveWindowPlacement(&form);
    // The whole file is compared, which fixes the key order and the line ends too. Right and
    // Bottom are exclusive edges: 100 + 300 = 400 and 120 + 50 = 170.
    QCOMPARE(iniContent(),
             QByteArray("[TFormProbe]\r\n"
                        "PlaceFlags=0\r\n"
                        "PlaceShowCmd=1\r\n"
                        "PlaceMinPos.X=-1\r\n"
                        "PlaceMinPos.Y=-1\r\n"
                        "PlaceMaxPos.X=-1\r\n"
                        "PlaceMaxPos.Y=-1\r\n"
                        "PlaceNormalPos.Left=100\r\n"
                        "PlaceNormalPos.Top=120\r\n"
                        "PlaceNormalPos.Right=400\r\n"
                        "PlaceNormalPos.Bottom=170\r\n"));
}

void TestPlacement::loadWithoutSectionChangesNothing()
{
    // The file exists and holds a position, but under another form's section. A lookup that
    // ignored the section would move the left edge to 5.
    QVERIFY(WritePrivateProfileString("TOtherForm", "PlaceNormalPos.Left", "5", IniFileName()));
    TFormProbe form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadWindowPlacement(&form);
    QCOMPARE(form.frameGeometry(), QRect(100, 120, 300, 50));
    QCOMPARE(form.windowState(), Qt::WindowNoState);
}

// A key that is absent or cannot be read leaves that edge where the form has it, and the other
// edges do not follow. Left 50 with the right edge still at 400 gives a width of 350.
void TestPlacement::loadSingleKeys_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QRect>("frame");

    // The form stands at left 100, top 120, right 400, bottom 170.
    QTest::newRow("left only: the right edge stays")
        << QByteArray("PlaceNormalPos.Left") << QByteArray("50") << QRect(50, 120, 350, 50);
    QTest::newRow("right only") << QByteArray("PlaceNormalPos.Right") << QByteArray("500")
                                << QRect(100, 120, 400, 50);
    // 0x50 is 80, so the height grows to 170 - 80 = 90. The next row expects the same of the $
    // prefix.
    QTest::newRow("top in 0x notation")
        << QByteArray("PlaceNormalPos.Top") << QByteArray("0x50") << QRect(100, 80, 300, 90);
    QTest::newRow("top in $ notation")
        << QByteArray("PlaceNormalPos.Top") << QByteArray("$50") << QRect(100, 80, 300, 90);
    // The whole value is dropped, not just its letters: the top stays at 120 although 80 could
    // have been read.
    QTest::newRow("letters after the digits are ignored")
        << QByteArray("PlaceNormalPos.Top") << QByteArray("80px") << QRect(100, 120, 300, 50);
    QTest::newRow("empty value is ignored")
        << QByteArray("PlaceNormalPos.Left") << QByteArray() << QRect(100, 120, 300, 50);
    QTest::newRow("key in other case")
        << QByteArray("placenormalpos.left") << QByteArray("50") << QRect(50, 120, 350, 50);
}

void TestPlacement::loadSingleKeys()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QRect, frame);
    setRaw(key, value);
    TFormProbe form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadWindowPlacement(&form);
    QCOMPARE(form.frameGeometry(), frame);
}

// Each row stores all four edges. Where the outcome depends on the screen, the frame column is
// left null and only the general conditions are checked.
void TestPlacement::absurdValuesKeepTheWindowUsable_data()
{
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QByteArray>("bottom");
    QTest::addColumn<QRect>("frame"); // empty: only usable, anywhere

    // Right minus left is 0 here and -800 in the next row. In both, the stored corner is kept and
    // the size becomes the form's minimum.
    QTest::newRow("zero size") << QByteArray("10") << QByteArray("10") << QByteArray("10")
                               << QByteArray("10") << QRect(10, 10, 250, 35);
    QTest::newRow("negative size") << QByteArray("300") << QByteArray("300") << QByteArray("-500")
                                   << QByteArray("-500") << QRect(300, 300, 250, 35);
    QTest::newRow("right at 2^31 - 1")
        << QByteArray("0") << QByteArray("0") << QByteArray("2147483647")
        << QByteArray("2147483647") << QRect();
    // The width, 400 + 2147483648, does not fit in 32 bits.
    QTest::newRow("left at -2^31") << QByteArray("-2147483648") << QByteArray("-2147483648")
                                   << QByteArray("400") << QByteArray("170") << QRect();
    // The true width is -4294967295, but a 32-bit subtraction would wrap it to 1 and make it look
    // valid.
    QTest::newRow("left at 2^31 - 1, right wrapped")
        << QByteArray("2147483647") << QByteArray("0") << QByteArray("-2147483648")
        << QByteArray("50") << QRect();
    QTest::newRow("all ones in hex")
        << QByteArray("0xFFFFFFFF") << QByteArray("0xFFFFFFFF") << QByteArray("0xFFFFFFFF")
        << QByteArray("0xFFFFFFFF") << QRect();
    QTest::newRow("off every screen: moved onto the nearest")
        << QByteArray("5000") << QByteArray("100") << QByteArray("5300") << QByteArray("150")
        << QRect();
    // A frame that still shows on a screen must not be pulled in, even with its top 20 pixels
    // above y 0.
    QTest::newRow("partly visible: left alone")
        << QByteArray("700") << QByteArray("-20") << QByteArray("1000") << QByteArray("30")
        << QRect(700, -20, 300, 50);
}

void TestPlacement::absurdValuesKeepTheWindowUsable()
{
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, right);
    QFETCH(QByteArray, bottom);
    QFETCH(QRect, frame);
    setRaw("PlaceNormalPos.Left", left);
    setRaw("PlaceNormalPos.Top", top);
    setRaw("PlaceNormalPos.Right", right);
    setRaw("PlaceNormalPos.Bottom", bottom);
    TFormProbe form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadWindowPlacement(&form);

    QVERIFY(form.isVisible());
    QVERIFY(form.width() >= form.minimumWidth());
    QVERIFY(form.height() >= form.minimumHeight());
    QVERIFY2(onSomeScreen(form.frameGeometry()), "the window was placed off every screen");
    // A default QRect is null, which marks the rows without an exact expectation.
    if (!frame.isNull())
        QCOMPARE(form.frameGeometry(), frame);
}

// The show command is 1 for normal, 2 for minimised and 3 for maximised. Flag 2 says that a
// minimised window comes back maximised, so both state bits are set then. Other values fall back
// to normal, so a form saved while hidden appears again.
void TestPlacement::showState_data()
{
    QTest::addColumn<QByteArray>("showCmd");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<int>("state");
    QTest::newRow("normal") << QByteArray("1") << QByteArray("0") << int(Qt::WindowNoState);
    QTest::newRow("minimised") << QByteArray("2") << QByteArray("0") << int(Qt::WindowMinimized);
    QTest::newRow("maximised") << QByteArray("3") << QByteArray("0") << int(Qt::WindowMaximized);
    QTest::newRow("minimised, restores maximised")
        << QByteArray("2") << QByteArray("2") << int(Qt::WindowMinimized | Qt::WindowMaximized);
    QTest::newRow("hidden shows normal")
        << QByteArray("0") << QByteArray("0") << int(Qt::WindowNoState);
    QTest::newRow("unknown shows normal")
        << QByteArray("99") << QByteArray("0") << int(Qt::WindowNoState);
}

void TestPlacement::showState()
{
    QFETCH(QByteArray, showCmd);
    QFETCH(QByteArray, flags);
    QFETCH(int, state);
    setRaw("PlaceFlags", flags);
    setRaw("PlaceShowCmd", showCmd);
    TFormProbe form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    LoadWindowPlacement(&form);
    // Whether the window has the focus is no part of the record, so the active bit is masked out.
    QCOMPARE(int(form.windowState() & ~Qt::WindowActive), state);
    QVERIFY(form.isVisible());
    // The restored rectangle is kept whatever the state.
    const WINDOWPLACEMENT wp = placementOf(form);
    // No position key was written, so these edges come from the form's own geometry, with the
    // bottom at 120 + 50.
    QCOMPARE(wp.rcNormalPosition.left, 100);
    QCOMPARE(wp.rcNormalPosition.bottom, 170);
}

void TestPlacement::saveThenLoadIsTheIdentity_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("framed");
    QTest::addColumn<bool>("shownBeforeLoad");
    QTest::newRow("normal") << int(Qt::WindowNoState) << false << true;
    QTest::newRow("maximised") << int(Qt::WindowMaximized) << false << true;
    QTest::newRow("minimised") << int(Qt::WindowMinimized) << false << true;
    QTest::newRow("normal, loaded before the window is shown")
        << int(Qt::WindowNoState) << false << false;
    QTest::newRow("maximised, loaded before the window is shown")
        << int(Qt::WindowMaximized) << false << false;
    // With a frame the record holds the outer rectangle, the window its client area.
    QTest::newRow("framed, normal") << int(Qt::WindowNoState) << true << true;
    QTest::newRow("framed, maximised") << int(Qt::WindowMaximized) << true << true;
}

// One form is placed and saved, a second one loads that record, and the two records and files must
// agree. The second form starts at 100, 120, so it can match only through what the load did.
void TestPlacement::saveThenLoadIsTheIdentity()
{
    QFETCH(int, state);
    QFETCH(bool, framed);
    QFETCH(bool, shownBeforeLoad);
    WINDOWPLACEMENT saved;
    QByteArray firstSave;
    QRect frame;
    {
        // This form lives in its own block, so it is gone before the second one appears and only
        // the file and the copied values carry over.
        TFormProbe form(framed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.move(40, 60);
        form.resize(333, 44);
        // Taken before the state changes, because the record must hold the normal rectangle even
        // when the window is saved maximised or minimised.
        frame = form.frameGeometry();
        form.setWindowState(Qt::WindowStates(state));
        saved = placementOf(form);
        SaveWindowPlacement(&form);
        firstSave = iniContent();
    }
    QCOMPARE(frame.topLeft(), QPoint(40, 60));
    QCOMPARE(saved.rcNormalPosition.left, frame.left());
    QCOMPARE(saved.rcNormalPosition.top, frame.top());
    // Left plus width is used because QRect::right() is one less than the exclusive edge in the
    // record. Without a frame this is 40 + 333 = 373.
    QCOMPARE(saved.rcNormalPosition.right, frame.left() + frame.width());
    QCOMPARE(saved.rcNormalPosition.bottom, frame.top() + frame.height());

    TFormProbe form(framed);
    if (shownBeforeLoad) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    LoadWindowPlacement(&form);
    // A placement loaded into a hidden window must survive the show that follows.
    if (!shownBeforeLoad) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
    }
    const WINDOWPLACEMENT loaded = placementOf(form);
    QCOMPARE(loaded.showCmd, saved.showCmd);
    QCOMPARE(loaded.flags, saved.flags);
    QCOMPARE(loaded.rcNormalPosition.left, saved.rcNormalPosition.left);
    QCOMPARE(loaded.rcNormalPosition.top, saved.rcNormalPosition.top);
    QCOMPARE(loaded.rcNormalPosition.right, saved.rcNormalPosition.right);
    QCOMPARE(loaded.rcNormalPosition.bottom, saved.rcNormalPosition.bottom);
    // Saving straight after loading must reproduce the file byte for byte, or values would creep
    // with each start of the program.
    SaveWindowPlacement(&form);
    QCOMPARE(iniContent(), firstSave);

    // Leaving the loaded state must lead back to the normal frame. The window system may take a
    // while over it, so the comparison is retried.
    form.setWindowState(Qt::WindowNoState);
    QTRY_COMPARE(form.frameGeometry(), frame);
}

void TestPlacement::placeOfTheWindowManagersIsNotStored_data()
{
    QTest::addColumn<QPoint>("placedAt"); // where the window manager maps it; null: as asked
    QTest::addColumn<QPoint>("movedTo"); // where it is moved once shown; null: not moved
    QTest::addColumn<QPoint>("stored");
    QTest::newRow("mapped where asked") << QPoint() << QPoint() << QPoint(50, 60);
    // A compositor's X11 window manager that places each new window itself.
    QTest::newRow("mapped elsewhere by the window manager")
        << QPoint(32, 32) << QPoint() << QPoint(50, 60);
    QTest::newRow("mapped elsewhere, then moved")
        << QPoint(32, 32) << QPoint(80, 90) << QPoint(80, 90);
    QTest::newRow("mapped where asked, then moved") << QPoint() << QPoint(80, 90) << QPoint(80, 90);
}

// A place that the window manager gives the window as it maps it is its own, not the user's:
// the stored position stays until the window is moved after it appeared.
void TestPlacement::placeOfTheWindowManagersIsNotStored()
{
    QFETCH(QPoint, placedAt);
    QFETCH(QPoint, movedTo);
    QFETCH(QPoint, stored);
    setRaw("PlaceNormalPos.Left", "50");
    setRaw("PlaceNormalPos.Top", "60");
    setRaw("PlaceNormalPos.Right", "400");
    setRaw("PlaceNormalPos.Bottom", "160");
    TFormProbe form;
    // The load comes before the show, so that the stored position is what the window asks for when
    // it is mapped.
    LoadWindowPlacement(&form);
    form.show();
    // Before the window is first painted, as a window manager places it at the map.
    if (!placedAt.isNull())
        form.move(placedAt);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The move below stands for the user's, so it must come only after the form has no child
    // object of this name any more. A move made earlier could pass for the window manager's
    // placement.
    QTRY_VERIFY(!form.findChild<QObject*>(QStringLiteral("pimmsgManagerPlacementWatch")));
    if (!movedTo.isNull()) {
        form.move(movedTo);
        QTRY_COMPARE(form.frameGeometry().topLeft(), movedTo);
    }
    const WINDOWPLACEMENT wp = placementOf(form);
    QCOMPARE(QPoint(wp.rcNormalPosition.left, wp.rcNormalPosition.top), stored);
    // The size is kept in every row: 400 - 50 = 350 and 160 - 60 = 100. After a move to 80, 90 the
    // right edge must therefore be 430, not the stored 400.
    QCOMPARE(wp.rcNormalPosition.right - wp.rcNormalPosition.left, 350);
    QCOMPARE(wp.rcNormalPosition.bottom - wp.rcNormalPosition.top, 100);
}

void TestPlacement::refusedSaveThrows()
{
    // A directory at the file's path makes the write fail whatever rights the user running the
    // tests has. mkdir needs the path to be free, which init has seen to.
    QVERIFY(QDir().mkdir(IniFileName()));
    TFormProbe form;
    try {
        SaveWindowPlacement(&form);
        QFAIL("no exception");
    } catch (const EIniFileError& error) {
        // arg replaces every occurrence of %1, so the path appears twice in the expected message.
        QCOMPARE(error.message(),
                 QString::fromUtf8("%1 に書き込めません: %1 はフォルダです").arg(IniFileName()));
    }
}

namespace {

// The record as another window system wrote it; the left edge in hexadecimal, as a user may.
const QByteArray storedSection = "[TFormProbe]\r\n"
                                 "PlaceFlags=0\r\n"
                                 "PlaceShowCmd=%1\r\n"
                                 "PlaceMinPos.X=-1\r\n"
                                 "PlaceMinPos.Y=-1\r\n"
                                 "PlaceMaxPos.X=-1\r\n"
                                 "PlaceMaxPos.Y=-1\r\n"
                                 "PlaceNormalPos.Left=0x1F4\r\n"
                                 "PlaceNormalPos.Top=321\r\n"
                                 "PlaceNormalPos.Right=900\r\n"
                                 "PlaceNormalPos.Bottom=390\r\n";

// Builds both the file a row starts from and the one it expects. The section is copied first
// because replace works in place. With the default right edge the second replacement changes
// nothing.
QByteArray storedWith(const QByteArray& showCmd, const QByteArray& right = "900")
{
    QByteArray section = storedSection;
    section.replace("%1", showCmd);
    return section.replace("Right=900", "Right=" + right);
}

} // namespace

// The expected value is the complete file. The left edge must still read 0x1F4 in every row, which
// shows that the position was not written anew from the window.
void TestPlacement::keptWhereNoPositionIsReported_data()
{
    QTest::addColumn<QByteArray>("showCmd");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nothing changed") << QByteArray("1") << "none" << storedWith("1");
    // Sizes and states the compositor gives: nobody's choice.
    QTest::newRow("a size of the compositor's") << QByteArray("1") << "resize" << storedWith("1");
    QTest::newRow("maximised by the compositor")
        << QByteArray("1") << "maximise" << storedWith("1");
    // The user's own: the frame dragged 40 pixels wider, a restore from the menu. The position
    // stays as it was written.
    QTest::newRow("the frame dragged") << QByteArray("1") << "drag" << storedWith("1", "940");
    QTest::newRow("restored by the user") << QByteArray("3") << "restore" << storedWith("1");
}

void TestPlacement::keptWhereNoPositionIsReported()
{
    // The other platforms report a window's position, so the rule under test does not arise there.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        QSKIP("only where the window system reports no position (native Wayland)");
    QFETCH(QByteArray, showCmd);
    QFETCH(QString, change);
    QFETCH(QByteArray, expected);
    QFile ini(IniFileName());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(storedWith(showCmd));
    // Closing flushes the text to disk before LoadWindowPlacement reads it.
    ini.close();

    TFormProbe form;
    // The child is declared after its parent and so destroyed first; otherwise the form would try
    // to delete an object on the stack. Its geometry leaves 4 pixels free on each side of the 300
    // by 50 form, the border width passed to the frame.
    QWidget client(&form);
    client.setGeometry(4, 4, 292, 42);
    const BorderlessFrame frame(&form, &client, 4);
    LoadWindowPlacement(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Left 0x1F4 is 500, so the stored width is 900 - 500 = 400. The maximised row is left out
    // because its width is the screen's.
    if (showCmd == "1")
        QTRY_COMPARE(form.width(), 400);
    if (change == "resize") {
        form.resize(700, 200);
        QTRY_COMPARE(form.width(), 700);
    } else if (change == "maximise") {
        form.showMaximized();
        QTRY_VERIFY(form.isMaximized());
    } else if (change == "drag") {
        // The right edge, pressed and dragged by hand: no pointer of the compositor's to hand
        // the drag to.
        const QPoint edge(form.width() - 2, form.height() / 2);
        // Two pixels in from the right lies within the 4-pixel border, and half the height keeps
        // clear of the corners.
        QTest::mousePress(&form, Qt::LeftButton, {}, edge);
        // A move is caused by no button, hence NoButton, but the left one is reported as held,
        // which makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(40, 0)),
                         QPointF(form.mapToGlobal(edge + QPoint(40, 0))), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(&form, &move);
        QTRY_COMPARE(form.width(), 440);
        QTest::mouseRelease(&form, Qt::LeftButton, {}, edge + QPoint(40, 0));
    } else if (change == "restore") {
        // The record asks for a maximised window. Waiting for that state makes the restore below a
        // real change.
        QTRY_VERIFY(form.isMaximized());
        form.showNormal();
        // showNormal alone looks the same as a change by the compositor, which is not stored, as
        // the maximise row shows. This call marks the new state as the user's, so the save writes
        // 1 in place of 3.
        NoteUserShowCmd(&form, SW_SHOWNORMAL);
    }
    SaveWindowPlacement(&form);
    QCOMPARE(iniContent(), expected);
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
