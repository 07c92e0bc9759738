#include "widgets/ttimer.h"

#include "widgets/application.h"

#include <QTimer>

TTimer::TTimer(QObject* owner) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &TTimer::fire);
    update();
}

TTimer::~TTimer() = default;

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetInterval(int ms)
{
    if (ms == m_interval)
        return;
    m_interval = ms;
    update();
}

void TTimer::update()
{
    m_timer->stop();
    if (m_enabled && m_interval > 0)
        m_timer->start(m_interval);
}

void TTimer::fire()
{
    if (!OnTimer)
        return;
    try {
        OnTimer(this);
    } catch (...) {
        Application::ShowCurrentException();
    }
}
