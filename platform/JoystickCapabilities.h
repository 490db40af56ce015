#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One absolute axis of an input device, as the kernel describes it.
struct JoystickAxisCapability
{
    int code = 0; // ABS_*
    int minimum = 0;
    int maximum = 0;
    int flat = 0;
    int value = 0; // where it stood when the capabilities were read
};

// What a game controller offers, read once from its device node: its names and
// ids, its button codes and its absolute axes with their ranges. Its input is
// then read as a stream, apart from this.
struct JoystickCapabilities
{
    QString name;
    QString manufacturer;
    int vendor = 0;
    int product = 0;
    QString uniqueId; // the device's unique id (a controller's Bluetooth address); may be empty
    QList<int> keyCodes; // BTN_* and KEY_* codes, ascending
    QList<int> pressedKeyCodes; // the keys down when read
    QList<JoystickAxisCapability> axes; // ascending codes

    // Through libevdev from a real evdev node; nothing when it can't be opened
    // or read.
    static std::optional<JoystickCapabilities> readFromDeviceNode(const QString &path);
    // From an open evdev descriptor, which stays open.
    static std::optional<JoystickCapabilities> readFromDescriptor(int fd);
    // A recording in JSON: {"name", "manufacturer", "vendor", "product",
    // "uniqueId", "keys": [codes], "pressed": [codes], "axes": [{"code",
    // "min", "max", "flat", "value"}]}; nothing when it isn't one.
    static std::optional<JoystickCapabilities> fromJson(const QByteArray &json);
    QByteArray toJson() const;
};
