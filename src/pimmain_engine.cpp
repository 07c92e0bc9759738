// The scroll engine of the main window: the tick, the five ways of moving a line, the reset
// and the mode commands. The engine keeps no copy of the message list; it reads the line it
// needs from the settings dialog each time, so edits show at once.
//
// Every tick runs on the GUI thread (the scroll timer hands its ticks over), so a tick is one
// unit between GUI events and may switch timers without waiting for anything.

#include "pimmain.h"

#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/pimset.h"
#include "pimmain_hover.h"
#include "settings/inisettings.h"
#include "text/sjis.h"
#include "types/font.h"
#include "widgets/application.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"

#include <QAction>
#include <algorithm>
#include <random>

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

// The reset must not process waiting events when a tick runs it (the random switch).
int tickDepth = 0;

struct TickScope {
    TickScope() { ++tickDepth; }
    ~TickScope() { --tickDepth; }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;
};

// The half-width space and the full-width one (0x81 0x40) never travel.
bool isSpace(const QByteArray& chr)
{
    return chr == " " || chr == "\x81\x40";
}

bool isSpaceOrEmpty(const QByteArray& chr)
{
    return chr.isEmpty() || isSpace(chr);
}

// The panel's edges as the engine compares them: PanelMsg's position in its frame, used
// unchanged although the labels' coordinates are PanelMsg's own client coordinates.
struct PanelEdges {
    int left, top, right, bottom;
};

PanelEdges panelEdges(const QWidget* panel)
{
    const int left = panel->x();
    const int top = panel->y();
    return {left, top, left + panel->width(), top + panel->height()};
}

int rightOf(const THSLabel* label)
{
    return label->Left() + label->Width();
}

} // namespace

void TFormPimMain::SeedRandom(std::uint32_t seed)
{
    randomGenerator().seed(seed);
}

void TFormPimMain::MMTimerScrMsgTimer(QObject* Sender, std::int32_t dwTickCount)
{
    Q_UNUSED(Sender);
    Q_UNUSED(dwTickCount);
    // A window squeezed until the message panel has no area shows nothing; nothing moves
    // until it has room again.
    if (PanelMsg->width() <= 0 || PanelMsg->height() <= 0)
        return;
    const TickScope tick;
    if (RandomMode && RandomModeSwitch())
        return;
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
    UpdateMsgAccessible();
}

void TFormPimMain::SpeedBtnResetClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ResetScroll(true);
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
    RandomArmed = false;

    {
        TFont font(ScreenPixelsPerInch());
        LoadMsgFont(font);
        LabelMsgStr->SetFont(font);
        LabelMsgChr->SetFont(font);
    }

    Load3DLabel(*LabelMsgStr);
    LabelMsgChr->SetShadow(LabelMsgStr->Shadow());
    LabelMsgChr->SetShadowColor(LabelMsgStr->ShadowColor());
    LabelMsgChr->SetShadowdown(LabelMsgStr->Shadowdown());

    InitLineDelay();

    if (ReloadStep) {
        ScrStep = std::clamp(ReadSCRINTDOT(), 1, 100);
        SetSpeedHints();
    }

    RewindLines();
    SetupScrMode();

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
    ScrMode = mode;
    RandomMode = false;
    item->setChecked(true);
    ChangeScrMode();
    WriteSCRMODE(ScrMode);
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
    RandomMode = true;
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
    // A second reload before the line change keeps the line first held: that is the one shown.
    if (!m_holdingLine && FormPimSet) {
        m_heldLine = FormPimSet->MessageLine(LineIndex);
        m_holdingLine = true;
    }
    m_lineRestart = true;
}

// At a line change after a reload the list starts again from its first line.
bool TFormPimMain::TakeLineRestart()
{
    if (!m_lineRestart)
        return false;
    m_lineRestart = false;
    m_holdingLine = false;
    m_heldLine.clear();
    LineIndex = 0;
    return true;
}

QByteArray TFormPimMain::ReadNextLine()
{
    m_msgLineTaken = true;
    TakeLineRestart();
    const int count = FormPimSet->MessageCount();
    if (count == 0)
        return {};
    QByteArray line = FormPimSet->MessageLine(LineIndex);
    ++LineIndex;
    if (LineIndex >= count)
        LineIndex = 0;
    return line;
}

QByteArray TFormPimMain::ReadCurLine()
{
    if (FormPimSet->MessageCount() == 0)
        return {};
    return FormPimSet->MessageLine(LineIndex);
}

QByteArray TFormPimMain::ReadNextChr()
{
    const CharAtResult next
        = CharAt(m_holdingLine ? m_heldLine : FormPimSet->MessageLine(LineIndex), BytePos);
    if (!next.chr.isEmpty()) {
        BytePos += next.length;
        ++ChrShown;
    }
    return next.chr;
}

void TFormPimMain::RewindLines()
{
    const PanelEdges panel = panelEdges(PanelMsg);
    TakeLineRestart();
    LineIndex = 0;
    LabelMsgStr->SetTop(panel.top);
    LabelMsgStr->SetLeft(panel.left);
    LabelMsgStr->SetCaption(ReadNextLine());
}

void TFormPimMain::SetupScrMode()
{
    const PanelEdges panel = panelEdges(PanelMsg);
    switch (ScrMode) {
    case 0:
    case 3:
        LabelMsgChr->setVisible(false);
        break;
    case 1:
    case 4:
        LabelMsgStr->SetCaption({});
        LabelMsgChr->SetFont(LabelMsgStr->Font());
        LabelMsgChr->SetShadow(LabelMsgStr->Shadow());
        LabelMsgChr->SetShadowColor(LabelMsgStr->ShadowColor());
        LabelMsgChr->SetShadowdown(LabelMsgStr->Shadowdown());
        LabelMsgChr->SetTransparent(LabelMsgStr->Transparent());
        if (ScrMode == 1) {
            LabelMsgChr->SetTop(LabelMsgStr->Top());
            LabelMsgChr->SetLeft(panel.right);
        } else {
            LabelMsgChr->SetTop(panel.bottom);
            LabelMsgChr->SetLeft(LabelMsgStr->Left());
        }
        LineIndex = 0;
        BytePos = 1;
        ChrShown = 0;
        LabelMsgChr->SetCaption(ReadNextChr());
        if (isSpace(LabelMsgChr->Caption())) {
            if (ScrMode == 1)
                LabelMsgChr->SetLeft(panel.left);
            else
                LabelMsgChr->SetTop(panel.top);
        }
        ChrCount = CountChars(ReadCurLine());
        LabelMsgChr->setVisible(true);
        break;
    case 2:
        LabelMsgChr->setVisible(false);
        LabelMsgStr->SetCaption({});
        LineIndex = 0;
        BytePos = 1;
        ChrShown = 0;
        ChrCount = CountChars(ReadCurLine());
        break;
    default:
        break;
    }
}

// Modes 0 and 3: the line moves out; once it is gone the next one enters at the far edge.
void TFormPimMain::ScrollHorzStr()
{
    const PanelEdges panel = panelEdges(PanelMsg);
    if (LabelMsgStr->Caption().isEmpty()) {
        // An empty caption measures one space; an empty line must pass in one tick.
        LabelMsgStr->SetLeft(panel.left);
        LabelMsgStr->SetWidth(0);
    }
    LabelMsgStr->SetLeft(LabelMsgStr->Left() - ScrStep);
    if (rightOf(LabelMsgStr) < panel.left && !RandomPassEnd(false)) {
        LabelMsgStr->SetLeft(panel.right);
        LabelMsgStr->SetCaption(ReadNextLine());
    }
}

void TFormPimMain::ScrollVertStr()
{
    const PanelEdges panel = panelEdges(PanelMsg);
    if (LabelMsgStr->Caption().isEmpty()) {
        LabelMsgStr->SetTop(panel.top);
        LabelMsgStr->SetHeight(0);
    }
    LabelMsgStr->SetTop(LabelMsgStr->Top() - ScrStep);
    if (LabelMsgStr->Top() + LabelMsgStr->Height() < panel.top && !RandomPassEnd(false)) {
        LabelMsgStr->SetTop(panel.bottom);
        LabelMsgStr->SetCaption(ReadNextLine());
    }
}

// The first step of every tick of the character modes: a line that ended since the last
// tick makes way for the next one. Returns false when the tick must end here.
static bool startNextLine(TFormPimMain* form)
{
    if (!form->TakeLineEnd())
        return true;
    if (form->RandomPassEnd(true))
        return false;
    // After a reload the new text's first line is next; otherwise the one after this.
    if (!form->TakeLineRestart())
        form->ReadNextLine();
    const QByteArray text = form->ReadCurLine();
    form->ChrCount = CountChars(text);
    form->ChrShown = 0;
    form->BytePos = 1;
    form->LabelMsgStr->SetCaption({});
    if (form->ScrMode == 1) {
        form->LabelMsgChr->SetCaption(form->ReadNextChr());
    } else if (form->ScrMode == 4) {
        form->LabelMsgChr->SetLeft(form->LabelMsgStr->Left());
        form->LabelMsgChr->SetCaption(form->ReadNextChr());
    }
    return true;
}

void TFormPimMain::ScrollHorzChr()
{
    if (!startNextLine(this))
        return;
    // The flying character's position is worked out first and set once: a character that
    // joins moves straight back to the right edge, and the window repaints only what changed.
    int left = isSpaceOrEmpty(LabelMsgChr->Caption()) ? rightOf(LabelMsgStr) : LabelMsgChr->Left();
    left -= ScrStep;
    if (rightOf(LabelMsgStr) < left) {
        LabelMsgChr->SetLeft(left);
        return;
    }
    LabelMsgStr->SetCaption(LabelMsgStr->Caption() + LabelMsgChr->Caption());
    LabelMsgChr->SetLeft(panelEdges(PanelMsg).right);
    if (ChrShown == ChrCount) {
        // The character label keeps its caption, out of sight beyond the right edge.
        EndOfLine();
        return;
    }
    LabelMsgChr->SetCaption(ReadNextChr());
    if (LabelMsgChr->Caption().isEmpty())
        EndOfLine(); // the line was shortened while it was being built
}

void TFormPimMain::ScrollVertChr()
{
    if (!startNextLine(this))
        return;
    // As in the horizontal mode, the rising character is set once a tick.
    int top = isSpaceOrEmpty(LabelMsgChr->Caption()) ? LabelMsgStr->Top() : LabelMsgChr->Top();
    top -= ScrStep;
    if (LabelMsgStr->Top() < top) {
        LabelMsgChr->SetTop(top);
        return;
    }
    LabelMsgStr->SetCaption(LabelMsgStr->Caption() + LabelMsgChr->Caption());
    // The next character rises where it will join.
    LabelMsgChr->SetBounds(rightOf(LabelMsgStr), panelEdges(PanelMsg).bottom, LabelMsgChr->Width(),
                           LabelMsgChr->Height());
    if (ChrShown == ChrCount) {
        EndOfLine();
        return;
    }
    LabelMsgChr->SetCaption(ReadNextChr());
    if (LabelMsgChr->Caption().isEmpty())
        EndOfLine(); // the line was shortened while it was being built
}

void TFormPimMain::ShowChrByChr()
{
    if (!startNextLine(this))
        return;
    // Spaces are revealed together with the character after them. The loop ends at the
    // line's end, where ReadNextChr gives an empty character.
    QByteArray chr = ReadNextChr();
    LabelMsgStr->SetCaption(LabelMsgStr->Caption() + chr);
    while (isSpace(chr)) {
        chr = ReadNextChr();
        LabelMsgStr->SetCaption(LabelMsgStr->Caption() + chr);
    }
    // A line changed while it is shown may run out before ChrCount, or pass it.
    if (ChrShown >= ChrCount || chr.isEmpty())
        EndOfLine();
}

bool TFormPimMain::RandomModeSwitch()
{
    if (RandomArmed)
        return false;
    // An empty list keeps the current mode until lines arrive.
    if (FormPimSet->MessageCount() == 0)
        return false;
    const std::int32_t previous = ScrMode;
    ScrMode = drawMode();
    if (ScrMode == previous)
        ScrMode = drawMode();
    // The step set with the speed buttons survives the switch.
    ResetScroll(false);
    SpeedBtnStartStopClic(this);
    RandomArmed = true;
    return true;
}

bool TFormPimMain::RandomPassEnd(bool LastLine)
{
    if (!RandomArmed)
        return false;
    const int count = FormPimSet->MessageCount();
    if (count == 0)
        return false;
    const std::int32_t target = LastLine ? count - 1 : 0;
    if (LineIndex != target)
        return false;
    RandomArmed = false;
    return true;
}
