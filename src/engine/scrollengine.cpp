// The five ways of moving a line, the taking of lines and characters, the random mode and the
// count of the pause between lines.

#include "engine/scrollengine.h"

#include "engine/messagelist.h"
#include "text/sjis.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

namespace {

// Seeded from the system once per run; SeedRandom fixes the sequence for tests.
std::mt19937& randomGenerator()
{
    static std::mt19937 generator {std::random_device {}()};
    return generator;
}

std::int32_t drawMode()
{
    std::uniform_int_distribution<std::int32_t> modes(0, 4);
    return modes(randomGenerator());
}

// The half-width space and the full-width one (0x81 0x40) never travel.
bool isSpace(const QByteArray& chr)
{
    return chr == " " || chr == "\x81\x40";
}

bool isSpaceOrEmpty(const QByteArray& chr)
{
    return chr.isEmpty() || isSpace(chr);
}

struct PanelEdges {
    int left, top, right, bottom;
};

PanelEdges panelEdges(const QRect& panel)
{
    return {panel.x(), panel.y(), panel.x() + panel.width(), panel.y() + panel.height()};
}

} // namespace

ScrollEngine::ScrollEngine(ScrollHost& host, Measure measure)
    : m_host(host), m_measure(std::move(measure))
{
}

void ScrollEngine::SetMessageList(const MessageList* list)
{
    m_list = list;
}

void ScrollEngine::SeedRandom(std::uint32_t seed)
{
    randomGenerator().seed(seed);
}

int ScrollEngine::messageCount() const
{
    return m_list ? m_list->MessageCount() : 0;
}

QByteArray ScrollEngine::messageLine(int index) const
{
    return m_list ? m_list->MessageLine(index) : QByteArray();
}

void ScrollEngine::recordLink(int index)
{
    m_lineLink = m_list && index < messageCount() ? m_list->MessageLink(index) : QString();
}

void ScrollEngine::SetCaption(EngineLabel& label, const QByteArray& caption)
{
    if (caption == label.Caption)
        return;
    label.Caption = caption;
    sizePending(label) = true;
    if (!m_deferMeasure)
        measured(label);
}

// The string label grows by a character: the caption is extended where it lies rather than
// copied, which for a long line is most of a tick's work while nothing is measured.
void ScrollEngine::appendToStr(const QByteArray& chr)
{
    if (chr.isEmpty())
        return;
    LabelMsgStr.Caption.append(chr);
    m_strSizePending = true;
    if (!m_deferMeasure)
        measured(LabelMsgStr);
}

void ScrollEngine::FitLabels()
{
    MeasurePending();
    LabelMsgStr.Rect.setSize(m_measure(EngineLabelId::Str, LabelMsgStr.Caption));
    LabelMsgChr.Rect.setSize(m_measure(EngineLabelId::Chr, LabelMsgChr.Caption));
}

void ScrollEngine::SetMeasureDeferred(bool deferred)
{
    m_deferMeasure = deferred;
    if (!deferred)
        MeasurePending();
}

void ScrollEngine::MeasurePending()
{
    if (m_chrAtStrRight.waiting) {
        m_chrAtStrRight.waiting = false;
        const int width = m_chrAtStrRight.caption == LabelMsgStr.Caption
            ? measured(LabelMsgStr).Width()
            : m_measure(EngineLabelId::Str, m_chrAtStrRight.caption).width();
        LabelMsgChr.SetLeft(m_chrAtStrRight.left + width);
        m_chrAtStrRight.caption.clear();
    }
    measured(LabelMsgStr);
    measured(LabelMsgChr);
}

bool& ScrollEngine::sizePending(const EngineLabel& label)
{
    return &label == &LabelMsgStr ? m_strSizePending : m_chrSizePending;
}

// The label with its size measured for its caption.
EngineLabel& ScrollEngine::measured(EngineLabel& label)
{
    bool& pending = sizePending(label);
    if (pending) {
        pending = false;
        label.Rect.setSize(m_measure(
            &label == &LabelMsgStr ? EngineLabelId::Str : EngineLabelId::Chr, label.Caption));
    }
    return label;
}

// Whether the string's right edge lies left of x. A width that the caption takes at least
// often tells without a measure: a long line's end is far beyond the panel.
bool ScrollEngine::strRightBefore(int x)
{
    if (m_strSizePending && m_widthAtLeast
        && LabelMsgStr.Left() + m_widthAtLeast(EngineLabelId::Str, LabelMsgStr.Caption) >= x)
        return false;
    return measured(LabelMsgStr).Right() < x;
}

void ScrollEngine::setChrLeft(int left)
{
    m_chrAtStrRight.waiting = false;
    m_chrAtStrRight.caption.clear();
    LabelMsgChr.SetLeft(left);
}

// The flying character of mode 4 starts where the line ends; deferred, once it is measured.
void ScrollEngine::placeChrAtStrRight()
{
    if (!m_strSizePending) {
        setChrLeft(LabelMsgStr.Right());
        return;
    }
    m_chrAtStrRight = {true, LabelMsgStr.Left(), LabelMsgStr.Caption};
}

bool ScrollEngine::Tick()
{
    // A window squeezed until the message panel has no area shows nothing; nothing moves
    // until it has room again.
    if (m_panel.width() <= 0 || m_panel.height() <= 0)
        return false;
    if (RandomMode && RandomModeSwitch())
        return false;
    switch (ScrMode) {
    case 0:
        ScrollHorzStr();
        break;
    case 1:
        ScrollHorzChr();
        break;
    case 2:
        ShowChrByChr();
        break;
    case 3:
        ScrollVertStr();
        break;
    case 4:
        ScrollVertChr();
        break;
    default:
        break;
    }
    return true;
}

void ScrollEngine::BeginMessageReload()
{
    // A second reload before the line change keeps the line first held: that is the one shown.
    if (!m_holdingLine) {
        m_heldLine = messageLine(LineIndex);
        m_holdingLine = true;
    }
    m_lineRestart = true;
}

// At a line change after a reload the list starts again from its first line.
bool ScrollEngine::TakeLineRestart()
{
    if (!m_lineRestart)
        return false;
    m_lineRestart = false;
    m_holdingLine = false;
    m_heldLine.clear();
    LineIndex = 0;
    return true;
}

bool ScrollEngine::TakeLineTaken()
{
    return std::exchange(m_lineTaken, false);
}

QByteArray ScrollEngine::ReadNextLine()
{
    m_lineTaken = true;
    TakeLineRestart();
    const int count = messageCount();
    recordLink(LineIndex);
    if (count == 0)
        return {};
    QByteArray line = messageLine(LineIndex);
    ++LineIndex;
    if (LineIndex >= count)
        LineIndex = 0;
    return line;
}

QByteArray ScrollEngine::ReadCurLine() const
{
    if (messageCount() == 0)
        return {};
    return messageLine(LineIndex);
}

QByteArray ScrollEngine::ReadNextChr()
{
    const CharAtResult next = CharAt(m_holdingLine ? m_heldLine : messageLine(LineIndex), BytePos);
    if (!next.chr.isEmpty()) {
        BytePos += next.length;
        ++ChrShown;
    }
    return next.chr;
}

void ScrollEngine::RewindLines()
{
    const PanelEdges panel = panelEdges(m_panel);
    TakeLineRestart();
    LineIndex = 0;
    LabelMsgStr.SetTop(panel.top);
    LabelMsgStr.SetLeft(panel.left);
    SetCaption(LabelMsgStr, ReadNextLine());
}

void ScrollEngine::SetupScrMode()
{
    const PanelEdges panel = panelEdges(m_panel);
    switch (ScrMode) {
    case 0:
    case 3:
        LabelMsgChr.Visible = false;
        break;
    case 1:
    case 4:
        SetCaption(LabelMsgStr, {});
        if (ScrMode == 1) {
            LabelMsgChr.SetTop(LabelMsgStr.Top());
            setChrLeft(panel.right);
        } else {
            LabelMsgChr.SetTop(panel.bottom);
            setChrLeft(LabelMsgStr.Left());
        }
        LineIndex = 0;
        BytePos = 1;
        ChrShown = 0;
        SetCaption(LabelMsgChr, ReadNextChr());
        if (isSpace(LabelMsgChr.Caption)) {
            if (ScrMode == 1)
                setChrLeft(panel.left);
            else
                LabelMsgChr.SetTop(panel.top);
        }
        ChrCount = CountChars(ReadCurLine());
        recordLink(LineIndex);
        LabelMsgChr.Visible = true;
        break;
    case 2:
        LabelMsgChr.Visible = false;
        SetCaption(LabelMsgStr, {});
        LineIndex = 0;
        BytePos = 1;
        ChrShown = 0;
        ChrCount = CountChars(ReadCurLine());
        recordLink(LineIndex);
        break;
    default:
        break;
    }
}

// Modes 0 and 3: the line moves out; once it is gone the next one enters at the far edge.
void ScrollEngine::ScrollHorzStr()
{
    const PanelEdges panel = panelEdges(m_panel);
    measured(LabelMsgStr);
    if (LabelMsgStr.Caption.isEmpty()) {
        // An empty caption measures one space; an empty line must pass in one tick.
        LabelMsgStr.SetLeft(panel.left);
        LabelMsgStr.SetWidth(0);
    }
    LabelMsgStr.SetLeft(LabelMsgStr.Left() - ScrStep);
    if (strRightBefore(panel.left) && !RandomPassEnd(false)) {
        LabelMsgStr.SetLeft(panel.right);
        SetCaption(LabelMsgStr, ReadNextLine());
    }
}

void ScrollEngine::ScrollVertStr()
{
    const PanelEdges panel = panelEdges(m_panel);
    measured(LabelMsgStr);
    if (LabelMsgStr.Caption.isEmpty()) {
        LabelMsgStr.SetTop(panel.top);
        LabelMsgStr.SetHeight(0);
    }
    LabelMsgStr.SetTop(LabelMsgStr.Top() - ScrStep);
    if (LabelMsgStr.Top() + LabelMsgStr.Height() < panel.top && !RandomPassEnd(false)) {
        LabelMsgStr.SetTop(panel.bottom);
        SetCaption(LabelMsgStr, ReadNextLine());
    }
}

// The first step of every tick of the character modes: a line that ended since the last
// tick makes way for the next one. Returns false when the tick must end here.
bool ScrollEngine::startNextLine()
{
    if (!TakeLineEnd())
        return true;
    if (RandomPassEnd(true))
        return false;
    // After a reload the new text's first line is next; otherwise the one after this.
    if (!TakeLineRestart())
        ReadNextLine();
    recordLink(LineIndex);
    ChrCount = CountChars(ReadCurLine());
    ChrShown = 0;
    BytePos = 1;
    SetCaption(LabelMsgStr, {});
    if (ScrMode == 1) {
        SetCaption(LabelMsgChr, ReadNextChr());
    } else if (ScrMode == 4) {
        setChrLeft(LabelMsgStr.Left());
        SetCaption(LabelMsgChr, ReadNextChr());
    }
    return true;
}

void ScrollEngine::ScrollHorzChr()
{
    if (!startNextLine())
        return;
    // A space starts at the string's end, so with a step forward it joins in the same tick.
    const bool atStrEnd = isSpaceOrEmpty(LabelMsgChr.Caption);
    if (!atStrEnd || ScrStep < 0) {
        const int left = (atStrEnd ? measured(LabelMsgStr).Right() : LabelMsgChr.Left()) - ScrStep;
        if (strRightBefore(left)) {
            setChrLeft(left);
            return;
        }
    }
    // A character that joins moves straight back to the right edge.
    appendToStr(LabelMsgChr.Caption);
    setChrLeft(panelEdges(m_panel).right);
    // At the line's end the character label keeps its caption, out of sight.
    takeNextFlyingChr();
}

void ScrollEngine::ScrollVertChr()
{
    if (!startNextLine())
        return;
    int top = isSpaceOrEmpty(LabelMsgChr.Caption) ? LabelMsgStr.Top() : LabelMsgChr.Top();
    top -= ScrStep;
    if (LabelMsgStr.Top() < top) {
        LabelMsgChr.SetTop(top);
        return;
    }
    appendToStr(LabelMsgChr.Caption);
    // The next character rises where it will join.
    LabelMsgChr.SetTop(panelEdges(m_panel).bottom);
    placeChrAtStrRight();
    takeNextFlyingChr();
}

// A character has joined the line: the next one starts to fly, or the line has ended.
void ScrollEngine::takeNextFlyingChr()
{
    if (ChrShown == ChrCount) {
        EndOfLine();
        return;
    }
    SetCaption(LabelMsgChr, ReadNextChr());
    if (LabelMsgChr.Caption.isEmpty())
        EndOfLine(); // the line was shortened while it was being built
}

void ScrollEngine::ShowChrByChr()
{
    if (!startNextLine())
        return;
    // Spaces are revealed together with the character after them. The loop ends at the
    // line's end, where ReadNextChr gives an empty character.
    QByteArray chr = ReadNextChr();
    appendToStr(chr);
    while (isSpace(chr)) {
        chr = ReadNextChr();
        appendToStr(chr);
    }
    // A line changed while it is shown may run out before ChrCount, or pass it.
    if (ChrShown >= ChrCount || chr.isEmpty())
        EndOfLine();
}

bool ScrollEngine::RandomModeSwitch()
{
    if (RandomArmed)
        return false;
    // An empty list keeps the current mode until lines arrive.
    if (messageCount() == 0)
        return false;
    const std::int32_t previous = ScrMode;
    ScrMode = drawMode();
    if (ScrMode == previous)
        ScrMode = drawMode();
    // The step set with the speed buttons survives the switch.
    m_host.RestartRandomDisplay();
    RandomArmed = true;
    return true;
}

bool ScrollEngine::RandomPassEnd(bool LastLine)
{
    if (!RandomArmed)
        return false;
    const int count = messageCount();
    if (count == 0)
        return false;
    const std::int32_t target = LastLine ? count - 1 : 0;
    if (LineIndex != target)
        return false;
    RandomArmed = false;
    return true;
}

void ScrollEngine::InitLineDelay(std::int32_t seconds)
{
    // Two ticks a second; a value too large for the count saturates instead of wrapping.
    const std::int64_t ticks = 2 * std::int64_t(seconds);
    DelayTicks = std::int32_t(std::clamp<std::int64_t>(
        ticks, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    DelayCount = -1;
}

void ScrollEngine::EndOfLine()
{
    DelayCount = 0;
    if (DelayTicks > 0)
        m_host.BeginLinePause();
}

bool ScrollEngine::TakeLineEnd()
{
    const bool ended = DelayCount >= 0;
    DelayCount = -1;
    return ended;
}

PauseTickResult ScrollEngine::PauseTick()
{
    if (DelayCount < 0)
        return PauseTickResult::Idle;
    if (DelayCount < std::numeric_limits<std::int32_t>::max())
        ++DelayCount;
    return DelayCount < DelayTicks ? PauseTickResult::Waiting : PauseTickResult::Over;
}
