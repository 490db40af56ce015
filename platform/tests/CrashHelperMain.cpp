// A program that installs the crash handler into a folder and then crashes
// the way its second argument names, for the tests of the crash reports:
//   crash-helper <reports folder> <segv|abort|fpe|bus|ill|double-free|stack-overflow>
//   crash-helper <reports folder> controller <controller capabilities (JSON)>
// "controller" crashes in an observer of a controller's input, called where
// the device stream is read.

#include "platform/CrashHandler.h"
#include "platform/InputEventStreamParser.h"
#include "platform/JoystickCapabilities.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXHIDDevice.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <linux/input-event-codes.h>
#include <sys/resource.h>
#include <unistd.h>

// In a sanitizer build the sanitizer would take the fatal signals first and
// end the program its own way; the crash handler is what these runs test.
extern "C" const char *__asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

// Named, and not inlined, so that the backtrace shows it. The undefined
// behaviour checks would end the program at the null store before it faults.
__attribute__((noinline, no_sanitize("undefined"))) void crashHelperNullWrite()
{
    volatile int *nowhere = nullptr;
    *nowhere = 1;
}

// Deeper than any stack: the compiler can't tell that it never ends.
volatile int g_deepest = 1 << 30;

__attribute__((noinline)) int crashHelperRecurse(int depth)
{
    volatile char frame[256];
    frame[0] = char(depth);
    if (depth >= g_deepest)
        return frame[0];
    return crashHelperRecurse(depth + 1) + frame[0];
}

__attribute__((noinline)) void crashHelperDoubleFree()
{
    char *volatile block = static_cast<char *>(std::malloc(64));
    std::free(block);
    std::free(block);
    // Keeps this function's frame under the allocator's: no tail call.
    asm volatile("" ::: "memory");
}

class CrashingControllerObserver : public QRXDeviceObserverDelegate
{
public:
    void observedEventWithName(const QString &, std::uint32_t, int, qint64, const QRXHIDDeviceRef &) override
    {
        crashHelperNullWrite();
    }
};

int crashInControllerReading(int argc, char **argv, const char *capabilitiesPath)
{
    QCoreApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(capabilitiesPath));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const std::optional<JoystickCapabilities> capabilities = JoystickCapabilities::fromJson(file.readAll());
    if (!capabilities)
        return 3;
    CrashingControllerObserver observer;
    QRXDeviceObserver::sharedObserver().observeDevicesOfTypes({HIDUsageGamePad}, &observer);
    int stream[2];
    if (::pipe(stream) != 0)
        return 3;
    const QRXHIDDeviceRef pad = QRXHIDDevice::deviceWithCapabilities(*capabilities, HIDUsageGamePad);
    QRXDeviceObserver::sharedObserver().attachStream(pad, stream[0], QRXDeviceStreamKind::InputEvents);
    const QByteArray records = InputEventStreamParser::record(EV_KEY, BTN_SOUTH, 1)
                               + InputEventStreamParser::record(EV_SYN, SYN_REPORT, 0);
    if (::write(stream[1], records.constData(), size_t(records.size())) != records.size())
        return 3;
    return app.exec();
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    // Its crashes are meant: no core files.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!CrashHandler::install(QString::fromLocal8Bit(argv[1])))
        return 4;
    const char *mode = argv[2];
    if (std::strcmp(mode, "segv") == 0)
        crashHelperNullWrite();
    else if (std::strcmp(mode, "abort") == 0)
        std::abort();
    else if (std::strcmp(mode, "fpe") == 0)
        std::raise(SIGFPE);
    else if (std::strcmp(mode, "bus") == 0)
        std::raise(SIGBUS);
    else if (std::strcmp(mode, "ill") == 0)
        std::raise(SIGILL);
    else if (std::strcmp(mode, "double-free") == 0)
        crashHelperDoubleFree();
    else if (std::strcmp(mode, "stack-overflow") == 0)
        return crashHelperRecurse(0);
    else if (std::strcmp(mode, "controller") == 0 && argc > 3)
        return crashInControllerReading(argc, argv, argv[3]);
    else
        return 2;
    std::fputs("still running after the crash\n", stderr);
    return 5;
}
