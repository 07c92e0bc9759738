/*
 * Paints a filled rectangle with up to two nested bevels and keeps mouse presses to itself.
 * Setting the colour schedules a repaint, but the bevel fields are plain data, so whoever changes
 * them on a visible panel must call update(). ClientRect and paintEvent each work out the insets
 * from those fields and have to stay in step.
 */
#include "widgets/panel.h"

#include <QMouseEvent>
#include <QPainter>

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    // Qt then skips clearing the background, so paintEvent has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetColor(TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QRect TPanel::ClientRect() const
{
    int inset = 0;
    if (BevelOuter != bvNone)
        inset += BevelWidth;
    if (BevelInner != bvNone)
        inset += BevelWidth;
    // With both bevels on and a width of 2 the inset is 4, so a 100 x 50 panel leaves 92 x 42.
    return rect().adjusted(inset, inset, -inset, -inset);
}

static void drawBevel(QPainter& painter, QRect r, TBevelCut cut, int width)
{
    const QColor light = ColorToRGB(systemColor(20)); // clBtnHighlight
    const QColor dark = ColorToRGB(systemColor(16)); // clBtnShadow
    const QColor& topLeft = cut == bvLowered ? dark : light;
    const QColor& bottomRight = cut == bvLowered ? light : dark;
    // Each pass draws a ring one pixel wide and moves inwards, stopping early when the rectangle
    // is too small for another.
    for (int i = 0; i < width && r.width() > 1 && r.height() > 1; ++i) {
        painter.setPen(topLeft);
        painter.drawLine(r.left(), r.top(), r.right() - 1, r.top());
        painter.drawLine(r.left(), r.top(), r.left(), r.bottom() - 1);
        // These lines run the full length, so the top right and bottom left corners take this
        // colour.
        painter.setPen(bottomRight);
        painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        painter.drawLine(r.right(), r.top(), r.right(), r.bottom());
        r.adjust(1, 1, -1, -1);
    }
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToRGB(m_color));
    QRect r = rect();
    if (BevelOuter != bvNone) {
        drawBevel(painter, r, BevelOuter, BevelWidth);
        r.adjust(BevelWidth, BevelWidth, -BevelWidth, -BevelWidth);
    }
    if (BevelInner != bvNone)
        drawBevel(painter, r, BevelInner, BevelWidth);
}

// A panel takes the presses on it, as the form library's panels do: they neither move the
// window nor reach the form's double-click hint. Right clicks still open the context menu.
void TPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}
void TPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}
