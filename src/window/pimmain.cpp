// The main window's make-up and its window commands: the controls as designed, the layout, the
// popup menu, Start/Stop, stay-on-top and the button bar, dropped files, and the start-up and
// shutdown handlers. Moving and resizing the borderless window is BorderlessFrame's.

#include "window/pimmain.h"

#include "components/hslabel.h"
#include "components/mmtimer.h"
#include "dialogs/pimabout.h"
#include "dialogs/pimset.h"
#include "messages/msgfile.h"
#include "settings/inisettings.h"
#include "text/cp932.h"
#include "types/errors.h"
#include "types/font.h"
#include "widgets/accessibleticker.h"
#include "widgets/application.h"
#include "widgets/borderless.h"
#include "widgets/directstrip.h"
#include "widgets/icon.h"
#include "widgets/messagebox.h"
#include "widgets/panel.h"
#include "widgets/placement.h"
#include "widgets/sightwatch.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"
#include "widgets/windowplacement.h"
#include "widgets/windowsystem.h"
#include "window/pimmain_hover.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWindow>
#include <cstdio>

TFormPimMain* FormPimMain = nullptr;

namespace {

// The buttons' captions are English as designed, in every language: they also tell whether the
// display runs.
const QString startCaption = QStringLiteral("S&TART");
const QString stopCaption = QStringLiteral("S&TOP");
// The hint that the window cannot be kept above: shown shortly after the menu, for a while.
constexpr int HintDelayMs = 300;
constexpr int HintShownMs = 4000;

// A refused write during start-up or shutdown reaches no handler of the program's own: it is
// reported on standard error and the program goes on.
template<typename Write> void reportRefusedWrite(Write&& write)
{
    try {
        write();
    } catch (const EIniFileError& error) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(Application::Title()),
                     error.message().toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

// The flag goes to the native window as it is: QWidget::setWindowFlags would re-create a
// window that is on the screen (hiding it and giving it a new identity).
void setStaysOnTop(QWidget* window, bool onTop)
{
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    const Qt::WindowFlags flags = window->windowFlags() ^ Qt::WindowStaysOnTopHint;
    window->overrideWindowFlags(flags);
    if (QWindow* handle = window->windowHandle())
        handle->setFlags(flags);
}

} // namespace

TFormPimMain::~TFormPimMain()
{
    // Before the controls that it watches go.
    delete Pointer;
    Pointer = nullptr;
    delete Direct;
    Direct = nullptr;
    // Before the engine goes: a minimised window hidden on its way out counts as seen again.
    delete Sight;
    Sight = nullptr;
    // The window is destroyed for good: its placement is kept while every control still exists.
    if (!m_destroyed)
        FormDestroy(this);
    if (FormPimMain == this)
        FormPimMain = nullptr;
}

QWidget* TFormPimMain::ClientArea() const
{
    return m_client;
}

// From the outer size, which a hidden window already has before its client area follows it.
int TFormPimMain::ClientWidth() const
{
    return width() - 2 * FrameWidth;
}

int TFormPimMain::ClientHeight() const
{
    return height() - 2 * FrameWidth;
}

void TFormPimMain::SetClientSize(int width, int height)
{
    resize(width + 2 * FrameWidth, height + 2 * FrameWidth);
}

TColor TFormPimMain::Color() const
{
    return m_color;
}

void TFormPimMain::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void TFormPimMain::FormCreate(QObject* Sender)
{
    Q_UNUSED(Sender);
    setAcceptDrops(true);
    MMTimerScrMsg->SetEnabled(0);
    SavedTitle = Application::Title();
    SetColor(ReadCLBKP());
    PanelTop->SetColor(ReadCLBTP());
    PanelMsg->SetColor(ReadCLMSGP());
}

void TFormPimMain::FormShow(QObject* Sender)
{
    Q_UNUSED(Sender);
    LoadWindowPlacement(this);

    const QStringList arguments = QCoreApplication::arguments();
    // A FIFO or a device counts too: the load refuses it with a message, without opening it.
    if (arguments.size() > 1 && isExistingFile(arguments.at(1))) {
        try {
            FormPimSet->LoadMessageFile(arguments.at(1));
        } catch (...) {
            // Shown once the window is on the screen (start-up holds error boxes back); start-up
            // goes on with the list it has.
            Application::ShowCurrentException();
        }
    }

    SpeedBtnStartStop->SetCaption(startCaption);
    SpeedBtnStartStop->SetEnabled(true);
    SpeedBtnReset->SetEnabled(false);

    ItemSatyOnTop->setChecked(ReadFrmStyle() != 1);
    reportRefusedWrite([this] { ItemSatyOnTopClick(this); });
    ItemDispBtn->setChecked(ReadDISPBTN() != 1);
    reportRefusedWrite([this] { ItemDispBtnClick(this); });

    Engine.RandomMode = ReadSCRRDM() == 1;
    Engine.ScrMode = ReadSCRMODE();
    SpeedBtnResetClick(this);
    PopupMenu1Popup(this);
    CheckStepBounds();
    if (ReadATRUN() == 1)
        QCoreApplication::postEvent(this, new QEvent(QEvent::Type(WM_START)));
}

void TFormPimMain::FormCloseQuery(QObject* Sender, bool& CanClose)
{
    Q_UNUSED(Sender);
    Q_UNUSED(CanClose);
    MMTimerScrMsg->SetEnabled(0);
}

void TFormPimMain::FormDestroy(QObject* Sender)
{
    Q_UNUSED(Sender);
    m_destroyed = true;
    MMTimerScrMsg->SetEnabled(0);
    reportRefusedWrite([this] { SaveWindowPlacement(this); });
}

void TFormPimMain::ItemExitClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    close();
}

void TFormPimMain::FormResize(QObject* Sender)
{
    Q_UNUSED(Sender);
    ArrangeControls();
}

void TFormPimMain::FormDblClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    ShowInformation(this, tr("右ボタンクリックでポップアップメニューを表示します。"));
}

void TFormPimMain::PopupMenu1Popup(QObject* Sender)
{
    Q_UNUSED(Sender);
    const Qt::WindowStates sized = Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    ItemNormal->setEnabled((windowState() & sized) != 0);

    if (Engine.RandomMode) {
        ItemScrRandom->setChecked(true);
    } else {
        QAction* const modeItems[] = {ItemScrH1, ItemScrH2, ItemScrH3, ItemScrV1, ItemScrV2};
        const std::int32_t mode = Engine.ScrMode;
        if (mode >= 0 && mode < 5)
            modeItems[mode]->setChecked(true);
    }

    ItemScrStartStop->setText(SpeedBtnStartStop->Caption() == startCaption
                                  ? tr("スクロールの開始(&T)")
                                  : tr("スクロールの停止(&T)"));
    ItemScrReset->setEnabled(SpeedBtnReset->Enabled());
    EnableOpenLink();
}

void TFormPimMain::SpeedBtnStartStopClic(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (SpeedBtnStartStop->Caption() == startCaption) {
        ResumeLineDelay();
        SpeedBtnStartStop->SetCaption(stopCaption);
        SpeedBtnReset->SetEnabled(true);
        StartScrTimer();
        Application::SetTitle(SavedTitle + tr(" [実行中]"));
    } else {
        PauseLineDelay();
        SpeedBtnStartStop->SetCaption(startCaption);
        SpeedBtnReset->SetEnabled(true);
        StopScrTimer();
        Application::SetTitle(SavedTitle);
    }
    Pointer->Sync();
}

void TFormPimMain::ItemScrStartStopClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    SpeedBtnStartStopClic(this);
}

void TFormPimMain::ItemScrResetClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    SpeedBtnResetClick(this);
}

void TFormPimMain::ItemNormalClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    showNormal();
    NoteUserShowCmd(this, SW_SHOWNORMAL);
}

void TFormPimMain::ItemMinClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    Application::Minimize();
}

void TFormPimMain::ItemSatyOnTopClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    const bool onTop = !ItemSatyOnTop->isChecked();
    setStaysOnTop(this, onTop);
    ItemSatyOnTop->setChecked(onTop);
    WriteFrmStyle(onTop ? 1 : 0);
    // The choice is kept as the user made it; a window manager that comes later may honour it.
    // Native Wayland's own note says it for the whole window.
    if (onTop && CurrentWindowSystem() == WindowSystem::X11 && !WindowSystemKeepsAbove())
        SayCannotKeepAbove(!m_inFormShow);
}

void TFormPimMain::SayCannotKeepAbove(bool fromMenu)
{
    if (m_saidCannotKeepAbove)
        return;
    m_saidCannotKeepAbove = true;
    std::fprintf(stderr,
                 "%s: the window manager cannot keep a window above others "
                 "(no _NET_WM_STATE_ABOVE in _NET_SUPPORTED); stay-on-top stays chosen\n",
                 qPrintable(Application::Title()));
    std::fflush(stderr);
    // After the menu has gone and the key that chose the item is up: a key hides a hint.
    if (fromMenu)
        QTimer::singleShot(HintDelayMs, this, [this] {
            QToolTip::showText(mapToGlobal(rect().center()),
                               tr("このウィンドウマネージャーでは常に手前に表示できません"
                                  "（設定は保存されます）"),
                               this, QRect(), HintShownMs);
        });
}

void TFormPimMain::ItemDispBtnClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    if (ItemDispBtn->isChecked()) {
        PanelTop->hide();
        PanelTop->resize(PanelTop->width(), 0);
    } else {
        PanelTop->show();
        PanelTop->resize(PanelTop->width(), 29);
    }
    ArrangeControls();
    ItemDispBtn->setChecked(!ItemDispBtn->isChecked());
    WriteDISPBTN(ItemDispBtn->isChecked() ? 1 : 0);
}

void TFormPimMain::ItemSetClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    // A display held by the pointer still runs, and is reset like a running one.
    if (MMTimerScrMsg->Enabled() || TimerLineDelay->Enabled() || Pointer->Held())
        SpeedBtnResetClick(this);
    FormPimSet->exec();
    SpeedBtnResetClick(this);
}

void TFormPimMain::ItemVerClick(QObject* Sender)
{
    Q_UNUSED(Sender);
    AboutBox->exec();
}

// All divisions drop the remainder. The frame is 25 pixels narrower than equal margins would
// make it: the strip to its right is free surface to grab the window by.
void TFormPimMain::ArrangeControls()
{
    // A panel that moves has its pixels copied by Qt: they must be the window's.
    if (Direct)
        Direct->Resync();
    const int m = PanelMsgBase->x();
    // The bar is aligned to the top: while visible it spans the client width. Hidden, it takes
    // the outer width less the sizing frame's two sides, which is the client width as well, so
    // that hiding the bar leaves the message frame's width alone.
    if (PanelTop->isHidden())
        PanelTop->resize(width() - 2 * FrameWidth, PanelTop->height());
    else
        PanelTop->setGeometry(0, 0, ClientWidth(), PanelTop->height());
    const int barWidth = PanelTop->width();

    const auto place = [](TSpeedButton* button, int left, int width) {
        button->setGeometry(left, button->y(), width, button->height());
    };
    const int startLeft = 3;
    place(SpeedBtnStartStop, startLeft, (barWidth - 2 * startLeft) / 3);
    place(SpeedBtnReset, SpeedBtnStartStop->x() + SpeedBtnStartStop->width(),
          SpeedBtnStartStop->width());
    const int upLeft = SpeedBtnReset->x() + SpeedBtnReset->width();
    place(SpeedBtnUp, upLeft, (barWidth - (startLeft + upLeft)) / 2);
    const int downLeft = SpeedBtnUp->x() + SpeedBtnUp->width();
    place(SpeedBtnDown, downLeft, barWidth - (startLeft + downLeft));

    PanelMsgBase->setGeometry(m, PanelTop->height() + m, barWidth - 2 * m - 25,
                              ClientHeight() - PanelTop->height() - 2 * m);
    PanelMsg->setGeometry(2, 2, PanelMsgBase->width() - 4, PanelMsgBase->height() - 4);
}

// The path is taken whole: a cut one could name another file that happens to exist.
void TFormPimMain::DropFile(const QString& path)
{
    if (SpeedBtnStartStop->Caption() == stopCaption)
        SpeedBtnStartStopClic(this);
    FormPimSet->LoadMessageFile(path);
    SpeedBtnResetClick(this);
    SpeedBtnStartStopClic(this);
}

bool TFormPimMain::event(QEvent* event)
{
    if (event->type() == QEvent::Type(WM_START))
        SpeedBtnStartStopClic(this);
    return QWidget::event(event);
}

// The client area paints nothing of its own: the window's colour shows through it. The frame is
// a raised window edge (a light and a lighter line top and left, a dark and a darker one bottom
// and right) with the window's colour inside it.
void TFormPimMain::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToRGB(m_color));
    const auto edge = [&](QRect r, TColor topLeft, TColor bottomRight) {
        painter.setPen(ColorToRGB(topLeft));
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        painter.setPen(ColorToRGB(bottomRight));
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
    };
    edge(rect(), systemColor(22), systemColor(21)); // 3-D light, 3-D dark shadow
    edge(rect().adjusted(1, 1, -1, -1), systemColor(20), systemColor(16)); // highlight, shadow
}

void TFormPimMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_client->setGeometry(rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth));
    FormResize(this);
}

void TFormPimMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first showing starts the window up; re-showing it (after a change of its flags,
    // a restore from the taskbar) does not.
    if (m_shown)
        return;
    // An error box would run a nested event loop in the middle of FormShow, before the window
    // is on the screen, and a close request taken there would hide a window that is still
    // being shown. Both wait until FormShow has returned; the close goes first.
    const Application::DeferredErrorBoxes deferred;
    m_shown = true;
    {
        const QScopedValueRollback inFormShow(m_inFormShow, true);
        Application::Guard([this] { FormShow(this); });
    }
    if (m_closeRequested) {
        m_closeRequested = false;
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
    }
}

void TFormPimMain::closeEvent(QCloseEvent* event)
{
    // Before the window is shown, or while it is being shown, a close waits (above).
    if (!m_shown || m_inFormShow) {
        m_closeRequested = true;
        event->ignore();
        return;
    }
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (canClose)
        event->accept();
    else
        event->ignore();
}

// Presses, moves and releases of the left button on the window's own surface and on the sizing
// frame are BorderlessFrame's (an event filter); what reaches the window here is left as it is.
void TFormPimMain::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}

void TFormPimMain::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
}

// The popup menu opens when the right button comes up, wherever in the window it was pressed
// (the controls leave the right button to the window). Opening it on the press instead would
// let a quick second right click, taken for a double click, close the menu it just opened.
void TFormPimMain::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        PopupMenu1->popup(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TFormPimMain::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only the window's own surface (the client area where no control lies) gives the hint;
    // the panels and buttons keep theirs, and the sizing frame gives none.
    if (event->button() == Qt::LeftButton && childAt(event->position().toPoint()) == m_client)
        FormDblClick(this);
    else
        QWidget::mouseDoubleClickEvent(event);
}

// The mouse's own request for a context menu comes with the press; the release opens the menu
// (above). The menu key and other requests open it at once.
void TFormPimMain::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() != QContextMenuEvent::Mouse)
        PopupMenu1->popup(event->globalPos());
    event->accept();
}

void TFormPimMain::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void TFormPimMain::dropEvent(QDropEvent* event)
{
    QString first;
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            first = url.toLocalFile();
            break;
        }
    }
    if (first.isEmpty())
        return;
    event->acceptProposedAction();
    // Handled once the drag and drop is over, so that an error box does not hold up the
    // program the files came from.
    QTimer::singleShot(0, this, [this, first] { Application::Guard([&] { DropFile(first); }); });
}
