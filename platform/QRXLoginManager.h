#pragma once

#include <QString>

#include <functional>
#include <memory>

// One account of an outside service: a user name and a password, the name
// remembered in the user defaults and the password in the system keychain.
// Subclasses do the login itself. The account is connected only once the
// service has accepted the credentials it holds; a refused or failed login
// logs it off, so no unchecked password stays in memory.
class QRXLoginManager
{
public:
    QRXLoginManager() = default;
    virtual ~QRXLoginManager() = default;
    // The keychain's late answers find the manager through its own lifetime.
    QRXLoginManager(const QRXLoginManager &) = delete;
    QRXLoginManager &operator=(const QRXLoginManager &) = delete;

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

    // The keychain answers later, on the main thread; these return at once.
    // The held password into the keychain under (service, user name), then
    // the user name into the user defaults; an error alert and NO when the
    // keychain refuses, and then the user name isn't remembered either. NO at
    // once, storing nothing, when either is missing.
    void saveUsernameAndPasswordInKeychain(std::function<void(bool saved)> completionHandler = {});
    // The remembered user name and its password, as the keychain has them;
    // empty texts, silently, when either is missing (at once when no name is
    // remembered).
    void recallUsernameAndPasswordFromKeychain(
        std::function<void(const QString &username, const QString &password)> completionHandler) const;
    // The same, held but not yet accepted; NO, silently, when either is
    // missing, when a login was accepted meanwhile (it stands), or when the
    // manager is gone by then.
    virtual void loadUsernameAndPasswordFromKeychain(std::function<void(bool loaded)> completionHandler = {});

protected:
    // Connected when the service accepted the credentials, else logged off.
    bool concludeLogin(bool accepted);
    // What a late answer keeps to find the manager: empty once it is gone.
    std::weak_ptr<QRXLoginManager *> lifetime() const { return m_lifetime; }

private:
    QString m_username;
    QString m_password;
    QString m_keychainServiceName;
    QString m_userDefaultsUsernameKey;
    bool m_connected = false;
    std::shared_ptr<QRXLoginManager *> m_lifetime = std::make_shared<QRXLoginManager *>(this);
};
