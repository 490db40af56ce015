#include "platform/QRXUserNotificationCenter.h"

QRXUserNotificationCenter &QRXUserNotificationCenter::defaultUserNotificationCenter()
{
    static QRXUserNotificationCenter center;
    return center;
}

void QRXUserNotificationCenter::deliverActionButtonClick(const QVariantMap &userInfo)
{
    if (m_delegate)
        m_delegate->userNotificationActionButtonClicked(userInfo);
}
