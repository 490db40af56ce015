// Store clients and other catalogue dependencies installed into a wrapper
// laid out by the test: the dependency catalogue and the installers come from
// the fixture server, and the wrapper's launcher is a script that plays the
// installer (it makes the needed file when the test says so).

#include "installation/StoreClientsInstallation.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/ExtrasWrapper.h"
#include "installation/tests/PortBuildingFixture.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/WrapperSettingsKeys.h"
#include "server/NSMarrowgateClient.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace ExtrasWrapper;

namespace {

const QString kClientHeader = qs("[Software\\\\Client]");
const QString kMachineHeader = qs("[Software\\\\Client\\\\Machine]");

// The script that plays a client's installer: it installs into the given
// Program Files folder.
QByteArray installingInto(const char *programFiles)
{
    return QByteArray("here=\"$(dirname \"$0\")\"\nmkdir -p \"$here/drive_c/") + programFiles
           + "/Client\"\necho installed > \"$here/drive_c/" + programFiles + "/Client/client.exe\"\n";
}

class StoreClientsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + qs("/"), ServiceSettings::kCatalogueServerURL);
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        creator.setCatalogueClient(useNewCatalogueClient());
        installer.body = "MZ client setup";
        installer.lastModified = QDateTime(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
        server.setReply("/files/ClientSetup.exe", installer);
        // Nothing cached by an earlier test.
        QDir(StoreClientsInstallation::installerCacheFolder()).removeRecursively();
        wrapper = make(qs("Client Port"));
        port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
    }
    void TearDown() override
    {
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        creator.setCatalogueClient(useNewCatalogueClient());
    }
    QVariantMap file(const QVariantMap &extra = {}) const
    {
        QVariantMap record{{qs("url"), server.urlFor(qs("/files/ClientSetup.exe"))},
                           {qs("filename"), qs("client.exe")},
                           {qs("runnable"), true},
                           {qs("needed-file"), qs("%ProgramFiles%/Client/client.exe")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            record.insert(it.key(), it.value());
        return record;
    }
    void serveCatalogue(const QVariantList &records)
    {
        server.setReply("/api/mgDependencies1.0.json",
                        FixtureHttpServer::Reply::text(QJsonDocument::fromVariant(records).toJson()));
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        creator.setCatalogueClient(useNewCatalogueClient());
    }
    QString startupEntries() const
    {
        const auto registry = port->prefix().registryNamed(qs("user"));
        return registry ? registry->registryEntriesWithHeader(WrapperSettingsKeys::startupHeader) : QString();
    }
    int installerRequests() const { return int(server.requestsTo("/files/ClientSetup.exe").size()); }

    FixtureHttpServer server;
    FixtureHttpServer::Reply installer;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    QString wrapper;
    std::unique_ptr<NSPortManager> port;
};

}

TEST_F(StoreClientsTest, AClientFromTheCatalogueIsInstalledThroughItsFilesAndRegistries)
{
    serveCatalogue({QVariantMap{
        {qs("name"), qs("Client")},
        {qs("64-bits"), false},
        {qs("winetricks"), QVariantList{}},
        {qs("files"), QVariantList{file({{qs("flags"), qs("/S /D=C:\\Client & echo done")}}),
                                   QVariantMap{{qs("filename"), qs("without address")}, {qs("runnable"), true}}}},
        {qs("registries"),
         QVariantMap{{qs("user"), QVariantMap{{kClientHeader, QVariantMap{{qs("Installed"), qs("dword:00000001")},
                                                                         {qs("Language"), qs("\"english\"")}}}}},
                     {qs("system"), QVariantMap{{kMachineHeader, QVariantMap{{qs("Path"), qs("\"C:\\\\Client\"")}}}}},
                     {qs("../../../escaped"), QVariantMap{{kClientHeader, QVariantMap{{qs("X"), qs("\"y\"")}}}}}}},
    }});
    const auto record = creator.catalogue().portsDependencyOfName(qs("Client"));
    ASSERT_TRUE(record);
    setOnRun(wrapper, installingInto("Program Files (x86)"));

    const auto runPaths = offTheMainThread(
        [&] { return creator.storeClients().installDRM(*record, *port, qs("Game"), std::nullopt); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(runPaths->isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();

    // Downloaded into the installer cache and run in the background once,
    // its flags escaped for the batch file.
    const QString cached = SystemPaths::dataHome() + qs("/Marrowgate/InstallerCache/ClientSetup.exe");
    EXPECT_EQ(StoreClientsInstallation::installerCacheFolder() + qs("/ClientSetup.exe"), cached);
    EXPECT_EQ(read(cached), "MZ client setup");
    EXPECT_EQ(installerRequests(), 1);
    const QByteArray ran = runs(wrapper);
    EXPECT_EQ(ran.count("run "), 1) << ran.constData();
    EXPECT_TRUE(ran.contains("/S /D=C:\\Client ^& echo done")) << ran.constData();
    EXPECT_TRUE(QFileInfo(drive(wrapper) + qs("Program Files (x86)/Client/client.exe")).isFile());

    // The registries hold their values; the third name touched nothing.
    const auto user = NSWineRegistry::registriesFromFileNamed(qs("user"), wrapper);
    EXPECT_EQ(user->getValueForKey(qs("Installed"), kClientHeader), qs("dword:00000001"));
    EXPECT_EQ(user->getStringValueForKey(qs("Language"), kClientHeader), qs("english"));
    const auto system = NSWineRegistry::registriesFromFileNamed(qs("system"), wrapper);
    EXPECT_EQ(system->getStringValueForKey(qs("Path"), kMachineHeader), qs("C:\\\\Client"));
    EXPECT_EQ(PortBuilding::entriesOf(resources(wrapper)).filter(qs(".reg")), (QStringList{qs("system.reg"), qs("user.reg")}));
    EXPECT_FALSE(QFileInfo::exists(wrapper + qs("/escaped.reg")));
    // The client doesn't start with the port.
    EXPECT_TRUE(startupEntries().trimmed().isEmpty()) << startupEntries().toStdString();
}

TEST_F(StoreClientsTest, ANeededFileAlreadyThereDownloadsAndRunsNothingButClearsTheStartupList)
{
    struct Case
    {
        const char *name;
        const char *programFiles; // where an earlier port installed it
        bool is64bits;
    };
    const Case cases[] = {
        {"under the 32-bit folder", "Program Files (x86)", false},
        {"a 64-bit client of a 32-bit record", "Program Files", false},
        {"a 32-bit client of a 64-bit record", "Program Files (x86)", true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        wrapper = make(qs("Installed"));
        port = NSPortManager::managerForPortAtPath(wrapper);
        QDir().mkpath(drive(wrapper) + QString::fromUtf8(test.programFiles) + qs("/Client"));
        ASSERT_TRUE(AtomicFile::writeData(drive(wrapper) + QString::fromUtf8(test.programFiles) + qs("/Client/client.exe"), "x"));
        ASSERT_FALSE(startupEntries().trimmed().isEmpty());
        const auto runPaths = offTheMainThread(
            [&] { return creator.storeClients().installFile(file(), qs("Client"), test.is64bits, *port); });
        ASSERT_TRUE(runPaths.has_value());
        EXPECT_TRUE(runPaths->isEmpty());
        EXPECT_EQ(installerRequests(), 0);
        EXPECT_TRUE(runs(wrapper).isEmpty());
        EXPECT_TRUE(startupEntries().trimmed().isEmpty());
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
}

TEST_F(StoreClientsTest, ARecordWithoutAddressOrWithAnUnsafeNameAddsNothingAndAsksNothing)
{
    QVariantMap withoutUrl = file();
    withoutUrl.remove(qs("url"));
    const auto none = offTheMainThread(
        [&] { return creator.storeClients().installFile(withoutUrl, qs("Client"), false, *port); });
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    // A name from the catalogue never leads the installer out of the cache.
    for (const char *name : {"../../../../.config/autostart/x", ".hidden", "a/b"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(StoreClientsInstallation::installerPath(file(), qs(name), false, *port).isNull());
        const auto skipped = offTheMainThread(
            [&] { return creator.storeClients().installFile(file(), qs(name), false, *port); });
        ASSERT_TRUE(skipped.has_value());
        EXPECT_TRUE(skipped->isEmpty());
    }
    EXPECT_EQ(installerRequests(), 0);
    EXPECT_TRUE(runs(wrapper).isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
    // Where the first name would lead from the cache.
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::homeFolder() + qs("/.config/autostart")));
}

TEST_F(StoreClientsTest, TheInstallerGoesToItsPathInsideTheWrapperAndNeverOutside)
{
    const QString outside = TestEnvironment::makeScratchFolder(qs("outside"));
    ASSERT_TRUE(QFile::link(outside, drive(wrapper) + qs("out")));
    const QString cache = StoreClientsInstallation::installerCacheFolder() + qs("/ClientSetup.exe");
    struct Case
    {
        const char *path;
        bool is64bits;
        QString expected;
    };
    const QList<Case> cases = {
        {"%ProgramFiles%/Client/Setup.exe", false, QFileInfo(drive(wrapper)).canonicalFilePath() + qs("/Program Files (x86)/Client/Setup.exe")},
        {"%ProgramFiles%/Client/Setup.exe", true, QFileInfo(drive(wrapper)).canonicalFilePath() + qs("/Program Files/Client/Setup.exe")},
        {"C:/out/Setup.exe", false, cache},
        {"C:/../../../../Setup.exe", false, cache},
        {"Z:/tmp/Setup.exe", false, cache},
        {"", false, cache},
    };
    for (const Case &test : cases)
        EXPECT_EQ(StoreClientsInstallation::installerPath(file({{qs("path"), qs(test.path)}}), qs("Client"), test.is64bits, *port),
                  test.expected)
            << test.path;
}

TEST_F(StoreClientsTest, EitherAnswerToGoingOnWithoutItEndsItsInstallationAndTheSummaryNamesIt)
{
    // The installer never installs anything and the user picks no installer
    // of their own. Answering No to going on runs nothing again.
    const QString manual = qs("Something wrong happened while installing Client. Do you want to perform the installation "
                              "manually by selecting an installer?");
    const QString goOn = qs("You didn't installed client.exe, which is needed by Client. Do you want to continue anyway?");
    const QString left = qs("\"Client\" wasn't installed (client.exe is missing): the port was installed without it.");
    struct Case
    {
        const char *name;
        int goOnAnswer;
    };
    const Case cases[] = {
        {"No to going on", ModalResponseSecondButton},
        {"Yes to going on", ModalResponseFirstButton},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        wrapper = make(qs("Client Port"));
        port = NSPortManager::managerForPortAtPath(wrapper);
        alerts.clear();
        creator.session().setStatusDetails(qs("An earlier line."));
        int goOnQuestions = 0;
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.message.startsWith(qs("You didn't installed")) && ++goOnQuestions == 1)
                return QRXAlertAnswer(test.goOnAnswer);
            // Going on after all, should it be asked again.
            if (request.message.startsWith(qs("You didn't installed")))
                return QRXAlertAnswer(ModalResponseFirstButton);
            return QRXAlertAnswer(ModalResponseSecondButton);
        });
        const auto result = offTheMainThread(
            [&] { return creator.storeClients().installFile(file(), qs("Client"), false, *port); });
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(alerts.messages(), (QStringList{manual, goOn}));
        ASSERT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(alerts.requests[0].alertType, int(AlertTypeError));
        EXPECT_TRUE(alerts.requests[0].highlighting) << "Yes is the default of the manual installer";
        EXPECT_FALSE(alerts.requests[1].highlighting) << "No is the default of going on without it";
        EXPECT_EQ(runs(wrapper).count("run "), 1);
        EXPECT_EQ(creator.session().statusDetails(), qs("An earlier line.\n") + left);
        // Nothing installed: the start-up list stays.
        EXPECT_FALSE(startupEntries().trimmed().isEmpty());
    }
    // Fetched whole once; after that only asked whether it changed since the
    // cached copy was made.
    const auto requests = server.requestsTo("/files/ClientSetup.exe");
    ASSERT_GE(requests.size(), 2);
    EXPECT_FALSE(requests[0].headers.contains("if-modified-since"));
    for (qsizetype i = 1; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].headers.contains("if-modified-since")) << i;

    // A file that isn't an installer is only fetched; going on without it ends.
    alerts.clear();
    creator.session().setStatusDetails(QString());
    int dataQuestions = 0;
    alerts.answerWith([&](const QRXAlertRequest &) {
        return QRXAlertAnswer(++dataQuestions == 1 ? ModalResponseSecondButton : ModalResponseFirstButton);
    });
    const auto data = offTheMainThread([&] { return creator.storeClients().installFile(file({{qs("runnable"), false}}), qs("Client"), false, *port); });
    EXPECT_FALSE(data.has_value());
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("You didn't downloaded client.exe, which is needed by Client. Do you want to continue anyway?")});
    EXPECT_EQ(runs(wrapper).count("run "), 1);
    EXPECT_EQ(creator.session().statusDetails(), left);
}

TEST_F(StoreClientsTest, AnInstallerThatIsntServedOverHttpsIsRefusedUnfetched)
{
    const QString outside = FixtureHttpServer::nonLoopbackAddress();
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8 to serve from";
    // Served over plain http from an address of this machine outside the
    // loopback, as a host elsewhere would serve it.
    FixtureHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start(0, outside));
    elsewhere.setReply("/files/ClientSetup.exe", installer);
    const QString address = elsewhere.urlFor(qs("/files/ClientSetup.exe"));
    serveCatalogue({QVariantMap{{qs("name"), qs("Client")}, {qs("files"), QVariantList{file({{qs("url"), address}})}}}});
    const auto record = creator.catalogue().portsDependencyOfName(qs("Client"));
    ASSERT_TRUE(record);
    setOnRun(wrapper, installingInto("Program Files (x86)"));

    const auto runPaths = offTheMainThread(
        [&] { return creator.storeClients().installDRM(*record, *port, qs("Game"), std::nullopt); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(runPaths->isEmpty());
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("The address %1 isn't secure (https), so the program it leads to won't be downloaded.").arg(address)});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, int(AlertTypeWarning));
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(StoreClientsInstallation::installerCacheFolder() + qs("/ClientSetup.exe")));
    EXPECT_TRUE(runs(wrapper).isEmpty());

    // A file that is only put in place comes as it always did.
    const auto placed = offTheMainThread([&] {
        return creator.storeClients().installFile(
            file({{qs("url"), address}, {qs("runnable"), false}, {qs("path"), qs("%ProgramFiles%/Client/client.exe")}}),
            qs("Client"), false, *port);
    });
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(read(drive(wrapper) + qs("Program Files (x86)/Client/client.exe")), "MZ client setup");
    EXPECT_EQ(elsewhere.requestsTo("/files/ClientSetup.exe").size(), 1);
    EXPECT_TRUE(runs(wrapper).isEmpty());
}

// An installation's wizard open at its first step, as when Cancel can be pressed.
class StoreClientsInAnInstallation : public PortBuilding::PortBuildingTest
{
};

TEST_F(StoreClientsInAnInstallation, TheSilentRunOfOriginAsksToAcceptItsLicence)
{
    FixtureHttpServer &server = catalogue.server();
    server.setReply("/files/ClientSetup.exe", FixtureHttpServer::Reply::text("MZ setup"));
    auto run = startInstallation();
    ASSERT_TRUE(driver.waitUntilIdle());
    for (const char *name : {"oRiGiN", "Steam"}) {
        SCOPED_TRACE(name);
        const QString wrapper = make(qs("Client"));
        auto port = NSPortManager::managerForPortAtPath(wrapper);
        // The installer waits until the test has seen the window.
        setOnRun(wrapper, installingInto("Program Files (x86)")
                              + "while [ ! -f \"$here/release\" ]; do sleep 0.05; done\n");
        const QVariantMap record{{qs("url"), server.urlFor(qs("/files/ClientSetup.exe"))},
                                 {qs("filename"), qs("client.exe")},
                                 {qs("runnable"), true},
                                 {qs("flags"), qs("/silent")},
                                 {qs("needed-file"), qs("%ProgramFiles%/Client/client.exe")}};
        std::atomic<bool> done{false};
        std::optional<QStringList> result;
        std::thread worker([&] {
            result = creator.storeClients().installFile(record, qs(name), false, *port);
            done = true;
        });
        const QString expected = QString::fromUtf8(name) == qs("Steam") ? qs("Please wait...")
                                                                        : qs("Please wait, then accept the EULA...");
        const bool shown = processEventsUntil([&] {
            return driver.window().detailsBoxProgressIndicatorSubtitle()->toPlainText().trimmed() == expected;
        }, 60000);
        const QString title = driver.window().detailsBoxProgressIndicatorTitle()->text();
        ASSERT_TRUE(AtomicFile::writeData(resources(wrapper) + qs("release"), ""));
        processEventsUntil([&] { return done.load(); }, 60000);
        worker.join();
        EXPECT_TRUE(shown) << driver.window().detailsBoxProgressIndicatorSubtitle()->toPlainText().toStdString();
        EXPECT_EQ(title, qs("Installing %1 in the background...").arg(qs(name)));
        ASSERT_TRUE(result.has_value());
    }
    driver.pressCancel();
    ASSERT_TRUE(driver.waitUntilIdle());
    closeAndWait(*run);
}
