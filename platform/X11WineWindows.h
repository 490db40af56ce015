#pragma once

#include <QList>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <memory>

// The top-level X windows of given processes (Wine's X11 driver names its
// process in each window's _NET_WM_PID), described as a Mac's window list
// describes a window: "kCGWindowNumber", "kCGWindowOwnerPID" and
// "kCGWindowBounds" ("X", "Y" on the root window, "Width", "Height").
//
// Every call names the processes whose windows it may touch and checks each
// window's process again right before touching it, so that a window of any
// other program is never raised, closed or clicked into, even when its
// number was reused meanwhile.
//
// One connection of its own, used by one thread at a time. Without an X
// display it does nothing, and says so once in the log.
class X11WineWindows
{
public:
    static inline const QString WindowNumberKey = QStringLiteral("kCGWindowNumber");
    static inline const QString WindowOwnerPIDKey = QStringLiteral("kCGWindowOwnerPID");
    static inline const QString WindowBoundsKey = QStringLiteral("kCGWindowBounds");

    // The display named, or $DISPLAY for a null name.
    explicit X11WineWindows(const QByteArray &displayName = QByteArray());
    ~X11WineWindows();
    X11WineWindows(const X11WineWindows &) = delete;
    X11WineWindows &operator=(const X11WineWindows &) = delete;

    bool isAvailable() const;

    // The shown top-level windows of that process, bottom of the stack first.
    QList<QVariantMap> windowsOfProcess(qint64 pid) const;
    // The first of them of exactly that size; empty when none.
    QVariantMap windowOfProcessWithSize(qint64 pid, QSize size) const;

    // Puts the process's windows on top of the others and asks the window
    // manager to activate the topmost one. False when it has none.
    bool raiseWindowsOfProcess(qint64 pid);
    // Force-terminates the process when one of its windows has exactly that
    // size; whether it did.
    bool closeApplicationWithWindowSize(qint64 pid, QSize size);

    // The root window's top-level children, bottom first, and the window the
    // window manager calls active (0 when none): what the user sees in front.
    QList<quint64> stackingOrder() const;
    quint64 activeWindow() const;
    // The process a top-level window's _NET_WM_PID names (its client's,
    // inside a window manager's frame); 0 when it names none.
    qint64 processOfWindow(quint64 window) const;

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
};
