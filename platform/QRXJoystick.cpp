#include "platform/QRXJoystick.h"

#include "platform/Localization.h"
#include "platform/QRXString.h"
#include "platform/QRXUserNotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>

namespace {

struct KnownDevice
{
    int vendor;
    int product;
    const char *name;
};

constexpr KnownDevice knownDevices[] = {
    {1356, 616, "Playstation 3 Controller"},
    {1356, 1476, "Playstation 4 Controller"},
    {1356, 2508, "Playstation 4 Controller"},
};

QString stringProperty(const QRXHIDDeviceRef &device, const char *name)
{
    const QVariant value = device->property(QString::fromLatin1(name));
    return value.isValid() ? value.toString() : QString();
}

// A missing text prints as "?", a text that cleans to nothing as the
// platform prints a missing object, so identifiers keep the form the names
// and mapping files are keyed by.
QString identifierField(const QString &text)
{
    if (text.isNull())
        return QStringLiteral("?");
    const QString cleaned = QRXString::removeExtraSpaces(text);
    return cleaned.isNull() ? QStringLiteral("(null)") : cleaned;
}

} // namespace

std::shared_ptr<QRXJoystick> QRXJoystick::initDeviceWithRef(const QRXHIDDeviceRef &device)
{
    if (!device)
        return nullptr;
    auto joystick = std::make_shared<QRXJoystick>();
    joystick->m_device = device;
    joystick->m_deviceRef = QString::asprintf("%p", static_cast<const void *>(device.get()));
    joystick->m_manufacturer = stringProperty(device, "Manufacturer");
    joystick->m_productName = stringProperty(device, "Product");
    joystick->m_productID = device->property(QStringLiteral("ProductID"));
    joystick->m_vendorID = device->property(QStringLiteral("VendorID"));
    joystick->m_serialNumber = stringProperty(device, "SerialNumber");
    // Never asked of the device, so both stay empty and every identifier ends
    // in two question marks.
    joystick->m_uniqueID = QString();
    joystick->m_physicalUniqueID = QString();
    joystick->m_elements = elementsFromDevice(device);
    return joystick;
}

QList<QRXJoystickElementPtr> QRXJoystick::elementsFromDevice(const QRXHIDDeviceRef &device)
{
    return device ? arrayWithElements(device->elements()) : QList<QRXJoystickElementPtr>();
}

QList<QRXJoystickElementPtr> QRXJoystick::arrayWithElements(const QList<QRXHIDElementRef> &elements)
{
    QList<QRXJoystickElementPtr> list;
    const auto append = [&list](const QRXJoystickElementPtr &element) {
        if (!element || element->keyGroup() == JoystickElementGroupLED || element->keyGroup() == JoystickElementGroupUnknown)
            return;
        for (const QRXJoystickElementPtr &known : std::as_const(list)) {
            if (known->identifier() == element->identifier())
                return;
        }
        list << element;
    };
    for (const QRXHIDElementRef &ref : elements) {
        if (ref.type == HIDElementTypeCollection) {
            for (const QRXJoystickElementPtr &child : arrayWithElements(ref.children))
                append(child);
        } else {
            append(QRXJoystickElement::initElementWithRef(ref));
        }
    }
    return list;
}

bool QRXJoystick::matchesVendorID(std::uint32_t vendorID, std::uint32_t productID) const
{
    return m_vendorID.isValid() && m_productID.isValid() && m_vendorID.toUInt() == vendorID
           && m_productID.toUInt() == productID;
}

QString QRXJoystick::deviceName()
{
    QMutexLocker locker(&m_namesLock);
    if (!m_deviceName.isNull())
        return m_deviceName;
    for (const KnownDevice &known : knownDevices) {
        if (matchesVendorID(std::uint32_t(known.vendor), std::uint32_t(known.product))) {
            m_deviceName = QString::fromLatin1(known.name);
            return m_deviceName;
        }
    }
    QString base = m_productName.isNull() ? QString() : QRXString::removeExtraSpaces(m_productName);
    if (base.isNull())
        base = QStringLiteral("Unknown joystick");
    const QString manufacturer = m_manufacturer.isNull() ? QString() : QRXString::removeExtraSpaces(m_manufacturer);
    m_deviceName = manufacturer.isNull() ? base : QStringLiteral("%1 (%2)").arg(base, manufacturer);
    return m_deviceName;
}

QString QRXJoystick::uniqueIdentifier()
{
    QMutexLocker locker(&m_namesLock);
    if (m_uniqueIdentifier.isNull())
        m_uniqueIdentifier = QStringLiteral("%1 - %2 - %3 - %4 - %5")
                                 .arg(m_vendorID.isValid() ? m_vendorID.toLongLong() : 0)
                                 .arg(m_productID.isValid() ? m_productID.toLongLong() : 0)
                                 .arg(identifierField(m_serialNumber), identifierField(m_uniqueID),
                                      identifierField(m_physicalUniqueID));
    return m_uniqueIdentifier;
}

QRXJoystickElementPtr QRXJoystick::elementWithIdentifier(std::uint32_t cookie) const
{
    for (const QRXJoystickElementPtr &element : m_elements) {
        if (element->identifier() == cookie)
            return element;
    }
    return nullptr;
}

QString QRXJoystick::nameOfGroup(int group)
{
    switch (group) {
    case JoystickElementGroupButton:
        return MGLocalized("Button");
    case JoystickElementGroupArrows:
        return MGLocalized("Arrows");
    case JoystickElementGroupAnalogAxis:
        return MGLocalized("Analog Axis");
    case JoystickElementGroupLever:
        return MGLocalized("Lever");
    case JoystickElementGroupLED:
        return MGLocalized("LED");
    default:
        return MGLocalized("Unknown");
    }
}

QString QRXJoystick::nameForElementAtIndex(int index) const
{
    if (index < 0 || index >= m_elements.size())
        return {};
    const int group = m_elements.at(index)->keyGroup();
    int count = 0;
    for (int position = 0; position <= index; ++position)
        count += m_elements.at(position)->keyGroup() == group ? 1 : 0;
    return QStringLiteral("%1 %2").arg(nameOfGroup(group)).arg(count);
}

void QRXJoystick::setBattery(float level)
{
    const float kept = m_battery.exchange(level);
    if (!(level <= 0.1f && level < kept && int(kept) != int(level)))
        return;
    const QString title = deviceName();
    const QString message = MGLocalized("Battery at %d%%").replace(QStringLiteral("%d%%"),
                                                                   QString::number(int(level * 100.0f)) + QLatin1Char('%'));
    QMetaObject::invokeMethod(
        qApp,
        [title, message] {
            QRXUserNotificationCenter &center = QRXUserNotificationCenter::defaultUserNotificationCenter();
            QRXUserNotificationCenterDelegate *previous = center.delegate();
            center.setDelegate(nullptr);
            center.deliverNotificationWithTitle(title, message, {}, 4);
            center.setDelegate(previous);
        },
        Qt::QueuedConnection);
}
