// ScrollEngine: the moving display without a window. It holds what the two labels of the
// message panel show (LabelMsgStr, the line or the part of it built so far, and LabelMsgChr, the
// character on its way) as captions and rectangles in the panel's client coordinates, and moves
// them tick by tick in one of five modes, reading lines from a MessageList and sizing a caption
// through the measuring function it is given. It also counts the pause between lines.
//
// While nobody sees the labels, their sizes may wait (SetMeasureDeferred): a caption is then
// measured only when a step needs its size, and a lower bound of its width, when one is given,
// often decides that step without a measure; the positions come out as if every size had been
// measured at once, and MeasurePending brings the sizes up to date for showing them.
//
// It switches no timer and touches no widget: what only the window can do (stop the scroll
// timer for a pause, restart the display in a newly drawn mode) it asks of its ScrollHost, at
// the point of the tick where it happens. The window copies the labels onto its widgets.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class MessageList;

// What a label shows, as the engine moves it. A label sizes itself to its caption when the
// caption changes; a size set afterwards stays until the next change.
struct EngineLabel {
    QByteArray Caption;
    QRect Rect;
    bool Visible = true;

    int Left() const { return Rect.x(); }
    int Top() const { return Rect.y(); }
    int Width() const { return Rect.width(); }
    int Height() const { return Rect.height(); }
    int Right() const { return Rect.x() + Rect.width(); }
    void SetLeft(int left) { Rect.moveLeft(left); }
    void SetTop(int top) { Rect.moveTop(top); }
    void SetWidth(int width) { Rect.setWidth(width); }
    void SetHeight(int height) { Rect.setHeight(height); }
};

// The two labels, named for the measuring function.
enum class EngineLabelId : std::uint8_t { Str, Chr };

// What the engine asks of the window.
class ScrollHost {
public:
    ScrollHost() = default;
    virtual ~ScrollHost() = default;
    ScrollHost(const ScrollHost&) = delete;
    ScrollHost& operator=(const ScrollHost&) = delete;

    // A line ended and a pause follows: the scroll timer off, the pause timer on. It runs
    // within the scroll timer's own tick.
    virtual void BeginLinePause() = 0;
    // The random mode drew ScrMode anew: the display is reset (keeping the step) and started.
    virtual void RestartRandomDisplay() = 0;
};

// What a tick of the pause timer asks for.
enum class PauseTickResult : std::uint8_t {
    Waiting, // the pause goes on
    Over, // the pause is over: the scroll timer on, the pause timer off
    Idle, // no line end pending: the pause timer off
};

class ScrollEngine {
public:
    // The size a label takes for a caption, its own font being the window's business.
    using Measure = std::function<QSize(EngineLabelId, const QByteArray&)>;
    // A width that the caption takes at least, found without measuring it (0 when unknown).
    using WidthAtLeast = std::function<int(EngineLabelId, const QByteArray&)>;

    ScrollEngine(ScrollHost& host, Measure measure);
    void SetWidthAtLeast(WidthAtLeast widthAtLeast) { m_widthAtLeast = std::move(widthAtLeast); }

    void SetMessageList(const MessageList* list);
    const MessageList* Messages() const { return m_list; }
    // PanelMsg's position in its frame and its size. The engine compares the labels, which lie
    // in the panel's own client coordinates, with these edges unchanged, as it always has.
    void SetPanel(const QRect& panel) { m_panel = panel; }
    const QRect& Panel() const { return m_panel; }

    std::int32_t ScrMode = 0;
    bool RandomMode = false;
    bool RandomArmed = false;
    std::int32_t ScrStep = 0;
    std::int32_t LineIndex = 0;
    std::int32_t BytePos = 0;
    std::int32_t ChrShown = 0;
    std::int32_t ChrCount = 0;
    std::int32_t DelayTicks = 0;
    std::int32_t DelayCount = 0;
    EngineLabel LabelMsgStr;
    EngineLabel LabelMsgChr;

    // One tick of the scroll timer. False when nothing was done (a panel without area) or the
    // random switch restarted the display instead.
    bool Tick();

    void ScrollHorzStr();
    void ScrollHorzChr();
    void ShowChrByChr();
    void ScrollVertStr();
    void ScrollVertChr();
    QByteArray ReadNextLine();
    QByteArray ReadCurLine() const;
    QByteArray ReadNextChr();
    void RewindLines();
    void SetupScrMode();
    bool RandomModeSwitch();
    bool RandomPassEnd(bool LastLine);
    // The random generator is seeded once per run from the system; tests fix the seed.
    static void SeedRandom(std::uint32_t seed);

    // The message list is about to be replaced by a followed file's new text: the line being
    // shown is finished as it was, and the next line taken is the new text's first.
    void BeginMessageReload();
    // True once after a reload, at the line change that goes back to line 0.
    bool TakeLineRestart();
    // True once after a line was taken: what a screen reader is told changes only then.
    bool TakeLineTaken();
    // The address that the line on display links to (MessageLink of the list when the line was
    // taken), empty for none. A reload does not change it: the line shown stays what it was.
    const QString& LineLink() const { return m_lineLink; }

    // The pause between lines, counted in half-second ticks: seconds as the settings hold it.
    void InitLineDelay(std::int32_t seconds);
    void EndOfLine();
    bool TakeLineEnd();
    PauseTickResult PauseTick();
    // A line end is pending: the pause timer, not the scroll timer, runs next.
    bool LineEndPending() const { return DelayCount >= 0; }
    bool PauseUnfinished() const { return DelayCount >= 0 && DelayCount < DelayTicks; }

    // The labels' sizes measured again for their captions (after a change of font).
    void FitLabels();
    void SetCaption(EngineLabel& label, const QByteArray& caption);

    // Deferred, a caption's size is measured when a step needs it; until MeasurePending the
    // labels' sizes (and the place of a character that rises where the line ends) may be old.
    // Switched off, what waits is measured at once.
    void SetMeasureDeferred(bool deferred);
    bool MeasureDeferred() const { return m_deferMeasure; }
    void MeasurePending();

private:
    bool& sizePending(const EngineLabel& label);
    EngineLabel& measured(EngineLabel& label);
    bool strRightBefore(int x);
    void appendToStr(const QByteArray& chr);
    void setChrLeft(int left);
    void placeChrAtStrRight();
    int messageCount() const;
    QByteArray messageLine(int index) const;
    bool startNextLine();
    void takeNextFlyingChr();
    void recordLink(int index);

    ScrollHost& m_host;
    Measure m_measure;
    WidthAtLeast m_widthAtLeast;
    bool m_deferMeasure = false;
    bool m_strSizePending = false;
    bool m_chrSizePending = false;
    // Deferred, a character that rises where the line ends waits for the line's width: it
    // stands at left + the width of caption, the line as it was when the character took off.
    struct PendingLeft {
        bool waiting = false;
        int left = 0;
        QByteArray caption;
    };
    PendingLeft m_chrAtStrRight;
    const MessageList* m_list = nullptr;
    QRect m_panel;
    bool m_lineTaken = false;
    bool m_lineRestart = false; // a reload asks for line 0 at the next line change
    bool m_holdingLine = false; // the line being built is read from m_heldLine
    QByteArray m_heldLine;
    QString m_lineLink;
};
