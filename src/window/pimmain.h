// TFormPimMain: the main window. A borderless, resizable strip with an optional button bar on
// top and a framed message panel below it, in which the scroll engine moves the lines of the
// message list, paced by the scroll timer, the speed step and the pause between lines. The
// window draws its own sizing frame around the client area that holds the controls.
//
// The class is split over several files: pimmain_make.cpp (the controls as designed),
// pimmain.cpp (layout, start-up and shutdown, the popup menu's window commands),
// pimmain_engine.cpp (the tick, the reset and the mode commands around the ScrollEngine) and
// pimmain_pacing.cpp (speed buttons, arming the scroll timer and the pause between lines). Every
// handler and field keeps its given name; they are public so that the settings dialog and the tests
// can drive them as the user would.
#pragma once

#include "engine/messagelist.h"
#include "engine/scrollengine.h"
#include "types/colors.h"
#include "window/labellooks.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QUrl;
class PointerControls;
class DirectStrip;
class SightWatch;
class TMMTimer;
class TFont;
class TPanel;
class THSLabel;
class TSpeedButton;
class TTimer;

class TFormPimMain : public QWidget, public ScrollHost {
    Q_OBJECT
public:
    explicit TFormPimMain(QWidget* parent = nullptr);
    ~TFormPimMain() override;

    // The start message, posted to the window itself by FormShow when ATRUN is 1.
    static constexpr int WM_START = 1025;

    // The sizing frame around the client area, drawn by the window itself: the window's
    // geometry and size are the outer ones, the controls lie in the client area.
    static constexpr int FrameWidth = 4;
    QWidget* ClientArea() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);

    // The window's own background colour.
    TColor Color() const;
    void SetColor(TColor color);

    // Controls.
    TPanel* PanelTop = nullptr;
    TSpeedButton* SpeedBtnStartStop = nullptr;
    TSpeedButton* SpeedBtnReset = nullptr;
    TSpeedButton* SpeedBtnUp = nullptr;
    TSpeedButton* SpeedBtnDown = nullptr;
    TPanel* PanelMsgBase = nullptr;
    TPanel* PanelMsg = nullptr;
    THSLabel* LabelMsgStr = nullptr;
    THSLabel* LabelMsgChr = nullptr;
    TMMTimer* MMTimerScrMsg = nullptr;
    TTimer* TimerUpDn = nullptr;
    TTimer* TimerLineDelay = nullptr;

    QMenu* PopupMenu1 = nullptr;
    QAction* ItemNormal = nullptr;
    QAction* ItemMin = nullptr;
    QAction* ItemSatyOnTop = nullptr;
    QAction* ItemDispBtn = nullptr;
    QAction* ItemScrStartStop = nullptr;
    QAction* ItemScrReset = nullptr;
    QAction* ItemOpenLink = nullptr;
    QAction* ItemScrH1 = nullptr;
    QAction* ItemScrH2 = nullptr;
    QAction* ItemScrH3 = nullptr;
    QAction* ItemScrV1 = nullptr;
    QAction* ItemScrV2 = nullptr;
    QAction* ItemScrRandom = nullptr;
    QAction* ItemSet = nullptr;
    QAction* ItemVer = nullptr;
    QAction* ItemExit = nullptr;
    QActionGroup* ModeGroup = nullptr;
    // The pointer resting on the message panel and the mouse wheel (pimmain_hover.h).
    PointerControls* Pointer = nullptr;
    // Whether anyone can see the message panel: while nobody can (minimised, covered, no
    // area), the labels are not moved and the panel paints nothing (widgets/sightwatch.h).
    SightWatch* Sight = nullptr;
    // On X11, a label that only moves is drawn straight onto the window (widgets/directstrip.h).
    DirectStrip* Direct = nullptr;

    // The scroll engine: its state and its labels, which the window copies onto LabelMsgStr
    // and LabelMsgChr after every step.
    ScrollEngine Engine;
    // The lines shown, read by the engine; handed over at start-up.
    void SetMessageList(std::unique_ptr<MessageList> list);

    // Fields of the window and the pacing.
    QString SavedTitle;
    bool RepeatDown = false;
    std::int32_t RepeatCount = 0;

    // Start-up and shutdown.
    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);
    void FormDestroy(QObject* Sender);
    void ItemExitClick(QObject* Sender);

    // Window commands and layout.
    void FormResize(QObject* Sender);
    void FormDblClick(QObject* Sender);
    void PopupMenu1Popup(QObject* Sender);
    void SpeedBtnStartStopClic(QObject* Sender);
    void ItemScrStartStopClick(QObject* Sender);
    void ItemScrResetClick(QObject* Sender);
    void ItemNormalClick(QObject* Sender);
    void ItemMinClick(QObject* Sender);
    void ItemSatyOnTopClick(QObject* Sender);
    void ItemDispBtnClick(QObject* Sender);
    void ItemSetClick(QObject* Sender);
    void ItemVerClick(QObject* Sender);
    // Opens the link of the line on display (a feed's item) in the user's browser; only an
    // http or https address is ever opened (pimmain_link.cpp).
    void ItemOpenLinkClick(QObject* Sender);
    // Tests see the address that would be opened instead; unset, the desktop opens it.
    static std::function<void(const QUrl& link)> OpenLinkAnswer;
    // The item stands in the menu, after the display's own commands, only while the display
    // shows feeds: with the message file alone the menu is as it always was.
    void ShowOpenLinkItem(bool shown);
    void ArrangeControls();
    // A file dropped on the window (only the first of several), loaded by its whole path.
    void DropFile(const QString& path);

    // Scroll engine.
    void MMTimerScrMsgTimer(QObject* Sender, std::int32_t dwTickCount);
    void SpeedBtnResetClick(QObject* Sender);
    void ResetScroll(bool ReloadStep);
    void ItemScrH1Click(QObject* Sender);
    void ItemScrH2Click(QObject* Sender);
    void ItemScrH3Click(QObject* Sender);
    void ItemScrV1Click(QObject* Sender);
    void ItemScrV2Click(QObject* Sender);
    void ItemScrRandomClick(QObject* Sender);
    void ChangeScrMode();
    // The random generator is seeded once per run from the system; tests fix the seed.
    static void SeedRandom(std::uint32_t seed);
    // The message list is about to be replaced by a followed file's new text: the line being
    // shown is finished as it was, and the next line taken is the new text's first.
    void BeginMessageReload();
    // The engine's labels onto the widgets: captions, then places and sizes, then visibility;
    // with mayShift a label that only moves carries its pixels along.
    void ShowEngineLabels(bool mayShift = true);
    // The font of both message labels, chosen while the display may run: the engine takes the
    // sizes the labels now have, so the next tick does not cut them back to the old ones.
    void SetMessageFont(const TFont& font);

    // Pacing.
    void SpeedBtnUpClick(QObject* Sender);
    void SpeedBtnDownClick(QObject* Sender);
    void TimerUpDnTimer(QObject* Sender);
    void TimerLineDelayTimer(QObject* Sender);
    void SpeedBtnUpMouseDown(QObject* Sender);
    void SpeedBtnDownMouseDown(QObject* Sender);
    void SpeedBtnUpMouseUp(QObject* Sender);
    void SpeedBtnDownMouseUp(QObject* Sender);
    void SpeedBtnUpMouseMove(QObject* Sender, int X, int Y);
    void SpeedBtnDownMouseMove(QObject* Sender, int X, int Y);
    void CheckStepBounds();
    void StartScrTimer();
    void StopScrTimer();
    void InitLineDelay();
    void PauseLineDelay();
    void ResumeLineDelay();
    // Nobody can see the panel: neither the scroll timer nor the pause timer wakes the
    // program; their ticks wait.
    void HoldTicks();
    // Seen again: the ticks that fell due meanwhile run at once, earliest first and each as if
    // it had come on time, without painting; then both timers go on. At most MaxCatchUpTicks
    // run (83 minutes at the shortest period, a fraction of a second's work): a ticker out of
    // sight for longer goes on from there and drops the rest, as a late timer drops ticks.
    void CatchUpTicks();
    // The ticks due by now run, and the timers stay held (before a change from outside while
    // unseen, so that what came before it is shown as it was).
    void RunDueTicks();
    static constexpr int MaxCatchUpTicks = 500000;

    // What the engine asks of the window.
    void BeginLinePause() override;
    void RestartRandomDisplay() override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The constructor's steps, in this order (pimmain_make.cpp).
    void MakeClientArea();
    void MakeButtonBar();
    void MakeMessagePanel();
    void MakeTimers();
    void MakePopupMenu();
    void ConnectPopupMenu();
    // "記事を開く" is there for a line with a link that may be opened.
    void EnableOpenLink();
    // The size a label takes for a caption: the caption is given to the label that shows it,
    // which lays it out once for both the measure and the drawing (unseen, it only measures).
    QSize MeasureCaption(EngineLabelId label, const QByteArray& caption);
    // A width the caption takes at least, from what the label measured before.
    int CaptionWidthAtLeast(EngineLabelId label, const QByteArray& caption) const;
    // One engine label onto its widget (the caption, then place and size): true when that was
    // drawn straight onto the window (or nothing changed), leaving Qt nothing to paint.
    bool ShowEngineLabel(const EngineLabel& from, THSLabel* to, bool mayShift);
    bool GrowStraight(THSLabel* label, const QByteArray& caption);
    void DrawGrownCaption();
    // The character label takes the string label's looks: font, shadow and transparency.
    void MatchCharLabel();
    void SetSpeedHints();
    void ChooseFixedMode(std::int32_t mode, QAction* item);
    // Gives the message panel's accessible name the line on display once a new line has been
    // taken (pimmain_access.cpp); the end of every tick and reset calls it.
    void UpdateMsgAccessible();
    // Says once a run that the window manager cannot keep the window above others; from the
    // menu also beside the window, where the user looks.
    void SayCannotKeepAbove(bool fromMenu);
    QWidget* m_client = nullptr;
    std::unique_ptr<MessageList> m_messages;
    TColor m_color = clBtnFace;
    bool m_shown = false;
    bool m_inFormShow = false;
    bool m_closeRequested = false;
    bool m_destroyed = false;
    bool m_saidCannotKeepAbove = false;
    bool m_catchingUp = false; // ticks that fell due while unseen are running
    LabelLooksSerials m_labelLooks; // what each message label draws, for Direct's pictures
    bool m_leftQtNothing = false; // the last ShowEngineLabels left Qt nothing to paint
    THSLabel* m_grownLabel = nullptr; // a caption grown straight, waiting to be drawn
    QRect m_grownPart; // what of it, in its coordinates
};

extern TFormPimMain* FormPimMain;
