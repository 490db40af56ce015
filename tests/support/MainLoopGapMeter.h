#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// Measures how long the main loop goes without answering: a timer posted at
// a short interval ticks only while the loop runs events, so the longest gap
// between two ticks is the longest the window could not have been answered.
// A blocking call on the main thread between two ticks shows as that gap.
class MainLoopGapMeter
{
public:
    // The longest gap of a main loop that kept answering while the work a
    // test holds (a server that never answers, a child that hangs for
    // seconds) went on. A loop that waited for that work shows a gap of the
    // whole wait, seconds; one that answered stays far below this even in
    // the sanitizer build during a full parallel run, where the disk and
    // the processor are shared with every other test.
    static constexpr qint64 kAnsweringLimitMs = 1000;

    explicit MainLoopGapMeter(int intervalMs = 20)
    {
        m_timer.setInterval(intervalMs);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
        m_clock.start();
        m_timer.start();
    }

    // The longest gap so far, counting the time since the last tick.
    qint64 longestGapMs() const { return std::max(m_longest, m_clock.elapsed() - m_lastTick); }
    int ticks() const { return m_ticks; }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_lastTick);
        m_lastTick = now;
        ++m_ticks;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
