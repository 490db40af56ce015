#include "platform/DispatchQueue.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

TEST(DispatchQueue, RunThreadSafeBlockRunsInlineOnTheMainThread)
{
    // Waiting for the main thread from the main thread would deadlock; it must run at once.
    bool ran = false;
    DispatchQueue::runThreadSafeBlock([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(DispatchQueue::returnThreadSafeBlock<int>([] { return 7; }), 7);
}

TEST(DispatchQueue, BackgroundCallersReachTheMainThreadAndGetItsResult)
{
    std::atomic<bool> done{false};
    QThread *ranOn = nullptr;
    QString result;
    std::thread worker([&] {
        DispatchQueue::runThreadSafeBlock([&] { ranOn = QThread::currentThread(); });
        result = DispatchQueue::returnThreadSafeBlock<QString>([] { return QStringLiteral("from main"); });
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, qApp->thread());
    EXPECT_EQ(result, QStringLiteral("from main"));
}

TEST(DispatchQueue, PostedBlocksRunLaterOnTheMainThread)
{
    bool ran = false;
    DispatchQueue::dispatchBlockInMainQueue([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(processEventsUntil([&] { return ran; }));
}

TEST(DispatchQueue, SerialQueueRunsTasksInOrderOnOneLabelledThread)
{
    std::mutex mutex;
    QList<int> order;
    QSet<std::thread::id> threads;
    QStringList labels;
    {
        DispatchQueue queue(DispatchQueue::queueLabel(QStringLiteral("loadServerApps")));
        for (int i = 0; i < 50; ++i) {
            queue.async([&, i] {
                std::lock_guard lock(mutex);
                order.append(i);
                threads.insert(std::this_thread::get_id());
                labels.append(DispatchQueue::currentLabel());
            });
        }
        // sync from inside the queue runs inline instead of waiting for itself
        bool nested = false;
        queue.sync([&] { queue.sync([&] { nested = true; }); });
        EXPECT_TRUE(nested);
    } // the destructor lets every queued task finish

    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.append(i);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(threads.size(), 1);
    EXPECT_EQ(labels.first(), QStringLiteral("org.marrowgate.Marrowgate.loadServerApps"));
    EXPECT_TRUE(DispatchQueue::currentLabel().isEmpty());
}

TEST(DispatchQueue, NamedQueueRunsItsBlockAwayFromTheCaller)
{
    std::atomic<bool> done{false};
    QString label;
    bool onMain = true;
    DispatchQueue::dispatchQueueWithName(QStringLiteral("wrapper-creation-task"), DispatchQueue::PriorityBackground, false, [&] {
        label = DispatchQueue::currentLabel();
        onMain = DispatchQueue::isMainThread();
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    EXPECT_EQ(label, QStringLiteral("wrapper-creation-task"));
    EXPECT_FALSE(onMain);
}

TEST(DispatchQueue, ACallerWaitingForTheMainThreadIsAnsweredOnceTheMainLoopHasStopped)
{
    // As at the end of the program: the main loop ends, and work it started
    // on its way out (the end-of-run analytics hit) asks the main thread.
    std::thread worker;
    std::promise<void> answered;
    std::future<void> answer = answered.get_future();
    std::atomic<bool> ran{false};
    QString result = QStringLiteral("unset");
    const QMetaObject::Connection ending = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] {
        worker = std::thread([&] {
            result = DispatchQueue::returnThreadSafeBlock<QString>([&] {
                ran = true;
                return QStringLiteral("from main");
            });
            answered.set_value();
        });
    });
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QObject::disconnect(ending);

    // The main thread runs no events any more: the answer comes without them.
    const bool inTime = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!inTime)
        processEventsUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    EXPECT_TRUE(inTime);
    EXPECT_FALSE(ran.load());
    EXPECT_TRUE(result.isEmpty()) << qPrintable(result);

    // Once the main thread runs its events again, callers reach it as before.
    // Whether a caller that comes first is answered depends on whether the
    // main thread has got to its events yet: it has here.
    QCoreApplication::processEvents();
    std::atomic<bool> done{false};
    QString again;
    std::thread later([&] {
        again = DispatchQueue::returnThreadSafeBlock<QString>([] { return QStringLiteral("from main"); });
        done = true;
    });
    EXPECT_TRUE(processEventsUntil([&] { return done.load(); }));
    later.join();
    EXPECT_EQ(again, QStringLiteral("from main"));
}

namespace {

// Keeps what Qt logs while it lives.
class LogCatcher
{
public:
    LogCatcher()
    {
        catcher = this;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            std::lock_guard lock(catcher->m_mutex);
            catcher->m_lines.append(text);
        });
    }
    ~LogCatcher()
    {
        qInstallMessageHandler(m_previous);
        catcher = nullptr;
    }
    QStringList lines() const
    {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    static inline LogCatcher *catcher = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// A job that waits until it is told to stop or let go, whichever comes first.
struct WaitingJob
{
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    bool listensForStop = true;
    std::atomic<bool> started{false};
    std::atomic<bool> toldToStop{false};
    std::atomic<bool> finished{false};

    void start(const QString &label)
    {
        DispatchQueue::dispatchQueueWithName(label, DispatchQueue::PriorityNormal, false, [this] { run(); });
    }
    void run()
    {
        if (listensForStop)
            DispatchQueue::setStopWaker([this] {
                std::lock_guard lock(mutex);
                changed.notify_all();
            });
        started = true;
        std::unique_lock lock(mutex);
        // Not a measure: only so that a stop that never comes fails the test
        // instead of holding it for ever.
        changed.wait_for(lock, std::chrono::seconds(30),
                         [this] { return letGo || (listensForStop && DispatchQueue::stopRequested()); });
        toldToStop = DispatchQueue::stopRequested();
        finished = true;
    }
    ~WaitingJob() { release(); }
    // Ends the job whatever it was told, so that no test leaves it behind.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        if (started)
            processEventsUntil([this] { return finished.load() && !DispatchQueue::runningWork().contains(label); });
    }
    QString label;
};

void quitTheApplication()
{
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
}

}

TEST(DispatchQueue, WorkRunningWhenTheApplicationQuitsIsToldToStopAndWaitedFor)
{
    WaitingJob job;
    job.label = QStringLiteral("long-job-that-listens");
    job.start(job.label);
    ASSERT_TRUE(processEventsUntil([&] { return job.started.load(); }));
    EXPECT_TRUE(DispatchQueue::runningWork().contains(job.label));

    LogCatcher log;
    quitTheApplication();
    const bool finishedAtExit = job.finished.load();
    const QStringList logged = log.lines();
    job.release();

    EXPECT_TRUE(finishedAtExit) << "the quit returns once the job has ended";
    EXPECT_TRUE(job.toldToStop.load());
    EXPECT_TRUE(logged.filter(job.label).isEmpty()) << qPrintable(logged.join(QLatin1Char('\n')));
}

// A block left for the main thread at the end holds what it captured until
// the application object is gone: the run ends all the same.
TEST(DispatchQueue, ARunEndsWithABlockLeftHoldingAnObjectWithEventsOfItsOwn)
{
    QProcess run;
    run.start(QStringLiteral(MG_MAIN_QUEUE_EXIT), QStringList{});
    const bool ended = run.waitForFinished(60000);
    if (!ended) {
        run.kill();
        run.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the run never ended";
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
}

TEST(DispatchQueue, WorkThatIgnoresTheStopIsLeftAfterTheBoundAndNamed)
{
    DispatchQueue::setExitWaitBoundForTesting(std::chrono::milliseconds(100));
    const auto restore = qScopeGuard([] { DispatchQueue::setExitWaitBoundForTesting(DispatchQueue::kDefaultExitWaitBound); });
    WaitingJob job;
    job.label = QStringLiteral("long-job-that-ignores-the-stop");
    job.listensForStop = false;
    job.start(job.label);
    ASSERT_TRUE(processEventsUntil([&] { return job.started.load(); }));

    LogCatcher log;
    // The job can end only once it is let go, after the quit has returned.
    quitTheApplication();
    const bool finishedAtExit = job.finished.load();
    const QStringList running = DispatchQueue::runningWork();
    const QStringList logged = log.lines();
    job.release();

    EXPECT_FALSE(finishedAtExit);
    EXPECT_TRUE(running.contains(job.label));
    EXPECT_EQ(logged.filter(job.label).size(), 1) << qPrintable(logged.join(QLatin1Char('\n')));
    EXPECT_TRUE(job.finished.load());
    EXPECT_TRUE(job.toldToStop.load()) << "it was told, and didn't listen";
}

TEST(DispatchQueue, DestroyingASerialQueueTellsItsTasksToStop)
{
    // As a window's loading queue goes with its window: what it still runs
    // ends early instead of holding the window's owner.
    WaitingJob running;
    WaitingJob queued;
    running.label = queued.label = QStringLiteral("serial-job");
    {
        DispatchQueue queue(running.label);
        queue.async([&] { running.run(); });
        queue.async([&] { queued.run(); });
        ASSERT_TRUE(processEventsUntil([&] { return running.started.load(); }));
    }
    EXPECT_TRUE(running.toldToStop.load());
    EXPECT_TRUE(queued.finished.load()) << "the queued task still runs";
    EXPECT_TRUE(queued.toldToStop.load());
}
