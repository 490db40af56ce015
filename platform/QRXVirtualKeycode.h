#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The virtual key codes of a Mac keyboard (kVK_ANSI_A is 0x00, the arrows
// 0x7B to 0x7E), which the joystick mapping files keep, with their names and
// the X key symbols they stand for here. The files keep only the codes; the
// names are those of the keyboard in use: a Mac's on a Mac ("Forward Delete",
// "Command"), elsewhere those of the key in the same place ("Delete", "Super").
class QRXVirtualKeycode
{
public:
    // Every key name, in the order of the key codes.
    static QStringList allKeyNames();
    // The name of a key code; null for a code no key has.
    static QString nameOfVirtualKeycode(std::uint16_t keycode);
    // Key code to name, for every key.
    static QMap<int, QString> virtualKeycodeNames();
    // The key code of a key name; off a Mac a Mac's name that names no other
    // key here is taken as well. Nothing for a text that names no key.
    static std::optional<std::uint16_t> virtualKeycodeOfName(const QString &name);
    // The X key symbol (XK_*) of a key code; 0 for a code no key has.
    static unsigned long keysymOfVirtualKeycode(std::uint16_t keycode);
};
