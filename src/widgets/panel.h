// A panel in place of the form library's: a rectangle with an outer and an inner bevel of a
// given width, filled with its colour value (system colours included).
#pragma once

#include "types/colors.h"

#include <QWidget>

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public QWidget {
public:
    explicit TPanel(QWidget* parent = nullptr);

    TColor Color() const { return m_color; }
    void SetColor(TColor color);

    TBevelCut BevelOuter = bvRaised;
    TBevelCut BevelInner = bvNone;
    int BevelWidth = 1;

    // The client area inside the bevels; aligned children fill it.
    QRect ClientRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TColor m_color = clBtnFace;
};
