#pragma once

#include <QImage>
#include <QString>
#include <QVariantMap>

#include <functional>

// Told when the user clicks the action button of one of the program's
// notifications; the notification's user info names what it is about.
class QRXUserNotificationCenterDelegate
{
public:
    virtual ~QRXUserNotificationCenterDelegate() = default;
    virtual void userNotificationActionButtonClicked(const QVariantMap &userInfo) = 0;
};

// The program's user notifications.
class QRXUserNotificationCenter
{
public:
    static QRXUserNotificationCenter &defaultUserNotificationCenter();

    QRXUserNotificationCenterDelegate *delegate() const { return m_delegate; }
    void setDelegate(QRXUserNotificationCenterDelegate *delegate) { m_delegate = delegate; }

    // What the system reports of a click on a notification's action button.
    void deliverActionButtonClick(const QVariantMap &userInfo);

    // Shows a plain notification with a title and a message, through the
    // presenter a higher layer registers; without one it goes to the log.
    // On the main thread.
    void deliverNotificationWithTitle(const QString &title, const QString &message, const QImage &icon, int options);
    using Presenter = std::function<void(const QString &title, const QString &message)>;
    static void setPresenter(Presenter presenter);

private:
    QRXUserNotificationCenter() = default;
    QRXUserNotificationCenterDelegate *m_delegate = nullptr;
};
