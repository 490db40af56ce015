#pragma once

#include "platform/JoystickCapabilities.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>

// HID usage pages and element types the joystick model looks at.
enum QRXHIDUsagePage : int {
    HIDPageGenericDesktop = 1,
    HIDPageKeyboard = 7,
    HIDPageLEDs = 8,
    HIDPageButton = 9,
    HIDPageVendorDefined = 0xFF00,
};
inline constexpr int HIDElementTypeCollection = 513;
inline constexpr int HIDElementTypeInputMisc = 1;

// One control of a device as the system describes it: the handle the joystick
// element is made from.
struct QRXHIDElementRef
{
    int usagePage = HIDPageGenericDesktop;
    std::uint32_t cookie = 0;
    qint64 logicalMinimum = 0;
    qint64 logicalMaximum = 0;
    int type = HIDElementTypeInputMisc;
    QList<QRXHIDElementRef> children; // of a collection
    bool hasDevice = true;
    // The value read from the device, with its length in bytes; none when it
    // couldn't be read.
    std::optional<qint64> currentValue;
    int currentValueLength = 4;
};

// One connected controller: its properties by their HID names ("Manufacturer",
// "Product", "ProductID", "VendorID", "SerialNumber") and its controls. The
// address of the object names the live connection.
class QRXHIDDevice
{
public:
    // Element cookies are stable from the kernel's event codes: a button's is
    // its key code (below 0x300), an axis's is 0x300 plus its axis code, and
    // the two axes of a hat, merged into one eight-way control, take the
    // cookie of the hat's horizontal axis.
    static std::uint32_t cookieOfKey(int keyCode) { return std::uint32_t(keyCode); }
    static std::uint32_t cookieOfAxis(int axisCode) { return 0x300u + std::uint32_t(axisCode); }

    // A controller read through its evdev node.
    static std::shared_ptr<QRXHIDDevice> deviceWithCapabilities(const JoystickCapabilities &capabilities,
                                                                int usage);
    // The PlayStation 4 controller whose input comes as raw reports: the
    // controls its reports carry, under the cookies of its HID descriptor.
    static std::shared_ptr<QRXHIDDevice> playstation4DeviceWithCapabilities(const JoystickCapabilities &capabilities,
                                                                            int usage);
    // That controller read through its evdev node when its raw reports can't
    // be (its hidraw node can't be opened): its buttons and sticks as any
    // evdev controller's, its touchpad and motion sensors out of reach.
    static std::shared_ptr<QRXHIDDevice> playstation4DeviceWithoutReports(const JoystickCapabilities &capabilities,
                                                                          int usage);

    QRXHIDDevice(QVariantMap properties, QList<QRXHIDElementRef> elements, int usage);

    // A property; invalid when the device has none of that name.
    QVariant property(const QString &name) const { return m_properties.value(name); }
    const QList<QRXHIDElementRef> &elements() const { return m_elements; }
    // The generic-desktop usage of the device (joystick, game pad).
    int usage() const { return m_usage; }
    // Whether the device's raw reports, which would carry its input, can't be
    // read, so that its input comes as element events instead.
    bool reportsUnreadable() const { return m_reportsUnreadable; }

private:
    QVariantMap m_properties;
    QList<QRXHIDElementRef> m_elements;
    int m_usage = 0;
    bool m_reportsUnreadable = false;
};

using QRXHIDDeviceRef = std::shared_ptr<const QRXHIDDevice>;
