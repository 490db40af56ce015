#pragma once

#include <QString>

// One account of an outside service: a user name and a password, the name
// remembered in the user defaults and the password in the system keychain.
// Subclasses do the login itself. The account is connected only once the
// service has accepted the credentials it holds; a refused or failed login
// logs it off, so no unchecked password stays in memory.
class QRXLoginManager
{
public:
    virtual ~QRXLoginManager() = default;

    QString username() const { return m_username; }
    QString password() const { return m_password; }
    // Changing a credential undoes the acceptance of the old one.
    void setUsername(const QString &username);
    void setPassword(const QString &password);

    // Read while unset, they throw std::logic_error: a subclass must set or
    // answer them.
    virtual QString keychainServiceName() const;
    void setKeychainServiceName(const QString &name) { m_keychainServiceName = name; }
    virtual QString userDefaultsUsernameKey() const;
    void setUserDefaultsUsernameKey(const QString &key) { m_userDefaultsUsernameKey = key; }

    bool isConnected() const { return m_connected && !m_username.isNull(); }

    // Holds both texts and logs in with them; NO, changing nothing, when
    // either is missing or empty.
    bool loginWithUsername(const QString &username, const QString &password);
    // The login proper with the held credentials; every subclass overrides it
    // and ends with concludeLogin(). The base throws std::logic_error.
    virtual bool loginWithStoredUsernameAndPassword();
    void logoff();

    // The held password into the keychain under (service, user name), then
    // the user name into the user defaults; an error alert and NO when the
    // keychain refuses, and then the user name isn't remembered either.
    bool saveUsernameAndPasswordInKeychain();
    // The remembered user name and its password from the keychain, held but
    // not yet accepted; NO, silently, when either is missing.
    virtual bool loadUsernameAndPasswordFromKeychain();

protected:
    // Connected when the service accepted the credentials, else logged off.
    bool concludeLogin(bool accepted);

private:
    QString m_username;
    QString m_password;
    QString m_keychainServiceName;
    QString m_userDefaultsUsernameKey;
    bool m_connected = false;
};
