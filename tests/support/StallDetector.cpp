#include "tests/support/StallDetector.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QMetaObject>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

#include <cerrno>
#include <csignal>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

// QtCore's hook around every signal's emission, which QTest's signal dumper
// uses too; its declaration is in no public header.
struct QSignalSpyCallbackSet
{
    using BeginCallback = void (*)(QObject *caller, int signalOrMethodIndex, void **argv);
    using EndCallback = void (*)(QObject *caller, int signalOrMethodIndex);
    BeginCallback signalBegin;
    BeginCallback slotBegin;
    EndCallback signalEnd;
    EndCallback slotEnd;
};
Q_CORE_EXPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet *callbackSet);
// QtCore's hooks for debuggers; the fifth is called by every ~QObject.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace {

constexpr std::int64_t kDefaultLimitMs = 250;
constexpr auto kPingInterval = std::chrono::milliseconds(5);
constexpr int kMostFrames = 64;
// The capture's own two frames: the signal handler and the kernel's return
// trampoline.
constexpr int kCaptureFrames = 2;
constexpr int kFramesShown = 28;

// Written on the main thread only; read by the watchdog.
int g_handlerDepth = 0;
std::atomic<std::int64_t> g_handlerEnteredNs{0};
std::atomic<std::uint64_t> g_answeredPing{0};

pthread_t g_mainThread;
void *g_frames[kMostFrames];
std::atomic<int> g_frameCount{-1};

std::int64_t nowNs()
{
    // Never 0, which stands for "not in a handler".
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count() | 1;
}

// One no library here uses; a Mac has no real-time signals.
int signalNumber()
{
#ifdef SIGRTMIN
    return SIGRTMIN + 5;
#else
    return SIGURG;
#endif
}

// Runs on the main thread, interrupted wherever it is stuck: backtrace() is
// safe there once loaded (see the detector's constructor), and the rest is a
// store.
void captureFrames(int)
{
    const int savedErrno = errno;
    g_frameCount.store(::backtrace(g_frames, kMostFrames));
    errno = savedErrno;
}

// A signal a test body emits (a button's click(), a model's change) runs the
// program's slots as a handler would; signals of other threads don't count.
// QtCore never ends the emission of a sender that its slots delete, so the
// emitting senders are kept, and a deleted one is forgotten.
std::vector<QObject *> g_emittingSenders;
constexpr int kRemoveObjectHook = 4;
quintptr g_previousRemoveObjectHook = 0;

void updateHandlerEntry()
{
    const bool inHandler = g_handlerDepth > 0 || !g_emittingSenders.empty();
    if (!inHandler)
        g_handlerEnteredNs.store(0);
    else if (g_handlerEnteredNs.load() == 0)
        g_handlerEnteredNs.store(nowNs());
}

void signalBegins(QObject *sender, int, void **)
{
    if (!pthread_equal(pthread_self(), g_mainThread))
        return;
    g_emittingSenders.push_back(sender);
    updateHandlerEntry();
}

void signalEnds(QObject *sender, int)
{
    if (!pthread_equal(pthread_self(), g_mainThread))
        return;
    const auto found = std::find(g_emittingSenders.rbegin(), g_emittingSenders.rend(), sender);
    if (found != g_emittingSenders.rend())
        g_emittingSenders.erase(std::next(found).base(), g_emittingSenders.end());
    updateHandlerEntry();
}

void objectRemoved(QObject *object)
{
    if (g_previousRemoveObjectHook)
        reinterpret_cast<void (*)(QObject *)>(g_previousRemoveObjectHook)(object);
    if (!pthread_equal(pthread_self(), g_mainThread) || g_emittingSenders.empty())
        return;
    // The emissions it started within are still running: theirs end.
    std::erase(g_emittingSenders, object);
    updateHandlerEntry();
}

QSignalSpyCallbackSet g_signalCallbacks{signalBegins, nullptr, signalEnds, nullptr};

QString demangled(const char *name)
{
    int status = 0;
    char *text = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && text ? text : name);
    std::free(text);
    return result;
}

}

StallDetector::StallDetector()
{
    const QByteArray mode = qgetenv("MG_STALL_MODE");
    m_modeName = mode.isEmpty() ? QByteArrayLiteral("fail") : mode;
    m_mode = m_modeName == "report" ? Mode::Report : m_modeName == "off" ? Mode::Off : Mode::Fail;
    bool numeric = false;
    const std::int64_t limitMs = qEnvironmentVariableIntValue("MG_STALL_LIMIT_MS", &numeric);
    m_limitNs = (numeric && limitMs > 0 ? limitMs : kDefaultLimitMs) * 1000000;
    if (m_mode == Mode::Off)
        return;

    g_mainThread = pthread_self();
    // backtrace() loads the unwinder on its first call, which allocates:
    // never in the signal handler.
    void *frames[4];
    ::backtrace(frames, 4);
    struct sigaction action = {};
    action.sa_handler = captureFrames;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber(), &action, nullptr);
    qt_register_signal_spy_callbacks(&g_signalCallbacks);
    g_previousRemoveObjectHook = qtHookData[kRemoveObjectHook];
    qtHookData[kRemoveObjectHook] = reinterpret_cast<quintptr>(&objectRemoved);

    m_watchdog = std::thread([this] { watch(); });
}

StallDetector::~StallDetector()
{
    stop();
}

void StallDetector::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
}

void StallDetector::enterHandler()
{
    ++g_handlerDepth;
    updateHandlerEntry();
}

void StallDetector::leaveHandler()
{
    --g_handlerDepth;
    updateHandlerEntry();
}

void StallDetector::OnTestStart(const testing::TestInfo &test)
{
    if (m_mode == Mode::Off)
        return;
    std::lock_guard lock(m_mutex);
    m_testName = QString::fromUtf8(test.test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test.name());
    m_testStalls.clear();
    m_episode.reset();
    m_pingOutstanding = false;
    m_timing = true;
}

void StallDetector::OnTestEnd(const testing::TestInfo &)
{
    if (m_mode == Mode::Off)
        return;
    std::vector<Stall> stalls;
    QString testName;
    {
        std::lock_guard lock(m_mutex);
        finishEpisode();
        m_timing = false;
        stalls.swap(m_testStalls);
        testName = m_testName;
    }
    if (stalls.empty())
        return;
    ++m_stalledTests;
    for (const Stall &stall : stalls) {
        const QString text = describe(stall, testName);
        if (m_mode == Mode::Fail)
            ADD_FAILURE() << text.toStdString();
        else
            std::fprintf(stderr, "[  STALL   ] %s\n", qPrintable(text));
    }
    std::fflush(stderr);
}

void StallDetector::OnTestProgramEnd(const testing::UnitTest &)
{
    if (m_mode == Mode::Off)
        return;
    // The watchdog posts to the application, which ends after this.
    stop();
    std::printf("[ MAIN LOOP ] longest main-thread stall: %lld ms%s%s; %d test(s) stalled past %lld ms "
                "(MG_STALL_MODE=%s)\n",
                static_cast<long long>(m_longestNs / 1000000), m_longestTest.isEmpty() ? "" : " in ",
                qPrintable(m_longestTest), m_stalledTests, static_cast<long long>(m_limitNs / 1000000),
                m_modeName.constData());
    std::fflush(stdout);
}

void StallDetector::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, kPingInterval);
        if (!m_stopping && m_timing)
            checkOnce();
    }
}

// One round of the watchdog, under the mutex. A stall is measured from the
// later of two moments: when the unanswered ping was posted, and when the
// main thread entered the handler it is still in. The first alone would
// count the time a test body spends outside any event loop.
void StallDetector::checkOnce()
{
    const std::int64_t now = nowNs();
    if (!m_pingOutstanding || g_answeredPing.load() == m_pingSequence) {
        finishEpisode();
        const std::uint64_t sequence = ++m_pingSequence;
        m_pingPostedNs = now;
        m_pingOutstanding = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [sequence] { g_answeredPing.store(sequence); }, Qt::QueuedConnection);
        return;
    }
    const std::int64_t entered = g_handlerEnteredNs.load();
    if (entered == 0) {
        finishEpisode();
        return;
    }
    const std::int64_t start = std::max(m_pingPostedNs, entered);
    if (m_episode && m_episode->startNs != start)
        finishEpisode();
    if (!m_episode)
        m_episode = Episode{start, 0, std::nullopt};
    m_episode->durationNs = now - start;
    if (m_episode->durationNs > m_limitNs && !m_episode->frames)
        m_episode->frames = captureMainThreadStack();
}

void StallDetector::finishEpisode()
{
    if (!m_episode)
        return;
    if (m_episode->durationNs > m_longestNs) {
        m_longestNs = m_episode->durationNs;
        m_longestTest = m_testName;
    }
    if (m_episode->frames)
        m_testStalls.push_back({m_episode->durationNs, *m_episode->frames});
    m_episode.reset();
}

std::vector<void *> StallDetector::captureMainThreadStack() const
{
    g_frameCount.store(-1);
    if (pthread_kill(g_mainThread, signalNumber()) != 0)
        return {};
    // The handler runs as soon as the main thread is scheduled; a second is
    // far more than it takes.
    for (int waited = 0; g_frameCount.load() < 0 && waited < 1000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int count = g_frameCount.load();
    if (count <= kCaptureFrames)
        return {};
    return std::vector<void *>(g_frames + kCaptureFrames, g_frames + count);
}

QString StallDetector::describe(const Stall &stall, const QString &testName) const
{
    QString text = QStringLiteral("The main thread stalled for %1 ms in %2 (the limit is %3 ms, MG_STALL_LIMIT_MS): "
                                  "an event's handler or a signal's slot held it. Its stack when the limit passed (a frame without a "
                                  "source line is named by the nearest symbol its library exports):")
                       .arg(stall.durationNs / 1000000)
                       .arg(testName)
                       .arg(m_limitNs / 1000000);
    const QStringList lines = symbolize(stall.frames);
    for (int i = 0; i < lines.size() && i < kFramesShown; ++i)
        text += QStringLiteral("\n    ") + lines.at(i);
    if (lines.isEmpty())
        text += QStringLiteral("\n    (the stack couldn't be taken)");
    return text;
}

// Names every frame with its function and source line where the module's
// debug information has them (addr2line, once a module), else with its
// exported symbol, else its module and offset.
QStringList StallDetector::symbolize(const std::vector<void *> &frames)
{
    struct Frame
    {
        QString module;
        quintptr offset = 0;
        QString symbol;
        QStringList names;
    };
    std::vector<Frame> resolved(frames.size());
    QMap<QString, QList<int>> framesOfModule;
    for (size_t i = 0; i < frames.size(); ++i) {
        Dl_info info = {};
        if (!dladdr(frames[i], &info) || !info.dli_fname)
            continue;
        Frame &frame = resolved[i];
        frame.module = QString::fromLocal8Bit(info.dli_fname);
        // A return address points past its call: one byte back is the call's line.
        frame.offset = reinterpret_cast<quintptr>(frames[i]) - reinterpret_cast<quintptr>(info.dli_fbase) - 1;
        if (info.dli_sname)
            frame.symbol = demangled(info.dli_sname);
        framesOfModule[frame.module].append(int(i));
    }
    const QString addr2line = QStandardPaths::findExecutable(QStringLiteral("addr2line"));
    for (auto it = framesOfModule.cbegin(); !addr2line.isEmpty() && it != framesOfModule.cend(); ++it) {
        QStringList arguments{QStringLiteral("-a"), QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-i"),
                              QStringLiteral("-e"), it.key()};
        for (int index : it.value())
            arguments.append(QStringLiteral("0x") + QString::number(resolved[index].offset, 16));
        QProcess tool;
        tool.start(addr2line, arguments);
        if (!tool.waitForFinished(30000))
            continue;
        // Each address, then a function and a place for it and for every
        // function it was inlined into.
        const QStringList output = QString::fromLocal8Bit(tool.readAllStandardOutput()).split(QLatin1Char('\n'));
        int current = -1;
        for (int line = 0; line < output.size(); ++line) {
            if (output.at(line).startsWith(QLatin1String("0x"))) {
                ++current;
                continue;
            }
            if (current < 0 || current >= it.value().size() || output.at(line).isEmpty())
                continue;
            const QString function = output.at(line);
            const QString place = line + 1 < output.size() ? output.at(line + 1) : QString();
            ++line;
            if (function == QLatin1String("??"))
                continue;
            const QString file = place.section(QLatin1Char(' '), 0, 0);
            const QString where = file.startsWith(QLatin1String("??"))
                ? QString()
                : QStringLiteral(" (") + QFileInfo(file.section(QLatin1Char(':'), 0, -2)).fileName()
                      + QLatin1Char(':') + file.section(QLatin1Char(':'), -1) + QLatin1Char(')');
            resolved[it.value().at(current)].names.append(function + where);
        }
    }
    QStringList lines;
    for (size_t i = 0; i < resolved.size(); ++i) {
        const Frame &frame = resolved[i];
        const QString number = QStringLiteral("#%1 ").arg(i, 2);
        if (!frame.names.isEmpty()) {
            for (const QString &name : frame.names)
                lines.append(number + name);
        } else if (!frame.symbol.isEmpty()) {
            lines.append(number + frame.symbol + QStringLiteral(" (") + QFileInfo(frame.module).fileName()
                         + QLatin1Char(')'));
        } else {
            lines.append(number + QFileInfo(frame.module).fileName() + QStringLiteral("+0x")
                         + QString::number(frame.offset, 16));
        }
    }
    return lines;
}
