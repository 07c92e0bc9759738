// The scroll engine on its own, tick by tick: a list of lines held in the test, a measure that
// gives every byte 10 px (an empty caption one space, as a label measures it) and 20 px of
// height, a panel at (2, 2) of 200 x 40, so its edges are 2, 2, 202 and 42. No widget is made.

#include "engine/messagelist.h"
#include "engine/scrollengine.h"
#include "text/sjis.h"

#include <QTest>
#include <limits>
#include <memory>

namespace {

class FakeList : public MessageList {
public:
    QList<QByteArray> lines;
    int MessageCount() const override { return int(lines.size()); }
    QByteArray MessageLine(int index) const override
    {
        return index >= 0 && index < lines.size() ? lines.at(index) : QByteArray();
    }
};

QSize fixedWidth(EngineLabelId, const QByteArray& caption)
{
    return {10 * int(qMax<qsizetype>(caption.size(), 1)), 20};
}

// Does what the window does for the engine: the pause is noted, the random restart resets the
// display as the window's reset does (keeping the step) and starts it.
class FakeHost : public ScrollHost {
public:
    ScrollEngine* engine = nullptr;
    int pauses = 0;
    int restarts = 0;
    int delaySeconds = 0;
    void BeginLinePause() override { ++pauses; }
    void RestartRandomDisplay() override
    {
        ++restarts;
        reset(*engine, delaySeconds);
    }
    static void reset(ScrollEngine& engine, int delaySeconds)
    {
        engine.RandomArmed = false;
        engine.FitLabels();
        engine.InitLineDelay(delaySeconds);
        engine.RewindLines();
        engine.SetupScrMode();
    }
};

const QRect panelRect(2, 2, 200, 40);

// A point of a tick-by-tick run: after so many ticks from the start, what the labels show.
struct Checkpoint {
    int ticks;
    QByteArray str;
    QByteArray chr;
    QPoint chrAt;
};

} // namespace

Q_DECLARE_METATYPE(Checkpoint)

class TstScrollEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeHost> m_hostHolder;
    FakeList m_list;
    ScrollEngine* m_engine = nullptr;
    FakeHost& host() { return *m_hostHolder; }

    ScrollEngine& start(int mode, const QList<QByteArray>& lines, int delaySeconds = 0)
    {
        m_list.lines = lines;
        m_engine->ScrMode = mode;
        m_engine->ScrStep = 8;
        host().delaySeconds = delaySeconds;
        FakeHost::reset(*m_engine, delaySeconds);
        return *m_engine;
    }
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_engine->Tick();
    }

private Q_SLOTS:
    void init()
    {
        m_hostHolder = std::make_unique<FakeHost>();
        m_engine = new ScrollEngine(host(), fixedWidth);
        host().engine = m_engine;
        m_engine->SetMessageList(&m_list);
        m_engine->SetPanel(panelRect);
    }
    void cleanup()
    {
        delete m_engine;
        m_engine = nullptr;
    }

    void stringModeOneLine_data();
    void stringModeOneLine();
    void stringModeEmptyLineBetween_data();
    void stringModeEmptyLineBetween();
    void characterFlight_data();
    void characterFlight();
    void joinsExactlyAtItsPlace_data();
    void joinsExactlyAtItsPlace();
    void spacesJoinAtOnce_data();
    void spacesJoinAtOnce();
    void revealOneCharacterPerTick_data();
    void revealOneCharacterPerTick();
    void emptyList_data();
    void emptyList();
    void panelWithoutArea_data();
    void panelWithoutArea();
    void unknownModeMovesNothing();
    void stringModeKeepsItsCopy();
    void shortenedLineEnds_data();
    void shortenedLineEnds();
    void grownLineEnds();
    void reloadFinishesTheShownLine_data();
    void reloadFinishesTheShownLine();
    void lineTakenOncePerLine();
    void randomPasses_data();
    void randomPasses();
    void randomWaitsForLines();
    void randomRedrawsOnce();
    void stepChangeDuringFlight();
    void ampersandTravels();
    void pauseBetweenLines_data();
    void pauseBetweenLines();
    void hugePauseSaturates();
    void noListReadsEmpty();
    void deferredMeasureKeepsEveryPlace_data();
    void deferredMeasureKeepsEveryPlace();
};

void TstScrollEngine::stringModeOneLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("position"); // Left in mode 0, Top in mode 3
    QTest::addColumn<int>("lineIndex");
    // "Hello" is 50 x 20: it is gone once its far end is left of the near edge.
    QTest::newRow("mode 0, first step") << 0 << 8 << 1 << -6 << 0;
    QTest::newRow("mode 0, far end 2 px in") << 0 << 8 << 6 << -46 << 0;
    QTest::newRow("mode 0, gone: enters at the right") << 0 << 8 << 7 << 202 << 0;
    QTest::newRow("mode 0, moving again") << 0 << 8 << 8 << 194 << 0;
    QTest::newRow("mode 0, far end on the edge stays") << 0 << 50 << 1 << -48 << 0;
    QTest::newRow("mode 0, one step past the edge") << 0 << 50 << 2 << 202 << 0;
    QTest::newRow("mode 3, bottom 6 px in") << 3 << 8 << 2 << -14 << 0;
    QTest::newRow("mode 3, gone: enters at the bottom") << 3 << 8 << 3 << 42 << 0;
    QTest::newRow("mode 3, moving again") << 3 << 8 << 4 << 34 << 0;
    QTest::newRow("mode 3, bottom on the edge stays") << 3 << 20 << 1 << -18 << 0;
    QTest::newRow("mode 3, one step past the edge") << 3 << 20 << 2 << 42 << 0;
}

void TstScrollEngine::stringModeOneLine()
{
    QFETCH(int, mode);
    QFETCH(int, step);
    QFETCH(int, ticks);
    QFETCH(int, position);
    QFETCH(int, lineIndex);
    ScrollEngine& e = start(mode, {"Hello"});
    QCOMPARE(e.LabelMsgStr.Rect, QRect(2, 2, 50, 20));
    QVERIFY(!e.LabelMsgChr.Visible);
    e.ScrStep = step;
    tick(ticks);
    const QPoint at = e.LabelMsgStr.Rect.topLeft();
    QCOMPARE(at, mode == 0 ? QPoint(position, 2) : QPoint(2, position));
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("Hello"));
    QCOMPARE(e.LineIndex, lineIndex);
    QCOMPARE(e.DelayCount, -1);
}

void TstScrollEngine::stringModeEmptyLineBetween_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("ticksToLeave"); // "A", 10 x 20, moving 8 px a tick
    QTest::newRow("mode 0, horizontal") << 0 << 2;
    QTest::newRow("mode 3, vertical") << 3 << 3;
}

void TstScrollEngine::stringModeEmptyLineBetween()
{
    QFETCH(int, mode);
    QFETCH(int, ticksToLeave);
    ScrollEngine& e = start(mode, {"A", "", "B"});
    const QPoint farEdge = mode == 0 ? QPoint(202, 2) : QPoint(2, 42);
    QCOMPARE(e.LineIndex, 1);
    tick(ticksToLeave - 1);
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A"));
    // A has left: the empty line stands at the far edge and shows nothing.
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray());
    QCOMPARE(e.LabelMsgStr.Rect.topLeft(), farEdge);
    QCOMPARE(e.LineIndex, 2);
    // It passes in one tick; B enters from the far edge.
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("B"));
    QCOMPARE(e.LabelMsgStr.Rect.topLeft(), farEdge);
    QCOMPARE(e.LineIndex, 0);
    tick();
    QCOMPARE(e.LabelMsgStr.Rect.topLeft(), farEdge - (mode == 0 ? QPoint(8, 0) : QPoint(0, 8)));
}

void TstScrollEngine::characterFlight_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<Checkpoint>>("run");
    // The line "A B". The empty string label measures one space (10 px), so A joins at 12 in
    // mode 1 and at the top, 2, in mode 4; the space joins in the tick after; B joins after A.
    QTest::newRow("mode 1, from the right")
        << 1 << QList<Checkpoint> {{0, "", "A", {202, 2}},     {1, "", "A", {194, 2}},
                                   {23, "", "A", {18, 2}},     {24, "A", " ", {202, 2}},
                                   {25, "A ", "B", {202, 2}},  {47, "A ", "B", {26, 2}},
                                   {48, "A B", "B", {202, 2}}, {49, "", "A", {194, 2}}};
    QTest::newRow("mode 4, from below")
        << 4 << QList<Checkpoint> {{0, "", "A", {2, 42}},      {1, "", "A", {2, 34}},
                                   {4, "", "A", {2, 10}},      {5, "A", " ", {12, 42}},
                                   {6, "A ", "B", {22, 42}},   {10, "A ", "B", {22, 10}},
                                   {11, "A B", "B", {32, 42}}, {12, "", "A", {2, 34}}};
}

void TstScrollEngine::characterFlight()
{
    QFETCH(int, mode);
    QFETCH(QList<Checkpoint>, run);
    ScrollEngine& e = start(mode, {"A B"});
    QVERIFY(e.LabelMsgChr.Visible);
    QCOMPARE(e.ChrCount, 3);
    QCOMPARE(e.ChrShown, 1);
    QCOMPARE(e.BytePos, 2);
    int ticks = 0;
    for (const Checkpoint& point : run) {
        tick(point.ticks - ticks);
        ticks = point.ticks;
        const QByteArray at = QByteArray::number(ticks) + " ticks";
        QVERIFY2(e.LabelMsgStr.Caption == point.str, at);
        QVERIFY2(e.LabelMsgChr.Caption == point.chr, at);
        QVERIFY2(e.LabelMsgChr.Rect.topLeft() == point.chrAt, at);
        QCOMPARE(e.LabelMsgStr.Rect.topLeft(), QPoint(2, 2));
        // The line is complete in the tick that joins its last character, and only then.
        QCOMPARE(e.DelayCount, point.str == "A B" ? 0 : -1);
    }
    QCOMPARE(e.LineIndex, 0);
    QCOMPARE(e.ChrShown, 1);
    QCOMPARE(host().pauses, 0); // no pause set
}

void TstScrollEngine::joinsExactlyAtItsPlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("joins");
    // A starts 190 px right of the empty label's right end (12), or 40 px below its top (2).
    QTest::newRow("mode 1, one pixel short") << 1 << 189 << false;
    QTest::newRow("mode 1, exactly") << 1 << 190 << true;
    QTest::newRow("mode 4, one pixel short") << 4 << 39 << false;
    QTest::newRow("mode 4, exactly") << 4 << 40 << true;
}

void TstScrollEngine::joinsExactlyAtItsPlace()
{
    QFETCH(int, mode);
    QFETCH(int, step);
    QFETCH(bool, joins);
    ScrollEngine& e = start(mode, {"AB"});
    e.ScrStep = step;
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, joins ? QByteArray("A") : QByteArray());
    QCOMPARE(e.LabelMsgChr.Caption, joins ? QByteArray("B") : QByteArray("A"));
}

void TstScrollEngine::spacesJoinAtOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("chars");
    QTest::newRow("mode 1, three spaces") << 1 << QByteArray("   ") << 3;
    QTest::newRow("mode 4, three spaces") << 4 << QByteArray("   ") << 3;
    QTest::newRow("mode 1, full-width and half-width") << 1 << QByteArray("\x81\x40 \x81\x40") << 3;
    QTest::newRow("mode 4, full-width and half-width") << 4 << QByteArray("\x81\x40 \x81\x40") << 3;
}

void TstScrollEngine::spacesJoinAtOnce()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, line);
    QFETCH(int, chars);
    ScrollEngine& e = start(mode, {line});
    // The first space starts where it joins; each space costs exactly one tick.
    QCOMPARE(e.LabelMsgChr.Rect.topLeft(), QPoint(2, 2));
    for (int i = 1; i <= chars; ++i) {
        tick();
        QCOMPARE(CountChars(e.LabelMsgStr.Caption), i);
        QCOMPARE(e.DelayCount, i == chars ? 0 : -1);
    }
    QCOMPARE(e.LabelMsgStr.Caption, line);
}

void TstScrollEngine::revealOneCharacterPerTick_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<QByteArray>>("reveals");
    QTest::addColumn<int>("chrCount");
    const QByteArray a("\x82\xA0"), i("\x82\xA2"), u("\x82\xA4"); // あ, い, う
    QTest::newRow("two spaces") << QByteArray("A  B") << QList<QByteArray> {"A", "A  B"} << 4;
    QTest::newRow("full-width space") << QByteArray("A\x81\x40"
                                                    "B")
                                      << QList<QByteArray> {"A",
                                                            "A\x81\x40"
                                                            "B"}
                                      << 3;
    QTest::newRow("double-byte") << a + i + u << QList<QByteArray> {a, a + i, a + i + u} << 3;
    QTest::newRow("lone final lead byte")
        << QByteArray("ab\x82") << QList<QByteArray> {"a", "ab", "ab\x82"} << 3;
    QTest::newRow("only spaces") << QByteArray("   ") << QList<QByteArray> {"   "} << 3;
    QTest::newRow("trailing spaces") << QByteArray("A  ") << QList<QByteArray> {"A", "A  "} << 3;
    QTest::newRow("ampersands") << QByteArray("A&&B")
                                << QList<QByteArray> {"A", "A&", "A&&", "A&&B"} << 4;
    QTest::newRow("empty line") << QByteArray() << QList<QByteArray> {""} << 0;
}

void TstScrollEngine::revealOneCharacterPerTick()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, reveals);
    QFETCH(int, chrCount);
    ScrollEngine& e = start(2, {line, "Z"});
    QCOMPARE(e.ChrCount, chrCount);
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray());
    QVERIFY(!e.LabelMsgChr.Visible);
    for (int n = 0; n < reveals.size(); ++n) {
        tick();
        QCOMPARE(e.LabelMsgStr.Caption, reveals.at(n));
        QCOMPARE(e.LabelMsgStr.Rect,
                 QRect(2, 2, fixedWidth(EngineLabelId::Str, reveals.at(n)).width(), 20));
        QCOMPARE(e.DelayCount, n == reveals.size() - 1 ? 0 : -1);
    }
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("Z"));
    QCOMPARE(e.LineIndex, 1);
    QCOMPARE(e.ChrCount, 1);
}

void TstScrollEngine::emptyList_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {0, 1, 2, 3, 4, 7})
        QTest::addRow("mode %d", mode) << mode;
}

void TstScrollEngine::emptyList()
{
    QFETCH(int, mode);
    ScrollEngine& e = start(mode, {});
    for (int n = 0; n < 200; ++n) {
        tick();
        QCOMPARE(e.LabelMsgStr.Caption, QByteArray());
        QCOMPARE(e.LineIndex, 0);
        if (mode == 0)
            QCOMPARE(e.LabelMsgStr.Left(), 202);
        if (mode == 3)
            QCOMPARE(e.LabelMsgStr.Top(), 42);
        // Each tick an empty line, complete at once.
        if (mode == 1 || mode == 2 || mode == 4)
            QCOMPARE(e.DelayCount, 0);
    }
}

void TstScrollEngine::panelWithoutArea_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    for (int mode = 0; mode <= 4; ++mode) {
        QTest::addRow("mode %d, no width", mode) << mode << QSize(0, 40);
        QTest::addRow("mode %d, no height", mode) << mode << QSize(200, 0);
    }
}

void TstScrollEngine::panelWithoutArea()
{
    QFETCH(int, mode);
    QFETCH(QSize, size);
    ScrollEngine& e = start(mode, {"A B", "C"});
    e.SetPanel(QRect(panelRect.topLeft(), size));
    const EngineLabel str = e.LabelMsgStr;
    const EngineLabel chr = e.LabelMsgChr;
    for (int n = 0; n < 100; ++n)
        QVERIFY(!e.Tick());
    QCOMPARE(e.LabelMsgStr.Rect, str.Rect);
    QCOMPARE(e.LabelMsgChr.Rect, chr.Rect);
    QCOMPARE(e.LabelMsgStr.Caption, str.Caption);
    QCOMPARE(e.DelayCount, -1);
    // Given room again, the display goes on.
    e.SetPanel(panelRect);
    QVERIFY(e.Tick());
    QVERIFY(e.LabelMsgStr.Rect != str.Rect || e.LabelMsgChr.Rect != chr.Rect
            || e.LabelMsgStr.Caption != str.Caption);
}

void TstScrollEngine::unknownModeMovesNothing()
{
    ScrollEngine& e = start(7, {"L0", "L1"});
    tick(50);
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("L0"));
    QCOMPARE(e.LabelMsgStr.Rect.topLeft(), QPoint(2, 2));
    QCOMPARE(e.LineIndex, 1);
}

void TstScrollEngine::stringModeKeepsItsCopy()
{
    ScrollEngine& e = start(0, {"Hello", "World"});
    m_list.lines = {"Other", "Lines"};
    tick(7); // "Hello" (50 px) is gone after 7 steps of 8
    // The line on display stays as taken; the next one comes from the list as it is now.
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("Lines"));
}

void TstScrollEngine::shortenedLineEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("shortened");
    QTest::newRow("mode 1, cut") << 1 << QList<QByteArray> {"A"};
    QTest::newRow("mode 2, cut") << 2 << QList<QByteArray> {"A"};
    QTest::newRow("mode 4, cut") << 4 << QList<QByteArray> {"A"};
    QTest::newRow("mode 1, list emptied") << 1 << QList<QByteArray> {};
    QTest::newRow("mode 2, list emptied") << 2 << QList<QByteArray> {};
}

// A line shortened while it is being built runs out of characters before ChrCount; it must
// still end, and the display goes on with the next line.
void TstScrollEngine::shortenedLineEnds()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, shortened);
    ScrollEngine& e = start(mode, {"ABCD"});
    for (int n = 0; n < 1000 && e.LabelMsgStr.Caption.isEmpty(); ++n)
        tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A"));
    m_list.lines = shortened;
    int n = 0;
    for (; n < 1000 && e.DelayCount < 0; ++n)
        tick();
    QVERIFY2(n < 1000, "the shortened line never ended");
    QCOMPARE(e.ChrCount, 4);
    QVERIFY(e.ChrShown < 4);
    tick();
    QCOMPARE(e.ChrCount, shortened.isEmpty() ? 0 : 1);
    QCOMPARE(e.LineIndex, 0);
}

void TstScrollEngine::grownLineEnds()
{
    ScrollEngine& e = start(2, {"A B"});
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A"));
    m_list.lines = {"A    B C"};
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A    B"));
    QCOMPARE(e.ChrCount, 3);
    QCOMPARE(e.DelayCount, 0);
}

void TstScrollEngine::reloadFinishesTheShownLine_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("reloads");
    QTest::newRow("mode 2, one reload") << 2 << 1;
    QTest::newRow("mode 2, two reloads") << 2 << 2;
    QTest::newRow("mode 1, one reload") << 1 << 1;
}

// A followed file reloaded while a line is built: the line goes on as it was held, and the
// next line is the new text's first, though the shown line was not the old text's last.
void TstScrollEngine::reloadFinishesTheShownLine()
{
    QFETCH(int, mode);
    QFETCH(int, reloads);
    ScrollEngine& e = start(mode, {"ABC", "DEF", "GHI"});
    for (int n = 0; n < 1000 && e.LabelMsgStr.Caption != "A"; ++n)
        tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A"));
    for (int n = 0; n < reloads; ++n) {
        e.BeginMessageReload();
        m_list.lines = {QByteArray("xy").repeated(n + 1), "zz"};
    }
    for (int n = 0; n < 1000 && e.DelayCount < 0; ++n)
        tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("ABC"));
    tick();
    QCOMPARE(e.LineIndex, 0);
    for (int n = 0; n < 1000 && e.DelayCount < 0; ++n)
        tick();
    QCOMPARE(e.LabelMsgStr.Caption, m_list.lines.first());
    QVERIFY(!e.TakeLineRestart());
}

void TstScrollEngine::lineTakenOncePerLine()
{
    ScrollEngine& e = start(0, {"A", "B"});
    QVERIFY(e.TakeLineTaken());
    QVERIFY(!e.TakeLineTaken());
    tick(1);
    QVERIFY(!e.TakeLineTaken());
    tick(1); // "A" has left, "B" enters
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("B"));
    QVERIFY(e.TakeLineTaken());
}

void TstScrollEngine::randomPasses_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("three lines") << QList<QByteArray> {"L0", "L1", "L2"};
    QTest::newRow("one line") << QList<QByteArray> {"L0"};
}

// Every pass of random mode shows each line once, from line 0; the tick after a pass draws a
// new mode and restarts the display; the step stays.
void TstScrollEngine::randomPasses()
{
    QFETCH(QList<QByteArray>, lines);
    ScrollEngine::SeedRandom(20240611);
    ScrollEngine& e = start(0, lines);
    e.RandomMode = true;
    e.ScrStep = 10;
    QSet<int> modes;
    for (int pass = 0; pass < 10; ++pass) {
        QVERIFY(!e.Tick());
        QCOMPARE(host().restarts, pass + 1);
        const int mode = e.ScrMode;
        QVERIFY(mode >= 0 && mode <= 4);
        modes << mode;
        QVERIFY(e.RandomArmed);
        QCOMPARE(e.ScrStep, 10);
        const bool stringMode = mode == 0 || mode == 3;
        QList<QByteArray> shown;
        if (stringMode)
            shown << e.LabelMsgStr.Caption; // the first line stands at rest after the reset
        int n = 0;
        for (; n < 100000 && e.RandomArmed; ++n) {
            const QPoint before = e.LabelMsgStr.Rect.topLeft();
            const int delayBefore = e.DelayCount;
            QVERIFY(e.Tick());
            QCOMPARE(e.ScrMode, mode);
            const QPoint after = e.LabelMsgStr.Rect.topLeft();
            if (stringMode && (after.x() > before.x() || after.y() > before.y()))
                shown << e.LabelMsgStr.Caption; // a line entered at the far edge
            if (!stringMode && delayBefore < 0 && e.DelayCount == 0)
                shown << e.LabelMsgStr.Caption; // a line is complete
        }
        QVERIFY(n < 100000);
        QCOMPARE(shown, lines);
    }
    QVERIFY(modes.size() > 1);
}

void TstScrollEngine::randomWaitsForLines()
{
    ScrollEngine& e = start(2, {});
    e.RandomMode = true;
    tick(20);
    QCOMPARE(e.ScrMode, 2);
    QVERIFY(!e.RandomArmed);
    QCOMPARE(host().restarts, 0);
    QCOMPARE(e.DelayCount, 0); // mode 2 goes on with empty lines
    m_list.lines = {"L0"};
    QVERIFY(!e.Tick());
    QCOMPARE(host().restarts, 1);
    QVERIFY(e.RandomArmed);
}

// A draw that repeats the mode draws once more, and only once: repeats stay rare but possible.
void TstScrollEngine::randomRedrawsOnce()
{
    ScrollEngine::SeedRandom(99);
    ScrollEngine& e = start(0, {"X"});
    e.RandomMode = true;
    int repeats = 0;
    QList<int> perMode(5, 0);
    const int switches = 500;
    for (int n = 0; n < switches; ++n) {
        const int previous = e.ScrMode;
        e.RandomArmed = false;
        QVERIFY(e.RandomModeSwitch());
        QVERIFY(e.RandomArmed);
        if (e.ScrMode == previous)
            ++repeats;
        ++perMode[e.ScrMode];
    }
    QVERIFY2(repeats > 0 && repeats < 50, qPrintable(QString::number(repeats)));
    for (int count : perMode)
        QVERIFY(count > switches / 10);
}

// A step changed while a character flies applies from the next tick on.
void TstScrollEngine::stepChangeDuringFlight()
{
    ScrollEngine& e = start(1, {"AB"});
    tick();
    QCOMPARE(e.LabelMsgChr.Left(), 194);
    e.ScrStep = 10;
    tick();
    QCOMPARE(e.LabelMsgChr.Left(), 184);
    e.ScrStep = 6;
    tick();
    QCOMPARE(e.LabelMsgChr.Left(), 178);
}

// "&" is no space: it flies like any character.
void TstScrollEngine::ampersandTravels()
{
    ScrollEngine& e = start(1, {"&"});
    QCOMPARE(e.LabelMsgChr.Caption, QByteArray("&"));
    tick();
    QCOMPARE(e.LabelMsgChr.Left(), 194);
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray());
}

void TstScrollEngine::pauseBetweenLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("ticks"); // half-second ticks of the pause
    for (int mode : {1, 2, 4}) {
        QTest::addRow("mode %d, no pause", mode) << mode << 0 << 0;
        QTest::addRow("mode %d, 2 s", mode) << mode << 2 << 4;
        QTest::addRow("mode %d, 3 s", mode) << mode << 3 << 6;
        QTest::addRow("mode %d, -1 s", mode) << mode << -1 << -2;
    }
}

void TstScrollEngine::pauseBetweenLines()
{
    QFETCH(int, mode);
    QFETCH(int, seconds);
    QFETCH(int, ticks);
    ScrollEngine& e = start(mode, {"A", "B"}, seconds);
    QCOMPARE(e.DelayTicks, ticks);
    QCOMPARE(e.DelayCount, -1);
    QCOMPARE(e.PauseTick(), PauseTickResult::Idle);
    for (int n = 0; n < 1000 && e.DelayCount < 0; ++n)
        tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray("A"));
    QVERIFY(e.LineEndPending());
    // Only a pause that lasts asks for the timers to be switched.
    QCOMPARE(host().pauses, ticks > 0 ? 1 : 0);
    for (int n = 1; n < ticks; ++n) {
        QCOMPARE(e.PauseTick(), PauseTickResult::Waiting);
        QVERIFY(e.PauseUnfinished());
    }
    QCOMPARE(e.PauseTick(), PauseTickResult::Over);
    QVERIFY(!e.PauseUnfinished());
    // The next tick of the scroll timer starts the next line; mode 2 shows all of "B" at once.
    tick();
    QCOMPARE(e.LineEndPending(), mode == 2);
    QCOMPARE(e.LineIndex, 1);
    QCOMPARE(e.ChrCount, 1);
}

void TstScrollEngine::hugePauseSaturates()
{
    constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
    ScrollEngine& e = start(2, {"A"}, most);
    QCOMPARE(e.DelayTicks, most);
    e.InitLineDelay(std::numeric_limits<std::int32_t>::min());
    QCOMPARE(e.DelayTicks, std::numeric_limits<std::int32_t>::min());
    e.InitLineDelay(most);
    tick();
    QCOMPARE(e.DelayCount, 0);
    e.DelayCount = most - 1;
    QCOMPARE(e.PauseTick(), PauseTickResult::Over);
    QCOMPARE(e.DelayCount, most);
    QCOMPARE(e.PauseTick(), PauseTickResult::Over); // no wrap to a negative count
    QCOMPARE(e.DelayCount, most);
}

void TstScrollEngine::noListReadsEmpty()
{
    m_engine->SetMessageList(nullptr);
    ScrollEngine& e = start(2, {"A"});
    QCOMPARE(e.ChrCount, 0);
    tick();
    QCOMPARE(e.LabelMsgStr.Caption, QByteArray());
    QCOMPARE(e.DelayCount, 0);
}

void TstScrollEngine::deferredMeasureKeepsEveryPlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<bool>("withBound");
    // The long line runs far beyond the panel's right edge (202); a space after a character.
    const QList<QByteArray> shortLines {"Ab C", "", "x y"};
    const QList<QByteArray> longLines {QByteArray("Hello, ticker ").repeated(4), "z"};
    for (int mode = 0; mode <= 4; ++mode) {
        for (bool bound : {false, true}) {
            const char* with = bound ? "with a lower bound" : "without one";
            QTest::addRow("mode %d, short lines, %s", mode, with) << mode << shortLines << bound;
            QTest::addRow("mode %d, long line, %s", mode, with) << mode << longLines << bound;
        }
    }
}

// An engine whose sizes wait computes every place, caption and size that one measuring at
// once computes: compared tick by tick, its sizes brought up to date every few ticks, through
// line changes and a random switch. The modes that do not need the line's width measure
// nothing in their ticks, nor does mode 1 once the line reaches beyond the panel.
void TstScrollEngine::deferredMeasureKeepsEveryPlace()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(bool, withBound);
    ScrollEngine& eager = start(mode, lines);

    FakeHost deferredHost;
    int measures = 0;
    QByteArray lastMeasured;
    ScrollEngine deferred(deferredHost, [&](EngineLabelId label, const QByteArray& caption) {
        ++measures;
        if (label == EngineLabelId::Str)
            lastMeasured = caption;
        return fixedWidth(label, caption);
    });
    // Like a label's: the whole blocks of four bytes of what it measured last.
    if (withBound) {
        deferred.SetWidthAtLeast([&](EngineLabelId label, const QByteArray& caption) {
            if (label != EngineLabelId::Str || !caption.startsWith(lastMeasured))
                return 0;
            return 10 * int(lastMeasured.size() / 4 * 4);
        });
    }
    deferredHost.engine = &deferred;
    deferred.SetMessageList(&m_list);
    deferred.SetPanel(panelRect);
    deferred.ScrMode = mode;
    deferred.ScrStep = 8;
    FakeHost::reset(deferred, 0);
    deferred.SetMeasureDeferred(true);

    int measuresBeyondPanel = 0;
    for (int n = 1; n <= 400; ++n) {
        const QByteArray at = "tick " + QByteArray::number(n);
        // Halfway, both switch to random mode and draw the same mode.
        if (n == 200)
            eager.RandomMode = deferred.RandomMode = true;
        const bool beyondPanel = eager.LabelMsgStr.Right() > panelRect.right() + 1;
        const int before = measures;
        ScrollEngine::SeedRandom(std::uint32_t(n));
        eager.Tick();
        ScrollEngine::SeedRandom(std::uint32_t(n));
        deferred.Tick();
        if (beyondPanel)
            measuresBeyondPanel += measures - before;
        if (mode == 2 || mode == 4)
            QVERIFY2(measures == before || n >= 200, at);
        QVERIFY2(deferred.ScrMode == eager.ScrMode, at);
        QVERIFY2(deferred.LabelMsgStr.Caption == eager.LabelMsgStr.Caption, at);
        QVERIFY2(deferred.LabelMsgChr.Caption == eager.LabelMsgChr.Caption, at);
        QVERIFY2(deferred.LabelMsgStr.Rect.topLeft() == eager.LabelMsgStr.Rect.topLeft(), at);
        QVERIFY2(deferred.LabelMsgChr.Top() == eager.LabelMsgChr.Top(), at);
        QVERIFY2(deferred.ChrShown == eager.ChrShown && deferred.DelayCount == eager.DelayCount,
                 at);
        if (n % 7 == 0 || n % 11 == 0) {
            deferred.MeasurePending();
            QVERIFY2(deferred.LabelMsgStr.Rect == eager.LabelMsgStr.Rect, at);
            QVERIFY2(deferred.LabelMsgChr.Rect == eager.LabelMsgChr.Rect, at);
        }
    }
    if (mode == 1 && withBound && lines.size() == 2)
        QCOMPARE(measuresBeyondPanel, 0);
    deferred.SetMeasureDeferred(false);
    QCOMPARE(deferred.LabelMsgStr.Rect, eager.LabelMsgStr.Rect);
    QCOMPARE(deferred.LabelMsgChr.Rect, eager.LabelMsgChr.Rect);
}

QTEST_GUILESS_MAIN(TstScrollEngine)
#include "tst_scrollengine.moc"
