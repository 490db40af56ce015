#include "server/NSMarrowgateClient.h"

#include "platform/AtomicFile.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "server/tests/AnalyticsEndpoint.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using Reply = FixtureHttpServer::Reply;

constexpr qint64 kTwoDays = 172800;

class CatalogueClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(started); }

    QString root() const { return server.baseUrl() + QLatin1Char('/'); }
    QList<FixtureHttpServer::Request> requestsTo(const char *path) const { return server.requestsTo(path); }
    QMap<QString, QString> fieldsOfOnlyRequestTo(const char *path) const
    {
        const auto requests = server.requestsTo(path);
        EXPECT_EQ(requests.size(), 1) << path;
        return requests.isEmpty() ? QMap<QString, QString>() : FixtureHttpServer::formFields(requests.first().query);
    }

    // The actions of the hits sent so far. Every hit goes out on a queue of
    // its own, so a marker sent last is waited for: the hits sent before it
    // had as long to arrive.
    QStringList actionsAfterMarker(const AnalyticsEndpoint &analytics)
    {
        analytics.analytics().sendEventOfTabChange(QStringLiteral("marker"));
        EXPECT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QStringLiteral("ChangeTab")); }));
        QStringList actions = analytics.actions();
        actions.removeAll(QStringLiteral("ChangeTab"));
        return actions;
    }

    FixtureHttpServer server;
    const bool started = server.start();
    CatalogueServiceFixture catalogue{server};
    std::shared_ptr<NSMarrowgateClient> client = std::make_shared<NSMarrowgateClient>();
};

QVariantMap record(qint64 id, const QString &name)
{
    return {{QStringLiteral("id"), id},       {QStringLiteral("name"), name},      {QStringLiteral("creator"), QStringLiteral("porter")},
            {QStringLiteral("path"), name},   {QStringLiteral("dependency"), 0}, {QStringLiteral("description"), QStringLiteral("A game.")}};
}

const QVariantMap kRatings{{QStringLiteral("ATI/AMD"), 3},
                           {QStringLiteral("Intel HD"), 1},
                           {QStringLiteral("Intel Iris"), 2},
                           {QStringLiteral("NVIDIA"), 4}};

QVariantList rankingEntries(int count)
{
    QVariantList entries;
    for (int i = 1; i <= count; ++i)
        entries.append(QVariantMap{{QStringLiteral("id"), i + 100}, {QStringLiteral("name"), QStringLiteral("Ranked %1").arg(i)},
                                   {QStringLiteral("downloads"), 1000 - i}});
    return entries;
}

QStringList namesOf(const QVariantList &entries)
{
    QStringList names;
    for (const QVariant &entry : entries)
        names.append(entry.toMap().value(QStringLiteral("name")).toString());
    return names;
}

} // namespace

TEST_F(CatalogueClientTest, EveryRequestIsAGetOfItsServicePathWithItsFields)
{
    catalogue.setEntries(CatalogueServiceFixture::generatedEntries(3));
    catalogue.setGenres({{QStringLiteral("Action"), 1}});
    catalogue.setDescription(42, record(42, QStringLiteral("Answer")), {{QStringLiteral("name"), QStringLiteral("Answer")}});
    catalogue.setRatings(42, kRatings);
    catalogue.setRanking(QStringLiteral("popular"), rankingEntries(3));

    ASSERT_TRUE(NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent()));
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kListPath),
              (QMap<QString, QString>{{QStringLiteral("developer"), QStringLiteral("0")},
                                      {QStringLiteral("country"), QRXComputerInformation::countryCode()}}));
    server.clearRequests();
    UserDefaults::setObject(1, QStringLiteral("Developer Mode"));
    ASSERT_TRUE(NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent()));
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kListPath).value(QStringLiteral("developer")), QStringLiteral("1"));

    EXPECT_EQ(client->appsGenres().value(QStringLiteral("Action")).toInt(), 1);
    ASSERT_EQ(requestsTo(CatalogueServiceFixture::kGenresPath).size(), 1);
    EXPECT_TRUE(requestsTo(CatalogueServiceFixture::kGenresPath).first().query.isEmpty());
    EXPECT_EQ(requestsTo(CatalogueServiceFixture::kGenresPath).first().method, QByteArray("GET"));

    ASSERT_TRUE(NSMarrowgateClient::completeDictionaryForAppID(42, NSGoogleAnalytics::silent()));
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kDescriptionPath),
              (QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("42")}}));
    server.clearRequests();
    const std::optional<QVariantMap> brief = NSMarrowgateClient::simpleDictionaryForAppID(42, NSGoogleAnalytics::silent());
    ASSERT_TRUE(brief);
    EXPECT_EQ(*brief, (QVariantMap{{QStringLiteral("name"), QStringLiteral("Answer")}}));
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kDescriptionPath),
              (QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("42")}, {QStringLiteral("brief"), QStringLiteral("true")}}));

    const std::optional<QVariantMap> ratings = NSMarrowgateClient::ratingsForAppID(42, NSGoogleAnalytics::silent());
    ASSERT_TRUE(ratings);
    EXPECT_EQ(ratings->value(QStringLiteral("NVIDIA")).toInt(), 4);
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kRatingPath),
              (QMap<QString, QString>{{QStringLiteral("game"), QStringLiteral("42")}}));

    const std::optional<QVariantList> ranking = NSMarrowgateClient::rankingOfType(QStringLiteral("popular"), 2, QStringLiteral("Intel Iris"), NSGoogleAnalytics::silent());
    ASSERT_TRUE(ranking);
    EXPECT_EQ(namesOf(*ranking), (QStringList{QStringLiteral("Ranked 1"), QStringLiteral("Ranked 2")}));
    EXPECT_EQ(fieldsOfOnlyRequestTo(CatalogueServiceFixture::kRankingPath),
              (QMap<QString, QString>{{QStringLiteral("type"), QStringLiteral("popular")},
                                      {QStringLiteral("num"), QStringLiteral("2")},
                                      {QStringLiteral("card"), QStringLiteral("Intel Iris")}}));

    // Built, never fetched; a source name with blanks and "&" stays one field.
    const QString link = NSMarrowgateClient::downloadLinkForPortWithID(9000000000LL, QStringLiteral("Big & Small Store"));
    EXPECT_TRUE(link.startsWith(root() + QStringLiteral("api/download.php?"))) << link.toStdString();
    EXPECT_EQ(FixtureHttpServer::formFields(link.section(QLatin1Char('?'), 1).toUtf8()),
              (QMap<QString, QString>{{QStringLiteral("id"), QStringLiteral("9000000000")},
                                      {QStringLiteral("type"), QStringLiteral("Big & Small Store")}}));
    EXPECT_TRUE(requestsTo(CatalogueServiceFixture::kDownloadPath).isEmpty());
}

TEST_F(CatalogueClientTest, AddressesAreTheServerThePathAndTheQueryOnlyWithFields)
{
    EXPECT_EQ(NSMarrowgateClient::pathForURLPath(QStringLiteral("api/appGenres1.0.php"), {}), root() + QStringLiteral("api/appGenres1.0.php"));
    EXPECT_EQ(NSMarrowgateClient::pathForURLPath(QStringLiteral("api/x.php"), {{QStringLiteral("a b"), QStringLiteral("c/d")}}),
              root() + QStringLiteral("api/x.php?a%20b=c%2Fd"));

    // No catalogue server set: no address, no request, nothing answered.
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    EXPECT_TRUE(NSMarrowgateClient::pathForURLPath(QStringLiteral("api/x.php"), {}).isNull());
    EXPECT_TRUE(NSMarrowgateClient::downloadLinkForPortWithID(5, QStringLiteral("Steam")).isNull());
    EXPECT_FALSE(NSMarrowgateClient::appsListFromURLPath(QStringLiteral("api/x.php"), {}, NSGoogleAnalytics::silent()));
    const Result<QVariantList> list = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    EXPECT_FALSE(list);
    EXPECT_EQ(list.message(), ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
    EXPECT_TRUE(client->appsGenres().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(CatalogueClientTest, RepliesOfTheWrongKindGiveNothingAndNoEvent)
{
    const AnalyticsEndpoint analytics(server);
    struct Case
    {
        const char *path;
        QByteArray body;
        std::function<bool()> answered;
    };
    auto description = [&analytics] { return NSMarrowgateClient::completeDictionaryForAppID(7, analytics.analytics()).has_value(); };
    auto brief = [&analytics] { return NSMarrowgateClient::simpleDictionaryForAppID(7, analytics.analytics()).has_value(); };
    auto ratings = [&analytics] { return NSMarrowgateClient::ratingsForAppID(7, analytics.analytics()).has_value(); };
    auto ranking = [&analytics] { return NSMarrowgateClient::rankingOfType(QStringLiteral("latest"), 10, QStringLiteral("NVIDIA"), analytics.analytics()).has_value(); };
    auto genres = [this] { return !client->appsGenres().isEmpty(); };
    const Case cases[] = {
        {CatalogueServiceFixture::kDescriptionPath, R"([{"name":"x"}])", description},
        {CatalogueServiceFixture::kDescriptionPath, R"("x")", description},
        {CatalogueServiceFixture::kDescriptionPath, "<html>maintenance</html>", description},
        {CatalogueServiceFixture::kDescriptionPath, R"([1])", brief},
        {CatalogueServiceFixture::kRatingPath, R"([3, 1, 2, 4])", ratings},
        {CatalogueServiceFixture::kRankingPath, R"({"id":1,"name":"x"})", ranking},
        {CatalogueServiceFixture::kRankingPath, R"([])", ranking},
        {CatalogueServiceFixture::kRankingPath, R"([{"id":1,"name":"x"}, 2])", ranking},
        {CatalogueServiceFixture::kGenresPath, R"(["Action"])", genres},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        client = std::make_shared<NSMarrowgateClient>(analytics.analytics());
        catalogue.setRawReply(c.path, Reply::text(c.body));
        EXPECT_FALSE(c.answered());
        catalogue.removeRawReply(c.path);
    }
    EXPECT_EQ(actionsAfterMarker(analytics), QStringList()) << "neither a loaded entry nor an access error";

    // The right kind: an entry's description is answered and counted with its id.
    catalogue.setDescription(7, record(7, QStringLiteral("Seven")));
    const std::optional<QVariantMap> entry = NSMarrowgateClient::completeDictionaryForAppID(7, analytics.analytics());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("name")).toString(), QStringLiteral("Seven"));
    ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QStringLiteral("LoadServerLibraryApp")); }));
    for (const auto &hit : analytics.hits()) {
        if (hit.value(QStringLiteral("ea")) == QStringLiteral("LoadServerLibraryApp")) {
            EXPECT_EQ(hit.value(QStringLiteral("ev")), QStringLiteral("7"));
        }
    }
}

TEST_F(CatalogueClientTest, AFailedFetchIsReportedOnceWithItsFullAddress)
{
    const AnalyticsEndpoint analytics(server);
    struct Case
    {
        Reply reply;
        const char *action;
    };
    const Case cases[] = {
        {Reply::text("gone", 503), "Access error - Status Code 503"},
        {Reply::text("", 200), "Access error - Status Code 200"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        server.clearRequests();
        catalogue.setRawReply(CatalogueServiceFixture::kRatingPath, c.reply);
        EXPECT_FALSE(NSMarrowgateClient::ratingsForAppID(31, analytics.analytics()));
        const QString address = NSMarrowgateClient::pathForURLPath(QStringLiteral("api/appRating1.0.php"), {{QStringLiteral("game"), 31}});
        ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QLatin1String(c.action)); }));
        int reports = 0;
        for (const auto &hit : analytics.hits()) {
            if (hit.value(QStringLiteral("ea")) != QLatin1String(c.action))
                continue;
            ++reports;
            EXPECT_EQ(hit.value(QStringLiteral("ec")), QStringLiteral("Error"));
            EXPECT_TRUE(hit.value(QStringLiteral("el")).contains(address)) << hit.value(QStringLiteral("el")).toStdString();
        }
        EXPECT_EQ(reports, 1);
    }
}

TEST_F(CatalogueClientTest, ADamagedListGivesNothingAMessageAndNoEvent)
{
    const AnalyticsEndpoint analytics(server);
    const QString unreadable = QStringLiteral("The catalogue's list of ports couldn't be read. Try again later.");
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    const Case cases[] = {
        {"second element a number", R"([{"id":2,"name":"B"}, 3, {"id":4,"name":"A"}])"},
        {"an element without a name", R"([{"id":2,"name":"B"}, {"id":3}])"},
        {"a name that is no text", R"([{"id":2,"name":"B"}, {"id":3,"name":17}])"},
        {"an element without an id", R"([{"id":2,"name":"B"}, {"name":"C"}])"},
        {"an id of letters", R"([{"id":"two","name":"B"}])"},
        {"an id of no number or text", R"([{"id":[2],"name":"B"}])"},
        {"an id past every integer", R"([{"id":2,"name":"B"}, {"id":1e300,"name":"C"}])"},
        {"an id below every integer", R"([{"id":-9.3e18,"name":"B"}])"},
        {"an object", R"({"id":2,"name":"B"})"},
        {"an empty array", R"([])"},
        {"not JSON", "<html>maintenance</html>"},
        {"JSON cut short", R"([{"id":2,"name":"B"}, {"id":3,"na)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        catalogue.setRawReply(CatalogueServiceFixture::kListPath, Reply::text(c.body));
        const Result<QVariantList> list = NSMarrowgateClient::serverAppsList(analytics.analytics());
        EXPECT_FALSE(list);
        EXPECT_EQ(list.message(), unreadable);
        const Result<QVariantList> direct = NSMarrowgateClient::serverAppsListFromJsonData(c.body);
        EXPECT_FALSE(direct);
        EXPECT_EQ(direct.message(), unreadable);
    }
    EXPECT_EQ(actionsAfterMarker(analytics), QStringList());

    // A good list, ids as numbers and as texts of digits, sent in reverse and
    // answered sorted by name.
    catalogue.removeRawReply(CatalogueServiceFixture::kListPath);
    QVariantList entries = CatalogueServiceFixture::generatedEntries(12);
    entries.append(QVariantMap{{QStringLiteral("id"), QStringLiteral("900")}, {QStringLiteral("name"), QStringLiteral("Alpha")}});
    catalogue.setEntries(entries);
    const Result<QVariantList> list = NSMarrowgateClient::serverAppsList(analytics.analytics());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list.message().isEmpty());
    ASSERT_EQ(list->size(), 13);
    QStringList expected{QStringLiteral("Alpha")};
    for (int id = 2; id <= 13; ++id)
        expected.append(QStringLiteral("Game %1").arg(id, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(namesOf(*list), expected);
    const QVariantMap first = list->at(1).toMap();
    for (const char *key : {"id", "name", "creator", "path", "created", "updated", "free", "vip", "dependency", "native"})
        EXPECT_TRUE(first.contains(QLatin1String(key))) << key;
    ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QStringLiteral("LoadServerLibrary")); }));
    EXPECT_EQ(analytics.actions().count(QStringLiteral("LoadServerLibrary")), 1);
}

TEST_F(CatalogueClientTest, AnUnreachableListIsToldApartFromADamagedOne)
{
    catalogue.setRawReply(CatalogueServiceFixture::kListPath, Reply::text("down", 500));
    const Result<QVariantList> refused = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.message(), NSMarrowgateClient::catalogueFailureText());

    server.stop();
    const Result<QVariantList> unreachable = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    EXPECT_FALSE(unreachable);
    EXPECT_EQ(unreachable.message(), NSMarrowgateClient::catalogueFailureText());
    EXPECT_NE(unreachable.message(), QStringLiteral("The catalogue's list of ports couldn't be read. Try again later."));
    // Asked again, the same.
    EXPECT_FALSE(NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent()));
}

TEST_F(CatalogueClientTest, GenresAreKeptOnceParsedAndAskedAgainAfterAFailure)
{
    const AnalyticsEndpoint analytics(server);
    client = std::make_shared<NSMarrowgateClient>(analytics.analytics());
    const QVariantMap genres{{QStringLiteral("Action"), 1}, {QStringLiteral("Puzzle"), 2}};

    Reply held = Reply::text(QJsonDocument::fromVariant(genres).toJson());
    held.gate = std::make_shared<FixtureHttpServer::Gate>();
    catalogue.setRawReply(CatalogueServiceFixture::kGenresPath, held);
    EXPECT_TRUE(client->appsGenres().isEmpty());
    EXPECT_EQ(held.gate->passed(), 0) << "a genre request gives up on a server that doesn't answer";
    held.gate->open();
    ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(QStringLiteral("Access error - Request timed out")); }));

    catalogue.setRawReply(CatalogueServiceFixture::kGenresPath, Reply::text("<html>maintenance</html>"));
    EXPECT_TRUE(client->appsGenres().isEmpty());

    catalogue.removeRawReply(CatalogueServiceFixture::kGenresPath);
    catalogue.setGenres(genres);
    EXPECT_EQ(client->appsGenres(), genres);
    EXPECT_EQ(requestsTo(CatalogueServiceFixture::kGenresPath).size(), 3);

    catalogue.setGenres({{QStringLiteral("Changed"), 9}});
    EXPECT_EQ(client->appsGenres(), genres);
    EXPECT_EQ(requestsTo(CatalogueServiceFixture::kGenresPath).size(), 3) << "kept for the run";
    EXPECT_EQ(analytics.actions().count(QStringLiteral("Access error - Request timed out")), 1);
}

// What a client loaded is its own: another client asks the server afresh,
// and neither changes what the other keeps.
TEST_F(CatalogueClientTest, EachClientKeepsWhatItLoadedForItself)
{
    const QVariantMap first{{QStringLiteral("Action"), 1}};
    const QVariantMap changed{{QStringLiteral("Changed"), 9}};
    catalogue.setGenres(first);
    EXPECT_EQ(client->appsGenres(), first);

    catalogue.setGenres(changed);
    NSMarrowgateClient other;
    EXPECT_EQ(other.appsGenres(), changed);
    EXPECT_EQ(client->appsGenres(), first);
    EXPECT_EQ(other.appsGenres(), changed);
    EXPECT_EQ(requestsTo(CatalogueServiceFixture::kGenresPath).size(), 2);
}

namespace {

class CatalogueIconTest : public CatalogueClientTest
{
protected:
    static constexpr qint64 kID = 1234;

    void SetUp() override
    {
        CatalogueClientTest::SetUp();
        // The cache outlives a test: the run shares one home.
        ASSERT_TRUE(QDir(NSMarrowgateClient::iconCacheFolder()).removeRecursively());
        address = catalogue.iconAddress(QStringLiteral("porter"), QStringLiteral("My Game"));
    }
    QString cachePath(qint64 id = kID) const
    {
        return NSMarrowgateClient::iconCacheFolder() + QStringLiteral("/%1.png").arg(id);
    }
    // Icon fetches block: asked from a thread of their own, as the program does.
    QImage icon(const QVariant &id = kID) const
    {
        const QString from = address;
        return std::async(std::launch::async, [id, from, c = client] { return c->serverIconForAppWithID(id, from); }).get();
    }
    int iconRequests() const { return server.requestsTo("/wsis/porter/My%20Game/Icon.png").size(); }
    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QRgb colorOf(const QImage &image) { return image.pixel(image.width() / 2, image.height() / 2); }
    void ageCache(qint64 seconds)
    {
        client->setCurrentDateForTesting(QDateTime::currentDateTimeUtc().addSecs(seconds));
    }

    const QByteArray red = CatalogueServiceFixture::iconPng(Qt::red);
    const QByteArray blue = CatalogueServiceFixture::iconPng(Qt::blue);
    QString address;
};

} // namespace

TEST_F(CatalogueIconTest, AFreshCachedIconIsAnsweredWithoutARequest)
{
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), red);
    ASSERT_TRUE(AtomicFile::writeData(cachePath(), blue));
    ageCache(kTwoDays - 60);
    const QImage image = icon();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(colorOf(image), QColor(Qt::blue).rgb());
    EXPECT_EQ(iconRequests(), 0);
}

TEST_F(CatalogueIconTest, AStaleIconIsDownloadedAndReplaced)
{
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), red);
    ASSERT_TRUE(AtomicFile::writeData(cachePath(), blue));
    ageCache(kTwoDays + 60);
    EXPECT_EQ(colorOf(icon()), QColor(Qt::red).rgb());
    EXPECT_EQ(iconRequests(), 1);
    EXPECT_EQ(fileBytes(cachePath()), red);

    // The new file's two days start now.
    client->setCurrentDateForTesting({});
    EXPECT_EQ(colorOf(icon()), QColor(Qt::red).rgb());
    EXPECT_EQ(iconRequests(), 1);
}

// Read from the cache alone, an icon is never downloaded: only a fresh
// cached one is answered.
TEST_F(CatalogueIconTest, TheCacheAloneAnswersOnlyAFreshIconAndNeverDownloads)
{
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), red);
    const auto cachedIcon = [this] {
        return std::async(std::launch::async, [c = client] { return c->cachedServerIconForAppWithID(kID); }).get();
    };
    EXPECT_TRUE(cachedIcon().isNull()) << "none in the cache";
    ASSERT_TRUE(AtomicFile::writeData(cachePath(), blue));
    ageCache(kTwoDays - 60);
    EXPECT_EQ(colorOf(cachedIcon()), QColor(Qt::blue).rgb());
    ageCache(kTwoDays + 60);
    EXPECT_TRUE(cachedIcon().isNull()) << "a stale one";
    EXPECT_TRUE(std::async(std::launch::async, [c = client] {
                    return c->cachedServerIconForAppWithID(QStringLiteral("not an id"));
                }).get().isNull());
    EXPECT_EQ(iconRequests(), 0);
    EXPECT_EQ(fileBytes(cachePath()), blue);
}

TEST_F(CatalogueIconTest, DataThatIsNoImageIsTriedThreeTimesAndNeverCached)
{
    catalogue.setRawReply("/wsis/porter/My%20Game/Icon.png", Reply::text("<html>not found</html>"));
    EXPECT_TRUE(icon().isNull());
    EXPECT_EQ(iconRequests(), 3);
    EXPECT_FALSE(QFileInfo::exists(cachePath()));

    // With a stale icon in the cache, that icon is answered and kept as it was.
    server.clearRequests();
    ASSERT_TRUE(AtomicFile::writeData(cachePath(), blue));
    ageCache(kTwoDays + 60);
    EXPECT_EQ(colorOf(icon()), QColor(Qt::blue).rgb());
    EXPECT_EQ(iconRequests(), 3);
    EXPECT_EQ(fileBytes(cachePath()), blue);
}

TEST_F(CatalogueIconTest, AnIconWithATransparentRowAtASixthIsTriedThreeTimesAndNotCached)
{
    // A 30-pixel icon is tested at the rows 5, 10, 15, 20 and 25 only.
    struct Case
    {
        int transparentRow;
        int expectedRequests;
        bool cached;
    };
    for (const Case &c : {Case{5, 3, false}, Case{25, 3, false}, Case{7, 1, true}}) {
        SCOPED_TRACE(c.transparentRow);
        server.clearRequests();
        QFile::remove(cachePath());
        const QByteArray damaged = CatalogueServiceFixture::iconPng(Qt::green, 30, c.transparentRow);
        catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), damaged);
        const QImage image = icon();
        ASSERT_FALSE(image.isNull()) << "the last download is answered even with its transparent row";
        EXPECT_EQ(colorOf(image), QColor(Qt::green).rgb());
        EXPECT_EQ(qAlpha(image.pixel(0, c.transparentRow)), 0);
        EXPECT_EQ(iconRequests(), c.expectedRequests);
        EXPECT_EQ(QFileInfo::exists(cachePath()), c.cached);
    }
}

TEST_F(CatalogueIconTest, AStaleIconIsAnsweredWhenTheServerIsUnreachable)
{
    ASSERT_TRUE(AtomicFile::writeData(cachePath(), blue));
    ageCache(kTwoDays + 60);
    server.stop();
    EXPECT_EQ(colorOf(icon()), QColor(Qt::blue).rgb());
    EXPECT_EQ(fileBytes(cachePath()), blue);
}

TEST_F(CatalogueIconTest, OnlyAWholeIdAboveZeroNamesACacheFile)
{
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), red);
    const QVariant refused[] = {QVariant(), QVariant(0), QVariant(-3), QVariant(1.5), QVariant(QStringLiteral("12abc")),
                                QVariant(QStringLiteral("../12")), QVariant(QStringLiteral("")), QVariant(true),
                                QVariant(QVariantList{12}), QVariant(1e300), QVariant(-9.3e18), QVariant(9.3e18),
                                QVariant(std::numeric_limits<quint64>::max())};
    for (const QVariant &id : refused) {
        SCOPED_TRACE(id.toString().toStdString());
        EXPECT_TRUE(icon(id).isNull());
    }
    EXPECT_EQ(iconRequests(), 0);
    EXPECT_TRUE(QDir(NSMarrowgateClient::iconCacheFolder()).isEmpty());

    const std::pair<QVariant, qint64> accepted[] = {
        {QVariant(QStringLiteral("42")), 42}, {QVariant(qint64(1) << 40), qint64(1) << 40}, {QVariant(77.0), 77}, {QVariant(8u), 8}};
    for (const auto &[id, number] : accepted) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(icon(id).isNull());
        EXPECT_EQ(fileBytes(cachePath(number)), red);
    }
}

TEST_F(CatalogueIconTest, ACacheFileThatCantBeWrittenStillGivesTheIcon)
{
    // A folder where the file belongs: neither readable as an image nor replaceable.
    ASSERT_TRUE(QDir().mkpath(cachePath()));
    catalogue.setIcon(QStringLiteral("porter"), QStringLiteral("My Game"), red);
    EXPECT_EQ(colorOf(icon()), QColor(Qt::red).rgb());
    EXPECT_EQ(iconRequests(), 1);
    EXPECT_TRUE(QFileInfo(cachePath()).isDir());
}

TEST_F(CatalogueClientTest, AListOfThousandsOfEntriesIsCheckedToItsLastElement)
{
    QVariantList entries = CatalogueServiceFixture::generatedEntries(5000);
    catalogue.setEntries(entries);
    const Result<QVariantList> list = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 5000);
    EXPECT_EQ(list->first().toMap().value(QStringLiteral("id")).toLongLong(), 2);
    EXPECT_EQ(list->last().toMap().value(QStringLiteral("id")).toLongLong(), 5001);

    entries.append(QVariantMap{{QStringLiteral("id"), 9999}});
    catalogue.setEntries(entries);
    const Result<QVariantList> damaged = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    EXPECT_FALSE(damaged);
    EXPECT_FALSE(damaged.message().isEmpty());
}

TEST_F(CatalogueIconTest, IconsAreFetchedOneAtATime)
{
    Reply slow;
    slow.body = red;
    slow.contentType = "image/png";
    slow.delayMs = 600;
    catalogue.setRawReply("/wsis/porter/My%20Game/Icon.png", slow);
    const QString from = address;
    QElapsedTimer timer;
    timer.start();
    auto first = std::async(std::launch::async, [from, c = client] { return c->serverIconForAppWithID(501, from); });
    auto second = std::async(std::launch::async, [from, c = client] { return c->serverIconForAppWithID(502, from); });
    EXPECT_FALSE(first.get().isNull());
    EXPECT_FALSE(second.get().isNull());
    EXPECT_GE(timer.elapsed(), 1150) << "the second download waits for the first";
    EXPECT_EQ(iconRequests(), 2);
}

TEST_F(CatalogueIconTest, AFreshCachedIconDoesntWaitForAnotherIconsDownload)
{
    ASSERT_TRUE(AtomicFile::writeData(cachePath(502), blue));
    // The first icon's download held at the server until the test lets it go
    // (or a bound passes, so that a wrong wait fails instead of hanging).
    std::mutex mutex;
    std::condition_variable changed;
    bool arrived = false;
    bool released = false;
    bool answered = false;
    server.setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<Reply> {
        if (!request.path.endsWith("Icon.png"))
            return std::nullopt;
        std::unique_lock lock(mutex);
        arrived = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
        answered = true;
        Reply icon = Reply::text(red);
        icon.contentType = "image/png";
        return icon;
    });
    const QString from = address;
    auto downloading = std::async(std::launch::async, [from, c = client] { return c->serverIconForAppWithID(501, from); });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived; }));
    }

    const QImage cachedIcon = icon(502);
    bool answeredMeanwhile = true;
    {
        std::lock_guard lock(mutex);
        answeredMeanwhile = answered;
        released = true;
        changed.notify_all();
    }
    EXPECT_FALSE(answeredMeanwhile) << "the cached icon waited for the other icon's download";
    ASSERT_FALSE(cachedIcon.isNull());
    EXPECT_EQ(colorOf(cachedIcon), QColor(Qt::blue).rgb());
    EXPECT_FALSE(downloading.get().isNull());
    EXPECT_EQ(iconRequests(), 1);
}
