#pragma once

#include "platform/QRXHIDDevice.h"
#include "platform/QRXJoystickElement.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstdint>
#include <memory>

// One connected game controller: its identity, its name, its battery level
// and its controls in the device's order.
class QRXJoystick
{
public:
    // Nothing without a device.
    static std::shared_ptr<QRXJoystick> initDeviceWithRef(const QRXHIDDeviceRef &device);
    static QList<QRXJoystickElementPtr> elementsFromDevice(const QRXHIDDeviceRef &device);
    // Depth first through collections; the first of several elements with one
    // cookie is kept, LEDs and unknown controls are left out.
    static QList<QRXJoystickElementPtr> arrayWithElements(const QList<QRXHIDElementRef> &elements);

    bool matchesVendorID(std::uint32_t vendorID, std::uint32_t productID) const;
    // "Playstation 4 Controller" and the like, or the product name with its
    // manufacturer; computed once.
    QString deviceName();
    // "vendor - product - serial - ? - ?"; computed once; it keys the names
    // and mapping files.
    QString uniqueIdentifier();
    QRXJoystickElementPtr elementWithIdentifier(std::uint32_t cookie) const;
    // "Button 3": the group's name and the count of that group up to the index.
    QString nameForElementAtIndex(int index) const;
    // Keeps the level; the first low level after a full one is announced.
    void setBattery(float level);
    float battery() const { return m_battery.load(); }

    // The live connection's handle, printed as a pointer.
    QString deviceRef() const { return m_deviceRef; }
    QRXHIDDeviceRef hidDevice() const { return m_device; }
    // A controller whose input would come as raw reports, read through its
    // element events because those reports can't be read.
    bool reportsUnreadable() const { return m_device && m_device->reportsUnreadable(); }
    QString manufacturer() const { return m_manufacturer; }
    QString productName() const { return m_productName; }
    QVariant productID() const { return m_productID; }
    QVariant vendorID() const { return m_vendorID; }
    QString serialNumber() const { return m_serialNumber; }
    QString uniqueID() const { return m_uniqueID; }
    QString physicalUniqueID() const { return m_physicalUniqueID; }
    const QList<QRXJoystickElementPtr> &elements() const { return m_elements; }
    void setElements(const QList<QRXJoystickElementPtr> &elements) { m_elements = elements; }

    static QString nameOfGroup(int group);

private:
    QRXHIDDeviceRef m_device;
    QString m_deviceRef;
    QString m_manufacturer;
    QString m_productName;
    QVariant m_productID;
    QVariant m_vendorID;
    QString m_serialNumber;
    QString m_uniqueID;
    QString m_physicalUniqueID;
    QList<QRXJoystickElementPtr> m_elements;
    std::atomic<float> m_battery{1.0f};

    mutable QMutex m_namesLock;
    QString m_deviceName;
    QString m_uniqueIdentifier;
};

using QRXJoystickPtr = std::shared_ptr<QRXJoystick>;
