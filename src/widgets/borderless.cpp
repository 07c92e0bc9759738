#include "widgets/borderless.h"

#include "widgets/windowplacement.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// How far along the frame from a corner a press resizes both ways: a frame a few pixels wide
// leaves too small a corner to hit.
constexpr int cornerReach = 16;

} // namespace

BorderlessFrame::BorderlessFrame(QWidget* window, QWidget* client, int frameWidth)
    : QObject(window), m_window(window), m_client(client), m_frameWidth(frameWidth)
{
    window->setMouseTracking(true);
    window->installEventFilter(this);
    client->installEventFilter(this);
}

Qt::Edges BorderlessFrame::EdgesAt(const QPointF& globalPos) const
{
    const QPoint at = m_window->mapFromGlobal(globalPos.toPoint());
    const QRect outer = m_window->rect();
    Qt::Edges edges;
    if (!outer.contains(at) || m_client->geometry().contains(at))
        return edges;
    const int reach = std::max(m_frameWidth, cornerReach);
    const bool nearLeft = at.x() < reach;
    const bool nearRight = at.x() >= outer.width() - reach;
    const bool nearTop = at.y() < reach;
    const bool nearBottom = at.y() >= outer.height() - reach;
    if (at.x() < m_frameWidth || (nearLeft && (nearTop || nearBottom)))
        edges |= Qt::LeftEdge;
    if (at.x() >= outer.width() - m_frameWidth || (nearRight && (nearTop || nearBottom)))
        edges |= Qt::RightEdge;
    if (at.y() < m_frameWidth || (nearTop && (nearLeft || nearRight)))
        edges |= Qt::TopEdge;
    if (at.y() >= outer.height() - m_frameWidth || (nearBottom && (nearLeft || nearRight)))
        edges |= Qt::BottomEdge;
    return edges;
}

bool BorderlessFrame::eventFilter(QObject* watched, QEvent* event)
{
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target)
        return false;
    noteUserResize(target, event);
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
        if (mouse->buttons() == Qt::NoButton && target == m_window)
            showCursor(mouse->globalPosition());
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

void BorderlessFrame::noteUserResize(const QWidget* target, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (target == m_window && (m_systemResize || m_drag == Drag::Resize))
            NoteUserSize(m_window);
        break;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        m_systemResize = false;
        break;
    default:
        break;
    }
}

bool BorderlessFrame::press(QWidget* target, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    // The client covers all but the frame: what the window itself gets is a press on the frame.
    const Qt::Edges edges = target == m_window ? EdgesAt(event->globalPosition()) : Qt::Edges();
    if (edges) {
        QWindow* handle = m_window->windowHandle();
        m_systemResize = handle && handle->startSystemResize(edges);
        if (!m_systemResize) {
            m_drag = Drag::Resize;
            m_edges = edges;
            m_pressGlobal = event->globalPosition();
            m_startGeometry = geometryAtPress(target, event);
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
    m_startGeometry = geometryAtPress(target, event);
    return true;
}

// Where the window is, as the press itself tells: Qt learns a new position only when the
// window manager's notice of it arrives, which on a busy machine can come after the first
// press (a window just mapped still at 0,0 for Qt), and a move from there would jump.
QRect BorderlessFrame::geometryAtPress(QWidget* target, const QMouseEvent* event) const
{
    const QPointF inWindow = target->mapTo(m_window, event->position());
    return QRect((event->globalPosition() - inWindow).toPoint(), m_window->size());
}

// The second click of a double click comes as a double-click event, in place of its press or
// after it; it begins no move and reaches the window, except on the sizing frame.
bool BorderlessFrame::doubleClick(QWidget* target, QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    if (target == m_window)
        return bool(EdgesAt(event->globalPosition()));
    if (onSurface(target, event) && m_drag == Drag::Pending)
        m_drag = Drag::None;
    return false;
}

bool BorderlessFrame::onSurface(QWidget* target, const QMouseEvent* event) const
{
    return target == m_client && !m_client->childAt(event->position().toPoint());
}

// The window stays under the pointer where the press took it. A window manager's move would
// anchor where the pointer is when it begins, past the distance that keeps a click a click, and
// leave the window that far behind (Qt gives it no other point); so where a window places
// itself (X11), the program moves it by hand from the press. Only where it cannot (Wayland) the
// window system moves it.
void BorderlessFrame::startMove(const QPointF& globalPos)
{
    QWindow* handle = m_window->windowHandle();
    const bool placesItself = QGuiApplication::platformName() == QLatin1String("xcb");
    if (!placesItself && handle && handle->startSystemMove()) {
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

void BorderlessFrame::showCursor(const QPointF& globalPos)
{
    const Qt::Edges edges = EdgesAt(globalPos);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (!horizontal && !vertical)
        return;
    Qt::CursorShape shape = horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor;
    if (horizontal && vertical) {
        const bool falling
            = edges == (Qt::TopEdge | Qt::LeftEdge) || edges == (Qt::BottomEdge | Qt::RightEdge);
        shape = falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    }
    m_window->setCursor(shape);
}
