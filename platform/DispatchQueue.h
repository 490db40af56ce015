#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// One task of the queues as running work; known to the source alone.
struct DispatchQueueWork;

// A named serial queue: tasks run one after another on a thread of its own.
// Destroying the queue lets queued tasks finish first; they are told to stop
// (see stopRequested) so that a transfer among them ends at once.
//
// Every task the queues run is counted as running work under its queue's
// label until it returns. When the program ends (its main loop quits, and
// again where the program's main and the tests' main end) running work is
// told to stop and waited for, up to a bound; what is still running then is
// logged by name and left.
class DispatchQueue
{
public:
    enum Priority { PriorityNormal = 0, PriorityBackground = -2 };

    explicit DispatchQueue(const QString &label, int priority = PriorityNormal);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue &) = delete;
    DispatchQueue &operator=(const DispatchQueue &) = delete;

    QString label() const { return m_shared->label; }
    void async(std::function<void()> task);
    // Runs the task on the queue and waits for it; runs inline when called from
    // the queue itself, which would otherwise wait for itself.
    void sync(const std::function<void()> &task);

    // The label of the queue running the calling code; empty elsewhere.
    static QString currentLabel();

    // The bundle identifier, a dot and the suffix: the label of a named queue.
    static QString queueLabel(const QString &suffix);

    // Runs the block on a new labelled queue and returns at once.
    // The queue is serial whatever `concurrent` asks: nothing here needs more.
    static void dispatchQueueWithName(const QString &name, int priority, bool concurrent, std::function<void()> block);

    // Whether the work running the calling code has been told to stop because
    // the program is ending or its serial queue is being destroyed; never on
    // other threads. Long jobs check it where
    // they can end early (transfers do).
    static bool stopRequested();
    // Called, from another thread, when the work running the calling code is
    // told to stop, so a job that waits can wake up; an empty function takes
    // it back, and once this returns the old one is no longer running. Does
    // nothing outside the queues' work.
    static void setStopWaker(std::function<void()> wake);

    // The labels of the work running now, one per task.
    static QStringList runningWork();

    // Tells all running work to stop and waits for it, up to `bound`; logs and
    // returns the labels of what is still running then. On the main thread no
    // block waiting for it runs meanwhile: such callers are answered NO at once.
    static QStringList stopAllWorkAndWait(std::chrono::milliseconds bound);
    // The end of a run, once its main loop is done and before the
    // application object goes: all running work is stopped and waited for,
    // up to the exit bound (what is still running is returned), and the
    // blocks still posted to the main thread are destroyed unrun.
    static QStringList endWorkAtExit();
    // The bound the end of the program waits with.
    static std::chrono::milliseconds exitWaitBound();
    static void setExitWaitBoundForTesting(std::chrono::milliseconds bound);
    static constexpr std::chrono::milliseconds kDefaultExitWaitBound{5000};

    static bool isMainThread();
    // Posts the block to the main thread without waiting. Once the
    // application object is gone the block is dropped unrun.
    static void dispatchBlockInMainQueue(std::function<void()> block);
    // Runs the block on the main thread and waits; runs inline on the main
    // thread. Once the main loop has stopped (the program is ending) no block
    // runs there any more: the call returns NO at once, without running it.
    static bool runThreadSafeBlock(const std::function<void()> &block);

    // The block's answer from the main thread; `fallback` when the main loop
    // has stopped and the block could not run.
    template <typename T>
    static T returnThreadSafeBlock(const std::function<T()> &block, T fallback = T())
    {
        std::optional<T> result;
        if (!runThreadSafeBlock([&] { result.emplace(block()); }) || !result)
            return fallback;
        return std::move(*result);
    }

private:
    struct Shared
    {
        QString label;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> tasks;
        bool stopping = false;
        // The task running now, as counted work.
        std::shared_ptr<DispatchQueueWork> current;
    };
    static void work(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
