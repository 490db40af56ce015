#include "platform/QRXJoystickObserver.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

namespace {

constexpr std::uint32_t playstation4Vendor = 1356;
constexpr std::uint32_t playstation4Product = 2508;

struct ReportValue
{
    std::uint32_t identifier;
    int byte; // from the base offset
    int firstBit; // -1: the whole byte
    int bitCount;
};

// The controls of the controller's report, in the order they are handed on.
constexpr ReportValue reportValues[] = {
    {2, 4, 4, 1},   {3, 4, 5, 1},   {4, 4, 6, 1},   {5, 4, 7, 1},   {6, 5, 0, 1},   {7, 5, 1, 1},   {8, 5, 2, 1},
    {9, 5, 3, 1},   {10, 5, 4, 1},  {11, 5, 5, 1},  {12, 5, 6, 1},  {13, 5, 7, 1},  {14, 6, 0, 1},  {15, 6, 1, 1},
    {16, 0, -1, 8}, {17, 1, -1, 8}, {18, 2, -1, 8}, {19, 3, -1, 8}, {20, 4, 0, 4},  {22, 7, -1, 8}, {23, 8, -1, 8},
};
constexpr int batteryByte = 11;

} // namespace

QRXJoystickObserver &QRXJoystickObserver::sharedObserver()
{
    // A function-local static is made exactly once, also when the first two
    // calls come from two threads.
    static QRXJoystickObserver *observer = new QRXJoystickObserver;
    return *observer;
}

QRXJoystickObserver::QRXJoystickObserver()
{
    searchForJoysticks();
    loadJoystickNames();
}

QRXJoystickObserver::~QRXJoystickObserver()
{
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(this);
}

void QRXJoystickObserver::searchForJoysticks()
{
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(this);
    {
        QMutexLocker locker(&m_devicesLock);
        m_devicesList.clear();
    }
    searchForRegularJoysticks();
}

void QRXJoystickObserver::searchForRegularJoysticks()
{
    if (UserDefaults::boolForKey(UserDefaultsKeys::disableKeyCapture, false))
        return;
    QRXDeviceObserver::sharedObserver().observeDevicesOfTypes(
        {HIDUsageJoystick, HIDUsageGamePad, HIDUsageMultiAxisController}, this);
}

QString QRXJoystickObserver::joystickNamesFilePath()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Marrowgate")) + QStringLiteral("/Joysticks")
           + QStringLiteral("/JoystickNames.plist");
}

void QRXJoystickObserver::loadJoystickNames()
{
    m_joystickNames = PropertyList::readDictionaryFromFile(joystickNamesFilePath()).valueOr(QVariantMap());
}

bool QRXJoystickObserver::saveJoystickNames()
{
    const QString path = joystickNamesFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return PropertyList::writeToFile(path, m_joystickNames).ok();
}

QVariantMap QRXJoystickObserver::joystickNamesEntry(const QString &identifier) const
{
    return m_joystickNames.value(identifier).toMap();
}

void QRXJoystickObserver::setJoystickNamesEntry(const QString &identifier, const QVariantMap &entry)
{
    m_joystickNames.insert(identifier, entry);
}

void QRXJoystickObserver::postUpdateNotification()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(JoystickListUpdate);
}

QRXJoystickPtr QRXJoystickObserver::joystickWithUniqueIdentifier(const QString &identifier) const
{
    for (const QRXJoystickPtr &joystick : devicesList()) {
        if (joystick->uniqueIdentifier() == identifier)
            return joystick;
    }
    return nullptr;
}

QRXJoystickPtr QRXJoystickObserver::joystickWithDeviceRef(const QRXHIDDeviceRef &device) const
{
    const QString ref = QString::asprintf("%p", static_cast<const void *>(device.get()));
    for (const QRXJoystickPtr &joystick : devicesList()) {
        if (joystick->deviceRef() == ref)
            return joystick;
    }
    return nullptr;
}

QList<QRXJoystickPtr> QRXJoystickObserver::devicesList() const
{
    QMutexLocker locker(&m_devicesLock);
    return m_devicesList;
}

void QRXJoystickObserver::observedConnectionOfDevice(const QRXHIDDeviceRef &device)
{
    QRXJoystickPtr joystick = QRXJoystick::initDeviceWithRef(device);
    if (!joystick)
        return;
    {
        QMutexLocker locker(&m_devicesLock);
        m_devicesList << joystick;
    }
    postUpdateNotification();
}

void QRXJoystickObserver::observedRemovalOfDevice(const QRXHIDDeviceRef &device)
{
    const QRXJoystickPtr joystick = joystickWithDeviceRef(device);
    if (!joystick)
        return;
    {
        QMutexLocker locker(&m_devicesLock);
        m_devicesList.removeOne(joystick);
    }
    postUpdateNotification();
}

QRXJoystickObserverActionDelegate *QRXJoystickObserver::actionDelegate() const
{
    QMutexLocker locker(&m_actionLock);
    return m_actionDelegate;
}

void QRXJoystickObserver::setActionDelegate(QRXJoystickObserverActionDelegate *delegate)
{
    QMutexLocker locker(&m_actionLock);
    m_actionDelegate = delegate;
}

void QRXJoystickObserver::observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                                                const QRXHIDDeviceRef &device)
{
    Q_UNUSED(name);
    Q_UNUSED(usage);
    QMutexLocker locker(&m_actionLock);
    if (!m_actionDelegate)
        return;
    const QRXJoystickPtr joystick = joystickWithDeviceRef(device);
    if (!joystick)
        return;
    // The decoded controller's reports carry its input; only when they can't
    // be read do its element events.
    if (joystick->matchesVendorID(playstation4Vendor, playstation4Product) && !joystick->reportsUnreadable())
        return;
    m_actionDelegate->performActionWithJoystick(joystick, cookie, value);
}

void QRXJoystickObserver::observedReportWithID(std::uint32_t reportID, const QByteArray &data, int type, qint64 length,
                                               const QRXHIDDeviceRef &device)
{
    Q_UNUSED(type);
    QMutexLocker locker(&m_actionLock);
    if (!m_actionDelegate)
        return;
    const QRXJoystickPtr joystick = joystickWithDeviceRef(device);
    if (!joystick || !joystick->matchesVendorID(playstation4Vendor, playstation4Product))
        return;
    // A report cut short by a buffer holds less than its length says.
    if (data.size() < length)
        return;
    if (reportID == 17 && length == 78)
        observedReportFromPlaystation4Controller(joystick, data, true, m_actionDelegate);
    else if (reportID == 1 && length == 64)
        observedReportFromPlaystation4Controller(joystick, data, false, m_actionDelegate);
}

void QRXJoystickObserver::observedReportFromPlaystation4Controller(const QRXJoystickPtr &joystick, const QByteArray &data,
                                                                   bool fromBluetooth,
                                                                   QRXJoystickObserverActionDelegate *delegate)
{
    const int base = fromBluetooth ? 3 : 1;
    if (!joystick || !delegate || data.size() <= base + batteryByte)
        return;
    const auto byteAt = [&data, base](int offset) { return std::uint8_t(data.at(base + offset)); };
    joystick->setBattery(float(byteAt(batteryByte)) / 255.0f);
    for (const ReportValue &source : reportValues) {
        const std::uint8_t byte = byteAt(source.byte);
        const qint64 value = source.firstBit < 0 ? byte : (byte >> source.firstBit) & ((1 << source.bitCount) - 1);
        const QRXJoystickElementPtr element = joystick->elementWithIdentifier(source.identifier);
        if (!element)
            continue;
        const qint64 previous = element->lastValue();
        if (value == previous)
            continue;
        element->setLastValue(value);
        // Moves about the rest value are noise; but the move that comes back
        // into the zone is handed on, so a receiver doesn't keep the axis
        // where it last was outside it.
        if (element->keyGroup() == JoystickElementGroupAnalogAxis
            && qAbs(element->defaultValue() - value) < axisDeadZone
            && qAbs(element->defaultValue() - previous) < axisDeadZone)
            continue;
        delegate->performActionWithJoystick(joystick, element->identifier(), value);
    }
}
