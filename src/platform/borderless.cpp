#include "platform/borderless.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <algorithm>

BorderlessFrame::BorderlessFrame(QWidget* window, int borderWidth)
    : QObject(window), m_window(window), m_borderWidth(borderWidth)
{
    window->setMouseTracking(true);
    window->installEventFilter(this);
}

void BorderlessFrame::WatchEdges(QWidget* child)
{
    child->setMouseTracking(true);
    child->installEventFilter(this);
}

Qt::Edges BorderlessFrame::EdgesAt(const QPointF& globalPos) const
{
    const QPoint at = m_window->mapFromGlobal(globalPos.toPoint());
    Qt::Edges edges;
    if (!m_window->rect().contains(at))
        return edges;
    if (at.x() < m_borderWidth)
        edges |= Qt::LeftEdge;
    if (at.x() >= m_window->width() - m_borderWidth)
        edges |= Qt::RightEdge;
    if (at.y() < m_borderWidth)
        edges |= Qt::TopEdge;
    if (at.y() >= m_window->height() - m_borderWidth)
        edges |= Qt::BottomEdge;
    return edges;
}

bool BorderlessFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return press(target, static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_drag == Drag::Pending && (mouse->buttons() & Qt::LeftButton)) {
            // Within the distance that a double click allows, the hand only trembles.
            const QPointF moved = mouse->globalPosition() - m_pressGlobal;
            if (std::max(qAbs(moved.x()), qAbs(moved.y()))
                > QGuiApplication::styleHints()->mouseDoubleClickDistance())
                startMove(mouse->globalPosition());
            return true;
        }
        if (m_drag == Drag::Move || m_drag == Drag::Resize) {
            dragTo(mouse->globalPosition());
            return true;
        }
        if (mouse->buttons() == Qt::NoButton)
            showCursor(target, mouse->globalPosition());
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag != Drag::None && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_drag = Drag::None;
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        return doubleClick(target, static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

bool BorderlessFrame::press(QWidget* target, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    const Qt::Edges edges = EdgesAt(event->globalPosition());
    if (edges) {
        QWindow* handle = m_window->windowHandle();
        if (!handle || !handle->startSystemResize(edges)) {
            m_drag = Drag::Resize;
            m_edges = edges;
            m_pressGlobal = event->globalPosition();
            m_startGeometry = m_window->geometry();
        }
        return true;
    }
    // Presses on children are theirs; only the window's own surface moves it.
    if (!onSurface(target, event))
        return false;
    // The move begins with the first motion: a click, or the first click of a double click,
    // never hands the pointer to the window system (which would swallow the second click).
    m_drag = Drag::Pending;
    m_pressGlobal = event->globalPosition();
    m_startGeometry = m_window->frameGeometry();
    return true;
}

// The second click of a double click comes as a double-click event, in place of its press or
// after it; it begins no move and reaches the window, except on the sizing border.
bool BorderlessFrame::doubleClick(QWidget* target, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !onSurface(target, event))
        return false;
    if (m_drag == Drag::Pending)
        m_drag = Drag::None;
    return bool(EdgesAt(event->globalPosition()));
}

bool BorderlessFrame::onSurface(QWidget* target, const QMouseEvent* event) const
{
    return target == m_window && !m_window->childAt(event->position().toPoint());
}

// A window system that moves the window takes it from where the pointer is now; by hand, it
// follows the pointer from the press.
void BorderlessFrame::startMove(const QPointF& globalPos)
{
    QWindow* handle = m_window->windowHandle();
    if (handle && handle->startSystemMove()) {
        m_drag = Drag::None;
        return;
    }
    m_drag = Drag::Move;
    dragTo(globalPos);
}

void BorderlessFrame::dragTo(const QPointF& globalPos)
{
    const QPoint delta = (globalPos - m_pressGlobal).toPoint();
    if (m_drag == Drag::Move) {
        m_window->move(m_startGeometry.topLeft() + delta);
        return;
    }
    // The opposite edge stays where it is; the minimum size holds.
    const QSize minimum = m_window->minimumSize();
    QRect r = m_startGeometry;
    if (m_edges & Qt::LeftEdge)
        r.setLeft(std::min(r.left() + delta.x(), r.right() + 1 - minimum.width()));
    if (m_edges & Qt::RightEdge)
        r.setRight(std::max(r.right() + delta.x(), r.left() + minimum.width() - 1));
    if (m_edges & Qt::TopEdge)
        r.setTop(std::min(r.top() + delta.y(), r.bottom() + 1 - minimum.height()));
    if (m_edges & Qt::BottomEdge)
        r.setBottom(std::max(r.bottom() + delta.y(), r.top() + minimum.height() - 1));
    m_window->setGeometry(r);
}

void BorderlessFrame::showCursor(QWidget* target, const QPointF& globalPos)
{
    const Qt::Edges edges = EdgesAt(globalPos);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (!horizontal && !vertical) {
        if (target->testAttribute(Qt::WA_SetCursor))
            target->unsetCursor();
        return;
    }
    Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    if (horizontal && vertical) {
        const bool falling
            = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    target->setCursor(shape);
}
