#include "server/NSMGDeveloperClient.h"

#include "platform/DispatchQueue.h"
#include "platform/KeychainPasswordStore.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include <QMutex>
#include <QUrl>

namespace {

constexpr int kErrorAlert = 2;

// The client a late answer was asked for, null once it is gone.
NSMGDeveloperClient *clientStillThere(const std::shared_ptr<QRXLoginManager *> &alive)
{
    return alive ? static_cast<NSMGDeveloperClient *>(*alive) : nullptr;
}

} // namespace

QString NSMGDeveloperClient::keychainServiceName() const
{
    return kKeychainServiceName;
}

QString NSMGDeveloperClient::userDefaultsUsernameKey() const
{
    return kUsernameKey;
}

void NSMGDeveloperClient::setTrustedCertificatesFile(const QString &path)
{
    QMutexLocker locker(&m_certificatesMutex);
    m_trustedCertificatesFile = path;
}

QString NSMGDeveloperClient::trustedCertificatesFile() const
{
    QMutexLocker locker(&m_certificatesMutex);
    return m_trustedCertificatesFile;
}

QString NSMGDeveloperClient::ftpHostName()
{
    const QString host = ServiceSettings::catalogueFTPHost();
    const QUrl parsed(QStringLiteral("ftp://") + host);
    return parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : host;
}

FtpServer NSMGDeveloperClient::serverForCredentials(const QString &username, const QString &password) const
{
    FtpServer server;
    server.host = ServiceSettings::catalogueFTPHost();
    server.username = username + QLatin1Char('@') + ftpHostName();
    server.password = password;
    server.certificatesFile = trustedCertificatesFile();
    return server;
}

FtpServer NSMGDeveloperClient::serverAtPath(const QString &) const
{
    // The folder goes into each operation's address; the record is the same
    // account whatever it addresses.
    return serverForCredentials(username(), password());
}

bool NSMGDeveloperClient::loginWithStoredUsernameAndPassword()
{
    if (ServiceSettings::catalogueFTPHost().isEmpty() || username().isEmpty() || password().isEmpty())
        return concludeLogin(false);
    const FtpResult result = FtpTransfer::checkLogin(serverAtRootFolder());
    if (result.failure == FtpResult::NoTls)
        QRXAlert::showAlertOfType(kErrorAlert, result.message);
    return concludeLogin(result.ok());
}

void NSMGDeveloperClient::checkLoginInBackground(const FtpServer &server, bool tellingEveryRefusal,
                                                  const std::function<void(bool)> &answered)
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("developerLogin")),
                                         DispatchQueue::PriorityNormal, false, [server, tellingEveryRefusal, answered] {
        const FtpResult result = FtpTransfer::checkLogin(server);
        DispatchQueue::dispatchBlockInMainQueue([result, tellingEveryRefusal, answered] {
            if (result.failure == FtpResult::NoTls || (tellingEveryRefusal && !result.ok()))
                QRXAlert::showAlertOfType(kErrorAlert, result.message);
            answered(result.ok());
        });
    });
}

void NSMGDeveloperClient::loginWithStoredCredentialsInBackground(const std::function<void(bool)> &done)
{
    const std::weak_ptr<QRXLoginManager *> lifetime = this->lifetime();
    loadUsernameAndPasswordFromKeychain([lifetime, done](bool loaded) {
        NSMGDeveloperClient *client = clientStillThere(lifetime.lock());
        if (!client || !loaded) {
            if (done)
                done(client && client->isConnected());
            return;
        }
        const QString checkedName = client->username();
        checkLoginInBackground(client->serverAtRootFolder(), false, [lifetime, checkedName, done](bool accepted) {
            NSMGDeveloperClient *client = clientStillThere(lifetime.lock());
            // A login or logoff while the check ran decides instead.
            bool connected = client && client->isConnected();
            if (client && client->username() == checkedName && !client->isConnected())
                connected = client->concludeLogin(accepted);
            if (done)
                done(connected);
        });
    });
}

void NSMGDeveloperClient::loginWithUsernameInBackground(const QString &username, const QString &password,
                                                        const std::function<void(bool)> &done)
{
    // Without a host there is nothing to ask, and a silent refusal would
    // read as a wrong password.
    if (ServiceSettings::catalogueFTPHost().isEmpty()) {
        QRXAlert::showAlertOfType(kErrorAlert, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueFTPHost));
        if (done)
            done(false);
        return;
    }
    if (username.isEmpty() || password.isEmpty()) {
        QRXAlert::showAlertOfType(kErrorAlert, MGLocalized("Type your developer name and password."));
        if (done)
            done(false);
        return;
    }
    const std::weak_ptr<QRXLoginManager *> lifetime = this->lifetime();
    checkLoginInBackground(serverForCredentials(username, password), true,
                           [lifetime, username, password, done](bool accepted) {
        // Held only by a client still there to hold them.
        NSMGDeveloperClient *client = clientStillThere(lifetime.lock());
        const bool held = accepted && client;
        if (held) {
            client->setUsername(username);
            client->setPassword(password);
            client->concludeLogin(true);
        }
        if (done)
            done(held);
    });
}

void NSMGDeveloperClient::logoffRemovingStoredCredentials(const std::function<void(bool removed)> &done)
{
    // The account logged in may have been remembered under its own name
    // before another name was remembered: both go.
    QStringList names{UserDefaults::stringForKey(kUsernameKey, QString()), username()};
    names.removeAll(QString());
    names.removeDuplicates();
    logoff();
    UserDefaults::removeObjectForKey(kUsernameKey);
    UserDefaults::synchronize();
    if (names.isEmpty()) {
        if (done)
            done(true);
        return;
    }
    struct Removal
    {
        qsizetype unanswered = 0;
        bool removed = true;
        QString error;
    };
    auto removal = std::make_shared<Removal>();
    removal->unanswered = names.size();
    for (const QString &name : std::as_const(names)) {
        KeychainPasswordStore::deletePassword(kKeychainServiceName, name, [removal, done](bool deleted, const QString &error) {
            if (!deleted) {
                removal->removed = false;
                removal->error = error;
            }
            if (--removal->unanswered > 0)
                return;
            if (!removal->removed)
                QRXAlert::showAlertOfType(kErrorAlert, removal->error);
            if (done)
                done(removal->removed);
        });
    }
}

bool NSMGDeveloperClient::createDirectoryAtRootWithName(const QString &folder) const
{
    return FtpTransfer::createDirectory(serverAtRootFolder(), folder).ok();
}

bool NSMGDeveloperClient::deleteFile(const QString &fileName, const QString &folder, FtpResult *result) const
{
    const FtpResult outcome = FtpTransfer::deleteFile(serverAtFolder(folder), folder, fileName);
    if (result)
        *result = outcome;
    return outcome.ok();
}

bool NSMGDeveloperClient::uploadFileAtPath(const QString &path, const QString &folder) const
{
    return FtpTransfer::uploadFile(serverAtFolder(folder), path, folder).ok();
}

std::optional<QStringList> NSMGDeveloperClient::contentsOfDirectory(const QString &folder, FtpResult *result) const
{
    return FtpTransfer::contentsOfDirectory(serverAtFolder(folder), folder, result);
}
