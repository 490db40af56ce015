#include "server/NSMGUserClient.h"

#include "platform/BackgroundAnswer.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXJson.h"
#include "platform/ServiceSettings.h"
#include "server/NSWebUtilities.h"

#include <QUrl>

namespace {

constexpr double kLoginTimeout = 10.0;

void showLoginError(const QString &message)
{
    QRXAlert::showAlertOfType(AlertTypeError, message);
}

}

NSMGUserClient::NSMGUserClient() = default;

NSMGUserClient::~NSMGUserClient() = default;

QString NSMGUserClient::keychainServiceName() const
{
    return QStringLiteral("Marrowgate Forum Login");
}

QString NSMGUserClient::userDefaultsUsernameKey() const
{
    return QStringLiteral("Forum Login");
}

QString NSMGUserClient::loginServiceAddress()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return server.isEmpty() ? QString() : server + QStringLiteral("api/userAuth1.0.php");
}

bool NSMGUserClient::loginWithStoredUsernameAndPassword()
{
    // Nothing to check: nothing is asked and nothing held changes.
    if (username().isEmpty() || password().isEmpty())
        return false;

    const QString address = loginServiceAddress();
    const QUrl url(address);
    if (address.isEmpty()) {
        showLoginError(ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
        return concludeLogin(false);
    }
    if (!NSWebUtilities::isWebsiteAvailable(url.host())) {
        showLoginError(MGLocalized("Error during login. Check your internet connection."));
        return concludeLogin(false);
    }
    // Checked before anything is sent: a password never travels in clear
    // beyond this machine.
    if (!NSWebUtilities::isSecureForCredentials(url)) {
        showLoginError(MGLocalized("Your password wasn't sent: the login address %1 isn't a secure (https) address.")
                           .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)));
        return concludeLogin(false);
    }

    const QVariantMap fields{{QStringLiteral("user"), username()}, {QStringLiteral("password"), password()}};
    const std::optional<QString> reply = NSWebUtilities::launchURL(url, fields, kLoginTimeout, false).value();
    if (!reply) {
        showLoginError(MGLocalized("Unknown error during login. Please, try again."));
        return concludeLogin(false);
    }
    const QVariant parsed = QRXJson::objectWithJsonData(reply->toUtf8()).valueOr(QVariant());
    if (parsed.typeId() != QMetaType::QVariantMap) {
        // Not the service's answer: the post's own error text, or what came instead.
        showLoginError(MGLocalized("Error during login: %1").arg(*reply));
        return concludeLogin(false);
    }
    const QVariantMap answer = parsed.toMap();
    // Only a JSON true is an acceptance; "1" or "yes" is not the service's word.
    const QVariant success = answer.value(QStringLiteral("success"));
    if (success.typeId() == QMetaType::Bool && success.toBool())
        return concludeLogin(true);
    const QString error = answer.value(QStringLiteral("error")).toString();
    showLoginError(error.isEmpty() ? MGLocalized("Unknown error during login.")
                                   : MGLocalized("Error during login: %1").arg(error));
    return concludeLogin(false);
}

void NSMGUserClient::loginWithUsernameInBackground(const QString &username, const QString &password, QObject *receiver,
                                                   std::function<void(bool accepted)> done)
{
    if (username.isEmpty() || password.isEmpty()) {
        done(false);
        return;
    }
    // The check runs on an account of its own, so that nothing this one
    // holds changes off the main thread.
    BackgroundAnswer::compute<bool>(
        receiver, QStringLiteral("userLogin"),
        [username, password] {
            NSMGUserClient checking;
            return checking.loginWithUsername(username, password);
        },
        [this, username, password, done = std::move(done)](const bool &accepted) {
            setUsername(username);
            setPassword(password);
            concludeLogin(accepted);
            done(isConnected());
        });
}
