#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"

#include "model/NSPortManager.h"
#include "model/WrapperCatalogueDescription.h"
#include "platform/AtomicFile.h"
#include "platform/RegisteredHooks.h"
#include "server/NSMarrowgateClient.h"
#include "platform/LegacyAttributedText.h"
#include "platform/PropertyList.h"
#include "platform/QRXAttributedString.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

constexpr const char *kDescriptionPath = "/api/appDescription1.0.php";
constexpr const char *kRatingsPath = "/api/appRating1.0.php";

QByteArray pngOfColour(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the work as a view's background queue would, while the main thread
// keeps serving what the work hands to it.
template<typename Work>
auto inBackground(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(processEventsUntil(
        [&result] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
    return result.get();
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// The catalogue service of a test: canned complete descriptions by id.
class AppDataTest : public testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + qs("/"), ServiceSettings::kCatalogueServerURL);
        NSWebUtilities::setHostResolver([](const QString &) { return true; });
        server.setHandler([this](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
            if (request.path != kDescriptionPath)
                return std::nullopt;
            const QString id = FixtureHttpServer::formFields(request.query).value(qs("id"));
            std::lock_guard<std::mutex> lock(repliesMutex);
            if (!replies.contains(id))
                return FixtureHttpServer::Reply::text("null");
            return FixtureHttpServer::Reply::text(replies.value(id));
        });
    }
    void reply(qint64 id, const QByteArray &json)
    {
        std::lock_guard<std::mutex> lock(repliesMutex);
        replies.insert(QString::number(id), json);
    }
    void reply(qint64 id, const QVariantMap &dictionary)
    {
        reply(id, QJsonDocument::fromVariant(dictionary).toJson(QJsonDocument::Compact));
    }
    QString base() const { return server.baseUrl() + qs("/"); }

    FixtureHttpServer server;
    // What the entries' requests tell: nothing these tests look at.
    const NSGoogleAnalytics analytics = NSGoogleAnalytics::silent();
    std::mutex repliesMutex;
    QMap<QString, QByteArray> replies;
};

QVariantMap fullReply()
{
    return {{qs("creator"), qs("Porter")},
            {qs("name"), qs("Space Game")},
            {qs("country"), qs("IT")},
            {qs("path"), qs("space-game")},
            {qs("dependency"), 12},
            {qs("vip"), 1},
            {qs("native"), false},
            {qs("free"), qs("1")},
            {qs("description"), qs("<p>A <b>space</b> game.</p>")},
            {qs("trailer"), qs("'https://www.youtube.com/watch?v=abc'")},
            {qs("crossover"), qs("'https://crossover.example/space'")},
            {qs("sources"), QVariantList{QVariantMap{{qs("name"), qs("Steam")}, {qs("url"), qs("https://store.example/1")},
                                                     {qs("troubleshooting"), false}},
                                         QVariantMap{{qs("name"), qs("GOG")}, {qs("url"), qs("https://gog.example/1")},
                                                     {qs("troubleshooting"), true}}}},
            {qs("instructions"), QVariantMap{{qs("Steam"), qs("https://www.youtube.com/watch?v=help")}}},
            {qs("genres"), QVariantList{qs("Action"), qs("Space")}},
            {qs("ratings"), QVariantMap{{qs("ATI/AMD"), 1}, {qs("Intel HD"), 2}, {qs("Intel Iris"), 3}, {qs("NVIDIA"), 4}}}};
}

} // namespace

// ---------------------------------------------------------------- server entries

TEST_F(AppDataTest, AServerEntryTakesEveryFieldOfItsReply)
{
    reply(1234, fullReply());
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(1234, analytics);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isValid());
    EXPECT_TRUE(entry->isAppInTheServer());
    EXPECT_TRUE(entry->hasValidAppID());
    EXPECT_EQ(entry->appID(), 1234);
    EXPECT_EQ(entry->appPath(), base() + qs("wsis/Porter/space-game/"));
    EXPECT_EQ(entry->creator(), qs("Porter"));
    EXPECT_EQ(entry->appName(), qs("Space Game"));
    EXPECT_EQ(entry->country(), qs("IT"));
    EXPECT_EQ(entry->appDependencyID(), 12);
    EXPECT_TRUE(entry->isVIP());
    EXPECT_FALSE(entry->isNative());
    EXPECT_TRUE(entry->isFree());
    EXPECT_FALSE(entry->isWineskinCustomEXE());
    EXPECT_FALSE(entry->isBoxerWrapper());
    EXPECT_EQ(entry->trailer(), qs("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(entry->crossoverAlternative(), qs("https://crossover.example/space"));
    EXPECT_EQ(entry->sourcesList(), fullReply().value(qs("sources")).toList());
    EXPECT_EQ(entry->instructionsList(), fullReply().value(qs("instructions")).toMap());
    EXPECT_EQ(entry->genresList(), (QStringList{qs("Action"), qs("Space")}));
    EXPECT_EQ(QRXAttributedString::initWithHTMLString(entry->appDescription()).string(), qs("A space game."));
    EXPECT_EQ(entry->appDescription(), NSAppData::getRepairedDescription(qs("<p>A <b>space</b> game.</p>")));

    // The ratings came with the reply: no request for them.
    EXPECT_EQ(entry->atiAmdRankingIndicator(analytics).toInt(), 1);
    EXPECT_EQ(entry->intelHdRankingIndicator(analytics).toInt(), 2);
    EXPECT_EQ(entry->intelIrisRankingIndicator(analytics).toInt(), 3);
    EXPECT_EQ(entry->nvidiaRankingIndicator(analytics).toInt(), 4);
    EXPECT_TRUE(server.requestsTo(kRatingsPath).isEmpty());

    const auto requests = server.requestsTo(kDescriptionPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(qs("id")), qs("1234"));
}

TEST_F(AppDataTest, FlagsAndTheDependencyReadNumbersBooleansAndNumericTexts)
{
    struct Case
    {
        const char *name;
        QVariant value;
        bool flag;
        int dependency;
    };
    const Case cases[] = {
        {"number one", 1, true, 1},
        {"number zero", 0, false, 0},
        {"boolean true", true, true, 1},
        {"boolean false", false, false, 0},
        {"text one", qs("1"), true, 1},
        {"text zero", qs("0"), false, 0},
        {"text with a number", qs("42"), true, 42},
        {"absent", QVariant(), false, 0},
    };
    qint64 id = 100;
    for (const Case &c : cases) {
        QVariantMap dictionary{{qs("path"), qs("game")}, {qs("creator"), qs("porter")}};
        if (c.value.isValid()) {
            for (const char *key : {"vip", "native", "free", "dependency"})
                dictionary.insert(qs(key), c.value);
        }
        reply(++id, dictionary);
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(id, analytics);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->isVIP(), c.flag) << c.name;
        EXPECT_EQ(entry->isNative(), c.flag) << c.name;
        EXPECT_EQ(entry->isFree(), c.flag) << c.name;
        EXPECT_EQ(entry->appDependencyID(), c.dependency) << c.name;
    }
}

TEST_F(AppDataTest, ADependencyPastWhatAnIdHoldsGivesNoEntry)
{
    struct Case
    {
        const char *name;
        QByteArray dependency; // as the reply spells it
    };
    const Case cases[] = {
        {"far past every integer", "1e300"},
        {"far below every integer", "-1e300"},
        {"just below the smallest 64-bit integer", "-9.3e18"},
        {"just past the largest 64-bit integer", "9.3e18"},
        {"past a 32-bit id", "4294967296"},
        {"a text past every 64-bit integer", "\"99999999999999999999\""},
    };
    qint64 id = 600;
    for (const Case &c : cases) {
        reply(++id, R"({"path": "game", "creator": "porter", "name": "Game", "dependency": )" + c.dependency + "}");
        EXPECT_FALSE(NSAppData::initServerAppWithID(id, analytics)) << c.name;
    }
    EXPECT_EQ(server.requestsTo(kDescriptionPath).size(), int(std::size(cases)));
    // The largest a dependency id holds still names one.
    reply(++id, QByteArray(R"({"path": "game", "dependency": 2147483647})"));
    const std::shared_ptr<NSAppData> largest = NSAppData::initServerAppWithID(id, analytics);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->appDependencyID(), 2147483647);
}

TEST_F(AppDataTest, TrailerAndCrossoverLinksLoseTheirQuotesAndShortOnesAreNone)
{
    struct Case
    {
        QVariant value;
        QString link; // null: none
    };
    const Case cases[] = {
        {QVariant(), QString()},
        {qs(""), QString()},
        {qs("x"), QString()},
        {qs("''"), QString()},
        {qs("'b'"), qs("b")},
        {qs("\"https://video.example/t\""), qs("https://video.example/t")},
        {42, QString()},
    };
    qint64 id = 200;
    for (const Case &c : cases) {
        QVariantMap dictionary{{qs("path"), qs("game")}};
        if (c.value.isValid()) {
            dictionary.insert(qs("trailer"), c.value);
            dictionary.insert(qs("crossover"), c.value);
        }
        reply(++id, dictionary);
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(id, analytics);
        ASSERT_TRUE(entry) << c.value.toString().toStdString();
        EXPECT_EQ(entry->trailer(), c.link) << c.value.toString().toStdString();
        EXPECT_EQ(entry->trailer().isNull(), c.link.isNull()) << c.value.toString().toStdString();
        EXPECT_EQ(entry->crossoverAlternative(), c.link) << c.value.toString().toStdString();
        EXPECT_EQ(entry->crossoverAlternative().isNull(), c.link.isNull()) << c.value.toString().toStdString();
    }
}

TEST_F(AppDataTest, RatingsMapToTheirFamiliesAndMissingFamiliesAreZero)
{
    const std::shared_ptr<NSAppData> entry = std::make_shared<NSAppData>();
    entry->setRatingsWithDictionary(QVariantMap{{qs("NVIDIA"), 5}, {qs("Intel Iris"), qs("2.5")}});
    EXPECT_EQ(entry->nvidiaRankingIndicator(analytics), QVariant(5));
    EXPECT_DOUBLE_EQ(entry->intelIrisRankingIndicator(analytics).toDouble(), 2.5);
    EXPECT_EQ(entry->atiAmdRankingIndicator(analytics), QVariant(0));
    EXPECT_EQ(entry->intelHdRankingIndicator(analytics), QVariant(0));

    // No ratings at all: four zeros, so a server entry never asks again.
    reply(300, QVariantMap{{qs("path"), qs("game")}});
    const std::shared_ptr<NSAppData> bare = NSAppData::initServerAppWithID(300, analytics);
    ASSERT_TRUE(bare);
    for (const QVariant &value : {bare->atiAmdRankingIndicator(analytics), bare->intelHdRankingIndicator(analytics),
                                  bare->intelIrisRankingIndicator(analytics), bare->nvidiaRankingIndicator(analytics)})
        EXPECT_EQ(value, QVariant(0));
    EXPECT_TRUE(server.requestsTo(kRatingsPath).isEmpty());
}

TEST_F(AppDataTest, NoEntryForIdsThatAreNoCatalogueIdsAndNoRequestForThem)
{
    reply(0, fullReply());
    reply(1, fullReply());
    EXPECT_FALSE(NSAppData::initServerAppWithID(0, analytics));
    EXPECT_FALSE(NSAppData::initServerAppWithID(1, analytics));
    EXPECT_FALSE(NSAppData::initServerAppWithID(-5, analytics));
    EXPECT_FALSE(NSAppData::initServerAppWithDictionary(1, fullReply()));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AppDataTest, NoEntryForAReplyWithoutAUsablePathOrThatIsNoDictionary)
{
    struct Case
    {
        const char *name;
        QByteArray json;
    };
    const Case cases[] = {
        {"no path", R"({"name": "Game", "creator": "porter"})"},
        {"path a number", R"({"name": "Game", "creator": "porter", "path": 7})"},
        {"path a list", R"({"name": "Game", "creator": "porter", "path": ["a"]})"},
        {"path empty", R"({"name": "Game", "creator": "porter", "path": ""})"},
        {"path the parent folder", R"({"name": "Game", "creator": "porter", "path": ".."})"},
        {"path the folder itself", R"({"name": "Game", "creator": "porter", "path": "."})"},
        {"creator the parent folder", R"({"name": "Game", "creator": "..", "path": "game"})"},
        {"an array", R"([{"path": "game"}])"},
        {"a text", R"("game")"},
        {"null", "null"},
        {"not JSON", "<html>error</html>"},
    };
    qint64 id = 400;
    for (const Case &c : cases) {
        reply(++id, c.json);
        EXPECT_FALSE(NSAppData::initServerAppWithID(id, analytics)) << c.name;
    }
    EXPECT_EQ(server.requestsTo(kDescriptionPath).size(), int(std::size(cases)));
    // An id the service doesn't know.
    EXPECT_FALSE(NSAppData::initServerAppWithID(999, analytics));
}

TEST_F(AppDataTest, AServerGivenPathOrCreatorStaysOneFolderOfTheEntrysAddress)
{
    struct Case
    {
        const char *creator;
        const char *path;
        const char *folder;
    };
    const Case cases[] = {
        {"porter", "../x", "porter/..%2Fx"},
        {"porter", "a/b?c", "porter/a%2Fb%3Fc"},
        {"a/b", "game", "a%2Fb/game"},
        {"The Porter", "space game#1", "The%20Porter/space%20game%231"},
        {"../..", "game", "..%2F../game"},
    };
    qint64 id = 500;
    for (const Case &c : cases) {
        reply(++id, QVariantMap{{qs("creator"), qs(c.creator)}, {qs("path"), qs(c.path)}});
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(id, analytics);
        ASSERT_TRUE(entry) << c.path;
        EXPECT_EQ(entry->appPath(), base() + qs("wsis/") + qs(c.folder) + qs("/")) << c.path;
        // However the address is read, the icon stays two folders below "wsis".
        const QUrl icon = QUrl(entry->appPath() + qs("Icon.png")).adjusted(QUrl::NormalizePathSegments);
        EXPECT_TRUE(icon.path(QUrl::FullyEncoded).startsWith(qs("/wsis/"))) << c.path;
        EXPECT_EQ(icon.path(QUrl::FullyEncoded).count(QLatin1Char('/')), 4) << c.path;
        EXPECT_EQ(icon.host(), qs("127.0.0.1")) << c.path;
    }
}

// ---------------------------------------------------------------- local entries

namespace {

// Bundles of each kind, as the library finds them in the user's folders.
class LocalAppDataTest : public testing::Test
{
protected:
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(qs("local-apps")); }

    QString bundle(const QString &name, const QVariantMap &infoPlist = {}) const
    {
        const QString path = folder + qs("/") + name;
        EXPECT_TRUE(QDir().mkpath(path + qs("/Contents/MacOS")));
        EXPECT_TRUE(QDir().mkpath(path + qs("/Contents/Resources")));
        EXPECT_TRUE(PropertyList::writeToFile(path + qs("/Contents/Info.plist"), infoPlist));
        return path;
    }
    QString wrapper(const QString &name, const QVariantMap &infoPlist = {}) const
    {
        const QString path = bundle(name, infoPlist);
        EXPECT_TRUE(AtomicFile::writeData(path + qs("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n"));
        return path;
    }
    static void describe(const QString &path, const QVariantMap &description)
    {
        ASSERT_TRUE(WrapperCatalogueDescription::setDescription(description, path));
    }

    QString folder;
};

} // namespace

TEST_F(LocalAppDataTest, EachKindOfBundleGivesItsNameAndFlags)
{
    struct Case
    {
        const char *name;
        QString path;
        QString appName;
        bool native;
        bool customExe;
        bool boxer;
    };
    const QString customExe = bundle(qs("Tool.app"));
    ASSERT_TRUE(PropertyList::writeToFile(customExe + qs("/Contents/Info.plist.cexe"),
                                          QVariantMap{{qs("CFBundleName"), qs("The Tool")}}));
    const QString boxer = folder + qs("/Old Game.boxer");
    ASSERT_TRUE(QDir().mkpath(boxer));
    const Case cases[] = {
        {"wrapper with an empty name", wrapper(qs("Game.app"), {{qs("CFBundleName"), qs("")}}), qs("Game"), false, false,
         false},
        {"wrapper without a name", wrapper(qs("My.Game.app")), qs("My.Game"), false, false, false},
        {"wrapper with a name", wrapper(qs("Named.app"), {{qs("CFBundleName"), qs("Named Game")}}), qs("Named Game"),
         false, false, false},
        {"custom EXE without a launcher", customExe, qs("The Tool"), false, true, false},
        {"plain bundle", bundle(qs("Native.app"), {{qs("CFBundleName"), qs("Native Game")}}), qs("Native Game"), true,
         false, false},
        {"Boxer bundle", boxer, qs("Old Game"), false, false, true},
    };
    for (const Case &c : cases) {
        const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(c.path);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_TRUE(entry->isValid()) << c.name;
        EXPECT_FALSE(entry->isAppInTheServer()) << c.name;
        EXPECT_FALSE(entry->isVIP()) << c.name;
        EXPECT_EQ(entry->appPath(), c.path) << c.name;
        EXPECT_EQ(entry->appName(), c.appName) << c.name;
        EXPECT_EQ(entry->isNative(), c.native) << c.name;
        EXPECT_EQ(entry->isWineskinCustomEXE(), c.customExe) << c.name;
        EXPECT_EQ(entry->isBoxerWrapper(), c.boxer) << c.name;
        EXPECT_TRUE(entry->creator().isNull()) << c.name;
        EXPECT_EQ(entry->country(), qs("--")) << c.name;
        // Without description files: no catalogue id, one "Local" source, no genres.
        EXPECT_EQ(entry->appID(), 1) << c.name;
        EXPECT_FALSE(entry->hasValidAppID()) << c.name;
        EXPECT_EQ(entry->sourcesList(),
                  (QVariantList{QVariantMap{{qs("name"), qs("Local")}, {qs("url"), qs("")}, {qs("troubleshooting"), 0}}}))
            << c.name;
        EXPECT_EQ(entry->genresList(), QStringList{}) << c.name;
        EXPECT_TRUE(entry->trailer().isNull()) << c.name;
        EXPECT_EQ(NSAppData::getIdentifierOfAppAtPath(c.path), 1) << c.name;
    }
    EXPECT_FALSE(NSAppData::initLocalAppWithPath(folder + qs("/Gone.app")));
    EXPECT_FALSE(NSAppData::initLocalAppWithPath(QString()));
}

TEST_F(LocalAppDataTest, ThePortsDescriptionGivesItsIdSourceTrailerGenresAndText)
{
    struct Case
    {
        const char *name;
        QVariantMap description;
        qint64 id;
        QVariantMap source;
    };
    const auto source = [](const char *name, const char *url) {
        return QVariantMap{{qs("name"), qs(name)}, {qs("url"), qs(url)}, {qs("troubleshooting"), 0}};
    };
    const Case cases[] = {
        {"GOG with its link", {{qs("ID"), 77}, {qs("Source"), qs("GOG")}, {qs("GOG Link"), qs("https://gog.example/g")}},
         77, source("GOG", "https://gog.example/g")},
        {"GOG without a link", {{qs("ID"), qs("78")}, {qs("Source"), qs("GOG")}}, 78, source("GOG", "")},
        {"another source's link only", {{qs("Steam Link"), qs("https://store.example/1")}}, 1, source("Local", "")},
    };
    int index = 0;
    for (const Case &c : cases) {
        const QString path = wrapper(qs("Described%1.app").arg(++index));
        describe(path, c.description);
        const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(path);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->appID(), c.id) << c.name;
        EXPECT_EQ(NSAppData::getIdentifierOfAppAtPath(path), c.id) << c.name;
        ASSERT_EQ(entry->sourcesList().size(), 1) << c.name;
        EXPECT_EQ(entry->sourcesList().first().toMap(), c.source) << c.name;
        EXPECT_FALSE(entry->sourcesList().first().toMap().value(qs("url")).toString().isNull()) << c.name;
    }

    const QString path = wrapper(qs("Full.app"));
    describe(path, {{qs("ID"), 90},
                    {qs("Trailer"), qs("https://video.example/t.gif")},
                    {qs("Genres"), QVariantList{qs("RPG")}},
                    {qs("Description"), qs("<p>An <i>old</i> game.</p>")}});
    const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(path);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->hasValidAppID());
    EXPECT_EQ(entry->trailer(), qs("https://video.example/t.gif"));
    EXPECT_EQ(entry->genresList(), QStringList{qs("RPG")});
    EXPECT_EQ(QRXAttributedString::initWithHTMLString(entry->appDescription()).string(), qs("An old game."));
}

TEST_F(LocalAppDataTest, AnIdPastWhatAnIdHoldsIsTakenAsNone)
{
    const QVariant ids[] = {1e300, -1e300, -9.3e18, 9.3e18, qs("99999999999999999999")};
    int index = 0;
    for (const QVariant &id : ids) {
        const QString path = wrapper(qs("OutOfRange%1.app").arg(++index));
        describe(path, {{qs("ID"), id}, {qs("Trailer"), qs("https://video.example/t.gif")}});
        const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(path);
        ASSERT_TRUE(entry) << id.toString().toStdString();
        EXPECT_EQ(entry->appID(), 1) << id.toString().toStdString();
        EXPECT_FALSE(entry->hasValidAppID()) << id.toString().toStdString();
        EXPECT_EQ(entry->trailer(), qs("https://video.example/t.gif")) << id.toString().toStdString();
        EXPECT_EQ(NSAppData::getIdentifierOfAppAtPath(path), 1) << id.toString().toStdString();
    }
}

// ---------------------------------------------------------------- description dictionary

TEST(AppDataDescription, TheDictionaryCarriesTheLinksOfEverySourceAndNoSource)
{
    NSAppData entry;
    entry.setAppID(321);
    entry.setAppDescription(NSAppData::getRepairedDescription(qs("<p>Text</p>")));
    entry.setSourcesList({QVariantMap{{qs("name"), qs("Steam")}, {qs("url"), qs("https://store.example/1")}},
                          QVariantMap{{qs("name"), qs("GOG")}, {qs("url"), qs("https://gog.example/1")}},
                          QVariantMap{{qs("name"), qs("Steam")}, {qs("url"), qs("https://store.example/2")}}});
    const QVariantMap plain = entry.descriptionDictionary();
    EXPECT_EQ(QSet<QString>(plain.keyBegin(), plain.keyEnd()),
              (QSet<QString>{qs("Description"), qs("ID"), qs("Steam Link"), qs("GOG Link")}));
    EXPECT_EQ(plain.value(qs("ID")), QVariant(qint64(321)));
    EXPECT_EQ(plain.value(qs("Description")).toString(), entry.appDescription());
    // A later source of the same name wins.
    EXPECT_EQ(plain.value(qs("Steam Link")).toString(), qs("https://store.example/2"));
    EXPECT_EQ(plain.value(qs("GOG Link")).toString(), qs("https://gog.example/1"));

    entry.setTrailer(qs("https://video.example/t"));
    entry.setGenresList(QStringList{qs("RPG"), qs("Puzzle")});
    const QVariantMap full = entry.descriptionDictionary();
    EXPECT_EQ(full.value(qs("Trailer")).toString(), qs("https://video.example/t"));
    EXPECT_EQ(full.value(qs("Genres")).toStringList(), (QStringList{qs("RPG"), qs("Puzzle")}));
    EXPECT_FALSE(full.contains(qs("Source")));
}

TEST_F(LocalAppDataTest, AWrapperInstalledFromACatalogueEntryReadsBackItsIdAndOneLocalSource)
{
    NSAppData entry;
    entry.setAppID(4321);
    entry.setTrailer(qs("https://video.example/t"));
    entry.setGenresList(QStringList{qs("RPG")});
    entry.setAppDescription(NSAppData::getRepairedDescription(qs("<p>Kept</p>")));
    entry.setSourcesList({QVariantMap{{qs("name"), qs("Steam")}, {qs("url"), qs("https://store.example/1")}}});
    const QString path = wrapper(qs("Installed.app"));
    describe(path, entry.descriptionDictionary());

    const std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(path);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->appID(), 4321);
    EXPECT_EQ(local->trailer(), qs("https://video.example/t"));
    EXPECT_EQ(local->genresList(), QStringList{qs("RPG")});
    EXPECT_EQ(QRXAttributedString::initWithHTMLString(local->appDescription()).string(), qs("Kept"));
    ASSERT_EQ(local->sourcesList().size(), 1);
    EXPECT_EQ(local->sourcesList().first().toMap().value(qs("name")).toString(), qs("Local"));
}

// ---------------------------------------------------------------- video addresses

TEST(AppDataVideo, EmbeddablePlayerAddresses)
{
    struct Case
    {
        QString page;
        QString player;
    };
    const Case cases[] = {
        {qs("https://www.youtube.com/watch?v=abc"), qs("https://www.youtube.com/embed/abc?version=3&rel=0")},
        {qs("https://www.youtube.com/watch?v=abc&list=x"), qs("https://www.youtube.com/embed/abc&list=x?version=3&rel=0")},
        {qs("https://www.youtube.com/embed/abc?t=1h2m3s"), qs("https://www.youtube.com/embed/abc?version=3&start=3723&rel=0")},
        {qs("https://www.youtube.com/watch?v=abc?t=2m&x=1"), qs("https://www.youtube.com/embed/abc?version=3&start=120&rel=0")},
        {qs("https://www.youtube.com/watch?v=abc?t=45s"), qs("https://www.youtube.com/embed/abc?version=3&start=45&rel=0")},
        {qs("https://www.youtube.com/watch?v=abc?t=90"), qs("https://www.youtube.com/embed/abc?version=3&start=0&rel=0")},
        {qs("https://vimeo.com/12345"), qs("https://player.vimeo.com/video/12345")},
        {qs("https://video.yahoo.com/space-game-trailer.html"), qs("https://video.yahoo.com/space-game-trailer.html?format=embed")},
        {qs("https://www.dailymotion.com/video/x2abc_space-game_videogames"), qs("https://www.dailymotion.com/embed/video/x2abc")},
        {qs("https://vube.com/Channel/space/Xy12?t=s"), NSAppData::kVubeEmbedPlayerAddress + qs("Xy12?autoplay=false&fit=true")},
        {qs("https://videos.example/space.mp4"), qs("https://videos.example/space.mp4")},
        {QString(), QString()},
    };
    for (const Case &c : cases) {
        const QString player = NSAppData::embedPlayerURLForVideoURL(c.page);
        EXPECT_EQ(player, c.player) << c.page.toStdString();
        EXPECT_EQ(player.isNull(), c.player.isNull()) << c.page.toStdString();
    }
}

TEST(AppDataVideo, ATimePastWhatAStartHoldsGivesThePlayerNoStart)
{
    struct Case
    {
        const char *page;
        const char *player;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=abc?t=99999999999999999h", "https://www.youtube.com/embed/abc?version=3&rel=0"},
        {"https://www.youtube.com/watch?v=abc?t=99999999999999999999s", "https://www.youtube.com/embed/abc?version=3&rel=0"},
        {"https://www.youtube.com/watch?v=abc?t=153722867280912931m", "https://www.youtube.com/embed/abc?version=3&rel=0"},
        {"https://www.youtube.com/watch?v=abc?t=1h9223372036854775807s", "https://www.youtube.com/embed/abc?version=3&rel=0"},
        {"https://www.youtube.com/watch?v=abc?t=9223372036854775807s",
         "https://www.youtube.com/embed/abc?version=3&start=9223372036854775807&rel=0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSAppData::embedPlayerURLForVideoURL(qs(c.page)), qs(c.player)) << c.page;
    // The same through the entry's trailer.
    NSAppData entry;
    entry.setTrailer(qs(cases[0].page));
    EXPECT_EQ(entry.trailerURL(), qs(cases[0].player));
}

TEST(AppDataVideo, TheTrailerAddressIsAPictureAsItIsOrAnEmbeddedPlayer)
{
    const RegisteredHooks::Scope hooks;
    NSAppData entry;
    EXPECT_TRUE(entry.trailerURL().isNull());
    entry.setTrailer(qs(""));
    EXPECT_TRUE(entry.trailerURL().isNull());
    for (const char *picture : {"https://pictures.example/a.gif", "https://pictures.example/a.png",
                                "https://pictures.example/a.jpg", "https://pictures.example/a.bmp"}) {
        entry.setTrailer(qs(picture));
        EXPECT_EQ(entry.trailerURL(), qs(picture));
    }
    entry.setTrailer(qs("https://www.youtube.com/watch?v=abc"));
    EXPECT_EQ(entry.trailerURL(), qs("https://www.youtube.com/embed/abc?version=3&rel=0"));

    // Without the web there is nothing to show.
    UserDefaults::setObject(qs("web-test.example"), ServiceSettings::kWebTestHost);
    QStringList asked;
    NSWebUtilities::setHostResolver([&asked](const QString &host) {
        asked.append(host);
        return false;
    });
    EXPECT_TRUE(entry.trailerURL().isNull());
    entry.setTrailer(qs("https://pictures.example/a.gif"));
    EXPECT_TRUE(entry.trailerURL().isNull());
    EXPECT_TRUE(NSAppData::embedPlayerURLForVideoURL(qs("https://vimeo.com/1")).isNull());
    EXPECT_TRUE(asked.contains(qs("web-test.example")));
}

// ---------------------------------------------------------------- restyled descriptions

namespace {

struct RunStyle
{
    QString text;
    QStringList families;
    bool bold = false;
    bool italic = false;
    double points = 0;
    QColor colour;
    QColor background;
};

QList<RunStyle> runsOf(const QString &html, QList<Qt::Alignment> *alignments = nullptr)
{
    QTextDocument document;
    document.setHtml(html);
    QList<RunStyle> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (alignments)
            alignments->append(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            runs.append({it.fragment().text(), format.fontFamilies().toStringList(), format.font().bold(),
                         format.fontItalic(), format.fontPointSize(), format.foreground().color(),
                         format.background().color()});
        }
    }
    return runs;
}

} // namespace

TEST(AppDataDescription, HtmlIsRestyledKeepingBoldAndItalic)
{
    const QString html = NSAppData::getRepairedDescription(
        qs("<p style='text-align:right'><span style='font-family:Courier; font-size:30pt; color:red'>Plain</span> "
           "<b>bold</b> <i>slanted</i> <b><i>both</i></b></p><p>Second</p>"));
    QList<Qt::Alignment> alignments;
    const QList<RunStyle> runs = runsOf(html, &alignments);
    ASSERT_FALSE(runs.isEmpty());
    QMap<QString, std::pair<bool, bool>> traits;
    for (const RunStyle &run : runs) {
        EXPECT_EQ(run.families, QStringList{qs("Helvetica")}) << run.text.toStdString();
        EXPECT_DOUBLE_EQ(run.points, QRXAttributedString::standardFontSize) << run.text.toStdString();
        EXPECT_EQ(run.colour, QColor(Qt::white)) << run.text.toStdString();
        EXPECT_EQ(run.background.alpha(), 0) << run.text.toStdString();
        traits.insert(run.text.trimmed(), {run.bold, run.italic});
    }
    EXPECT_EQ(traits.value(qs("Plain")), std::make_pair(false, false));
    EXPECT_EQ(traits.value(qs("bold")), std::make_pair(true, false));
    EXPECT_EQ(traits.value(qs("slanted")), std::make_pair(false, true));
    EXPECT_EQ(traits.value(qs("both")), std::make_pair(true, true));
    EXPECT_EQ(alignments, (QList<Qt::Alignment>{Qt::AlignJustify, Qt::AlignJustify}));

    // The user's description size.
    UserDefaults::setObject(16, qs("Description Font Size"));
    for (const RunStyle &run : runsOf(NSAppData::getRepairedDescription(qs("<p>a <b>b</b></p>"))))
        EXPECT_DOUBLE_EQ(run.points, 16.0) << run.text.toStdString();
}

TEST(AppDataDescription, ALegacyTextKeepsItsTextAndAnythingElseIsEmpty)
{
    const QVariant legacy = QVariant::fromValue(LegacyAttributedText{qs("Old <text> & more\nSecond line")});
    const QString html = NSAppData::getRepairedDescription(legacy);
    EXPECT_EQ(QRXAttributedString::initWithHTMLString(html).string(), qs("Old <text> & more\nSecond line"));
    for (const RunStyle &run : runsOf(html))
        EXPECT_EQ(run.colour, QColor(Qt::white));

    for (const QVariant &other : {QVariant(), QVariant(42), QVariant(QVariantList{qs("x")}), QVariant(QVariantMap{})})
        EXPECT_TRUE(QRXAttributedString::initWithHTMLString(NSAppData::getRepairedDescription(other)).string().isEmpty());
}

TEST(AppDataDescription, DescriptionsAreRestyledOnSeveralThreadsAtOnce)
{
    std::vector<std::future<QString>> results;
    for (int i = 0; i < 8; ++i) {
        results.push_back(std::async(std::launch::async, [i] {
            return NSAppData::getRepairedDescription(qs("<p>Entry <b>%1</b></p>").arg(i));
        }));
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(QRXAttributedString::initWithHTMLString(results[i].get()).string(), qs("Entry %1").arg(i));
}

// ---------------------------------------------------------------- the buffer

TEST_F(AppDataTest, TheBufferKeepsOneRecordPerIdUntilItIsCleared)
{
    reply(12, fullReply());
    CatalogueEntriesBuffer buffer;
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(12, analytics);
    ASSERT_TRUE(entry);
    EXPECT_FALSE(buffer.entryForID(12));
    buffer.setEntry(entry, QVariant(12));
    EXPECT_EQ(buffer.entryForID(12), entry);
    // A list entry's id as a text or a number, or the port page's number: one key.
    EXPECT_EQ(buffer.entryForID(QVariant(qs("12"))), entry);
    EXPECT_EQ(buffer.entryForID(QVariant(12.0)), entry);
    EXPECT_EQ(buffer.entryForID(QVariant(qint64(12))), entry);
    EXPECT_EQ(buffer.count(), 1);

    // A fresh record of the same id replaces the old one.
    const std::shared_ptr<NSAppData> edited = NSAppData::initServerAppWithID(12, analytics);
    buffer.setEntry(edited, QVariant(qs("12")));
    EXPECT_EQ(buffer.entryForID(12), edited);
    EXPECT_EQ(buffer.count(), 1);

    // Values that name no catalogue id are no keys.
    for (const QVariant &none : {QVariant(), QVariant(qs("twelve")), QVariant(qs("")), QVariant(0), QVariant(1),
                                 QVariant(12.5), QVariant(true)}) {
        buffer.setEntry(entry, none);
        EXPECT_FALSE(buffer.entryForID(none)) << none.toString().toStdString();
    }
    EXPECT_EQ(buffer.count(), 1);

    buffer.setEntry(nullptr, 12);
    EXPECT_FALSE(buffer.entryForID(12));

    buffer.setEntry(entry, 12);
    buffer.clear();
    EXPECT_EQ(buffer.count(), 0);
    EXPECT_FALSE(buffer.entryForID(12));
    // A cleared buffer takes records again.
    buffer.setEntry(edited, 13);
    EXPECT_EQ(buffer.entryForID(qs("13")), edited);
    EXPECT_EQ(buffer.count(), 1);
}

TEST(AppDataBuffer, InsertsAndLookupsFromSeveralThreadsAtOnce)
{
    constexpr int threads = 8;
    constexpr int idsEach = 200;
    CatalogueEntriesBuffer buffer;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, &buffer] {
            for (int i = 0; i < idsEach; ++i) {
                const qint64 own = 1000 + t * idsEach + i;
                auto entry = std::make_shared<NSAppData>();
                entry->setAppID(own);
                buffer.setEntry(entry, own);
                // Every thread also stores under one shared id, as a text.
                buffer.setEntry(entry, QVariant(qs("42")));
                if (buffer.entryForID(own) != entry)
                    ADD_FAILURE() << "lost " << own;
                if (i % 50 == 0)
                    buffer.entryForID(42);
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(buffer.count(), threads * idsEach + 1);
    ASSERT_TRUE(buffer.entryForID(42));
}

// ---------------------------------------------------------------- lazy fields

TEST_F(LocalAppDataTest, ALocalIconIsTheBundlesLoadedOnceAndANullOneIsAskedAgain)
{
    const QString path = wrapper(qs("Icon.app"), {{qs("CFBundleIconFile"), qs("Icon")}});
    const auto paint = [&path](const QColor &colour) {
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(NSPortManager::managerForPortAtPath(path)->icon().setIconWithImage(image));
    };
    paint(Qt::red);
    const auto catalogue = std::make_shared<NSMarrowgateClient>();
    const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(path);
    ASSERT_TRUE(entry);
    // Asked from a view's background queue while the main thread reads the record.
    auto fromBackground = std::async(std::launch::async, [entry, catalogue] { return entry->appIcon(*catalogue); });
    const QString name = entry->appName();
    ASSERT_TRUE(processEventsUntil(
        [&fromBackground] { return fromBackground.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    const QImage first = fromBackground.get();
    EXPECT_EQ(name, qs("Icon"));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(centreOf(first), QColor(Qt::red));

    paint(Qt::blue);
    EXPECT_EQ(centreOf(entry->appIcon(*catalogue)), QColor(Qt::red)) << "kept from the first request";
    entry->setAppIcon(QImage());
    EXPECT_EQ(centreOf(entry->appIcon(*catalogue)), QColor(Qt::blue)) << "no icon kept: loaded again";

    const QString boxer = folder + qs("/Game.boxer");
    ASSERT_TRUE(QDir().mkpath(boxer));
    const std::shared_ptr<NSAppData> boxerEntry = NSAppData::initLocalAppWithPath(boxer);
    ASSERT_TRUE(boxerEntry);
    boxerEntry->setIsNative(true);
    EXPECT_FALSE(boxerEntry->appIcon(*catalogue).isNull());
    EXPECT_FALSE(boxerEntry->isNative());
}

TEST_F(AppDataTest, RankingGettersOfALocalEntryAskNothingWithoutACatalogueIdOrAReachableServer)
{
    NSAppData entry;
    entry.setAppID(1);
    EXPECT_FALSE(entry.atiAmdRankingIndicator(analytics).isValid());
    EXPECT_FALSE(entry.nvidiaRankingIndicator(analytics).isValid());
    entry.setAppID(0);
    EXPECT_FALSE(entry.intelHdRankingIndicator(analytics).isValid());

    entry.setAppID(77);
    NSWebUtilities::setHostResolver([](const QString &host) { return host != qs("127.0.0.1"); });
    EXPECT_FALSE(entry.intelIrisRankingIndicator(analytics).isValid());
    EXPECT_TRUE(server.requestsTo(kRatingsPath).isEmpty());

    // A value set by hand is what the getter gives, without asking.
    entry.setNvidiaRankingIndicator(3);
    EXPECT_EQ(entry.nvidiaRankingIndicator(analytics), QVariant(3));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The two tests below go through the catalogue client's ratings and icon
// requests; where the client doesn't send them there is nothing to check.
TEST_F(AppDataTest, RankingGettersOfALocalEntryFetchTheRatingsOnceWhenUnknown)
{
    server.setReply(kRatingsPath, FixtureHttpServer::Reply::text(
                                      R"({"ATI/AMD": 1, "Intel HD": 2, "Intel Iris": 3, "NVIDIA": 4})"));
    auto entry = std::make_shared<NSAppData>();
    entry->setAppID(77);
    const QVariant nvidia = inBackground([this, entry] { return entry->nvidiaRankingIndicator(analytics); });
    EXPECT_EQ(nvidia.toInt(), 4);
    EXPECT_EQ(entry->atiAmdRankingIndicator(analytics).toInt(), 1);
    EXPECT_EQ(entry->intelHdRankingIndicator(analytics).toInt(), 2);
    EXPECT_EQ(entry->intelIrisRankingIndicator(analytics).toInt(), 3);
    const auto requests = server.requestsTo(kRatingsPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(qs("game")), qs("77"));
}

TEST_F(AppDataTest, AServerEntrysIconIsTheOneInItsFolderAndANullOneIsAskedAgain)
{
    reply(2001, QVariantMap{{qs("creator"), qs("porter")}, {qs("path"), qs("space-game")}});
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(2001, analytics);
    ASSERT_TRUE(entry);
    const auto catalogue = std::make_shared<NSMarrowgateClient>();
    const auto iconFromBackground = [entry, catalogue] {
        return inBackground([entry, catalogue] { return entry->appIcon(*catalogue); });
    };
    const QByteArray iconPath = "/wsis/porter/space-game/Icon.png";
    server.setReply(iconPath, FixtureHttpServer::Reply::text("", 404));
    EXPECT_TRUE(iconFromBackground().isNull());

    server.setReply(iconPath, FixtureHttpServer::Reply::text(pngOfColour(Qt::green)));
    const QImage icon = iconFromBackground();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(centreOf(icon), QColor(Qt::green));
    const qsizetype asked = server.requestsTo(iconPath).size();
    EXPECT_EQ(centreOf(iconFromBackground()), QColor(Qt::green));
    EXPECT_EQ(server.requestsTo(iconPath).size(), asked) << "kept from the first icon";
}
