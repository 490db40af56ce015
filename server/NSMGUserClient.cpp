#include "server/NSMGUserClient.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXJson.h"
#include "platform/ServiceSettings.h"
#include "server/NSWebUtilities.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr double kLoginTimeout = 10.0;

void showLoginError(const QString &message)
{
    QRXAlert::showAlertOfType(AlertTypeError, message);
}

}

NSMGUserClient::NSMGUserClient()
{
    buildLoginWindow();
}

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
    const std::optional<QString> reply = NSWebUtilities::launchURL(url, fields, kLoginTimeout, false);
    if (!reply) {
        showLoginError(MGLocalized("Unknown error during login. Please, try again."));
        return concludeLogin(false);
    }
    const QVariant parsed = QRXJson::objectWithJsonData(reply->toUtf8());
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

bool NSMGUserClient::loadUsernameAndPasswordFromKeychain()
{
    if (!QRXLoginManager::loadUsernameAndPasswordFromKeychain())
        return false;
    const QString name = username();
    const QString secret = password();
    DispatchQueue::runThreadSafeBlock([&] {
        m_usernameField->setText(name);
        m_passwordField->setText(secret);
    });
    return true;
}

void NSMGUserClient::performUserLogin(QObject *)
{
    // A second call while the window is open brings it forward. Qt nests
    // modal loops, so a modal window below this one keeps its own loop and
    // answer instead of being ended.
    if (m_windowOpen) {
        m_loginWindow->raise();
        m_loginWindow->activateWindow();
        return;
    }
    m_windowOpen = true;
    // Filled in before the window appears: the keychain may take a moment
    // (or ask), and the window then opens showing what it holds.
    loadUsernameAndPasswordFromKeychain();
    m_loginWindow->show();
    m_loginWindow->raise();
    m_loginWindow->activateWindow();
    m_inModalLoop = true;
    m_loginWindow->exec();
    m_inModalLoop = false;
    m_windowOpen = false;
    m_loginWindow->hide();
    // The typed password doesn't linger in a hidden window.
    m_passwordField->clear();
    // Recalled credentials that were never accepted aren't kept either.
    if (!isConnected())
        logoff();
}

void NSMGUserClient::loginWithUsernameAndPasswordFields(QObject *)
{
    if (!loginWithUsername(m_usernameField->text(), m_passwordField->text()))
        return;
    if (m_rememberMeCheckbox->isChecked())
        saveUsernameAndPasswordInKeychain();
    endModalLoop(QDialog::Accepted);
}

void NSMGUserClient::cancelLogin(QObject *)
{
    endModalLoop(QDialog::Rejected);
}

void NSMGUserClient::endModalLoop(int result)
{
    if (m_inModalLoop)
        m_loginWindow->done(result);
}

void NSMGUserClient::buildLoginWindow()
{
    m_loginWindow = std::make_unique<QDialog>();
    m_loginWindow->setWindowTitle(MGLocalized("Forum Login"));
    m_loginWindow->setModal(true);

    m_usernameField = new QLineEdit;
    m_usernameField->setObjectName(QStringLiteral("usernameField"));
    m_passwordField = new QLineEdit;
    m_passwordField->setObjectName(QStringLiteral("passwordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_rememberMeCheckbox = new QCheckBox(MGLocalized("Remember me"));
    m_rememberMeCheckbox->setObjectName(QStringLiteral("rememberMeCheckbox"));

    auto *buttons = new QDialogButtonBox;
    m_loginButton = buttons->addButton(MGLocalized("Log In"), QDialogButtonBox::AcceptRole);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setDefault(true);
    m_cancelButton = buttons->addButton(MGLocalized("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // The buttons' own clicks, not the box's accepted/rejected, so that a
    // refused login leaves the window open.
    QObject::connect(m_loginButton, &QPushButton::clicked, m_loginWindow.get(), [this] { loginWithUsernameAndPasswordFields(); });
    QObject::connect(m_cancelButton, &QPushButton::clicked, m_loginWindow.get(), [this] { cancelLogin(); });

    auto *form = new QFormLayout;
    form->addRow(MGLocalized("User name:"), m_usernameField);
    form->addRow(MGLocalized("Password:"), m_passwordField);
    form->addRow(QString(), m_rememberMeCheckbox);
    auto *layout = new QVBoxLayout(m_loginWindow.get());
    layout->addLayout(form);
    layout->addWidget(buttons);
}
