#include "platform/DispatchQueue.h"

#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
thread_local QString currentQueueLabel;

void enterQueue(const QString &label, int priority)
{
    currentQueueLabel = label;
#ifdef Q_OS_LINUX
    // Linux keeps a nice value per thread: background work yields to the rest.
    if (priority <= DispatchQueue::PriorityBackground)
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#else
    Q_UNUSED(priority);
#endif
}
}

DispatchQueue::DispatchQueue(const QString &label, int priority)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->label = label;
    m_thread = std::thread([shared = m_shared, priority] {
        enterQueue(shared->label, priority);
        work(shared);
    });
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    if (std::this_thread::get_id() == m_thread.get_id())
        m_thread.detach(); // the queue's last task dropped the queue; its thread ends on its own
    else
        m_thread.join();
}

void DispatchQueue::work(const std::shared_ptr<Shared> &shared)
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
            if (shared->tasks.empty())
                return;
            task = std::move(shared->tasks.front());
            shared->tasks.pop_front();
        }
        task();
    }
}

void DispatchQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->tasks.push_back(std::move(task));
    }
    m_shared->wake.notify_one();
}

void DispatchQueue::sync(const std::function<void()> &task)
{
    if (std::this_thread::get_id() == m_thread.get_id()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    async([&] {
        task();
        std::lock_guard lock(doneMutex);
        done = true;
        doneCondition.notify_one();
    });
    std::unique_lock lock(doneMutex);
    doneCondition.wait(lock, [&] { return done; });
}

QString DispatchQueue::currentLabel()
{
    return currentQueueLabel;
}

QString DispatchQueue::queueLabel(const QString &suffix)
{
    return AppInfo::bundleIdentifier() + QLatin1Char('.') + suffix;
}

void DispatchQueue::dispatchQueueWithName(const QString &name, int priority, bool concurrent, std::function<void()> block)
{
    Q_UNUSED(concurrent);
    // A one-task queue that ends with its task.
    std::thread([name, priority, block = std::move(block)] {
        enterQueue(name, priority);
        block();
    }).detach();
}

bool DispatchQueue::isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void DispatchQueue::dispatchBlockInMainQueue(std::function<void()> block)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void DispatchQueue::runThreadSafeBlock(const std::function<void()> &block)
{
    if (isMainThread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), block, Qt::BlockingQueuedConnection);
}
