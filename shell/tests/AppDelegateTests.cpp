#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/FeedbackWindow.h"
#include "shell/NeededFolders.h"
#include "shell/PortInstallations.h"
#include "shell/PreferencesWindowOpener.h"
#include "shell/ScreenCaptureHotKeys.h"
#include "library/NSAppsFoldersList.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSHomeView.h"
#include "shell/NSPreferencesView.h"
#include "shell/NSVideoCardsWindow.h"

#include "installation/tests/WizardScreenshots.h"
#include "publishing/WrapperUploader.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/WizardDriver.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "library/NSDescriptionView.h"
#include "shell/DeveloperAccountController.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "model/ui/NSNeededResourcesWindow.h"
#include "model/ui/NSWineskinEngineBuilder.h"
#include "platform/AppInfo.h"
#include "platform/DesktopIntegration.h"
#include "platform/InstanceChannel.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXUpdater.h"
#include "platform/ui/QRXView.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "shell/MGThemeResources.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSProgressView.h"

#include "platform/QRXFilePanel.h"
#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <future>

#include <signal.h>

#include <gtest/gtest.h>

namespace {

const QStringList kWillFinishSteps = {QStringLiteral("lookForCrashLogs"), QStringLiteral("verifyNeededFolders"),
                                      QStringLiteral("verifyGamesFolder")};

const QStringList kDidFinishSteps = {
    QStringLiteral("sendApplicationLaunchEvent"),
    QStringLiteral("loginWithStoredDeveloperCredentials"),
    QStringLiteral("beginWithWindowAppearance"),
    QStringLiteral("loadAppTheme"),
    QStringLiteral("beginWithWindowAppearance"),
    QStringLiteral("loadNewsWebsite"),
    QStringLiteral("userNotificationCenterDelegate"),
    QStringLiteral("requirementChecks"),
    QStringLiteral("setInstanceEqualsToSelf"),
    QStringLiteral("reloadHomeView"),
    QStringLiteral("startHandlingUrlEvents"),
    QStringLiteral("checkIfShouldAutomaticallyCheckForUpdates"),
    QStringLiteral("checkIfFnToggleIsEnabled"),
    QStringLiteral("loadInitialLibraryTab"),
    QStringLiteral("specificDayProcedures"),
    QStringLiteral("showGoogleAnalyticsDialog"),
    QStringLiteral("disableWebSpellingCorrection"),
    QStringLiteral("touchBarCustomization"),
    QStringLiteral("observeThemeChanges"),
    QStringLiteral("observeKeyboards"),
};

// A controller whose installation's preparation makes its port and works on
// in it until it is cancelled; `madePort` tells that it has come that far.
std::shared_ptr<WrapperCreation> halfMadePortController(std::shared_ptr<std::atomic<bool>> madePort)
{
    auto creation = std::make_shared<WrapperCreation>(std::make_shared<NSMarrowgateClient>());
    WrapperCreation &controller = *creation;
    // Nothing is fetched for the master wrapper it stands in for.
    controller.masterWrapperUpdate().setUpdateHook([](const std::function<bool()> &) { return true; });
    controller.enginePreparation().setPrepareHook(
        [](const std::optional<NSWineskinEngine> &, const QString &, const QString &, const std::function<bool()> &) {
            return true;
        });
    controller.builder().setCreatePortHook(
        [madePort, &controller](const QString &path, const QString &, const QString &,
                                const std::function<std::shared_ptr<NSPortManager>()> &) {
            QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
            controller.session().rememberCreatedWrapper(path);
            *madePort = true;
            while (!controller.shouldKillPortCreation())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return std::shared_ptr<NSPortManager>();
        });
    return creation;
}

NSWineskinPortData gameDescription(const QString &engine)
{
    return *NSWineskinPortData::initWithDictionary(
        QVariantMap{{QStringLiteral("WSI Version"), QStringLiteral("2.1")},
                    {QStringLiteral("Engine"), engine},
                    {QStringLiteral("Source"), QStringLiteral("Other")},
                    {QStringLiteral("Creator"), QStringLiteral("Porter")},
                    {QStringLiteral("Creator Mail"), QStringLiteral("porter@example.test")},
                    {QStringLiteral("EXEs"),
                     QVariantList{QVariantMap{{QStringLiteral("main"), 1},
                                              {QStringLiteral("name"), QStringLiteral("Game")},
                                              {QStringLiteral("path"), QStringLiteral("\"C:/Game/game.exe\"")}}}}},
        QString(), false, false);
}

class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const QString &key : {NeededFolders::offeredGamesFolderKey, AppDelegate::useOldLibraryKey,
                                   AppDelegate::disableKeyCaptureKey, AppDelegate::spellingCorrectionKey,
                                   QStringLiteral("catalogueServerURL"), QRXUpdater::automaticChecksKey})
            UserDefaults::removeObjectForKey(key);
        QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))).removeRecursively();
        QDir(SystemPaths::applicationSupportFolder(AppInfo::applicationName())).removeRecursively();
        QDir(SystemPaths::winetricksCacheFolder()).removeRecursively();
        QDir(SystemPaths::gamesFolder()).removeRecursively();
        QDir(SystemPaths::crashReportsFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::applicationsFolder());
        QFile::remove(DesktopIntegration::desktopEntryPath());
        catalogueClient = useNewCatalogueClient();
        // This day was counted and the analytics notice shown at an earlier
        // start: their alerts are another test's.
        UserDefaults::setObject(QDateTime::currentDateTime(), UserDefaultsKeys::lastRunningDay);
        UserDefaults::setObject(0, UserDefaultsKeys::disableGoogleAnalyticsAPI);
        recorder.rule = [this](const QRXAlertRequest &) { return QRXAlertAnswer{answer}; };
    }

    // The start's checks that run on queues of their own have ended.
    static bool backgroundChecksEnded(const AppDelegate &delegate)
    {
        return delegate.startChecks().hasFinishedCrashLogCheck() && delegate.startChecks().hasFinishedDayProcedures();
    }

    std::unique_ptr<AppDelegate> makeDelegate(const QStringList &arguments = {QStringLiteral("/usr/bin/marrowgate")})
    {
        auto delegate = std::make_unique<AppDelegate>(arguments, catalogueClient);
        delegate->setStepRecorder([this](const QString &step) { steps.append(step); });
        return delegate;
    }

    // Both phases, with the games folder already offered so that no question interrupts them.
    void launch(AppDelegate &delegate)
    {
        UserDefaults::setObject(1, NeededFolders::offeredGamesFolderKey);
        delegate.applicationWillFinishLaunching();
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(processEventsUntil([&] { return delegate.willStartAutomaticInstallation() ? delegate.startChecks().hasFinishedCrashLogCheck() : backgroundChecksEnded(delegate); }));
    }

    // The delegate's client, wired to the model's questions too.
    std::shared_ptr<NSMarrowgateClient> catalogueClient;
    QStringList steps;
    AlertRecorder recorder;
    QList<QRXAlertRequest> &alerts = recorder.requests;
    int answer = ModalResponseFirstButton;
};

} // namespace

TEST_F(AppDelegateTest, StartUpRunsItsStepsInOrder)
{
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_EQ(steps, kWillFinishSteps + kDidFinishSteps);

    EXPECT_EQ(NSProgressView::sharedInstance(), delegate->window()->progressView());
    // The home tab is composed from the first-run blocks.
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Home Size")), QStringLiteral("2-4"));
    EXPECT_EQ(UserDefaults::arrayForKey(QStringLiteral("Home Components")).size(), 3);
    EXPECT_EQ(delegate->window()->homeView()->blockViews().size(), 3);
    EXPECT_EQ(delegate->preferences()->preferencesWindow()->homePreferencesTable()->homeView(), delegate->window()->homeView());
    EXPECT_EQ(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()),
              (QList<int>{HIDUsageKeyboard, HIDUsageKeypad}));
    EXPECT_FALSE(UserDefaults::boolForKey(AppDelegate::spellingCorrectionKey, true));
    EXPECT_TRUE(UserDefaults::hasKey(AppDelegate::spellingCorrectionKey));
    EXPECT_TRUE(QRXUpdater::sharedUpdater().automaticallyChecksForUpdates());
    // No news page can be shown without a news address: the library opens instead.
    EXPECT_EQ(delegate->window()->mainTabView()->currentIndex(), int(MainWindow::LibraryTab));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return delegate->startChecks().hasFinishedRequirementChecks(); }));
}

// Notes how many steps had begun when the window's first paint came.
class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget *window, const QStringList &steps) : m_window(window), m_steps(steps)
    {
        window->installEventFilter(this);
    }
    qsizetype stepsAtFirstPaint = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && stepsAtFirstPaint < 0)
            stepsAtFirstPaint = m_steps.size();
        return false;
    }

private:
    QWidget *m_window;
    const QStringList &m_steps;
};

// A window on its way to the screen is painted themed and with its tab before
// the steps that change nothing in it, which follow the paint in their order.
TEST_F(AppDelegateTest, TheStepsTheFirstWindowDoesNotShowFollowItsFirstPaint)
{
    auto delegate = makeDelegate();
    UserDefaults::setObject(1, NeededFolders::offeredGamesFolderKey);
    delegate->applicationWillFinishLaunching();
    FirstPaintWatcher paint(delegate->window(), steps);
    delegate->window()->show();
    delegate->applicationDidFinishLaunching();

    const QStringList shownSteps = kDidFinishSteps.mid(0, kDidFinishSteps.indexOf(QStringLiteral("reloadHomeView")));
    EXPECT_EQ(steps, kWillFinishSteps + shownSteps);
    EXPECT_FALSE(delegate->window()->windowView()->backgroundImage().isNull());
    EXPECT_EQ(delegate->window()->mainTabView()->currentIndex(), int(MainWindow::LibraryTab));
    EXPECT_EQ(NSProgressView::sharedInstance(), delegate->window()->progressView());
    EXPECT_FALSE(delegate->documents()->isHandlingUrlEvents());
    EXPECT_FALSE(delegate->hasFinishedLaunching());
    // Neither the home page, which the window doesn't open on, nor the
    // feedback window are made for the first paint.
    EXPECT_TRUE(delegate->window()->homeView()->blockViews().isEmpty());
    EXPECT_TRUE(delegate->window()->findChildren<FeedbackWindow *>().isEmpty());
    const auto homeTables = [] {
        qsizetype tables = 0;
        for (QWidget *widget : QApplication::allWidgets())
            tables += qobject_cast<NSHomePreferencesTableView *>(widget) ? 1 : 0;
        return tables;
    };
    EXPECT_EQ(homeTables(), 0);

    int finished = 0;
    QObject::connect(delegate.get(), &AppDelegate::launchFinished, [&] { ++finished; });
    ASSERT_TRUE(processEventsUntil([&] { return delegate->hasFinishedLaunching(); }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(paint.stepsAtFirstPaint, (kWillFinishSteps + shownSteps).size());
    EXPECT_EQ(steps, kWillFinishSteps + kDidFinishSteps);
    EXPECT_TRUE(delegate->documents()->isHandlingUrlEvents());
    EXPECT_EQ(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()),
              (QList<int>{HIDUsageKeyboard, HIDUsageKeypad}));
    EXPECT_TRUE(processEventsUntil([&] { return backgroundChecksEnded(*delegate); }));
    // The window opens with the grid: the classic list and the port pages
    // are made when first shown.
    EXPECT_TRUE(delegate->window()->findChildren<NSLibraryListView *>().isEmpty());
    EXPECT_TRUE(delegate->window()->findChildren<NSDescriptionView *>().isEmpty());
    // Once the start has ended the home tab's button opens the page composed
    // from the first-run blocks, and the feedback window is there to be shown.
    EXPECT_EQ(delegate->window()->findChildren<FeedbackWindow *>().size(), 1);
    EXPECT_EQ(homeTables(), 1);
    QAbstractButton *home = nullptr;
    for (QAbstractButton *button : delegate->window()->tabManager()->toolbarButtons())
        if (TabsManager::tagOfButton(button) == MainWindow::HomeTab)
            home = button;
    ASSERT_NE(home, nullptr);
    home->click();
    EXPECT_EQ(delegate->window()->mainTabView()->currentIndex(), int(MainWindow::HomeTab));
    EXPECT_EQ(delegate->window()->homeView()->blockViews().size(), 3);
}

// The desktop's databases are read again by tools that may take their time
// (here one that hangs until the test ends it): the start goes on, and the
// main loop with it, while they run.
TEST_F(AppDelegateTest, TheDesktopDatabasesAreUpdatedOffTheMainThread)
{
    const QString bin = TestEnvironment::makeScratchFolder(QStringLiteral("database-tools"));
    const QByteArray record = bin.toUtf8() + "/";
    ASSERT_TRUE(AtomicFile::writeData(bin + QStringLiteral("/update-mime-database"),
                                      "#!/bin/sh\necho \"$@\" > '" + record + "mime-args'\necho $$ > '" + record
                                          + "mime-pid'\nexec sleep 5\n"));
    ASSERT_TRUE(AtomicFile::writeData(bin + QStringLiteral("/update-desktop-database"),
                                      "#!/bin/sh\necho \"$@\" > '" + record + "desktop-args'\n"));
    for (const QString &tool : {QStringLiteral("update-mime-database"), QStringLiteral("update-desktop-database")})
        ASSERT_TRUE(QFile::setPermissions(bin + QLatin1Char('/') + tool, QFile::ReadOwner | QFile::ExeOwner));
    ScopedVariable path("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));
    QFile::remove(DesktopIntegration::mimePackagePath());
    auto delegate = makeDelegate();

    MainLoopGapMeter meter;
    delegate->documents()->startHandlingUrlEvents();
    QFile pidFile(bin + QStringLiteral("/mime-pid"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 10000));
    const int ticksAtHang = meter.ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAtHang + 10; }, 10000));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t tool = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(tool, 0);
    ::kill(tool, SIGTERM);
    const auto recorded = [&](const QString &name) {
        QFile file(bin + QLatin1Char('/') + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(QStringLiteral("desktop-args")).isEmpty(); }, 10000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_EQ(recorded(QStringLiteral("mime-args")), SystemPaths::dataHome() + QStringLiteral("/mime"));
    EXPECT_EQ(recorded(QStringLiteral("desktop-args")), SystemPaths::dataHome() + QStringLiteral("/applications"));
    EXPECT_TRUE(QFileInfo::exists(DesktopIntegration::desktopEntryPath()));
    EXPECT_TRUE(QFileInfo::exists(DesktopIntegration::mimePackagePath()));
    delegate->documents()->stopHandlingUrlEvents();
}

TEST_F(AppDelegateTest, APortDescriptionAmongTheArgumentsSkipsTheRestOfTheStart)
{
    for (const QString &name : {QStringLiteral("/tmp/Game.wsi"), QStringLiteral("/tmp/Game.wsi2")}) {
        steps.clear();
        QString installed;
        auto delegate = makeDelegate({QStringLiteral("/usr/bin/marrowgate"), name});
        delegate->setAutomaticInstaller([&](const QString &path) { installed = path; });
        launch(*delegate);
        EXPECT_EQ(steps, kWillFinishSteps + QStringList{QStringLiteral("automaticInstallation")}) << name.toStdString();
        EXPECT_EQ(installed, name);
        EXPECT_TRUE(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()).isEmpty());
        EXPECT_FALSE(UserDefaults::hasKey(AppDelegate::spellingCorrectionKey));
        // The first phase's folders are there; nothing of the second phase is.
        for (const QString &folder : NeededFolders::neededFolders())
            EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        EXPECT_FALSE(delegate->documents()->isHandlingUrlEvents());
        EXPECT_FALSE(QFileInfo::exists(DesktopIntegration::desktopEntryPath()));
        EXPECT_TRUE(delegate->window()->windowView()->backgroundImage().isNull());
        EXPECT_FALSE(UserDefaults::hasKey(AppDelegate::useOldLibraryKey));
    }

    // The extension is compared as it is written, and only the first argument counts.
    for (const QStringList &arguments : {QStringList{QStringLiteral("/usr/bin/marrowgate"), QStringLiteral("/tmp/Game.WSI")},
                                         QStringList{QStringLiteral("/usr/bin/marrowgate"), QStringLiteral("-x"), QStringLiteral("/tmp/Game.wsi")}}) {
        auto delegate = makeDelegate(arguments);
        EXPECT_FALSE(delegate->willStartAutomaticInstallation()) << arguments.join(' ').toStdString();
    }
}

TEST_F(AppDelegateTest, KeyCaptureCanBeTurnedOff)
{
    UserDefaults::setObject(true, AppDelegate::disableKeyCaptureKey);
    auto delegate = makeDelegate();
    launch(*delegate);
    EXPECT_FALSE(steps.contains(QStringLiteral("observeKeyboards")));
    EXPECT_TRUE(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()).isEmpty());
    UserDefaults::removeObjectForKey(AppDelegate::disableKeyCaptureKey);
}

TEST_F(AppDelegateTest, TheSupportFoldersAreMadeInTheHomeFolder)
{
    const QString home = TestEnvironment::current()->home();
    const QStringList folders = NeededFolders::neededFolders();
    ASSERT_EQ(folders.size(), 10);
    for (const QString &folder : folders)
        EXPECT_TRUE(folder.startsWith(home)) << folder.toStdString();
    // The library's own folder, where new ports go and from which they may be removed.
    EXPECT_TRUE(folders.contains(SystemPaths::applicationsFolder()));
    EXPECT_TRUE(folders.contains(SystemPaths::applicationSupportFolder(QStringLiteral("Marrowgate/Joysticks"))));
    EXPECT_TRUE(folders.contains(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin/EngineBase"))));

    NeededFolders::verifyNeededFolders();
    for (const QString &folder : folders)
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // Folders that exist are left as they are.
    const QString marker = folders.last() + QStringLiteral("/JoystickNames.plist");
    ASSERT_TRUE(QFile(marker).open(QIODevice::WriteOnly));
    NeededFolders::verifyNeededFolders();
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(AppDelegateTest, TheGamesFolderIsOfferedOnce)
{
    struct Case
    {
        const char *name;
        int answer;
        bool created;
        bool freshHome; // not even the folder that holds it is there
    };
    for (const Case &c : {Case{"accepted", ModalResponseFirstButton, true, false},
                          Case{"accepted on a fresh home", ModalResponseFirstButton, true, true},
                          Case{"declined", ModalResponseSecondButton, false, false}}) {
        UserDefaults::removeObjectForKey(NeededFolders::offeredGamesFolderKey);
        QDir(SystemPaths::gamesFolder()).removeRecursively();
        if (c.freshHome)
            QDir(SystemPaths::applicationsFolder()).removeRecursively();
        else
            QDir().mkpath(SystemPaths::applicationsFolder());
        alerts.clear();
        answer = c.answer;
        NeededFolders::verifyGamesFolder();
        ASSERT_EQ(alerts.size(), 1) << c.name;
        EXPECT_EQ(alerts[0].message, QStringLiteral("Games folder"));
        EXPECT_TRUE(alerts[0].informativeText.startsWith(QStringLiteral("Do you want to create a games folder")));
        EXPECT_EQ(alerts[0].informativeText, SystemTexts::gamesFolderQuestion());
        EXPECT_EQ(alerts[0].buttons.first(), QStringLiteral("Yes"));
        EXPECT_EQ(QFileInfo(SystemPaths::gamesFolder()).isDir(), c.created) << c.name;
        EXPECT_EQ(UserDefaults::integerForKey(NeededFolders::offeredGamesFolderKey, 0), 1) << c.name;

        // Asked once, whatever the answer.
        NeededFolders::verifyGamesFolder();
        EXPECT_EQ(alerts.size(), 1) << c.name;
    }

    // A folder that is already there is never asked about.
    UserDefaults::removeObjectForKey(NeededFolders::offeredGamesFolderKey);
    QDir().mkpath(SystemPaths::gamesFolder());
    alerts.clear();
    NeededFolders::verifyGamesFolder();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(UserDefaults::integerForKey(NeededFolders::offeredGamesFolderKey, 0), 1);
}

TEST_F(AppDelegateTest, TheClassicLibraryIsChosenOnlyWhenStored)
{
    auto delegate = makeDelegate();
    NSLibraryTabView *library = delegate->window()->libraryTabSelector();
    const int loaded = library->currentIndex();

    delegate->loadInitialLibraryTab();
    EXPECT_TRUE(UserDefaults::hasKey(AppDelegate::useOldLibraryKey));
    EXPECT_FALSE(UserDefaults::boolForKey(AppDelegate::useOldLibraryKey, true));
    EXPECT_EQ(library->currentIndex(), loaded);

    delegate->loadInitialLibraryTab(); // stored NO: nothing selected
    EXPECT_EQ(library->currentIndex(), loaded);

    UserDefaults::setObject(true, AppDelegate::useOldLibraryKey);
    delegate->loadInitialLibraryTab();
    EXPECT_EQ(library->currentIndex(), 0);
}

TEST_F(AppDelegateTest, TheThemeDressesTheWindowAndThePortPageButtons)
{
    auto delegate = makeDelegate();
    delegate->loadAppTheme();
    EXPECT_FALSE(delegate->window()->windowView()->backgroundImage().isNull());
    NSLibraryTabView *library = delegate->window()->libraryTabSelector();
    const QVariantMap properties = MGThemeResources::themeProperties();
    for (NSColoredButton *button : {library->actionButton(), library->trailerButton(),
                                    library->collectionActionButton(), library->collectionTrailerButton()}) {
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->textColor().isValid());
    }
    EXPECT_FALSE(library->collectionBottomButton()->icon().isNull());
    EXPECT_TRUE(library->collectionBottomButton()->textColor().isValid());
}

TEST_F(AppDelegateTest, QuittingDuringAnInstallationAsksFirst)
{
    auto delegate = makeDelegate();
    auto creator = std::make_shared<WrapperCreation>(catalogueClient);
    delegate->installations()->setCreator(creator);
    int terminations = 0;
    QObject::connect(delegate.get(), &AppDelegate::terminationRequested, [&] { ++terminations; });

    // The program's Quit command: in its menu, on Ctrl+Q.
    QAction *quit = nullptr;
    for (QAction *menu : delegate->window()->menuBar()->actions()) {
        for (QAction *item : menu->menu()->actions()) {
            if (item->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
                quit = item;
        }
    }
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Marrowgate"));
    EXPECT_EQ(quit->shortcutContext(), Qt::ApplicationShortcut);
    delegate->window()->show();
    saveWizardScreenshot(*delegate->window(), QStringLiteral("main-window-with-menu"));

    quit->trigger();
    EXPECT_EQ(terminations, 1) << "nothing installing: quits at once";
    EXPECT_TRUE(alerts.isEmpty());

    creator->session().setCreatingPort(true);
    answer = ModalResponseSecondButton;
    quit->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].kind, QRXAlertRequest::Boolean);
    EXPECT_EQ(alerts[0].alertType, int(AlertTypeWarning));
    EXPECT_EQ(alerts[0].message, QStringLiteral("Marrowgate is installing a port at the moment. Do you really want to close it?"));
    EXPECT_EQ(terminations, 1) << "No keeps the program running";

    answer = ModalResponseFirstButton;
    quit->trigger();
    EXPECT_EQ(terminations, 2);
}

TEST_F(AppDelegateTest, YesToQuittingDuringAnInstallationCancelsItAndQuits)
{
    const QString engine = QStringLiteral("WS11WineCX64Bit19.0.1");
    const QString archive = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engine + QStringLiteral(".tar.7z");
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    ASSERT_TRUE(AtomicFile::writeData(archive, "archive"));
    const QString games = TestEnvironment::makeScratchFolder(QStringLiteral("games")) + QLatin1Char('/');
    UserDefaults::setObject(QVariantList{games}, QStringLiteral("Main Folder"));
    // A port that stood there before: the new one takes the next free name.
    const QString earlier = games + QStringLiteral("Game.app");
    QDir().mkpath(earlier + QStringLiteral("/Contents/MacOS"));

    auto delegate = makeDelegate();
    auto madePort = std::make_shared<std::atomic<bool>>(false);
    auto creator = halfMadePortController(madePort);
    delegate->installations()->setCreator(creator);
    delegate->window()->show();
    WizardDriver driver(*creator);
    InstallationRun run([&] {
        const NSWineskinPortData description = gameDescription(engine);
        return creator->buildPortWithName(QStringLiteral("Game"), QImage(), 0, QStringLiteral("Other"), description,
                                          QUrl(), false);
    });
    while (driver.waitUntilIdle() && driver.selected() != WrapperCreation::ActionDestinationSelect)
        driver.pressNext();
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
    const QString halfMade = creator->session().portUrl().toLocalFile();
    ASSERT_EQ(halfMade, games + QStringLiteral("Game 2.app"));
    driver.pressNext(); // Install
    ASSERT_TRUE(processEventsUntil([&] { return madePort->load(); }));
    const QString question = QStringLiteral("Marrowgate is installing a port at the moment. Do you really want to close it?");

    // No: nothing changes.
    answer = ModalResponseSecondButton;
    QTest::keyClick(delegate->window(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(recorder.messages(), QStringList{question});
    EXPECT_TRUE(creator->session().isCreatingPort());
    EXPECT_TRUE(driver.window().isVisible());
    EXPECT_TRUE(QFileInfo(halfMade).isDir());

    // Yes: the application's own loop ends, which an open wizard would refuse.
    answer = ModalResponseFirstButton;
    auto ended = std::make_shared<bool>(false);
    QObject::connect(delegate.get(), &AppDelegate::terminationRequested, qApp, [ended] {
        QCoreApplication::quit();
        // A refused quit leaves the loop running: it ends with a failure.
        QMetaObject::invokeMethod(qApp, [ended] {
            if (!*ended)
                QCoreApplication::exit(1);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    QTimer::singleShot(0, delegate->window(), [&] {
        QTest::keyClick(delegate->window(), Qt::Key_Q, Qt::ControlModifier);
    });
    const int code = QCoreApplication::exec();
    *ended = true;
    // The windows the quit closed asked for a quit of their own, which would
    // end the later tests' event loops; what the end of the loop left to run
    // on the main thread runs now.
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    QCoreApplication::processEvents();
    EXPECT_EQ(code, 0) << "the quit was refused";
    EXPECT_EQ(recorder.messages(), QStringList(2, question)) << "only the quit's question";
    EXPECT_FALSE(creator->session().isCreatingPort());
    ASSERT_TRUE(run.waitUntilFinished());
    EXPECT_TRUE(run.result().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(halfMade));
    EXPECT_TRUE(QFileInfo(earlier + QStringLiteral("/Contents/MacOS")).isDir());
    QFile::remove(archive);
}

TEST_F(AppDelegateTest, QuittingDuringTheInstallationOfADescriptionGivenAtLaunchAsksFirst)
{
    auto delegate = makeDelegate();
    auto automatic = std::make_shared<WrapperCreation>(catalogueClient);
    delegate->installations()->setAutomaticCreator(automatic);
    int terminations = 0;
    QObject::connect(delegate.get(), &AppDelegate::terminationRequested, [&] { ++terminations; });

    automatic->session().setCreatingPort(true);
    answer = ModalResponseSecondButton;
    delegate->closeSafely();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Marrowgate is installing a port at the moment. Do you really want to close it?"));
    EXPECT_EQ(terminations, 0) << "No keeps the installation of the launch's description running";

    automatic->session().setCreatingPort(false);
    delegate->closeSafely();
    EXPECT_EQ(terminations, 1);
}

TEST_F(AppDelegateTest, AnEarlyQuitLeavesTheFnKeysAlone)
{
    auto delegate = makeDelegate();
    delegate->applicationWillTerminate();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("sendApplicationTerminateEvent"), QStringLiteral("stopObservingDevices"),
                                  QStringLiteral("stopHandlingUrlEvents")}));
}

TEST_F(AppDelegateTest, TerminationStopsKeyboardObservationAndRestoresAMeasuredFnState)
{
    auto delegate = makeDelegate();
    launch(*delegate);
    ASSERT_TRUE(processEventsUntil([&] { return delegate->fnKeys().hasMeasured(); }));
    steps.clear();
    delegate->applicationWillTerminate();
    EXPECT_EQ(steps, (QStringList{QStringLiteral("sendApplicationTerminateEvent"), QStringLiteral("stopObservingDevices"),
                                  QStringLiteral("restoreFnKeyState"), QStringLiteral("stopHandlingUrlEvents")}));
    EXPECT_TRUE(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()).isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return delegate->startChecks().hasFinishedRequirementChecks(); }));
}

class AppDelegateServerTest : public AppDelegateTest
{
protected:
    void SetUp() override
    {
        AppDelegateTest::SetUp();
        ASSERT_TRUE(server.start());
    }
    void useServer() { UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL")); }

    FixtureHttpServer server;
};

TEST_F(AppDelegateServerTest, TheStartUpLeavesEachStepsMarksPhaseByPhase)
{
    useServer();
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text("{}"));
    server.setReply("/collect", FixtureHttpServer::Reply::text(""));
    UserDefaults::setObject(server.urlFor(QStringLiteral("/collect")), QStringLiteral("analyticsCollectURL"));
    const NSGoogleAnalytics analytics([] {
        return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{{QStringLiteral("name"), QStringLiteral("Test GPU")},
                                                                    {QStringLiteral("type"), QStringLiteral("NVIDIA")}}));
    });
    const auto allFoldersMade = [] {
        for (const QString &folder : NeededFolders::neededFolders()) {
            if (!QFileInfo(folder).isDir())
                return false;
        }
        return true;
    };
    const auto launchHits = [this] {
        int count = 0;
        for (const auto &request : server.requestsTo("/collect"))
            count += FixtureHttpServer::formFields(request.body).value(QStringLiteral("sc")) == QStringLiteral("start");
        return count;
    };
    // Whatever reaches the server comes after the folders of the first phase.
    std::atomic<int> requestsBeforeTheFolders{0};
    server.setHandler([&](const FixtureHttpServer::Request &) -> std::optional<FixtureHttpServer::Reply> {
        if (!allFoldersMade())
            ++requestsBeforeTheFolders;
        return std::nullopt;
    });

    // First phase: the folders, then the games folder's question, and
    // nothing of the second phase yet.
    bool foldersMadeAtTheQuestion = false;
    qsizetype requestsAtTheQuestion = -1;
    recorder.rule = [&](const QRXAlertRequest &request) {
        if (request.message == QStringLiteral("Games folder")) {
            foldersMadeAtTheQuestion = allFoldersMade();
            requestsAtTheQuestion = server.requests().size();
        }
        return QRXAlertAnswer{ModalResponseSecondButton};
    };
    auto delegate = makeDelegate();
    delegate->setAnalytics(analytics);
    delegate->applicationWillFinishLaunching();
    EXPECT_TRUE(foldersMadeAtTheQuestion);
    EXPECT_EQ(requestsAtTheQuestion, 0);
    EXPECT_TRUE(allFoldersMade());
    EXPECT_EQ(UserDefaults::integerForKey(NeededFolders::offeredGamesFolderKey, 0), 1);
    EXPECT_FALSE(delegate->documents()->isHandlingUrlEvents());
    EXPECT_FALSE(QFileInfo::exists(DesktopIntegration::desktopEntryPath()));
    EXPECT_TRUE(delegate->window()->windowView()->backgroundImage().isNull());
    EXPECT_FALSE(UserDefaults::hasKey(AppDelegate::useOldLibraryKey));

    // Second phase: the launch hit and the requirements document reach the
    // server, the window is themed, the panel registered, links taken, the
    // defaults written and the keyboards observed.
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(delegate->window()->windowView()->backgroundImage().isNull());
    EXPECT_EQ(delegate->window()->mainTabView()->currentIndex(), int(MainWindow::LibraryTab));
    EXPECT_EQ(NSProgressView::sharedInstance(), delegate->window()->progressView());
    EXPECT_TRUE(delegate->documents()->isHandlingUrlEvents());
    EXPECT_TRUE(QFileInfo::exists(DesktopIntegration::desktopEntryPath()));
    EXPECT_TRUE(UserDefaults::hasKey(AppDelegate::useOldLibraryKey));
    EXPECT_TRUE(UserDefaults::hasKey(AppDelegate::spellingCorrectionKey));
    EXPECT_EQ(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate->hotKeys()),
              (QList<int>{HIDUsageKeyboard, HIDUsageKeypad}));
    EXPECT_TRUE(processEventsUntil([&] { return launchHits() == 1; }));
    EXPECT_TRUE(processEventsUntil([&] { return server.requestsTo("/api/mgRequirements.json").size() == 1; }));
    EXPECT_TRUE(processEventsUntil([&] { return delegate->fnKeys().hasMeasured() && delegate->startChecks().hasFinishedRequirementChecks(); }));
    EXPECT_TRUE(processEventsUntil([&] { return backgroundChecksEnded(*delegate); }));
    EXPECT_EQ(requestsBeforeTheFolders.load(), 0);
    EXPECT_EQ(recorder.messages(), QStringList{QStringLiteral("Games folder")});

    // What a later start hands over is taken now (from another thread: this
    // one answers it).
    std::future<bool> handedOver = std::async(std::launch::async, [] { return InstanceChannel::sendToRunningInstance({}, 5000); });
    EXPECT_TRUE(processEventsUntil([&] { return handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(handedOver.get());

    delegate->documents()->stopHandlingUrlEvents();
    UserDefaults::removeObjectForKey(QStringLiteral("analyticsCollectURL"));
}

TEST_F(AppDelegateServerTest, ASlowServerDoesNotHoldTheStartBack)
{
    const QByteArray document = QStringLiteral(R"({"Marrowgate::BrokenVersions": ["%1"]})").arg(AppInfo::version()).toUtf8();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    server.setHandler([released, document](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path != "/api/mgRequirements.json")
            return std::nullopt;
        released.wait();
        return FixtureHttpServer::Reply::text(document);
    });
    useServer();

    auto delegate = makeDelegate();
    launch(*delegate);
    // The start is over and usable while the server still hasn't answered.
    EXPECT_EQ(steps, kWillFinishSteps + kDidFinishSteps);
    EXPECT_EQ(NSProgressView::sharedInstance(), delegate->window()->progressView());
    EXPECT_FALSE(delegate->startChecks().hasFinishedRequirementChecks());
    EXPECT_TRUE(alerts.isEmpty());

    answer = ModalResponseSecondButton;
    release.set_value();
    ASSERT_TRUE(processEventsUntil([&] { return delegate->startChecks().hasFinishedRequirementChecks(); }));
    // Our own version is listed as broken: the update dialog comes, later.
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_TRUE(alerts[0].informativeText.startsWith(QStringLiteral("Your Marrowgate version was labeled has broken.")));
    EXPECT_EQ(server.requestsTo("/api/mgRequirements.json").size(), 1);
}

TEST_F(AppDelegateServerTest, AServerThatIsDownOrUnsetLetsEveryCheckPass)
{
    for (const char *situation : {"refusing connections", "unset"}) {
        catalogueClient = useNewCatalogueClient();
        if (std::string(situation) == "unset") {
            UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
        } else {
            useServer();
            server.stop();
        }
        steps.clear();
        auto delegate = makeDelegate();
        launch(*delegate);
        EXPECT_EQ(steps, kWillFinishSteps + kDidFinishSteps) << situation;
        ASSERT_TRUE(processEventsUntil([&] { return delegate->startChecks().hasFinishedRequirementChecks(); })) << situation;
        EXPECT_TRUE(alerts.isEmpty()) << situation;
    }
}

TEST_F(AppDelegateServerTest, ATooNewSystemAndAnOutdatedProgramAreTold)
{
    server.setReply("/api/mgRequirements.json",
                    FixtureHttpServer::Reply::text(R"({"Marrowgate": "999.0", "Marrowgate::macOS::minimumIncompatibleVersion": "10.13"})"));
    useServer();
    answer = ModalResponseSecondButton;
    const QString tooNew = QStringLiteral("Marrowgate is incompatible with your macOS version. You should be using a macOS "
                                          "version lower than 10.13. You need to downgrade to an older version or the "
                                          "Marrowgate will not work properly.");
    struct Case
    {
        const char *what;
        QString simulatedVersion;
        QStringList messages;
    };
    const Case cases[] = {
#ifndef Q_OS_MACOS
        // The stand-in version this system answers is no macOS of the user's.
        {"no macOS", QString(), {QStringLiteral("Outdated Marrowgate")}},
#endif
        {"macOS 10.14", QStringLiteral("10.14"), {tooNew, QStringLiteral("Outdated Marrowgate")}},
    };
    for (const Case &c : cases) {
        catalogueClient = useNewCatalogueClient();
        alerts.clear();
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(c.simulatedVersion);
        auto delegate = makeDelegate();
        launch(*delegate);
        ASSERT_TRUE(processEventsUntil([&] { return delegate->startChecks().hasFinishedRequirementChecks(); })) << c.what;
        QStringList messages;
        for (const auto &alert : alerts)
            messages.append(alert.message);
        EXPECT_EQ(messages.join(QStringLiteral(" | ")), c.messages.join(QStringLiteral(" | "))) << c.what;
        ASSERT_FALSE(alerts.isEmpty()) << c.what;
        EXPECT_TRUE(alerts.back().informativeText.startsWith(QStringLiteral("Your Marrowgate version is too outdated")))
            << c.what;
    }
}

TEST_F(AppDelegateTest, ThePreferencesCommandOpensThePreferencesWindow)
{
    auto delegate = makeDelegate();
    // Made by the command, not by the start.
    EXPECT_TRUE(delegate->window()->findChildren<NSPreferencesView *>().isEmpty());
    delegate->window()->preferencesAction()->trigger();
    EXPECT_TRUE(delegate->preferences()->preferencesWindow()->isVisible());
    EXPECT_TRUE(delegate->preferences()->preferencesWindow()->isWindow());
    // Its Apps Folders page edits the library's folders.
    auto *folders = qobject_cast<NSAppsFoldersList *>(delegate->preferences()->preferencesWindow()->appsFoldersView());
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->libraryTabView(), delegate->window()->libraryTabSelector());
}

TEST_F(AppDelegateTest, TheOneDeveloperUploaderServesEveryPortPageAndTheDeveloperMenu)
{
    auto delegate = makeDelegate();
    ASSERT_NE(delegate->uploader(), nullptr);
    const QList<NSDescriptionView *> pages = delegate->window()->libraryTabSelector()->descriptionViews();
    ASSERT_FALSE(pages.isEmpty());
    for (NSDescriptionView *page : pages)
        EXPECT_EQ(page->developerActions(), delegate->uploader());

    // "Add application" asks which kind of entry; Cancel ends it there.
    answer = ModalResponseThirdButton;
    QMenu *menu = delegate->window()->developerAccount()->developerMenu();
    QAction *add = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QStringLiteral("Add application"))
            add = action;
    }
    ASSERT_NE(add, nullptr);
    add->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].informativeText,
              QStringLiteral("Which type of application do you want to add? A native app or a port?"));
    delete menu;
}

TEST_F(AppDelegateTest, TheFileMenuInstallsAChosenDescriptionFile)
{
    auto delegate = makeDelegate();
    QAction *install = nullptr;
    for (QAction *menu : delegate->window()->menuBar()->actions()) {
        if (menu->text() != QStringLiteral("File"))
            continue;
        for (QAction *item : menu->menu()->actions()) {
            if (item->text() == QStringLiteral("Install WSI or WSI2 File..."))
                install = item;
        }
    }
    ASSERT_NE(install, nullptr);

    const QString description = TestEnvironment::makeScratchFolder(QStringLiteral("file-menu")) + QStringLiteral("/Broken.wsi");
    QFile broken(description);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a description");
    broken.close();
    QList<QRXFilePanelRequest> panels;
    QStringList answer;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels << request;
        return answer;
    });
    install->trigger();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, QRXFilePanelRequest::Open);
    EXPECT_EQ(panels[0].title, QStringLiteral("Select the WSI or WSI2 file"));
    EXPECT_EQ(panels[0].allowedFileTypes, QStringList({QStringLiteral("wsi"), QStringLiteral("wsi2")}));
    EXPECT_TRUE(panels[0].canChooseFiles);
    EXPECT_FALSE(panels[0].canChooseDirectories);
    EXPECT_FALSE(panels[0].allowsMultipleSelection);
    EXPECT_TRUE(alerts.isEmpty()) << "cancelled: nothing installed";

    answer = {description};
    install->trigger();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("That WSI file is corrupted or the format is invalid!"));
}

TEST_F(AppDelegateTest, TheWineskinMenuOpensTheNeededResourcesAndTheEngineBuilder)
{
    auto delegate = makeDelegate();
    MainWindow *window = delegate->window();
    // Nothing of it is made before it is first asked for.
    EXPECT_FALSE(window->findChild<NSNeededResourcesWindow *>());
    NSNeededResourcesWindow *resources = window->neededResourcesWindow();
    // The window keeps the master wrapper through the installation controller.
    ASSERT_TRUE(resources->creator().currentWineskinWrapperVersion);
    ASSERT_TRUE(resources->creator().updateWineskin);
    QDir().mkpath(MasterWrapperUpdate::masterWrapperFolder() + QStringLiteral("/Wineskin-2.9.1.1.app"));
    EXPECT_EQ(resources->creator().currentWineskinWrapperVersion(), QStringLiteral("Wineskin-2.9.1.1"));

    QSignalSpy reloaded(resources, &NSNeededResourcesWindow::contentsReloaded);
    window->neededResourcesAction()->trigger();
    EXPECT_TRUE(resources->isVisible());
    ASSERT_TRUE(reloaded.wait(20000));
    EXPECT_EQ(resources->numberOfRowsInTableView(), 2);

    // Made by the command, not by the start.
    EXPECT_TRUE(window->findChildren<NSWineskinEngineBuilder *>().isEmpty());
    window->buildCustomEngineAction()->trigger();
    ASSERT_EQ(window->findChildren<NSWineskinEngineBuilder *>().size(), 1);
    EXPECT_TRUE(window->engineBuilder()->buildEngineWindow()->isVisible());
}

TEST_F(AppDelegateTest, TheVideoCardsWindowIsMadeWhenTheHelpMenuFirstOpensIt)
{
    auto delegate = makeDelegate();
    MainWindow *window = delegate->window();
    EXPECT_TRUE(window->findChildren<NSVideoCardsWindow *>().isEmpty());
    window->videoCardsAction()->trigger();
    const QList<NSVideoCardsWindow *> shown = window->findChildren<NSVideoCardsWindow *>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), window->videoCardsWindow());
    EXPECT_TRUE(shown.first()->isVisible());
    shown.first()->hide();
}
