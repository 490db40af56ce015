#pragma once

#include "platform/KeychainPasswordStore.h"
#include "platform/QRXLoginManager.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The keychain's answers as a test needs them: each call waits, running the
// main loop, until the keychain has answered on the main thread.
namespace KeychainAnswers {

struct Answer
{
    bool answered = false;
    bool ok = false;
    std::optional<QString> password;
    QString error;
};

// Long enough for a Secret Service that starts on the first question.
constexpr int kTimeoutMs = 20000;

inline Answer waitFor(const std::shared_ptr<Answer> &answer)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer->answered; }, kTimeoutMs)) << "the keychain never answered";
    return *answer;
}

inline Answer save(const QString &password, const QString &service, const QString &account)
{
    auto answer = std::make_shared<Answer>();
    KeychainPasswordStore::savePassword(password, service, account, [answer](bool saved, const QString &error) {
        answer->answered = true;
        answer->ok = saved;
        answer->error = error;
    });
    return waitFor(answer);
}

inline Answer fetch(const QString &service, const QString &account)
{
    auto answer = std::make_shared<Answer>();
    KeychainPasswordStore::fetchPassword(service, account,
                                         [answer](const std::optional<QString> &password, const QString &error) {
                                             answer->answered = true;
                                             answer->ok = password.has_value();
                                             answer->password = password;
                                             answer->error = error;
                                         });
    return waitFor(answer);
}

inline Answer remove(const QString &service, const QString &account)
{
    auto answer = std::make_shared<Answer>();
    KeychainPasswordStore::deletePassword(service, account, [answer](bool deleted, const QString &error) {
        answer->answered = true;
        answer->ok = deleted;
        answer->error = error;
    });
    return waitFor(answer);
}

// The stored password, or nothing.
inline std::optional<QString> password(const QString &service, const QString &account)
{
    return fetch(service, account).password;
}

// An account's own keychain calls, each waited for: whether the credentials
// were saved, and whether remembered ones were loaded.
inline bool saveCredentials(QRXLoginManager &account)
{
    auto answer = std::make_shared<Answer>();
    account.saveUsernameAndPasswordInKeychain([answer](bool saved) {
        answer->answered = true;
        answer->ok = saved;
    });
    return waitFor(answer).ok;
}

inline bool loadCredentials(QRXLoginManager &account)
{
    auto answer = std::make_shared<Answer>();
    account.loadUsernameAndPasswordFromKeychain([answer](bool loaded) {
        answer->answered = true;
        answer->ok = loaded;
    });
    return waitFor(answer).ok;
}

} // namespace KeychainAnswers
