// From a catalogue description to a wrapper with a real Wine prefix: the
// wrapper built through its own launcher with this system's Wine, and what a
// failed or cancelled preparation leaves behind.

#include "installation/tests/PortBuildingFixture.h"

#include <gtest/gtest.h>

using namespace PortBuilding;

TEST_F(PortBuildingTest, ACatalogueDescriptionBecomesAWrapperWithARealPrefix)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    catalogue.setDescription(json(descriptionOfAProgramEveryPrefixHas()));

    auto run = startInstallation();
    QString temporary;
    QList<quint64> waits;
    while (driver.waitUntilIdle(kWineTimeoutMs)) {
        const quint64 action = driver.selected();
        waits.append(action);
        if (temporary.isEmpty())
            temporary = creator.session().temporaryFolder();
        saveWizardScreenshot(driver.window(), QStringLiteral("install-%1").arg(action));
        if (action == WrapperCreation::ActionSummary)
            break;
        driver.pressNext();
        if (action == WrapperCreation::ActionDestinationSelect) {
            // A look at the wizard while the prefix is made.
            if (processEventsUntil([&] {
                    return driver.window().detailsBoxProgressIndicatorTitle()->text().startsWith(QStringLiteral("Creating"));
                }, kWineTimeoutMs))
                saveWizardScreenshot(driver.window(), QStringLiteral("install-prefix"));
        }
    }
    // The engine isn't in the store yet: the requirements say it is downloaded.
    EXPECT_EQ(waits, (QList<quint64>{0, 1, 4, 5, 8}));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful."));
    EXPECT_EQ(driver.summaryText(),
              SystemTexts::launchAfterInstallationHint(NSPathUtilities::wineskinLauncherBinForPortAtPath(destination())));
    closeAndWait(*run);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();

    const QString wrapper = destination();
    EXPECT_EQ(run->result().toLocalFile(), wrapper);
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(wrapper);
    ASSERT_FALSE(prefix.isEmpty());
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("system.reg")).isFile());
    EXPECT_TRUE(QFileInfo(NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/system32/regsvr32.exe"), wrapper))
                    .isFile());
    EXPECT_TRUE(QFileInfo(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher")).isExecutable());
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle")) & everyone,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                  | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    EXPECT_EQ(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(wrapper), kEngine);
    EXPECT_TRUE(QFileInfo(wrapper + QStringLiteral("/Contents/Resources/install.log")).isFile());
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"))
                  ->value(QStringLiteral("Try To Use GPU Info")).toInt(), 0);
    // The wrapper's switches are the numbers 0 and 1 its own settings application reads.
    const auto info = PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"));
    for (const char *key : {"Disable CPUs", "force wrapper quartz-wm", "Use XQuartz", "set max files"})
        EXPECT_EQ(info->value(QString::fromLatin1(key)).typeId(), QMetaType::Int) << key;

    // Nothing of the installation is left in the temporary folder.
    ASSERT_FALSE(temporary.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(entriesOf(SystemPaths::temporaryFolder()).filter(QStringLiteral("marrowgate-")).isEmpty());
    // The store keeps the newest master wrapper and the engine, nothing else.
    EXPECT_EQ(entriesOf(MasterWrapperUpdate::masterWrapperFolder()), QStringList{kWrapperVersion + QStringLiteral(".app")});
    EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), QStringList{kEngine + QStringLiteral(".tar.7z")});

    const auto requests = catalogue.server().requestsTo("/catalogueServerURL/api/download.php");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(QStringLiteral("id")), QStringLiteral("77"));
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(QStringLiteral("type")), QStringLiteral("Other"));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(wrapper));
}

TEST_F(PortBuildingTest, TheFirstInstallationOnAFreshHomeMakesTheFoldersItNeeds)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    catalogue.setDescription(json(descriptionOfAProgramEveryPrefixHas()));
    // Nothing of the program's folders yet: no library folders, no stores,
    // no Applications and no Desktop.
    UserDefaults::removeObjectForKey(QStringLiteral("Main Folder"));
    QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))).removeRecursively();
    QDir(SystemPaths::applicationsFolder()).removeRecursively();
    const QString desktop = SystemPaths::homeFolder() + QStringLiteral("/Desktop");
    QDir(desktop).removeRecursively();

    auto run = startInstallation();
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionDestinationSelect));
    EXPECT_EQ(creator.session().portUrl().toLocalFile(), desktop + QStringLiteral("/Fixture Game.app"));
    driver.pressNext(); // Install
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful.")) << driver.summaryText().toStdString();
    closeAndWait(*run);
    EXPECT_EQ(run->result().toLocalFile(), desktop + QStringLiteral("/Fixture Game.app"));
    EXPECT_TRUE(QFileInfo(desktop + QStringLiteral("/Fixture Game.app/Contents/MacOS/WineskinLauncher")).isFile());
    EXPECT_TRUE(QFileInfo(NSPathUtilities::winePrefixForPortAtPath(desktop + QStringLiteral("/Fixture Game.app"))
                          + QStringLiteral("system.reg")).isFile());
    QDir(desktop).removeRecursively();
}

TEST_F(PortBuildingTest, ThePrefixIsMadeWithoutADisplayAndCheckedOnceMade)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString master = MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app");
    const QString calls = TestEnvironment::makeScratchFolder(QStringLiteral("engine-calls")) + QStringLiteral("/calls.txt");
    const QByteArray record = "echo \"DISPLAY=${DISPLAY-none} WAYLAND_DISPLAY=${WAYLAND_DISPLAY-none} $*\" >> '"
                              + calls.toUtf8() + "'\n";
    // An engine that makes prefixes through this system's Wine, and one that
    // answers like Wine but makes nothing.
    const QByteArray working = "#!/bin/sh\n" + record + "exec '" + WineLocator::systemWine().toUtf8() + "' \"$@\"\n";
    const QByteArray idle = "#!/bin/sh\nif [ \"$1\" = --version ]; then echo wine-8.0; exit 0; fi\n" + record + "exit 0\n";
    // A display the user has, for windows the prefix creation must not open.
    const ScopedVariable display("DISPLAY", ":4242");
    const ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-4242");

    struct Case
    {
        const char *name;
        QByteArray wine;
        int attempt;
        bool made;
        QString message;
        bool piecesKept;
    };
    const QList<Case> cases = {
        {"a prefix made", working, 0, true, QString(), true},
        {"no prefix, an earlier try", idle, 0, false, QString(), false},
        {"no prefix, the last try", idle, WrapperCreation::WinePrefixCreationTries - 1, false,
         QStringLiteral("Wine Prefix creation failed."), true},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        QFile::remove(calls);
        ASSERT_TRUE(makeMasterWrapper(master, kWrapperVersion));
        const QString staging = TestEnvironment::makeScratchFolder(QStringLiteral("recording-engine"));
        ASSERT_TRUE(makeEngineBundle(staging + QStringLiteral("/wswine.bundle"), kEngine, 0));
        ASSERT_TRUE(writeExecutable(staging + QStringLiteral("/wswine.bundle/bin/wine"), test.wine));
        ASSERT_TRUE(packTar7z(staging, QStringLiteral("wswine.bundle"), kEngine + QStringLiteral(".tar"),
                              EnginePreparation::localPathForOfficialEngine(kEngine)));
        creator.session().setStatusDetails(QString());
        creator.session().setWinePrefixCreationTry(test.attempt);

        const QString wrapper = SystemPaths::applicationsFolder() + QStringLiteral("/FixtureGame.app");
        const std::shared_ptr<NSPortManager> port = offTheMainThreadWithWine(
            [&] { return creator.builder().createPortAtPath(wrapper, kEngine, QStringLiteral("Fixture Game")); });
        EXPECT_EQ(port != nullptr, test.made);
        EXPECT_EQ(creator.session().statusDetails(), test.message);
        // The prefix's two proofs, or nothing of the wrapper.
        EXPECT_EQ(QFileInfo(wrapper + QStringLiteral("/Contents/Resources/system.reg")).isFile(), test.made);
        EXPECT_EQ(QFileInfo(NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/system32/regsvr32.exe"),
                                                                      wrapper))
                      .isFile(),
                  test.made);
        EXPECT_EQ(QFileInfo::exists(wrapper), test.made);
        EXPECT_EQ(QFileInfo::exists(master), test.piecesKept);
        EXPECT_EQ(QFileInfo::exists(EnginePreparation::localPathForOfficialEngine(kEngine)), test.piecesKept);

        QFile file(calls);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList boots = lines.filter(QStringLiteral("wineboot"));
        EXPECT_FALSE(boots.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString &line : boots)
            EXPECT_TRUE(line.startsWith(QStringLiteral("DISPLAY=none WAYLAND_DISPLAY=none "))) << line.toStdString();
        if (port) {
            EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, 10000));
        }
    }
}

TEST_F(PortBuildingTest, ABrokenPieceInTheStoresIsFetchedAgainButAPickedEngineIsKept)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    catalogue.setDescription(json(descriptionOfAProgramEveryPrefixHas()));
    const QString master = MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app");
    const QByteArray masterPath = "/listingMirrorURL/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z";
    const QByteArray enginePath = "/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z";
    // The file the user picks, outside the store.
    const QString picked = TestEnvironment::makeScratchFolder(QStringLiteral("picked")) + QStringLiteral("/engine.tar.7z");
    ASSERT_TRUE(AtomicFile::writeData(picked, "no archive"));
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{picked}; });
    // No other link; the engine is on this computer.
    alerts.answerWith([](const QRXAlertRequest &request) {
        const bool aboutALink = request.message.contains(QStringLiteral("custom engine download link"))
                                || request.message.contains(QStringLiteral("updated link"));
        return QRXAlertAnswer{aboutALink ? ModalResponseSecondButton : ModalResponseFirstButton};
    });

    // An engine that answers like Wine but makes no prefix.
    const QString idleStaging = TestEnvironment::makeScratchFolder(QStringLiteral("idle-engine"));
    const QString idleArchive = TestEnvironment::makeScratchFolder(QStringLiteral("idle-archive")) + QLatin1Char('/')
                                + kEngine + QStringLiteral(".tar.7z");
    ASSERT_TRUE(makeEngineBundle(idleStaging + QStringLiteral("/wswine.bundle"), kEngine, 0));
    ASSERT_TRUE(writeExecutable(idleStaging + QStringLiteral("/wswine.bundle/bin/wine"),
                                "#!/bin/sh\nif [ \"$1\" = --version ]; then echo wine-8.0; fi\nexit 0\n"));
    ASSERT_TRUE(packTar7z(idleStaging, QStringLiteral("wswine.bundle"), kEngine + QStringLiteral(".tar"), idleArchive));

    enum Stocked { BrokenMasterWrapper, BrokenEngine, PickedBrokenEngine, EngineMakingNoPrefix };
    struct Case
    {
        const char *name;
        Stocked stocked;
        bool succeeds;
        int lastTry;
        int masterDownloads;
        int engineDownloads;
        QStringList enginesAfter;
        QStringList logged; // what the built wrapper's creation log tells of the failed try
    };
    const QList<Case> cases = {
        {"a master wrapper without its launcher", BrokenMasterWrapper, true, 1, 1, 0, {kEngine + QStringLiteral(".tar.7z")},
         {QStringLiteral("Try 1 failed: Framework binary missing.")}},
        {"an engine archive that isn't one", BrokenEngine, true, 1, 0, 1, {kEngine + QStringLiteral(".tar.7z")},
         {QStringLiteral("Try 1 failed: Engine extraction failed.")}},
        {"an engine that makes no prefix", EngineMakingNoPrefix, true, 1, 1, 1, {kEngine + QStringLiteral(".tar.7z")},
         {QStringLiteral("Try 1 failed: Wine Prefix creation failed.\nWineskinLauncher: Wine couldn't create the prefix")}},
        // Unavailable from the listing, so the user picks one.
        {"an engine the user picked", PickedBrokenEngine, false, WrapperCreation::WinePrefixCreationTries - 1, 0, 1,
         {kEngine + QStringLiteral(".7z")}, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        catalogue.server().clearRequests();
        switch (test.stocked) {
        case BrokenMasterWrapper:
            ASSERT_NO_FATAL_FAILURE(stockTheStore(false));
            break;
        case BrokenEngine:
            ASSERT_NO_FATAL_FAILURE(stockTheStore());
            ASSERT_TRUE(AtomicFile::writeData(EnginePreparation::localPathForOfficialEngine(kEngine), "no archive"));
            break;
        case PickedBrokenEngine:
            ASSERT_NO_FATAL_FAILURE(stockTheStore());
            QFile::remove(EnginePreparation::localPathForOfficialEngine(kEngine));
            catalogue.server().setReply(enginePath, FixtureHttpServer::Reply::text("gone", 404));
            break;
        case EngineMakingNoPrefix:
            ASSERT_NO_FATAL_FAILURE(stockTheStore());
            ASSERT_TRUE(QFile::remove(EnginePreparation::localPathForOfficialEngine(kEngine)));
            ASSERT_TRUE(QFile::copy(idleArchive, EnginePreparation::localPathForOfficialEngine(kEngine)));
            break;
        }
        auto run = startInstallation();
        ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
        EXPECT_EQ(creator.session().winePrefixCreationTry(), test.lastTry);
        EXPECT_EQ(driver.summaryTitle(), test.succeeds ? QStringLiteral("The installation was successful.")
                                                       : QStringLiteral("The installation failed."))
            << driver.summaryText().toStdString();
        if (!test.succeeds) {
            EXPECT_EQ(driver.summaryText(), QStringLiteral("The installer encountered an error that caused the "
                                                           "installation to fail: Engine extraction failed."));
        }
        closeAndWait(*run);
        EXPECT_EQ(run->result().isEmpty(), !test.succeeds);
        EXPECT_EQ(entriesOf(SystemPaths::applicationsFolder()),
                  test.succeeds ? QStringList{QStringLiteral("Fixture Game.app")} : QStringList());
        EXPECT_TRUE(QFileInfo(master + QStringLiteral("/Contents/MacOS/WineskinLauncher")).isFile());
        EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), test.enginesAfter);
        // A try more than expected tells why it failed.
        QFile creationLog(destination() + QStringLiteral("/Contents/Resources/install.log"));
        const QString logged = creationLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(creationLog.readAll()) : QString();
        // The failed tries come first; the last try's Wine log can be long.
        const std::string shown = logged.left(8000).toStdString();
        for (const QString &line : test.logged)
            EXPECT_TRUE(logged.contains(line)) << line.toStdString() << "\n---\n" << shown;
        EXPECT_EQ(catalogue.server().requestsTo(masterPath).size(), test.masterDownloads) << shown;
        EXPECT_EQ(catalogue.server().requestsTo(enginePath).size(), test.engineDownloads) << shown;
    }
    // What the user picked stays where it was.
    EXPECT_TRUE(QFileInfo(picked).isFile());
}

TEST_F(PortBuildingTest, CancelDuringThePreparationDeletesOnlyThisRunsPieces)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    const QString other = SystemPaths::applicationsFolder() + QStringLiteral("/Other Port.app");
    ASSERT_TRUE(makeMasterWrapper(other, kWrapperVersion));

    auto run = startInstallation();
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionDestinationSelect));
    const QString temporary = creator.session().temporaryFolder();
    driver.pressNext(); // Install
    // Cancel while Wine makes the prefix, in the wrapper's temporary place.
    const QString building = temporary + QStringLiteral("fixturegame.app");
    ASSERT_TRUE(processEventsUntil([&] { return NSWorkspaceWineskin::isApplicationRunning(building); }, kWineTimeoutMs));
    driver.pressCancel();
    // The wrapper is stopped and deleted off the main thread: what's left
    // is judged once the clean-up is over.
    ASSERT_TRUE(processEventsUntil([&] { return !creator.isCancelling(); }, kWineTimeoutMs));
    EXPECT_FALSE(QFileInfo::exists(building)) << alerts.messages().join(QLatin1Char('|')).toStdString() << " / "
                                               << creator.session().statusDetails().toStdString() << " / "
                                               << entriesOf(temporary).join(QLatin1Char(',')).toStdString() << " / "
                                               << entriesOf(building).join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(driver.waitUntilIdle(kWineTimeoutMs));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was cancelled."));
    EXPECT_EQ(driver.summaryText(), QStringLiteral("Port creation cancelled."));
    closeAndWait(*run);
    EXPECT_TRUE(run->result().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(destination()));
    EXPECT_FALSE(QFileInfo::exists(temporary));
    // The wrapper's Wine processes end (they may take a moment to go).
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(building); }, 10000))
        << [&] {
               QStringList lines;
               for (const RunningProcess &process : RunningProcesses::list())
                   if (NSWorkspaceWineskin::bundleOfProcess(process) == building)
                       lines << process.line() + QStringLiteral(" exe=") + process.executable + QStringLiteral(" prefix=") + process.winePrefix;
               return lines.join(QLatin1Char('\n')).toStdString();
           }();
    // What stood there before is untouched.
    EXPECT_TRUE(QFileInfo(other + QStringLiteral("/Contents/MacOS/WineskinLauncher")).isFile());
    EXPECT_TRUE(QFileInfo(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app")).isDir());
    EXPECT_TRUE(QFileInfo(EnginePreparation::localPathForOfficialEngine(kEngine)).isFile());
    EXPECT_EQ(entriesOf(SystemPaths::applicationsFolder()), QStringList{QStringLiteral("Other Port.app")});
}

TEST_F(PortBuildingTest, WordsOfADescriptionsWinetricksThatAreNoVerbsAreRefusedAndTheUsersPrefixesSurvive)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    if (CatalogueServiceFixture::debianWinetricksScript().isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    // The user's own prefix where winetricks keeps the prefixes it makes:
    // "prefix=steam annihilate" would delete it, "prefix=.." would make the
    // data folder itself a prefix.
    const QString wineprefixes = SystemPaths::dataHome() + QStringLiteral("/wineprefixes");
    const QString steam = wineprefixes + QStringLiteral("/steam");
    ASSERT_TRUE(QDir().mkpath(wineprefixes));
    ASSERT_TRUE(WineFixture::copyPrefixTo(steam));
    ASSERT_TRUE(QFileInfo(steam + QStringLiteral("/system.reg")).isFile());
    const QStringList steamFiles = entriesOf(steam);

    QVariantMap description = descriptionOfAProgramEveryPrefixHas();
    description.insert(QStringLiteral("Winetricks"),
                       QStringList{QStringLiteral("prefix=steam annihilate"), QStringLiteral("winxp"),
                                   QStringLiteral("prefix=.. win7")});
    catalogue.setDescription(json(description));

    auto run = startInstallation();
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation may have failed.")) << driver.summaryText().toStdString();
    EXPECT_EQ(driver.summaryText(),
              QStringLiteral("The installer encountered a non-critical error that may have made the port unfunctional: "
                             "The winetrick \"prefix=steam annihilate\" wasn't run, because these words aren't verbs of "
                             "the wrapper's winetricks script: \"prefix=steam\", \"annihilate\".\n"
                             "The winetrick \"prefix=.. win7\" wasn't run, because these words aren't verbs of the "
                             "wrapper's winetricks script: \"prefix=..\"."));
    closeAndWait(*run);

    EXPECT_TRUE(QFileInfo(steam + QStringLiteral("/system.reg")).isFile()) << "the user's prefix is still there";
    EXPECT_EQ(entriesOf(steam), steamFiles);
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::dataHome() + QStringLiteral("/system.reg")));
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::dataHome() + QStringLiteral("/drive_c")));
    // The rest of the port is there, the verb among its winetricks installed.
    const QString wrapper = destination();
    EXPECT_EQ(run->result().toLocalFile(), wrapper);
    EXPECT_TRUE(QFileInfo(NSPathUtilities::winePrefixForPortAtPath(wrapper) + QStringLiteral("system.reg")).isFile());
    QFile log(wrapper + QStringLiteral("/Contents/Resources/install.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString installed = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(installed.contains(QStringLiteral("WineskinLauncher: winetricks winxp ("))) << installed.toStdString();
    EXPECT_TRUE(installed.contains(QStringLiteral("winetricks ended with status 0"))) << installed.toStdString();
    EXPECT_FALSE(installed.contains(QStringLiteral("annihilate"))) << installed.toStdString();
}

TEST_F(PortBuildingTest, TheUsersInstallerInDownloadsIsReachedWhateverTheDrivesAndTheRunPathIsAskedOnce)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QVariantList onlyC{QVariantMap{{QStringLiteral("name"), QStringLiteral("C")},
                                         {QStringLiteral("typeName"), QStringLiteral("auto")},
                                         {QStringLiteral("place"), QStringLiteral("../drive_c")}}};
    const QString game = QStringLiteral("/Program Files/Test Game/game.exe");
    const QString failed = QStringLiteral("The installer \"setup_test_game.exe\" couldn't start or ended with an error.");
    struct Case
    {
        const char *what;
        std::optional<QVariantList> drives;
        bool realInstaller;
        // The answer to the question whether the installer's shortcut is the run path.
        ModalResponse runPathAnswer;
        int runPathQuestions;
        QString mainExe;
        QString summaryLine;
    };
    const QList<Case> cases = {
        // The prefix's own drives (Z: among them) stay.
        {"no drives", std::nullopt, true, ModalResponseFirstButton, 1, game, {}},
        // No drive reaches Downloads: the installer runs from a copy on C:.
        {"C: only", onlyC, true, ModalResponseFirstButton, 1, game, {}},
        // No is an answer too: the shortcut isn't offered a second time.
        {"no to the run path", std::nullopt, true, ModalResponseSecondButton, 1, {}, QStringLiteral("main EXE couldn't be found")},
        // What Wine can't start is the installer's failure, told in the Summary.
        {"no program", std::nullopt, false, ModalResponseFirstButton, 0, {}, failed},
    };
    const QString downloads = SystemPaths::downloadsFolder();
    ASSERT_TRUE(QDir().mkpath(downloads));
    const QString installer = downloads + QStringLiteral("/setup_test_game.exe");
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::applicationsFolder());
        QFile::remove(installer);
        if (test.realInstaller)
            ASSERT_TRUE(QFile::copy(QStringLiteral(MG_WINPROGRAMS_DIR) + QStringLiteral("/testinstaller.exe"), installer));
        else
            ASSERT_TRUE(AtomicFile::writeData(installer, "not a program\n"));
        alerts.clear();
        const ModalResponse answer = test.runPathAnswer;
        alerts.answerWith([answer](const QRXAlertRequest &request) {
            return QRXAlertAnswer(request.message.contains(QStringLiteral("\"Run path\"")) ? answer
                                                                                                  : ModalResponseFirstButton);
        });
        QVariantMap description = descriptionDictionary();
        description.remove(QStringLiteral("EXEs"));
        description.insert(QStringLiteral("Original Installer Needed"), true);
        description.insert(QStringLiteral("Original Installer Name"), QStringLiteral("setup_test_game.exe"));
        if (test.drives)
            description.insert(QStringLiteral("Drives"), *test.drives);
        catalogue.setDescription(json(description));

        auto run = startInstallation();
        ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
        const QStringList messages = alerts.messages();
        EXPECT_EQ(messages.filter(QStringLiteral("\"Run path\"")).size(), test.runPathQuestions)
            << messages.join(QLatin1Char('|')).toStdString();
        const QString summary = driver.summaryText();
        if (test.summaryLine.isEmpty())
            EXPECT_EQ(summary, SystemTexts::launchAfterInstallationHint(
                                   NSPathUtilities::wineskinLauncherBinForPortAtPath(destination())));
        else
            EXPECT_TRUE(summary.contains(test.summaryLine)) << summary.toStdString();
        closeAndWait(*run);

        const QString wrapper = run->result().toLocalFile();
        ASSERT_FALSE(wrapper.isEmpty());
        const QString recorded = PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist"))
                                     ->value(QStringLiteral("Program Name and Path")).toString();
        if (test.mainExe.isEmpty())
            EXPECT_NE(recorded, game);
        else
            EXPECT_EQ(recorded, test.mainExe);
        EXPECT_EQ(QFileInfo(NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:") + game, wrapper)).isFile(),
                  test.realInstaller);
        EXPECT_TRUE(QFileInfo(installer).isFile()) << "the user's installer stays where it was";
        EXPECT_TRUE(entriesOf(NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/temp"), wrapper))
                        .filter(QStringLiteral("marrowgate-installer")).isEmpty());
    }
    QFile::remove(installer);
}
