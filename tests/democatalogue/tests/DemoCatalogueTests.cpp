// The demo catalogue the build makes, served by the real fixture server as
// `make run` serves it, read by the program's own readers: what each service
// path answers must be what the installation takes.
#include "installation/EngineArchive.h"
#include "installation/MasterWrapperUpdate.h"
#include "installation/WrapperCreation.h"
#include "library/NSAppData.h"
#include "model/NSFileManagerCompression.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/WinetricksScript.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/QRXURLFetch.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include "tests/democatalogue/tests/DemoCatalogueServing.h"
#include "tests/support/MainThreadAllowance.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QByteArray fetched(const QString &address, int *status = nullptr)
{
    int answered = 0;
    const MainThreadAllowance allowance;
    const QByteArray data = QRXURLFetch::dataWithContentsOfURL(QUrl(address), 20.0, [&](int code, const QByteArray &, const QString &) {
        answered = code;
    });
    if (status)
        *status = answered;
    return data;
}

bool save(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

struct DemoEntry
{
    qint64 id;
    const char *name;
};
const DemoEntry kEntries[] = {{2, "Demo Game"}, {3, "Demo Game Portable"}, {4, "Demo Game for Windows 7"}};

class DemoCatalogue : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(serving.failure().isEmpty()) << serving.failure().toStdString(); }

    std::optional<NSWineskinPortData> description(qint64 id)
    {
        // As the installation reads what it downloaded: a file named temp.wsi.
        const QString file = TestEnvironment::makeScratchFolder(qs("wsi-%1").arg(id)) + qs("/temp.wsi");
        if (!save(file, fetched(NSMarrowgateClient::downloadLinkForPortWithID(id, qs("Other")))))
            return std::nullopt;
        return NSWineskinPortData::initWithWsiAtPath(file, true, false);
    }

    DemoCatalogueServing serving;
    const QString address = serving.address();
    FixtureHttpServer *server = serving.server();
    AlertRecorder alerts;
};

} // namespace

TEST_F(DemoCatalogue, ItsSettingsNameEveryServiceAnInstallationUsesAndMarkTheDemo)
{
    EXPECT_EQ(ServiceSettings::catalogueServerURL(), address);
    EXPECT_EQ(ServiceSettings::listingMirrorURL(), address + qs("listing/"));
    EXPECT_EQ(ServiceSettings::wrapperToolSiteURL(), address + qs("listing/"));
    EXPECT_EQ(ServiceSettings::winetricksScriptURL(), address + qs("winetricks/winetricks"));
    EXPECT_TRUE(UserDefaults::boolForKey(qs("demoCatalogue"), false));
    EXPECT_TRUE(WrapperCreation(std::make_shared<NSMarrowgateClient>()).masterWrapperUpdate().serviceSettingsMissing().isEmpty());
}

TEST_F(DemoCatalogue, TheListGenresAndEntriesAreReadWithTheirIconsAndSources)
{
    const Result<QVariantList> list = NSMarrowgateClient::serverAppsList(NSGoogleAnalytics::silent());
    ASSERT_TRUE(list) << list.message().toStdString();
    QStringList names;
    for (const QVariant &entry : *list)
        names.append(entry.toMap().value(qs("name")).toString());
    EXPECT_EQ(names, (QStringList{qs("Demo Game"), qs("Demo Game for Windows 7"), qs("Demo Game Portable")}));
    const auto client = std::make_shared<NSMarrowgateClient>();
    const QVariantMap genres = client->appsGenres();
    EXPECT_EQ(genres.keys(), (QStringList{qs("Adventure"), qs("Puzzle")}));

    for (const DemoEntry &demo : kEntries) {
        SCOPED_TRACE(demo.name);
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(demo.id, NSGoogleAnalytics::silent());
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->appName(), qs(demo.name));
        EXPECT_FALSE(entry->appDescription().isEmpty());
        EXPECT_TRUE(entry->genresList() && !entry->genresList()->isEmpty());
        ASSERT_EQ(entry->sourcesList().size(), 1);
        EXPECT_EQ(entry->sourcesList().first().toMap().value(qs("name")).toString(), qs("Other"));
        const QImage icon
            = client->serverIconForAppWithID(demo.id, entry->appPath() + qs("Icon.png"));
        EXPECT_EQ(icon.size(), QSize(128, 128));
    }
}

TEST_F(DemoCatalogue, EveryDescriptionIsAWsi2WhoseFilesTheServerHas)
{
    for (const DemoEntry &demo : kEntries) {
        SCOPED_TRACE(demo.name);
        const std::optional<NSWineskinPortData> port = description(demo.id);
        ASSERT_TRUE(port);
        ASSERT_TRUE(port->engine());
        EXPECT_EQ(port->engine()->engineName(), qs("WS11WineCX64Bit19.0.1"));
        EXPECT_EQ(port->mainExeName(), qs(demo.name));
        ASSERT_EQ(port->extraFilesBeforeInstaller().size(), 1);
        const QVariantMap extra = port->extraFilesBeforeInstaller().first().toMap();
        const QString origin = extra.value(qs("origin")).toString();
        EXPECT_TRUE(origin.startsWith(address)) << origin.toStdString();
        int status = 0;
        const QByteArray bytes = fetched(origin, &status);
        EXPECT_EQ(status, 200);
        const QString saved = TestEnvironment::makeScratchFolder(qs("extra")) + QLatin1Char('/') + QUrl(origin).fileName();
        ASSERT_TRUE(save(saved, bytes));
        if (saved.endsWith(qs(".zip"))) {
            // As the installation unpacks an extra file where it placed it.
            const auto unpacked = NSFileManagerCompression::uncompressFileAtPath(saved, QFileInfo(saved).absolutePath());
            ASSERT_TRUE(unpacked);
            EXPECT_TRUE(QFileInfo::exists(QFileInfo(saved).absolutePath() + qs("/demogame.exe")));
        } else {
            EXPECT_TRUE(extra.value(qs("autorun")).toBool());
            EXPECT_TRUE(bytes.startsWith("MZ"));
        }
    }
    EXPECT_EQ(description(4)->winetricks(), QStringList{qs("win7")});
}

TEST_F(DemoCatalogue, TheServiceDocumentsAndTheWinetricksScriptAreTaken)
{
    const auto client = std::make_shared<NSMarrowgateClient>();
    EXPECT_EQ(client->portsDependencyNames().size(), client->portsDependencies().size());
    EXPECT_FALSE(server->requestsTo("/api/mgDependencies1.0.json").isEmpty());
    EXPECT_FALSE(client->portsDependencyNames().isEmpty());
    EXPECT_TRUE(NSMarrowgateClient::requirementsFromJsonData(fetched(NSMarrowgateClient::requirementsDocumentAddress())));
    for (const QString &path : {ServiceSettings::winetricksScriptURL(), address + qs("wineskin/winetricks/winetricks")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(WinetricksScript::isWinetrickFileContentValid(fetched(path)));
    }
}

TEST_F(DemoCatalogue, TheMasterWrapperAndTheEngineComeFromTheListingAndUnpack)
{
    const auto client = std::make_shared<NSMarrowgateClient>();
    EXPECT_EQ(client->newestWineskinWrapperVersion(), qs("Wineskin-2.9.1.1"));
    WrapperCreation creator{client};
    // As in an installation, the download runs off the main thread.
    ASSERT_TRUE(offTheMainThread([&] { return creator.masterWrapperUpdate().updateWineskin(); }));
    const QString master = MasterWrapperUpdate::masterWrapperFolder() + qs("/Wineskin-2.9.1.1.app");
    EXPECT_TRUE(QFileInfo(master + qs("/Contents/MacOS/WineskinLauncher")).isExecutable());
    EXPECT_TRUE(PropertyList::readDictionaryFromFile(master + qs("/Contents/Info.plist")));

    const QMap<QString, QString> engines = client->wineskinEnginesAvailableForDownload();
    ASSERT_TRUE(engines.contains(qs("WS11WineCX64Bit19.0.1")));
    const QString archive = TestEnvironment::makeScratchFolder(qs("engine")) + qs("/WS11WineCX64Bit19.0.1.tar.7z");
    ASSERT_TRUE(save(archive, fetched(engines.value(qs("WS11WineCX64Bit19.0.1")))));
    const QString bundle = EngineArchive::unpackEngineBundle(archive, TestEnvironment::makeScratchFolder(qs("engine-unpacked")));
    ASSERT_FALSE(bundle.isEmpty());
    EXPECT_TRUE(QFileInfo(bundle + qs("/bin/wine")).isExecutable());
}

TEST(DemoCatalogueServer, AQueryIsAnsweredByTheFolderFileNamingMostOfItsFields)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("queries"));
    QDir().mkpath(folder + qs("/api/appDescription1.0.php"));
    for (const char *name : {"id=3", "brief=true&id=3", "id=4"})
        ASSERT_TRUE(save(folder + qs("/api/appDescription1.0.php/") + qs(name), name));
    ASSERT_TRUE(save(folder + qs("/plain.txt"), "plain"));
    FixtureHttpServer server(folder);
    ASSERT_TRUE(server.start());
    struct Case
    {
        const char *path;
        QByteArray body;
        int status;
    };
    const Case cases[] = {
        {"/api/appDescription1.0.php?id=3", "id=3", 200},
        {"/api/appDescription1.0.php?brief=true&id=3", "brief=true&id=3", 200},
        {"/api/appDescription1.0.php?id=4&brief=true", "id=4", 200},
        {"/api/appDescription1.0.php?id=4&r=123", "id=4", 200},
        {"/api/appDescription1.0.php?id=5", {}, 404},
        {"/api/appDescription1.0.php", {}, 404},
        {"/plain.txt?12345", "plain", 200},
        {"/api/appDescription1.0.php?id=..%2F..%2Fplain.txt", {}, 404},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        int status = 0;
        const QByteArray body = fetched(server.baseUrl() + qs(c.path), &status);
        EXPECT_EQ(status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(body, c.body);
        }
    }
}
