#include "shell/tests/DocumentsFixture.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/PortInstallations.h"

#include "editing/NSWineLogWindow.h"
#include "installation/tests/WizardScreenshots.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXFilePanel.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSMGWebView.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

using namespace DocumentsTesting;

TEST(CatalogueLinks, OnlyMgidLinksWithANumberOpenAnEntry)
{
    const struct
    {
        const char *link;
        qint64 id;
    } cases[] = {
        {"mgid://1234", 1234},
        {"mgid://12/x", 12},
        {"mgid://7abc", 7},
        {"mgid://abc", 0},
        {"mgid://0", 0},
        {"mgid://", 0},
        {"mgid://-5", 0},
        {"mgid://99999999999999999999", 0},
        {"MGID://12", 0},
        {"mgid:12", 0},
        {"https://12", 0},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocumentsAndLinks::catalogueIDOfLink(QString::fromLatin1(c.link)), c.id) << c.link;
}

TEST(CommandLine, HelpAndVersionAreAnsweredWithoutADisplay)
{
    // A window system that can't be reached: a start that touched it would fail.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const struct
    {
        const char *argument;
        QStringList printed;
    } cases[] = {
        {"--help",
         {QStringLiteral("Usage: marrowgate [document | link]..."), QStringLiteral("Game.wsi, Game.wsi2"),
          QStringLiteral("Port.app"), QStringLiteral("setup.exe, .bat, .msi"), QStringLiteral(".log"),
          QStringLiteral("mgid://<number>"), QStringLiteral("--defaults <file.plist>"), QStringLiteral("--version")}},
        {"-h", {QStringLiteral("Usage: marrowgate")}},
        {"--version", {QStringLiteral("Marrowgate ")}},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {QString::fromLatin1(c.argument)});
        ASSERT_TRUE(program.waitForFinished(20000)) << c.argument;
        const QString output = QString::fromUtf8(program.readAllStandardOutput());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.argument;
        EXPECT_EQ(program.exitCode(), 0) << c.argument << ": " << program.readAllStandardError().toStdString();
        for (const QString &text : c.printed)
            EXPECT_TRUE(output.contains(text)) << c.argument << " prints " << qPrintable(text);
    }
}

TEST(CommandLine, ARunsSettingsFileThatCantBeReadEndsTheStartWithTheReason)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("run-settings"));
    const QString damaged = folder + QStringLiteral("/damaged.plist");
    writeFile(damaged, "<plist><dict><key>catalogueServerURL");
    const QString absent = folder + QStringLiteral("/absent.plist");
    const struct
    {
        QStringList arguments;
        QString said;
    } cases[] = {
        {{QStringLiteral("--defaults")}, QStringLiteral("--defaults needs a property list file")},
        {{QStringLiteral("--defaults"), absent}, absent},
        {{QStringLiteral("--defaults"), damaged}, damaged},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(MG_MARROWGATE_PROGRAM), c.arguments);
        ASSERT_TRUE(program.waitForFinished(20000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains(c.said));
    }
}

TEST_F(DocumentsTest, DocumentsAreDispatchedByTheirLowerCasedExtension)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("documents"));

    // A bundle is run by its own program; one that isn't there is refused.
    const QString bundle = folder + QStringLiteral("/Tool.APP");
    const QString marker = folder + QStringLiteral("/ran");
    writeFile(bundle + QStringLiteral("/Contents/MacOS/tool"), "#!/bin/sh\ntouch \"$(dirname \"$0\")/../../../ran\"\n",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(PropertyList::writeToFile(bundle + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleExecutable"), QStringLiteral("tool")}}));
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(bundle));
    EXPECT_TRUE(processEventsUntil([&] { return QFileInfo::exists(marker); })) << "the bundle's program ran";
    EXPECT_FALSE(delegate->documents()->applicationOpenFile(folder + QStringLiteral("/Missing.app")));

    // A program with no Wineskin port to run it in: the user is told, nothing runs.
    writeFile(folder + QStringLiteral("/SETUP.EXE"), "MZ");
    EXPECT_FALSE(delegate->documents()->applicationOpenFile(folder + QStringLiteral("/SETUP.EXE")));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts[0].message.startsWith(QStringLiteral("In order to run an executable or installer you need to create a port first.")));

    // Any other extension is refused without a word.
    writeFile(folder + QStringLiteral("/notes.txt"), "text");
    EXPECT_FALSE(delegate->documents()->applicationOpenFile(folder + QStringLiteral("/notes.txt")));
    EXPECT_EQ(alerts.size(), 1);
}

TEST_F(DocumentsTest, TheLogWindowOpensOnScreen)
{
    const QString log = TestEnvironment::makeScratchFolder(QStringLiteral("log")) + QStringLiteral("/LastRunWine.log");
    writeFile(log, "err:module:import_dll\n");
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto near = [](const QPoint &a, const QPoint &b) { return (a - b).manhattanLength() <= 8; };

    EXPECT_TRUE(delegate->window()->findChildren<NSWineLogWindow *>().isEmpty()) << "made by the first log opened";
    // With the main window hidden: in the middle of the screen.
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(log));
    ASSERT_TRUE(delegate->documents()->debugWindow()->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(available.contains(delegate->documents()->debugWindow()->frameGeometry())) << "inside the screen";
    EXPECT_TRUE(near(delegate->documents()->debugWindow()->frameGeometry().center(), available.center()));
    delegate->documents()->debugWindow()->close();

    // Over the main window when that is up, and never past the screen's edges.
    MainWindow *window = delegate->window();
    window->resize(560, 460);
    window->move(available.topLeft() + QPoint(40, 60));
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(log));
    QCoreApplication::processEvents();
    const QRect frame = delegate->documents()->debugWindow()->frameGeometry();
    EXPECT_TRUE(available.contains(frame)) << "inside the screen";
    EXPECT_TRUE(frame.intersects(window->frameGeometry()));
    QRect centred(QPoint(), frame.size());
    centred.moveCenter(window->frameGeometry().center());
    EXPECT_TRUE(near(frame.topLeft(), QPoint(std::clamp(centred.left(), available.left(), available.right() - frame.width() + 1),
                                             std::clamp(centred.top(), available.top(), available.bottom() - frame.height() + 1))));
    window->hide();
}

TEST_F(DocumentsTest, ALogIsShownOnceWithoutRefreshing)
{
    const QString log = TestEnvironment::makeScratchFolder(QStringLiteral("log")) + QStringLiteral("/LastRunWine.LOG");
    writeFile(log, "fixme:d3d:wined3d\nerr:module:import_dll\n");
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(log));
    EXPECT_TRUE(delegate->documents()->debugWindow()->isVisible());
    EXPECT_EQ(delegate->documents()->debugTextView()->toPlainText(), QStringLiteral("fixme:d3d:wined3d\nerr:module:import_dll\n"));
    EXPECT_FALSE(delegate->documents()->debugTextView()->isRefreshing());
}

TEST_F(DocumentsTest, TheLogWindowsExportButtonWritesTheShownLog)
{
    const QString log = TestEnvironment::makeScratchFolder(QStringLiteral("log")) + QStringLiteral("/LastRunWine.log");
    writeFile(log, "0024:fixme:d3d:wined3d\nXIO: noise\nerr:module:import_dll\n");
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(log));
    ASSERT_TRUE(delegate->documents()->debugWindow()->isVisible());

    QPushButton *exportButton = nullptr;
    for (QPushButton *button : delegate->documents()->debugWindow()->findChildren<QPushButton *>())
        if (button->text() == QStringLiteral("Export..."))
            exportButton = button;
    ASSERT_NE(exportButton, nullptr);
    saveWizardScreenshot(*delegate->documents()->debugWindow(), QStringLiteral("program-log-window"));
    const QString target = TestEnvironment::makeScratchFolder(QStringLiteral("exported")) + QStringLiteral("/wine.log");
    QStringList titles;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        titles.append(request.title);
        return QStringList{target};
    });
    QTest::mouseClick(exportButton, Qt::LeftButton);
    EXPECT_EQ(titles, QStringList{QStringLiteral("Export log at...")});
    QFile exported(target);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), QByteArray("fixme:d3d:wined3d\nerr:module:import_dll\n"));
    EXPECT_TRUE(alerts.isEmpty());
    delegate->documents()->debugWindow()->close();
}

TEST_F(DocumentsTest, ADescriptionFileIsInstalledAfterTheWarningAndJoinsTheLibrary)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("descriptions"));
    const QString wrapper = folder + QStringLiteral("/Built.app");
    QStringList installed;
    delegate->window()->libraryTabSelector()->setPortInstaller(
        [&](const NSWineskinPortData &description, NSLibraryTabView::PortInstalled done) {
            installed.append(description.creator());
            QDir().mkpath(wrapper + QStringLiteral("/Contents"));
            done(wrapper);
        });

    // Unreadable: told, nothing installed.
    writeFile(folder + QStringLiteral("/broken.WSI2"), "{ not json");
    EXPECT_TRUE(delegate->documents()->applicationOpenFile(folder + QStringLiteral("/broken.WSI2")));
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().message, QStringLiteral("That WSI file is corrupted or the format is invalid!"));
    EXPECT_TRUE(installed.isEmpty());

    // Declined at the warning: nothing installed.
    const QString description = fixturePath(QStringLiteral("wsi/full-description.wsi2"));
    installAnyway = false;
    alerts.clear();
    EXPECT_TRUE(delegate->documents()->shouldRunWsiFile(description));
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().message, QStringLiteral("Warning"));
    EXPECT_TRUE(alerts.last().informativeText.startsWith(QStringLiteral("That port wasn't downloaded directly from our server.")));
    EXPECT_EQ(alerts.last().buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Install it anyway")}));
    EXPECT_TRUE(installed.isEmpty());

    // Accepted: built, listed, and its description kept in the wrapper.
    installAnyway = true;
    EXPECT_TRUE(delegate->documents()->shouldRunWsiFile(description));
    EXPECT_EQ(installed, QStringList{QStringLiteral("Porter")});
    const QVariantList list = UserDefaults::arrayForKey(NSAppsArray::appListKey);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].toMap().value(NSAppsArray::pathKey).toString(), wrapper);
    const auto kept = NSWineskinPortData::initWithWsiAtPath(wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription, false, false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->creator(), QStringLiteral("Porter"));
}

TEST_F(DocumentsTest, AnMgidLinkOpensItsEntryAndStartsItsInstallation)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setHandler([](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path != "/api/appDescription1.0.php")
            return std::nullopt;
        if (FixtureHttpServer::formFields(request.query).value(QStringLiteral("id")) == QStringLiteral("1234"))
            return FixtureHttpServer::Reply::text(R"({"name": "Some Game", "path": "some-game", "creator": "porter"})");
        return FixtureHttpServer::Reply::text("null");
    });
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
    NSDescriptionView *page = delegate->window()->libraryTabSelector()->gameDescriptionView();
    // The page's installation asks its question about the entry shown; the
    // user stops there, so nothing is downloaded.
    QList<qint64> installations;
    const auto questionRule = recorder.rule;
    recorder.rule = [&](const QRXAlertRequest &request) {
        if (request.message == QStringLiteral("Install App")) {
            installations.append(page->appData() ? page->appData()->appID() : 0);
            return QRXAlertAnswer{int(ModalResponseFirstButton) + int(request.buttons.size()) - 1};
        }
        return questionRule(request);
    };
    const auto questions = [&] {
        return std::count_if(alerts.cbegin(), alerts.cend(),
                             [](const QRXAlertRequest &request) { return request.message == QStringLiteral("Install App"); });
    };

    delegate->documents()->handleURLEvent(QStringLiteral("mgid://1234"));
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("installGame")); }));
    ASSERT_TRUE(page->appData());
    EXPECT_EQ(page->appData()->appName(), QStringLiteral("Some Game"));
    ASSERT_TRUE(processEventsUntil([&] { return !installations.isEmpty(); }));
    EXPECT_EQ(installations, QList<qint64>{1234});
    EXPECT_EQ(delegate->window()->mainTabView()->currentIndex(), int(MainWindow::LibraryTab));
    EXPECT_EQ(alerts.size(), questions()) << "nothing but the installation's question";
    EXPECT_TRUE(server.requestsTo("/api/download.php").isEmpty());
    alerts.clear();

    // Numbers below 2 are no entry: the database error, then an empty page.
    steps.clear();
    delegate->documents()->handleURLEvent(QStringLiteral("mgid://1"));
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("installGame")); }));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("An error occurred while connecting to the database! Please, check your "
                                                "internet connection and try again later."));
    EXPECT_FALSE(page->appData());
    EXPECT_EQ(installations.size(), 1);
    EXPECT_TRUE(server.requestsTo("/api/appDescription1.0.php").size() == 1) << "no request for a number below 2";

    // Not a catalogue link: nothing at all.
    steps.clear();
    delegate->documents()->handleURLEvent(QStringLiteral("mgid://abc"));
    EXPECT_TRUE(steps.isEmpty());

    // Without a catalogue server the message names the setting to set.
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    alerts.clear();
    steps.clear();
    delegate->documents()->handleURLEvent(QStringLiteral("mgid://1234"));
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("installGame")); }));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
}

// The entry of an mgid link is fetched for the library's port page: its load
// is told to the analytics the program was handed.
TEST_F(DocumentsTest, TheLoadOfAnMgidLinksEntryIsToldToTheProgramsAnalytics)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setHandler([](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path != "/api/appDescription1.0.php")
            return std::nullopt;
        return FixtureHttpServer::Reply::text(R"({"name": "Some Game", "path": "some-game", "creator": "porter"})");
    });
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
    const AnalyticsEndpoint analytics(server);
    delegate->setAnalytics(analytics.analytics());
    // The user stops at the installation's question, which ends the installation.
    std::atomic<bool> asked{false};
    const auto questionRule = recorder.rule;
    recorder.rule = [&](const QRXAlertRequest &request) {
        if (request.message == QStringLiteral("Install App")) {
            asked = true;
            return QRXAlertAnswer{int(ModalResponseFirstButton) + int(request.buttons.size()) - 1};
        }
        return questionRule(request);
    };

    delegate->documents()->handleURLEvent(QStringLiteral("mgid://1234"));
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("installGame")) && asked.load(); }));
    const auto loads = [&analytics] { return analytics.fieldOfAction(QStringLiteral("LoadServerLibraryApp"), QStringLiteral("ev")); };
    ASSERT_TRUE(processEventsUntil([&] { return !loads().isEmpty(); }));
    EXPECT_EQ(loads(), QStringList{QStringLiteral("1234")});
}

TEST_F(DocumentsTest, ALaterStartHandsItsArgumentsToTheRunningProgram)
{
    delegate->documents()->startHandlingUrlEvents();
    ASSERT_TRUE(delegate->documents()->isHandlingUrlEvents());

    // A real second start of the program, with a link: it hands it over and ends.
    QProcess second;
    second.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {QStringLiteral("mgid://1")});
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("showDescriptionOfAppWithID 1")); }, 20000));
    ASSERT_TRUE(processEventsUntil([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(delegate->window()->isVisible());

    delegate->documents()->stopHandlingUrlEvents();
    EXPECT_FALSE(delegate->documents()->isHandlingUrlEvents());
    EXPECT_FALSE(InstanceChannel::sendToRunningInstance({QStringLiteral("mgid://5")}, 200));
}

TEST_F(DocumentsTest, AProgramLinkInAWebPageReachesTheProgramWhileItTakesLinks)
{
    NSMGWebView view;
    const auto followLink = [&] {
        EXPECT_FALSE(view.followNavigation(QUrl(QStringLiteral("mgid://1")), std::nullopt));
        // The link is handed on by a block posted to the main queue: one
        // posted after it runs after it.
        bool handedOn = false;
        DispatchQueue::dispatchBlockInMainQueue([&] { handedOn = true; });
        EXPECT_TRUE(processEventsUntil([&] { return handedOn; }));
    };

    delegate->documents()->startHandlingUrlEvents();
    followLink();
    ASSERT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("installGame")); }));

    delegate->documents()->stopHandlingUrlEvents();
    steps.clear();
    followLink();
    EXPECT_TRUE(steps.isEmpty());
}

TEST_F(DocumentsTest, DescriptionsHandedToTheRunningProgramAreInstalledAndItKeepsRunning)
{
    delegate->documents()->startHandlingUrlEvents();
    const QString description = fixturePath(QStringLiteral("wsi/full-description.wsi2"));
    WizardDriver driver(*delegate->installations()->creator());
    // The user plays each wizard from a timer: the program waits for the
    // installation while its events run. The first is taken to its end, the
    // second is cancelled on its first page; both are closed at their Summary.
    bool cancel = false;
    QStringList summaries;
    // A busy machine may fire the timer again before the closed wizard is
    // gone: each wizard's Summary is read once.
    bool summarized = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!driver.isIdle())
            return;
        if (driver.selected() == WrapperCreation::ActionSummary) {
            if (!summarized)
                summaries.append(driver.summaryText());
            summarized = true;
            driver.pressNext();
        } else if (cancel) {
            driver.pressCancel();
        } else if (driver.nextEnabled()) {
            driver.pressNext();
        }
    });
    user.start(10);
    const auto handOver = [&](const QStringList &arguments) {
        QProcess second;
        second.start(QStringLiteral(MG_MARROWGATE_PROGRAM), arguments);
        // Its arguments are taken by this program's events: never block them.
        EXPECT_TRUE(processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(second.exitCode(), 0);
    };

    for (const bool cancelIt : {false, true}) {
        cancel = cancelIt;
        summarized = false;
        const qsizetype before = summaries.size();
        handOver({description});
        ASSERT_TRUE(processEventsUntil(
            [&] { return summaries.size() > before && !delegate->installations()->creator()->installerWizard(); }, 120000))
            << (cancelIt ? "cancelled" : "completed");
        EXPECT_FALSE(delegate->installations()->creator()->session().isCreatingPort());
    }
    user.stop();
    ASSERT_EQ(summaries.size(), 2);
    // Without a catalogue server the first ends at its download; the second was cancelled.
    EXPECT_FALSE(summaries.first().endsWith(QStringLiteral("Port creation cancelled.")));
    EXPECT_TRUE(summaries.last().endsWith(QStringLiteral("Port creation cancelled.")));

    // Still running, and still taking what later starts hand over.
    ASSERT_TRUE(delegate->documents()->isHandlingUrlEvents());
    steps.clear();
    handOver({QStringLiteral("mgid://1")});
    EXPECT_TRUE(processEventsUntil([&] { return steps.contains(QStringLiteral("showDescriptionOfAppWithID 1")); }));
}

TEST_F(DocumentsTest, ADocumentHandedOverDuringAnInstallationLeavesTheWizardInFront)
{
    delegate->documents()->startHandlingUrlEvents();
    delegate->window()->show();
    const QString description = fixturePath(QStringLiteral("wsi/full-description.wsi2"));
    const QString twoInstallations = QStringLiteral("You can't install two wrappers at the same time!");
    WizardDriver driver(*delegate->installations()->creator());
    QProcess first;
    QProcess second;

    // The program waits for the first installation while its events run: the
    // user plays from a timer. With the first wizard in front, a second
    // description comes; the program comes forward, tells that two can't be
    // installed at once, and gives the front back to the wizard, which the
    // user then cancels and closes.
    enum { WaitingForTheWizard, HandingOverTheSecond, AtTheWarning, Closing, Done } stage = WaitingForTheWizard;
    bool wizardInFrontAfterTheWarning = false;
    int ticksAfterTheWarning = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!driver.isIdle())
            return;
        switch (stage) {
        case WaitingForTheWizard:
            if (QApplication::activeWindow() == &driver.window()) {
                stage = HandingOverTheSecond;
                second.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {description});
            }
            return;
        case HandingOverTheSecond:
            if (!alerts.isEmpty() && alerts.last().message == twoInstallations)
                stage = AtTheWarning;
            return;
        case AtTheWarning:
            wizardInFrontAfterTheWarning = QApplication::activeWindow() == &driver.window();
            // A little while for the front to come back, then on either way.
            if (wizardInFrontAfterTheWarning || ++ticksAfterTheWarning > 300) {
                stage = Closing;
                driver.pressCancel();
            }
            return;
        case Closing:
            if (driver.selected() == WrapperCreation::ActionSummary) {
                stage = Done;
                driver.pressNext();
            }
            return;
        case Done:
            return;
        }
    });
    user.start(10);
    first.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {description});
    ASSERT_TRUE(processEventsUntil(
        [&] { return stage == Done && !delegate->installations()->creator()->installerWizard() && !delegate->installations()->creator()->session().isCreatingPort(); },
        120000));
    user.stop();
    EXPECT_TRUE(wizardInFrontAfterTheWarning);
    EXPECT_EQ(recorder.messages().count(twoInstallations), 1);
    EXPECT_TRUE(processEventsUntil([&] { return first.state() == QProcess::NotRunning && second.state() == QProcess::NotRunning; }));
    delegate->window()->hide();
}

TEST_F(DocumentsTest, ALaterStartHandsOverItsDocumentsAsItsOwnFolderNamesThem)
{
    delegate->documents()->startHandlingUrlEvents();
    // The second start runs in a folder of its own, not the running program's.
    const QString downloads = TestEnvironment::makeScratchFolder(QStringLiteral("Downloads"));
    writeFile(downloads + QStringLiteral("/LastRunWine.log"), "err:module:import_dll\n");
    ASSERT_NE(QDir::currentPath(), downloads);
    const auto handOver = [&](const QString &argument) {
        QProcess second;
        second.setWorkingDirectory(downloads);
        second.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {argument});
        EXPECT_TRUE(processEventsUntil([&] { return second.state() == QProcess::NotRunning; }, 20000));
        EXPECT_EQ(second.exitCode(), 0);
    };

    handOver(QStringLiteral("LastRunWine.log"));
    ASSERT_TRUE(processEventsUntil([&] { return delegate->documents()->debugWindow()->isVisible(); }));
    EXPECT_EQ(delegate->documents()->debugTextView()->toPlainText(), QStringLiteral("err:module:import_dll\n"));
    EXPECT_TRUE(alerts.isEmpty());

    // A document that isn't there is told, not silently dropped.
    delegate->documents()->debugWindow()->close();
    handOver(QStringLiteral("writefile.exe"));
    ASSERT_TRUE(processEventsUntil([&] { return !alerts.isEmpty(); }));
    EXPECT_EQ(alerts[0].message,
              QStringLiteral("The document \"%1\" couldn't be found.").arg(downloads + QStringLiteral("/writefile.exe")));
    EXPECT_FALSE(delegate->documents()->debugWindow()->isVisible());
}
