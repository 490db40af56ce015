#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>

// Posts key presses, clicks and pointer motion into the X server's input
// stream (the XTest extension), where Wine's X11 driver receives them like
// the user's own. Without an X display nothing is posted, and that is said
// once in the log.
class QRXDeviceSimulator
{
public:
    // Whether events can be posted at all.
    static bool isAvailable();

    static bool simulateCursorClickAtScreenPoint(QPoint point);
    static bool moveCursorToScreenPoint(QPoint point);
    // The pointer's position on the screen; (0, 0) without a display.
    static QPoint cursorPosition();
    // The height of the main screen in pixels; 0 without a display.
    static int mainDisplayHeight();

    // A key by its X key symbol (XK_*).
    static bool simulateKeysym(unsigned long keysym, bool keyDown);
    // A key by the virtual key code that mapping files keep.
    static bool simulateVirtualKeycode(std::uint16_t virtualKeycode, bool keyDown);
};
