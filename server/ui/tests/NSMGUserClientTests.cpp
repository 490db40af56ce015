#include "installation/tests/WizardScreenshots.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "server/ui/tests/UserClientFixture.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/SilentServer.h"

#include <QTest>

// The forum login against the fixture server's login service. Nothing here
// remembers credentials, so the keychain isn't reached; what goes through it
// is tested in NSMGUserClientKeyringTests.

TEST_F(UserClientTest, TheAccountsFixedSettings)
{
    EXPECT_EQ(client.keychainServiceName(), QStringLiteral("Marrowgate Forum Login"));
    EXPECT_EQ(client.userDefaultsUsernameKey(), QStringLiteral("Forum Login"));
    EXPECT_EQ(NSMGUserClient::loginServiceAddress(), server.baseUrl() + QStringLiteral("/api/userAuth1.0.php"));
}

TEST_F(UserClientTest, AnAcceptedLoginPostsTheCredentialsAndConnects)
{
    EXPECT_TRUE(client.loginWithUsername(kUser, kPassword));
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.username(), kUser);
    EXPECT_TRUE(alerts.empty());

    const auto requests = loginRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_TRUE(requests[0].query.startsWith("random="));
    const auto fields = FixtureHttpServer::formFields(requests[0].body);
    EXPECT_EQ(fields.value(QStringLiteral("user")), kUser);
    EXPECT_EQ(fields.value(QStringLiteral("password")), kPassword);
}

TEST_F(UserClientTest, EveryFailedLoginTellsWhyAndLogsOff)
{
    struct Case
    {
        const char *what;
        std::optional<Reply> reply; // instead of the login service's own answer
        QString password;
        const char *alert;
    };
    Reply notUtf8 = Reply::text(QByteArray("\xff\xfe\xfd"));
    const Case cases[] = {
        {"refused by the service", std::nullopt, QStringLiteral("wrong"), "Error during login: Wrong user name or password."},
        {"server error", Reply::text("oops", 500), kPassword, "Error during login: Received invalid status code: 500."},
        {"not JSON", Reply::text("<html>maintenance</html>"), kPassword, "Error during login: <html>maintenance</html>"},
        {"JSON but no object", Reply::text("[true]"), kPassword, "Error during login: [true]"},
        {"refusal without a reason", Reply::text(R"({"success":false})"), kPassword, "Unknown error during login."},
        {"success that isn't a boolean", Reply::text(R"({"success":"yes"})"), kPassword, "Unknown error during login."},
        {"a number for success", Reply::text(R"({"success":1,"error":"Nope"})"), kPassword, "Error during login: Nope"},
        {"a reply that isn't UTF-8", notUtf8, kPassword, "Unknown error during login. Please, try again."},
        // Following it would carry the password to wherever it points.
        {"a redirect", Reply::redirect("/elsewhere", 307), kPassword, "Error during login: Received invalid status code: 307."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        server.setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<Reply> {
            return request.path == FixtureHttpServer::kLoginPath ? c.reply : std::nullopt;
        });
        alerts.clear();
        alertTypes.clear();
        server.clearRequests();

        EXPECT_FALSE(client.loginWithUsername(kUser, c.password));
        EXPECT_FALSE(client.isConnected());
        EXPECT_TRUE(client.username().isNull());
        EXPECT_TRUE(client.password().isNull());
        EXPECT_EQ(alerts, std::vector<std::string>{c.alert});
        EXPECT_EQ(alertTypes, QList<int>{AlertTypeError});
        EXPECT_EQ(loginRequests().size(), 1);
        EXPECT_TRUE(server.requestsTo("/elsewhere").isEmpty());
    }
}

TEST_F(UserClientTest, AnUnreachableServiceAsksForTheConnectionAndAnUnsetOneNamesItsSetting)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    EXPECT_FALSE(client.loginWithUsername(kUser, kPassword));
    NSWebUtilities::setHostResolver({});
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
    EXPECT_FALSE(client.loginWithUsername(kUser, kPassword));

    EXPECT_EQ(alerts, (std::vector<std::string>{"Error during login. Check your internet connection.",
                                                ServiceSettings::notSetMessage(QStringLiteral("catalogueServerURL")).toStdString()}));
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UserClientTest, APlainHttpAddressElsewhereNeverGetsThePassword)
{
    const RegisteredHooks::Scope hooks;
    UserDefaults::setObject(QStringLiteral("http://catalogue.test/"), QStringLiteral("catalogueServerURL"));
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    EXPECT_FALSE(client.loginWithUsername(kUser, kPassword));
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.password().isNull());
    EXPECT_EQ(alerts, std::vector<std::string>{"Your password wasn't sent: the login address "
                                               "http://catalogue.test/api/userAuth1.0.php isn't a secure (https) address."});
}

TEST_F(UserClientTest, WithoutCredentialsNothingIsAskedOrChanged)
{
    EXPECT_FALSE(client.loginWithStoredUsernameAndPassword());
    ASSERT_TRUE(client.loginWithUsername(kUser, kPassword));
    EXPECT_FALSE(client.loginWithUsername(kUser, QString()));
    EXPECT_FALSE(client.loginWithUsername(QString(), kPassword));
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(loginRequests().size(), 1);
    EXPECT_TRUE(alerts.empty());

    client.logoff();
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(client.username().isNull());
}

TEST_F(UserClientTest, TheWindowStaysOpenAfterARefusalAndClosesOnSuccess)
{
    bool openAfterRefusal = false;
    bool openAfterEmptyFields = false;
    runLoginWindow([&] {
        EXPECT_TRUE(window.loginWindow()->isModal());
        EXPECT_EQ(window.passwordField()->echoMode(), QLineEdit::Password);
        window.loginButton()->click();
        openAfterEmptyFields = window.loginWindow()->isVisible();

        type(kUser, QStringLiteral("wrong"));
        window.loginButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.loginButton()->isEnabled(); }, 20000));
        openAfterRefusal = window.loginWindow()->isVisible();
        EXPECT_FALSE(client.isConnected());
        EXPECT_EQ(window.usernameField()->text(), kUser) << "the typed name stays for another try";

        window.passwordField()->setText(kPassword);
        window.loginButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loginWindow()->isVisible(); }, 20000));
    });
    EXPECT_TRUE(openAfterEmptyFields);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_FALSE(window.loginWindow()->isVisible());
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.username(), kUser);
    EXPECT_EQ(alerts, std::vector<std::string>{"Error during login: Wrong user name or password."});
    EXPECT_EQ(loginRequests().size(), 2);
    EXPECT_TRUE(window.passwordField()->text().isEmpty()) << "no password lingers in the hidden window";
    // Remember-me was off: nothing remembered.
    EXPECT_FALSE(UserDefaults::hasKey(QStringLiteral("Forum Login")));
}

TEST_F(UserClientTest, CancelClosesTheWindowWithoutLoggingIn)
{
    runLoginWindow([&] {
        type(kUser, kPassword);
        saveWizardScreenshot(*window.loginWindow(), QStringLiteral("forum-login"));
        window.cancelButton()->click();
    });
    EXPECT_FALSE(window.loginWindow()->isVisible());
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(loginRequests().isEmpty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(UserClientTest, TheWindowAnswersWhileTheLoginServiceHangsAndLogsInOnceItAnswers)
{
    auto silent = std::make_unique<SilentServer>();
    ASSERT_TRUE(silent->isListening());
    UserDefaults::setObject(silent->url(), QStringLiteral("catalogueServerURL"));
    qint64 longestGap = 0;
    bool waitedWithTheButtonOff = false;
    runLoginWindow([&] {
        type(kUser, kPassword);
        MainLoopGapMeter meter;
        window.loginButton()->click();
        const int ticksAfterClick = meter.ticks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAfterClick + 5; }, 30000));
        waitedWithTheButtonOff = !window.loginButton()->isEnabled() && window.loginWindow()->isVisible();
        // The hanging server gone, the try fails and the window stays for another.
        silent.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.loginButton()->isEnabled(); }, 20000));
        EXPECT_TRUE(window.loginWindow()->isVisible());
        EXPECT_FALSE(client.isConnected());

        // With the service answering, the same window logs in.
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
        window.loginButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.loginWindow()->isVisible(); }, 20000));
        longestGap = meter.longestGapMs();
    });
    EXPECT_LT(longestGap, MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_TRUE(waitedWithTheButtonOff);
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(client.username(), kUser);
    EXPECT_EQ(alerts.size(), 1u) << "the failed try is told";
    EXPECT_EQ(loginRequests().size(), 1);
}
