#include "widgets/speedbutton.h"

#include "types/colors.h"
#include "widgets/application.h"

#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>

namespace {

constexpr TColor clBtnShadow = systemColor(16);
constexpr TColor clBtnHighlight = systemColor(20);
constexpr int glyphSpacing = 4; // between the glyph and the caption

// The glyph's opaque pixels in one colour: the two passes of a disabled glyph.
QImage tinted(const QImage& glyph, const QColor& color)
{
    QImage result = glyph;
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color);
    return result;
}

} // namespace

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Moves are reported also while no button is held, as the form library does.
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (OnClick)
            Application::Guard([this] { OnClick(this); });
    });
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    // setText also registers the accelerator: Alt and the letter after "&".
    setText(caption);
    updateAccessibleName();
    update();
}

void TSpeedButton::SetHint(const QString& hint)
{
    setToolTip(hint);
    updateAccessibleName();
}

// Qt names a button after its caption without the "&"; a glyph button has no caption, so its
// hint names it.
void TSpeedButton::updateAccessibleName()
{
    setAccessibleName(text().isEmpty() ? toolTip() : QString());
}

void TSpeedButton::SetGlyph(const QImage& glyph)
{
    // The bottom-left pixel gives the transparent colour, as the form library takes it.
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    if (!image.isNull()) {
        const QRgb transparent = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (line[x] == transparent)
                    line[x] = qRgba(0, 0, 0, 0);
            }
        }
    }
    m_glyph = image;
    update();
}

QSize TSpeedButton::sizeHint() const
{
    return {23, 22};
}

bool TSpeedButton::event(QEvent* event)
{
    // A disabled widget gets no mouse events, but a button disabled while it was held (a
    // speed button at its bound) must still report the release that ends the hold.
    if (!isEnabled() && m_held && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            releaseHeld(mouse);
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void TSpeedButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = true;
        if (OnMouseDown) {
            const QPoint at = event->position().toPoint();
            Application::Guard([&] { OnMouseDown(this, at.x(), at.y()); });
        }
    }
    QAbstractButton::mousePressEvent(event);
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_held)
        releaseHeld(event);
    // The click, when the release is over the button.
    QAbstractButton::mouseReleaseEvent(event);
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove) {
        const QPoint at = event->position().toPoint();
        Application::Guard([&] { OnMouseMove(this, at.x(), at.y()); });
    }
    QAbstractButton::mouseMoveEvent(event);
}

void TSpeedButton::releaseHeld(QMouseEvent* event)
{
    m_held = false;
    if (OnMouseUp) {
        const QPoint at = event->position().toPoint();
        Application::Guard([&] { OnMouseUp(this, at.x(), at.y()); });
    }
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawFace(painter);
    drawContent(painter);
}

void TSpeedButton::drawFace(QPainter& painter) const
{
    const QBrush face(ColorToRGB(clBtnFace));
    qDrawWinButton(&painter, rect(), palette(), isDown(), &face);
}

// The glyph and the caption side by side, centred as a pair; pressed, both move by a pixel.
void TSpeedButton::drawContent(QPainter& painter) const
{
    const QFontMetrics metrics(font());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QSize textSize = text().isEmpty() ? QSize() : metrics.size(flags, text());
    int total = m_glyph.width() + textSize.width();
    if (!m_glyph.isNull() && !text().isEmpty())
        total += glyphSpacing;
    const int offset = isDown() ? 1 : 0;
    int left = (width() - total) / 2 + offset;
    const int top = offset;

    if (!m_glyph.isNull()) {
        const QPoint at(left, top + (height() - m_glyph.height()) / 2);
        if (isEnabled()) {
            painter.drawImage(at, m_glyph);
        } else {
            painter.drawImage(at + QPoint(1, 1), tinted(m_glyph, ColorToRGB(clBtnHighlight)));
            painter.drawImage(at, tinted(m_glyph, ColorToRGB(clBtnShadow)));
        }
        left += m_glyph.width() + glyphSpacing;
    }
    if (!text().isEmpty()) {
        const QRect box(left, top, textSize.width() + 1, height());
        if (isEnabled()) {
            painter.setPen(Qt::black);
            painter.drawText(box, flags, text());
        } else {
            painter.setPen(ColorToRGB(clBtnHighlight));
            painter.drawText(box.translated(1, 1), flags, text());
            painter.setPen(ColorToRGB(clBtnShadow));
            painter.drawText(box, flags, text());
        }
    }
}
