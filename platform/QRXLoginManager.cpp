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

bool QRXLoginManager::saveUsernameAndPasswordInKeychain()
{
    if (m_username.isEmpty() || m_password.isEmpty())
        return false;
    const QString service = keychainServiceName();
    QString error;
    if (!KeychainPasswordStore::savePassword(m_password, service, m_username, &error)) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("Error while saving the %1 credentials: %2").arg(service, error));
        return false;
    }
    UserDefaults::setObject(m_username, userDefaultsUsernameKey());
    UserDefaults::synchronize();
    return true;
}

bool QRXLoginManager::loadUsernameAndPasswordFromKeychain()
{
    const QString username = UserDefaults::stringForKey(userDefaultsUsernameKey(), QString());
    if (username.isEmpty())
        return false;
    const std::optional<QString> password = KeychainPasswordStore::fetchPassword(keychainServiceName(), username);
    if (!password || password->isEmpty())
        return false;
    setUsername(username);
    setPassword(*password);
    return true;
}
