#include "server/NSMarrowgateClient.h"
#include "server/ui/NSDependenciesMatrix.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/UserDefaults.h"

#include "server/tests/AnalyticsEndpoint.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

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
        client = std::make_shared<NSMarrowgateClient>();
    }
    void TearDown() override
    {
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
    }
    FixtureHttpServer server;
    std::shared_ptr<NSMarrowgateClient> client;
};

const QByteArray kCatalogue = R"([{"name":"Steam","runnable-path":"%ProgramFiles%/Steam/Steam.exe"},{"name":"Origin"},{"name":"Steam","files":[]}])";

}

TEST_F(DependencyCatalogueTest, TheServiceCopyIsUsedAndCached)
{
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(kCatalogue));
    EXPECT_EQ(client->portsDependencyNames(), (QStringList{QStringLiteral("Steam"), QStringLiteral("Origin"), QStringLiteral("Steam")}));
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), kCatalogue);
    // Loaded once per run.
    client->portsDependencies();
    EXPECT_EQ(server.requestsTo("/api/mgDependencies1.0.json").size(), 1);

    // Two records of one name: the first answers.
    EXPECT_EQ(client->portsDependencyOfName(QStringLiteral("Steam"))->value(QStringLiteral("runnable-path")),
              QVariant(QStringLiteral("%ProgramFiles%/Steam/Steam.exe")));
    EXPECT_FALSE(client->portsDependencyOfName(QStringLiteral("Uplay")));
}

TEST_F(DependencyCatalogueTest, ABadReplyFallsBackToTheCacheWhichStaysAsItWas)
{
    const QByteArray cached = R"([{"name":"Cached"}])";
    ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), cached));
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text("<html>maintenance</html>"));
    EXPECT_EQ(client->portsDependencyNames(), QStringList{QStringLiteral("Cached")});
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), cached);
}

TEST_F(DependencyCatalogueTest, WithoutServerOrCacheTheShippedCopyIsUsedAndBecomesTheCache)
{
    server.stop();
    // The copy travels inside the program itself, wherever the program is put.
    EXPECT_EQ(AppInfo::resourcesFolder(), QStringLiteral(":/Resources"));
    const QByteArray shipped = fileBytes(QStringLiteral(":/Resources/dependencies.json"));
    const QVariantList records = QJsonDocument::fromJson(shipped).toVariant().toList();
    ASSERT_GE(records.size(), 2) << "a copy with records";

    const QVariantList catalogue = client->portsDependencies();
    EXPECT_EQ(catalogue, records);
    EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), shipped);
    QStringList names;
    for (const QVariant &record : records) {
        const QVariantMap fields = record.toMap();
        const QString name = fields.value(QStringLiteral("name")).toString();
        ASSERT_FALSE(name.isEmpty());
        names.append(name);
        EXPECT_FALSE(fields.value(QStringLiteral("runnable-path")).toString().isEmpty()) << qPrintable(name);
        EXPECT_FALSE(fields.value(QStringLiteral("files")).toList().isEmpty()) << qPrintable(name);
        // Each record is read back whole by its name.
        const std::optional<QVariantMap> read = client->portsDependencyOfName(name);
        ASSERT_TRUE(read) << qPrintable(name);
        EXPECT_EQ(*read, fields) << qPrintable(name);
    }
    EXPECT_EQ(names.size(), QSet<QString>(names.cbegin(), names.cend()).size()) << "names are unique";
    EXPECT_FALSE(client->portsDependencyOfName(QStringLiteral("No Such Dependency")));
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
        // An empty list names no dependency at all: the ports that need one
        // would be installed without it.
        R"([])",
        " [ ] ",
        "<html>maintenance</html>",
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.toStdString());
        client = std::make_shared<NSMarrowgateClient>(analytics.analytics());
        server.clearRequests();
        ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), cached));
        server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(reply));

        EXPECT_EQ(client->portsDependencyNames(), QStringList{QStringLiteral("Cached")});
        EXPECT_EQ(fileBytes(NSMarrowgateClient::dependencyCachePath()), cached);
        ASSERT_TRUE(processEventsUntil([&] { return !analytics.hits().isEmpty(); }));
        const auto hit = analytics.hits().first();
        EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Error"));
        EXPECT_EQ(hit.value(QStringLiteral("ea")), QStringLiteral("Dependencies list - Not a list of dependencies"));
        EXPECT_EQ(hit.value(QStringLiteral("el")), NSMarrowgateClient::dependencyServiceAddress());
    }
}

namespace {

// Holds the requests of one path at the server until the test lets them go
// (or a bound passes, so that a client that waits wrongly fails instead of
// hanging), counting them.
class HeldReplies
{
public:
    HeldReplies(FixtureHttpServer &server, const QByteArray &path)
    {
        server.setHandler([this, path](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
            if (request.path != path)
                return std::nullopt;
            std::unique_lock lock(m_mutex);
            ++m_arrived;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return m_released; });
            return std::nullopt;
        });
    }
    int arrived() const
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_arrived = 0;
    bool m_released = false;
};

} // namespace

TEST_F(DependencyCatalogueTest, CallersAtOnceShareOneFetchAndTheWindowDoesntWaitForIt)
{
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(kCatalogue));
    HeldReplies held(server, "/api/mgDependencies1.0.json");

    QVariantList first;
    QVariantList second;
    std::thread firstCaller([&] { first = client->portsDependencies(); });
    ASSERT_TRUE(processEventsUntil([&] { return held.arrived() == 1; }));
    std::thread secondCaller([&] { second = client->portsDependencies(); });

    // The dependency boxes of a window, asked for while the fetch is under way.
    MainLoopGapMeter meter;
    NSDependenciesMatrix matrix(*client);
    matrix.resize(380, 200);
    matrix.reloadButtonsMatrix();
    const int ticksAfterReload = meter.ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAfterReload + 5; }, 10000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_TRUE(matrix.checkBoxes().isEmpty());

    held.release();
    firstCaller.join();
    secondCaller.join();
    EXPECT_EQ(first.size(), 3);
    EXPECT_EQ(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return matrix.checkBoxes().size() == 3; }, 10000));
    EXPECT_EQ(server.requestsTo("/api/mgDependencies1.0.json").size(), 1);

    // Kept: a later caller has it at once, without asking the server again.
    EXPECT_EQ(client->portsDependencies(), first);
    EXPECT_EQ(server.requestsTo("/api/mgDependencies1.0.json").size(), 1);
}

TEST_F(DependencyCatalogueTest, ACallerWithTheCatalogueKeptIsNotHeldByAFetchUnderWay)
{
    // The catalogue kept, and another of the client's fetches under way.
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(kCatalogue));
    const QVariantList kept = client->portsDependencies();
    HeldReplies held(server, "/api/appGenres1.0.php");
    std::thread genresCaller([c = client] { c->appsGenres(); });
    ASSERT_TRUE(processEventsUntil([&] { return held.arrived() == 1; }));

    MainLoopGapMeter meter;
    NSDependenciesMatrix matrix(*client);
    matrix.resize(380, 200);
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(matrix.checkBoxes().size(), 3);
    EXPECT_EQ(client->portsDependencies(), kept);
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    held.release();
    genresCaller.join();
}
