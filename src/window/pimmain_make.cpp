// The main window's make-up: the controls as designed, built in named steps (the client area
// inside the sizing frame, the button bar, the message panel, the timers, the popup menu), with
// their handlers connected.

#include "window/pimmain.h"

#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "types/font.h"
#include "widgets/accessibleticker.h"
#include "widgets/application.h"
#include "widgets/borderless.h"
#include "widgets/directstrip.h"
#include "widgets/icon.h"
#include "widgets/panel.h"
#include "widgets/sightwatch.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"
#include "window/pimmain_hover.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {

// The arrow glyph of a speed button: white (the transparent colour) with a black triangle
// whose rows 5 to 12 hold 2, 4, ..., 14, 14 black pixels, centred; Down turns it upside down.
QImage arrowGlyph(bool up)
{
    static constexpr int widths[] = {2, 4, 6, 8, 10, 12, 14, 14};
    QImage glyph(16, 16, QImage::Format_RGB32);
    glyph.fill(Qt::white);
    for (int i = 0; i < 8; ++i) {
        // For i = 0 the up arrow gets its 2-pixel tip in row 5 and its last row is 12; the down
        // arrow has the tip in row 12 and is filled upwards to row 5. Both glyphs so cover the
        // same rows and sit level on their buttons.
        const int row = up ? 5 + i : 12 - i;
        // The widths are even, so the margins come out equal: a width of 2 starts at column 7, a
        // width of 14 at column 1.
        const int left = (16 - widths[i]) / 2;
        for (int x = left; x < left + widths[i]; ++x)
            glyph.setPixel(x, row, qRgb(0, 0, 0));
    }
    return glyph;
}

// Calls a member handler when the item is triggered. The form is passed twice, as the object and
// as the Sender argument, so a handler cannot tell from Sender which item was chosen. As the
// context object of the connection the form also ends it when it is destroyed.
template<typename Handler> void onTriggered(TFormPimMain* form, QAction* item, Handler handler)
{
    QObject::connect(item, &QAction::triggered, form,
                     [form, handler] { Application::Guard([&] { (form->*handler)(form); }); });
}

// The two check items toggle their check themselves; the check that the menu has already
// toggled is put back first.
template<typename Handler> void onCheckTriggered(TFormPimMain* form, QAction* item, Handler handler)
{
    QObject::connect(item, &QAction::triggered, form, [form, item, handler](bool checked) {
        // Clicking an unchecked item arrives here with checked = true; setting it back to false
        // lets the handler see the state from before the click. setChecked does not emit
        // triggered, so this lambda is not entered again.
        item->setChecked(!checked);
        Application::Guard([&] { (form->*handler)(form); });
    });
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

void addSeparator(QMenu* menu, const char* name)
{
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

} // namespace

// Engine is constructed before the body has made a single control, and its callbacks reach the
// window through this. In the body the order matters: the two panels are children of m_client,
// ConnectPopupMenu needs the actions of MakePopupMenu, and FormCreate comes last, when the
// controls, timers and connections are there.
TFormPimMain::TFormPimMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      Engine(*this, [this](EngineLabelId label, const QByteArray& caption) {
          return MeasureCaption(label, caption);
      })
{
    Engine.SetWidthAtLeast([this](EngineLabelId label, const QByteArray& caption) {
        return CaptionWidthAtLeast(label, caption);
    });
    MakeClientArea();
    MakeButtonBar();
    MakeMessagePanel();
    MakeTimers();
    MakePopupMenu();
    ConnectPopupMenu();
    new BorderlessFrame(this, m_client, FrameWidth);
    // PointerTargets is passed by value, so the pointers are taken as they are at this moment: the
    // buttons, the panel, the timers and the menu have to be made before. The designated
    // initialisers must keep the order in which the struct declares its fields. A wheel step goes
    // through the same click handlers as the buttons, so the limits of 1 and 100 hold for it too.
    Pointer = new PointerControls({
        .window = this,
        .messagePanel = PanelMsg,
        .popupMenu = PopupMenu1,
        .startStop = SpeedBtnStartStop,
        .faster = SpeedBtnUp,
        .slower = SpeedBtnDown,
        .scrollTimer = MMTimerScrMsg,
        .pauseTimer = TimerLineDelay,
        .pauseUnfinished = [this] { return Engine.PauseUnfinished(); },
        .clickFaster = [this] { SpeedBtnUpClick(SpeedBtnUp); },
        .clickSlower = [this] { SpeedBtnDownClick(SpeedBtnDown); },
    });
    // While nobody can see the panel no timer wakes the program; seen again, the ticks that
    // fell due run and the labels catch up. The window then repaints whole once: a shift's own
    // paint would come on top.
    Sight = new SightWatch(this, PanelMsg, [this] {
        CatchUpTicks();
        ShowEngineLabels(false);
    });
    // The counterpart of CatchUpTicks above: HoldTicks holds the scroll timer and the pause timer,
    // CatchUpTicks runs what fell due and then releases both. A timer that is to rest out of sight
    // has to be in both methods.
    Sight->SetGoneFromSight([this] { HoldTicks(); });
    Direct = new DirectStrip(this, PanelMsg, Sight);

    // The first window made becomes the main form; one made later leaves that choice alone.
    if (!Application::MainForm())
        Application::SetMainForm(this);
    FormCreate(this);
}

void TFormPimMain::MakeClientArea()
{
    setObjectName(QStringLiteral("FormPimMain"));
    setWindowTitle(QStringLiteral("Scroll Message"));
    setWindowIcon(ProgramIcon());
    setFont(DesignFont("ＭＳ ゴシック", -17).toQFont());
    // The window system draws no frame: the window draws its own sizing frame around the
    // client area, so its geometry is the outer rectangle, as the placement record keeps it.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    // The frame's resize cursors stop at the client area.
    m_client->setCursor(Qt::ArrowCursor);
    // The outer size is the client area plus the frame on both sides: with a frame of 4, say, 329
    // by 90 becomes 337 by 98, and the client area starts at (4, 4). Both calls must use the same
    // numbers, or the frame gets uneven.
    setGeometry(396, 111, 329 + 2 * FrameWidth, 90 + 2 * FrameWidth);
    m_client->setGeometry(FrameWidth, FrameWidth, 329, 90);
    // The minimum is an outer size, the frame included.
    setMinimumSize(250, 35);
}

void TFormPimMain::MakeButtonBar()
{
    PanelTop = new TPanel(m_client);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->BevelOuter = bvLowered;
    PanelTop->setGeometry(0, 0, 329, 29);

    const QFont buttonFont = DesignFont("Times New Roman", -17, fsBold).toQFont();
    // The bounds are relative to PanelTop. The lambda holds buttonFont by reference and is used
    // within this method alone; the OnClick handlers below outlive the method and therefore
    // capture this instead.
    const auto makeButton = [&](const char* name, QRect bounds, const QString& caption) {
        auto* button = new TSpeedButton(PanelTop);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(bounds);
        button->setFont(buttonFont);
        button->SetCaption(caption);
        return button;
    };
    // START ends at 8 + 114 = 122, where RESET begins; the arrows leave a gap of 5, from 273 to
    // 278. The caption is also state: PointerControls takes "S&TOP" on this button for a running
    // display, so changing the text here or there affects more than its looks.
    SpeedBtnStartStop = makeButton("SpeedBtnStartStop", {8, 2, 114, 25}, QStringLiteral("START"));
    SpeedBtnReset = makeButton("SpeedBtnReset", {122, 2, 61, 25}, QStringLiteral("R&ESET"));
    SpeedBtnUp = makeButton("SpeedBtnUp", {236, 2, 37, 25}, QString());
    // SetSpeedHints replaces the hints of both arrows with texts that carry the current step in
    // brackets, at the latest on the first change of speed.
    SpeedBtnUp->SetHint(tr("ｽｸﾛｰﾙ速度を上げる"));
    SpeedBtnUp->SetGlyph(arrowGlyph(true));
    SpeedBtnDown = makeButton("SpeedBtnDown", {278, 2, 37, 25}, QString());
    SpeedBtnDown->SetHint(tr("ｽｸﾛｰﾙ速度を下げる"));
    SpeedBtnDown->SetGlyph(arrowGlyph(false));

    SpeedBtnStartStop->OnClick = [this](QObject* sender) {
        SpeedBtnStartStopClic(sender);
    };
    SpeedBtnReset->OnClick = [this](QObject* sender) {
        SpeedBtnResetClick(sender);
    };
    SpeedBtnUp->OnClick = [this](QObject* sender) {
        SpeedBtnUpClick(sender);
    };
    // A click changes the speed by one step, while press, release and move run the auto-repeat:
    // the press arms TimerUpDn, the release stops it, and the move handler needs x and y to stop
    // it once the pointer is off the button. The other arrow shares that timer, with RepeatDown
    // telling the direction.
    SpeedBtnUp->OnMouseDown = [this](QObject* sender, int, int) {
        SpeedBtnUpMouseDown(sender);
    };
    SpeedBtnUp->OnMouseUp = [this](QObject* sender, int, int) {
        SpeedBtnUpMouseUp(sender);
    };
    SpeedBtnUp->OnMouseMove = [this](QObject* sender, int x, int y) {
        SpeedBtnUpMouseMove(sender, x, y);
    };
    SpeedBtnDown->OnClick = [this](QObject* sender) {
        SpeedBtnDownClick(sender);
    };
    SpeedBtnDown->OnMouseDown = [this](QObject* sender, int, int) {
        SpeedBtnDownMouseDown(sender);
    };
    SpeedBtnDown->OnMouseUp = [this](QObject* sender, int, int) {
        SpeedBtnDownMouseUp(sender);
    };
    SpeedBtnDown->OnMouseMove = [this](QObject* sender, int x, int y) {
        SpeedBtnDownMouseMove(sender, x, y);
    };
}

void TFormPimMain::MakeMessagePanel()
{
    PanelMsgBase = new TPanel(m_client);
    PanelMsgBase->setObjectName(QStringLiteral("PanelMsgBase"));
    PanelMsgBase->BevelOuter = bvLowered;
    PanelMsgBase->BevelInner = bvNone;
    PanelMsgBase->BevelWidth = 2;
    PanelMsgBase->setGeometry(3, 34, 217, 47);

    PanelMsg = new TPanel(PanelMsgBase);
    PanelMsg->setObjectName(QStringLiteral("PanelMsg"));
    PanelMsg->BevelOuter = bvNone;
    PanelMsg->BevelInner = bvNone;
    // The panel fills its base inside the 2-pixel bevel: 217 - 2 * 2 = 213 wide and 47 - 2 * 2 =
    // 43 high. A change of BevelWidth or of the base's size has to be followed here.
    PanelMsg->setGeometry(2, 2, 213, 43);
    AccessibleTicker::Install(PanelMsg);

    LabelMsgStr = new THSLabel(PanelMsg);
    LabelMsgStr->setObjectName(QStringLiteral("LabelMsgStr"));
    LabelMsgStr->SetFont(DesignFont("ＭＳ ゴシック", -20));
    LabelMsgStr->SetTransparent(true);
    LabelMsgStr->SetLeft(8);
    LabelMsgStr->SetTop(8);

    LabelMsgChr = new THSLabel(PanelMsg);
    LabelMsgChr->setObjectName(QStringLiteral("LabelMsgChr"));
    LabelMsgChr->SetFont(DesignFont("ＭＳ Ｐゴシック", -15));
    LabelMsgChr->SetTransparent(false);
    LabelMsgChr->SetLeft(184);
    LabelMsgChr->SetTop(24);
    LabelMsgChr->hide();

    // The engine starts from the labels as designed.
    Engine.LabelMsgStr.Rect = LabelMsgStr->geometry();
    // Read after the font and the position are set, so that the engine's rectangle agrees with the
    // label on the panel. The same holds for Visible below, which repeats the hide() above.
    Engine.LabelMsgChr.Rect = LabelMsgChr->geometry();
    Engine.LabelMsgChr.Visible = false;
    // This rectangle is relative to PanelMsgBase, so it starts at (2, 2), whereas the label
    // rectangles are relative to PanelMsg itself.
    Engine.SetPanel(PanelMsg->geometry());
}

// Makes the three timers switched off, so that nothing ticks while the window is still being
// built. The intervals given here are starting values that other methods replace before or when
// they switch a timer on.
void TFormPimMain::MakeTimers()
{
    MMTimerScrMsg = new TMMTimer(this);
    MMTimerScrMsg->setObjectName(QStringLiteral("MMTimerScrMsg"));
    MMTimerScrMsg->SetEnabled(0);
    // StartScrTimer sets the interval from the settings before it enables the timer.
    MMTimerScrMsg->SetInterval(150);
    MMTimerScrMsg->SetResolution(150);
    MMTimerScrMsg->SetOnTimer(
        [this](QObject* sender, std::int32_t tickCount) { MMTimerScrMsgTimer(sender, tickCount); });
    MMTimerScrMsg->Loaded();

    TimerUpDn = new TTimer(this);
    TimerUpDn->setObjectName(QStringLiteral("TimerUpDn"));
    TimerUpDn->SetEnabled(false);
    // A press on an arrow button sets 500, and the second repeat shortens it to 55.
    TimerUpDn->SetInterval(1000);
    TimerUpDn->OnTimer = [this](QObject* sender) {
        TimerUpDnTimer(sender);
    };

    TimerLineDelay = new TTimer(this);
    TimerLineDelay->setObjectName(QStringLiteral("TimerLineDelay"));
    TimerLineDelay->SetEnabled(false);
    // InitLineDelay sets the half second. BeginLinePause and ResumeLineDelay switch this timer on
    // without setting an interval, so they rely on InitLineDelay having run.
    TimerLineDelay->SetInterval(0);
    TimerLineDelay->OnTimer = [this](QObject* sender) {
        TimerLineDelayTimer(sender);
    };
}

void TFormPimMain::MakePopupMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ItemNormal = addItem(PopupMenu1, "ItemNormal", tr("元のｻｲｽﾞに戻す(&R)"));
    ItemMin = addItem(PopupMenu1, "ItemMin", tr("最小化(&N)"));
    addSeparator(PopupMenu1, "N5");
    ItemSatyOnTop = addItem(PopupMenu1, "ItemSatyOnTop", tr("常に手前に表示(&F)"));
    ItemSatyOnTop->setCheckable(true);
    ItemDispBtn = addItem(PopupMenu1, "ItemDispBtn", tr("ボタンを表示(&B)"));
    ItemDispBtn->setCheckable(true);
    addSeparator(PopupMenu1, "K1");
    ItemScrStartStop = addItem(PopupMenu1, "ItemScrStartStop", tr("スクロールの？？／？？(&T)"));
    // ShowOpenLinkItem looks for this item and inserts ItemOpenLink right behind it, before the
    // separator N2.
    ItemScrReset = addItem(PopupMenu1, "ItemScrReset", tr("スクロールのリセット(&E)"));
    addSeparator(PopupMenu1, "N2");
    ModeGroup = new QActionGroup(this);
    // Checking one mode unchecks the one before. The group keeps the checks right by itself, which
    // is why these items are connected with onTriggered and not with onCheckTriggered.
    ModeGroup->setExclusive(true);
    const auto addModeItem = [&](const char* name, const QString& caption) {
        QAction* item = addItem(PopupMenu1, name, caption);
        item->setCheckable(true);
        ModeGroup->addAction(item);
        return item;
    };
    ItemScrH1 = addModeItem("ItemScrH1", tr("水平文字列スクロール(&1)"));
    ItemScrH2 = addModeItem("ItemScrH2", tr("水平１文字スクロール(&2)"));
    ItemScrH3 = addModeItem("ItemScrH3", tr("１文字ずつ表示(&3)"));
    ItemScrV1 = addModeItem("ItemScrV1", tr("垂直文字列スクロール(&4)"));
    ItemScrV2 = addModeItem("ItemScrV2", tr("垂直１文字スクロール(&5)"));
    ItemScrRandom = addModeItem("ItemScrRandom", tr("ランダムスクロール(&6)"));
    addSeparator(PopupMenu1, "N4");
    ItemSet = addItem(PopupMenu1, "ItemSet", tr("設定(&O)..."));
    addSeparator(PopupMenu1, "N1");
    ItemVer = addItem(PopupMenu1, "ItemVer", tr("バージョン情報(&A)..."));
    addSeparator(PopupMenu1, "N3");
    ItemExit = addItem(PopupMenu1, "ItemExit", tr("終了(&C)"));
    ItemExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // The shortcut works while the menu is closed, too.
    addAction(ItemExit);
    // In the menu only while the display shows feeds (ShowOpenLinkItem).
    ItemOpenLink = new QAction(tr("記事を開く(&L)"), PopupMenu1);
    // The menu is the parent of this action but does not list it yet. Taking it out of the menu
    // does not delete it, so it can be inserted again, and its connection lasts either way.
    ItemOpenLink->setObjectName(QStringLiteral("ItemOpenLink"));
}

void TFormPimMain::ConnectPopupMenu()
{
    // aboutToShow comes before the menu is on screen, so what the handler changes in the items is
    // already right when the user sees them. This handler gets the menu as its sender, the others
    // get the form.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(PopupMenu1); });
    onTriggered(this, ItemNormal, &TFormPimMain::ItemNormalClick);
    onTriggered(this, ItemMin, &TFormPimMain::ItemMinClick);
    onCheckTriggered(this, ItemSatyOnTop, &TFormPimMain::ItemSatyOnTopClick);
    onCheckTriggered(this, ItemDispBtn, &TFormPimMain::ItemDispBtnClick);
    onTriggered(this, ItemScrStartStop, &TFormPimMain::ItemScrStartStopClick);
    onTriggered(this, ItemScrReset, &TFormPimMain::ItemScrResetClick);
    onTriggered(this, ItemOpenLink, &TFormPimMain::ItemOpenLinkClick);
    onTriggered(this, ItemScrH1, &TFormPimMain::ItemScrH1Click);
    onTriggered(this, ItemScrH2, &TFormPimMain::ItemScrH2Click);
    onTriggered(this, ItemScrH3, &TFormPimMain::ItemScrH3Click);
    onTriggered(this, ItemScrV1, &TFormPimMain::ItemScrV1Click);
    onTriggered(this, ItemScrV2, &TFormPimMain::ItemScrV2Click);
    onTriggered(this, ItemScrRandom, &TFormPimMain::ItemScrRandomClick);
    onTriggered(this, ItemSet, &TFormPimMain::ItemSetClick);
    onTriggered(this, ItemVer, &TFormPimMain::ItemVerClick);
    onTriggered(this, ItemExit, &TFormPimMain::ItemExitClick);
}
