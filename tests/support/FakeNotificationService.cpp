#include "tests/support/FakeNotificationService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QStandardPaths>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// The private bus the tests start when they have none; it ends with the
// test program's application.
QProcess *privateBus = nullptr;

void stopPrivateBus()
{
    if (!privateBus)
        return;
    privateBus->kill();
    privateBus->waitForFinished(2000);
    delete privateBus;
    privateBus = nullptr;
}

}

bool FakeNotificationService::ensureSessionBus(QString *reason)
{
    static std::once_flag started;
    static QString failure;
    std::call_once(started, [] {
        // Connections of its own to the address: the bus library keeps the
        // first address it saw, and the shared connection what its first use found.
        const auto reachable = [] {
            const QString probe = QStringLiteral("session-bus-probe");
            const bool connected
                = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), probe).isConnected();
            QDBusConnection::disconnectFromBus(probe);
            return connected;
        };
        if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") && reachable())
            return;
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) {
            failure = QStringLiteral("dbus-daemon isn't installed");
            return;
        }
        privateBus = new QProcess;
        qAddPostRoutine(&stopPrivateBus);
        QProcess *bus = privateBus;
        bus->setProgram(daemon);
        bus->setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        bus->start();
        if (!bus->waitForStarted(5000) || !bus->waitForReadyRead(5000)) {
            failure = QStringLiteral("dbus-daemon didn't start");
            return;
        }
        const QByteArray address = bus->readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (!reachable())
            failure = QStringLiteral("the private session bus at %1 can't be reached").arg(QString::fromUtf8(address));
    });
    if (reason)
        *reason = failure;
    return failure.isEmpty();
}

FakeNotificationService::FakeNotificationService()
    : m_connection(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                                 QStringLiteral("fake-notifications")))
{
    m_registered = m_connection.isConnected()
                   && m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                   && m_connection.registerService(kService);
}

FakeNotificationService::~FakeNotificationService()
{
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
}

QList<FakeNotificationService::Notification> FakeNotificationService::notifications() const
{
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

void FakeNotificationService::invokeAction(uint id, const QString &actionKey)
{
    emit ActionInvoked(id, actionKey);
}

uint FakeNotificationService::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int expireTimeout)
{
    Q_UNUSED(expireTimeout);
    std::lock_guard lock(m_mutex);
    Notification notification{replacesId != 0 ? replacesId : m_nextId++, appName, appIcon, summary, body, actions, hints};
    m_notifications.append(notification);
    return notification.id;
}

QStringList FakeNotificationService::GetCapabilities()
{
    return {QStringLiteral("actions"), QStringLiteral("body")};
}

void FakeNotificationService::CloseNotification(uint id)
{
    emit NotificationClosed(id, 3);
}

void FakeNotificationService::GetServerInformation(QString &name, QString &vendor, QString &version, QString &specVersion)
{
    name = QStringLiteral("fake-notifications");
    vendor = QStringLiteral("Marrowgate tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
}
