// The developer account against a real FTP server over TLS: the login
// (accepted, refused, server down, no TLS), the launch login on a worker,
// the four FTP operations and the logoff that forgets the stored credentials.
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMGDeveloperClient.h"

#include "tests/support/MainThreadAllowance.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/KeychainAnswers.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString kName = QStringLiteral("dev");
const QString kPassword = QStringLiteral("pässwörd €1"); // not ASCII, with a blank

// The FTP server's account is the developer name at the upload host.
QString accountName()
{
    return kName + QStringLiteral("@127.0.0.1");
}

class DeveloperClient : public testing::Test
{
protected:
    NSMGDeveloperClient &client() { return m_client; }
    // The logoff, waited for until the keychain has answered.
    bool logoffRemovingStoredCredentials()
    {
        std::optional<bool> removed;
        client().logoffRemovingStoredCredentials([&](bool value) { removed = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return removed.has_value(); }, KeychainAnswers::kTimeoutMs));
        return removed.value_or(false);
    }

    // A server with the test account, the upload setting pointing at it and
    // its certificate trusted.
    void useServer(FtpFixtureServer &server)
    {
        QString error;
        ASSERT_TRUE(server.start(accountName(), kPassword, &error)) << error.toStdString();
        UserDefaults::setObject(server.host(), ServiceSettings::kCatalogueFTPHost);
        client().setTrustedCertificatesFile(server.certificatePath());
    }

private:
    NSMGDeveloperClient m_client;
};

} // namespace

TEST_F(DeveloperClient, TheLoginCountsOnlyWhatTheServerAccepted)
{
    FtpFixtureServer server;
    useServer(server);
    struct Case
    {
        const char *what;
        QString password;
        bool stopServer;
        bool connected;
    };
    const Case cases[] = {
        {"refused", qs("wrong"), false, false},
        {"accepted", kPassword, false, true},
        {"server down", kPassword, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlertRecorder alerts;
        client().logoff();
        if (c.stopServer)
            server.stop();
        EXPECT_EQ(client().loginWithUsername(kName, c.password), c.connected);
        EXPECT_EQ(client().isConnected(), c.connected);
        // A refused login keeps no password in memory.
        EXPECT_EQ(client().password(), c.connected ? kPassword : QString());
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
}

TEST_F(DeveloperClient, AServerWithoutTlsGetsNoCredentials)
{
    FtpFixtureServer plain(false);
    QString error;
    ASSERT_TRUE(plain.start(accountName(), kPassword, &error)) << error.toStdString();
    UserDefaults::setObject(plain.host(), ServiceSettings::kCatalogueFTPHost);
    AlertRecorder alerts;
    EXPECT_FALSE(client().loginWithUsername(kName, kPassword));
    EXPECT_FALSE(client().isConnected());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].message.contains(qs("TLS")));

    const MainThreadAllowance allowance;
    const FtpResult result = FtpTransfer::checkLogin(
        FtpServer{plain.host(), accountName(), kPassword, QString(), 10.0});
    EXPECT_EQ(result.failure, FtpResult::NoTls);
}

TEST_F(DeveloperClient, AnUntrustedCertificateIsRefused)
{
    FtpFixtureServer server;
    useServer(server);
    client().setTrustedCertificatesFile(QString());
    EXPECT_FALSE(client().loginWithUsername(kName, kPassword));
}

// The certificates one client trusts are its own: another client of the
// same run trusts only the system's.
TEST_F(DeveloperClient, TheTrustedCertificatesAreTheClientsOwn)
{
    FtpFixtureServer server;
    useServer(server);
    NSMGDeveloperClient other;
    EXPECT_FALSE(other.loginWithUsername(kName, kPassword));
    EXPECT_TRUE(client().loginWithUsername(kName, kPassword));
    EXPECT_FALSE(other.isConnected());
}

TEST_F(DeveloperClient, FoldersAreMadeAndFilesDeleted)
{
    FtpFixtureServer server;
    useServer(server);
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));

    EXPECT_TRUE(client().createDirectoryAtRootWithName(qs("4321")));
    EXPECT_FALSE(client().createDirectoryAtRootWithName(qs("4321"))); // it exists
    EXPECT_TRUE(QDir(server.rootPath() + qs("/4321")).exists());

    QFile placed(server.rootPath() + qs("/4321/Game 1.wsi2"));
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write("{}");
    placed.close();
    EXPECT_TRUE(client().deleteFile(qs("Game 1.wsi2"), qs("4321")));
    EXPECT_FALSE(QFile::exists(placed.fileName()));
    EXPECT_FALSE(client().deleteFile(qs("Game 1.wsi2"), qs("4321")));
    // A folder that isn't there lists as nothing, not as an empty list.
    EXPECT_EQ(client().contentsOfDirectory(qs("9999")), std::nullopt);
}

// The transfers go over a TLS data connection too; every operation logs in as
// the one account the server knows.
TEST_F(DeveloperClient, FilesAndListingsRoundTripOverTlsData)
{
    FtpFixtureServer server;
    useServer(server);
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));
    ASSERT_TRUE(client().createDirectoryAtRootWithName(qs("4321")));
    EXPECT_EQ(client().contentsOfDirectory(qs("4321")), QStringList());

    QTemporaryDir local;
    const QString file = local.path() + qs("/Game 1.wsi2");
    const QByteArray contents = QByteArray("{\"Name\":\"Game\"}").repeated(5000);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }
    EXPECT_TRUE(client().uploadFileAtPath(file, qs("4321")));
    QFile uploaded(server.rootPath() + qs("/4321/Game 1.wsi2"));
    ASSERT_TRUE(uploaded.open(QIODevice::ReadOnly));
    EXPECT_EQ(uploaded.readAll(), contents);
    EXPECT_TRUE(client().uploadFileAtPath(file, qs("4321"))); // replaces it
    EXPECT_FALSE(client().uploadFileAtPath(local.path() + qs("/missing.png"), qs("4321")));
    EXPECT_EQ(client().contentsOfDirectory(qs("4321")), QStringList{qs("Game 1.wsi2")});
}

TEST_F(DeveloperClient, NamesFromOutsideStayInsideTheirFolder)
{
    FtpFixtureServer server;
    useServer(server);
    ASSERT_TRUE(client().loginWithUsername(kName, kPassword));
    QFile outside(server.rootPath() + qs("/../outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("x");
    outside.close();
    ASSERT_TRUE(client().createDirectoryAtRootWithName(qs("1")));
    for (const char *name : {"..", ".", "", "a/b", "..\\x", "x\r\nDELE y"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(client().createDirectoryAtRootWithName(qs(name)));
        EXPECT_FALSE(client().deleteFile(qs(name), qs("1")));
        EXPECT_FALSE(client().deleteFile(qs("outside.txt"), qs(name)));
    }
    EXPECT_FALSE(client().deleteFile(qs("../outside.txt"), qs("1")));
    EXPECT_TRUE(QFile::exists(server.rootPath() + qs("/../outside.txt")));
    EXPECT_FALSE(FtpTransfer::isPlainName(qs("../x")));
    EXPECT_TRUE(FtpTransfer::isPlainName(qs("Game 1.wsi2")));
}

TEST_F(DeveloperClient, TheLaunchLoginRunsOnAWorkerAndNeedsTheServersYes)
{
    bool answered = false;
    bool connected = true;
    // Nothing remembered: logged off at once.
    client().loginWithStoredCredentialsInBackground([&](bool value) {
        answered = true;
        connected = value;
    });
    EXPECT_TRUE(answered);
    EXPECT_FALSE(connected);

    FtpFixtureServer server;
    useServer(server);
    client().setUsername(kName);
    client().setPassword(kPassword);
    ASSERT_TRUE(KeychainAnswers::saveCredentials(client()));
    client().logoff();

    answered = false;
    client().loginWithStoredCredentialsInBackground([&](bool value) {
        answered = true;
        connected = value;
    });
    EXPECT_FALSE(client().isConnected()); // not before the server said yes
    ASSERT_EVENTUALLY(answered, 20000);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(client().isConnected());

    // Remembered credentials while the server is down: not connected.
    client().logoff();
    server.stop();
    answered = false;
    client().loginWithStoredCredentialsInBackground([&](bool value) {
        answered = true;
        connected = value;
    });
    ASSERT_EVENTUALLY(answered, 20000);
    EXPECT_FALSE(connected);
    EXPECT_FALSE(client().isConnected());
}

TEST_F(DeveloperClient, LogoffForgetsTheStoredCredentials)
{
    client().setUsername(kName);
    client().setPassword(kPassword);
    ASSERT_TRUE(KeychainAnswers::saveCredentials(client()));
    EXPECT_EQ(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey), kName);
    EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, kName), kPassword);

    EXPECT_TRUE(logoffRemovingStoredCredentials());
    EXPECT_TRUE(client().username().isNull());
    EXPECT_TRUE(client().password().isNull());
    EXPECT_TRUE(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey).isEmpty());
    EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, kName), std::nullopt);
    EXPECT_FALSE(KeychainAnswers::loadCredentials(client()));
    // Nothing left to remove is no failure.
    EXPECT_TRUE(logoffRemovingStoredCredentials());

    // Remembered earlier under the name now logged in, then another name
    // remembered: the logoff forgets both.
    const QString other = QStringLiteral("other developer");
    client().setUsername(kName);
    client().setPassword(kPassword);
    ASSERT_TRUE(KeychainAnswers::saveCredentials(client()));
    client().setUsername(other);
    ASSERT_TRUE(KeychainAnswers::saveCredentials(client()));
    client().setUsername(kName);
    ASSERT_EQ(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey), other);
    EXPECT_TRUE(logoffRemovingStoredCredentials());
    for (const QString &name : {kName, other})
        EXPECT_EQ(KeychainAnswers::password(NSMGDeveloperClient::kKeychainServiceName, name), std::nullopt)
            << name.toStdString();
    EXPECT_TRUE(UserDefaults::stringForKey(NSMGDeveloperClient::kUsernameKey).isEmpty());
}
