#include "platform/QRXDeviceSimulator.h"
#include "platform/PlatformLog.h"

#include "platform/QRXVirtualKeycode.h"

#include <QMutex>
#include <QMutexLocker>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {


// One connection of our own, so that posting works whatever Qt's platform is
// (offscreen in the tests) and from any thread.
struct SimulatorDisplay
{
    QMutex lock;
    Display *display = nullptr;
    bool tried = false;
};

SimulatorDisplay &simulatorDisplay()
{
    static SimulatorDisplay shared;
    return shared;
}

// Under the lock: the display, opened on first use.
Display *displayLocked(SimulatorDisplay &shared)
{
    if (!shared.tried) {
        shared.tried = true;
        shared.display = XOpenDisplay(nullptr);
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!shared.display)
            qCInfo(platformLog) << "No X display: key, click and pointer simulation is off.";
        else if (!XTestQueryExtension(shared.display, &eventBase, &errorBase, &major, &minor)) {
            qCInfo(platformLog) << "The X server has no XTest extension: key, click and pointer simulation is off.";
            XCloseDisplay(shared.display);
            shared.display = nullptr;
        }
    }
    return shared.display;
}

} // namespace

bool QRXDeviceSimulator::isAvailable()
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    return displayLocked(shared) != nullptr;
}

bool QRXDeviceSimulator::moveCursorToScreenPoint(QPoint point)
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    Display *display = displayLocked(shared);
    if (!display)
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), point.x(), point.y(), CurrentTime);
    XFlush(display);
    return true;
}

bool QRXDeviceSimulator::simulateCursorClickAtScreenPoint(QPoint point)
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    Display *display = displayLocked(shared);
    if (!display)
        return false;
    XTestFakeMotionEvent(display, DefaultScreen(display), point.x(), point.y(), CurrentTime);
    XTestFakeButtonEvent(display, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
    return true;
}

QPoint QRXDeviceSimulator::cursorPosition()
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    Display *display = displayLocked(shared);
    if (!display)
        return {};
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask))
        return {};
    return {rootX, rootY};
}

int QRXDeviceSimulator::mainDisplayHeight()
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    Display *display = displayLocked(shared);
    return display ? DisplayHeight(display, DefaultScreen(display)) : 0;
}

bool QRXDeviceSimulator::simulateKeysym(unsigned long keysym, bool keyDown)
{
    auto &shared = simulatorDisplay();
    QMutexLocker locker(&shared.lock);
    Display *display = displayLocked(shared);
    if (!display)
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, static_cast<KeySym>(keysym));
    if (keycode == 0)
        return false;
    XTestFakeKeyEvent(display, keycode, keyDown ? True : False, CurrentTime);
    XFlush(display);
    return true;
}

bool QRXDeviceSimulator::simulateVirtualKeycode(std::uint16_t virtualKeycode, bool keyDown)
{
    const unsigned long keysym = QRXVirtualKeycode::keysymOfVirtualKeycode(virtualKeycode);
    return keysym != 0 && simulateKeysym(keysym, keyDown);
}
