#include "platform/QRXHIDDevice.h"

#include <linux/input-event-codes.h>

namespace {

QVariantMap propertiesOf(const JoystickCapabilities &capabilities)
{
    QVariantMap properties{{QStringLiteral("VendorID"), capabilities.vendor},
                           {QStringLiteral("ProductID"), capabilities.product}};
    if (!capabilities.name.isEmpty())
        properties.insert(QStringLiteral("Product"), capabilities.name);
    if (!capabilities.manufacturer.isEmpty())
        properties.insert(QStringLiteral("Manufacturer"), capabilities.manufacturer);
    if (!capabilities.uniqueId.isEmpty())
        properties.insert(QStringLiteral("SerialNumber"), capabilities.uniqueId);
    return properties;
}

QRXHIDElementRef elementRef(int page, std::uint32_t cookie, qint64 minimum, qint64 maximum, qint64 value)
{
    QRXHIDElementRef element;
    element.usagePage = page;
    element.cookie = cookie;
    element.logicalMinimum = minimum;
    element.logicalMaximum = maximum;
    element.currentValue = value;
    return element;
}

bool isHatAxis(int code)
{
    return code >= ABS_HAT0X && code <= ABS_HAT3Y;
}

} // namespace

QRXHIDDevice::QRXHIDDevice(QVariantMap properties, QList<QRXHIDElementRef> elements, int usage)
    : m_properties(std::move(properties))
    , m_elements(std::move(elements))
    , m_usage(usage)
{
}

std::shared_ptr<QRXHIDDevice> QRXHIDDevice::deviceWithCapabilities(const JoystickCapabilities &capabilities, int usage)
{
    QList<QRXHIDElementRef> elements;
    for (int code : capabilities.keyCodes)
        elements << elementRef(HIDPageButton, cookieOfKey(code), 0, 1, capabilities.pressedKeyCodes.contains(code) ? 1 : 0);
    for (const JoystickAxisCapability &axis : capabilities.axes) {
        if (!isHatAxis(axis.code)) {
            elements << elementRef(HIDPageGenericDesktop, cookieOfAxis(axis.code), axis.minimum, axis.maximum, axis.value);
            continue;
        }
        // One eight-way control per hat, resting at 8, where the first of its
        // two axes stands.
        const int horizontal = axis.code - (axis.code - ABS_HAT0X) % 2;
        const std::uint32_t cookie = cookieOfAxis(horizontal);
        bool known = false;
        for (const QRXHIDElementRef &element : elements)
            known = known || element.cookie == cookie;
        if (!known)
            elements << elementRef(HIDPageGenericDesktop, cookie, 0, 7, 8);
    }
    return std::make_shared<QRXHIDDevice>(propertiesOf(capabilities), elements, usage);
}

std::shared_ptr<QRXHIDDevice> QRXHIDDevice::playstation4DeviceWithCapabilities(const JoystickCapabilities &capabilities,
                                                                              int usage)
{
    // The controller's descriptor: fourteen buttons (cookies 2 to 15), the two
    // sticks (16 to 19), the hat (20) and the two triggers (22, 23).
    QList<QRXHIDElementRef> elements;
    for (std::uint32_t cookie = 2; cookie <= 15; ++cookie)
        elements << elementRef(HIDPageButton, cookie, 0, 1, 0);
    for (std::uint32_t cookie = 16; cookie <= 19; ++cookie)
        elements << elementRef(HIDPageGenericDesktop, cookie, 0, 255, 128);
    elements << elementRef(HIDPageGenericDesktop, 20, 0, 7, 8);
    elements << elementRef(HIDPageGenericDesktop, 22, 0, 255, 0);
    elements << elementRef(HIDPageGenericDesktop, 23, 0, 255, 0);
    return std::make_shared<QRXHIDDevice>(propertiesOf(capabilities), elements, usage);
}

std::shared_ptr<QRXHIDDevice> QRXHIDDevice::playstation4DeviceWithoutReports(const JoystickCapabilities &capabilities,
                                                                            int usage)
{
    std::shared_ptr<QRXHIDDevice> device = deviceWithCapabilities(capabilities, usage);
    device->m_reportsUnreadable = true;
    return device;
}
