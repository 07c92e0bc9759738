// DirectStrip: a child's move drawn straight onto the window's X11 window, the least that moving
// pixels costs: one CopyArea takes along what the child shows, one PutImage brings in what the
// move shows of it for the first time (from a picture of the child, drawn ahead in pieces), and a
// fill clears what it leaves; Qt neither paints nor flushes anything. A child that changes in
// place (a caption that grows by a character) has the part that changed drawn and put the same
// way, while a Quiet keeps Qt from marking anything of the change. A tick's requests are sent in
// one write when it ends (Flush).
//
// Qt's backing store keeps what it last painted there, so its pixels lag behind the window's.
// They are only ever shown again by an exposure or by a move of Qt's own, which copies them:
// before either the area is marked to be painted anew (the exposure is watched here; a caller
// that moves a child the Qt way calls Resync first).
//
// It draws only where that is exact: on X11 at a pixel ratio of 1, in a 24-bit true-colour window
// that no other window covers any part of, for a child with nothing but one flat colour under
// its old and its new place and no widget over either. Anywhere else Shift declines, and the
// caller moves the child as Qt does.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

class QPainter;
class QWidget;
class SightWatch;

class DirectStrip : public QObject {
public:
    // area: the children's parent, within window; sight tells whether the window is uncovered.
    DirectStrip(QWidget* window, QWidget* area, const SightWatch* sight);
    ~DirectStrip() override;
    DirectStrip(const DirectStrip&) = delete;
    DirectStrip& operator=(const DirectStrip&) = delete;

    // Moves child to `to` (in the area's coordinates) on the window and in Qt's geometry, with
    // `backdrop` as the one colour under its old and its new place. `looks` names what the
    // child draws: another value whenever its caption, font, colours or size change, so that
    // the picture is drawn anew. False when it cannot here; then nothing was done.
    bool Shift(QWidget* child, const QPoint& to, const QColor& backdrop, quint64 looks);

    // While it lives, Qt marks nothing of child for painting: neither what the child asks to
    // have repainted nor what a change of its place or size would show. The caller shows the
    // change with Draw, or marks it for Qt with MarkForQt.
    class Quiet {
    public:
        explicit Quiet(QWidget* child);
        ~Quiet();
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        QWidget* m_child;
        bool m_updatesDisabled;
        bool m_outside;
    };
    // Whether Draw could draw child now, within `within` (the area's coordinates): what the
    // child's change may reach.
    bool MayDraw(const QWidget* child, const QRect& within);
    // Paints a part of a child onto a painter whose coordinates are the child's, and leaves
    // the painter's state as it found it.
    using PaintPart = std::function<void(QPainter& painter, const QRect& part)>;
    // Draws `part` of child (in its coordinates) over backdrop straight onto the window, as
    // paint paints it (as Qt would paint it there); backdrop must be the one colour under that
    // part. False when it cannot; then nothing was drawn.
    bool Draw(QWidget* child, const QRect& part, const QColor& backdrop, const PaintPart& paint);
    // Sends what Shift and Draw drew to the X server, in one write: once at the end of a tick.
    void Flush();
    // Marks for Qt what a change made under a Quiet and not drawn needs: `part` of child, or,
    // when that is empty, all of its place before (in the area's coordinates) and now.
    void MarkForQt(QWidget* child, const QRect& part, const QRect& before);
    // Qt is about to move a child of the area by its own means: what the moves drawn straight
    // have passed over is painted anew first.
    void Resync();
    // Whether it may draw at all: on the X11 platform, with its connection up.
    bool OnX11() const;
    // Moves and changes drawn straight so far, for telling which way a tick went.
    qint64 DrawnStraight() const { return m_drawn; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Native;
    struct Picture {
        const QWidget* child = nullptr;
        quint64 looks = 0;
        QRect rect; // the part of the child drawn, in its coordinates
        QImage image;
    };

    bool usable(const QWidget* child) const;
    bool caughtUp();
    void markStale(const QRect& inArea);
    void markForQt(const QRect& inArea);
    QRect reachableArea() const;
    bool overlapped(const QRect& inArea) const;
    const QImage& pictureOf(QWidget* child, const QRect& part, const QPoint& delta,
                            const QColor& backdrop, quint64 looks);
    void watchWindowHandle();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_area;
    const SightWatch* m_sight;
    std::unique_ptr<Native> m_native;
    Picture m_picture;
    QImage m_part; // what Draw puts, from its top left
    std::unique_ptr<QPainter> m_partPainter; // on m_part, from one Draw to the next
    bool m_stale = false; // the window shows moves that Qt's backing store does not hold
    QRect m_staleRect; // where, in the area's coordinates
    quint64 m_uncoverings = 0; // the sight's count when the area was last painted whole
    qint64 m_drawn = 0;
    bool m_unflushed = false;
};
