#pragma once

#include "platform/InputEventStreamParser.h"
#include "platform/QRXHIDDevice.h"
#include "platform/X11KeyRecorder.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>

#include <cstdint>
#include <memory>

// Generic-desktop usages of HID devices.
enum HIDGenericDesktopUsage : int {
    HIDUsageJoystick = 4,
    HIDUsageGamePad = 5,
    HIDUsageKeyboard = 6,
    HIDUsageKeypad = 7,
    HIDUsageMultiAxisController = 8,
};

// Told of the devices of the types it observes and of their input, on the
// thread that reads them.
class QRXDeviceObserverDelegate
{
public:
    virtual ~QRXDeviceObserverDelegate() = default;

    virtual void observedConnectionOfDevice(const QRXHIDDeviceRef &device) { Q_UNUSED(device); }
    virtual void observedRemovalOfDevice(const QRXHIDDeviceRef &device) { Q_UNUSED(device); }
    // One control's new value.
    virtual void observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                                       const QRXHIDDeviceRef &device)
    {
        Q_UNUSED(name);
        Q_UNUSED(cookie);
        Q_UNUSED(usage);
        Q_UNUSED(value);
        Q_UNUSED(device);
    }
    // One raw input report, its id byte first.
    virtual void observedReportWithID(std::uint32_t reportID, const QByteArray &data, int type, qint64 length,
                                      const QRXHIDDeviceRef &device)
    {
        Q_UNUSED(reportID);
        Q_UNUSED(data);
        Q_UNUSED(type);
        Q_UNUSED(length);
        Q_UNUSED(device);
    }
    // The largest report the delegate takes, in bytes.
    virtual qint64 receivedPacketMaxSize() const { return 64; }
};

// How the bytes of a device's stream are framed.
enum class QRXDeviceStreamKind {
    InputEvents, // struct input_event records (an evdev node)
    Reports, // one raw report a read (a hidraw node, or a packet socket)
};

// The program-wide observer of input devices: each delegate observes the
// devices of the usages it names until it stops. Game controllers are found
// and watched through udev (only controllers: keyboards are never opened),
// their capabilities read once, and their streams read on a thread of the
// observer's own, where the delegates hear of them. The keys come from the X
// display instead, as one keyboard for as long as any delegate observes
// keyboards or keypads: each key going down (1) or up (0) under the key's
// HID usage, its X key code as the cookie.
class QRXDeviceObserver
{
public:
    static QRXDeviceObserver &sharedObserver();

    // The delegate hears at once of the devices of those usages present now.
    void observeDevicesOfTypes(const QList<int> &usages, QRXDeviceObserverDelegate *delegate);
    // Once it returns, the delegate hears nothing more.
    void stopObservingForDelegate(QRXDeviceObserverDelegate *delegate);
    // The usages the delegate observes; empty when it observes nothing.
    QList<int> observedTypesForDelegate(QRXDeviceObserverDelegate *delegate) const;

    // What the system reports of its devices (the udev watch, or a recording).
    void deviceConnected(const QRXHIDDeviceRef &device);
    void deviceRemoved(const QRXHIDDeviceRef &device);
    void deliverEvents(const QRXHIDDeviceRef &device, const QList<QRXHIDElementEvent> &events);
    void deliverReport(const QRXHIDDeviceRef &device, const QByteArray &report);
    void deliverKeyEvent(const QRXHIDDeviceRef &device, const QString &name, std::uint32_t cookie, int usage,
                         qint64 value);
    // Connects the device and reads its stream from the descriptor (taken
    // over) on the observer's thread; the device goes when the stream ends.
    void attachStream(const QRXHIDDeviceRef &device, int fd, QRXDeviceStreamKind kind);

    QList<QRXHIDDeviceRef> connectedDevices() const;

private:
    QRXDeviceObserver() = default;

    struct Observation
    {
        QRXDeviceObserverDelegate *delegate = nullptr;
        QList<int> usages;
    };
    QList<QRXDeviceObserverDelegate *> delegatesForDevice(const QRXHIDDeviceRef &device) const;
    void startWatchingControllers();
    void startWatchingKeys();
    void stopWatchingKeysWhenUnobserved();

    mutable QMutex m_mutex;
    QList<Observation> m_observations;
    QList<QRXHIDDeviceRef> m_devices;
    bool m_watching = false;
    // Starts and stops the key recorder; taken before the other two.
    QMutex m_keysMutex;
    std::unique_ptr<X11KeyRecorder> m_keyRecorder;
    QRXHIDDeviceRef m_keyboard;
    // Held while delegates are called, so that a delegate that stops hears
    // nothing afterwards.
    QRecursiveMutex m_deliveryLock;
};
