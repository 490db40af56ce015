#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>

class QDBusConnection;

// Told when the user clicks the action button of one of the program's
// notifications; the notification's user info names what it is about.
class QRXUserNotificationCenterDelegate
{
public:
    virtual ~QRXUserNotificationCenterDelegate() = default;
    virtual void userNotificationActionButtonClicked(const QVariantMap &userInfo) = 0;
};

// The program's user notifications, shown by the desktop's notification
// service (org.freedesktop.Notifications on the session bus). The delegate is
// told on the main thread.
class QRXUserNotificationCenter : public QObject
{
    Q_OBJECT

public:
    static QRXUserNotificationCenter &defaultUserNotificationCenter();

    QRXUserNotificationCenterDelegate *delegate() const { return m_delegate; }
    void setDelegate(QRXUserNotificationCenterDelegate *delegate) { m_delegate = delegate; }

    // Shows a notification with an action button when `actionButtonText` is
    // not empty; a click on it tells the delegate with `userInfo`. Any thread;
    // false when no notification service took it (no session bus, no
    // service). `options` belongs to the Mac's centre and changes nothing here.
    bool deliverNotificationWithTitle(const QString &title, const QString &message, const QVariantMap &userInfo,
                                      const QImage &icon, const QString &actionButtonText, int options);

    // A plain notification, without an action: through the presenter a
    // higher layer registers, else the desktop's service, else the log.
    void deliverNotificationWithTitle(const QString &title, const QString &message, const QImage &icon, int options);
    using Presenter = std::function<void(const QString &title, const QString &message)>;
    static void setPresenter(Presenter presenter);

    // What the system reports of a click on a notification's action button.
    void deliverActionButtonClick(const QVariantMap &userInfo);

    // The key of the action button in the service's list of actions.
    static inline const QString actionKey = QStringLiteral("action");

private slots:
    void actionInvoked(uint id, const QString &action);
    void notificationClosed(uint id, uint reason);

private:
    QRXUserNotificationCenter();
    void listenToTheService(QDBusConnection &bus);
    // The icon as a file the service can read; null when it can't be written.
    static QString iconFile(const QImage &icon);

    QRXUserNotificationCenterDelegate *m_delegate = nullptr;
    std::mutex m_mutex; // guards the two fields below
    bool m_listening = false;
    // The user info of every notification shown with an action and not closed yet.
    QHash<uint, QVariantMap> m_userInfoById;
};
