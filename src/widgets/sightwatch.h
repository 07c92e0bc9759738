// SightWatch: whether anyone can see a window's panel. Nobody can while the shown window is
// minimised as the window system tells it (widgets/windowsystem.h: a request to minimise that
// the window manager ignores leaves the window on the screen), entirely covered by other windows
// (the X server reports that) or while the panel has no area. While nobody can, the updates of the
// window (or of the panel alone) are off, so nothing paints or flushes; when it can be seen again,
// the given callback brings the panel's contents up to date and the updates come back, which paints
// once.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

class SightWatch : public QObject, public QAbstractNativeEventFilter {
public:
    SightWatch(QWidget* window, QWidget* panel, std::function<void()> seenAgain);
    ~SightWatch() override;
    SightWatch(const SightWatch&) = delete;
    SightWatch& operator=(const SightWatch&) = delete;

    // A window that is not shown counts as seen: it paints nothing anyway, and what it holds
    // stays true for the moment it is shown.
    bool Seen() const { return m_seen; }
    // Whether the X server says that no other window covers any part of the window: false off
    // X11 and until it says so.
    bool Unobscured() const { return m_unobscured; }
    // How often it has become so: what was covered until then shows what the window had last
    // drawn there only once Qt has painted it again, which its exposure may ask for later.
    quint64 Uncoverings() const { return m_uncoverings; }
    // Called when the window goes out of sight, before its updates are switched off.
    void SetGoneFromSight(std::function<void()> goneFromSight)
    {
        m_goneFromSight = std::move(goneFromSight);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool windowSeen() const;
    bool panelSeen() const;
    void recheck();
    // Asks the X server to report when the window is covered and uncovered.
    void selectVisibilityEvents();
    void readMinimized();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_panel;
    std::function<void()> m_seenAgain;
    std::function<void()> m_goneFromSight;
    unsigned m_nativeId = 0; // the X11 window reported on; 0 off X11
    bool m_covered = false;
    bool m_unobscured = false;
    quint64 m_uncoverings = 0;
    bool m_minimized = false;
    bool m_seen = true;
};
