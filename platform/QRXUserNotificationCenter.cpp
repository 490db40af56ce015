#include "platform/QRXUserNotificationCenter.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(notificationsLog, "marrowgate.notifications")

QRXUserNotificationCenter::Presenter &presenter()
{
    static QRXUserNotificationCenter::Presenter shared;
    return shared;
}

} // namespace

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

void QRXUserNotificationCenter::deliverNotificationWithTitle(const QString &title, const QString &message, const QImage &icon,
                                                             int options)
{
    Q_UNUSED(icon);
    Q_UNUSED(options);
    if (presenter())
        presenter()(title, message);
    else
        qCInfo(notificationsLog).noquote() << title << "-" << message;
}

void QRXUserNotificationCenter::setPresenter(Presenter newPresenter)
{
    presenter() = std::move(newPresenter);
}
