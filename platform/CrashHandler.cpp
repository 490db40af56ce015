#include "platform/CrashHandler.h"

#include "platform/AppInfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMostFrames = 128;
constexpr std::size_t kFixedTextSize = 256;

// Made at installation, only read by the handler.
int g_folder = -1;
char g_namePrefix[kFixedTextSize] = {};
char g_heading[kFixedTextSize] = {};
std::atomic<bool> g_installed{false};
std::atomic<int> g_handling{0};
// Its own stack, so that a crash by stack overflow still gets its report.
alignas(16) char g_alternateStack[64 * 1024];

// Appends to a fixed buffer; what doesn't fit is dropped, never written past.
class FixedText
{
public:
    void append(const char *text)
    {
        while (*text && m_length + 1 < sizeof(m_text))
            m_text[m_length++] = *text++;
        m_text[m_length] = '\0';
    }
    void appendNumber(std::uint64_t value, int width = 0, unsigned base = 10)
    {
        char digits[24];
        int count = 0;
        do {
            const unsigned digit = unsigned(value % base);
            digits[count++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= base;
        } while (value != 0 && count < int(sizeof(digits)));
        while (count < width && count < int(sizeof(digits)))
            digits[count++] = '0';
        char reversed[2] = {0, 0};
        while (count > 0) {
            reversed[0] = digits[--count];
            append(reversed);
        }
    }
    void appendSigned(std::int64_t value)
    {
        if (value < 0) {
            append("-");
            appendNumber(std::uint64_t(-(value + 1)) + 1);
        } else {
            appendNumber(std::uint64_t(value));
        }
    }
    const char *text() const { return m_text; }
    std::size_t length() const { return m_length; }
    void clear()
    {
        m_length = 0;
        m_text[0] = '\0';
    }

private:
    char m_text[1024] = {};
    std::size_t m_length = 0;
};

struct CivilTime
{
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

// The UTC calendar time of seconds since the epoch, by arithmetic alone: the
// C library's conversions may take locks and read time-zone files.
CivilTime civilTimeOf(std::int64_t seconds)
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Days to a proleptic Gregorian date, in eras of 400 years from 0000-03-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthFromMarch = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    const unsigned month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    const std::int64_t year = std::int64_t(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, unsigned(rest / 3600), unsigned(rest % 3600 / 60), unsigned(rest % 60)};
}

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

void writeAll(int fd, const char *bytes, std::size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes += written;
        length -= std::size_t(written);
    }
}

void writeReport(int signal, const siginfo_t *info)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const CivilTime time = civilTimeOf(now.tv_sec);
    const auto appendDate = [&time](FixedText &text, const char *dateSeparator, const char *between,
                                    const char *timeSeparator) {
        text.appendSigned(time.year);
        text.append(dateSeparator);
        text.appendNumber(time.month, 2);
        text.append(dateSeparator);
        text.appendNumber(time.day, 2);
        text.append(between);
        text.appendNumber(time.hour, 2);
        text.append(timeSeparator);
        text.appendNumber(time.minute, 2);
        text.append(timeSeparator);
        text.appendNumber(time.second, 2);
    };

    // Written under a hidden name and then linked to its own, so that a start
    // that looks meanwhile never reads half a report.
    FixedText partName;
    partName.append(".");
    partName.append(g_namePrefix);
    partName.appendNumber(std::uint64_t(::getpid()));
    partName.append(".partial");
    const int fd = ::openat(g_folder, partName.text(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;

    FixedText text;
    text.append(g_heading);
    text.append("Date/Time: ");
    appendDate(text, "-", " ", ":");
    text.append(" UTC\n");
    char threadName[17] = {};
    ::prctl(PR_GET_NAME, threadName, 0, 0, 0);
    text.append(CrashHandler::crashedThreadMarker);
    text.append("thread ");
    text.appendNumber(std::uint64_t(::syscall(SYS_gettid)));
    text.append(" (");
    text.append(threadName);
    text.append(")\n");
    text.append(CrashHandler::exceptionTypeMarker);
    text.append(signalName(signal));
    text.append(" (");
    text.appendNumber(std::uint64_t(signal));
    text.append(")\n");
    text.append(CrashHandler::exceptionCodesMarker);
    text.append("code ");
    text.appendSigned(info ? info->si_code : 0);
    if (info && info->si_code <= 0) {
        // Sent, not caused: by kill(), raise() or abort().
        text.append(", sent by process ");
        text.appendNumber(std::uint64_t(info->si_pid));
    } else if (info && (signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE)) {
        text.append(", address 0x");
        text.appendNumber(reinterpret_cast<std::uintptr_t>(info->si_addr), 16, 16);
    }
    text.append("\n\n");
    text.append(CrashHandler::backtraceMarker);
    text.append("\n");
    writeAll(fd, text.text(), text.length());

    void *frames[kMostFrames];
    const int count = ::backtrace(frames, kMostFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    writeAll(fd, "\n", 1);
    ::fsync(fd);
    ::close(fd);

    // A second report in the same millisecond takes the next free one.
    FixedText name;
    std::uint64_t millisecond = std::uint64_t(now.tv_nsec / 1000000);
    for (int attempt = 0; attempt < 1000; ++attempt, ++millisecond) {
        name.clear();
        name.append(g_namePrefix);
        appendDate(name, "-", "-", "");
        name.append("-");
        name.appendNumber(millisecond, 3);
        name.append(".crash");
        if (::linkat(g_folder, partName.text(), g_folder, name.text(), 0) == 0) {
            ::unlinkat(g_folder, partName.text(), 0);
            break;
        }
        // A file system without hard links: the report is renamed, at the
        // risk of replacing one of the same millisecond.
        if (errno != EEXIST) {
            ::renameat(g_folder, partName.text(), g_folder, name.text());
            break;
        }
    }
    ::fsync(g_folder);
}

void handleFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    // One report: a second thread crashing meanwhile waits for the first to end the program.
    if (g_handling.fetch_add(1) == 0) {
        writeReport(signal, info);
    } else {
        for (int second = 0; second < 10; ++second) {
            timespec wait{1, 0};
            ::nanosleep(&wait, nullptr);
        }
    }
    errno = savedErrno;
    // The handler was reset on entry: the signal ends the program now, or,
    // for a fault, when the faulting instruction runs again.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void copyFixed(char (&target)[kFixedTextSize], const QByteArray &text)
{
    const std::size_t length = std::min<std::size_t>(std::size_t(text.size()), kFixedTextSize - 1);
    std::memcpy(target, text.constData(), length);
    target[length] = '\0';
}

} // namespace

QString CrashHandler::reportNamePrefix()
{
    return AppInfo::applicationName() + QLatin1Char('_');
}

bool CrashHandler::isInstalled()
{
    return g_installed.load();
}

bool CrashHandler::install(const QString &reportsFolder)
{
    if (g_installed.load())
        return true;
    if (!QDir().mkpath(reportsFolder))
        return false;
    const int folder = ::open(QFile::encodeName(reportsFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    g_folder = folder;
    copyFixed(g_namePrefix, reportNamePrefix().toUtf8());
    const QString version = AppInfo::version();
    copyFixed(g_heading, QStringLiteral("Process: %1\n%2%3 (%3)\n")
                             .arg(AppInfo::applicationName(), QLatin1String(versionMarker), version)
                             .toUtf8());

    // backtrace() loads the unwinder on its first call, which allocates:
    // done here, never first inside the handler.
    void *frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    g_installed.store(true);
    return true;
}
