#pragma once

#include "platform/QRXDeviceObserver.h"
#include "platform/QRXJoystick.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantMap>

#include <cstdint>

// The single receiver of joystick control changes.
class QRXJoystickObserverActionDelegate
{
public:
    virtual ~QRXJoystickObserverActionDelegate() = default;
    virtual void performActionWithJoystick(const QRXJoystickPtr &joystick, std::uint32_t key, qint64 value) = 0;
};

// The one place where joystick input enters the program: the connected
// controllers, the user's names for them, and every control change handed to
// one action delegate. The PlayStation 4 controller of product 2508 gives its
// input as raw reports, decoded here into the same changes.
class QRXJoystickObserver : public QRXDeviceObserverDelegate
{
public:
    // Made on first use, from any thread, and kept to the end.
    static QRXJoystickObserver &sharedObserver();
    ~QRXJoystickObserver() override;

    // Starts over with no devices and observes the controllers again.
    void searchForJoysticks();
    // Unless "Disable key capture" is set: joysticks, game pads and
    // multi-axis controllers.
    void searchForRegularJoysticks();

    void loadJoystickNames();
    // Whole and atomically; other devices' entries are kept as they are.
    bool saveJoystickNames();
    static QString joystickNamesFilePath();

    void postUpdateNotification();
    QRXJoystickPtr joystickWithUniqueIdentifier(const QString &identifier) const;
    QRXJoystickPtr joystickWithDeviceRef(const QRXHIDDeviceRef &device) const;

    qint64 receivedPacketMaxSize() const override { return 552; }
    void observedConnectionOfDevice(const QRXHIDDeviceRef &device) override;
    void observedRemovalOfDevice(const QRXHIDDeviceRef &device) override;
    void observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                               const QRXHIDDeviceRef &device) override;
    void observedReportWithID(std::uint32_t reportID, const QByteArray &data, int type, qint64 length,
                              const QRXHIDDeviceRef &device) override;
    void observedReportFromPlaystation4Controller(const QRXJoystickPtr &joystick, const QByteArray &data,
                                                  bool fromBluetooth, QRXJoystickObserverActionDelegate *delegate);

    QList<QRXJoystickPtr> devicesList() const;
    // The names file's contents; read and changed on the main thread.
    QVariantMap joystickNames() const { return m_joystickNames; }
    void setJoystickNames(const QVariantMap &names) { m_joystickNames = names; }
    QVariantMap joystickNamesEntry(const QString &identifier) const;
    void setJoystickNamesEntry(const QString &identifier, const QVariantMap &entry);

    QRXJoystickObserverActionDelegate *actionDelegate() const;
    // Once it returns, the previous delegate gets no more changes.
    void setActionDelegate(QRXJoystickObserverActionDelegate *delegate);

    // Axis changes this close to the rest value are no movement.
    static constexpr qint64 axisDeadZone = 6;

private:
    QRXJoystickObserver();

    mutable QMutex m_devicesLock;
    QList<QRXJoystickPtr> m_devicesList;
    QVariantMap m_joystickNames;
    // Held while the delegate is called.
    mutable QRecursiveMutex m_actionLock;
    QRXJoystickObserverActionDelegate *m_actionDelegate = nullptr;
};
