// TSpeedButton: the form library's speed button, a button that never takes the keyboard focus.
// It shows a glyph (a picture whose bottom-left pixel colour is transparent) and a caption in
// which "&" marks the accelerator letter (Alt+letter clicks it), has a hint shown as a tool
// tip, and reports presses and releases of the left mouse button and every move of the pointer
// over it in its own coordinates, so that a handler can run an auto-repeat while the button
// is held; the release is reported even when the button was disabled while held. A click
// comes on a release over the button. A screen reader hears its caption, or its hint when it
// has only a glyph. An exception thrown by a handler ends that command and is shown in the
// general error box.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <functional>

class TSpeedButton : public QAbstractButton {
public:
    explicit TSpeedButton(QWidget* parent = nullptr);
    ~TSpeedButton() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    const QImage& Glyph() const { return m_glyph; }
    void SetGlyph(const QImage& glyph);

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetBounds(int left, int top, int width, int height)
    {
        setGeometry(left, top, width, height);
    }

    std::function<void(QObject* Sender)> OnClick;
    // X and Y are in the button's own coordinates.
    std::function<void(QObject* Sender, int X, int Y)> OnMouseDown;
    std::function<void(QObject* Sender, int X, int Y)> OnMouseUp;
    std::function<void(QObject* Sender, int X, int Y)> OnMouseMove;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void drawFace(class QPainter& painter) const;
    void drawContent(class QPainter& painter) const;
    void releaseHeld(QMouseEvent* event);
    void updateAccessibleName();

    QImage m_glyph; // with its transparent colour made transparent
    bool m_held = false; // a left press began on the button and has not been released
};
