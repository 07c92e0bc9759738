// What the pointer does to the main window beyond its buttons and its menu: resting on the
// message panel holds a running display still (when HOVERSTOP is 1), and the mouse wheel over
// the window changes the speed by the steps of the speed buttons.
//
// A held display still runs for the rest of the program: Start/Stop reads "S&TOP" and the
// title keeps " [実行中]". Only the scroll timer and the pause timer are off, so no tick comes.
// When the pointer leaves, the timer that was due goes on where the display stopped: the pause
// timer in the middle of a pause between lines, with the count it had reached, otherwise the
// scroll timer with its interval. The main window calls Sync after every start, stop and reset.
// The helper sees the window only through the parts it is given, which live as long as the
// window does.
#pragma once

#include <QObject>
#include <functional>

class QMenu;
class QWheelEvent;
class QWidget;
class TMMTimer;
class TSpeedButton;
class TTimer;

// The parts of the main window that the pointer reaches or that it drives.
struct PointerTargets {
    // Every control of it takes the wheel; minimised, hidden or blocked it has no pointer.
    QWidget* window = nullptr;
    QWidget* messagePanel = nullptr; // where the pointer rests
    QMenu* popupMenu = nullptr;
    const TSpeedButton* startStop = nullptr; // its caption "S&TOP" tells a running display
    const TSpeedButton* faster = nullptr;
    const TSpeedButton* slower = nullptr;
    TMMTimer* scrollTimer = nullptr;
    TTimer* pauseTimer = nullptr;
    std::function<bool()> pauseUnfinished; // the display is in a pause between lines
    std::function<void()> clickFaster; // the click handlers of the two speed buttons
    std::function<void()> clickSlower;
};

class PointerControls : public QObject {
public:
    explicit PointerControls(PointerTargets targets);

    // Holds the display or lets it go on, as the pointer, the setting and the display's state
    // now ask.
    void Sync();
    bool Held() const { return m_held; }
    bool PointerOnPanel() const { return m_onPanel; }

    // One notch of a wheel is 120; a high-resolution wheel sends parts of it.
    static constexpr int Notch = 120;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void wheel(QWheelEvent* event);
    void pointerMoved(bool onPanel);
    void menuClosed();

    PointerTargets m_targets;
    bool m_onPanel = false;
    bool m_held = false;
    bool m_menuOpen = false;
    int m_wheelRest = 0; // eighths of a degree not yet turned into a step
};
