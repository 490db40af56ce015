// Feeds arbitrary bytes to the readers of game controllers: as an evdev
// stream (struct input_event records, cut anywhere), as a recording of a
// device's capabilities, and as hidraw reports of a PlayStation 4 controller
// over USB and over Bluetooth. They must end and stay inside their input.
#include "platform/InputEventStreamParser.h"
#include "platform/JoystickCapabilities.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXHIDDevice.h"
#include "platform/QRXJoystick.h"
#include "platform/QRXJoystickObserver.h"
#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> home;
QRXJoystickPtr playstation4;

class CountingDelegate : public QRXJoystickObserverActionDelegate
{
public:
    void performActionWithJoystick(const QRXJoystickPtr &, std::uint32_t, qint64) override { ++actions; }
    int actions = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    home = std::make_unique<QTemporaryDir>();
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home->path().toUtf8());
    // Kept to the end of the process: its static parts are gone by the time
    // an object at exit would take it down.
    new QCoreApplication(*argc, *argv);
    // The observer lists no device of this machine.
    UserDefaults::setObject(true, QStringLiteral("Disable key capture"));

    QFile recording(QStringLiteral(MG_SOURCE_DIR "/tests/fixtures/joysticks/ps4-controller.json"));
    if (!recording.open(QIODevice::ReadOnly))
        std::abort();
    const std::optional<JoystickCapabilities> capabilities = JoystickCapabilities::fromJson(recording.readAll());
    if (!capabilities)
        std::abort();
    playstation4 = QRXJoystick::initDeviceWithRef(QRXHIDDevice::playstation4DeviceWithCapabilities(*capabilities, HIDUsageGamePad));
    if (!playstation4)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    InputEventStreamParser parser;
    const qsizetype cut = bytes.isEmpty() ? 0 : std::uint8_t(bytes.at(0)) % (bytes.size() + 1);
    parser.parse(bytes.left(cut));
    parser.parse(bytes.mid(cut));

    if (const std::optional<JoystickCapabilities> capabilities = JoystickCapabilities::fromJson(bytes)) {
        capabilities->toJson();
        QRXJoystick::initDeviceWithRef(QRXHIDDevice::deviceWithCapabilities(*capabilities, HIDUsageGamePad));
        QRXJoystick::initDeviceWithRef(QRXHIDDevice::playstation4DeviceWithCapabilities(*capabilities, HIDUsageGamePad));
    }

    CountingDelegate delegate;
    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    observer.observedReportFromPlaystation4Controller(playstation4, bytes, false, &delegate);
    observer.observedReportFromPlaystation4Controller(playstation4, bytes, true, &delegate);
    return 0;
}
