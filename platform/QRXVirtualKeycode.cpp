#include "platform/QRXVirtualKeycode.h"

#include "platform/QRXComputerInformation.h"

#include <X11/keysym.h>

#include <array>

namespace {

struct VirtualKey
{
    std::uint16_t code;
    const char *name;
    unsigned long keysym;
    // The name of the key this keyboard has in its place, where it isn't
    // called as on a Mac.
    const char *nameHere = nullptr;
};

// The codes of the Mac's HIToolbox key table, each with the key a PC keyboard
// has in its place: Command is the Super key, Option the Alt key.
constexpr std::array virtualKeys{
    VirtualKey{0x00, "A", XK_a},
    VirtualKey{0x01, "S", XK_s},
    VirtualKey{0x02, "D", XK_d},
    VirtualKey{0x03, "F", XK_f},
    VirtualKey{0x04, "H", XK_h},
    VirtualKey{0x05, "G", XK_g},
    VirtualKey{0x06, "Z", XK_z},
    VirtualKey{0x07, "X", XK_x},
    VirtualKey{0x08, "C", XK_c},
    VirtualKey{0x09, "V", XK_v},
    VirtualKey{0x0B, "B", XK_b},
    VirtualKey{0x0C, "Q", XK_q},
    VirtualKey{0x0D, "W", XK_w},
    VirtualKey{0x0E, "E", XK_e},
    VirtualKey{0x0F, "R", XK_r},
    VirtualKey{0x10, "Y", XK_y},
    VirtualKey{0x11, "T", XK_t},
    VirtualKey{0x12, "1", XK_1},
    VirtualKey{0x13, "2", XK_2},
    VirtualKey{0x14, "3", XK_3},
    VirtualKey{0x15, "4", XK_4},
    VirtualKey{0x16, "6", XK_6},
    VirtualKey{0x17, "5", XK_5},
    VirtualKey{0x18, "=", XK_equal},
    VirtualKey{0x19, "9", XK_9},
    VirtualKey{0x1A, "7", XK_7},
    VirtualKey{0x1B, "-", XK_minus},
    VirtualKey{0x1C, "8", XK_8},
    VirtualKey{0x1D, "0", XK_0},
    VirtualKey{0x1E, "]", XK_bracketright},
    VirtualKey{0x1F, "O", XK_o},
    VirtualKey{0x20, "U", XK_u},
    VirtualKey{0x21, "[", XK_bracketleft},
    VirtualKey{0x22, "I", XK_i},
    VirtualKey{0x23, "P", XK_p},
    VirtualKey{0x24, "Return", XK_Return},
    VirtualKey{0x25, "L", XK_l},
    VirtualKey{0x26, "J", XK_j},
    VirtualKey{0x27, "'", XK_apostrophe},
    VirtualKey{0x28, "K", XK_k},
    VirtualKey{0x29, ";", XK_semicolon},
    VirtualKey{0x2A, "\\", XK_backslash},
    VirtualKey{0x2B, ",", XK_comma},
    VirtualKey{0x2C, "/", XK_slash},
    VirtualKey{0x2D, "N", XK_n},
    VirtualKey{0x2E, "M", XK_m},
    VirtualKey{0x2F, ".", XK_period},
    VirtualKey{0x30, "Tab", XK_Tab},
    VirtualKey{0x31, "Space", XK_space},
    VirtualKey{0x32, "`", XK_grave},
    VirtualKey{0x33, "Delete", XK_BackSpace, "Backspace"},
    VirtualKey{0x35, "Escape", XK_Escape},
    VirtualKey{0x36, "Right Command", XK_Super_R, "Right Super"},
    VirtualKey{0x37, "Command", XK_Super_L, "Super"},
    VirtualKey{0x38, "Shift", XK_Shift_L},
    VirtualKey{0x39, "Caps Lock", XK_Caps_Lock},
    VirtualKey{0x3A, "Option", XK_Alt_L, "Alt"},
    VirtualKey{0x3B, "Control", XK_Control_L},
    VirtualKey{0x3C, "Right Shift", XK_Shift_R},
    VirtualKey{0x3D, "Right Option", XK_Alt_R, "Right Alt"},
    VirtualKey{0x3E, "Right Control", XK_Control_R},
    VirtualKey{0x3F, "Function", XK_Hyper_L, "Hyper"},
    VirtualKey{0x40, "F17", XK_F17},
    VirtualKey{0x41, "Keypad .", XK_KP_Decimal},
    VirtualKey{0x43, "Keypad *", XK_KP_Multiply},
    VirtualKey{0x45, "Keypad +", XK_KP_Add},
    VirtualKey{0x47, "Keypad Clear", XK_Num_Lock, "Num Lock"},
    VirtualKey{0x48, "Volume Up", 0x1008FF13 /* XF86XK_AudioRaiseVolume */},
    VirtualKey{0x49, "Volume Down", 0x1008FF11 /* XF86XK_AudioLowerVolume */},
    VirtualKey{0x4A, "Mute", 0x1008FF12 /* XF86XK_AudioMute */},
    VirtualKey{0x4B, "Keypad /", XK_KP_Divide},
    VirtualKey{0x4C, "Keypad Enter", XK_KP_Enter},
    VirtualKey{0x4E, "Keypad -", XK_KP_Subtract},
    VirtualKey{0x4F, "F18", XK_F18},
    VirtualKey{0x50, "F19", XK_F19},
    VirtualKey{0x51, "Keypad =", XK_KP_Equal},
    VirtualKey{0x52, "Keypad 0", XK_KP_0},
    VirtualKey{0x53, "Keypad 1", XK_KP_1},
    VirtualKey{0x54, "Keypad 2", XK_KP_2},
    VirtualKey{0x55, "Keypad 3", XK_KP_3},
    VirtualKey{0x56, "Keypad 4", XK_KP_4},
    VirtualKey{0x57, "Keypad 5", XK_KP_5},
    VirtualKey{0x58, "Keypad 6", XK_KP_6},
    VirtualKey{0x59, "Keypad 7", XK_KP_7},
    VirtualKey{0x5A, "F20", XK_F20},
    VirtualKey{0x5B, "Keypad 8", XK_KP_8},
    VirtualKey{0x5C, "Keypad 9", XK_KP_9},
    VirtualKey{0x60, "F5", XK_F5},
    VirtualKey{0x61, "F6", XK_F6},
    VirtualKey{0x62, "F7", XK_F7},
    VirtualKey{0x63, "F3", XK_F3},
    VirtualKey{0x64, "F8", XK_F8},
    VirtualKey{0x65, "F9", XK_F9},
    VirtualKey{0x67, "F11", XK_F11},
    VirtualKey{0x69, "F13", XK_F13},
    VirtualKey{0x6A, "F16", XK_F16},
    VirtualKey{0x6B, "F14", XK_F14},
    VirtualKey{0x6D, "F10", XK_F10},
    VirtualKey{0x6F, "F12", XK_F12},
    VirtualKey{0x71, "F15", XK_F15},
    VirtualKey{0x72, "Help", XK_Insert, "Insert"},
    VirtualKey{0x73, "Home", XK_Home},
    VirtualKey{0x74, "Page Up", XK_Page_Up},
    VirtualKey{0x75, "Forward Delete", XK_Delete, "Delete"},
    VirtualKey{0x76, "F4", XK_F4},
    VirtualKey{0x77, "End", XK_End},
    VirtualKey{0x78, "F2", XK_F2},
    VirtualKey{0x79, "Page Down", XK_Page_Down},
    VirtualKey{0x7A, "F1", XK_F1},
    VirtualKey{0x7B, "Left Arrow", XK_Left},
    VirtualKey{0x7C, "Right Arrow", XK_Right},
    VirtualKey{0x7D, "Down Arrow", XK_Down},
    VirtualKey{0x7E, "Up Arrow", XK_Up},
};

const VirtualKey *keyWithCode(std::uint16_t code)
{
    for (const VirtualKey &key : virtualKeys) {
        if (key.code == code)
            return &key;
    }
    return nullptr;
}

// The name the user knows the key by: the Mac's on a Mac, this keyboard's elsewhere.
QString shownName(const VirtualKey &key)
{
    return QString::fromLatin1(key.nameHere && !QRXComputerInformation::isMac() ? key.nameHere : key.name);
}

} // namespace

QStringList QRXVirtualKeycode::allKeyNames()
{
    QStringList names;
    names.reserve(int(virtualKeys.size()));
    for (const VirtualKey &key : virtualKeys)
        names << shownName(key);
    return names;
}

QString QRXVirtualKeycode::nameOfVirtualKeycode(std::uint16_t keycode)
{
    const VirtualKey *key = keyWithCode(keycode);
    return key ? shownName(*key) : QString();
}

QMap<int, QString> QRXVirtualKeycode::virtualKeycodeNames()
{
    QMap<int, QString> names;
    for (const VirtualKey &key : virtualKeys)
        names.insert(key.code, shownName(key));
    return names;
}

std::optional<std::uint16_t> QRXVirtualKeycode::virtualKeycodeOfName(const QString &name)
{
    for (const VirtualKey &key : virtualKeys) {
        if (shownName(key) == name)
            return key.code;
    }
    // A Mac's name, typed or kept from a Mac, still means its key, unless this
    // keyboard gives that name to another key: "Delete" here is the key in
    // Forward Delete's place.
    for (const VirtualKey &key : virtualKeys) {
        if (QLatin1String(key.name) == name)
            return key.code;
    }
    return std::nullopt;
}

unsigned long QRXVirtualKeycode::keysymOfVirtualKeycode(std::uint16_t keycode)
{
    const VirtualKey *key = keyWithCode(keycode);
    return key ? key->keysym : 0;
}
