// What a message label draws, compared at each tick: a label that the window draws straight onto
// the screen (widgets/directstrip.h) keeps a picture of itself, drawn anew when this changes.
#pragma once

#include "types/colors.h"
#include "types/font.h"
#include "types/lettering.h"

#include <QByteArray>
#include <QRgb>
#include <QSize>

struct LabelLooks {
    QByteArray caption;
    QSize size;
    TFont font;
    ShadowLettering lettering;
    TColor color = clBlack;
    bool transparent = false;
    bool enabled = true;
    QRgb backdrop = 0;
    friend bool operator==(const LabelLooks&, const LabelLooks&) = default;
};

// A number for each label's looks, new whenever they change: the string label's and the
// character label's never share one.
class LabelLooksSerials {
public:
    quint64 For(int label, const LabelLooks& now)
    {
        if (!(m_last[label] == now)) {
            m_last[label] = now;
            m_serial[label] = ++m_next;
        }
        return m_serial[label];
    }

private:
    LabelLooks m_last[2];
    quint64 m_serial[2] = {};
    quint64 m_next = 0;
};
