// The scroll engine driven tick by tick: where the labels stand and what they show after each
// tick in every mode, the reset, the random passes and the mode commands.
#include "pimmain_fixture.h"

#include "text/sjis.h"

#include <QAction>
#include <QPushButton>
#include <QTextCursor>
#include <functional>

using namespace PimMainTesting;

// Two labels carry the display: LabelMsgStr holds the line or the part of it built so far,
// LabelMsgChr the character in flight. In the string modes 0 and 3 the engine's LineIndex is the
// line to be taken next; in the character modes 1, 2 and 4 it is the line being built. DelayCount
// is -1 while a line is under way and 0 once a character mode has completed it.
class TstPimMainEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { createForms(); }
    void cleanup()
    {
        // The answer set by fontChosenWhileRunning captures a local variable of that test by
        // reference and is static, so it must not outlive the test. Qt Test runs cleanup also
        // after a failed check, which a reset at the end of the test itself would miss.
        TFormPimSet::FontDialogAnswer = nullptr;
        destroyForms();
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
    void longLineCutInsideCharacter();
    void ampersandTravels();
    void unknownModeMovesNothing();
    void emptyList_data();
    void emptyList();
    void panelWithoutArea_data();
    void panelWithoutArea();
    void stringModeKeepsItsCopy();
    void shortenedLineEnds_data();
    void shortenedLineEnds();
    void grownLineEnds();
    void editInPlaceShowsAtOnce_data();
    void editInPlaceShowsAtOnce();
    void resetGivesLettering_data();
    void resetGivesLettering();
    void resetRestoresStep_data();
    void resetRestoresStep();
    void randomPasses_data();
    void randomPasses();
    void randomWaitsForLines();
    void randomRedrawsOnce();
    void randomSwitchProcessesNoEvents();
    void modeCommands_data();
    void modeCommands();
    void labelsFollowTheEngine_data();
    void labelsFollowTheEngine();
    void fontChosenWhileRunning_data();
    void fontChosenWhileRunning();
};

void TstPimMainEngine::stringModeOneLine_data()
{
    QTest::addColumn<int>("mode");
    // With the step equal to the extent, the first tick puts the far end exactly on the panel's
    // edge. That does not yet count as having left.
    QTest::addColumn<bool>("stepIsExtent"); // the line's far end lands exactly on the edge
    QTest::newRow("mode 0, horizontal") << 0 << false;
    QTest::newRow("mode 3, vertical") << 3 << false;
    QTest::newRow("mode 0, ends on the edge") << 0 << true;
    QTest::newRow("mode 3, ends on the edge") << 3 << true;
}

// The test keeps its own model of the position and compares it with the label after each tick. The
// line moves by the step and goes back to the far edge once its end is strictly beyond the near
// edge. With an edge at 0 and extent and step both 40, the first tick gives -40, whose end at 0 is
// still in; the second gives -80 and causes the jump.
void TstPimMainEngine::stringModeOneLine()
{
    QFETCH(int, mode);
    QFETCH(bool, stepIsExtent);
    const bool horizontal = mode == 0;
    setMessageLines({"Hello"});
    startInMode(mode);

    THSLabel* str = FormPimMain->LabelMsgStr;
    const Edges e = panel();
    QCOMPARE(str->Left(), e.left);
    QCOMPARE(str->Top(), e.top);
    QCOMPARE(str->Caption(), QByteArray("Hello"));
    QVERIFY(!FormPimMain->LabelMsgChr->isVisible());

    const int extent = horizontal ? str->Width() : str->Height();
    const int step = stepIsExtent ? extent : 8;
    // Set after startInMode, because the reset in there reads the step from the settings again and
    // would overwrite it.
    FormPimMain->Engine.ScrStep = step;
    const int start = horizontal ? e.left : e.top;
    const int reenter = horizontal ? e.right : e.bottom;
    int pos = start;
    int jumps = 0;
    for (int i = 0; i < 1000 && jumps < 2; ++i) {
        tick();
        pos -= step;
        if (pos + extent < start) {
            pos = reenter;
            ++jumps;
        }
        QCOMPARE(horizontal ? str->Left() : str->Top(), pos);
        // The other coordinate must not drift while the line moves.
        QCOMPARE(horizontal ? str->Top() : str->Left(), horizontal ? e.top : e.left);
        QCOMPARE(str->Caption(), QByteArray("Hello"));
        QCOMPARE(FormPimMain->Engine.LineIndex, 0);
        QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    }
    // Fails when the loop ended by its limit of 1000 ticks instead of by two full passes.
    QCOMPARE(jumps, 2);
}

void TstPimMainEngine::stringModeEmptyLineBetween_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 0, horizontal") << 0;
    QTest::newRow("mode 3, vertical") << 3;
}

void TstPimMainEngine::stringModeEmptyLineBetween()
{
    QFETCH(int, mode);
    const bool horizontal = mode == 0;
    setMessageLines({"A", "", "B"});
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    const Edges e = panel();
    // The reset has put A on display and already moved the index on to the empty line.
    QCOMPARE(FormPimMain->Engine.LineIndex, 1);

    int ticks = 0;
    while (str->Caption() == "A" && ticks < 1000) {
        tick();
        ++ticks;
    }
    // A has left: the empty line stands at the far edge and shows nothing.
    QCOMPARE(str->Caption(), QByteArray());
    QCOMPARE(horizontal ? str->Left() : str->Top(), horizontal ? e.right : e.bottom);
    // The index is one ahead of the display: the empty line is shown, B at index 2 comes next.
    QCOMPARE(FormPimMain->Engine.LineIndex, 2);

    // It passes in one tick; B enters from the far edge.
    tick();
    QCOMPARE(str->Caption(), QByteArray("B"));
    QCOMPARE(horizontal ? str->Left() : str->Top(), horizontal ? e.right : e.bottom);
    // B was the last line, so the index has wrapped to 0 while B is only entering.
    QCOMPARE(FormPimMain->Engine.LineIndex, 0);
    tick();
    // 8 is the step that the fixture writes to the settings before the forms are made.
    QCOMPARE(horizontal ? str->Left() : str->Top(), (horizontal ? e.right : e.bottom) - 8);
}

void TstPimMainEngine::characterFlight_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 1, from the right") << 1;
    QTest::newRow("mode 4, from below") << 4;
}

// The line "A B": A flies in and joins, the space joins in the next tick, then B flies.
void TstPimMainEngine::characterFlight()
{
    QFETCH(int, mode);
    const bool horizontal = mode == 1;
    setMessageLines({"A B"});
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    const Edges e = panel();

    // The reset has already taken the first character out of the line: the string label is still
    // empty and A waits at the far edge.
    QCOMPARE(str->Caption(), QByteArray());
    QCOMPARE(str->Left(), e.left);
    QCOMPARE(str->Top(), e.top);
    QCOMPARE(chr->Caption(), QByteArray("A"));
    // Asked relative to the window, because the window itself is not shown in this test and
    // isVisible would be false for whatever lies in it.
    QVERIFY(chr->isVisibleTo(FormPimMain));
    // Spaces count as characters, so "A B" has 3. ChrShown includes the character in flight, not
    // just those that have joined.
    QCOMPARE(FormPimMain->Engine.ChrCount, 3);
    QCOMPARE(FormPimMain->Engine.ChrShown, 1);
    // The position counts from 1 and names the next byte to read: A was byte 1, so 2 is the space.
    QCOMPARE(FormPimMain->Engine.BytePos, 2);
    if (horizontal) {
        QCOMPARE(chr->Left(), e.right);
        QCOMPARE(chr->Top(), e.top);
    } else {
        QCOMPARE(chr->Left(), e.left);
        QCOMPARE(chr->Top(), e.bottom);
    }

    // One flight: the character moves 8 px per tick and joins once it reaches the target.
    auto fly = [&](const QByteArray& before, const QByteArray& after) {
        // The target is read once, before the flight, because the string label does not change
        // until the character joins. In mode 1 it is the right end of the text so far, in mode 4
        // the top of the string label.
        const int target = horizontal ? rightOf(str) : str->Top();
        int pos = horizontal ? e.right : e.bottom;
        for (int i = 0; i < 1000; ++i) {
            tick();
            pos -= 8;
            // The tick that reaches or passes the target is not checked for a position: in that
            // same tick the character joins and the label is already back at the far edge with the
            // next one.
            if (pos <= target)
                break;
            QCOMPARE(horizontal ? chr->Left() : chr->Top(), pos);
            QCOMPARE(str->Caption(), before);
        }
        // Also catches a flight that never arrived, since the caption would then still be the one
        // from before.
        QCOMPARE(str->Caption(), after);
        if (horizontal) {
            QCOMPARE(chr->Left(), e.right);
        } else {
            QCOMPARE(chr->Top(), e.bottom);
            // In mode 4 the next character rises in the column where it will join, so its left
            // side is placed anew after each join.
            QCOMPARE(chr->Left(), rightOf(str));
        }
    };

    fly("", "A");
    // The join has loaded the following space into the label, but it joins only in the next tick.
    QCOMPARE(chr->Caption(), QByteArray(" "));
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);

    tick();
    QCOMPARE(str->Caption(), QByteArray("A "));
    QCOMPARE(chr->Caption(), QByteArray("B"));
    QCOMPARE(horizontal ? chr->Left() : chr->Top(), horizontal ? e.right : e.bottom);

    fly("A ", "A B");
    // All 3 characters have been taken and have joined, so the line is complete and DelayCount
    // leaves -1 for 0.
    QCOMPARE(FormPimMain->Engine.ChrShown, 3);
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);
    QCOMPARE(chr->Caption(), QByteArray("B")); // kept, out of sight

    // No pause set: the next tick starts the line again and A is on its way.
    tick();
    // This one tick does two things: it resets the line as at the start and also moves A by its
    // first step, which is why A stands 8 pixels in from the edge and not on it.
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    QCOMPARE(str->Caption(), QByteArray());
    QCOMPARE(chr->Caption(), QByteArray("A"));
    QCOMPARE(FormPimMain->Engine.ChrShown, 1);
    QCOMPARE(FormPimMain->Engine.LineIndex, 0);
    if (horizontal)
        QCOMPARE(chr->Left(), e.right - 8);
    else
        QCOMPARE(chr->Top(), e.bottom - 8);
}

// A character whose step brings it exactly onto its place joins in that tick.
void TstPimMainEngine::joinsExactlyAtItsPlace()
{
    // The step is chosen so that one tick covers the whole way, give or take a pixel. If the way
    // is 150 pixels, a step of 149 leaves the character one pixel off and still flying, while 150
    // puts it on its place and it joins in that tick.
    QFETCH(int, mode);
    QFETCH(int, beyond);
    const bool horizontal = mode == 1;
    setMessageLines({"AB"});
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    // Measured after the reset, when the character waits at the far edge and has not moved yet.
    const int distance = horizontal ? chr->Left() - rightOf(str) : chr->Top() - str->Top();
    FormPimMain->Engine.ScrStep = distance + beyond;
    tick();
    QCOMPARE(str->Caption(), beyond < 0 ? QByteArray() : QByteArray("A"));
    // After a join the label carries the next character; one pixel short it still carries the A.
    QCOMPARE(chr->Caption(), beyond < 0 ? QByteArray("A") : QByteArray("B"));
}

void TstPimMainEngine::joinsExactlyAtItsPlace_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("beyond");
    QTest::newRow("mode 1, one pixel short") << 1 << -1;
    QTest::newRow("mode 1, exactly") << 1 << 0;
    QTest::newRow("mode 4, one pixel short") << 4 << -1;
    QTest::newRow("mode 4, exactly") << 4 << 0;
}

void TstPimMainEngine::spacesJoinAtOnce_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("chars");
    QTest::newRow("mode 1, three spaces") << 1 << QByteArray("   ") << 3;
    QTest::newRow("mode 4, three spaces") << 4 << QByteArray("   ") << 3;
    // The line has 5 bytes but 3 characters: the double-byte space, the plain one and the
    // double-byte space again. Each must cost one tick whatever its width in bytes.
    QTest::newRow("mode 1, full-width and half-width") << 1 << QByteArray("\x81\x40 \x81\x40") << 3;
    QTest::newRow("mode 4, full-width and half-width") << 4 << QByteArray("\x81\x40 \x81\x40") << 3;
}

void TstPimMainEngine::spacesJoinAtOnce()
{
    QFETCH(int, mode);
    QFETCH(QByteArray, line);
    QFETCH(int, chars);
    setMessageLines({line});
    startInMode(mode);
    // Each space, placed where it joins, costs exactly one tick.
    for (int i = 1; i <= chars; ++i) {
        tick();
        // Counted in characters and not in bytes, so that i ticks match i spaces in the full-width
        // rows too.
        QCOMPARE(CountChars(FormPimMain->LabelMsgStr->Caption()), i);
        QCOMPARE(FormPimMain->Engine.DelayCount, i == chars ? 0 : -1);
    }
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), line);
}

// A tick reveals the next character that is not a space together with the spaces before it. "A  B"
// therefore has 4 characters but needs 2 ticks: "A", then two spaces and the B at once. Spaces at
// the end have no character to wait for and come together in one last tick.
void TstPimMainEngine::revealOneCharacterPerTick_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QList<QByteArray>>("reveals");
    QTest::addColumn<int>("chrCount");
    QTest::newRow("two spaces") << QByteArray("A  B") << QList<QByteArray> {"A", "A  B"} << 4;
    // The literal is split before the B because a hex escape takes in all hex digits that follow;
    // unsplit, the B would become part of \x40.
    QTest::newRow("full-width space") << QByteArray("A\x81\x40"
                                                    "B")
                                      << QList<QByteArray> {"A",
                                                            "A\x81\x40"
                                                            "B"}
                                      << 3;
    const QByteArray a = sjis("あ"), i = sjis("い"), u = sjis("う");
    QTest::newRow("double-byte") << a + i + u << QList<QByteArray> {a, a + i, a + i + u} << 3;
    // A lead byte with nothing after it counts as a character of its own and is revealed as it is,
    // so such a line still reaches its count.
    QTest::newRow("lone final lead byte")
        << QByteArray("ab\x82") << QList<QByteArray> {"a", "ab", "ab\x82"} << 3;
    QTest::newRow("only spaces") << QByteArray("   ") << QList<QByteArray> {"   "} << 3;
    QTest::newRow("trailing spaces") << QByteArray("A  ") << QList<QByteArray> {"A", "A  "} << 3;
    // The reveal goes by characters and does not treat "&&" as a pair, so for one tick the caption
    // ends in a single ampersand.
    QTest::newRow("ampersands") << QByteArray("A&&B")
                                << QList<QByteArray> {"A", "A&", "A&&", "A&&B"} << 4;
    // An empty line has no characters to reveal, yet it takes one tick of its own, which marks it
    // complete.
    QTest::newRow("empty line") << QByteArray() << QList<QByteArray> {""} << 0;
}

void TstPimMainEngine::revealOneCharacterPerTick()
{
    QFETCH(QByteArray, line);
    QFETCH(QList<QByteArray>, reveals);
    QFETCH(int, chrCount);
    // The second line makes the move to the next line visible; with one line the index would be 0
    // before and after.
    setMessageLines({line, "Z"});
    startInMode(2);
    const Edges e = panel();
    THSLabel* str = FormPimMain->LabelMsgStr;
    QCOMPARE(FormPimMain->Engine.ChrCount, chrCount);
    QCOMPARE(str->Caption(), QByteArray());
    QVERIFY(!FormPimMain->LabelMsgChr->isVisible());

    for (int n = 0; n < reveals.size(); ++n) {
        tick();
        QCOMPARE(str->Caption(), reveals.at(n));
        // DelayCount must turn 0 in the very tick that reveals the last character, neither earlier
        // nor one tick later.
        QCOMPARE(FormPimMain->Engine.DelayCount, n == reveals.size() - 1 ? 0 : -1);
        QCOMPARE(str->Left(), e.left);
        QCOMPARE(str->Top(), e.top);
    }
    tick();
    // With no pause set, the tick after completion both takes up the next line and reveals its
    // first character, which is all that "Z" has.
    QCOMPARE(str->Caption(), QByteArray("Z"));
    QCOMPARE(FormPimMain->Engine.LineIndex, 1);
    QCOMPARE(FormPimMain->Engine.ChrCount, 1);
}

// A line longer than 4,096 bytes is seen cut, here inside a double-byte character, so that it
// ends in a lone lead byte.
void TstPimMainEngine::longLineCutInsideCharacter()
{
    QByteArray line = "a";
    for (int n = 0; n < 2048; ++n)
        line += sjis("あ");
    // One byte for the "a" and 2048 times two bytes. The cut at 4096 leaves the "a", 2047 whole
    // characters and one lone lead byte.
    QCOMPARE(line.size(), 4097);
    setMessageLines({line, "Z"});
    startInMode(2);
    // 1 + 2047 + 1 for the lone lead byte.
    QCOMPARE(FormPimMain->Engine.ChrCount, 2049);
    for (int n = 1; n < 2049; ++n) {
        tick();
        QCOMPARE(FormPimMain->Engine.DelayCount, -1);
    }
    // After 2048 ticks the "a" and 2047 double-byte characters show: 1 + 2 * 2047 = 4095 bytes.
    // The lone lead byte is the one left for the last tick.
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), line.left(4095));
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), line.left(4096));
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);

    // The whole line moves in mode 0 like any other.
    startInMode(0);
    THSLabel* str = FormPimMain->LabelMsgStr;
    QCOMPARE(str->Caption(), line.left(4096));
    // The label grows to the text and is not limited to the panel's width, as the line could not
    // scroll through otherwise.
    QVERIFY(str->Width() > 1000);
    tick(3);
    // Three ticks at the 8 pixels of the base settings, from the left edge where the reset put the
    // line.
    QCOMPARE(str->Left(), panel().left - 24);
}

void TstPimMainEngine::ampersandTravels()
{
    setMessageLines({"&"});
    startInMode(1);
    THSLabel* chr = FormPimMain->LabelMsgChr;
    QCOMPARE(chr->Caption(), QByteArray("&"));
    // Alone it measures as an underlined space, but it is no space: it flies.
    QCOMPARE(chr->Width(), spaceWidth());
    tick();
    // One step of 8 into its flight and not joined yet, where a space would have joined in this
    // tick.
    QCOMPARE(chr->Left(), panel().right - 8);
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray());
}

void TstPimMainEngine::unknownModeMovesNothing()
{
    setMessageLines({"L0", "L1"});
    // The engine keeps a mode outside 0..4 as it is. The reset lays the first line out as for a
    // string mode, with the index on the next line, and the ticks then find nothing to move.
    startInMode(7);
    THSLabel* str = FormPimMain->LabelMsgStr;
    const Edges e = panel();
    tick(50);
    QCOMPARE(FormPimMain->Engine.ScrMode, 7);
    QCOMPARE(str->Caption(), QByteArray("L0"));
    QCOMPARE(str->Left(), e.left);
    QCOMPARE(str->Top(), e.top);
    QCOMPARE(FormPimMain->Engine.LineIndex, 1);
}

void TstPimMainEngine::emptyList_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {0, 1, 2, 3, 4, 7})
        QTest::addRow("mode %d", mode) << mode;
}

void TstPimMainEngine::emptyList()
{
    QFETCH(int, mode);
    setMessages({});
    // An empty editor means no messages at all, not one empty message.
    QCOMPARE(FormPimSet->MessageCount(), 0);
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    const Edges e = panel();
    for (int n = 0; n < 200; ++n) {
        tick();
        // Without lines each tick must still find an empty caption and index 0; reading a line
        // from the list or counting the index on would go past its end.
        QCOMPARE(str->Caption(), QByteArray());
        QCOMPARE(FormPimMain->Engine.LineIndex, 0);
        // An empty line passes in one tick, so each tick sends the next one to the far edge again
        // and the label is found there after all 200.
        if (mode == 0)
            QCOMPARE(str->Left(), e.right);
        if (mode == 3)
            QCOMPARE(str->Top(), e.bottom);
        if (mode == 1 || mode == 2 || mode == 4)
            QCOMPARE(FormPimMain->Engine.DelayCount,
                     0); // each tick an empty line, complete at once
    }
}

void TstPimMainEngine::panelWithoutArea_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("size");
    for (int mode = 0; mode <= 4; ++mode) {
        QTest::addRow("mode %d, no width", mode) << mode << QSize(0, 40);
        QTest::addRow("mode %d, no height", mode) << mode << QSize(200, 0);
    }
}

void TstPimMainEngine::panelWithoutArea()
{
    QFETCH(int, mode);
    QFETCH(QSize, size);
    setMessageLines({"A B", "C"});
    // Done before the start, so the reset already lays the labels out in a panel without area.
    FormPimMain->PanelMsg->resize(size);
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    const QRect strBefore = str->geometry();
    const QRect chrBefore = chr->geometry();
    const QByteArray captionBefore = str->Caption();
    // The display stands still altogether: no label moves, no character is revealed and no line
    // ends, so DelayCount stays at -1.
    tick(100);
    QCOMPARE(str->geometry(), strBefore);
    QCOMPARE(chr->geometry(), chrBefore);
    QCOMPARE(str->Caption(), captionBefore);
    QCOMPARE(FormPimMain->Engine.DelayCount, -1);

    // Given room again, the display goes on.
    FormPimMain->PanelMsg->resize(200, 40);
    tick(100);
    // Which of the three changes depends on the mode: mode 0 moves the string label, mode 1 the
    // character label, mode 2 changes the caption. Any one shows that the ticks work again.
    QVERIFY(str->geometry() != strBefore || chr->geometry() != chrBefore
            || str->Caption() != captionBefore);
}

void TstPimMainEngine::stringModeKeepsItsCopy()
{
    setMessageLines({"Hello", "World"});
    startInMode(0);
    THSLabel* str = FormPimMain->LabelMsgStr;
    // The string modes copy the line when they take it up, so this edit must not touch the line
    // that is moving.
    setMessageLines({"Other", "Lines"});
    tick();
    QCOMPARE(str->Caption(), QByteArray("Hello"));
    for (int n = 0; n < 1000 && str->Caption() == "Hello"; ++n)
        tick();
    // The next line is taken from the list as it is now.
    QCOMPARE(str->Caption(), QByteArray("Lines"));
}

void TstPimMainEngine::shortenedLineEnds_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<QByteArray>>("shortened");
    QTest::newRow("mode 1, cut") << 1 << QList<QByteArray> {"A"};
    QTest::newRow("mode 2, cut") << 2 << QList<QByteArray> {"A"};
    QTest::newRow("mode 4, cut") << 4 << QList<QByteArray> {"A"};
    QTest::newRow("mode 1, list emptied") << 1 << QList<QByteArray> {};
    QTest::newRow("mode 2, list emptied") << 2 << QList<QByteArray> {};
}

namespace {

// A character mode started on "ABCD" and ticked until its first character shows.
THSLabel* startBuildingLine(int mode)
{
    // The character modes read the line from the list again as they go, which is why the tests
    // below can edit it halfway.
    setMessageLines({"ABCD"});
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    // In mode 2 the first tick is enough; in modes 1 and 4 the A has to fly in first, and as it
    // joins, the B is already taken into the character label.
    for (int n = 0; n < 1000 && str->Caption().isEmpty(); ++n)
        tick();
    return str;
}

} // namespace

// A line shortened while it is being built runs out of characters before ChrCount; it must
// still end, and the display goes on with the next line.
void TstPimMainEngine::shortenedLineEnds()
{
    QFETCH(int, mode);
    QFETCH(QList<QByteArray>, shortened);
    THSLabel* str = startBuildingLine(mode);
    QCOMPARE(str->Caption(), QByteArray("A"));

    setMessageLines(shortened);
    int n = 0;
    // Waits for the end of the line by DelayCount, since comparing ChrShown with ChrCount would
    // wait for characters that no longer exist.
    for (; n < 1000 && FormPimMain->Engine.DelayCount < 0; ++n)
        tick();
    QVERIFY2(n < 1000, "the shortened line never ended");
    // The count is fixed when the line is taken up and does not follow the edit, so the line must
    // end although fewer than 4 characters were shown.
    QCOMPARE(FormPimMain->Engine.ChrCount, 4);
    QVERIFY(FormPimMain->Engine.ChrShown < 4);

    // The next tick takes up the next line as the list holds it now.
    tick();
    // The new line is counted afresh: "A" gives 1, an emptied list gives an empty line with 0.
    QCOMPARE(FormPimMain->Engine.ChrCount, shortened.isEmpty() ? 0 : 1);
    QCOMPARE(FormPimMain->Engine.LineIndex, 0);
}

// The opposite of the shortened line: the text grows, but the count of 3 taken at the start still
// ends it. After "A" the next tick takes four spaces and the B, which brings the characters shown
// to 6. That is past 3 and not equal to it, so the line has to end on reaching or passing the
// count. The C is not shown.
void TstPimMainEngine::grownLineEnds()
{
    setMessageLines({"A B"});
    startInMode(2);
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A"));
    setMessageLines({"A    B C"});
    tick();
    QCOMPARE(FormPimMain->LabelMsgStr->Caption(), QByteArray("A    B"));
    QCOMPARE(FormPimMain->Engine.ChrCount, 3);
    QCOMPARE(FormPimMain->Engine.DelayCount, 0);
}

void TstPimMainEngine::editInPlaceShowsAtOnce_data()
{
    QTest::addColumn<int>("mode");
    for (int mode : {1, 2, 4})
        QTest::addRow("mode %d", mode) << mode;
}

// Typing in the editor while a character mode builds the line shows from the next character on.
void TstPimMainEngine::editInPlaceShowsAtOnce()
{
    QFETCH(int, mode);
    THSLabel* str = startBuildingLine(mode);
    QCOMPARE(str->Caption(), QByteArray("A"));

    // Inserts into the existing document as typing does, where setPlainText would replace the
    // whole text. "ABCD" becomes "AxBCD".
    QTextCursor cursor(FormPimSet->MemoMsg->document());
    cursor.setPosition(1);
    cursor.insertText(QStringLiteral("x"));
    for (int n = 0; n < 1000 && str->Caption().size() < 2; ++n)
        tick();
    // The flying modes had taken the B on its way already; the next one is read anew.
    const bool flying = mode == 1 || mode == 4;
    // In mode 2 the second character is read now and is the new x. In modes 1 and 4 the B was read
    // before the edit and lands unchanged.
    QCOMPARE(str->Caption(), flying ? QByteArray("AB") : QByteArray("Ax"));
    for (int n = 0; n < 1000 && str->Caption().size() < 3; ++n)
        tick();
    // The engine goes on by byte position. The flying modes have read two characters and now read
    // the third of "AxBCD", which is again a B, so it appears twice.
    QCOMPARE(str->Caption(), flying ? QByteArray("ABB") : QByteArray("AxB"));
}

void TstPimMainEngine::resetGivesLettering_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<bool>("shadowDown");
    QTest::addColumn<int>("shadowColor");
    // A TColor holds red in its lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    QTest::newRow("mode 1, sunken red") << 1 << true << true << 0x0000FF;
    QTest::newRow("mode 1, raised white") << 1 << true << false << 0xFFFFFF;
    QTest::newRow("mode 4, sunken blue") << 4 << true << true << 0xFF0000;
    QTest::newRow("mode 4, no shadow") << 4 << false << false << 0x00FF00;
}

void TstPimMainEngine::resetGivesLettering()
{
    QFETCH(int, mode);
    QFETCH(bool, shadow);
    QFETCH(bool, shadowDown);
    QFETCH(int, shadowColor);

    TFont font(ScreenPixelsPerInch());
    font.SetName(sjis("ＭＳ 明朝"));
    font.Height = -23;
    font.Color = 0x123456;
    font.Style = fsBold | fsItalic;
    // The lettering goes to the settings alone. The labels get it through the reset in
    // startInMode, so both saves must come before that.
    SaveMsgFont(font);
    Save3DLabel({shadow, TColor(shadowColor), shadowDown});

    setMessageLines({"AB"});
    startInMode(mode);
    THSLabel* str = FormPimMain->LabelMsgStr;
    THSLabel* chr = FormPimMain->LabelMsgChr;
    TFont loaded(ScreenPixelsPerInch());
    LoadMsgFont(loaded);
    // Compared with what LoadMsgFont reads back, as the reset takes the font from the settings
    // too.
    QCOMPARE(str->Font(), loaded);
    QCOMPARE(chr->Font(), loaded);
    QCOMPARE(str->Shadow(), shadow);
    QCOMPARE(str->Shadowdown(), shadowDown);
    QCOMPARE(str->ShadowColor(), shadowColor);
    QCOMPARE(chr->Shadow(), shadow);
    QCOMPARE(chr->Shadowdown(), shadowDown);
    QCOMPARE(chr->ShadowColor(), shadowColor);
    // Both labels must agree here: the character label passes over the panel and then becomes part
    // of the text in the string label.
    QCOMPARE(chr->Transparent(), str->Transparent());
    QVERIFY(chr->Transparent());
}

// At either end of 1..100 the button that would lead out of the range is disabled: at 1 the slower
// one, at 100 the faster one. A value outside is brought to the nearer end, so -40 gives 1 and 150
// gives 100.
void TstPimMainEngine::resetRestoresStep_data()
{
    QTest::addColumn<int>("scrintdot");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("upEnabled");
    QTest::addColumn<bool>("downEnabled");
    QTest::newRow("0 becomes 1") << 0 << 1 << true << false;
    QTest::newRow("negative becomes 1") << -40 << 1 << true << false;
    QTest::newRow("1") << 1 << 1 << true << false;
    QTest::newRow("7") << 7 << 7 << true << true;
    QTest::newRow("100") << 100 << 100 << false << true;
    QTest::newRow("150 becomes 100") << 150 << 100 << false << true;
}

// The reset reads SCRINTDOT into 1..100 and rewrites the hints and the buttons with it.
void TstPimMainEngine::resetRestoresStep()
{
    QFETCH(int, scrintdot);
    QFETCH(int, step);
    QFETCH(bool, upEnabled);
    QFETCH(bool, downEnabled);
    WriteSCRINTDOT(scrintdot);
    // A value that no row expects, so a reset that left the step alone would fail in each of them.
    FormPimMain->Engine.ScrStep = 42;
    reset();
    QCOMPARE(FormPimMain->Engine.ScrStep, step);
    QCOMPARE(FormPimMain->SpeedBtnUp->Hint(), QStringLiteral("ｽｸﾛｰﾙ速度を上げる[%1]").arg(step));
    QCOMPARE(FormPimMain->SpeedBtnDown->Hint(), QStringLiteral("ｽｸﾛｰﾙ速度を下げる[%1]").arg(step));
    QCOMPARE(FormPimMain->SpeedBtnUp->isEnabled(), upEnabled);
    QCOMPARE(FormPimMain->SpeedBtnDown->isEnabled(), downEnabled);
    // A display that has just been reset has nothing left to reset, so the button stays disabled
    // until it is started.
    QVERIFY(!FormPimMain->SpeedBtnReset->isEnabled());
    QCOMPARE(FormPimMain->SpeedBtnStartStop->Caption(), QStringLiteral("S&TART"));
    QCOMPARE(Application::Title(), FormPimMain->SavedTitle);
}

void TstPimMainEngine::randomPasses_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::newRow("three lines") << QList<QByteArray> {"L0", "L1", "L2"};
    QTest::newRow("one line") << QList<QByteArray> {"L0"};
}

// Every pass of random mode shows each line once, from line 0; the tick after a pass draws a
// new mode, resets and starts the display again. The step set by the buttons stays.
void TstPimMainEngine::randomPasses()
{
    QFETCH(QList<QByteArray>, lines);
    // A fixed seed gives the same modes in each run, which the check for more than one mode at the
    // end relies on.
    TFormPimMain::SeedRandom(20240611);
    setMessageLines(lines);
    FormPimMain->ItemScrRandomClick(nullptr);
    QVERIFY(FormPimMain->Engine.RandomMode);
    // Choosing random mode draws nothing yet; the first tick of the running display does.
    QVERIFY(!FormPimMain->Engine.RandomArmed);
    QCOMPARE(ReadSCRRDM(), 1);
    startStop();
    FormPimMain->SpeedBtnUpClick(nullptr);
    // One click on the faster button from the base step of 8 adds 2. The reset inside a random
    // switch would bring back the 8, so the switch has to carry the 10 over.
    QCOMPARE(FormPimMain->Engine.ScrStep, 10);

    THSLabel* str = FormPimMain->LabelMsgStr;
    QSet<int> modes;
    for (int pass = 0; pass < 10; ++pass) {
        // The tick that draws the mode. RandomArmed is true from here until the pass is over, and
        // the inner loop runs for just as long.
        tick();
        const int mode = FormPimMain->Engine.ScrMode;
        QVERIFY(mode >= 0 && mode <= 4);
        modes << mode;
        QVERIFY(FormPimMain->Engine.RandomArmed);
        QVERIFY(running());
        QVERIFY(scrollTimerOn());
        QCOMPARE(FormPimMain->Engine.ScrStep, 10);

        const bool stringMode = mode == 0 || mode == 3;
        QList<QByteArray> shown;
        if (stringMode)
            shown << str->Caption(); // the first line stands at rest after the reset
        int n = 0;
        for (; n < 100000 && FormPimMain->Engine.RandomArmed; ++n) {
            const int before = mode == 0 ? str->Left() : str->Top();
            const int delayBefore = FormPimMain->Engine.DelayCount;
            tick();
            QCOMPARE(FormPimMain->Engine.ScrMode, mode);
            const int after = mode == 0 ? str->Left() : str->Top();
            // Ticks move a line towards the near edge, so a position that has grown means that the
            // label jumped back to the far edge with another line.
            if (stringMode && after > before)
                shown << str->Caption(); // a line entered at the far edge
            // Taken at the step from -1 to 0, so a completed line is counted once, however long
            // DelayCount stays there.
            if (!stringMode && delayBefore < 0 && FormPimMain->Engine.DelayCount == 0)
                shown << str->Caption(); // a line is complete
        }
        QVERIFY(n < 100000);
        QCOMPARE(shown, lines);
        QCOMPARE(FormPimMain->Engine.ScrMode, mode);
    }
    QVERIFY(modes.size() > 1);
    QCOMPARE(ReadSCRMODE(), 0); // the drawn modes are not written

    // A reset by the button, unlike the one within a random switch, does return to the step in the
    // settings.
    reset();
    QCOMPARE(FormPimMain->Engine.ScrStep, 8);
}

void TstPimMainEngine::randomWaitsForLines()
{
    setMessages({});
    FormPimMain->Engine.ScrMode = 2;
    FormPimMain->ItemScrRandomClick(nullptr);
    startStop();
    // With nothing to show no mode is drawn, or an empty list would cause a switch and a reset
    // with each tick.
    tick(20);
    QCOMPARE(FormPimMain->Engine.ScrMode, 2);
    QVERIFY(!FormPimMain->Engine.RandomArmed);
    QCOMPARE(FormPimMain->Engine.DelayCount, 0); // mode 2 goes on with empty lines

    setMessageLines({"X"});
    // The first tick that finds a line makes up for the draw, without a stop or a new start.
    tick();
    QVERIFY(FormPimMain->Engine.RandomArmed);
    QVERIFY(running());
}

// A draw equal to the previous mode is drawn once more and then kept: with uniform draws a
// repeat comes about once in 25 switches instead of once in 5.
void TstPimMainEngine::randomRedrawsOnce()
{
    TFormPimMain::SeedRandom(99);
    setMessageLines({"X"});
    FormPimMain->Engine.RandomMode = true;
    int repeats = 0;
    // One counter for each of the modes 0 to 4.
    QList<int> perMode(5, 0);
    const int switches = 500;
    for (int n = 0; n < switches; ++n) {
        const int previous = FormPimMain->Engine.ScrMode;
        // A switch disarms nothing by itself and would wait for the end of the pass; clearing the
        // flag stands for that end, so that each call draws.
        FormPimMain->Engine.RandomArmed = false;
        QVERIFY(FormPimMain->Engine.RandomModeSwitch());
        QVERIFY(FormPimMain->Engine.RandomArmed);
        if (FormPimMain->Engine.ScrMode == previous)
            ++repeats;
        ++perMode[FormPimMain->Engine.ScrMode];
    }
    // A repeat needs two equal draws in a row, 1/5 * 1/5, so about 20 are expected in 500
    // switches. Without the second draw there would be about 100, and if repeats were excluded,
    // none.
    QVERIFY2(repeats > 0 && repeats < 50, qPrintable(QString::number(repeats)));
    // Each mode is expected about 100 times in 500; more than 50 leaves room for chance and still
    // shows a mode that is hardly drawn.
    for (int count : perMode)
        QVERIFY(count > switches / 10);
}

void TstPimMainEngine::randomSwitchProcessesNoEvents()
{
    setMessageLines({"X"});
    FormPimMain->ItemScrRandomClick(nullptr);
    startStop();
    bool handled = false;
    // The queued call waits in the event queue, so it serves as a probe: it would run during the
    // tick if the switch processed events while it resets and restarts the display.
    QMetaObject::invokeMethod(
        FormPimMain, [&] { handled = true; }, Qt::QueuedConnection);
    tick();
    QVERIFY(FormPimMain->Engine.RandomArmed);
    QVERIFY(!handled);
    QCoreApplication::processEvents();
    QVERIFY(handled);
}

void TstPimMainEngine::modeCommands_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("wasRunning");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("random");
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<int>("storedRandom");
    // The order is that of the mode numbers: commands 0 to 4 select the mode of the same number,
    // and 5 is random. The arrays of handlers and menu items in the test follow the same order.
    const char* names[] = {"H1", "H2", "H3", "V1", "V2", "Random"};
    for (int command = 0; command < 6; ++command) {
        for (bool wasRunning : {true, false}) {
            const bool random = command == 5;
            // SCRMODE holds 4 before; random mode leaves it and keeps ScrMode 0.
            QTest::addRow("%s, %s", names[command], wasRunning ? "running" : "stopped")
                << command << wasRunning << (random ? 0 : command) << random
                << (random ? 4 : command) << (random ? 1 : 0);
        }
    }
}

void TstPimMainEngine::modeCommands()
{
    QFETCH(int, command);
    QFETCH(bool, wasRunning);
    QFETCH(int, mode);
    QFETCH(bool, random);
    QFETCH(int, storedMode);
    QFETCH(int, storedRandom);

    // The stored values start out different from what the command should leave: random mode must
    // keep this 4, and SCRRDM is set to the opposite of the expected flag.
    WriteSCRMODE(4);
    WriteSCRRDM(random ? 0 : 1);
    setMessageLines({"L0", "L1", "L2"});
    startInMode(0);
    THSLabel* str = FormPimMain->LabelMsgStr;
    for (int n = 0; n < 1000 && str->Caption() == "L0"; ++n)
        tick();
    QCOMPARE(str->Caption(), QByteArray("L1"));
    // The start button toggles, so a second call stops the display that startInMode left running.
    if (!wasRunning)
        startStop();

    TFormPimMain* f = FormPimMain;
    const std::function<void()> commands[] = {
        [f] { f->ItemScrH1Click(nullptr); }, [f] { f->ItemScrH2Click(nullptr); },
        [f] { f->ItemScrH3Click(nullptr); }, [f] { f->ItemScrV1Click(nullptr); },
        [f] { f->ItemScrV2Click(nullptr); }, [f] { f->ItemScrRandomClick(nullptr); },
    };
    QAction* items[]
        = {f->ItemScrH1, f->ItemScrH2, f->ItemScrH3, f->ItemScrV1, f->ItemScrV2, f->ItemScrRandom};
    commands[command]();

    QCOMPARE(f->Engine.ScrMode, mode);
    QCOMPARE(f->Engine.RandomMode, random);
    QVERIFY(!f->Engine.RandomArmed);
    // Exactly the chosen item is checked; the one checked before must have lost its mark.
    for (int n = 0; n < 6; ++n)
        QCOMPARE(items[n]->isChecked(), n == command);
    QCOMPARE(ReadSCRMODE(), storedMode);
    QCOMPARE(ReadSCRRDM(), storedRandom);

    // Restarted from line 0 in the new mode, or left reset.
    QCOMPARE(running(), wasRunning);
    QCOMPARE(scrollTimerOn(), wasRunning);
    QVERIFY(!pauseTimerOn());
    // A stopped display is reset by the command too, and after a reset the button has nothing to
    // do; a running one was started again, which enables it.
    QCOMPARE(f->SpeedBtnReset->isEnabled(), wasRunning);
    QCOMPARE(Application::Title(),
             wasRunning ? f->SavedTitle + QStringLiteral(" [実行中]") : f->SavedTitle);
    const Edges e = panel();
    QCOMPARE(str->Left(), e.left);
    QCOMPARE(str->Top(), e.top);
    if (mode == 0 || mode == 3) {
        QCOMPARE(str->Caption(), QByteArray("L0"));
        QCOMPARE(f->Engine.LineIndex, 1);
    } else {
        QCOMPARE(str->Caption(), QByteArray());
        QCOMPARE(f->Engine.LineIndex, 0);
        QCOMPARE(f->Engine.ChrCount, 2);
        // Mode 2 takes its first character with the first tick. Modes 1 and 4 take it in the
        // reset, since it has to wait at the far edge.
        QCOMPARE(f->Engine.ChrShown, mode == 2 ? 0 : 1);
        if (mode != 2)
            QCOMPARE(f->LabelMsgChr->Caption(), QByteArray("L"));
    }
}

// The generated main runs the tests from the slots declared in the class, so the bodies that come
// after it take part like the others.
QTEST_MAIN(TstPimMainEngine)
void TstPimMainEngine::labelsFollowTheEngine_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

// After every tick the labels show what the engine holds, sized as a label of that font sizes
// itself to the caption (an empty string line passing is the one that is narrower).
void TstPimMainEngine::labelsFollowTheEngine()
{
    QFETCH(int, mode);
    setMessageLines({"Ab C", "", sjis("あい")});
    FormPimMain->Engine.ScrStep = 5;
    startInMode(mode);
    // A reference and not a copy, so each check below sees the engine as the last tick left it.
    const ScrollEngine& engine = FormPimMain->Engine;
    // A label of its own with the same font gives the natural size of a caption without touching
    // the display.
    THSLabel measure;
    measure.SetFont(FormPimMain->LabelMsgStr->Font());
    for (int n = 0; n < 300; ++n) {
        tick();
        // Passed as the message of each check, so that a failure names the tick at which labels
        // and engine parted.
        const QByteArray at = QByteArray::number(n);
        QVERIFY2(FormPimMain->LabelMsgStr->Caption() == engine.LabelMsgStr.Caption, at);
        QVERIFY2(FormPimMain->LabelMsgStr->geometry() == engine.LabelMsgStr.Rect, at);
        QVERIFY2(FormPimMain->LabelMsgChr->Caption() == engine.LabelMsgChr.Caption, at);
        QVERIFY2(FormPimMain->LabelMsgChr->geometry() == engine.LabelMsgChr.Rect, at);
        // The window is not shown here, so visibility is asked as it would be if the window were.
        QVERIFY2(FormPimMain->LabelMsgChr->isVisibleTo(FormPimMain) == engine.LabelMsgChr.Visible,
                 at);
        measure.SetCaption(engine.LabelMsgStr.Caption);
        if (!engine.LabelMsgStr.Caption.isEmpty())
            QVERIFY2(engine.LabelMsgStr.Rect.size() == measure.size(), at);
    }
}

void TstPimMainEngine::fontChosenWhileRunning_data()
{
    QTest::addColumn<int>("mode");
    for (int mode = 0; mode <= 4; ++mode)
        QTest::addRow("mode %d", mode) << mode;
}

// A font twice as large, chosen in the settings dialog while a line moves: at once and after
// every tick that follows, the engine holds the labels' new sizes and each label shown is the
// size its caption takes in that font, not cut back to what the old font took.
void TstPimMainEngine::fontChosenWhileRunning()
{
    QFETCH(int, mode);
    setMessageLines({"Hello, ticker", sjis("あいうえお")});
    startInMode(mode);
    FormPimMain->Engine.ScrStep = 3;
    // Brings the line or its first character under way, so the font changes in the middle of a
    // movement.
    tick(4);
    const ScrollEngine& engine = FormPimMain->Engine;
    THSLabel* const str = FormPimMain->LabelMsgStr;
    THSLabel* const chr = FormPimMain->LabelMsgChr;
    const QSize before = str->size();

    TFont larger = str->Font();
    // Doubling keeps the sign of the height, so it goes on meaning the same kind of measure at
    // twice the size.
    larger.Height *= 2;
    // Stands in for the user in the font dialog: it sets the font and returns true for accepted.
    // It must be in place before the button is clicked.
    TFormPimSet::FontDialogAnswer = [&larger](TFont& font) {
        font = larger;
        return true;
    };
    FormPimSet->BitBtnFont->click();
    QCOMPARE(str->Font(), larger);
    QCOMPARE(chr->Font(), larger);

    THSLabel measure;
    measure.SetFont(larger);
    const auto fits = [&measure](const THSLabel* label) {
        measure.SetCaption(label->Caption());
        return label->size() == measure.size();
    };
    // The checks come before the tick in each round. Round 0 thus sees the state straight after
    // the click, before a tick could have corrected a size left over from the old font.
    for (int n = 0; n <= 3; ++n) {
        const QByteArray at
            = n == 0 ? QByteArray("at the change") : "tick " + QByteArray::number(n);
        QVERIFY2(str->geometry() == engine.LabelMsgStr.Rect, at);
        QVERIFY2(chr->geometry() == engine.LabelMsgChr.Rect, at);
        if (!str->Caption().isEmpty())
            QVERIFY2(fits(str), at);
        // A hidden character label is not held to its natural size; just its agreement with the
        // engine is checked, above.
        if (engine.LabelMsgChr.Visible)
            QVERIFY2(fits(chr), at);
        tick();
    }
    // The string modes still show the same caption as before the change, so its size must have
    // grown. In the character modes the caption may have changed with the ticks, and the sizes
    // could not be compared.
    if (mode == 0 || mode == 3)
        QVERIFY(str->width() > before.width() && str->height() > before.height());
}

#include "tst_pimmain_engine.moc"
