#include "window/pimmain_hover.h"

#include "components/mmtimer.h"
#include "settings/inisettings.h"
#include "widgets/panel.h"
#include "widgets/speedbutton.h"
#include "widgets/ttimer.h"
#include "window/pimmain.h"

#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QWheelEvent>

PointerControls::PointerControls(TFormPimMain* form) : QObject(form), m_form(form)
{
    // The wheel is taken where it first arrives, on whichever control of the window is under
    // the pointer; the popup menu is a window of its own and keeps its wheel.
    form->installEventFilter(this);
    const QList<QWidget*> controls = form->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        if (control->window() == form)
            control->installEventFilter(this);
    }
    // While the menu is open the pointer is the menu's: what the display does stays as it was
    // when the menu opened, and is decided again where the pointer is when it closes. The
    // menu closes before its command runs, so the command finds the display as it is then.
    connect(form->PopupMenu1, &QMenu::aboutToShow, this, [this] { m_menuOpen = true; });
    connect(form->PopupMenu1, &QMenu::aboutToHide, this, [this] { menuClosed(); });
}

void PointerControls::Sync()
{
    TFormPimMain* const form = m_form;
    const bool runs = form->SpeedBtnStartStop->Caption() == QStringLiteral("S&TOP");
    // The setting is read last, so only a pointer on the panel costs a read of the file.
    const bool hold = runs && m_onPanel && !form->isMinimized() && ReadHOVERSTOP() == 1;
    if (hold) {
        form->MMTimerScrMsg->SetEnabled(0);
        form->TimerLineDelay->SetEnabled(false);
        m_held = true;
        return;
    }
    if (!m_held)
        return;
    m_held = false;
    // A stopped display stays stopped; a start made meanwhile has armed its timer itself.
    if (!runs || form->MMTimerScrMsg->Enabled() || form->TimerLineDelay->Enabled())
        return;
    if (form->Engine.PauseUnfinished())
        form->TimerLineDelay->SetEnabled(true);
    else
        form->MMTimerScrMsg->SetEnabled(1);
}

bool PointerControls::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == m_form->PanelMsg) {
        // The labels are children of the panel: moving onto them does not leave it.
        if (event->type() == QEvent::Enter)
            pointerMoved(true);
        else if (event->type() == QEvent::Leave)
            pointerMoved(false);
        return false;
    }
    if (watched != m_form)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // A minimised window has no panel to rest on; after a restore the next entry counts.
        if (m_form->isMinimized())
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
    const QWidget* panel = m_form->PanelMsg;
    pointerMoved(panel->isVisible() && !m_form->isMinimized()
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
        if (m_form->SpeedBtnUp->Enabled())
            m_form->SpeedBtnUpClick(m_form->SpeedBtnUp);
    }
    for (; m_wheelRest <= -Notch; m_wheelRest += Notch) {
        if (m_form->SpeedBtnDown->Enabled())
            m_form->SpeedBtnDownClick(m_form->SpeedBtnDown);
    }
}
