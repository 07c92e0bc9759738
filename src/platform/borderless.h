// BorderlessFrame gives a window without a caption bar the two things the caption and the
// sizing frame would give it: dragging with the left button from the window's own surface
// (where no child lies) moves it, and a left press within a few pixels of its outer edges
// resizes it. Both go through the window system's own move and resize where it offers them;
// where it refuses (no window manager), the window follows the mouse by hand until the button
// is released. A move begins with the first motion after the press, and the second click of
// a double click begins none, so clicks and double clicks reach the window as the form
// library delivers them. Over the edges the pointer shows the resize cursor.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>

class QMouseEvent;
class QWidget;

class BorderlessFrame : public QObject {
public:
    BorderlessFrame(QWidget* window, int borderWidth);

    // Children that reach the window's edges: presses on them near an edge resize as well.
    void WatchEdges(QWidget* child);

    // The edges of the window within the border width of a point in global coordinates.
    Qt::Edges EdgesAt(const QPointF& globalPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Pending, Move, Resize };

    bool press(QWidget* target, QMouseEvent* event);
    bool doubleClick(QWidget* target, QMouseEvent* event);
    bool onSurface(QWidget* target, const QMouseEvent* event) const;
    void startMove(const QPointF& globalPos);
    void dragTo(const QPointF& globalPos);
    void showCursor(QWidget* target, const QPointF& globalPos);

    QWidget* m_window;
    int m_borderWidth;
    Drag m_drag = Drag::None;
    Qt::Edges m_edges;
    QPointF m_pressGlobal;
    QRect m_startGeometry;
};
