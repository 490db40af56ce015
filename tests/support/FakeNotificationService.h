#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>

// The desktop's notification service (org.freedesktop.Notifications) as a
// test plays it: on the session bus, over a connection of its own, it keeps
// every notification it is sent and lets the test click an action button.
// Without a session bus, one of the test's own is started first (a private
// dbus-daemon, gone with the test program), before anything of the program
// speaks to the bus.
class FakeNotificationService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification
    {
        uint id = 0;
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // Starts a private session bus when the process has none. False (and
    // the reason) when there is no bus to be had.
    static bool ensureSessionBus(QString *reason = nullptr);

    FakeNotificationService();
    ~FakeNotificationService() override;
    // Whether it holds the service's name on the bus.
    bool isRegistered() const { return m_registered; }

    QList<Notification> notifications() const;
    // As the desktop tells when the user clicks the button of that action.
    void invokeAction(uint id, const QString &actionKey);

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    void CloseNotification(uint id);
    void GetServerInformation(QString &name, QString &vendor, QString &version, QString &specVersion);

signals:
    void ActionInvoked(uint id, const QString &actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_connection;
    bool m_registered = false;
    mutable std::mutex m_mutex;
    QList<Notification> m_notifications;
    uint m_nextId = 1;
};
