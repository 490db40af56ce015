#include "platform/QRXLoginManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// An account whose service accepts one password, to drive the base class's
// states; the real service's account is tested in server/.
class OnePasswordAccount : public QRXLoginManager
{
public:
    bool loginWithStoredUsernameAndPassword() override
    {
        ++attempts;
        return concludeLogin(password() == QLatin1String("right"));
    }
    int attempts = 0;
};

}

TEST(LoginManager, UnsetSettingsAndAMissingLoginAreProgrammingErrors)
{
    QRXLoginManager account;
    EXPECT_THROW(account.keychainServiceName(), std::logic_error);
    EXPECT_THROW(account.userDefaultsUsernameKey(), std::logic_error);
    try {
        account.loginWithUsername(QStringLiteral("user"), QStringLiteral("secret"));
        FAIL() << "the base login must not answer";
    } catch (const std::logic_error &error) {
        EXPECT_STREQ(error.what(), "loginWithStoredUsernameAndPassword must be overriden.");
    }
    account.setKeychainServiceName(QStringLiteral("Service"));
    account.setUserDefaultsUsernameKey(QStringLiteral("Key"));
    EXPECT_EQ(account.keychainServiceName(), QStringLiteral("Service"));
    EXPECT_EQ(account.userDefaultsUsernameKey(), QStringLiteral("Key"));
}

TEST(LoginManager, ConnectedOnlyWhileTheServiceAcceptedTheHeldCredentials)
{
    OnePasswordAccount account;
    EXPECT_FALSE(account.isConnected());

    // A missing or empty text: NO, nothing changes, nothing is asked.
    EXPECT_FALSE(account.loginWithUsername(QString(), QStringLiteral("right")));
    EXPECT_FALSE(account.loginWithUsername(QStringLiteral("user"), QStringLiteral("")));
    EXPECT_EQ(account.attempts, 0);
    EXPECT_TRUE(account.username().isNull());

    EXPECT_TRUE(account.loginWithUsername(QStringLiteral("user"), QStringLiteral("right")));
    EXPECT_TRUE(account.isConnected());
    EXPECT_EQ(account.username(), QStringLiteral("user"));
    EXPECT_FALSE(account.loginWithUsername(QString(), QString()));
    EXPECT_TRUE(account.isConnected()) << "a call without credentials leaves the account as it was";

    // A refusal logs off: neither the name nor the refused password stays.
    EXPECT_FALSE(account.loginWithUsername(QStringLiteral("user"), QStringLiteral("wrong")));
    EXPECT_FALSE(account.isConnected());
    EXPECT_TRUE(account.username().isNull());
    EXPECT_TRUE(account.password().isNull());

    // Credentials changed by hand aren't accepted ones.
    ASSERT_TRUE(account.loginWithUsername(QStringLiteral("user"), QStringLiteral("right")));
    account.setPassword(QStringLiteral("right"));
    EXPECT_TRUE(account.isConnected());
    account.setUsername(QStringLiteral("someone else"));
    EXPECT_FALSE(account.isConnected());

    ASSERT_TRUE(account.loginWithUsername(QStringLiteral("user"), QStringLiteral("right")));
    account.logoff();
    EXPECT_FALSE(account.isConnected());
    EXPECT_TRUE(account.username().isNull());
    EXPECT_TRUE(account.password().isNull());
}
