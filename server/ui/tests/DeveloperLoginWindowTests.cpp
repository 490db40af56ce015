// The developer login window against a real FTP server over TLS: the check
// runs on a worker while the window stays modal and answers, an accepted
// login remembers the credentials only when asked, a refused one says why
// (wrong account, untrusted certificate, unreachable host) and leaves the
// window open for another try.
#include "installation/tests/WizardScreenshots.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMGDeveloperClient.h"
#include "server/ui/NSMGDeveloperLoginWindow.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/ClosedPort.h"
#include "tests/support/Eventually.h"
#include "tests/support/KeychainAnswers.h"
#include "tests/support/FtpFixtureServer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("dev");
const QString kPassword = QStringLiteral("pässwörd €1");

class DeveloperLoginWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The keychain outlives a test, unlike the user defaults.
        KeychainAnswers::remove(NSMGDeveloperClient::kKeychainServiceName, kName);
    }

    NSMGDeveloperClient &client() { return m_client; }

    void useServer()
    {
        QString error;
        ASSERT_TRUE(server.start(kName + QStringLiteral("@127.0.0.1"), kPassword, &error)) << error.toStdString();
        UserDefaults::setObject(server.host(), ServiceSettings::kCatalogueFTPHost);
        client().setTrustedCertificatesFile(server.certificatePath());
    }

    // Opens the window, runs `whileOpen` once its modal loop runs, and closes
    // it with Cancel should `whileOpen` leave it open; answers whether the
    // modal loop was still open when `whileOpen` ended.
    bool runLoginWindow(const std::function<void()> &whileOpen)
    {
        bool stillOpen = false;
        QTimer opened;
        QObject::connect(&opened, &QTimer::timeout, [&] {
            if (!window.isVisible())
                return;
            opened.stop();
            whileOpen();
            stillOpen = window.isVisible();
            if (stillOpen) {
                EXPECT_EVENTUALLY(!window.isChecking(), 30000);
                window.cancelButton()->click();
            }
        });
        opened.start(10);
        window.performDeveloperLogin();
        return stillOpen;
    }

    void type(const QString &name, const QString &password)
    {
        window.usernameField()->setText(name);
        window.passwordField()->setText(password);
    }

    // The controls a person could use, enabled or not.
    static std::vector<bool> controlsEnabled(const NSMGDeveloperLoginWindow &w)
    {
        return {w.usernameField()->isEnabled(), w.passwordField()->isEnabled(), w.rememberMeCheckbox()->isEnabled(),
                w.loginButton()->isEnabled(), w.cancelButton()->isEnabled()};
    }

    // Before the window, which logs it in.
    NSMGDeveloperClient m_client;
    FtpFixtureServer server;
    AlertRecorder alerts;
    NSMGDeveloperLoginWindow window{client()};
};

} // namespace

TEST_F(DeveloperLoginWindow, OpensEmptyAndModalWithoutRecallingTheRememberedAccount)
{
    client().setUsername(kName);
    client().setPassword(kPassword);
    ASSERT_TRUE(KeychainAnswers::saveCredentials(client()));
    client().logoff();

    const bool stillOpen = runLoginWindow([&] {
        EXPECT_TRUE(window.isModal());
        EXPECT_EQ(window.passwordField()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(window.usernameField()->text().isEmpty());
        EXPECT_TRUE(window.passwordField()->text().isEmpty());
        EXPECT_FALSE(window.checkingLabel()->isVisible());
        saveWizardScreenshot(window, QStringLiteral("developer-login"));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(client().isConnected());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(DeveloperLoginWindow, AnAcceptedLoginClosesTheWindowAndRemembersOnlyWhenAsked)
{
    useServer();
    const QString earlier = QStringLiteral("earlier developer");
    ASSERT_TRUE(KeychainAnswers::save(QStringLiteral("old"), NSMGDeveloperClient::kKeychainServiceName, earlier).ok);
    UserDefaults::setObject(earlier, NSMGDeveloperClient::kUsernameKey);

    for (const bool rememberMe : {false, true}) {
        SCOPED_TRACE(rememberMe ? "remember me" : "don't remember");
        client().logoff();
        bool checkingShown = false;
        const bool stillOpen = runLoginWindow([&] {
            type(kName, kPassword);
            window.rememberMeCheckbox()->setChecked(rememberMe);
            window.loginButton()->click();
            // The check is on its way: the window waits, open and modal.
            checkingShown = window.isChecking() && window.checkingLabel()->isVisible() && window.isVisible()
                && controlsEnabled(window) == std::vector<bool>(5, false);
            ASSERT_EVENTUALLY(!window.isVisible(), 20000);
        });
        EXPECT_TRUE(checkingShown);
        EXPECT_FALSE(stillOpen);
        EXPECT_TRUE(client().isConnected());
        EXPECT_EQ(client().username(), kName);
        EXPECT_EQ(client().password(), kPassword);
        // The typed password doesn't stay in the hidden window.
        EXPECT_TRUE(window.passwordField()->text().isEmpty());
        EXPECT_EQ(controlsEnabled(window), std::vector<bool>(5, true));
        if (rememberMe) {
            // Remembered once the keychain has answered.
            EXPECT_TRUE(QTest::qWaitFor(
                [] { return UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey) == kName; },
                KeychainAnswers::kTimeoutMs));
            EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, kName),
                      kPassword);
        } else {
            // Nothing written; what was remembered before stays.
            EXPECT_EQ(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey), earlier);
            EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, kName),
                      std::nullopt);
        }
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(DeveloperLoginWindow, ARefusedLoginSaysWhyAndLeavesTheWindowOpenAndTheAccountAsItWas)
{
    useServer();
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));
    const ClosedPort closed;
    ASSERT_NE(closed.port(), 0);
    const QString unreachable = QStringLiteral("127.0.0.1:%1").arg(closed.port());
    enum Host { TrustedServer, UntrustedServer, NothingListening };
    struct Case
    {
        const char *what;
        QString name;
        QString password;
        Host host;
        QString message;
    };
    const Case cases[] = {
        {"wrong password", kName, QStringLiteral("wrong"), TrustedServer,
         QStringLiteral("The FTP server refused the developer name or password.")},
        {"unknown developer", QStringLiteral("someone"), kPassword, TrustedServer,
         QStringLiteral("The FTP server refused the developer name or password.")},
        {"untrusted certificate", kName, kPassword, UntrustedServer,
         QStringLiteral("The certificate of the FTP server %1 isn't trusted, so the developer account isn't sent to "
                        "it.")
             .arg(server.host())},
        {"unreachable host", kName, kPassword, NothingListening,
         QStringLiteral("The FTP server %1 couldn't be reached.").arg(unreachable)},
        {"no password", kName, QString(), TrustedServer, QStringLiteral("Type your developer name and password.")},
        {"no name", QString(), kPassword, TrustedServer, QStringLiteral("Type your developer name and password.")},
    };
    runLoginWindow([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            UserDefaults::setObject(c.host == NothingListening ? unreachable : server.host(),
                                    ServiceSettings::kCatalogueFTPHost);
            client().setTrustedCertificatesFile(c.host == UntrustedServer ? QString() : server.certificatePath());
            alerts.clear();
            type(c.name, c.password);
            window.rememberMeCheckbox()->setChecked(true);
            window.loginButton()->click();
            ASSERT_EVENTUALLY(!window.isChecking(), 20000);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(controlsEnabled(window), std::vector<bool>(5, true));
            EXPECT_FALSE(window.checkingLabel()->isVisible());
            // The form stays as typed for another try.
            EXPECT_EQ(window.usernameField()->text(), c.name);
            EXPECT_EQ(window.passwordField()->text(), c.password);
            EXPECT_EQ(alerts.messages(), QStringList{c.message});
            EXPECT_EQ(alerts.requests.value(0).alertType, AlertTypeError);
        }
    });
    // A mistyped retry doesn't log off the account that was accepted before.
    EXPECT_TRUE(client().isConnected());
    EXPECT_EQ(client().password(), kPassword);
    EXPECT_TRUE(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey).isEmpty());
}

TEST_F(DeveloperLoginWindow, WithoutAnUploadHostLogInNamesTheSettingAndTheWindowStaysOpen)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueFTPHost);
    const bool stillOpen = runLoginWindow([&] {
        type(kName, kPassword);
        window.loginButton()->click();
        ASSERT_EVENTUALLY(!window.isChecking(), 20000);
        EXPECT_TRUE(window.isVisible());
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(client().isConnected());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueFTPHost));
}

TEST_F(DeveloperLoginWindow, WhileTheServerThinksTheWindowAnswersAndCantBeClosed)
{
    // A server that takes the connection and never greets: the check waits.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    UserDefaults::setObject(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()), ServiceSettings::kCatalogueFTPHost);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    const bool stillOpen = runLoginWindow([&] {
        type(kName, kPassword);
        window.loginButton()->click();
        ticker.start(10);
        // The main loop runs on while the worker waits for the server.
        ASSERT_EVENTUALLY(ticks >= 10, 5000);
        EXPECT_TRUE(window.isChecking());
        saveWizardScreenshot(window, QStringLiteral("developer-login-checking"));
        QTest::keyClick(&window, Qt::Key_Escape);
        window.close();
        window.cancelLogin();
        EXPECT_TRUE(window.isVisible());
        // The server goes away: the check fails and the window is usable again.
        silent.close();
        ASSERT_EVENTUALLY(!window.isChecking(), 40000);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(controlsEnabled(window), std::vector<bool>(5, true));
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(client().isConnected());
}

TEST_F(DeveloperLoginWindow, AServerWithoutTlsIsToldAndGetsNoAccount)
{
    FtpFixtureServer plain(false);
    QString error;
    ASSERT_TRUE(plain.start(kName + QStringLiteral("@127.0.0.1"), kPassword, &error)) << error.toStdString();
    UserDefaults::setObject(plain.host(), ServiceSettings::kCatalogueFTPHost);
    runLoginWindow([&] {
        type(kName, kPassword);
        window.loginButton()->click();
        ASSERT_EVENTUALLY(!window.isChecking(), 20000);
        EXPECT_TRUE(window.isVisible());
    });
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].message.contains(QStringLiteral("TLS")));
    EXPECT_FALSE(client().isConnected());
}
