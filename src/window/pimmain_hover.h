// What the pointer does to the main window beyond its buttons and its menu: resting on the
// message panel holds a running display still (when HOVERSTOP is 1), and the mouse wheel over
// the window changes the speed by the steps of the speed buttons.
//
// A held display still runs for the rest of the program: Start/Stop reads "S&TOP" and the
// title keeps " [実行中]". Only the scroll timer and the pause timer are off, so no tick comes.
// When the pointer leaves, the timer that was due goes on where the display stopped: the pause
// timer in the middle of a pause between lines, with the count it had reached, otherwise the
// scroll timer with its interval. The main window calls Sync after every start, stop and reset.
#pragma once

#include <QObject>

class QWheelEvent;
class TFormPimMain;

class PointerControls : public QObject {
public:
    explicit PointerControls(TFormPimMain* form);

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

    TFormPimMain* m_form;
    bool m_onPanel = false;
    bool m_held = false;
    bool m_menuOpen = false;
    int m_wheelRest = 0; // eighths of a degree not yet turned into a step
};
