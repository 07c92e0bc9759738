#include "window/pimmain_hover.h"

#include "components/mmtimer.h"
#include "settings/inisettings.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWheelEvent>
#include <QWidget>

#include <utility>

PointerControls::PointerControls(PointerTargets targets)
    : QObject(targets.window), m_targets(std::move(targets))
{
    QWidget* const window = m_targets.window;
    // The wheel is taken where it first arrives, on whichever control of the window is under
    // the pointer; the popup menu is a window of its own and keeps its wheel.
    window->installEventFilter(this);
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->window() == window)
            control->installEventFilter(this);
    }
    // While the menu is open the pointer is the menu's: what the display does stays as it was
    // when the menu opened, and is decided again where the pointer is when it closes. The
    // menu closes before its command runs, so the command finds the display as it is then.
    connect(m_targets.popupMenu, &QMenu::aboutToShow, this, [this] { m_menuOpen = true; });
    connect(m_targets.popupMenu, &QMenu::aboutToHide, this, [this] { menuClosed(); });
}

void PointerControls::Sync()
{
    const bool runs = m_targets.startStop->Caption() == QStringLiteral("S&TOP");
    // The setting is read last, so only a pointer on the panel costs a read of the file.
    const bool hold = runs && m_onPanel && !m_targets.window->isMinimized() && ReadHOVERSTOP() == 1;
    if (hold) {
        m_targets.scrollTimer->SetEnabled(0);
        m_targets.pauseTimer->SetEnabled(false);
        m_held = true;
        return;
    }
    if (!m_held)
        return;
    m_held = false;
    // A stopped display stays stopped; a start made meanwhile has armed its timer itself.
    if (!runs || m_targets.scrollTimer->Enabled() || m_targets.pauseTimer->Enabled())
        return;
    if (m_targets.pauseUnfinished())
        m_targets.pauseTimer->SetEnabled(true);
    else
        m_targets.scrollTimer->SetEnabled(1);
}

bool PointerControls::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == m_targets.messagePanel) {
        // The labels are children of the panel: moving onto them does not leave it.
        if (event->type() == QEvent::Enter)
            pointerMoved(true);
        else if (event->type() == QEvent::Leave)
            pointerMoved(false);
        return false;
    }
    if (watched != m_targets.window)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // A minimised window has no panel to rest on; after a restore the next entry counts.
        if (m_targets.window->isMinimized())
            pointerMoved(false);
        break;
    case QEvent::WindowBlocked: // a modal dialog or box took the pointer
    case QEvent::Hide:
        pointerMoved(false);
        break;
    default:
        break;
    }
    return false;
}

void PointerControls::pointerMoved(bool onPanel)
{
    if (m_menuOpen)
        return;
    m_onPanel = onPanel;
    Sync();
}

void PointerControls::menuClosed()
{
    m_menuOpen = false;
    const QWidget* panel = m_targets.messagePanel;
    pointerMoved(panel->isVisible() && !m_targets.window->isMinimized()
                 && panel->rect().contains(panel->mapFromGlobal(QCursor::pos())));
}

// Whole notches only, each one click of a speed button: up is faster. A button at its bound
// is disabled and takes no click, and neither does the wheel.
void PointerControls::wheel(QWheelEvent* event)
{
    event->accept();
    const int delta = event->angleDelta().y();
    // Turning back drops what was left of a notch the other way.
    if ((delta > 0 && m_wheelRest < 0) || (delta < 0 && m_wheelRest > 0))
        m_wheelRest = 0;
    m_wheelRest += delta;
    for (; m_wheelRest >= Notch; m_wheelRest -= Notch) {
        if (m_targets.faster->Enabled())
            m_targets.clickFaster();
    }
    for (; m_wheelRest <= -Notch; m_wheelRest += Notch) {
        if (m_targets.slower->Enabled())
            m_targets.clickSlower();
    }
}
