#pragma once

#include "tests/support/TestEnvironment.h"

#include "platform/JoystickCapabilities.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXHIDDevice.h"
#include "platform/QRXJoystickObserver.h"

#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <cstdint>
#include <tuple>

// A recorded controller's capabilities, from tests/fixtures/joysticks.
inline JoystickCapabilities recordedCapabilities(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("joysticks/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return JoystickCapabilities::fromJson(file.readAll()).value_or(JoystickCapabilities());
}

// The controls of one PlayStation 4 report, as the controller sends them.
struct Playstation4State
{
    std::uint8_t leftX = 128, leftY = 128, rightX = 128, rightY = 128;
    std::uint8_t hat = 8; // low nibble of byte 4
    std::uint8_t buttons4 = 0; // high nibble of byte 4 (cookies 2 to 5)
    std::uint8_t buttons5 = 0; // cookies 6 to 13
    std::uint8_t buttons6 = 0; // cookies 14, 15 in bits 0, 1
    std::uint8_t leftTrigger = 0, rightTrigger = 0;
    std::uint8_t battery = 255;
};

// A USB report (id 1, 64 bytes, data from byte 1) or a Bluetooth one (id 17,
// 78 bytes, data from byte 3).
inline QByteArray playstation4Report(const Playstation4State &state, bool bluetooth, int length = -1, int reportId = -1)
{
    const int base = bluetooth ? 3 : 1;
    QByteArray report(length >= 0 ? length : (bluetooth ? 78 : 64), '\0');
    report[0] = char(reportId >= 0 ? reportId : (bluetooth ? 17 : 1));
    const auto set = [&report, base](int offset, std::uint8_t value) {
        if (base + offset < report.size())
            report[base + offset] = char(value);
    };
    set(0, state.leftX);
    set(1, state.leftY);
    set(2, state.rightX);
    set(3, state.rightY);
    set(4, std::uint8_t((state.buttons4 << 4) | (state.hat & 0x0F)));
    set(5, state.buttons5);
    set(6, state.buttons6);
    set(7, state.leftTrigger);
    set(8, state.rightTrigger);
    set(11, state.battery);
    return report;
}

// Every change the joystick observer hands on, from whichever thread.
class RecordingActionDelegate : public QRXJoystickObserverActionDelegate
{
public:
    using Call = std::tuple<QString, std::uint32_t, qint64>; // device identifier, key, value

    void performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value) override
    {
        QMutexLocker locker(&m_lock);
        m_calls.append({joystick->uniqueIdentifier(), key, value});
    }
    QList<Call> calls() const
    {
        QMutexLocker locker(&m_lock);
        return m_calls;
    }
    QList<std::pair<std::uint32_t, qint64>> keysAndValues() const
    {
        QList<std::pair<std::uint32_t, qint64>> pairs;
        for (const Call &call : calls())
            pairs.append({std::get<1>(call), std::get<2>(call)});
        return pairs;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_calls.clear();
    }

private:
    mutable QMutex m_lock;
    QList<Call> m_calls;
};

// Connects recorded devices to the program's device observer and takes them
// away again at the end, so that tests leave no controller behind.
class ConnectedControllers
{
public:
    ~ConnectedControllers()
    {
        QRXJoystickObserver::sharedObserver().setActionDelegate(nullptr);
        for (const QRXHIDDeviceRef &device : m_devices)
            QRXDeviceObserver::sharedObserver().deviceRemoved(device);
    }
    QRXHIDDeviceRef connect(const QString &fixture, int usage = HIDUsageGamePad)
    {
        return connectDevice(QRXHIDDevice::deviceWithCapabilities(recordedCapabilities(fixture), usage));
    }
    QRXHIDDeviceRef connectPlaystation4()
    {
        return connectDevice(
            QRXHIDDevice::playstation4DeviceWithCapabilities(recordedCapabilities(QStringLiteral("ps4-controller.json")),
                                                             HIDUsageGamePad));
    }
    QRXHIDDeviceRef connectDevice(const QRXHIDDeviceRef &device)
    {
        m_devices << device;
        QRXDeviceObserver::sharedObserver().deviceConnected(device);
        return device;
    }
    // For a device whose stream the observer reads: taken away when the test ends.
    void keep(const QRXHIDDeviceRef &device) { m_devices << device; }

private:
    QList<QRXHIDDeviceRef> m_devices;
};
