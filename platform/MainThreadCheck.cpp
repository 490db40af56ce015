#include "platform/MainThreadCheck.h"
#include "platform/PlatformLog.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QThread>
#include <QtGlobal>

#include <execinfo.h>

#include <cstdlib>

namespace {

// Open on the calling thread only: test code's allowance on another thread
// never lets the program's calls on the main thread through.
thread_local int g_allowances = 0;

#ifndef QT_NO_DEBUG
void reportCall(const char *function)
{
    // The frames say which caller reached the guarded function; the first
    // two are this function and the check itself.
    void *frames[24];
    const int count = ::backtrace(frames, 24);
    char **names = ::backtrace_symbols(frames, count);
    QByteArray stack;
    for (int i = 2; i < count && names; ++i)
        stack.append("\n    ").append(names[i]);
    std::free(names);
    const bool fatal = qgetenv("MG_MAIN_THREAD_CHECK") == "fatal";
    if (fatal)
        Q_ASSERT_X(false, function, "called on the main thread, whose windows it stops answering");
    qCWarning(platformLog, "%s called on the main thread, whose windows it stops answering:%s", function, stack.constData());
}
#endif

}

void MainThreadCheck::assertNotOnMainThread(const char *function)
{
#ifdef QT_NO_DEBUG
    Q_UNUSED(function);
#else
    if (g_allowances > 0 || !isMainThread())
        return;
    reportCall(function);
#endif
}

bool MainThreadCheck::isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return qobject_cast<const QGuiApplication *>(application) && QThread::currentThread() == application->thread();
}

void MainThreadCheck::openAllowanceForTesting()
{
    ++g_allowances;
}

void MainThreadCheck::closeAllowanceForTesting()
{
    --g_allowances;
}
