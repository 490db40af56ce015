#pragma once

#include <QObject>
#include <QSet>
#include <QString>

struct udev;
struct udev_device;
struct udev_monitor;
class QSocketNotifier;

// Finds the game controllers of the system through udev (input devices that
// udev marks as joysticks, never keyboards), those present and those that
// arrive, reads their capabilities once and hands their streams to the device
// observer: the evdev node's events, or for the PlayStation 4 controller
// whose reports are decoded, its hidraw node's reports (its evdev node's
// events when the hidraw node can't be opened, as for a desktop user to whom
// udev gives only the evdev node).
class UdevControllerWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UdevControllerWatcher(QObject *parent);
    ~UdevControllerWatcher() override;

    // Whether udev's properties of an input device make it a controller to read.
    static bool isGameController(const QString &joystickProperty, const QString &keyboardProperty);

private:
    void addDevice(struct udev_device *device);
    void receiveMonitorEvent();
    QString hidrawNodeOf(struct udev_device *device) const;

    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
};
