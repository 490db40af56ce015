#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Watches the main thread's event loop while each test runs: a watchdog
// thread posts to the main thread every few milliseconds, and when the main
// thread hasn't answered for longer than the limit while it is inside a
// handler (an event's: a timer, a posted call, a window's event; or a
// signal's slots), the test that was running fails with the main thread's
// stack as it was when the limit passed.
//
// Only time inside a handler counts: a test body that computes or waits on
// its own, outside any event loop, is the test's business and not a window
// that stops answering. The handlers are the events QCoreApplication::notify
// delivers on the main thread (see TestApplication) and the signals emitted
// there, so a test's click() on a button is timed as a real click is; a
// nested event loop that keeps answering is no stall, however long its
// handler runs.
//
// Settings, from the environment:
// - MG_STALL_LIMIT_MS: the longest a handler may hold the main thread (250).
// - MG_STALL_MODE: "fail" (the default) fails the running test; "report"
//   only prints the stall, as the sanitizer build does, whose slowed code
//   says nothing of what a user waits for; "off" watches nothing.
// At the end of the run the longest main-thread stall measured prints, with
// the test it happened in, whether or not it passed the limit.
class StallDetector : public testing::EmptyTestEventListener
{
public:
    StallDetector();
    ~StallDetector() override;

    void OnTestStart(const testing::TestInfo &test) override;
    void OnTestEnd(const testing::TestInfo &test) override;
    void OnTestProgramEnd(const testing::UnitTest &unitTest) override;

    // Kept by TestApplication around every event the main thread delivers.
    static void enterHandler();
    static void leaveHandler();

private:
    struct Stall
    {
        std::int64_t durationNs = 0;
        std::vector<void *> frames;
    };
    struct Episode
    {
        std::int64_t startNs = 0;
        std::int64_t durationNs = 0;
        std::optional<std::vector<void *>> frames;
    };

    void watch();
    void checkOnce();
    void finishEpisode();
    std::vector<void *> captureMainThreadStack() const;
    void stop();
    QString describe(const Stall &stall, const QString &testName) const;
    static QStringList symbolize(const std::vector<void *> &frames);

    enum class Mode { Fail, Report, Off };
    Mode m_mode = Mode::Report;
    std::int64_t m_limitNs = 0;
    QByteArray m_modeName;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_watchdog;
    bool m_stopping = false;
    bool m_timing = false;
    bool m_pingOutstanding = false;
    std::uint64_t m_pingSequence = 0;
    std::int64_t m_pingPostedNs = 0;
    std::optional<Episode> m_episode;
    QString m_testName;
    std::vector<Stall> m_testStalls;
    std::int64_t m_longestNs = 0;
    QString m_longestTest;
    int m_stalledTests = 0;
};
