#include "platform/UdevControllerWatcher.h"
#include "platform/PlatformLog.h"

#include "platform/JoystickCapabilities.h"
#include "platform/QRXDeviceObserver.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <libudev.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

namespace {


constexpr int playstation4Vendor = 1356;
constexpr int playstation4Product = 2508;

QString propertyOf(struct udev_device *device, const char *name)
{
    return QString::fromUtf8(udev_device_get_property_value(device, name));
}

} // namespace

UdevControllerWatcher::UdevControllerWatcher(QObject *parent)
    : QObject(parent)
{
    m_udev = udev_new();
    if (!m_udev) {
        qCInfo(platformLog) << "No udev: game controllers are not read.";
        return;
    }
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0) {
        m_notifier = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &UdevControllerWatcher::receiveMonitorEvent);
    } else {
        qCInfo(platformLog) << "udev can't be watched: controllers plugged in later are not seen.";
    }
    struct udev_enumerate *enumerate = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_add_match_property(enumerate, "ID_INPUT_JOYSTICK", "1");
    udev_enumerate_scan_devices(enumerate);
    struct udev_list_entry *entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        if (struct udev_device *device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry))) {
            addDevice(device);
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
}

UdevControllerWatcher::~UdevControllerWatcher()
{
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

bool UdevControllerWatcher::isGameController(const QString &joystickProperty, const QString &keyboardProperty)
{
    // A device that types is never read, even when it also says it is a joystick.
    return joystickProperty == QLatin1String("1") && keyboardProperty != QLatin1String("1");
}

void UdevControllerWatcher::receiveMonitorEvent()
{
    struct udev_device *device = udev_monitor_receive_device(m_monitor);
    if (!device)
        return;
    // A removal ends the device's stream, and its reader says it is gone.
    if (qstrcmp(udev_device_get_action(device), "add") == 0)
        addDevice(device);
    udev_device_unref(device);
}

void UdevControllerWatcher::addDevice(struct udev_device *device)
{
    if (!isGameController(propertyOf(device, "ID_INPUT_JOYSTICK"), propertyOf(device, "ID_INPUT_KEYBOARD")))
        return;
    const QString node = QString::fromUtf8(udev_device_get_devnode(device));
    if (!node.startsWith(QLatin1String("/dev/input/event")))
        return;
    const int fd = ::open(node.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    std::optional<JoystickCapabilities> capabilities = JoystickCapabilities::readFromDescriptor(fd);
    if (!capabilities) {
        ::close(fd);
        return;
    }
    capabilities->manufacturer = propertyOf(device, "ID_VENDOR_FROM_DATABASE");
    const int usage = capabilities->keyCodes.contains(BTN_GAMEPAD) ? HIDUsageGamePad : HIDUsageJoystick;
    if (capabilities->vendor == playstation4Vendor && capabilities->product == playstation4Product) {
        const QString hidraw = hidrawNodeOf(device);
        const int reportFd =
            hidraw.isEmpty() ? -1 : ::open(hidraw.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reportFd >= 0) {
            ::close(fd);
            QRXDeviceObserver::sharedObserver().attachStream(
                QRXHIDDevice::playstation4DeviceWithCapabilities(*capabilities, usage), reportFd, QRXDeviceStreamKind::Reports);
            return;
        }
        qCInfo(platformLog) << "The PlayStation 4 controller's reports can't be read from"
                               << (hidraw.isEmpty() ? QStringLiteral("its hidraw node") : hidraw)
                               << ": its buttons and sticks are read from" << node
                               << ", its touchpad and motion are not.";
        QRXDeviceObserver::sharedObserver().attachStream(
            QRXHIDDevice::playstation4DeviceWithoutReports(*capabilities, usage), fd, QRXDeviceStreamKind::InputEvents);
        return;
    }
    QRXDeviceObserver::sharedObserver().attachStream(QRXHIDDevice::deviceWithCapabilities(*capabilities, usage), fd,
                                                     QRXDeviceStreamKind::InputEvents);
}

QString UdevControllerWatcher::hidrawNodeOf(struct udev_device *device) const
{
    struct udev_device *hid = udev_device_get_parent_with_subsystem_devtype(device, "hid", nullptr);
    if (!hid)
        return {};
    QString node;
    struct udev_enumerate *enumerate = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_parent(enumerate, hid);
    udev_enumerate_add_match_subsystem(enumerate, "hidraw");
    udev_enumerate_scan_devices(enumerate);
    struct udev_list_entry *entry = udev_enumerate_get_list_entry(enumerate);
    if (entry) {
        if (struct udev_device *hidraw = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry))) {
            node = QString::fromUtf8(udev_device_get_devnode(hidraw));
            udev_device_unref(hidraw);
        }
    }
    udev_enumerate_unref(enumerate);
    return node;
}
