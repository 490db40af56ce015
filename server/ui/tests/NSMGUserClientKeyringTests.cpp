#include "server/ui/tests/UserClientFixture.h"

#include "tests/support/KeychainAnswers.h"

#include "tests/support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

// Remembering and recalling the forum credentials through the real system
// keychain: a Secret Service that tests/support/with-keyring starts for these
// tests. The WithoutKeychain tests are run apart, with no session bus at all.

namespace {

const QString kService = QStringLiteral("Marrowgate Forum Login");
const QString kUsernameKey = QStringLiteral("Forum Login");

// Whether any file under the folder holds the text in clear.
bool someFileHolds(const QString &folder, const QString &text)
{
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8()))
            return true;
    }
    return false;
}

std::optional<QString> keychainPassword(const QString &account)
{
    return KeychainAnswers::password(kService, account);
}


class UserClientKeyringTest : public UserClientTest
{
protected:
    void SetUp() override
    {
        UserClientTest::SetUp();
        const KeychainAnswers::Answer probe = KeychainAnswers::save(QStringLiteral("probe"), QStringLiteral("Marrowgate Probe"),
                                                                    QStringLiteral("probe"));
        ASSERT_TRUE(probe.ok) << "The Secret Service of the test session isn't usable: " << probe.error.toStdString();
    }

    // A successful login through the window, with remember-me as given.
    void logInThroughTheWindow(const QString &user, const QString &password, bool rememberMe)
    {
        runLoginWindow([&] {
            type(user, password);
            window.rememberMeCheckbox()->setChecked(rememberMe);
            clickLogIn();
        });
        ASSERT_TRUE(client.isConnected());
        // Remembering is the keychain's answer away: here once it is in the defaults.
        if (rememberMe) {
            ASSERT_TRUE(QTest::qWaitFor([] { return UserDefaults::hasKey(kUsernameKey); }, KeychainAnswers::kTimeoutMs));
        }
    }
};

class WithoutKeychain : public UserClientTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("MG_WITHOUT_KEYCHAIN"))
            GTEST_SKIP() << "run apart, without a session bus (ctest's server-ui-keyring-absent)";
        UserClientTest::SetUp();
    }
};

}

TEST_F(UserClientKeyringTest, RememberMeKeepsThePasswordInTheKeychainAndTheNameInTheDefaults)
{
    logInThroughTheWindow(kUser, kPassword, true);
    EXPECT_EQ(keychainPassword(kUser), std::optional<QString>(kPassword));
    EXPECT_EQ(UserDefaults::stringForKey(kUsernameKey), kUser);
    EXPECT_TRUE(alerts.empty());
    // The password is in the keychain only, never in the program's own files.
    EXPECT_FALSE(someFileHolds(TestEnvironment::current()->home(), kPassword));
}

TEST_F(UserClientKeyringTest, WithRememberMeOffNothingIsStored)
{
    const QString user = QStringLiteral("bob");
    server.addForumAccount(user, QStringLiteral("bob's password"));
    logInThroughTheWindow(user, QStringLiteral("bob's password"), false);
    EXPECT_FALSE(keychainPassword(user));
    EXPECT_FALSE(UserDefaults::hasKey(kUsernameKey));
}

TEST_F(UserClientKeyringTest, TheWindowRecallsRememberedCredentialsButOnlyTheServiceConnects)
{
    logInThroughTheWindow(kUser, kPassword, true);
    client.logoff();
    // Logging off forgets the credentials in memory, not the remembered ones.
    EXPECT_FALSE(client.isConnected());
    EXPECT_EQ(keychainPassword(kUser), std::optional<QString>(kPassword));
    EXPECT_EQ(UserDefaults::stringForKey(kUsernameKey), kUser);

    // Opened and cancelled: the fields showed the remembered credentials, but
    // nothing the service hasn't accepted counts as connected.
    QString nameShown, passwordShown;
    bool connectedWhileOpen = true;
    runLoginWindow([&] {
        // The window is open while the keychain answers.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.passwordField()->text().isEmpty(); },
                                    KeychainAnswers::kTimeoutMs));
        nameShown = window.usernameField()->text();
        passwordShown = window.passwordField()->text();
        connectedWhileOpen = client.isConnected();
        window.cancelButton()->click();
    });
    EXPECT_EQ(nameShown, kUser);
    EXPECT_EQ(passwordShown, kPassword);
    EXPECT_FALSE(connectedWhileOpen);
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.password().isNull());
    EXPECT_TRUE(loginRequests().size() == 1) << "recalling asks no server";

    // Opened again and logged in with what was recalled: remembered again
    // when the box stays ticked, which the test waits for, so that no
    // keychain answer of this test reaches the next.
    bool rememberedAgain = false;
    runLoginWindow([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window.passwordField()->text().isEmpty(); },
                                    KeychainAnswers::kTimeoutMs));
        rememberedAgain = window.rememberMeCheckbox()->isChecked();
        if (rememberedAgain)
            UserDefaults::removeObjectForKey(kUsernameKey);
        clickLogIn();
    });
    if (rememberedAgain) {
        EXPECT_TRUE(QTest::qWaitFor([] { return UserDefaults::hasKey(kUsernameKey); }, KeychainAnswers::kTimeoutMs));
    }
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.username(), kUser);
    EXPECT_EQ(loginRequests().size(), 2);
}

TEST_F(UserClientKeyringTest, RecalledCredentialsTheServiceRefusesLogOff)
{
    ASSERT_TRUE(KeychainAnswers::save(QStringLiteral("changed since"), kService, kUser).ok);
    UserDefaults::setObject(kUser, kUsernameKey);

    ASSERT_TRUE(KeychainAnswers::loadCredentials(client));
    EXPECT_EQ(client.password(), QStringLiteral("changed since"));
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.loginWithStoredUsernameAndPassword());
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.username().isNull());
    EXPECT_TRUE(client.password().isNull());
    EXPECT_EQ(alerts, std::vector<std::string>{"Error during login: Wrong user name or password."});
}

TEST_F(UserClientKeyringTest, NothingToRecallIsASilentNo)
{
    EXPECT_FALSE(KeychainAnswers::loadCredentials(client)) << "no name remembered";
    UserDefaults::setObject(QStringLiteral("nobody"), kUsernameKey);
    EXPECT_FALSE(KeychainAnswers::loadCredentials(client)) << "a name without a password";
    EXPECT_TRUE(client.username().isNull());
    EXPECT_TRUE(alerts.empty());
}

// The keychain answers later: the login window's recall returns at once,
// without running the main loop, and a window closed with its account before
// the answer is left alone.
TEST_F(UserClientKeyringTest, TheWindowsRecallReturnsAtOnceAndAWindowClosedMeanwhileIsLeftAlone)
{
    ASSERT_TRUE(KeychainAnswers::save(kPassword, kService, kUser).ok);
    UserDefaults::setObject(kUser, kUsernameKey);
    struct Case
    {
        const char *name;
        bool closeMeanwhile;
    } cases[] = {{"the window stays", false}, {"the window and its account are closed meanwhile", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto account = std::make_unique<NSMGUserClient>();
        auto recalling = std::make_unique<NSMGUserLoginWindow>(*account);
        bool returned = false;
        bool deliveredInsideTheRecall = false;
        QMetaObject::invokeMethod(qApp, [&] {
            deliveredInsideTheRecall = !returned;
            if (c.closeMeanwhile) {
                recalling.reset();
                account.reset();
            }
        }, Qt::QueuedConnection);
        recalling->loadUsernameAndPasswordFromKeychain();
        returned = true;
        EXPECT_FALSE(deliveredInsideTheRecall) << "the recall ran the main loop";
        if (c.closeMeanwhile) {
            // The keychain answers in order: once a later question is
            // answered, so was the recall.
            EXPECT_EQ(keychainPassword(kUser), std::optional<QString>(kPassword));
            QCoreApplication::processEvents();
            EXPECT_TRUE(alerts.empty());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return recalling->usernameField()->text() == kUser; }));
            EXPECT_EQ(recalling->passwordField()->text(), kPassword);
            EXPECT_FALSE(account->isConnected());
        }
    }
}

TEST_F(WithoutKeychain, RememberingFailsWithAnAlertAndKeepsNothing)
{
    runLoginWindow([&] {
        type(kUser, kPassword);
        window.rememberMeCheckbox()->setChecked(true);
        clickLogIn();
    });
    // The login itself stands; only remembering it failed, as the keychain
    // tells a moment later.
    EXPECT_TRUE(client.isConnected());
    EXPECT_FALSE(window.loginWindow()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.empty(); }, KeychainAnswers::kTimeoutMs));
    ASSERT_EQ(alerts.size(), 1u);
    const std::string prefix = "Error while saving the Marrowgate Forum Login credentials: ";
    EXPECT_EQ(alerts[0].rfind(prefix, 0), 0u) << alerts[0];
    EXPECT_GT(alerts[0].size(), prefix.size()) << "the keychain's reason is told";
    EXPECT_EQ(alertTypes, QList<int>{AlertTypeError});
    EXPECT_FALSE(UserDefaults::hasKey(kUsernameKey));
    // No plain-text fallback anywhere in the program's files.
    EXPECT_FALSE(someFileHolds(TestEnvironment::current()->home(), kPassword));

    UserDefaults::setObject(kUser, kUsernameKey);
    alerts.clear();
    EXPECT_FALSE(KeychainAnswers::loadCredentials(client));
    EXPECT_TRUE(alerts.empty());
}
