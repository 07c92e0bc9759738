// TTimer: an ordinary window timer. It ticks on the GUI thread while it is enabled and its
// interval is above zero; any change of Enabled or Interval while it runs starts a fresh
// period, as the form library's timer does. An exception thrown by OnTimer is shown in the
// general error box and the timer goes on.
#pragma once

#include <QObject>
#include <functional>

class QTimer;

class TTimer : public QObject {
public:
    // Created enabled with an interval of 1000 ms, like the form library's timer; owners
    // usually set both before the first tick can arrive.
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    int Interval() const { return m_interval; }
    void SetInterval(int ms);

    std::function<void(QObject* Sender)> OnTimer;

private:
    void update();
    void fire();

    QTimer* m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};
