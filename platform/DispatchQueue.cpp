#include "platform/DispatchQueue.h"
#include "platform/PlatformLog.h"

#include "platform/AppInfo.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <list>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// One task of a queue, from when it is handed over until it returns.
struct DispatchQueueWork
{
    explicit DispatchQueueWork(const QString &label)
        : label(label)
    {
    }
    const QString label;
    std::atomic<bool> stopRequested{false};
    std::mutex wakerMutex;
    std::function<void()> waker;
};

namespace {
thread_local QString currentQueueLabel;

using Work = DispatchQueueWork;

std::mutex runningWorkMutex;
std::condition_variable runningWorkChanged;
std::list<std::shared_ptr<Work>> runningWorkList;
thread_local std::shared_ptr<Work> currentWork;
std::atomic<long long> exitWaitBoundMs{DispatchQueue::kDefaultExitWaitBound.count()};

// Counts a task as running, from now until endWork.
std::shared_ptr<Work> startWork(const QString &label)
{
    auto work = std::make_shared<Work>(label);
    std::lock_guard lock(runningWorkMutex);
    runningWorkList.push_back(work);
    return work;
}

void endWork(const std::shared_ptr<Work> &work)
{
    std::lock_guard lock(runningWorkMutex);
    runningWorkList.remove(work);
    runningWorkChanged.notify_all();
}

// Tells the work to stop, and wakes it where it waits.
void tellToStop(const std::shared_ptr<Work> &work)
{
    work->stopRequested = true;
    std::lock_guard lock(work->wakerMutex);
    if (work->waker)
        work->waker();
}

// Runs a task as the calling thread's current work. What the task holds is
// let go before it stops counting, so that nothing it captured is destroyed
// after the end has stopped waiting for it.
void runAsWork(const std::shared_ptr<Work> &work, std::function<void()> &task)
{
    currentWork = work;
    const auto done = qScopeGuard([&work, &task] {
        task = nullptr;
        {
            std::lock_guard lock(work->wakerMutex);
            work->waker = {};
        }
        currentWork.reset();
        endWork(work);
    });
    task();
}

// Set while the application object lives; blocks posted to the main thread
// after it is gone are dropped, not run on the thread that posts them.
std::atomic<bool> applicationEnded{false};
std::thread::id applicationThread;

void markApplicationEnded()
{
    applicationEnded = true;
}

// A block handed to the main thread by a caller that waits for it.
struct MainThreadCall
{
    enum State { Waiting, Running, Done, Dropped };
    State state = Waiting;
};

// Guards every call's state and the main loop's.
std::mutex mainThreadCallsMutex;
std::condition_variable mainThreadCallsChanged;
// From the end of the main loop until the main thread runs events again.
bool mainLoopStopped = false;

void setMainLoopStopped(bool stopped)
{
    std::lock_guard lock(mainThreadCallsMutex);
    mainLoopStopped = stopped;
    mainThreadCallsChanged.notify_all();
}

// Frees the caller of a call that is destroyed before it ran.
struct MainThreadCallTicket
{
    explicit MainThreadCallTicket(std::shared_ptr<MainThreadCall> call)
        : call(std::move(call))
    {
    }
    ~MainThreadCallTicket()
    {
        std::lock_guard lock(mainThreadCallsMutex);
        if (call->state == MainThreadCall::Waiting)
            call->state = MainThreadCall::Dropped;
        mainThreadCallsChanged.notify_all();
    }
    std::shared_ptr<MainThreadCall> call;
};

// Once the main loop has ended nothing runs the main thread's events, so a
// caller waiting for it would wait until the application is destroyed, or
// for ever when the main thread itself waits for that caller.
//
// Work still running when the main loop quits is told to stop and waited for
// here, before the windows and objects it may capture are destroyed.
void watchTheMainLoop()
{
    setMainLoopStopped(false);
    applicationEnded = false;
    applicationThread = std::this_thread::get_id();
    qAddPostRoutine(markApplicationEnded);
    QCoreApplication *app = QCoreApplication::instance();
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [app] {
        setMainLoopStopped(true);
        DispatchQueue::stopAllWorkAndWait(DispatchQueue::exitWaitBound());
        // Runs only when the main thread runs events again.
        QMetaObject::invokeMethod(app, [] { setMainLoopStopped(false); }, Qt::QueuedConnection);
    });
}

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
        // The queue's owner waits for it here: the running task, and those
        // still queued, are told to stop as they run.
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        if (m_shared->current && m_shared->current != currentWork)
            tellToStop(m_shared->current);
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
        std::shared_ptr<Work> item;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->tasks.empty(); });
            if (shared->tasks.empty())
                return;
            task = std::move(shared->tasks.front());
            shared->tasks.pop_front();
            item = startWork(shared->label);
            if (shared->stopping)
                item->stopRequested = true;
            shared->current = item;
        }
        runAsWork(item, task);
        std::lock_guard lock(shared->mutex);
        shared->current.reset();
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
    // A one-task queue that ends with its task. It counts as running from
    // now, so an end that comes before its thread starts still waits for it.
    std::shared_ptr<Work> work = startWork(name);
    std::thread([name, priority, work, block = std::move(block)]() mutable {
        enterQueue(name, priority);
        runAsWork(work, block);
    }).detach();
}

bool DispatchQueue::stopRequested()
{
    return currentWork && currentWork->stopRequested.load();
}

void DispatchQueue::setStopWaker(std::function<void()> wake)
{
    if (!currentWork)
        return;
    std::lock_guard lock(currentWork->wakerMutex);
    currentWork->waker = std::move(wake);
}

QStringList DispatchQueue::runningWork()
{
    std::lock_guard lock(runningWorkMutex);
    QStringList labels;
    for (const std::shared_ptr<Work> &work : runningWorkList)
        labels.append(work->label);
    return labels;
}

QStringList DispatchQueue::stopAllWorkAndWait(std::chrono::milliseconds bound)
{
    // The main thread answers no block while it waits here: a caller waiting
    // for one would otherwise hold the wait to its bound.
    bool loopWasStopped = false;
    const bool onMain = isMainThread();
    if (onMain) {
        std::lock_guard lock(mainThreadCallsMutex);
        loopWasStopped = mainLoopStopped;
    }
    if (onMain && !loopWasStopped)
        setMainLoopStopped(true);
    const auto restore = qScopeGuard([onMain, loopWasStopped] {
        if (onMain && !loopWasStopped)
            setMainLoopStopped(false);
    });

    std::list<std::shared_ptr<Work>> told;
    {
        std::lock_guard lock(runningWorkMutex);
        told = runningWorkList;
    }
    for (const std::shared_ptr<Work> &work : told) {
        if (work != currentWork)
            tellToStop(work);
    }

    // Work that itself asks for the end can't wait for itself.
    const std::shared_ptr<Work> self = currentWork;
    const auto othersEnded = [&self] {
        for (const std::shared_ptr<Work> &work : runningWorkList)
            if (work != self)
                return false;
        return true;
    };
    QStringList left;
    {
        std::unique_lock lock(runningWorkMutex);
        runningWorkChanged.wait_for(lock, bound, othersEnded);
        for (const std::shared_ptr<Work> &work : runningWorkList)
            if (work != self)
                left.append(work->label);
    }
    if (!left.isEmpty())
        qCWarning(platformLog).noquote() << QStringLiteral("Background work still running after %1 ms at the end, left running: %2")
                                    .arg(bound.count())
                                    .arg(left.join(QStringLiteral(", ")));
    return left;
}

QStringList DispatchQueue::endWorkAtExit()
{
    const QStringList left = stopAllWorkAndWait(exitWaitBound());
    // The application object would destroy the blocks itself, but while it
    // holds the lock of its posted events: a block holding the last reference
    // to an object that has events of its own posted then waits, in that
    // object's destructor, for that lock for ever. Taken off the list here,
    // they are destroyed once the lock is let go.
    if (QCoreApplication *app = QCoreApplication::instance())
        QCoreApplication::removePostedEvents(app, QEvent::MetaCall);
    return left;
}

std::chrono::milliseconds DispatchQueue::exitWaitBound()
{
    return std::chrono::milliseconds(exitWaitBoundMs.load());
}

void DispatchQueue::setExitWaitBoundForTesting(std::chrono::milliseconds bound)
{
    exitWaitBoundMs = bound.count();
}

Q_COREAPP_STARTUP_FUNCTION(watchTheMainLoop)

bool DispatchQueue::isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void DispatchQueue::dispatchBlockInMainQueue(std::function<void()> block)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // Work left running past the end has no main thread to post to.
        if (!applicationEnded)
            block();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

bool DispatchQueue::runThreadSafeBlock(const std::function<void()> &block)
{
    if (applicationEnded && !QCoreApplication::instance() && std::this_thread::get_id() != applicationThread)
        return false; // work left running past the end: what was the main thread's is gone
    if (isMainThread()) {
        block();
        return true;
    }
    auto call = std::make_shared<MainThreadCall>();
    {
        std::lock_guard lock(mainThreadCallsMutex);
        if (mainLoopStopped)
            return false;
    }
    // The ticket goes with the posted call only: when the call is dropped
    // unrun (the application ends with it still queued), the caller is freed.
    auto ticket = std::make_shared<MainThreadCallTicket>(call);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [call, ticket, &block] {
            {
                std::lock_guard lock(mainThreadCallsMutex);
                if (call->state != MainThreadCall::Waiting)
                    return; // its caller has given up on it
                call->state = MainThreadCall::Running;
            }
            const auto finish = qScopeGuard([&call] {
                std::lock_guard lock(mainThreadCallsMutex);
                call->state = MainThreadCall::Done;
                mainThreadCallsChanged.notify_all();
            });
            block();
        },
        Qt::QueuedConnection);
    ticket.reset();

    std::unique_lock lock(mainThreadCallsMutex);
    mainThreadCallsChanged.wait(lock, [&call] {
        if (call->state == MainThreadCall::Waiting && mainLoopStopped)
            call->state = MainThreadCall::Dropped;
        return call->state == MainThreadCall::Done || call->state == MainThreadCall::Dropped;
    });
    return call->state == MainThreadCall::Done;
}
