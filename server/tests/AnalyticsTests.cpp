#include "server/NSGoogleAnalytics.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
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
    const NSGoogleAnalytics analytics{[] { return std::optional<QRXVideoCard>(testCard(QStringLiteral("NVIDIA"))); }};
};

}

TEST_F(AnalyticsTest, ALaunchHitCarriesTheCommonFields)
{
    analytics.sendApplicationLaunchEvent();
    const auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("v")), QStringLiteral("1"));
    EXPECT_EQ(hit.value(QStringLiteral("ds")), QStringLiteral("app"));
    EXPECT_EQ(hit.value(QStringLiteral("tid")), QStringLiteral("UA-TEST-1"));
    EXPECT_EQ(hit.value(QStringLiteral("an")), QStringLiteral("Marrowgate"));
    EXPECT_FALSE(hit.value(QStringLiteral("av")).isEmpty());
    EXPECT_EQ(hit.value(QStringLiteral("cid")), analytics.userUniqueIdentifier());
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
    analytics.sendErrorDuringAction(QStringLiteral("disk full"), QStringLiteral("Wrapper creation -> Checksum invalid"));
    auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("t")), QStringLiteral("event"));
    EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Error"));
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Wrapper creation -> Checksum invalid"));
    EXPECT_EQ(hit.value(QStringLiteral("el")), QStringLiteral("disk full"));
    EXPECT_FALSE(hit.contains(QStringLiteral("ev")));

    server.clearRequests();
    analytics.sendCustomPortInstallationEndWithDuration(0);
    hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("InstallEnd"));
    EXPECT_FALSE(hit.contains(QStringLiteral("ev")));
    EXPECT_FALSE(hit.contains(QStringLiteral("el")));

    server.clearRequests();
    analytics.sendPortInstallationEndForPortNamed(QStringLiteral("Game"), 95);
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
        analytics.sendError(c.failure, c.failure == HttpFailure::Other ? QStringLiteral("broken pipe") : QString(),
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
    analytics.sendApplicationLaunchEvent();
    analytics.sendNoVideoCardDataError();
    analytics.sendVideoCardTypeErrorForVideoCard(testCard(QString()));
    analytics.setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(); });
    analytics.sendEventOfTabChange(QStringLiteral("Library"));
    // Give the background queues time to do what they would; nothing may arrive.
    processEventsUntil([] { return false; }, 1500);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AnalyticsTest, AMachineWithoutADescribableCardSendsCardReports)
{
    analytics.setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(); });
    analytics.sendEventOfTabChange(QStringLiteral("Library"));
    auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Video card information -> All"));
    EXPECT_EQ(hit.value(QStringLiteral("cd2")), QStringLiteral("(not set)"));

    server.clearRequests();
    analytics.setInternalVideoCardProvider([] { return std::optional<QRXVideoCard>(testCard(QString())); });
    analytics.sendEventOfTabChange(QStringLiteral("Library"));
    hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Video card information -> Type"));
    EXPECT_EQ(hit.value(QStringLiteral("cd3")), QStringLiteral("(not set)"));
    EXPECT_TRUE(hit.value(QStringLiteral("el")).contains(QStringLiteral("Name: Test GPU")));
}

TEST_F(AnalyticsTest, EachAnalyticsTellsItsOwnCard)
{
    const NSGoogleAnalytics other([] {
        return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{{QStringLiteral("name"), QStringLiteral("Other GPU")},
                                                                    {QStringLiteral("type"), QStringLiteral("ATI")}}));
    });
    analytics.sendEventOfTabChange(QStringLiteral("first"));
    hits(1);
    other.sendEventOfTabChange(QStringLiteral("second"));
    const auto both = hits(2);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].value(QStringLiteral("el")), QStringLiteral("first"));
    EXPECT_EQ(both[0].value(QStringLiteral("cd3")), QStringLiteral("NVIDIA"));
    EXPECT_EQ(both[1].value(QStringLiteral("el")), QStringLiteral("second"));
    EXPECT_EQ(both[1].value(QStringLiteral("cd3")), QStringLiteral("ATI"));
    EXPECT_TRUE(both[1].value(QStringLiteral("cd2")).startsWith(QStringLiteral("Other GPU")));
    // One client, however many objects tell it.
    EXPECT_EQ(both[0].value(QStringLiteral("cid")), both[1].value(QStringLiteral("cid")));
}

TEST_F(AnalyticsTest, AHitQueuedByAnAnalyticsThatHasEndedStillGoesOut)
{
    {
        const NSGoogleAnalytics ending([] { return std::optional<QRXVideoCard>(testCard(QStringLiteral("NVIDIA"))); });
        ending.sendPortInstallationStartForPortNamed(QStringLiteral("Game"));
    }
    const auto hit = hits(1).value(0);
    EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("InstallStart"));
    EXPECT_EQ(hit.value(QStringLiteral("el")), QStringLiteral("Game"));
}

TEST_F(AnalyticsTest, APartHandedTheAnalyticsTellsItAndTheSilentOneTellsNothing)
{
    NSGoogleAnalytics::silent().sendEventOfTabChange(QStringLiteral("silent"));
    // As a part keeps what it is handed: a copy, told from another thread.
    const NSGoogleAnalytics handed = analytics;
    std::thread([handed] { handed.sendEventOfTabChange(QStringLiteral("handed")); }).join();
    const auto sent = hits(1);
    // Whatever was queued before had as long to arrive.
    processEventsUntil([&] { return server.requestsTo("/collect").size() > 1; }, 500);
    ASSERT_EQ(hits(1).size(), 1);
    EXPECT_EQ(sent.value(0).value(QStringLiteral("el")), QStringLiteral("handed"));
    EXPECT_EQ(sent.value(0).value(QStringLiteral("cid")), analytics.userUniqueIdentifier());
    EXPECT_EQ(sent.value(0).value(QStringLiteral("cd3")), QStringLiteral("NVIDIA"));
}

namespace {
const char kFreshRunVariable[] = "MG_ANALYTICS_FRESH_RUN";
}

// Run only by MadeOnceEvenWhenFirstCallersRace, each time in a process of its own:
// no id in memory and none stored, as at the first start of the program.
TEST(AnalyticsClientId, DISABLED_FirstCallersOfAFreshRun)
{
    if (!qEnvironmentVariableIsSet(kFreshRunVariable))
        GTEST_SKIP() << "runs in a fresh process of its own";
    ASSERT_FALSE(UserDefaults::hasKey(QStringLiteral("UUID")));
    ASSERT_FALSE(QFileInfo::exists(SystemPaths::userDefaultsFile()));

    constexpr int kCallers = 8;
    std::latch start(kCallers);
    QStringList ids;
    std::mutex mutex;
    std::vector<std::thread> threads;
    const NSGoogleAnalytics analytics;
    for (int i = 0; i < kCallers; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            const QString id = analytics.userUniqueIdentifier();
            std::lock_guard lock(mutex);
            ids.append(id);
        });
    }
    for (auto &thread : threads)
        thread.join();
    ASSERT_EQ(ids.size(), kCallers);
    ids.removeDuplicates();
    ASSERT_EQ(ids.size(), 1) << qPrintable(ids.join(QStringLiteral(", ")));
    EXPECT_FALSE(ids.first().isEmpty());
    // Exactly that one id is stored, on disk, for the later runs.
    const Result<QVariantMap> stored = PropertyList::readDictionaryFromFile(SystemPaths::userDefaultsFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("UUID")), QVariant(ids.first()));
}

TEST(AnalyticsClientId, MadeOnceEvenWhenFirstCallersRace)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFreshRunVariable), QStringLiteral("1"));
    for (int run = 0; run < 5; ++run) {
        QProcess fresh;
        fresh.setProcessEnvironment(environment);
        fresh.setProcessChannelMode(QProcess::MergedChannels);
        fresh.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_also_run_disabled_tests"),
                     QStringLiteral("--gtest_filter=AnalyticsClientId.DISABLED_FirstCallersOfAFreshRun")});
        ASSERT_TRUE(fresh.waitForFinished(60000));
        const QByteArray output = fresh.readAll();
        EXPECT_EQ(fresh.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
        EXPECT_FALSE(output.contains("SKIPPED")) << output.toStdString();
    }
}
