#include "platform/DispatchQueue.h"

#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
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
