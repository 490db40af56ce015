#include "platform/X11WineWindows.h"
#include "platform/PlatformLog.h"

#include "platform/RunningProcesses.h"

#include <QMutex>
#include <QMutexLocker>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {


// The displays of this class: a window that vanishes between two requests
// gives an error there, which must not end the program as Xlib's default
// handler would. Errors of every other connection go to the handler that
// was there before.
QMutex displaysLock;
QList<Display *> ownDisplays;
XErrorHandler previousHandler = nullptr;

int ignoreOwnErrors(Display *display, XErrorEvent *event)
{
    bool own = false;
    {
        QMutexLocker locker(&displaysLock);
        own = ownDisplays.contains(display);
    }
    if (own || !previousHandler)
        return 0;
    return previousHandler(display, event);
}

void installErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = XSetErrorHandler(ignoreOwnErrors); });
}

void tellNoDisplayOnce()
{
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        qCInfo(platformLog) << "No X display: the installer's windows are not kept in front.";
}

}

struct X11WineWindows::Connection
{
    mutable QMutex lock;
    Display *display = nullptr;
    Atom pidAtom = None;
    Atom activeAtom = None;

    struct Found
    {
        Window client = 0;
        Window toplevel = 0;
        QVariantMap description;
    };

    qint64 pidOf(Window window) const
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        qint64 pid = 0;
        if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success
            && data && type == XA_CARDINAL && format == 32 && count == 1)
            pid = qint64(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    QList<Window> childrenOf(Window window) const
    {
        Window root = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        QList<Window> list;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count; ++i)
                list.append(children[i]);
        }
        if (children)
            XFree(children);
        return list;
    }

    // A top-level window is the client itself without a window manager, or
    // the manager's frame around it.
    Window clientOf(Window toplevel) const
    {
        if (pidOf(toplevel) != 0)
            return toplevel;
        for (const Window child : childrenOf(toplevel)) {
            if (pidOf(child) != 0)
                return child;
        }
        return 0;
    }

    QList<Found> windowsOf(qint64 pid) const
    {
        QList<Found> found;
        if (!display || pid <= 0)
            return found;
        const Window root = DefaultRootWindow(display);
        for (const Window toplevel : childrenOf(root)) {
            const Window client = clientOf(toplevel);
            if (client == 0 || pidOf(client) != pid)
                continue;
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, client, &attributes) || attributes.map_state != IsViewable)
                continue;
            int x = 0, y = 0;
            Window child = 0;
            if (!XTranslateCoordinates(display, client, root, 0, 0, &x, &y, &child))
                continue;
            const QVariantMap bounds{{QStringLiteral("X"), x},
                                     {QStringLiteral("Y"), y},
                                     {QStringLiteral("Width"), attributes.width},
                                     {QStringLiteral("Height"), attributes.height}};
            found.append({client, toplevel,
                          QVariantMap{{WindowNumberKey, quint64(client)},
                                      {WindowOwnerPIDKey, pid},
                                      {WindowBoundsKey, bounds}}});
        }
        return found;
    }
};

X11WineWindows::X11WineWindows(const QByteArray &displayName)
    : m_connection(std::make_unique<Connection>())
{
    installErrorHandler();
    Display *display = XOpenDisplay(displayName.isNull() ? nullptr : displayName.constData());
    if (!display) {
        tellNoDisplayOnce();
        return;
    }
    {
        QMutexLocker locker(&displaysLock);
        ownDisplays.append(display);
    }
    m_connection->display = display;
    m_connection->pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    m_connection->activeAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
}

X11WineWindows::~X11WineWindows()
{
    Display *display = m_connection->display;
    if (!display)
        return;
    XCloseDisplay(display);
    QMutexLocker locker(&displaysLock);
    ownDisplays.removeAll(display);
}

bool X11WineWindows::isAvailable() const
{
    return m_connection->display != nullptr;
}

QList<QVariantMap> X11WineWindows::windowsOfProcess(qint64 pid) const
{
    QMutexLocker locker(&m_connection->lock);
    QList<QVariantMap> descriptions;
    for (const Connection::Found &window : m_connection->windowsOf(pid))
        descriptions.append(window.description);
    return descriptions;
}

QVariantMap X11WineWindows::windowOfProcessWithSize(qint64 pid, QSize size) const
{
    for (const QVariantMap &window : windowsOfProcess(pid)) {
        const QVariantMap bounds = window.value(WindowBoundsKey).toMap();
        if (bounds.value(QStringLiteral("Width")).toInt() == size.width()
            && bounds.value(QStringLiteral("Height")).toInt() == size.height())
            return window;
    }
    return {};
}

bool X11WineWindows::raiseWindowsOfProcess(qint64 pid)
{
    QMutexLocker locker(&m_connection->lock);
    Display *display = m_connection->display;
    const QList<Connection::Found> windows = m_connection->windowsOf(pid);
    if (windows.isEmpty())
        return false;
    for (const Connection::Found &window : windows)
        XRaiseWindow(display, window.toplevel);
    // A window manager decides itself what is in front; it is asked, as a
    // pager asks, to activate the topmost one.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = windows.last().client;
    event.xclient.message_type = m_connection->activeAtom;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    return true;
}

bool X11WineWindows::closeApplicationWithWindowSize(qint64 pid, QSize size)
{
    if (pid <= 1 || pid == qint64(::getpid()) || windowOfProcessWithSize(pid, size).isEmpty())
        return false;
    RunningProcesses::kill(pid);
    return true;
}

QList<quint64> X11WineWindows::stackingOrder() const
{
    QMutexLocker locker(&m_connection->lock);
    QList<quint64> order;
    if (!m_connection->display)
        return order;
    for (const Window window : m_connection->childrenOf(DefaultRootWindow(m_connection->display)))
        order.append(quint64(window));
    return order;
}

quint64 X11WineWindows::activeWindow() const
{
    QMutexLocker locker(&m_connection->lock);
    Display *display = m_connection->display;
    if (!display)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    quint64 window = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), m_connection->activeAtom, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success
        && data && type == XA_WINDOW && format == 32 && count == 1)
        window = quint64(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return window;
}

qint64 X11WineWindows::processOfWindow(quint64 window) const
{
    QMutexLocker locker(&m_connection->lock);
    if (!m_connection->display)
        return 0;
    const Window client = m_connection->clientOf(Window(window));
    return client == 0 ? 0 : m_connection->pidOf(client);
}
