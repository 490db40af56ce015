#pragma once

#include <QDeadlineTimer>
#include <QStringList>
#include <QTest>

// Last, for the macros it defines.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef None
#undef Bool

// A window of the test's own on the X server, with the keyboard's focus: it
// stands for the game, which receives what XTest posts.
class XClientWindow
{
public:
    XClientWindow()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return;
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 300, 300, 0, 0, 0);
        XSelectInput(display, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        XMapRaised(display, window);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }
    ~XClientWindow()
    {
        if (display) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
    }
    // The key events that came, as "+w" for a press and "-w" for a release,
    // waiting until `count` have come or the deadline passed.
    QStringList keyEvents(int count, int milliseconds = 5000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (m_events.size() < count && !deadline.hasExpired()) {
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress && event.type != KeyRelease)
                    continue;
                const KeySym symbol = XLookupKeysym(&event.xkey, 0);
                m_events << (event.type == KeyPress ? QStringLiteral("+") : QStringLiteral("-"))
                                + QString::fromLatin1(XKeysymToString(symbol));
            }
            QTest::qWait(5);
        }
        return m_events;
    }

    Display *display = nullptr;
    Window window = 0;

private:
    QStringList m_events;
};
