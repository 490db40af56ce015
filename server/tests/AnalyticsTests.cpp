#include "server/NSGoogleAnalytics.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

QRXVideoCard testCard(const QString &type)
{
    return QRXVideoCard(QVariantMap{{QStringLiteral("name"), QStringLiteral("Test GPU")}, {QStringLiteral("type"), type},
                                    {QStringLiteral("vendorID"), QStringLiteral("0x10de")}, {QStringLiteral("deviceID"), QStringLiteral("0x1c03")}});
}

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setReply("/collect", FixtureHttpServer::Reply::text(""));
        UserDefaults::setObject(server.urlFor(QStringLiteral("/collect")), QStringLiteral("analyticsCollectURL"));
        UserDefaults::setObject(QStringLiteral("UA-TEST-1"), QStringLiteral("analyticsPropertyID"));
        NSGoogleAnalytics::setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(testCard(QStringLiteral("NVIDIA"))); });
    }
    void TearDown() override
    {
        NSGoogleAnalytics::setInternalVideoCardProvider({});
        UserDefaults::removeObjectForKey(QStringLiteral("Disable Google Analytics API"));
        UserDefaults::removeObjectForKey(QStringLiteral("analyticsCollectURL"));
    }
    // The fields of every hit that reached the endpoint, once `count` have.
    QList<QMap<QString, QString>> hits(int count)
    {
        EXPECT_TRUE(processEventsUntil([&] { return server.requestsTo("/collect").size() >= count; }));
        QList<QMap<QString, QString>> fields;
        for (const auto &request : server.requestsTo("/collect"))
            fields.append(FixtureHttpServer::formFields(request.body));
        return fields;
    }
    FixtureHttpServer server;
};

}

TEST_F(AnalyticsTest, ALaunchHitCarriesTheCommonFields)
{
    NSGoogleAnalytics::sendApplicationLaunchEvent();
    const auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("v")), QStringLiteral("1"));
    EXPECT_EQ(hit.value(QStringLiteral("ds")), QStringLiteral("app"));
    EXPECT_EQ(hit.value(QStringLiteral("tid")), QStringLiteral("UA-TEST-1"));
    EXPECT_EQ(hit.value(QStringLiteral("an")), QStringLiteral("Marrowgate"));
    EXPECT_FALSE(hit.value(QStringLiteral("av")).isEmpty());
    EXPECT_EQ(hit.value(QStringLiteral("cid")), NSGoogleAnalytics::userUniqueIdentifier());
    EXPECT_TRUE(hit.value(QStringLiteral("sr")).contains(QLatin1Char('x')));
    EXPECT_FALSE(hit.value(QStringLiteral("cd1")).isEmpty());
    EXPECT_TRUE(hit.value(QStringLiteral("cd2")).startsWith(QStringLiteral("Test GPU")));
    EXPECT_EQ(hit.value(QStringLiteral("cd3")), QStringLiteral("NVIDIA"));
    EXPECT_EQ(hit.value(QStringLiteral("ul")), hit.value(QStringLiteral("ul")).toLower());
    EXPECT_EQ(hit.value(QStringLiteral("sc")), QStringLiteral("start"));
    EXPECT_FALSE(hit.value(QStringLiteral("z")).isEmpty());
    EXPECT_FALSE(hit.contains(QStringLiteral("t")));
    EXPECT_TRUE(server.requestsTo("/collect")[0].query.startsWith("random="));
}

TEST_F(AnalyticsTest, EventFieldsOnlyWhenTheyHaveAValue)
{
    NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("disk full"), QStringLiteral("Wrapper creation -> Checksum invalid"));
    auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("t")), QStringLiteral("event"));
    EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Error"));
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Wrapper creation -> Checksum invalid"));
    EXPECT_EQ(hit.value(QStringLiteral("el")), QStringLiteral("disk full"));
    EXPECT_FALSE(hit.contains(QStringLiteral("ev")));

    server.clearRequests();
    NSGoogleAnalytics::sendCustomPortInstallationEndWithDuration(0);
    hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("InstallEnd"));
    EXPECT_FALSE(hit.contains(QStringLiteral("ev")));
    EXPECT_FALSE(hit.contains(QStringLiteral("el")));

    server.clearRequests();
    NSGoogleAnalytics::sendPortInstallationEndForPortNamed(QStringLiteral("Game"), 95);
    hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Port"));
    EXPECT_EQ(hit.value(QStringLiteral("el")), QStringLiteral("Game"));
    EXPECT_EQ(hit.value(QStringLiteral("ev")), QStringLiteral("95"));
}

TEST_F(AnalyticsTest, AccessFailuresAreNamedByWhyTheyFailed)
{
    struct Case { HttpFailure failure; int status; const char *action; const char *label; };
    const Case cases[] = {
        {HttpFailure::TimedOut, 0, "Access error - Request timed out", "http://c.test/a"},
        {HttpFailure::HostNotFound, 0, "Access error - Server not found", "http://c.test/a"},
        {HttpFailure::NotConnected, 0, "Access error - No internet connection", "http://c.test/a"},
        {HttpFailure::UntrustedCertificate, 0, "Access error - Invalid certificate (DNS issue?)", "http://c.test/a"},
        {HttpFailure::None, 404, "Access error - Status Code 404", "http://c.test/a"},
        {HttpFailure::Other, 0, "Access error - Status Code 0", "broken pipe - http://c.test/a"},
    };
    int sent = 0;
    for (const Case &c : cases) {
        NSGoogleAnalytics::sendError(c.failure, c.failure == HttpFailure::Other ? QStringLiteral("broken pipe") : QString(),
                                     QStringLiteral("http://c.test/a"), c.status);
        ++sent;
        const auto hit = hits(sent).value(sent - 1);
        EXPECT_EQ(hit.value(QStringLiteral("ea")), QString::fromLatin1(c.action));
        EXPECT_EQ(hit.value(QStringLiteral("el")), QString::fromLatin1(c.label));
    }
}

TEST_F(AnalyticsTest, OptedOutSendsNothingAtAll)
{
    UserDefaults::setObject(true, QStringLiteral("Disable Google Analytics API"));
    NSGoogleAnalytics::sendApplicationLaunchEvent();
    NSGoogleAnalytics::sendNoVideoCardDataError();
    NSGoogleAnalytics::sendVideoCardTypeErrorForVideoCard(testCard(QString()));
    NSGoogleAnalytics::setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(); });
    NSGoogleAnalytics::sendEventOfTabChange(QStringLiteral("Library"));
    // Give the background queues time to do what they would; nothing may arrive.
    processEventsUntil([] { return false; }, 1500);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnalyticsTest, AMachineWithoutADescribableCardSendsCardReports)
{
    NSGoogleAnalytics::setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(); });
    NSGoogleAnalytics::sendEventOfTabChange(QStringLiteral("Library"));
    auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Video card information -> All"));
    EXPECT_EQ(hit.value(QStringLiteral("cd2")), QStringLiteral("(not set)"));

    server.clearRequests();
    NSGoogleAnalytics::setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(testCard(QString())); });
    NSGoogleAnalytics::sendEventOfTabChange(QStringLiteral("Library"));
    hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Video card information -> Type"));
    EXPECT_EQ(hit.value(QStringLiteral("cd3")), QStringLiteral("(not set)"));
    EXPECT_TRUE(hit.value(QStringLiteral("el")).contains(QStringLiteral("Name: Test GPU")));
}

TEST(AnalyticsClientId, MadeOnceEvenWhenFirstCallersRace)
{
    UserDefaults::removeObjectForKey(QStringLiteral("UUID"));
    // A fresh run would start without the id in memory; the default is what later runs read.
    QStringList ids;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            const QString id = NSGoogleAnalytics::userUniqueIdentifier();
            std::lock_guard lock(mutex);
            ids.append(id);
        });
    }
    for (auto &thread : threads)
        thread.join();
    ids.removeDuplicates();
    EXPECT_EQ(ids.size(), 1);
    EXPECT_FALSE(ids.first().isEmpty());
}
