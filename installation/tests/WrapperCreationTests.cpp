// The installation controller's step machine, driven through its real window
// without a display: a scripted user presses the buttons, the alert responder
// answers the questions. The heavy work of the preparation and configuration
// steps is scripted here; its own tests run it for real.
#include "installation/NSCustomPortView.h"
#include "server/ui/NSDependenciesMatrix.h"
#include "installation/NSInstallerWindow.h"
#include "installation/NSValidPortDelegate.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/PortBuildingFixture.h"
#include "installation/tests/WizardDriver.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/OfflineWrapperCreation.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRadioButton>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <signal.h>

namespace {

const QString kEngine = QStringLiteral("WS11WineCX64Bit19.0.1");

// The preparation and configuration as a test scripts them, standing in
// for the controller's own through its pieces' hooks.
class ScriptedSteps
{
public:
    // createPortAtPath answers nothing this many times first; -1: always.
    int failuresBeforePort = 0;
    // What a failed createPortAtPath leaves for the Summary.
    QString failureMessage;
    // A port that stands at the destination already: used, never made.
    bool destinationExists = false;
    bool configureResult = true;
    QString configureMessage;
    // Holds the preparation once the wrapper exists, until the test lets it go.
    std::atomic<bool> holdPreparation{false};
    std::atomic<bool> inPreparation{false};
    // The configuration writes the registry's overrides for real (and asks
    // what they need); the wrapper gets a prefix's registries for them.
    bool realOverrides = false;
    // Holds the configuration step until the test lets it go.
    std::atomic<bool> holdConfiguration{false};
    std::atomic<bool> inConfiguration{false};
    std::atomic<int> portCreations{0};
    std::atomic<int> configurations{0};
    // The wrapper made gets an engine whose Wine server hangs when it is
    // told to end its programs; its process number lands in this file.
    QString hangingServerPidFile;

    // The controller must not outlive this.
    void attachTo(WrapperCreation &creation)
    {
        runWrapperCreationOffline(creation, [this, &creation](const QString &path) { return createPort(creation, path); });
        creation.configuration().setConfigureHook(
            [this, &creation](NSPortManager &port, const QString &, NSWineskinPortData &portData,
                              const std::function<bool()> &) { return configure(creation, port, portData); });
    }

private:
    std::shared_ptr<NSPortManager> createPort(WrapperCreation &creation, const QString &path)
    {
        ++portCreations;
        if (failuresBeforePort != 0) {
            if (failuresBeforePort > 0)
                --failuresBeforePort;
            if (!failureMessage.isEmpty())
                creation.session().setStatusDetails(failureMessage);
            return nullptr;
        }
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
            creation.session().rememberCreatedWrapper(path);
            if (!hangingServerPidFile.isEmpty() && !writeHangingEngine(path))
                return nullptr;
        }
        if (realOverrides && !PortBuilding::makePrefixFiles(path))
            return nullptr;
        inPreparation.store(true);
        while (holdPreparation.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        inPreparation.store(false);
        std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(path);
        creation.session().setPortManager(port);
        return port;
    }
    bool writeHangingEngine(const QString &wrapper) const
    {
        const QString bin = wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin/");
        const QByteArray pidFile = hangingServerPidFile.toUtf8();
        return QDir().mkpath(bin) && QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"))
            && AtomicFile::writeData(bin + QStringLiteral("wine"), "#!/bin/sh\necho wine-8.0\n")
            && AtomicFile::writeData(bin + QStringLiteral("wineserver"),
                                     "#!/bin/sh\necho $$ > '" + pidFile + "'\nexec sleep 5\n")
            && QFile::setPermissions(bin + QStringLiteral("wine"), QFile::ReadOwner | QFile::ExeOwner)
            && QFile::setPermissions(bin + QStringLiteral("wineserver"), QFile::ReadOwner | QFile::ExeOwner);
    }
    bool configure(WrapperCreation &creation, NSPortManager &port, NSWineskinPortData &portData)
    {
        ++configurations;
        if (realOverrides)
            (void)creation.configuration().saveOverridesForPortData(portData, port, std::nullopt);
        inConfiguration.store(true);
        while (holdConfiguration.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        inConfiguration.store(false);
        if (!configureMessage.isEmpty())
            creation.session().setStatusDetails(configureMessage);
        return configureResult;
    }
};

struct DescriptionOptions
{
    bool signedByAuthor = true;
    bool fromDatabase = false;
    bool needsInstaller = false;
    quint64 dependencyID = 0;
};

NSWineskinPortData makeDescription(const DescriptionOptions &options = {})
{
    QVariantMap wsi{
        {QStringLiteral("WSI Version"), QStringLiteral("2.1")},
        {QStringLiteral("Engine"), kEngine},
        {QStringLiteral("DependencyID"), options.dependencyID},
        {QStringLiteral("Source"), QStringLiteral("Other")},
        {QStringLiteral("Original Installer Needed"), options.needsInstaller},
        {QStringLiteral("EXEs"), QVariantList{QVariantMap{{QStringLiteral("main"), 1},
                                                          {QStringLiteral("name"), QStringLiteral("Game")},
                                                          {QStringLiteral("path"), QStringLiteral("\"C:/Game/game.exe\"")}}}},
    };
    if (options.signedByAuthor) {
        wsi.insert(QStringLiteral("Creator"), QStringLiteral("Porter"));
        wsi.insert(QStringLiteral("Creator Mail"), QStringLiteral("porter@example.test"));
    }
    return *NSWineskinPortData::initWithDictionary(wsi, QString(), options.fromDatabase, false);
}

QString engineArchive()
{
    return NSWineskinEngine::enginesFolder() + QLatin1Char('/') + kEngine + QStringLiteral(".tar.7z");
}

class WrapperCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script.attachTo(creator);
        games = TestEnvironment::makeScratchFolder(QStringLiteral("games")) + QLatin1Char('/');
        UserDefaults::setObject(QVariantList{games}, QStringLiteral("Main Folder"));
        // The engine in the store: no requirement for it.
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        EXPECT_TRUE(AtomicFile::writeData(engineArchive(), "archive"));
    }
    void TearDown() override
    {
        QFile::remove(engineArchive());
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
    }

    std::unique_ptr<InstallationRun> start(const NSWineskinPortData &description, bool advanced = false)
    {
        return std::make_unique<InstallationRun>([this, description, advanced] {
            return creator.buildPortWithName(description.mainExeName(), QImage(), description.dependencyID(),
                                             description.source(), description, QUrl(), advanced);
        });
    }

    QString games;
    AlertRecorder alerts;
    ScriptedSteps script;
    WrapperCreation creator{useNewCatalogueClient()};
    WizardDriver driver{creator};
};

} // namespace

TEST_F(WrapperCreationTest, TheWizardWaitsOnlyWhereTheUserHasSomethingToDo)
{
    struct Case
    {
        const char *name;
        bool advanced;
        bool engineInStore;
        bool needsInstaller;
        QList<quint64> waits;
    };
    const QList<Case> cases = {
        {"plain", false, true, false, {0, 1, 5, 8}},
        // The options panel with no dependency checked asks for the Windows installer.
        {"advanced", true, true, false, {0, 1, 3, 4, 5, 8}},
        {"engine to download", false, false, false, {0, 1, 4, 5, 8}},
        {"installer needed, advanced", true, true, true, {0, 1, 3, 4, 5, 8}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        if (test.engineInStore)
            EXPECT_TRUE(AtomicFile::writeData(engineArchive(), "archive"));
        else
            QFile::remove(engineArchive());
        DescriptionOptions options;
        options.needsInstaller = test.needsInstaller;
        auto run = start(makeDescription(options), test.advanced);
        EXPECT_EQ(driver.runToSummary(), test.waits);
        EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful."));
        driver.pressNext(); // Close
        ASSERT_TRUE(run->waitUntilFinished());
        EXPECT_EQ(run->result().toLocalFile(), games + QStringLiteral("Game.app"));
        QDir(games + QStringLiteral("Game.app")).removeRecursively();
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(WrapperCreationTest, BackAndNextMoveBetweenTheWaitingStepsAndValidateTheDescriptionAgain)
{
    DescriptionOptions options;
    options.signedByAuthor = false;
    options.fromDatabase = true;
    options.needsInstaller = true;
    auto run = start(makeDescription(options), true);
    const QString signatureQuestion = QStringLiteral(
        "That WSI file doesn't have a valid signature, but it seems to have been downloaded from our server. Please, "
        "send us an email about that. Do you want to install it anyway? We don't recommend that.");

    const QList<quint64> waits = {0, 1, 3, 4, 5};
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_EQ(driver.selected(), 0u);
    EXPECT_FALSE(driver.backEnabled());
    EXPECT_TRUE(driver.nextEnabled());
    for (qsizetype i = 1; i < waits.size(); ++i) {
        driver.pressNext();
        ASSERT_TRUE(driver.waitUntilIdle());
        EXPECT_EQ(driver.selected(), waits[i]);
        EXPECT_TRUE(driver.backEnabled());
    }
    EXPECT_EQ(driver.window().nextButton()->text(), QStringLiteral("Install"));
    EXPECT_EQ(alerts.messages().count(signatureQuestion), 1);

    // Back from each waiting step lands on the one before; passing the
    // download step on the way asks about the signature again.
    for (qsizetype i = waits.size() - 1; i > 0; --i) {
        driver.pressBack();
        ASSERT_TRUE(driver.waitUntilIdle());
        EXPECT_EQ(driver.selected(), waits[i - 1]) << "back from " << waits[i];
    }
    EXPECT_EQ(alerts.messages().count(signatureQuestion), 2);
    EXPECT_FALSE(driver.backEnabled());

    EXPECT_EQ(driver.runToSummary(), (QList<quint64>{0, 1, 3, 4, 5, 8}));
    EXPECT_EQ(alerts.messages().count(signatureQuestion), 3);
    EXPECT_FALSE(driver.backEnabled());
    EXPECT_FALSE(driver.cancelEnabled());
    EXPECT_EQ(driver.window().nextButton()->text(), QStringLiteral("Close"));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_FALSE(run->result().isEmpty());
}

TEST_F(WrapperCreationTest, AnUnsignedCatalogueDescriptionThatTheUserRefusesEndsAtTheSummary)
{
    DescriptionOptions options;
    options.signedByAuthor = false;
    options.fromDatabase = true;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    auto run = start(makeDescription(options));
    EXPECT_EQ(driver.runToSummary(), (QList<quint64>{0, 1, 8}));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation failed."));
    EXPECT_EQ(driver.summaryText(), QStringLiteral("The installer encountered an error that caused the installation to "
                                                   "fail: The port creation was canceled."));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_TRUE(run->result().isEmpty());
    EXPECT_EQ(script.portCreations.load(), 0);
}

TEST_F(WrapperCreationTest, WrapperPreparationIsTriedAtMostFourTimes)
{
    struct Case
    {
        int failures;
        int expectedTries;
        bool succeeds;
    };
    // A failed try leaves its message; a later try that succeeds leaves none.
    script.failureMessage = QStringLiteral("Wine Prefix creation failed.");
    for (const Case &test : {Case{0, 1, true}, Case{2, 3, true}, Case{3, 4, true}, Case{-1, 4, false}}) {
        SCOPED_TRACE(test.failures);
        creator.session().setStatusDetails(QString());
        script.failuresBeforePort = test.failures;
        script.portCreations = 0;
        auto run = start(makeDescription());
        EXPECT_EQ(driver.runToSummary(), (QList<quint64>{0, 1, 5, 8}));
        EXPECT_EQ(script.portCreations.load(), test.expectedTries);
        EXPECT_EQ(creator.session().winePrefixCreationTry(), test.expectedTries - 1);
        EXPECT_EQ(driver.summaryTitle(), test.succeeds ? QStringLiteral("The installation was successful.")
                                                       : QStringLiteral("The installation failed."));
        if (!test.succeeds) {
            EXPECT_EQ(driver.summaryText(), QStringLiteral("The installer encountered an error that caused the "
                                                           "installation to fail: Wine Prefix creation failed."));
        }
        EXPECT_EQ(script.configurations.load() > 0, test.succeeds);
        driver.pressNext();
        ASSERT_TRUE(run->waitUntilFinished());
        EXPECT_EQ(run->result().isEmpty(), !test.succeeds);
        QDir(games + QStringLiteral("Game.app")).removeRecursively();
        script.configurations = 0;
    }
}

TEST_F(WrapperCreationTest, TheSummaryTellsSuccessANonCriticalProblemOrFailure)
{
    struct Case
    {
        bool configured;
        QString message;
        int state;
        QString title;
        QString text;
        bool returnsWrapper;
    };
    const QList<Case> cases = {
        {true, QString(), 0, QStringLiteral("The installation was successful."),
#ifdef Q_OS_MACOS
         SystemTexts::launchAfterInstallationHint(QString()),
#else
         // The launcher of the port just made, where it is.
         QStringLiteral("You should be able to launch the app by pressing the play button in the Library or by running "
                        "the port's launcher, %1Game.app/Contents/MacOS/WineskinLauncher.")
             .arg(games),
#endif
         true},
        {true, QStringLiteral("Failed to save user.reg overrides."), 1, QStringLiteral("The installation may have failed."),
         QStringLiteral("The installer encountered a non-critical error that may have made the port unfunctional: "
                        "Failed to save user.reg overrides."),
         true},
        {false, QStringLiteral("Engine extraction failed."), 2, QStringLiteral("The installation failed."),
         QStringLiteral("The installer encountered an error that caused the installation to fail: Engine extraction "
                        "failed."),
         false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title.toStdString());
        script.configureResult = test.configured;
        script.configureMessage = test.message;
        auto run = start(makeDescription());
        EXPECT_EQ(driver.runToSummary().last(), quint64(WrapperCreation::ActionSummary));
        EXPECT_EQ(driver.summaryState(), test.state);
        EXPECT_EQ(driver.summaryTitle(), test.title);
        EXPECT_EQ(driver.summaryText(), test.text);
        EXPECT_EQ(driver.actionTitle(), test.state == 0 ? QStringLiteral("The installation was completed successfully.")
                                                        : QStringLiteral("There were errors with the installation."));
        driver.pressNext();
        ASSERT_TRUE(run->waitUntilFinished());
        EXPECT_EQ(!run->result().isEmpty(), test.returnsWrapper);
        EXPECT_FALSE(creator.session().isCreatingPort());
        EXPECT_EQ(creator.installerWizard(), nullptr);
        EXPECT_EQ(creator.session().portManager(), nullptr);
        QDir(games + QStringLiteral("Game.app")).removeRecursively();
    }
}

TEST_F(WrapperCreationTest, ASecondInstallationIsRefusedAndTheFirstGoesOn)
{
    auto run = start(makeDescription());
    ASSERT_TRUE(driver.waitUntilIdle());

    InstallationRun second([this] {
        return creator.installServerWsiAtUrl(QUrl(QStringLiteral("http://127.0.0.1:1/x.wsi")), QStringLiteral("Other"),
                                             QImage(), 0, QString(), false);
    });
    ASSERT_TRUE(second.waitUntilFinished());
    EXPECT_TRUE(second.result().isEmpty());
    std::atomic<int> completions{0};
    std::atomic<bool> failed{false};
    creator.createPortFromWSI(makeDescription(), [&](bool didFail, const QString &) {
        failed = didFail;
        ++completions;
    });
    ASSERT_TRUE(processEventsUntil([&] { return completions.load() == 1; }));
    EXPECT_TRUE(failed.load());
    EXPECT_EQ(alerts.messages(), QStringList(2, QStringLiteral("You can't install two wrappers at the same time!")));
    EXPECT_EQ(alerts.requests.first().alertType, int(AlertTypeWarning));

    EXPECT_EQ(creator.session().portName(), QStringLiteral("Game"));
    EXPECT_EQ(driver.runToSummary(), (QList<quint64>{0, 1, 5, 8}));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_FALSE(run->result().isEmpty());
}

TEST_F(WrapperCreationTest, CancelBeforeTheWrapperExistsDeletesNothingAndShowsWhy)
{
    // A port already stands at the default place: the new one gets a free name,
    // and Cancel leaves the old one alone.
    const QString existing = games + QStringLiteral("Game.app");
    QDir().mkpath(existing + QStringLiteral("/Contents"));
    auto run = start(makeDescription());
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
    EXPECT_EQ(creator.session().portUrl().toLocalFile(), games + QStringLiteral("Game 2.app"));

    // No keeps the installation, whether the question came from the Cancel
    // button, Escape or the window manager's close.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    const std::function<void()> cancels[] = {
        [&] { driver.pressCancel(); },
        [&] { QTest::keyClick(&driver.window(), Qt::Key_Escape); },
        [&] {
            QCloseEvent close;
            QApplication::sendEvent(&driver.window(), &close);
        },
    };
    for (const std::function<void()> &cancel : cancels) {
        cancel();
        ASSERT_TRUE(driver.waitUntilIdle());
        EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
        EXPECT_TRUE(creator.session().isCreatingPort());
        EXPECT_TRUE(driver.window().isVisible());
    }

    alerts.answerWith({});
    driver.pressCancel();
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_EQ(alerts.messages(), QStringList(4, QStringLiteral("Are you sure that you want to cancel the wrapper creation?")));
    EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was cancelled."));
    EXPECT_EQ(driver.summaryText(), QStringLiteral("Port creation cancelled."));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_TRUE(run->result().isEmpty());
    EXPECT_TRUE(QFileInfo(existing + QStringLiteral("/Contents")).isDir());
    EXPECT_FALSE(QFileInfo::exists(games + QStringLiteral("Game 2.app")));
    EXPECT_EQ(script.portCreations.load(), 0);
}

TEST_F(WrapperCreationTest, CancelAfterTheWrapperExistsDeletesOnlyAWrapperThisRunMade)
{
    for (const bool madeByThisRun : {true, false}) {
        SCOPED_TRACE(madeByThisRun ? "made by this run" : "already there");
        const QString host = games + QStringLiteral("Host.app");
        if (!madeByThisRun)
            QDir().mkpath(host + QStringLiteral("/Contents/MacOS"));
        script.holdConfiguration = true;
        auto run = start(makeDescription());
        ASSERT_TRUE(driver.waitUntilIdle());
        driver.pressNext();
        ASSERT_TRUE(driver.waitUntilIdle());
        driver.pressNext();
        ASSERT_TRUE(driver.waitUntilIdle());
        creator.session().setPortUrl(QUrl::fromLocalFile(host));
        driver.pressNext(); // Install
        ASSERT_TRUE(processEventsUntil([&] { return script.inConfiguration.load(); }));
        ASSERT_TRUE(QFileInfo(host).isDir());

        driver.pressCancel();
        EXPECT_EQ(alerts.messages().last(),
                  QStringLiteral("Cancelling will stop the wrapper creation and remove what was created until now. Are "
                                 "you sure that you want to cancel the wrapper creation?"));
        ASSERT_TRUE(processEventsUntil([&] { return !creator.isCancelling(); }));
        EXPECT_EQ(QFileInfo(host).isDir(), !madeByThisRun);
        EXPECT_FALSE(creator.session().isCreatingPort());
        script.holdConfiguration = false;

        ASSERT_TRUE(driver.waitUntilIdle());
        EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionSummary));
        EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was cancelled."));
        EXPECT_EQ(driver.summaryText(), QStringLiteral("Port creation cancelled."));
        driver.pressNext();
        ASSERT_TRUE(run->waitUntilFinished());
        EXPECT_TRUE(run->result().isEmpty());
        QDir(host).removeRecursively();
    }
}

// Cancel's clean-up waits for the wrapper's Wine server, here one that hangs
// until the test ends it: the window keeps answering and shows that it is
// cancelling meanwhile, and the wrapper is gone at the end, also when the
// program quits during the clean-up.
TEST_F(WrapperCreationTest, CancelWaitsForTheWineServerOffTheMainThread)
{
    enum class Way { CancelButton, Quit };
    for (const Way way : {Way::CancelButton, Way::Quit}) {
        SCOPED_TRACE(way == Way::CancelButton ? "the Cancel button" : "quitting");
        script.hangingServerPidFile = TestEnvironment::makeScratchFolder(QStringLiteral("server")) + QStringLiteral("/pid");
        script.holdConfiguration = true;
        auto run = start(makeDescription());
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(driver.waitUntilIdle());
            if (i == 2) {
                ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
            }
            driver.pressNext(); // the last one is Install
        }
        ASSERT_TRUE(processEventsUntil([&] { return script.inConfiguration.load(); }));
        const QString wrapper = creator.session().portUrl().toLocalFile();
        ASSERT_TRUE(QFileInfo(wrapper).isDir());

        MainLoopGapMeter meter;
        if (way == Way::CancelButton) {
            driver.pressCancel();
            QCoreApplication::processEvents();
            EXPECT_EQ(driver.actionTitle(), QStringLiteral("Cancelling..."));
            EXPECT_FALSE(driver.cancelEnabled());
            EXPECT_FALSE(driver.backEnabled());
            EXPECT_FALSE(driver.nextEnabled());
        } else {
            creator.abandonInstallation();
        }
        EXPECT_FALSE(creator.session().isCreatingPort());
        // The server hangs now; the main loop goes on ticking while it does.
        QFile pidFile(script.hangingServerPidFile);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 10000));
        const int ticksAtHang = meter.ticks();
        ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAtHang + 10; }, 10000));
        EXPECT_TRUE(QFileInfo(wrapper).isDir()) << "nothing is deleted while its server still runs";
        ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
        const pid_t server = pid_t(pidFile.readAll().trimmed().toLongLong());
        ASSERT_GT(server, 0);
        ::kill(server, SIGTERM);
        script.holdConfiguration = false;

        if (way == Way::CancelButton) {
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return driver.isIdle() && driver.selected() == WrapperCreation::ActionSummary && driver.nextEnabled();
            }, 30000));
            QCoreApplication::processEvents();
            EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was cancelled."));
            EXPECT_EQ(driver.summaryText(), QStringLiteral("Port creation cancelled."));
            EXPECT_FALSE(QFileInfo::exists(wrapper));
            driver.pressNext();
        }
        ASSERT_TRUE(run->waitUntilFinished());
        EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
        EXPECT_TRUE(run->result().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(wrapper)) << "no half-made port is left";
    }
}

TEST_F(WrapperCreationTest, CancelDuringThePreparationStopsThereAndSaysItWasCancelled)
{
    // No video card tells its memory: a configuration would ask for it.
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(TestEnvironment::makeScratchFolder(QStringLiteral("no-cards")));
    script.realOverrides = true;
    script.holdPreparation = true;
    auto run = start(makeDescription());
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionDestinationSelect));
    const QString destination = creator.session().portUrl().toLocalFile();
    driver.pressNext(); // Install
    ASSERT_TRUE(processEventsUntil([&] { return script.inPreparation.load(); }));
    ASSERT_TRUE(QFileInfo(destination).isDir());

    // The user takes a while to answer, and the question's own loop runs the
    // window's events meanwhile: the preparation ends before the answer.
    const QString question = QStringLiteral("Cancelling will stop the wrapper creation and remove what was created "
                                            "until now. Are you sure that you want to cancel the wrapper creation?");
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.message == question) {
            script.holdPreparation = false;
            processEventsUntil([&] { return !creator.session().isRunningStep() || script.configurations.load() > 0; });
        }
        // Any other question is left without an answer.
        return request.message == question ? QRXAlertAnswer{} : QRXAlertAnswer{ModalResponseSecondButton, {}, true};
    });
    driver.pressCancel();
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_EQ(alerts.messages(), QStringList{question}) << "no video memory question after the Yes";
    EXPECT_EQ(script.configurations.load(), 0);
    EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.actionTitle(), QStringLiteral("The installation was cancelled."));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was cancelled."));
    EXPECT_EQ(driver.summaryText(), QStringLiteral("Port creation cancelled."));
    EXPECT_FALSE(QFileInfo::exists(destination));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_TRUE(run->result().isEmpty());
}

TEST_F(WrapperCreationTest, ADependentPortWaitsForItsHostPort)
{
    const QString host = games + QStringLiteral("Store.app");
    QDir().mkpath(host + QStringLiteral("/Contents/MacOS"));
    EXPECT_TRUE(AtomicFile::writeData(host + QStringLiteral("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n"));
    EXPECT_TRUE(AtomicFile::writeData(host + QStringLiteral("/mg_desc.json"), R"({"ID": "123"})"));
    QList<QRXFilePanelRequest> panels;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        // The first panel is declined; the second admits any port.
        if (panels.size() % 2 == 1)
            return QStringList();
        return request.shouldEnablePath && request.shouldEnablePath(host) ? QStringList{host} : QStringList();
    });

    DescriptionOptions options;
    options.dependencyID = 123;
    auto run = start(makeDescription(options));
    EXPECT_EQ(driver.runToSummary(), (QList<quint64>{0, 1, 5}));
    EXPECT_FALSE(driver.nextEnabled());
    EXPECT_TRUE(driver.description().startsWith(QStringLiteral("\"Game\" needs to be installed inside another port.")));
    EXPECT_TRUE(creator.session().portUrl().isEmpty());

    driver.pressLocation();
    ASSERT_TRUE(processEventsUntil([&] { return panels.size() == 2; }));
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_EQ(panels[0].message, QStringLiteral("Install at port..."));
    EXPECT_EQ(panels[0].allowedFileTypes, QStringList{QStringLiteral("app")});
    EXPECT_TRUE(driver.nextEnabled());
    EXPECT_EQ(creator.session().portUrl().toLocalFile(), host);
    EXPECT_TRUE(driver.description().startsWith(QStringLiteral("\"Game\" will be installed at \"")));

    EXPECT_EQ(driver.runToSummary(), (QList<quint64>{5, 8}));
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful."));
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
    EXPECT_EQ(run->result().toLocalFile(), host);
}

TEST_F(WrapperCreationTest, NextOnTheAdvancedSettingsCommitsTheOptionsPanel)
{
    const QVariantList catalogue = {
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Store")},
                    {QStringLiteral("runnable-path"), QStringLiteral("%ProgramFiles%/Store/store.exe")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Runtime")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Launcher")},
                    {QStringLiteral("runnable-path"), QStringLiteral("C:/Launcher/launcher.exe")}},
    };
    QDir().mkpath(QFileInfo(NSMarrowgateClient::dependencyCachePath()).absolutePath());
    EXPECT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), QJsonDocument::fromVariant(catalogue).toJson()));
    creator.setCatalogueClient(useNewCatalogueClient());

    DescriptionOptions options;
    options.needsInstaller = true;
    auto run = start(makeDescription(options), true);
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionAdvancedSettings));
    NSCustomPortView *panel = creator.customPortView();
    EXPECT_EQ(panel->engineBox()->currentText(), kEngine);
    EXPECT_TRUE(panel->dependenciesCheckBoxes()->selectedCheckBoxes().isEmpty());

    panel->dependenciesCheckBoxes()->setSelectedCheckBoxes({QStringLiteral("Store"), QStringLiteral("Runtime")});
    panel->engineBox()->setEditText(QStringLiteral("WS11WineCX64Bit20.0.2"));
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    const std::optional<NSWineskinPortData> committed = creator.session().portData();
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->dependencies(), (QStringList{QStringLiteral("Runtime"), QStringLiteral("Store")}));
    EXPECT_FALSE(committed->originalInstallerNeeded());
    EXPECT_EQ(committed->engine()->engineName(), QStringLiteral("WS11WineCX64Bit20.0.2"));
    EXPECT_EQ(committed->mainExe().value(QStringLiteral("path")).toString(), QStringLiteral("C:/*/Store/store.exe"));
    // The new engine isn't in the store: the requirements say so.
    EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionRequirements));
    EXPECT_TRUE(driver.description().contains(
        QStringLiteral("- Internet connection to download the port engine (WS11WineCX64Bit20.0.2)")));

    driver.pressCancel();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(run->waitUntilFinished());
}

TEST(WrapperCreationRequirements, OneLinePerThingTheUserMustHave)
{
    // An engine in the store needs no download: the building tests leave theirs there.
    QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
    struct Case
    {
        const char *name;
        QVariantMap wsi;
        QString expected;
    };
    auto exe = QVariantList{QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("name"), QStringLiteral("Game")},
                                        {QStringLiteral("path"), QStringLiteral("C:/game.exe")}}};
    auto base = [&](const QVariantMap &more) {
        QVariantMap wsi{{QStringLiteral("WSI Version"), QStringLiteral("2.1")},
                        {QStringLiteral("Engine"), QStringLiteral("WS11WineCX64Bit19.0.1")},
                        {QStringLiteral("EXEs"), exe}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            wsi.insert(it.key(), it.value());
        return wsi;
    };
    const QString engineLine = QStringLiteral("- Internet connection to download the port engine (WS11WineCX64Bit19.0.1)");
    const QString installer = QStringLiteral("- The original application installer for Windows");
    const QList<Case> cases = {
        {"nothing but the engine", base({}), engineLine},
        {"an installer from a named source", base({{QStringLiteral("Original Installer Needed"), true},
                                                   {QStringLiteral("Original Installer Name"), QStringLiteral("setup.exe")},
                                                   {QStringLiteral("Source"), QStringLiteral("Steam")}}),
         installer + QStringLiteral(" (EXE setup file from Steam)\n") + engineLine},
        {"an installer, source Other", base({{QStringLiteral("Original Installer Needed"), true},
                                             {QStringLiteral("Original Installer Name"), QStringLiteral("setup.msi")},
                                             {QStringLiteral("Source"), QStringLiteral("Other")}}),
         installer + QStringLiteral(" (MSI setup file)\n") + engineLine},
        {"no installer name, source Other", base({{QStringLiteral("Original Installer Needed"), true},
                                                  {QStringLiteral("Source"), QStringLiteral("Other")}}),
         installer + QStringLiteral("\n") + engineLine},
        {"no installer name, GOG", base({{QStringLiteral("Original Installer Needed"), true},
                                         {QStringLiteral("Source"), QStringLiteral("GOG")}}),
         installer + QStringLiteral(" (Setup file from GOG) (GOG games might also have BIN files, which are required as "
                                    "well)\n") + engineLine},
        {"an installer name without extension", base({{QStringLiteral("Original Installer Needed"), true},
                                                      {QStringLiteral("Original Installer Name"), QStringLiteral("setup")},
                                                      {QStringLiteral("Source"), QStringLiteral("Other")}}),
         installer + QStringLiteral(" ( setup file)\n") + engineLine},
        {"manual extra files", base({{QStringLiteral("Before Extra Files"),
                                      QVariantList{QVariantMap{{QStringLiteral("origin"), QStringLiteral("on the disc")},
                                                               {QStringLiteral("destiny"), QStringLiteral("C:/Game/data.bin")}},
                                                   QVariantMap{{QStringLiteral("origin"), QStringLiteral("https://files.example/a.zip")},
                                                               {QStringLiteral("destiny"), QStringLiteral("C:/Game/a.zip")}}}}}),
         QStringLiteral("- The data.bin file\n") + engineLine},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto description = NSWineskinPortData::initWithDictionary(test.wsi, QString(), false, false);
        ASSERT_TRUE(description);
        EXPECT_EQ(WizardStepMachine::requirementsListForPortData(*description), test.expected);
    }
}

// With only the catalogue set, every address the installation will fetch
// through and that isn't set is named in one message, before the wizard.
TEST(WrapperCreationServiceSettings, TheMissingAddressesAreNamedAllAtOnceBeforeTheWizard)
{
    AlertRecorder alerts;
    UserDefaults::setObject(QStringLiteral("https://catalogue.example/"), ServiceSettings::kCatalogueServerURL);
    const QStringList missing{ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL};
    for (const QString &setting : missing)
        UserDefaults::removeObjectForKey(setting);
    QDir(MasterWrapperUpdate::masterWrapperFolder()).removeRecursively();

    WrapperCreation creator{useNewCatalogueClient()};
    std::atomic<int> completions{0};
    std::atomic<bool> failed{false};
    creator.createPortFromWSI(makeDescription(), [&](bool didFail, const QString &) {
        failed = didFail;
        ++completions;
    });
    ASSERT_TRUE(processEventsUntil([&] { return completions.load() == 1 || creator.installerWizard(); }));
    const bool wizardOpened = creator.installerWizard() != nullptr;
    if (wizardOpened) {
        creator.abandonInstallation();
        ASSERT_TRUE(processEventsUntil([&] { return completions.load() == 1; }));
    }
    EXPECT_FALSE(wizardOpened);
    EXPECT_TRUE(failed.load());
    EXPECT_EQ(alerts.messages(), QStringList{ServiceSettings::notSetMessage(missing)});
    for (const QString &setting : missing)
        EXPECT_TRUE(alerts.messages().value(0).contains(QLatin1Char('"') + setting + QLatin1Char('"')));
    EXPECT_FALSE(creator.session().isCreatingPort());
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
}

// The installation waits for its wizard, which needs the main thread: asked
// for there, it would wait for itself. It doesn't start, and the next one may.
TEST(WrapperCreationMainThread, AnInstallationAskedForOnTheMainThreadDoesntStartAndLeavesTheWayFree)
{
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    EXPECT_TRUE(creator.buildPortWithName(QStringLiteral("Game"), QImage(), 0, QStringLiteral("Other"),
                                          makeDescription(), QUrl(), false)
                    .isEmpty());
    EXPECT_EQ(creator.installerWizard(), nullptr);
    EXPECT_TRUE(alerts.messages().isEmpty());
    EXPECT_TRUE(creator.session().claim());
    creator.session().release();
}

TEST(WrapperCreationBlankPort, TheNameIsAskedAndAnEmptyOneRefused)
{
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    for (const bool cancel : {true, false}) {
        alerts.clear();
        alerts.answerWith([cancel](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                return cancel ? QRXAlertAnswer{ModalResponseSecondButton, QString(), true}
                              : QRXAlertAnswer{ModalResponseFirstButton, QStringLiteral("   ")};
            return QRXAlertAnswer{ModalResponseFirstButton};
        });
        std::atomic<int> completions{0};
        std::atomic<bool> failed{false};
        creator.createBlankPortWithCompletionHandler([&](bool didFail, const QString &path) {
            failed = didFail && path.isNull();
            ++completions;
        });
        ASSERT_TRUE(processEventsUntil([&] { return completions.load() == 1; }));
        EXPECT_TRUE(failed.load());
        ASSERT_FALSE(alerts.requests.isEmpty());
        EXPECT_EQ(alerts.requests[0].title, QStringLiteral("New custom port"));
        EXPECT_EQ(alerts.requests[0].message,
                  QStringLiteral("What's the name of the app that you are going to install with that custom port?"));
        EXPECT_EQ(alerts.messages().size(), cancel ? 1 : 2);
        if (!cancel) {
            EXPECT_EQ(alerts.messages().last(), QStringLiteral("Input a valid name for a port."));
        }
    }
}

TEST(WrapperCreationValidation, OnlyAnUnsignedCatalogueDescriptionIsAskedAboutItsSignature)
{
    const QString question = QStringLiteral(
        "That WSI file doesn't have a valid signature, but it seems to have been downloaded from our server. Please, "
        "send us an email about that. Do you want to install it anyway? We don't recommend that.");
    // A custom port takes the best engine there is.
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    ASSERT_TRUE(AtomicFile::writeData(engineArchive(), "archive"));
    std::optional<NSWineskinPortData> custom = NSWineskinPortData::customPortWithName(QStringLiteral("My Tool"));
    QFile::remove(engineArchive());
    ASSERT_TRUE(custom);
    // A custom port carries the icon the program ships for it.
    EXPECT_FALSE(QImage(QStringLiteral(":/images/create_wrapper.png")).isNull());
    EXPECT_FALSE(custom->mainExeIcon().isNull());
    custom->setFromDatabase(true);
    DescriptionOptions fromDisk;
    fromDisk.signedByAuthor = false;
    DescriptionOptions fromCatalogue = fromDisk;
    fromCatalogue.fromDatabase = true;
    struct Case
    {
        const char *name;
        NSWineskinPortData description;
        bool asked;
    };
    const QList<Case> cases = {
        {"signed, from the catalogue", makeDescription(DescriptionOptions{true, true}), false},
        {"unsigned, opened from disk", makeDescription(fromDisk), false},
        {"a custom port marked as from the catalogue", *custom, false},
        {"unsigned, from the catalogue", makeDescription(fromCatalogue), true},
    };
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    WrapperCreation creator{useNewCatalogueClient()};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        alerts.clear();
        // Declining the question refuses the description.
        EXPECT_EQ(creator.shouldInstallPortData(test.description), !test.asked);
        EXPECT_EQ(alerts.messages(), test.asked ? (QStringList{question, QStringLiteral("The port creation was canceled.")})
                                                : QStringList());
    }
}

TEST(WrapperCreationValidation, TheHostPortChooserAdmitsFoldersAndMatchingWrappersOnly)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("hosts"));
    const auto wrapper = [&](const QString &name, bool launcher, const QByteArray &description) {
        const QString path = folder + QLatin1Char('/') + name;
        QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
        if (launcher) {
            EXPECT_TRUE(AtomicFile::writeData(NSPathUtilities::wineskinLauncherBinForPortAtPath(path), "launcher"));
        }
        if (!description.isNull()) {
            EXPECT_TRUE(AtomicFile::writeData(path + QStringLiteral("/mg_desc.json"), description));
        }
        return path;
    };
    const QString plainFolder = folder + QStringLiteral("/Games");
    QDir().mkpath(plainFolder);
    const QString plainFile = folder + QStringLiteral("/notes.txt");
    ASSERT_TRUE(AtomicFile::writeData(plainFile, "notes"));
    struct Case
    {
        const char *name;
        QString path;
        bool matching; // with catalogue number 123 required
        bool anyWrapper; // with any wrapper allowed
    };
    const QList<Case> cases = {
        {"the host", wrapper(QStringLiteral("Host.app"), true, R"({"ID": 123})"), true, true},
        {"an ID given as text", wrapper(QStringLiteral("Text.app"), true, R"({"ID": "123"})"), true, true},
        {"another port", wrapper(QStringLiteral("Other.app"), true, R"({"ID": 124})"), false, true},
        {"no ID", wrapper(QStringLiteral("NoID.app"), true, R"({"Name": "x"})"), false, true},
        {"a description that is no dictionary", wrapper(QStringLiteral("List.app"), true, R"([123])"), false, true},
        {"no description", wrapper(QStringLiteral("Bare.app"), true, QByteArray()), false, true},
        {"a host without a launcher", wrapper(QStringLiteral("NoLauncher.app"), false, R"({"ID": 123})"), false, false},
        {"a plain folder", plainFolder, true, true},
        {"a file that is not a bundle", plainFile, false, false},
    };
    NSValidPortDelegate delegate = NSValidPortDelegate::allocAndInitWithID(123);
    for (const bool any : {false, true}) {
        delegate.setAnyWineskinPortAllowed(any);
        for (const Case &test : cases) {
            SCOPED_TRACE(std::string(test.name) + (any ? ", any wrapper" : ""));
            EXPECT_EQ(delegate.panelShouldEnableURL(test.path), any ? test.anyWrapper : test.matching);
            EXPECT_EQ(delegate.panelValidateURL(test.path), delegate.panelShouldEnableURL(test.path));
        }
    }
}

TEST(WrapperCreationValidation, ADescriptionNamingAnEngineOutsideTheStoreIsDamagedWhereverItCameFrom)
{
    AlertRecorder alerts;
    for (const bool fromDatabase : {false, true}) {
        SCOPED_TRACE(fromDatabase ? "from the catalogue" : "opened from disk");
        QVariantMap wsi{{QStringLiteral("WSI Version"), QStringLiteral("2.1")},
                        {QStringLiteral("Engine"), QStringLiteral("../../../../.config/autostart/evil")},
                        {QStringLiteral("Engine Custom Link"), QStringLiteral("http://127.0.0.1:1/evil.desktop")}};
        // Refused as it stands: no one is asked for another engine name.
        EXPECT_FALSE(NSWineskinPortData::initWithDictionary(wsi, QString(), fromDatabase, false));
        EXPECT_TRUE(alerts.requests.isEmpty());
    }
    WrapperCreation creator{useNewCatalogueClient()};
    EXPECT_FALSE(creator.shouldInstallPortData(std::nullopt));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("That WSI file is corrupted or the format is invalid.")});
}

// The wrapper's registry defaults name the Mac driver for a 64-bit engine
// only on a Mac: here the prefix keeps the driver the defaults name, as the
// port runs with X11.
TEST(WrapperCreationPrefix, TheDefaultsNameTheMacDriverOnlyOnAMac)
{
    const QString defaultsText = QStringLiteral("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Graphics\"=\"x11\"\n");
    for (const bool mac : {false, true}) {
        SCOPED_TRACE(mac ? "on a Mac" : "here");
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(mac ? QStringLiteral("10.15.7") : QString());
        const QString wrapper = TestEnvironment::makeScratchFolder(QStringLiteral("defaults")) + QStringLiteral("/Game.app");
        const QString defaults = wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/remakedefaults.reg");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(defaults).path()));
        ASSERT_TRUE(AtomicFile::writeText(defaults, defaultsText));
        const std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(wrapper);
        ASSERT_TRUE(port);
        WrapperCreation creator{useNewCatalogueClient()};
        creator.builder().createWinePrefixAtPort(*port, NSWineskinEngine::wineskinEngineWithString(QStringLiteral("WS11WineCX64Bit19.0.1")));
        QFile file(defaults);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_EQ(written.contains("\"Graphics\"=\"mac\""), mac) << written.constData();
        EXPECT_EQ(written.contains("\"Graphics\"=\"x11\""), !mac) << written.constData();
    }
}

// Whatever of the engine's Mono and Gecko offers runs in the wrapper while
// its prefix is made is ended, by the installation's own thread: the main
// thread, busy elsewhere here, is never asked.
TEST(WrapperCreationPrefix, MonoAndGeckoInstallersAreEndedWhileThePrefixIsMadeWithoutTheMainThread)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(QStringLiteral("closer")) + QStringLiteral("/Game.app");
    const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(wrapper);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(launcher).path()));
    // The offer keeps running until it is ended; the launcher tells how it ended.
    const QString ended = wrapper + QStringLiteral("/offer-ended");
    ASSERT_TRUE(AtomicFile::writeText(launcher, QStringLiteral("#!/bin/sh\n"
                                                               "export WINEPREFIX='%1/Contents/Resources'\n"
                                                               "sh -c 'while :; do sleep 1; done' install_mono-wine64-preloader > /dev/null 2>&1 &\n"
                                                               "wait $!\n"
                                                               "echo $? > '%2'\n")
                                                    .arg(wrapper, ended)));
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The run asks the launcher for its log through the wrapper's settings.
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), QVariantMap{}));
    const std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(wrapper);
    ASSERT_TRUE(port);

    WrapperCreation creator{useNewCatalogueClient()};
    QSemaphore made;
    std::thread installation([&] {
        creator.builder().createWinePrefixAtPort(*port, NSWineskinEngine::wineskinEngineWithString(QStringLiteral("WS11WineCX64Bit19.0.1")));
        made.release();
    });
    const bool madeAlone = made.tryAcquire(1, 30000);
    EXPECT_TRUE(madeAlone) << "the prefix's run waited for the main thread";
    if (!madeAlone)
        processEventsUntil([&] { return made.tryAcquire(); }, 60000);
    installation.join();
    QFile result(ended);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll().trimmed(), QByteArray::number(128 + SIGKILL));
}
