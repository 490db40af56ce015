#pragma once

#include "platform/QRXHIDDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

// The group of a joystick control.
enum JoystickElementGroup : int {
    JoystickElementGroupButton = 0,
    JoystickElementGroupArrows = 1, // an eight-way hat, resting outside 0 to 7
    JoystickElementGroupAnalogAxis = 2, // rests in the middle of its range
    JoystickElementGroupLever = 3, // rests at the low end (a trigger)
    JoystickElementGroupLED = 4,
    JoystickElementGroupUnknown = 5,
};

// One control of a joystick, classified into its group from its usage page,
// its range and where it rests.
class QRXJoystickElement
{
public:
    // Nothing for a vendor-defined control or one that belongs to no device.
    static std::shared_ptr<QRXJoystickElement> initElementWithRef(const QRXHIDElementRef &ref);

    std::uint32_t identifier() const { return m_identifier; }
    void setIdentifier(std::uint32_t identifier) { m_identifier = identifier; }
    int keyType() const { return m_keyType; }
    void setKeyType(int keyType) { m_keyType = keyType; }
    int keyGroup() const { return m_keyGroup; }
    void setKeyGroup(int keyGroup) { m_keyGroup = keyGroup; }
    qint64 minValue() const { return m_minValue; }
    void setMinValue(qint64 value) { m_minValue = value; }
    qint64 maxValue() const { return m_maxValue; }
    void setMaxValue(qint64 value) { m_maxValue = value; }
    qint64 defaultValue() const { return m_defaultValue; }
    void setDefaultValue(qint64 value) { m_defaultValue = value; }
    // Kept current by the report decoder, on the device's thread.
    qint64 lastValue() const { return m_lastValue.load(); }
    void setLastValue(qint64 value) { m_lastValue.store(value); }

    // The group a control of that page, range and rest value belongs to.
    static int groupForElement(int usagePage, qint64 minimum, qint64 maximum, qint64 rest);

private:
    std::uint32_t m_identifier = 0;
    int m_keyType = 0;
    int m_keyGroup = JoystickElementGroupUnknown;
    qint64 m_minValue = 0;
    qint64 m_maxValue = 0;
    qint64 m_defaultValue = 0;
    std::atomic<qint64> m_lastValue{0};
};

using QRXJoystickElementPtr = std::shared_ptr<QRXJoystickElement>;
