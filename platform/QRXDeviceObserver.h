#pragma once

#include <QList>
#include <QMutex>

// Generic-desktop usages of HID devices.
enum HIDGenericDesktopUsage : int {
    HIDUsageJoystick = 4,
    HIDUsageGamePad = 5,
    HIDUsageKeyboard = 6,
    HIDUsageKeypad = 7,
};

// Told of the devices of the types it observes and of their input.
class QRXDeviceObserverDelegate
{
public:
    virtual ~QRXDeviceObserverDelegate() = default;
};

// The program-wide observer of input devices: each delegate observes the
// devices of the usages it names until it stops. Device events reach the
// delegates once the input layer of this system is attached.
class QRXDeviceObserver
{
public:
    static QRXDeviceObserver &sharedObserver();

    void observeDevicesOfTypes(const QList<int> &usages, QRXDeviceObserverDelegate *delegate);
    void stopObservingForDelegate(QRXDeviceObserverDelegate *delegate);
    // The usages the delegate observes; empty when it observes nothing.
    QList<int> observedTypesForDelegate(QRXDeviceObserverDelegate *delegate) const;

private:
    QRXDeviceObserver() = default;

    struct Observation
    {
        QRXDeviceObserverDelegate *delegate = nullptr;
        QList<int> usages;
    };
    mutable QMutex m_mutex;
    QList<Observation> m_observations;
};
