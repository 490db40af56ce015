#pragma once

#include <QString>

#include <functional>
#include <optional>

// Passwords in the system keychain, one generic item per service and account:
// the Secret Service on Linux (gnome-keyring, KWallet), the Keychain on a Mac.
// There is no plain-text fallback: without a keychain every call fails with
// the reason. Callable from any thread and never waits: the keychain is spoken
// to on the main thread, and the answer comes there later, after the call has
// returned (at once, in the call, only when no application runs).
class KeychainPasswordStore
{
public:
    // Saved, or the reason it wasn't.
    using SaveCompletion = std::function<void(bool saved, const QString &error)>;
    // The password; nothing, with the reason, when the keychain holds none or
    // can't be asked.
    using FetchCompletion = std::function<void(const std::optional<QString> &password, const QString &error)>;
    // Removed (a password that isn't there counts as removed), or the reason.
    using DeleteCompletion = std::function<void(bool deleted, const QString &error)>;

    // Saves, or replaces, the password of (service, account).
    static void savePassword(const QString &password, const QString &service, const QString &account,
                             SaveCompletion completionHandler);
    static void fetchPassword(const QString &service, const QString &account, FetchCompletion completionHandler);
    static void deletePassword(const QString &service, const QString &account, DeleteCompletion completionHandler);
};
