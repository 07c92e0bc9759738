// THSLabel: a windowless label that draws its caption, optionally over a copy of it in
// ShadowColor shifted by one pixel (raised letters up-left, sunken ones down-right). Like the
// form library's label it sizes itself to its text, aligns and word-wraps, can be transparent,
// and its accelerator moves the focus to FocusControl. TtesLabel holds the state and the
// behaviour; THSLabel only publishes it.
//
// The caption holds Shift-JIS bytes (the scroll engine appends characters byte-wise); drawing
// and measuring decode it with the CP932 codec. The laid-out text and the rendered caption are
// cached until the caption, the font, the colours, the shadow, the alignment, the wrapping, the
// enabled state or the size change, so a paint does not lay the text out; moving the label
// keeps the cache. A caption that grows at its end (the scroll engine's character modes)
// keeps what it drew before and repaints only from where the drawing changed.
//
// The rendered caption is kept in tiles at the pixel ratio of the device painted on (2 on a
// screen of 192 pixels per inch or with QT_SCALE_FACTOR=2), so text and shadow are drawn at the
// device's resolution, never scaled up (at a fractional ratio, 1.5 at 144 pixels per inch, a
// tile lands on whole device pixels, so the text stays sharp but may sit half a device pixel
// from where drawing it straight would put it). Tiles are rendered only for what is painted, and
// all of them together stay within TileCacheLimit at any pixel ratio and font size: those out of
// the painted area go first. For scale: a 4,096-byte line in the largest font the settings dialog
// offers (9,999 points, drawn at the largest pixel size, 4,096) lays out 8,388,608 x 4,406
// pixels, some 138 GiB as one picture at 1x and four times that at 2x; the tiles that a
// 1,280 x 60 panel shows of it take at most 3 MiB at 1x and 12 MiB at 2x.
//
// The layout is CaptionLayout (labeltext.h) and the tiles are a TileCache (tilecache.h); the
// label decides when either is stale and what is repainted.
#pragma once

#include "components/labeltext.h"
#include "types/colors.h"
#include "types/font.h"
#include "types/lettering.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>

class QImage;
class QPainter;
class QShortcut;

enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

class TtesLabel : public QWidget {
public:
    explicit TtesLabel(QWidget* parent = nullptr);
    ~TtesLabel() override;

    const QByteArray& Caption() const { return m_caption; }
    void SetCaption(const QByteArray& caption); // repaint, then FitToCaption
    // What the last SetCaption repainted of a caption that grew at its end: from where its
    // drawing changed to the label's right edge, in the label's coordinates. Empty when it
    // repainted the whole label. A caller that kept Qt from painting the label draws this.
    const QRect& GrownArea() const { return m_grownArea; }
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font); // repaint, then FitToCaption

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment value);
    bool AutoSize() const { return m_autoSize; }
    virtual void SetAutoSize(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool value);
    bool Shadow() const { return m_shadow; }
    void SetShadow(bool value);
    bool Shadowdown() const { return m_shadowDown; }
    void SetShadowdown(bool value);
    TColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(TColor value);
    // The three lettering properties at once, set in the order shadow, colour, sunken.
    ShadowLettering Lettering() const { return {m_shadow, m_shadowColor, m_shadowDown}; }
    void SetLettering(const ShadowLettering& value)
    {
        SetShadow(value.Shadow);
        SetShadowColor(value.ShadowColor);
        SetShadowdown(value.Shadowdown);
    }
    bool Transparent() const { return !m_opaque; }
    void SetTransparent(bool value);
    TColor Color() const { return m_color; }
    void SetColor(TColor value);
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control);
    // The label's own enabled flag: a disabled parent does not grey the label.
    bool Enabled() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void SetEnabled(bool value) { setEnabled(value); }

    // Position and size in the parent's client coordinates, as the scroll engine uses them.
    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);
    // Moves the label and takes the pixels it shows along on the window's backing store, as Qt
    // moves an opaque widget: only what the shift uncovers is painted, and only what changed is
    // flushed. For a transparent label that is exact only while nothing but one flat colour lies
    // under its old and its new place; the caller knows whether it does.
    void ShiftTo(const QPoint& to);
    // The one flat colour under a transparent label, or an invalid colour when there is none.
    // While it is set the label paints it under its caption, so Qt need not paint the parent
    // behind every part the label paints anew (the column a move brings into view). It is exact
    // only while nothing but that colour lies under the label: the caller knows whether it does
    // and clears it as soon as it does not.
    const QColor& Backdrop() const { return m_backdrop; }
    void SetBackdrop(const QColor& colour);

    virtual QByteArray GetShownText() const;
    // Draws into painter (or, with DT_CALCRECT, measures and changes rect to the text's size).
    void RenderCaption(QRect& rect, std::uint16_t flags, QPainter* painter = nullptr);
    void FitToCaption();
    // The size FitToCaption gives this label for caption, measured without taking the caption
    // on: nothing is resized or repainted. The layout made for it is kept, so that taking the
    // caption afterwards measures nothing again.
    QSize CaptionSize(const QByteArray& caption);
    // A width that FitToCaption gives at least for caption, found without measuring (0 when it
    // cannot tell): that of the part of the last measured caption that caption begins with.
    int CaptionWidthAtLeast(const QByteArray& caption) const;
    // What a paint of area (in the label's coordinates) draws, onto painter: for a caller that
    // shows the label elsewhere, straight on its window.
    void Paint(QPainter& painter, const QRect& area);
    // The accelerator: true when the key was the caption's accelerator and the focus moved.
    bool DialogChar(QChar key);

    // Bytes of rendered tiles held, never above TileCacheLimit.
    static constexpr qsizetype TileCacheLimit = qsizetype(16) * 1024 * 1024;
    qsizetype TileCacheBytes() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct RenderCache;
    struct ImageKey;

    bool paintsEveryPixel() const;
    std::uint16_t paintFlags() const;
    QByteArray preparedText(std::uint16_t& flags) const
    {
        return preparedText(GetShownText(), flags);
    }
    QByteArray preparedText(QByteArray text, std::uint16_t& flags) const;
    std::uint16_t measureFlags() const;
    const QFont& drawingFont();
    const CaptionLayout& captionLayout(const QByteArray& text, std::uint16_t flags, int width);
    const CaptionLayout& paintLayout();
    bool repaintGrownCaption(quint64 before);
    void fillBackground(QPainter& painter, const QRect& area);
    void drawLayout(const CaptionLayout& layout, const QRect& rect, std::uint16_t flags,
                    QPainter& painter) const;
    void drawCaption(QPainter& painter, const QRect& area);
    ImageKey imageKey(const CaptionLayout& layout, QPainter& painter);
    void keepTilesFor(const ImageKey& key);
    void refreshInkRect(const CaptionLayout& layout);
    void dropTilesFrom(int x);
    static qreal targetPixelRatio(QPainter& painter);
    bool staticContents() const;
    void repaintCaption();
    void updateAccelShortcut();

    QByteArray m_caption;
    QRect m_grownArea;
    TFont m_font;
    QPointer<QWidget> m_focusControl;
    TAlignment m_alignment = taLeftJustify;
    bool m_autoSize = true;
    bool m_wordWrap = false;
    bool m_showAccelChar = true;
    bool m_shadow = false;
    bool m_shadowDown = false;
    bool m_opaque = true;
    QColor m_backdrop;
    TColor m_shadowColor = clWhite;
    TColor m_color = clWindow;
    QFont m_qfont; // m_font as Qt draws it, made when first needed
    bool m_qfontValid = false;
    std::unique_ptr<RenderCache> m_cache;
    QShortcut* m_accelShortcut = nullptr;
    QMetaObject::Connection m_focusDestroyed;
};

class THSLabel : public TtesLabel {
public:
    using TtesLabel::TtesLabel;
};
