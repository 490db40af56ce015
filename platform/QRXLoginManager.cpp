#include "platform/QRXLoginManager.h"

#include "platform/KeychainPasswordStore.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/UserDefaults.h"

#include <stdexcept>

namespace {

const QString &requireSet(const QString &value, const char *name)
{
    if (value.isEmpty())
        throw std::logic_error(std::string(name) + " value must be set.");
    return value;
}

}

void QRXLoginManager::setUsername(const QString &username)
{
    if (username != m_username)
        m_connected = false;
    m_username = username;
}

void QRXLoginManager::setPassword(const QString &password)
{
    if (password != m_password)
        m_connected = false;
    m_password = password;
}

QString QRXLoginManager::keychainServiceName() const
{
    return requireSet(m_keychainServiceName, "keychainServiceName");
}

QString QRXLoginManager::userDefaultsUsernameKey() const
{
    return requireSet(m_userDefaultsUsernameKey, "userDefaultsUsernameKey");
}

bool QRXLoginManager::loginWithUsername(const QString &username, const QString &password)
{
    if (username.isEmpty() || password.isEmpty())
        return false;
    m_username = username;
    m_password = password;
    m_connected = false;
    return loginWithStoredUsernameAndPassword();
}

bool QRXLoginManager::loginWithStoredUsernameAndPassword()
{
    throw std::logic_error("loginWithStoredUsernameAndPassword must be overriden.");
}

void QRXLoginManager::logoff()
{
    m_username = QString();
    m_password = QString();
    m_connected = false;
}

bool QRXLoginManager::concludeLogin(bool accepted)
{
    if (accepted)
        m_connected = true;
    else
        logoff();
    return accepted;
}

void QRXLoginManager::saveUsernameAndPasswordInKeychain(std::function<void(bool saved)> completionHandler)
{
    if (m_username.isEmpty() || m_password.isEmpty()) {
        if (completionHandler)
            completionHandler(false);
        return;
    }
    // What is saved is what is held now, whatever the manager holds by the answer.
    const QString service = keychainServiceName();
    const QString username = m_username;
    const QString usernameKey = userDefaultsUsernameKey();
    KeychainPasswordStore::savePassword(
        m_password, service, username,
        [service, username, usernameKey, completionHandler](bool saved, const QString &error) {
            if (!saved) {
                QRXAlert::showAlertOfType(AlertTypeError,
                                          MGLocalized("Error while saving the %1 credentials: %2").arg(service, error));
            } else {
                UserDefaults::setObject(username, usernameKey);
                UserDefaults::synchronize();
            }
            if (completionHandler)
                completionHandler(saved);
        });
}

void QRXLoginManager::recallUsernameAndPasswordFromKeychain(
    std::function<void(const QString &username, const QString &password)> completionHandler) const
{
    const QString username = UserDefaults::stringForKey(userDefaultsUsernameKey(), QString());
    if (username.isEmpty()) {
        completionHandler(QString(), QString());
        return;
    }
    KeychainPasswordStore::fetchPassword(
        keychainServiceName(), username,
        [username, completionHandler](const std::optional<QString> &password, const QString &) {
            if (!password || password->isEmpty())
                completionHandler(QString(), QString());
            else
                completionHandler(username, *password);
        });
}

void QRXLoginManager::loadUsernameAndPasswordFromKeychain(std::function<void(bool loaded)> completionHandler)
{
    const std::weak_ptr<QRXLoginManager *> lifetime = m_lifetime;
    recallUsernameAndPasswordFromKeychain([lifetime, completionHandler](const QString &username, const QString &password) {
        const std::shared_ptr<QRXLoginManager *> alive = lifetime.lock();
        QRXLoginManager *manager = alive ? *alive : nullptr;
        const bool loaded = manager && !username.isEmpty() && !manager->isConnected();
        if (loaded) {
            manager->setUsername(username);
            manager->setPassword(password);
        }
        if (completionHandler)
            completionHandler(loaded);
    });
}
