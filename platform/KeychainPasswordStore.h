#pragma once

#include <QString>

#include <optional>

// Passwords in the system keychain, one generic item per service and account:
// the Secret Service on Linux (gnome-keyring, KWallet), the Keychain on a Mac.
// There is no plain-text fallback: without a keychain every call fails with
// the reason. Callable from any thread; the keychain is spoken to on the main
// thread, which the caller waits for.
class KeychainPasswordStore
{
public:
    // Saves, or replaces, the password of (service, account).
    static bool savePassword(const QString &password, const QString &service, const QString &account,
                             QString *error = nullptr);
    // The password of (service, account); nothing, with the reason, when the
    // keychain holds none or can't be asked.
    static std::optional<QString> fetchPassword(const QString &service, const QString &account,
                                                QString *error = nullptr);
    // Removes the password of (service, account); a password that isn't
    // there counts as removed.
    static bool deletePassword(const QString &service, const QString &account, QString *error = nullptr);
};
