// BorderlessFrame gives a window without a caption bar what the caption and the sizing frame
// would give it. The window draws a frame of a few pixels around a client widget that fills the
// rest: a left press on that frame resizes the window, and dragging with the left button from
// the client's own surface (where no control lies) moves it. A resize goes through the window
// system where it offers one; where it refuses (no window manager), the window follows the
// mouse by hand until the button is released. A move begins once the pointer has gone further
// than a double click allows, and the second click of a double click begins none, so clicks and
// double clicks on the client reach the window as the form library delivers them; from then on
// the window keeps the place under the pointer that the press took (moved by hand wherever a
// window may place itself, X11, and by the window system elsewhere). Over the frame the pointer
// shows the resize cursor; near a corner the frame resizes both ways.
#pragma once

#include <QObject>
#include <QPointF>
#include <QRect>

class QMouseEvent;
class QWidget;

class BorderlessFrame : public QObject {
public:
    // The client lies inside the window, frameWidth pixels from each of its edges.
    BorderlessFrame(QWidget* window, QWidget* client, int frameWidth);

    // The edges that a press at a point in global coordinates resizes: none inside the client
    // area or outside the window.
    Qt::Edges EdgesAt(const QPointF& globalPos) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Drag { None, Pending, Move, Resize };

    void noteUserResize(const QWidget* target, const QEvent* event);
    bool press(QWidget* target, QMouseEvent* event);
    bool doubleClick(QWidget* target, QMouseEvent* event);
    QRect geometryAtPress(QWidget* target, const QMouseEvent* event) const;
    bool onSurface(QWidget* target, const QMouseEvent* event) const;
    void startMove(const QPointF& globalPos);
    void dragTo(const QPointF& globalPos);
    void showCursor(const QPointF& globalPos);

    QWidget* m_window;
    QWidget* m_client;
    int m_frameWidth;
    Drag m_drag = Drag::None;
    // The window system resizes the window from a press on the frame until the pointer comes
    // back to the window: the sizes it gives meanwhile are the user's.
    bool m_systemResize = false;
    Qt::Edges m_edges;
    QPointF m_pressGlobal;
    QRect m_startGeometry;
};
