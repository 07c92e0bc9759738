// The window's side of the scroll engine: the tick, which steps the ScrollEngine and copies its
// labels onto the widgets (a label that only changes place, the moving line or the flying
// character, takes its pixels along, so a tick paints what its move uncovers), the reset and
// the mode commands. The engine keeps no copy of the message list; it reads the line it needs
// each time, so edits show at once.
//
// Every tick runs on the GUI thread (the scroll timer hands its ticks over), so a tick is one
// unit between GUI events and may switch timers without waiting for anything.

#include "window/pimmain.h"

#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "engine/messagelist.h"
#include "settings/inisettings.h"
#include "types/font.h"
#include "widgets/application.h"
#include "widgets/directstrip.h"
#include "widgets/panel.h"
#include "widgets/sightwatch.h"
#include "widgets/speedbutton.h"
#include "window/pimmain_hover.h"

#include <QAction>
#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The reset must not process waiting events when a tick runs it (the random switch).
int tickDepth = 0;

struct TickScope {
    TickScope() { ++tickDepth; }
    ~TickScope() { --tickDepth; }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;
};

// A transparent label without a caption (the string line before its first character joins).
bool drawsNothing(const QWidget* widget)
{
    const auto* label = dynamic_cast<const THSLabel*>(widget);
    return label && label->Transparent() && label->Caption().isEmpty();
}

// Whether nothing but the panel's flat colour lies under the area in the label's place: no
// bevel and no other label (the one being placed aside), and a whole device pixel ratio (at a
// fractional one a tile's place, and a fill's edge, are rounded anew at each place).
bool onlyPanelColourUnder(const QRect& area, const THSLabel* label, const TPanel* panel)
{
    const qreal ratio = label->devicePixelRatioF();
    if (!label->isVisible() || panel->ClientRect() != panel->rect() || ratio != std::floor(ratio))
        return false;
    for (const QObject* child : panel->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling && sibling != label && sibling->isVisible()
            && sibling->geometry().intersects(area) && !drawsNothing(sibling))
            return false;
    }
    return true;
}

// Whether a label that only changes place may shift its pixels instead of being painted again:
// that is exact while under its old and new place lies nothing but the panel's flat colour, so
// that its pixels there are its own.
bool canShift(const QRect& next, const THSLabel* label, const TPanel* panel)
{
    return next.size() == label->size()
        && onlyPanelColourUnder(next | label->geometry(), label, panel);
}

// For the tick's own paint, a transparent label that lies over the panel's flat colour alone
// paints that colour itself, so that Qt paints no panel behind what the label paints anew (the
// column that a move of a long line brings into view). Any other paint, an exposure or a new
// panel colour among them, draws the labels as they are.
class TickBackdrops {
public:
    TickBackdrops(THSLabel* str, THSLabel* chr, const TPanel* panel) : m_labels {str, chr}
    {
        for (THSLabel* label : m_labels) {
            if (label->Transparent() && onlyPanelColourUnder(label->geometry(), label, panel))
                label->SetBackdrop(ColorToRGB(panel->Color()));
        }
    }
    ~TickBackdrops()
    {
        for (THSLabel* label : m_labels)
            label->SetBackdrop(QColor());
    }
    TickBackdrops(const TickBackdrops&) = delete;
    TickBackdrops& operator=(const TickBackdrops&) = delete;

private:
    THSLabel* m_labels[2];
};

} // namespace

// The caption first: the measure has normally given it to the label already. A label that only
// changes place is drawn straight onto the window where it can be, else shifted the Qt way;
// whatever Qt moves itself must find its pixels current. True when that left Qt nothing to paint.
bool TFormPimMain::ShowEngineLabel(const EngineLabel& from, THSLabel* to, bool mayShift)
{
    const bool sameCaption = to->Caption() == from.Caption;
    to->SetCaption(from.Caption);
    if (to->geometry() == from.Rect)
        return sameCaption;
    if (mayShift && canShift(from.Rect, to, PanelMsg)) {
        // Only a transparent label: Qt repaints an opaque one only where the label itself is
        // marked, so any repaint of the panel would show what its backing store kept of it.
        if (Direct && Direct->OnX11() && to->Transparent()) {
            const QColor backdrop = ColorToRGB(PanelMsg->Color());
            const LabelLooks looks {to->Caption(),   to->size(),    to->Font(),
                                    to->Lettering(), to->Color(),   to->Transparent(),
                                    to->Enabled(),   backdrop.rgb()};
            if (Direct->Shift(to, from.Rect.topLeft(), backdrop,
                              m_labelLooks.For(to == LabelMsgStr ? 0 : 1, looks)))
                return sameCaption;
        }
        if (Direct)
            Direct->Resync();
        to->ShiftTo(from.Rect.topLeft());
        return false;
    }
    if (Direct)
        Direct->Resync();
    to->SetBounds(from.Rect.x(), from.Rect.y(), from.Rect.width(), from.Rect.height());
    return false;
}

void TFormPimMain::SeedRandom(std::uint32_t seed)
{
    ScrollEngine::SeedRandom(seed);
}

void TFormPimMain::SetMessageList(std::unique_ptr<MessageList> list)
{
    m_messages = std::move(list);
    Engine.SetMessageList(m_messages.get());
}

QSize TFormPimMain::MeasureCaption(EngineLabelId label, const QByteArray& caption)
{
    THSLabel* const shown = label == EngineLabelId::Str ? LabelMsgStr : LabelMsgChr;
    // Unseen, the label only measures: it takes the caption (and its size) when seen again.
    if (Sight && !Sight->Seen())
        return shown->CaptionSize(caption);
    if (!GrowStraight(shown, caption))
        shown->SetCaption(caption);
    return shown->size();
}

// A caption that grows at its end (a character revealed) has what changed drawn straight onto
// the window where the label grows over the panel's flat colour alone; Qt marks nothing of it.
// The drawing waits until the tick's labels are shown (DrawGrownCaption), so that a tick that
// reveals a space and the character after it draws once. True when the label took the caption.
bool TFormPimMain::GrowStraight(THSLabel* label, const QByteArray& caption)
{
    const QByteArray& before = label->Caption();
    if (!Direct || !Direct->OnX11() || !label->Transparent() || caption.size() <= before.size()
        || !caption.startsWith(before))
        return false;
    // All it may grow over: its row, to the right.
    const QRect reach(label->pos(), QSize(QWIDGETSIZE_MAX - label->x(), label->height()));
    if (!onlyPanelColourUnder(reach, label, PanelMsg) || !Direct->MayDraw(label, reach))
        return false;
    if (m_grownLabel && m_grownLabel != label)
        DrawGrownCaption();
    const QRect place = label->geometry();
    {
        const DirectStrip::Quiet quiet(label);
        label->SetCaption(caption);
    }
    const QRect grown = label->GrownArea();
    if (grown.isEmpty() || !reach.contains(label->geometry())) {
        Direct->MarkForQt(label, QRect(), place);
        return true;
    }
    m_grownLabel = label;
    m_grownPart |= grown;
    return true;
}

void TFormPimMain::DrawGrownCaption()
{
    THSLabel* const label = std::exchange(m_grownLabel, nullptr);
    const QRect part = std::exchange(m_grownPart, QRect()) & (label ? label->rect() : QRect());
    if (part.isEmpty())
        return;
    const auto paint = [label](QPainter& painter, const QRect& area) {
        label->Paint(painter, area);
    };
    // What the tick did since may have put something else under it.
    if (!label->Transparent()
        || !onlyPanelColourUnder(part.translated(label->pos()), label, PanelMsg)
        || !Direct->Draw(label, part, ColorToRGB(PanelMsg->Color()), paint))
        Direct->MarkForQt(label, part, QRect());
}

int TFormPimMain::CaptionWidthAtLeast(EngineLabelId label, const QByteArray& caption) const
{
    return (label == EngineLabelId::Str ? LabelMsgStr : LabelMsgChr)->CaptionWidthAtLeast(caption);
}

void TFormPimMain::ShowEngineLabels(bool mayShift)
{
    // Nobody would see it: the engine has moved on, and the labels follow once seen again.
    if (Sight && !Sight->Seen()) {
        DrawGrownCaption();
        return;
    }
    Engine.MeasurePending();
    // The captions have grown as far as they will this tick; what moves the Qt way below finds
    // their new cells drawn.
    DrawGrownCaption();
    const bool strDone = ShowEngineLabel(Engine.LabelMsgStr, LabelMsgStr, mayShift);
    const bool chrDone = ShowEngineLabel(Engine.LabelMsgChr, LabelMsgChr, mayShift);
    m_leftQtNothing = strDone && chrDone;
    if (LabelMsgChr->isHidden() == Engine.LabelMsgChr.Visible) {
        LabelMsgChr->setVisible(Engine.LabelMsgChr.Visible);
        m_leftQtNothing = false;
    }
    // What was drawn straight onto the window since the tick began goes in one write.
    if (Direct)
        Direct->Flush();
}

void TFormPimMain::SetMessageFont(const TFont& font)
{
    // What waits for a measure is measured in the font it was set in.
    Engine.MeasurePending();
    LabelMsgStr->SetFont(font);
    LabelMsgChr->SetFont(font);
    Engine.FitLabels();
    ShowEngineLabels();
}

void TFormPimMain::MMTimerScrMsgTimer(QObject* Sender, std::int32_t dwTickCount)
{
    Q_UNUSED(Sender);
    Q_UNUSED(dwTickCount);
    Engine.SetPanel(PanelMsg->geometry());
    const bool unseen = m_catchingUp || (Sight && !Sight->Seen());
    // Sizes that nobody would see wait until a step needs them or the window is seen again.
    Engine.SetMeasureDeferred(unseen);
    const TickScope tick;
    if (!Engine.Tick())
        return;
    // Caught up, the labels and the accessible name follow the engine once, at the end.
    if (m_catchingUp)
        return;
    m_leftQtNothing = false;
    ShowEngineLabels();
    UpdateMsgAccessible();
    // Drawn straight onto the window, the tick has nothing left for Qt to paint.
    if (unseen || m_leftQtNothing)
        return;
    // Painted and flushed now rather than at the next turn of the event loop: the tick's
    // requests then reach the X server in one write, and the loop turns once per tick.
    const TickBackdrops backdrops(LabelMsgStr, LabelMsgChr, PanelMsg);
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void TFormPimMain::SpeedBtnResetClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ResetScroll(true);
}

void TFormPimMain::MatchCharLabel()
{
    LabelMsgChr->SetFont(LabelMsgStr->Font());
    LabelMsgChr->SetShadow(LabelMsgStr->Shadow());
    LabelMsgChr->SetShadowColor(LabelMsgStr->ShadowColor());
    LabelMsgChr->SetShadowdown(LabelMsgStr->Shadowdown());
    LabelMsgChr->SetTransparent(LabelMsgStr->Transparent());
}

void TFormPimMain::ResetScroll(bool ReloadStep)
{
    MMTimerScrMsg->SetEnabled(0);
    if (tickDepth == 0) {
        Application::ProcessMessages();
        // Something handled just now (a pause that ended, a click on Start) may have armed
        // the scroll timer again; the reset ends with it off. The pause timer is switched
        // off by InitLineDelay below.
        MMTimerScrMsg->SetEnabled(0);
    }
    Engine.RandomArmed = false;
    // What waits for a measure is measured in the font it was set in.
    Engine.MeasurePending();

    {
        TFont font(ScreenPixelsPerInch());
        LoadMsgFont(font);
        LabelMsgStr->SetFont(font);
        LabelMsgChr->SetFont(font);
    }

    LabelMsgStr->SetLettering(Load3DLabel());
    LabelMsgChr->SetShadow(LabelMsgStr->Shadow());
    LabelMsgChr->SetShadowColor(LabelMsgStr->ShadowColor());
    LabelMsgChr->SetShadowdown(LabelMsgStr->Shadowdown());
    // The character modes show the flying character in the string label's looks.
    if (Engine.ScrMode == 1 || Engine.ScrMode == 4)
        MatchCharLabel();
    // A new font sizes both labels anew.
    Engine.FitLabels();

    InitLineDelay();

    if (ReloadStep) {
        Engine.ScrStep = std::clamp(ReadSCRINTDOT(), 1, 100);
        SetSpeedHints();
    }

    Engine.SetPanel(PanelMsg->geometry());
    Engine.RewindLines();
    Engine.SetupScrMode();
    ShowEngineLabels();

    SpeedBtnReset->setEnabled(false);
    SpeedBtnStartStop->SetCaption(QStringLiteral("S&TART"));
    CheckStepBounds();
    Application::SetTitle(SavedTitle);
    UpdateMsgAccessible();
    Pointer->Sync();
}

// The five fixed modes: the mode and its menu item, then the display restarted in it; the
// choice is written afterwards, so a refused write still leaves the mode chosen.
void TFormPimMain::ChooseFixedMode(std::int32_t mode, QAction* item)
{
    Engine.ScrMode = mode;
    Engine.RandomMode = false;
    item->setChecked(true);
    ChangeScrMode();
    WriteSCRMODE(Engine.ScrMode);
    WriteSCRRDM(0);
}

void TFormPimMain::ItemScrH1Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    ChooseFixedMode(0, ItemScrH1);
}

void TFormPimMain::ItemScrH2Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    ChooseFixedMode(1, ItemScrH2);
}

void TFormPimMain::ItemScrH3Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    ChooseFixedMode(2, ItemScrH3);
}

void TFormPimMain::ItemScrV1Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    ChooseFixedMode(3, ItemScrV1);
}

void TFormPimMain::ItemScrV2Click(QObject* Sender)
{
    Q_UNUSED(Sender);
    ChooseFixedMode(4, ItemScrV2);
}

void TFormPimMain::ItemScrRandomClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ItemScrRandom->setChecked(true);
    Engine.RandomMode = true;
    ChangeScrMode();
    // ScrMode keeps its value until the first draw, so SCRMODE is not written.
    WriteSCRRDM(1);
}

void TFormPimMain::ChangeScrMode()
{
    const bool running = SpeedBtnStartStop->Caption() == QStringLiteral("S&TOP");
    SpeedBtnResetClick(this);
    if (running)
        SpeedBtnStartStopClic(this);
}

void TFormPimMain::BeginMessageReload()
{
    // Unseen, the ticks due so far come first: they would have shown the text as it was.
    if (MMTimerScrMsg->Held())
        RunDueTicks();
    Engine.BeginMessageReload();
}

void TFormPimMain::RestartRandomDisplay()
{
    ResetScroll(false);
    SpeedBtnStartStopClic(this);
}
