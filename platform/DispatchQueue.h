#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A named serial queue: tasks run one after another on a thread of its own.
// Destroying the queue lets queued tasks finish first.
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

    static bool isMainThread();
    // Posts the block to the main thread without waiting.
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
    };
    static void work(const std::shared_ptr<Shared> &shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
