#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "platform/UserDefaults.h"

#include "server/tests/AnalyticsEndpoint.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

class ListingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        for (const char *key : {"catalogueServerURL", "wrapperToolSiteURL", "listingMirrorURL"})
            UserDefaults::setObject(server.urlFor(QStringLiteral("/%1/").arg(QString::fromLatin1(key))), QString::fromLatin1(key));
        client = std::make_shared<NSMarrowgateClient>();
    }
    QString base(const char *key) const { return server.urlFor(QStringLiteral("/%1/").arg(QString::fromLatin1(key))); }
    FixtureHttpServer server;
    std::shared_ptr<NSMarrowgateClient> client;
};

}

TEST_F(ListingsTest, EngineListsMergeWithTheServiceWinning)
{
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS8WineCX11.0.0\nWS9Wine2.22\n\n\n"));
    server.setReply("/wrapperToolSiteURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS11Wine5.0\n"));
    server.setReply("/catalogueServerURL/api/enginesList1.0.php",
                    FixtureHttpServer::Reply::text("crossover/WS8WineCX11.0.0.tar.7z\nWS10Wine4.0.tar.xz\n"));

    const auto table = client->wineskinEnginesAvailableForDownload();
    EXPECT_EQ(table.size(), 4);
    EXPECT_EQ(table.value(QStringLiteral("WS8WineCX11.0.0")), base("catalogueServerURL") + QStringLiteral("wineskin/engines/crossover/WS8WineCX11.0.0.tar.7z"));
    EXPECT_EQ(table.value(QStringLiteral("WS9Wine2.22")), base("listingMirrorURL") + QStringLiteral("Engines/WS9Wine2.22.tar.7z"));
    EXPECT_EQ(table.value(QStringLiteral("WS11Wine5.0")), base("wrapperToolSiteURL") + QStringLiteral("Engines/WS11Wine5.0.tar.7z"));
    EXPECT_TRUE(table.contains(QStringLiteral("WS10Wine4.0")));
    EXPECT_FALSE(table.contains(QString()));

    const auto service = server.requestsTo("/catalogueServerURL/api/enginesList1.0.php");
    ASSERT_EQ(service.size(), 1);
    const auto query = FixtureHttpServer::formFields(service[0].query);
    EXPECT_FALSE(query.value(QStringLiteral("r")).isEmpty());
    EXPECT_FALSE(query.value(QStringLiteral("macos_version")).isEmpty());
    EXPECT_FALSE(server.requestsTo("/listingMirrorURL/Engines/EngineList.txt")[0].query.isEmpty());

    // Kept for the run.
    client->wineskinEnginesAvailableForDownload();
    EXPECT_EQ(server.requestsTo("/catalogueServerURL/api/enginesList1.0.php").size(), 1);
}

TEST_F(ListingsTest, UnreachableHostsAreTriedAgainButFailingListsAreKept)
{
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    EXPECT_TRUE(client->wineskinEnginesAvailableForDownload().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());

    NSWebUtilities::setHostResolver({});
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS9Wine2.22"));
    EXPECT_EQ(client->wineskinEnginesAvailableForDownload().size(), 1);

    client = std::make_shared<NSMarrowgateClient>();
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("gone", 500));
    EXPECT_TRUE(client->wineskinEnginesAvailableForDownload().isEmpty());
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS9Wine2.22"));
    EXPECT_TRUE(client->wineskinEnginesAvailableForDownload().isEmpty());
}

TEST_F(ListingsTest, NewestWrapperAndEngineBase)
{
    server.setReply("/listingMirrorURL/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text("Wineskin"));
    EXPECT_TRUE(client->newestWineskinWrapperVersion().isEmpty());
    server.setReply("/listingMirrorURL/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text("Wineskin-2.9.1.1\n"));
    EXPECT_EQ(client->newestWineskinWrapperVersion(), QStringLiteral("Wineskin-2.9.1.1"));
    EXPECT_TRUE(client->urlForNewestWineskinWrapperVersion().startsWith(
        base("listingMirrorURL") + QStringLiteral("Wrapper/Wineskin-2.9.1.1.app.tar.7z?")));

    server.setReply("/wrapperToolSiteURL/EngineBase/NewestVersion.txt", FixtureHttpServer::Reply::text("W2.5.5v1EngineBase\n"));
    EXPECT_EQ(NSMarrowgateClient::newestEngineBaseVersion(), QStringLiteral("W2.5.5v1EngineBase"));
    server.setReply("/wrapperToolSiteURL/EngineBase/NewestVersion.txt", FixtureHttpServer::Reply::text("<html>"));
    EXPECT_TRUE(NSMarrowgateClient::newestEngineBaseVersion().isNull());
    EXPECT_TRUE(NSMarrowgateClient::currentEngineBaseVersion().isNull());
}

TEST_F(ListingsTest, LinesEndingInACarriageReturnLoseIt)
{
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS9Wine2.22\r\nWS8WineCX11.0.0\r\n\r\n"));
    server.setReply("/wrapperToolSiteURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS11Wine5.0\r\n"));
    server.setReply("/catalogueServerURL/api/enginesList1.0.php",
                    FixtureHttpServer::Reply::text("crossover/WS10WineCX12.0.tar.7z\r\n"));
    const auto table = client->wineskinEnginesAvailableForDownload();
    EXPECT_EQ(table.keys(), (QStringList{QStringLiteral("WS10WineCX12.0"), QStringLiteral("WS11Wine5.0"),
                                         QStringLiteral("WS8WineCX11.0.0"), QStringLiteral("WS9Wine2.22")}));
    EXPECT_EQ(table.value(QStringLiteral("WS9Wine2.22")), base("listingMirrorURL") + QStringLiteral("Engines/WS9Wine2.22.tar.7z"));
    EXPECT_EQ(table.value(QStringLiteral("WS10WineCX12.0")),
              base("catalogueServerURL") + QStringLiteral("wineskin/engines/crossover/WS10WineCX12.0.tar.7z"));

    server.setReply("/listingMirrorURL/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text("Wineskin-2.9.1.1\r\n"));
    EXPECT_EQ(client->newestWineskinWrapperVersion(), QStringLiteral("Wineskin-2.9.1.1"));
    server.setReply("/wrapperToolSiteURL/EngineBase/NewestVersion.txt", FixtureHttpServer::Reply::text("W2.5.5v1EngineBase\r\n"));
    EXPECT_EQ(NSMarrowgateClient::newestEngineBaseVersion(), QStringLiteral("W2.5.5v1EngineBase"));
}

TEST_F(ListingsTest, AnEmptyReplyIsAnEmptyListingAndNoFailure)
{
    const AnalyticsEndpoint analytics(server);
    server.setReply("/catalogueServerURL/api/enginesList1.0.php", FixtureHttpServer::Reply::text(""));
    EXPECT_TRUE(NSMarrowgateClient::wineskinEnginesAvailableForDownloadAtMarrowgateWebsite(analytics.analytics()).isEmpty());
    // A failing list is reported; once its report is in, the empty one has sent none.
    server.setReply("/catalogueServerURL/api/enginesList1.0.php", FixtureHttpServer::Reply::text("gone", 503));
    EXPECT_TRUE(NSMarrowgateClient::wineskinEnginesAvailableForDownloadAtMarrowgateWebsite(analytics.analytics()).isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QStringLiteral("Access error - Status Code 503")); }));
    EXPECT_EQ(analytics.actions(), QStringList{QStringLiteral("Access error - Status Code 503")});
}
