#include "server/NSMarrowgateClient.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include "server/tests/AnalyticsEndpoint.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DependencyCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        QDir().mkpath(QFileInfo(NSMarrowgateClient::dependencyCachePath()).absolutePath());
        NSMarrowgateClient::resetCachesForTesting();
    }
    void TearDown() override
    {
        UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        NSMarrowgateClient::resetCachesForTesting();
    }
    FixtureHttpServer server;
};

const QByteArray kCatalogue = R"([{"name":"Steam","runnable-path":"%ProgramFiles%/Steam/Steam.exe"},{"name":"Origin"},{"name":"Steam","files":[]}])";

}

TEST_F(DependencyCatalogueTest, TheServiceCopyIsUsedAndCached)
{
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(kCatalogue));
    EXPECT_EQ(NSMarrowgateClient::portsDependencyNames(), (QStringList{QStringLiteral("Steam"), QStringLiteral("Origin"), QStringLiteral("Steam")}));
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), kCatalogue);
    // Loaded once per run.
    NSMarrowgateClient::portsDependencies();
    EXPECT_EQ(server.requestsTo("/api/mgDependencies1.0.json").size(), 1);

    // Two records of one name: the first answers.
    EXPECT_EQ(NSMarrowgateClient::portsDependencyOfName(QStringLiteral("Steam"))->value(QStringLiteral("runnable-path")),
              QVariant(QStringLiteral("%ProgramFiles%/Steam/Steam.exe")));
    EXPECT_FALSE(NSMarrowgateClient::portsDependencyOfName(QStringLiteral("Uplay")));
}

TEST_F(DependencyCatalogueTest, ABadReplyFallsBackToTheCacheWhichStaysAsItWas)
{
    const QByteArray cached = R"([{"name":"Cached"}])";
    ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), cached));
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text("<html>maintenance</html>"));
    EXPECT_EQ(NSMarrowgateClient::portsDependencyNames(), QStringList{QStringLiteral("Cached")});
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), cached);
}

TEST_F(DependencyCatalogueTest, WithoutServerOrCacheTheShippedCopyIsUsedAndBecomesTheCache)
{
    server.stop();
    const QByteArray shipped = fileBytes(AppInfo::resourcesFolder() + QStringLiteral("/dependencies.json"));
    ASSERT_FALSE(shipped.isEmpty());
    const QVariantList catalogue = NSMarrowgateClient::portsDependencies();
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), shipped);
    for (const QVariant &record : catalogue)
        EXPECT_FALSE(record.toMap().value(QStringLiteral("name")).toString().isEmpty());
    EXPECT_FALSE(NSMarrowgateClient::portsDependencyOfName(QStringLiteral("No Such Dependency")));
}

TEST_F(DependencyCatalogueTest, AReplyThatIsNoCatalogueKeepsTheCacheAndIsReported)
{
    const AnalyticsEndpoint analytics(server);
    const QByteArray cached = R"([{"name":"Cached"}])";
    const QByteArray replies[] = {
        R"({"error":"maintenance"})",
        R"("maintenance")",
        R"([1, 2])",
        R"([{"name":"Steam"},{"files":[]}])",
        R"([{"name":""}])",
        R"([{"name":7}])",
        "<html>maintenance</html>",
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        NSMarrowgateClient::resetCachesForTesting();
        server.clearRequests();
        ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), cached));
        server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(reply));

        EXPECT_EQ(NSMarrowgateClient::portsDependencyNames(), QStringList{QStringLiteral("Cached")});
        EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), cached);
        ASSERT_TRUE(processEventsUntil([&] { return !analytics.hits().isEmpty(); }));
        const auto hit = analytics.hits().first();
        EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Error"));
        EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Dependencies list - Not a list of dependencies"));
        EXPECT_EQ(hit.value(QStringLiteral("el")), NSMarrowgateClient::dependencyServiceAddress());
    }
}
