// What a screen reader learns of the main window: the message panel names the whole line on
// display in every mode and tells each new line once; the four buttons have names.
#include "pimmain_fixture.h"

#include "text/sjis.h"
#include "widgets/accessibleticker.h"

#include <QAccessible>
#include <QAccessibleInterface>

using namespace PimMainTesting;

namespace {

// The name changes sent for an object, as a screen reader's bridge would receive them.
struct Heard {
    QObject* object = nullptr;
    QString name;
};
QList<Heard>& heard()
{
    static QList<Heard> list;
    return list;
}

void listen(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::NameChanged)
        return;
    QAccessibleInterface* iface = event->accessibleInterface();
    heard().append({event->object(), iface ? iface->text(QAccessible::Name) : QString()});
}

QStringList heardFrom(const QObject* object)
{
    QStringList names;
    for (const Heard& h : heard()) {
        if (h.object == object)
            names << h.name;
    }
    return names;
}

QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface;
}

QString accessibleName(QObject* object)
{
    QAccessibleInterface* iface = accessible(object);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

} // namespace

class TstPimMainAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Run by x11_accessibility on a bus that a screen reader would use: the bridge comes
        // up a moment after the start.
        if (qEnvironmentVariableIsSet("PIMMSG_A11Y_BUS"))
            QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    }
    void init()
    {
        heard().clear();
        QAccessible::installUpdateHandler(listen);
        createForms();
    }
    void cleanup()
    {
        destroyForms();
        QAccessible::installUpdateHandler(nullptr);
    }

    void panelNamesWholeLine_data();
    void panelNamesWholeLine();
    void newLineIsTold_data();
    void newLineIsTold();
    void buttonsHaveNames();
};

void TstPimMainAccess::panelNamesWholeLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QStringList>("told"); // what the panel tells: at the reset, then each line

    const QByteArrayList two {sjis("東京&駅 A&&B"), QByteArray("Next line")};
    const QStringList both {QStringLiteral("東京駅 A&B"), QStringLiteral("Next line")};
    QTest::newRow("mode 0, horizontal line") << 0 << two << both;
    QTest::newRow("mode 1, flying characters") << 1 << two << both;
    QTest::newRow("mode 2, revealed in place") << 2 << two << both;
    QTest::newRow("mode 3, vertical line") << 3 << two << both;
    QTest::newRow("mode 4, rising characters") << 4 << two << both;
    // A one-line list shows the same line again and again: it is told once, not every pass.
    QTest::newRow("mode 0, the same line again")
        << 0 << QByteArrayList {"Only"} << QStringList {QStringLiteral("Only")};
    QTest::newRow("mode 1, the same line again")
        << 1 << QByteArrayList {"Only"} << QStringList {QStringLiteral("Only")};
    QTest::newRow("mode 2, an empty line between")
        << 2 << QByteArrayList {"ab", "", "cd"}
        << QStringList {QStringLiteral("ab"), QString(), QStringLiteral("cd")};
}

struct Passes {
    bool namesWereLines = true; // after every tick the panel named one of the lines
    bool partShown = false; // the string label showed only a part of the named line
};

// Runs the display through three passes of the list (a one-line list, whose line index never
// moves, through 300 ticks: several passes).
static Passes runThreePasses(QAccessibleInterface* panel, const QStringList& lines)
{
    Passes result;
    const int passes = lines.size() > 1 ? 3 * int(lines.size()) : -1;
    int taken = 0;
    for (int i = 0; passes > 0 ? taken < passes && i < 20000 : i < 300; ++i) {
        const int before = FormPimMain->Engine.LineIndex;
        tick();
        const QString name = panel->text(QAccessible::Name);
        result.namesWereLines &= lines.contains(name);
        const QByteArray shown = FormPimMain->LabelMsgStr->Caption();
        result.partShown
            |= !shown.isEmpty() && AccessibleTicker::SpokenLine(decodeCp932(shown)) != name;
        taken += FormPimMain->Engine.LineIndex != before;
    }
    result.namesWereLines &= passes < 0 || taken == passes;
    return result;
}

// Whatever part of the line the string label shows, the panel's accessible name and value
// are the whole line, as the label draws it.
void TstPimMainAccess::panelNamesWholeLine()
{
    QFETCH(int, mode);
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, told);

    setMessageLines(lines);
    startInMode(mode);
    QAccessibleInterface* panel = accessible(FormPimMain->PanelMsg);
    QVERIFY(panel);
    QCOMPARE(panel->role(), QAccessible::StatusBar);
    QCOMPARE(panel->text(QAccessible::Name), told.first());
    QCOMPARE(panel->text(QAccessible::Value), told.first());
    QCOMPARE(panel->childCount(), 0); // the moving labels are not read one by one

    // In the character modes the label shows only a part of the line meanwhile.
    const bool characterMode = mode == 1 || mode == 2 || mode == 4;
    const Passes passes = runThreePasses(panel, told);
    QVERIFY(passes.namesWereLines);
    QCOMPARE(passes.partShown, characterMode);
    QCOMPARE(panel->text(QAccessible::Name), told.first());
}

void TstPimMainAccess::newLineIsTold_data()
{
    panelNamesWholeLine_data();
}

// Each new line is told by one name change of the panel as it comes, and nothing else is.
void TstPimMainAccess::newLineIsTold()
{
    if (!QAccessible::isActive())
        QSKIP("Qt sends accessibility events only while a screen reader's bus is up; "
              "x11_accessibility runs this test with one");
    QFETCH(int, mode);
    QFETCH(QByteArrayList, lines);
    QFETCH(QStringList, told);

    setMessageLines(lines);
    startInMode(mode);
    QCOMPARE(heardFrom(FormPimMain->PanelMsg), told.mid(0, 1)); // the reset tells the first
    heard().clear();
    QVERIFY(runThreePasses(accessible(FormPimMain->PanelMsg), told).namesWereLines);
    QStringList expected;
    if (told.size() > 1) {
        for (int pass = 0; pass < 3; ++pass)
            expected << told;
        expected.removeFirst(); // the first line was on display already
        expected.append(told.first()); // and the last pass ends where it began
    }
    QCOMPARE(heardFrom(FormPimMain->PanelMsg), expected);
}

// Each button is named by its caption without the accelerator's "&", or by its hint where it
// shows only a glyph; the names follow the captions and hints as they change.
void TstPimMainAccess::buttonsHaveNames()
{
    reset();
    const int step = FormPimMain->Engine.ScrStep;
    QCOMPARE(accessible(FormPimMain->SpeedBtnStartStop)->role(), QAccessible::Button);
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnStartStop), QStringLiteral("START"));
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnReset), QStringLiteral("RESET"));
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnUp),
             QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(step));
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnDown),
             QStringLiteral("ｽｸﾛｰﾙ速度を下げる[%1]").arg(step));

    heard().clear();
    startStop();
    FormPimMain->SpeedBtnUpClick(nullptr);
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnStartStop), QStringLiteral("STOP"));
    const QString faster = QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(FormPimMain->Engine.ScrStep);
    QVERIFY(FormPimMain->Engine.ScrStep != step);
    QCOMPARE(accessibleName(FormPimMain->SpeedBtnUp), faster);
    if (QAccessible::isActive())
        QCOMPARE(heardFrom(FormPimMain->SpeedBtnUp), QStringList {faster});
}

QTEST_MAIN(TstPimMainAccess)
#include "tst_pimmain_access.moc"
