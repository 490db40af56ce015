#include "platform/QRXUserNotificationCenter.h"
#include "platform/PlatformLog.h"

#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemPaths.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

namespace {


RegisteredHook<void(const QString &title, const QString &message)> presenter{"QRXUserNotificationCenter::setPresenter"};

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// The service answers at once; one that hangs must not hold an installation.
constexpr int kCallTimeoutMs = 5000;
const QString kConnectionName = QStringLiteral("user-notifications");

// The program's own connection to the session bus. One that couldn't be made
// is dropped, so that a bus that comes later is found; the address is read
// each time, as the bus library keeps the first one it saw.
QDBusConnection sessionBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)
                                            : QDBusConnection::connectToBus(address, kConnectionName);
    if (!bus.isConnected())
        QDBusConnection::disconnectFromBus(kConnectionName);
    return bus;
}

}

QRXUserNotificationCenter &QRXUserNotificationCenter::defaultUserNotificationCenter()
{
    static QRXUserNotificationCenter center;
    return center;
}

QRXUserNotificationCenter::QRXUserNotificationCenter()
{
    // The service's signals reach the centre on the main thread, whichever
    // thread made it first.
    if (QCoreApplication *application = QCoreApplication::instance())
        moveToThread(application->thread());
}

void QRXUserNotificationCenter::listenToTheService(QDBusConnection &bus)
{
    std::lock_guard lock(m_mutex);
    if (m_listening)
        return;
    m_listening = bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                              SLOT(actionInvoked(uint, QString)))
                  && bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                                 SLOT(notificationClosed(uint, uint)));
}

QString QRXUserNotificationCenter::iconFile(const QImage &icon)
{
    if (icon.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !icon.save(&buffer, "PNG"))
        return {};
    // One file per picture, so a notification still shown keeps its own.
    const QString folder = SystemPaths::cachesFolder(AppInfo::applicationName()) + QStringLiteral("/Notifications");
    const QString path = folder + QLatin1Char('/')
                         + QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha1).toHex())
                         + QStringLiteral(".png");
    if (QFileInfo(path).isFile())
        return path;
    if (!QDir().mkpath(folder) || !AtomicFile::writeData(path, png))
        return {};
    return path;
}

bool QRXUserNotificationCenter::deliverNotificationWithTitle(const QString &title, const QString &message,
                                                             const QVariantMap &userInfo, const QImage &icon,
                                                             const QString &actionButtonText, int options)
{
    Q_UNUSED(options);
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected())
        return false;
    const bool withAction = !actionButtonText.isEmpty();
    if (withAction)
        listenToTheService(bus);

    const QString image = iconFile(icon);
    QVariantMap hints;
    if (!image.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(image).toString());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << AppInfo::applicationName() << uint(0) << image << title << message
         << (withAction ? QStringList{actionKey, actionButtonText} : QStringList()) << hints << int(-1);
    // Held while the call waits, so that a click that comes before the
    // answer is read still finds the notification's user info.
    std::unique_lock lock(m_mutex);
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (!reply.isValid())
        return false;
    if (withAction)
        m_userInfoById.insert(reply.value(), userInfo);
    return true;
}

void QRXUserNotificationCenter::deliverNotificationWithTitle(const QString &title, const QString &message,
                                                             const QImage &icon, int options)
{
    if (const auto present = presenter.get()) {
        (*present)(title, message);
        return;
    }
    if (!deliverNotificationWithTitle(title, message, QVariantMap(), icon, QString(), options))
        qCInfo(platformLog).noquote() << title << "-" << message;
}

void QRXUserNotificationCenter::setPresenter(Presenter newPresenter)
{
    presenter.set(std::move(newPresenter));
}

void QRXUserNotificationCenter::actionInvoked(uint id, const QString &action)
{
    QVariantMap userInfo;
    {
        std::lock_guard lock(m_mutex);
        if (action != actionKey || !m_userInfoById.contains(id))
            return;
        userInfo = m_userInfoById.value(id);
    }
    deliverActionButtonClick(userInfo);
}

void QRXUserNotificationCenter::notificationClosed(uint id, uint reason)
{
    Q_UNUSED(reason);
    std::lock_guard lock(m_mutex);
    m_userInfoById.remove(id);
}

void QRXUserNotificationCenter::deliverActionButtonClick(const QVariantMap &userInfo)
{
    DispatchQueue::runThreadSafeBlock([this, &userInfo] {
        if (m_delegate)
            m_delegate->userNotificationActionButtonClicked(userInfo);
    });
}
