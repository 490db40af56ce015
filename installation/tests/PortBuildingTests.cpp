// From a catalogue description to a wrapper: the description download and
// its checks, the destination, the master wrapper and the engine, against the
// fixture catalogue server, and the questions on the way.

#include "installation/WrapperNaming.h"
#include "installation/tests/PortBuildingFixture.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/MainThreadAllowance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

using namespace PortBuilding;

TEST_F(PortBuildingTest, TheDescriptionIsCheckedBeforeAnythingIsBuilt)
{
    QVariantMap oldest = descriptionDictionary();
    oldest.insert(QStringLiteral("WSI Version"), QStringLiteral("1.5.4"));
    QVariantMap tooOld = descriptionDictionary();
    tooOld.insert(QStringLiteral("WSI Version"), QStringLiteral("1.5.3"));
    const QByteArray secure = NSWineskinPortData::initWithDictionary(descriptionDictionary(), QString(), false, false)->secureWsi2();
    // An engine name that would lead from the engine store into the login's
    // autostart folder, with a link that would fill it.
    QVariantMap escaping = descriptionDictionary();
    escaping.insert(QStringLiteral("Engine"), QStringLiteral("../../../../.config/autostart/evil"));
    escaping.insert(QStringLiteral("Engine Custom Link"), catalogue.server().urlFor(QStringLiteral("/evil.desktop")));
    catalogue.server().setReply("/evil.desktop", FixtureHttpServer::Reply::text("[Desktop Entry]\nExec=false\n"));
    const QString supportFolder = SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"));
    const QStringList homeBefore = entriesOf(SystemPaths::homeFolder());
    struct Case
    {
        const char *name;
        QByteArray served;
        QString refusal; // empty: accepted
        int downloads;
    };
    const QList<Case> cases = {
        {"plain WSI2", json(descriptionDictionary()), QString(), 1},
        {"the secure form", secure, QString(), 1},
        {"version 1.5.4", json(oldest), QString(), 1},
        {"version 1.5.3", json(tooOld), QStringLiteral("That WSI file version is incompatible."), 1},
        {"a damaged file", QByteArray("{\"WSI Version\": \"2.1\", \"Engine\": \x01\x02"),
         QStringLiteral("That WSI file is corrupted or the format is invalid."), NSDownloadManager::PersistentAttempts},
        {"an engine name that leaves the engine store", json(escaping),
         QStringLiteral("That WSI file is corrupted or the format is invalid."), NSDownloadManager::PersistentAttempts},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        catalogue.server().clearRequests();
        catalogue.setDescription(test.served);
        alerts.clear();
        auto run = startInstallation();
        if (test.refusal.isEmpty()) {
            ASSERT_TRUE(advanceTo(WrapperCreation::ActionRequirements));
            ASSERT_TRUE(creator.session().portData());
            EXPECT_EQ(creator.session().portData()->creator(), QStringLiteral("Porter"));
            EXPECT_TRUE(creator.session().portData()->fromDatabase());
            driver.pressCancel();
        } else {
            ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
            EXPECT_EQ(driver.summaryText(),
                      QStringLiteral("The installer encountered an error that caused the installation to fail: ") + test.refusal);
        }
        closeAndWait(*run);
        EXPECT_TRUE(run->result().isEmpty());
        EXPECT_EQ(catalogue.server().requestsTo("/catalogueServerURL/api/download.php").size(), test.downloads);
        // Nothing was fetched for building, nor written outside the store.
        EXPECT_TRUE(catalogue.server().requestsTo("/listingMirrorURL/Wrapper/NewestVersion.txt").isEmpty());
        EXPECT_TRUE(catalogue.server().requestsTo("/evil.desktop").isEmpty());
        EXPECT_FALSE(QFileInfo::exists(SystemPaths::homeFolder() + QStringLiteral("/.config/autostart")));
        EXPECT_EQ(entriesOf(SystemPaths::homeFolder()), homeBefore);
        EXPECT_TRUE(entriesOf(NSWineskinEngine::enginesFolder()).isEmpty());
        EXPECT_EQ(entriesOf(supportFolder), (QStringList{QStringLiteral("Engines"), QStringLiteral("Wrapper")}));
    }
}

TEST_F(PortBuildingTest, TwoControllersUpdatingAtOnceDownloadTheMasterWrapperOnce)
{
    const QString folder = MasterWrapperUpdate::masterWrapperFolder();
    WrapperCreation other{useNewCatalogueClient()};
    const auto [first, second] = offTheMainThreadWithWine([this, &other] {
        std::atomic<bool> otherUpdated{false};
        std::thread parallel([&] { otherUpdated = other.masterWrapperUpdate().updateWineskin(); });
        const bool updated = creator.masterWrapperUpdate().updateWineskin();
        parallel.join();
        return std::make_pair(updated, otherUpdated.load());
    });
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(entriesOf(folder), QStringList{kWrapperVersion + QStringLiteral(".app")});
    const QByteArray archivePath = "/listingMirrorURL/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z";
    EXPECT_EQ(catalogue.server().requestsTo(archivePath).size(), 1);
}

TEST_F(PortBuildingTest, TheMasterWrapperUpdateLeavesOnlyTheNewestWrapper)
{
    const QString folder = MasterWrapperUpdate::masterWrapperFolder();
    ASSERT_TRUE(makeMasterWrapper(folder + QStringLiteral("/Wineskin-2.8.0.app"), QStringLiteral("Wineskin-2.8.0")));
    EXPECT_TRUE(AtomicFile::writeData(folder + QStringLiteral("/leftover.tar"), "tar"));

    EXPECT_TRUE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_EQ(entriesOf(folder), QStringList{kWrapperVersion + QStringLiteral(".app")});
    EXPECT_EQ(MasterWrapperUpdate::currentWineskinWrapperVersion(), kWrapperVersion);
    EXPECT_TRUE(QFileInfo(folder + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app/Contents/MacOS/WineskinLauncher")).isFile());
    const QByteArray archivePath = "/listingMirrorURL/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z";
    EXPECT_EQ(catalogue.server().requestsTo(archivePath).size(), 1);

    // Up to date: no second download.
    EXPECT_TRUE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_EQ(catalogue.server().requestsTo(archivePath).size(), 1);

    // With the check turned off, any master wrapper will do, without asking the network.
    [[maybe_unused]] const Result<void> removed
        = QRXFileManager::removeItemAtPath(folder + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app"));
    ASSERT_TRUE(makeMasterWrapper(folder + QStringLiteral("/Wineskin-2.8.0.app"), QStringLiteral("Wineskin-2.8.0")));
    UserDefaults::setObject(1, QStringLiteral("Disable Master Wrapper integrity check"));
    creator.setCatalogueClient(useNewCatalogueClient());
    catalogue.server().clearRequests();
    EXPECT_TRUE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_TRUE(catalogue.server().requests().isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(PortBuildingTest, AMasterWrapperArchiveOfAnotherNameIsCorrupted)
{
    const QString archive = TestEnvironment::makeScratchFolder(QStringLiteral("odd")) + QStringLiteral("/odd.tar.7z");
    ASSERT_TRUE(buildMasterWrapperArchive(archive, kWrapperVersion, QStringLiteral("Another.app")));
    FixtureHttpServer::Reply reply;
    reply.bodyFile = archive;
    catalogue.server().setReply("/listingMirrorURL/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z", reply);
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });

    EXPECT_FALSE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.messages().first(),
              QStringLiteral("Your master wrapper is invalid or corrupted. Marrowgate needs to redownload it in order to "
                             "create the port. Can the actual master wrapper be replaced? Pressing No will cancel the "
                             "port installation."));
    EXPECT_EQ(creator.session().statusDetails(), QStringLiteral("The Wineskin Master Wrapper is corrupted."));

    // Without a master wrapper and without the listing, nothing can be done,
    // and the listings' unset addresses are named.
    for (const char *key : {"wrapperToolSiteURL", "listingMirrorURL"})
        UserDefaults::removeObjectForKey(QLatin1String(key));
    creator.setCatalogueClient(useNewCatalogueClient());
    QDir(MasterWrapperUpdate::masterWrapperFolder()).removeRecursively();
    EXPECT_FALSE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_EQ(creator.session().statusDetails(),
              ServiceSettings::notSetMessage(QStringList{QStringLiteral("wrapperToolSiteURL"), QStringLiteral("listingMirrorURL")}));
}

TEST_F(PortBuildingTest, NamesFromTheListingsStayInsideTheStore)
{
    const QString supportFolder = SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"));
    const QByteArray escaping = "Wineskin/../../../../.config/autostart/evil";
    catalogue.server().setReply("/listingMirrorURL/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text(escaping + "\n"));
    FixtureHttpServer::Reply wrapper;
    wrapper.bodyFile = archives().masterWrapper;
    catalogue.server().setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path.endsWith(".app.tar.7z"))
            return wrapper;
        return std::nullopt;
    });
    catalogue.server().setReply("/listingMirrorURL/Engines/EngineList.txt",
                                FixtureHttpServer::Reply::text(kEngine.toUtf8() + "\n../../../../.config/autostart/evil\n"));

    // A master wrapper whose name would leave its folder is no master wrapper.
    EXPECT_FALSE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_EQ(creator.session().statusDetails(),
              QStringLiteral("Internet connection is required to download the Wineskin Master Wrapper!"));
    EXPECT_EQ(creator.catalogue().urlForNewestWineskinWrapperVersion().indexOf(QStringLiteral("..")), -1);
    // Nor does an engine of such a name count among the engines there are.
    EXPECT_EQ(NSWineskinEngine::getListOfAvailableEngines(), QStringList{kEngine});

    catalogue.server().setHandler({});
    for (const auto &request : catalogue.server().requests())
        EXPECT_FALSE(request.path.endsWith(".app.tar.7z")) << request.path.toStdString();
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::homeFolder() + QStringLiteral("/.config/autostart")));
    EXPECT_EQ(entriesOf(supportFolder), (QStringList{QStringLiteral("Engines"), QStringLiteral("Wrapper")}));
    EXPECT_TRUE(entriesOf(MasterWrapperUpdate::masterWrapperFolder()).isEmpty());
}

TEST_F(PortBuildingTest, AnEngineInTheStoreNeedsNoRequestAndATinyDownloadIsRefused)
{
    const auto engine = NSWineskinEngine::wineskinEngineWithString(kEngine);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(AtomicFile::writeData(EnginePreparation::localPathForOfficialEngine(kEngine), "stored earlier"));
    EXPECT_TRUE(offTheMainThreadWithWine(
        [&] { return creator.enginePreparation().prepareEngine(engine, QString(), QStringLiteral("Fixture Game")); }));
    EXPECT_TRUE(catalogue.server().requests().isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());

    // An archive of exactly 1 MiB is no engine: it is deleted and the user asked.
    QFile::remove(EnginePreparation::localPathForOfficialEngine(kEngine));
    catalogue.server().setReply("/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z",
                                FixtureHttpServer::Reply::text(QByteArray(1048576, 'x')));
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    EXPECT_FALSE(offTheMainThreadWithWine(
        [&] { return creator.enginePreparation().prepareEngine(engine, QString(), QStringLiteral("Fixture Game")); }));
    EXPECT_FALSE(QFileInfo::exists(EnginePreparation::localPathForOfficialEngine(kEngine)));
    EXPECT_EQ(alerts.messages(),
              (QStringList{QStringLiteral("Your port engine (WS11WineCX64Bit19.0.1) seems to be unavailable at the download "
                                          "source and don't contains a custom link. Do you have the custom engine "
                                          "download link?"),
                           QStringLiteral("Do you have the port engine (WS11WineCX64Bit19.0.1) in your computer?")}));
    EXPECT_EQ(creator.session().statusDetails(), QStringLiteral("The engine isn't available."));

    // The real archive, from the listing, goes into the store.
    FixtureHttpServer::Reply reply;
    reply.bodyFile = archives().engine;
    catalogue.server().setReply("/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z", reply);
    alerts.clear();
    EXPECT_TRUE(offTheMainThreadWithWine(
        [&] { return creator.enginePreparation().prepareEngine(engine, QString(), QStringLiteral("Fixture Game")); }));
    EXPECT_TRUE(QFileInfo(EnginePreparation::localPathForOfficialEngine(kEngine)).size() > WrapperCreation::EngineArchiveMinimumBytes);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // And comes out of it into a wrapper, once.
    const QString wrapper = TestEnvironment::makeScratchFolder(QStringLiteral("engine")) + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents"));
    EXPECT_EQ(creator.enginePreparation().extractEngine(kEngine, wrapper), 1);
    EXPECT_TRUE(QFileInfo(wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin/wine")).isExecutable());
    EXPECT_EQ(creator.enginePreparation().extractEngine(kEngine, wrapper), 2);
    EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), QStringList{kEngine + QStringLiteral(".tar.7z")});
}

TEST_F(PortBuildingTest, TheEngineQuestionsEndInADownloadAPickOrANo)
{
    const auto engine = NSWineskinEngine::wineskinEngineWithString(kEngine);
    ASSERT_TRUE(engine);
    // The listing offers another engine only.
    catalogue.server().setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS11Wine8.0\n"));
    FixtureHttpServer::Reply archive;
    archive.bodyFile = archives().engine;
    catalogue.server().setReply("/custom/works.tar.7z", archive);
    catalogue.server().setReply("/custom/gone.tar.7z", FixtureHttpServer::Reply::text("gone", 404));
    const QString offline = QStringLiteral("The download source website seems to be offline. Do you have the port engine "
                                           "(WS11WineCX64Bit19.0.1) in your computer?");
    const QString unavailable = QStringLiteral("The %1.7z file isn't available. Do you want to inform an updated link?").arg(kEngine);
    int panels = 0;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) {
        ++panels;
        return QStringList(); // cancelled
    });
    struct Case
    {
        const char *name;
        QString link;
        QList<int> answers; // in order; the first button for any further question
        bool prepared;
        QStringList questions;
        int panels;
        QStringList stored;
    };
    const QList<Case> cases = {
        {"missing from the listing", QString(), {ModalResponseSecondButton}, false, {offline}, 0, {}},
        // Cancelling the panel is having no engine: nothing is asked again.
        {"a cancelled engine panel", QString(), {ModalResponseFirstButton, ModalResponseSecondButton}, false, {offline}, 1, {}},
        // A link is tried once, and its result is final.
        {"a link that works", catalogue.server().urlFor(QStringLiteral("/custom/works.tar.7z")), {}, true, {}, 0,
         {kEngine + QStringLiteral(".7z")}},
        {"a link that fails", catalogue.server().urlFor(QStringLiteral("/custom/gone.tar.7z")), {ModalResponseSecondButton},
         false, {unavailable}, 0, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
        catalogue.server().clearRequests();
        alerts.clear();
        panels = 0;
        QList<int> answers = test.answers;
        alerts.answerWith([&answers](const QRXAlertRequest &) {
            return QRXAlertAnswer{answers.isEmpty() ? ModalResponseFirstButton : answers.takeFirst()};
        });
        creator.session().setStatusDetails(QString());
        EXPECT_EQ(offTheMainThreadWithWine([&] { return creator.enginePreparation().prepareEngine(engine, test.link, QStringLiteral("Fixture Game")); }),
                  test.prepared);
        EXPECT_EQ(alerts.messages(), test.questions);
        EXPECT_EQ(panels, test.panels);
        EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), test.stored);
        if (!test.link.isEmpty()) {
            EXPECT_EQ(catalogue.server().requestsTo(QUrl(test.link).path().toUtf8()).size(), 1);
        }
        EXPECT_EQ(creator.session().statusDetails(),
                  test.link.isEmpty() ? QStringLiteral("The engine isn't available.") : QString());
    }
}

// An engine or master wrapper served over plain http from an address of this
// machine outside the loopback, as a host elsewhere would serve it.
TEST_F(PortBuildingTest, AnEngineLinkThatIsntHttpsIsRefusedUnfetched)
{
    const QString outside = FixtureHttpServer::nonLoopbackAddress();
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8 to serve from";
    FixtureHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start(0, outside));
    FixtureHttpServer::Reply archive;
    archive.bodyFile = archives().engine;
    elsewhere.setReply("/custom/engine.tar.7z", archive);
    const auto engine = NSWineskinEngine::wineskinEngineWithString(kEngine);
    ASSERT_TRUE(engine);
    // The listing offers another engine only, so the link is what is left.
    catalogue.server().setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("WS11Wine8.0\n"));
    const QString links[] = {
        elsewhere.urlFor(QStringLiteral("/custom/engine.tar.7z")),
        QStringLiteral("ftp://%1:%2/custom/engine.tar.7z").arg(outside).arg(elsewhere.port()),
    };
    for (const QString &link : links) {
        SCOPED_TRACE(link.toStdString());
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
        creator.session().setStatusDetails(QString());
        EXPECT_FALSE(offTheMainThreadWithWine(
            [&] { return creator.enginePreparation().prepareEngine(engine, link, QStringLiteral("Fixture Game")); }));
        EXPECT_EQ(creator.session().statusDetails(),
                  QStringLiteral("The address %1 isn't secure (https), so the program it leads to won't be downloaded.").arg(link));
        EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(entriesOf(NSWineskinEngine::enginesFolder()).isEmpty());
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());

    // A port whose description carries such a link ends in the Summary, which says why.
    ASSERT_TRUE(makeMasterWrapper(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion
                                      + QStringLiteral(".app"),
                                  kWrapperVersion));
    QVariantMap description = descriptionDictionary();
    description.insert(QStringLiteral("Engine Custom Link"), links[0]);
    catalogue.setDescription(json(description));
    auto run = startInstallation();
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionDestinationSelect));
    driver.pressNext(); // Install
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryText(),
              QStringLiteral("The installer encountered an error that caused the installation to fail: The address %1 "
                             "isn't secure (https), so the program it leads to won't be downloaded.")
                  .arg(links[0]));
    closeAndWait(*run);
    EXPECT_TRUE(run->result().isEmpty());
    EXPECT_TRUE(elsewhere.requests().isEmpty());
    EXPECT_TRUE(entriesOf(NSWineskinEngine::enginesFolder()).isEmpty());
}

TEST_F(PortBuildingTest, AnEngineListedOnASiteThatIsntHttpsIsRefusedUnfetched)
{
    const QString outside = FixtureHttpServer::nonLoopbackAddress();
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8 to serve from";
    FixtureHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start(0, outside));
    const QByteArray archivePath = "/Engines/" + kEngine.toUtf8() + ".tar.7z";
    elsewhere.setReply("/Engines/EngineList.txt", FixtureHttpServer::Reply::text(kEngine.toUtf8() + "\n"));
    FixtureHttpServer::Reply archive;
    archive.bodyFile = archives().engine;
    elsewhere.setReply(archivePath, archive);
    // Only the mirror offers the engine, from an address in the clear.
    catalogue.server().setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text("", 404));
    UserDefaults::setObject(elsewhere.baseUrl() + QLatin1Char('/'), ServiceSettings::kListingMirrorURL);
    creator.setCatalogueClient(useNewCatalogueClient());
    const auto engine = NSWineskinEngine::wineskinEngineWithString(kEngine);
    ASSERT_TRUE(engine);

    // The user has no other link and no engine of their own.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    EXPECT_FALSE(offTheMainThreadWithWine(
        [&] { return creator.enginePreparation().prepareEngine(engine, QString(), QStringLiteral("Fixture Game")); }));
    EXPECT_EQ(creator.session().statusDetails(),
              QStringLiteral("The address %1 isn't secure (https), so the program it leads to won't be downloaded.")
                  .arg(elsewhere.urlFor(QString::fromUtf8(archivePath))));
    EXPECT_TRUE(elsewhere.requestsTo(archivePath).isEmpty());
    EXPECT_TRUE(entriesOf(NSWineskinEngine::enginesFolder()).isEmpty());
}

TEST_F(PortBuildingTest, AMasterWrapperThatIsntServedOverHttpsIsRefusedUnfetched)
{
    const QString outside = FixtureHttpServer::nonLoopbackAddress();
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8 to serve from";
    FixtureHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start(0, outside));
    const QByteArray archivePath = "/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z";
    elsewhere.setReply("/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text(kWrapperVersion.toUtf8() + "\n"));
    FixtureHttpServer::Reply wrapper;
    wrapper.bodyFile = archives().masterWrapper;
    elsewhere.setReply(archivePath, wrapper);
    UserDefaults::setObject(elsewhere.baseUrl() + QLatin1Char('/'), ServiceSettings::kListingMirrorURL);
    creator.setCatalogueClient(useNewCatalogueClient());

    EXPECT_FALSE(offTheMainThreadWithWine([this] { return creator.masterWrapperUpdate().updateWineskin(); }));
    EXPECT_EQ(creator.session().statusDetails(),
              QStringLiteral("The address %1 isn't secure (https), so the program it leads to won't be downloaded.")
                  .arg(elsewhere.urlFor(QString::fromUtf8(archivePath))));
    EXPECT_TRUE(elsewhere.requestsTo(archivePath).isEmpty());
    EXPECT_TRUE(entriesOf(MasterWrapperUpdate::masterWrapperFolder()).isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
}

TEST_F(PortBuildingTest, AConditionalReplacementTakesOnlyANewerFile)
{
    const QDateTime served = QDateTime(QDate(2024, 5, 1), QTime(12, 0), QTimeZone::utc());
    FixtureHttpServer::Reply newer = FixtureHttpServer::Reply::text("newer");
    newer.lastModified = served;
    catalogue.server().setReply("/files/list.txt", newer);
    catalogue.server().setReply("/files/gone.txt", FixtureHttpServer::Reply::text("gone", 404));
    const QString path = TestEnvironment::makeScratchFolder(QStringLiteral("replace")) + QStringLiteral("/list.txt");
    struct Case
    {
        const char *name;
        const char *served;
        QDateTime since;
        bool replaced;
        QByteArray after;
    };
    const Case cases[] = {
        {"unchanged on the server", "/files/list.txt", served, false, "older"},
        {"newer on the server", "/files/list.txt", served.addDays(-1), true, "newer"},
        {"gone from the server", "/files/gone.txt", served.addDays(-1), false, "older"},
        // Without a date the file is simply fetched.
        {"no date", "/files/list.txt", QDateTime(), true, "newer"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(AtomicFile::writeData(path, "older"));
        const QString address = catalogue.server().urlFor(QString::fromLatin1(test.served));
        EXPECT_EQ(offTheMainThreadWithWine([&] { return creator.replaceFile(path, address, QStringLiteral("list"), test.since); }),
                  test.replaced);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), test.after);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".temp")));
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(PortBuildingTest, ABlankInThePathIsAskedAboutWhenTheWrapperCantBeBuiltElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    // Outside an installation there is no temporary folder to build in.
    const QString wrapper = destination();
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    EXPECT_EQ(offTheMainThreadWithWine(
        [&] { return creator.builder().createPortAtPath(wrapper, kEngine, QStringLiteral("Fixture Game")); }),
              nullptr);
    EXPECT_EQ(alerts.messages(),
              QStringList{QStringLiteral(
                  "The port installation should be made in a path with no special characters or spaces. With a "
                  "temporary directory, MG can create the port with a proper path and then move it to the correct "
                  "destination later. For some reason, the temporary directory isn't writable. If that port uses "
                  "certain winetricks, they might fail to install. Do you install want to proceed?")});
    EXPECT_EQ(creator.session().statusDetails(), QStringLiteral("Wrapper creation cancelled."));
    EXPECT_FALSE(QFileInfo::exists(wrapper));
    // The stores keep what they had.
    EXPECT_TRUE(QFileInfo(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app")).isDir());
    EXPECT_TRUE(QFileInfo(EnginePreparation::localPathForOfficialEngine(kEngine)).isFile());
}

TEST_F(PortBuildingTest, APortOnRemovableMediaWithABlankInItsPathIsAskedAbout)
{
    // Real removable media are mounted under /media; a folder there stands in.
    QTemporaryDir media(QStringLiteral("/media/marrowgate-test-XXXXXX"));
    if (!media.isValid())
        GTEST_SKIP() << "/media can't be written here";
    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    const QString wrapper = media.path() + QStringLiteral("/Fixture Game.app");
    ASSERT_TRUE(SystemPaths::isOnRemovableMedia(wrapper));
    const QString removable = QStringLiteral(
        "The port installation should be made in a path with no special characters or spaces. While inside the hard "
        "disk, MG can create the port in a temporary directory, and then move it to the correct destination later. The "
        "same can't be done with a port in a removable media. If that port uses certain winetricks, they might fail to "
        "install. Do you install want to proceed?");
    const QString noTemporaryFolder = QStringLiteral(
        "The port installation should be made in a path with no special characters or spaces. With a temporary "
        "directory, MG can create the port with a proper path and then move it to the correct destination later. For "
        "some reason, the temporary directory isn't writable. If that port uses certain winetricks, they might fail to "
        "install. Do you install want to proceed?");
    struct Case
    {
        const char *name;
        QList<int> answers;
        QStringList questions;
    };
    // Outside an installation there is no temporary folder either, so both are asked.
    const QList<Case> cases = {
        {"no to the first", {ModalResponseSecondButton}, {removable}},
        {"yes, then no", {ModalResponseFirstButton, ModalResponseSecondButton}, {removable, noTemporaryFolder}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        alerts.clear();
        QList<int> answers = test.answers;
        alerts.answerWith([&answers](const QRXAlertRequest &) {
            return QRXAlertAnswer{answers.isEmpty() ? ModalResponseSecondButton : answers.takeFirst()};
        });
        EXPECT_EQ(offTheMainThreadWithWine(
            [&] { return creator.builder().createPortAtPath(wrapper, kEngine, QStringLiteral("Fixture Game")); }),
                  nullptr);
        EXPECT_EQ(alerts.messages(), test.questions);
        EXPECT_EQ(creator.session().statusDetails(), QStringLiteral("Wrapper creation cancelled."));
        EXPECT_FALSE(QFileInfo::exists(wrapper));
    }
}

TEST(WrapperNaming, NamesArePlainFileNamesOfOneComponent)
{
    const QList<QPair<QString, QString>> names = {
        {QStringLiteral("Half-Life: Opposing Force"), QStringLiteral("Half-Life - Opposing Force")},
        {QStringLiteral("Tom & Jerry"), QStringLiteral("Tom and Jerry")},
        {QStringLiteral("(Beta) Game!"), QStringLiteral("Beta) Game")},
        {QStringLiteral("***"), QStringLiteral("Untitled")},
        {QString(), QStringLiteral("Untitled")},
        {QStringLiteral("."), QStringLiteral("Untitled")},
        {QStringLiteral(".."), QStringLiteral("Untitled")},
        {QStringLiteral("AC/DC Live"), QStringLiteral("AC-DC Live")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("-..-etc-passwd")},
        {QStringLiteral("Game") + QChar(0) + QStringLiteral("Two"), QStringLiteral("Game-Two")},
    };
    for (const auto &[name, expected] : names)
        EXPECT_EQ(WrapperNaming::wrapperNameForPortNamed(name), expected) << name.toStdString();

    const QList<QPair<QString, QString>> detours = {
        {QStringLiteral("/x/Half-Life & Co.app"), QStringLiteral("half-lifeandco.app")},
        {QStringLiteral("/x/My Game.app"), QStringLiteral("mygame.app")},
        {QStringLiteral("/x/(Beta) Game!.app"), QStringLiteral("beta)game.app")},
        {QStringLiteral("/x/***.app"), QStringLiteral("wrapper.app")},
    };
    for (const auto &[path, expected] : detours)
        EXPECT_EQ(WrapperNaming::detourNameForDestination(path), expected) << path.toStdString();

    for (const auto &[path, removable] : QList<QPair<QString, bool>>{{QStringLiteral("/Volumes/Disk/Game.app"), true},
                                                                     {QStringLiteral("/media/u/USB/Game.app"), true},
                                                                     {QStringLiteral("/run/media/u/USB/Game.app"), true},
                                                                     {QStringLiteral("/home/u/Applications/Game.app"), false},
                                                                     {QStringLiteral("/mediaX/Game.app"), false}})
        EXPECT_EQ(SystemPaths::isOnRemovableMedia(path), removable) << path.toStdString();
}

TEST(WrapperNaming, TheGamesFolderIsTheFirstWritableMainFolderAndTakenNamesAreSkipped)
{
    // A folder that isn't there can't be written, whoever runs the test.
    const QString locked = TestEnvironment::makeScratchFolder(QStringLiteral("gone")) + QStringLiteral("/missing/");
    const QString open = TestEnvironment::makeScratchFolder(QStringLiteral("open")) + QLatin1Char('/');
    UserDefaults::setObject(QVariantList{locked, open}, QStringLiteral("Main Folder"));
    EXPECT_EQ(WrapperCreation::defaultGamesFolder(), open);
    UserDefaults::setObject(QVariantList{locked}, QStringLiteral("Main Folder"));
    EXPECT_EQ(WrapperCreation::defaultGamesFolder(), SystemPaths::homeFolder() + QStringLiteral("/Desktop/"));
    UserDefaults::removeObjectForKey(QStringLiteral("Main Folder"));
    EXPECT_EQ(WrapperCreation::defaultGamesFolder(), SystemPaths::homeFolder() + QStringLiteral("/Desktop/"));

    UserDefaults::setObject(QVariantList{open}, QStringLiteral("Main Folder"));
    EXPECT_EQ(WrapperCreation::defaultPathForGameNamed(QStringLiteral("Game"), 0).toLocalFile(), open + QStringLiteral("Game.app"));
    QDir().mkpath(open + QStringLiteral("Game.app"));
    QFile::link(open + QStringLiteral("nowhere"), open + QStringLiteral("Game 2.app"));
    EXPECT_EQ(WrapperCreation::defaultPathForGameNamed(QStringLiteral("Game"), 0).toLocalFile(), open + QStringLiteral("Game 3.app"));
    UserDefaults::removeObjectForKey(QStringLiteral("Main Folder"));
}

namespace {

struct CancelBetweenThePartsCase
{
    const char *name;
    HeldPreparation::Point point;
    int engineDownloads;
};
const CancelBetweenThePartsCase kCancelBetweenThePartsCases[] = {
    {"after_the_master_wrapper_update", HeldPreparation::AfterUpdate, 0},
    {"before_the_engine_download", HeldPreparation::BeforeEngine, 0},
    {"after_the_engine_preparation", HeldPreparation::AfterEngine, 1},
};

class CancelBetweenThePartsOfThePreparationStopsThePartsAfterIt
    : public PortBuildingTest
    , public ::testing::WithParamInterface<CancelBetweenThePartsCase>
{
};

}

TEST_P(CancelBetweenThePartsOfThePreparationStopsThePartsAfterIt, EachCase)
{
    const CancelBetweenThePartsCase &test = GetParam();
    const QByteArray enginePath = "/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z";
    // The master wrapper is current; the engine is still to be downloaded.
    ASSERT_TRUE(makeMasterWrapper(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion
                                      + QStringLiteral(".app"),
                                  kWrapperVersion));
    catalogue.server().clearRequests();
    HeldPreparation held(test.point);
    WrapperCreation heldCreation{useNewCatalogueClient()};
    held.attachTo(heldCreation);
    WizardDriver heldDriver(heldCreation);
    InstallationRun run([&] {
        return heldCreation.installServerWsiAtUrl(Catalogue::descriptionAddress(), QStringLiteral("Fixture Game"),
                                                  QImage(), 0, QStringLiteral("Other"), false);
    });
    while (heldDriver.waitUntilIdle() && heldDriver.selected() != WrapperCreation::ActionDestinationSelect)
        heldDriver.pressNext();
    ASSERT_EQ(heldDriver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
    heldDriver.pressNext(); // Install
    ASSERT_TRUE(processEventsUntil([&] { return held.held.load(); }, kWineTimeoutMs));
    heldDriver.pressCancel();
    held.released = true;
    ASSERT_TRUE(heldDriver.waitUntilIdle(kWineTimeoutMs));
    EXPECT_EQ(heldDriver.selected(), quint64(WrapperCreation::ActionSummary));
    EXPECT_EQ(heldDriver.summaryTitle(), QStringLiteral("The installation was cancelled."));
    EXPECT_EQ(heldDriver.summaryText(), QStringLiteral("Port creation cancelled."));
    heldDriver.pressNext();
    ASSERT_TRUE(run.waitUntilFinished(kWineTimeoutMs));
    EXPECT_TRUE(run.result().isEmpty());
    EXPECT_EQ(held.portCreations.load(), 0);
    EXPECT_EQ(catalogue.server().requestsTo(enginePath).size(), test.engineDownloads);
    EXPECT_TRUE(entriesOf(SystemPaths::applicationsFolder()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(PortBuilding, CancelBetweenThePartsOfThePreparationStopsThePartsAfterIt,
                         ::testing::ValuesIn(kCancelBetweenThePartsCases),
                         [](const ::testing::TestParamInfo<CancelBetweenThePartsCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(PortBuildingTest, ADependentPortGoesIntoItsHostWhereItStands)
{
    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    // The host runs the engine the dependent port asks for already.
    const QString host = SystemPaths::applicationsFolder() + QStringLiteral("/Store Host.app");
    ASSERT_TRUE(makeMasterWrapper(host, kWrapperVersion));
    // The host's prefix, where the add-on's program is.
    ASSERT_TRUE(makePrefixFiles(host, {QStringLiteral("Game/game.exe")}));
    QDir().mkpath(host + QStringLiteral("/Contents/Frameworks/wswine.bundle"));
    ASSERT_TRUE(AtomicFile::writeText(host + QStringLiteral("/Contents/Frameworks/wswine.bundle/version"), kEngine));
    ASSERT_TRUE(AtomicFile::writeData(host + QStringLiteral("/mg_desc.json"), R"({"ID": 123})"));
    QVariantMap dependent = descriptionDictionary(QStringLiteral("Store Add-on"));
    dependent.insert(QStringLiteral("DependencyID"), 123);
    catalogue.setDescription(json(dependent));
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        return request.shouldEnablePath && request.shouldEnablePath(host) ? QStringList{host} : QStringList();
    });

    auto run = std::make_unique<InstallationRun>([this] {
        return creator.installServerWsiAtUrl(Catalogue::descriptionAddress(), QStringLiteral("Store Add-on"), QImage(), 123,
                                             QStringLiteral("Other"), false);
    });
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionDestinationSelect));
    EXPECT_FALSE(driver.nextEnabled());
    driver.pressLocation();
    ASSERT_TRUE(processEventsUntil([&] { return !creator.session().portUrl().isEmpty(); }));
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionDestinationSelect));
    ASSERT_TRUE(driver.nextEnabled());
    driver.pressNext();
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful.")) << driver.summaryText().toStdString();
    closeAndWait(*run);

    EXPECT_EQ(run->result().toLocalFile(), host);
    EXPECT_TRUE(QFileInfo(host + QStringLiteral("/Contents/MacOS/WineskinLauncher")).isFile());
    EXPECT_EQ(entriesOf(SystemPaths::applicationsFolder()), QStringList{QStringLiteral("Store Host.app")});
    EXPECT_TRUE(catalogue.server().requestsTo("/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z").isEmpty());
}

TEST(EngineArchives, AWineHQBuildIsRepackedIntoTheStoresForm)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("winehq"));
    const QString tree = folder + QStringLiteral("/tree");
    for (const char *file : {"usr/local/bin/wine", "usr/local/lib/wine/ntdll.so", "usr/local/include/windows.h",
                             "usr/local/share/man/man1/wine.1", "usr/local/share/doc/README", "usr/local/share/wine/wine.inf"})
        ASSERT_TRUE(writeExecutable(tree + QLatin1Char('/') + QLatin1String(file), "x"));
    const QString build = folder + QStringLiteral("/WS11Wine8.0.tar.gz");
    ASSERT_TRUE(MainThreadAllowance::runTool({QStringLiteral("tar"), QStringLiteral("czf"), build, QStringLiteral("usr")}, tree).succeeded());
    const QString official = folder + QStringLiteral("/WS11Wine8.0.tar.7z");

    const Result<void> repacked = EngineArchive::repackWineHQBuild(QStringLiteral("WS11Wine8.0"), build, official);
    ASSERT_TRUE(repacked) << repacked.message().toStdString();
    EXPECT_EQ(entriesOf(folder), (QStringList{QStringLiteral("WS11Wine8.0.tar.7z"), QStringLiteral("tree")}));

    const QString unpacked = TestEnvironment::makeScratchFolder(QStringLiteral("unpacked"));
    const QString bundle = EngineArchive::unpackEngineBundle(official, unpacked);
    ASSERT_EQ(bundle, unpacked + QStringLiteral("/wswine.bundle"));
    QFile version(bundle + QStringLiteral("/version"));
    ASSERT_TRUE(version.open(QIODevice::ReadOnly));
    EXPECT_EQ(version.readAll(), QByteArray("WS11Wine8.0"));
    EXPECT_TRUE(QFileInfo(bundle + QStringLiteral("/bin/wine")).isFile());
    EXPECT_TRUE(QFileInfo(bundle + QStringLiteral("/share/wine/wine.inf")).isFile());
    for (const char *gone : {"include", "share/man", "share/doc"})
        EXPECT_FALSE(QFileInfo::exists(bundle + QLatin1Char('/') + QLatin1String(gone))) << gone;

    // A build that isn't one fails, says why and leaves no archive.
    EXPECT_TRUE(AtomicFile::writeData(build, "not a tarball"));
    const Result<void> notABuild = EngineArchive::repackWineHQBuild(QStringLiteral("WS11Wine8.0"), build, official);
    EXPECT_FALSE(notABuild);
    EXPECT_FALSE(notABuild.message().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(official));

    // So does one whose folders lead elsewhere through a link: what lies
    // there keeps every file, also those the repacking removes from a bundle.
    const QString elsewhere = TestEnvironment::makeScratchFolder(QStringLiteral("elsewhere"));
    ASSERT_TRUE(writeExecutable(elsewhere + QStringLiteral("/doc/README"), "mine"));
    const QString linked = folder + QStringLiteral("/linked");
    ASSERT_TRUE(writeExecutable(linked + QStringLiteral("/usr/local/bin/wine"), "x"));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(linked + QStringLiteral("/usr/local/share"), elsewhere));
    ASSERT_TRUE(MainThreadAllowance::runTool({QStringLiteral("tar"), QStringLiteral("czf"), build, QStringLiteral("usr")}, linked).succeeded());
    const Result<void> leadingOut = EngineArchive::repackWineHQBuild(QStringLiteral("WS11Wine8.0"), build, official);
    EXPECT_FALSE(leadingOut);
    EXPECT_EQ(leadingOut.message(), QStringLiteral("The build holds links that lead outside the engine."));
    EXPECT_FALSE(QFileInfo::exists(official));
    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/doc/README")).isFile());
}
