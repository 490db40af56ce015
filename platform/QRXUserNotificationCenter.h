#pragma once

#include <QString>
#include <QVariantMap>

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

private:
    QRXUserNotificationCenter() = default;
    QRXUserNotificationCenterDelegate *m_delegate = nullptr;
};
