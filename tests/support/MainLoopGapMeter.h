#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Measures how well the main loop answers: a timer ticks every 20 ms on the
// main thread, and the longest time between two ticks is kept. Work that
// blocks the main thread shows as one long gap.
class MainLoopGapMeter
{
public:
    MainLoopGapMeter()
    {
        m_sinceTick.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestGapMs = std::max(m_longestGapMs, m_sinceTick.restart());
            ++m_ticks;
        });
        m_timer.start(20);
    }

    qint64 longestGapMs() const { return m_longestGapMs; }
    int ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGapMs = 0;
    int m_ticks = 0;
};
