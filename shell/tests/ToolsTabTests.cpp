#include "library/CatalogueEntriesBuffer.h"
#include "platform/RegisteredHooks.h"
#include "shell/MainWindow.h"
#include "shell/NSToolsController.h"
#include "editing/NSPartitionRipper.h"
#include "shell/TabsManager.h"
#include "shell/MGThemeResources.h"
#include "widgets/ThemeTextColors.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "model/NSWorkspaceWineskin.h"

#include "editing/NSScreenRecorder.h"
#include "platform/AtomicFile.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/SystemPaths.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/MainThreadAllowance.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/AppleDiscImage.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "shell/LayerServices.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace {

// The frame size of the movie's video stream, as ffprobe reads it.
QSize movieSize(const QString &path)
{
    const MainThreadAllowance allowance;
    const QString size = QRXTask::runCommand({QStringLiteral("ffprobe"), QStringLiteral("-v"), QStringLiteral("error"),
                                              QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                                              QStringLiteral("-show_entries"), QStringLiteral("stream=width,height"),
                                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
                             .trimmed();
    const QStringList parts = size.split(QLatin1Char(','));
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

QSize screenPixels()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->size() * screen->devicePixelRatio() : QSize();
}

struct PanelAnswers
{
    QList<QRXFilePanelRequest> requests;
    QString path;
    QRXFilePanel::ScopedResponder responder{[this](const QRXFilePanelRequest &request) {
        requests << request;
        return path.isEmpty() ? QStringList() : QStringList{path};
    }};
};

struct SoundsHeard
{
    SoundsHeard()
    {
        NSScreenRecorder::setSoundPlayer([this](const QString &name) { names << name; });
    }
    QStringList names;
    // Given back before what the player writes to is gone.
    RegisteredHooks::Scope hooks;
};

// Keeps a picture of the next modal window the program shows, then closes it
// as a Cancel would.
void screenshotNextModal(const QString &name, bool *seen)
{
    auto *timer = new QTimer;
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, seen] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        saveWizardScreenshot(*dialog, name);
        *seen = true;
        dialog->reject();
    });
    timer->start();
}

bool hasDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

TEST(ToolsTab, IsTheMainWindowsToolsPageWithItsQualityChoices)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    NSToolsController *tools = window.toolsController();
    ASSERT_TRUE(tools);
    EXPECT_EQ(window.mainTabView()->widget(MainWindow::ToolsTab), tools);
    EXPECT_EQ(tools->appsArray(), &window.libraryTabSelector()->appsArray());
    ASSERT_TRUE(tools->screenRecorder());
    EXPECT_EQ(tools->screenRecorder()->qualityBox(), tools->qualityBox());
    EXPECT_EQ(tools->screenRecorder()->recordMouse(), tools->recordMouse());
    EXPECT_EQ(tools->screenRecorder()->saveVideoView(), tools->saveVideoView());
    const QSize screen = screenPixels();
    QStringList items;
    for (int index = 0; index < tools->qualityBox()->count(); ++index)
        items << tools->qualityBox()->itemText(index);
    EXPECT_EQ(items, (QStringList{QStringLiteral("High (%1x%2)").arg(screen.width()).arg(screen.height()),
                                  QStringLiteral("Medium (480x300)"), QStringLiteral("Low (192x120)")}));
    EXPECT_EQ(tools->qualityBox()->currentIndex(), 0);
    // Filling again gives the same three, not six.
    tools->populateQualityBoxObjects();
    EXPECT_EQ(tools->qualityBox()->count(), 3);

    window.resize(1100, 700);
    window.show();
    window.tabManager()->openTab(MainWindow::ToolsTab);
    EXPECT_EQ(window.mainTabView()->currentWidget(), tools);
    saveWizardScreenshot(window, QStringLiteral("tools-tab"));
}

// The tools' buttons are made when the Tools tab is first opened, not while
// the window opens on another tab; its button opens the tab with all of them shown.
TEST(ToolsTab, TheButtonsAreMadeWhenTheTabIsFirstOpened)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    NSToolsController *tools = window.toolsController();
    ASSERT_NE(window.mainTabView()->currentWidget(), tools);
    EXPECT_TRUE(tools->findChildren<QPushButton *>().isEmpty());

    QAbstractButton *opener = nullptr;
    for (QAbstractButton *button : window.tabManager()->toolbarButtons())
        if (TabsManager::tagOfButton(button) == MainWindow::ToolsTab)
            opener = button;
    ASSERT_TRUE(opener);
    opener->click();
    ASSERT_EQ(window.mainTabView()->currentWidget(), tools);
    const QList<QPushButton *> buttons = tools->findChildren<QPushButton *>();
    EXPECT_EQ(buttons.size(), 7);
    for (QPushButton *button : buttons)
        EXPECT_TRUE(button->isVisible()) << button->text().toStdString();
    EXPECT_TRUE(buttons.contains(tools->clearCachesButton()));
}

TEST(ToolsTab, EveryButtonHandsItsToolOver)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    NSToolsController *tools = window.toolsController();
    AlertRecorder alerts;
    PanelAnswers panels;
    alerts.answerWith([](const QRXAlertRequest &request) {
        // Cancel every question: only who asks is looked at.
        return QRXAlertAnswer(request.kind == QRXAlertRequest::Boolean ? 0 : ModalResponseSecondButton);
    });
    struct Case
    {
        QPushButton *button;
        QString alert;
        QString panel;
    };
    const QList<Case> cases = {
        {tools->clearCachesButton(), QStringLiteral("Clear Marrowgate Caches"), {}},
        {tools->killProcessesButton(),
         QStringLiteral("This will kill all Wineskin related processes. Do you really want to do it?"), {}},
        {tools->compareWrappersButton(), {}, QStringLiteral("Select the first wrapper or both wrappers")},
        {tools->exeLibrariesButton(), {}, QStringLiteral("Select the EXE to check the libraries")},
        {tools->compressEngineButton(), {}, QStringLiteral("Select the wswine.bundle file that you want to compress")},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.button->text().toStdString());
        alerts.clear();
        panels.requests.clear();
        testCase.button->click();
        if (!testCase.alert.isEmpty()) {
            ASSERT_FALSE(alerts.requests.isEmpty());
            EXPECT_EQ(alerts.requests[0].message, testCase.alert);
        }
        if (!testCase.panel.isEmpty()) {
            ASSERT_EQ(panels.requests.size(), 1);
            EXPECT_EQ(panels.requests[0].title, testCase.panel);
        }
    }
}

// The texts drawn straight on the theme's dark window picture, the Tools
// tab's explanations and the Rankings tab's headings, read there, and follow
// a change of the theme.
TEST(ToolsTab, TextsOnTheThemesPictureRead)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    // The Tools tab's buttons and explanations are made when first asked for.
    ASSERT_TRUE(window.toolsController()->clearCachesButton());
    QList<QLabel *> texts;
    for (QLabel *label : window.toolsController()->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts.append(label);
    EXPECT_EQ(texts.size(), 7);
    const QStringList headings = {QStringLiteral("Latest Ports"), QStringLiteral("Most Popular"),
                                  QStringLiteral("Highest Rated")};
    // The Rankings tab's lists and headings are made with the tab.
    ASSERT_TRUE(window.rankingListLatest());
    for (QLabel *label : window.findChildren<QLabel *>())
        if (headings.contains(label->text()))
            texts.append(label);
    ASSERT_EQ(texts.size(), 10);
    const auto allRead = [&](const QColor &background) {
        for (QLabel *label : std::as_const(texts)) {
            const QColor text = label->palette().color(QPalette::WindowText);
            if (ThemeTextColors::contrastRatio(text, background) < 4.5) {
                ADD_FAILURE() << label->text().toStdString() << ": " << text.name().toStdString() << " on "
                              << background.name().toStdString();
                return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(allRead(ThemeTextColors::themeBackground(MGThemeResources::themeProperties())));

    // A theme of light pictures gets dark texts.
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Paper")));
    QVariantMap light = MGThemeResources::themeProperties();
    light.insert(MGThemeResources::backgroundColorKey, QStringLiteral("F4F1E8"));
    ASSERT_TRUE(MGThemeResources::saveThemeProperties(light));
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    EXPECT_TRUE(allRead(QColor(0xF4, 0xF1, 0xE8)));
    ASSERT_TRUE(MGThemeResources::setActiveTheme(MGThemeResources::defaultTheme()));
}

TEST(ToolsTab, CompareWrappersFirstPanelTakesOneOrTwoWrappersAndRefusesThree)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); }); // Cancel
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("compared-wrappers"));
    for (const char *name : {"First.app", "Second.app", "Third.app"})
        QDir(folder).mkpath(QString::fromUtf8(name) + QStringLiteral("/Contents/MacOS"));
    struct Case
    {
        QStringList clicked;
        int dialogs;           // the first panel, and the second one when one wrapper was taken
        QStringList messages;  // besides the settings question
    } const cases[] = {
        {{QStringLiteral("First.app"), QStringLiteral("Second.app")}, 1, {}},
        {{QStringLiteral("First.app")}, 2, {}},
        {{QStringLiteral("First.app"), QStringLiteral("Second.app"), QStringLiteral("Third.app")}, 1,
         {QStringLiteral("Select only one or two wrappers at the same time.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.clicked.join(QLatin1Char(' ')).toStdString());
        alerts.clear();
        bool openEnabled = false;
        FileDialogDriver driver(
            [&](FileDialogDriver &user) {
                user.typeName(folder);
                user.clickOpen();
                ASSERT_TRUE(user.waitForFolder(folder));
                user.clickEntries(user.dialogsWorked() == 1 ? c.clicked : QStringList{QStringLiteral("Third.app")});
                openEnabled = user.isOpenEnabled();
                user.saveScreenshot(QStringLiteral("compare-wrappers-first-panel"));
                user.clickOpen();
            },
            2);
        window.toolsController()->compareWrappersButton()->click();
        EXPECT_EQ(driver.dialogsWorked(), c.dialogs);
        EXPECT_TRUE(openEnabled);
        if (c.messages.isEmpty()) {
            // Two wrappers were taken: the comparison asks how to compare them.
            ASSERT_EQ(alerts.requests.size(), 1);
            EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Modal);
        } else {
            EXPECT_EQ(alerts.messages(), c.messages);
        }
    }
}

TEST(ToolsTab, TheLibrariesOfAFileThatIsntAWindowsProgramAreNotListed)
{
    NSToolsController tools;
    AlertRecorder alerts;
    PanelAnswers panels;
    panels.path = SystemPaths::homeFolder() + QStringLiteral("/readme.exe");
    {
        QFile file(panels.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Needs d3d9.dll and xinput1_3.dll.\n");
    }
    tools.exeLibrariesButton()->click();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Needed libraries"));
    EXPECT_EQ(alerts.requests[0].informativeText, QStringLiteral("readme.exe isn't a Windows program, so it has no libraries to list."));
}

namespace {

// A wrapper whose launcher is a copy of `sleep`, with an empty prefix folder.
QString makeSleepingWrapper(const QString &folder, const QString &name)
{
    const QString wrapper = folder + QLatin1Char('/') + name;
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")),
                            wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher")));
    return wrapper;
}

// What a wineserver leaves for a prefix once started: its socket folder,
// "server-<device>-<inode>" in one of the folders Wine keeps per user (under
// /tmp, or under TMPDIR for Debian's Wine), and (Debian's Wine) a "wineserver"
// note in the prefix naming that folder.
QStringList wineserverTracesOfPrefix(const QString &prefix)
{
    QStringList traces;
    struct stat status {};
    if (::stat(QFile::encodeName(prefix).constData(), &status) != 0)
        return {QStringLiteral("the prefix can't be looked at")};
    const QString server = QStringLiteral("server-%1-%2").arg(qulonglong(status.st_dev), 0, 16).arg(qulonglong(status.st_ino), 0, 16);
    for (const QString &place : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        const QDir temporary(place);
        for (const QString &folder : temporary.entryList({QStringLiteral("wine-*"), QStringLiteral(".wine-*")}, QDir::Dirs | QDir::Hidden)) {
            if (QFileInfo::exists(temporary.filePath(folder + QLatin1Char('/') + server)))
                traces << temporary.filePath(folder + QLatin1Char('/') + server);
        }
    }
    if (QFileInfo::exists(prefix + QStringLiteral("/wineserver")))
        traces << prefix + QStringLiteral("/wineserver");
    return traces;
}

// The process id a hanging child wrote to its file, once it has and the main
// loop has ticked ten more times with it still running; 0 when it never did.
pid_t hangingChild(const QString &pidPath, const MainLoopGapMeter &meter)
{
    QFile pidFile(pidPath);
    if (!QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 10000))
        return 0;
    const int ticksAtHang = meter.ticks();
    if (!QTest::qWaitFor([&] { return meter.ticks() >= ticksAtHang + 10; }, 10000) || !pidFile.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(pidFile.readAll().trimmed().toLongLong());
}

} // namespace

TEST(ToolsTab, KillAllStopsTheRunningWrappersAndStartsNothingForTheOthers)
{
    const RegisteredHooks::Scope hooks;
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("kill-all"));
    // Only this test's wrappers may be stopped: other wrappers running on the machine aren't its own.
    NSAppsArray::setRunningWrapperFilter([root](const QString &bundle) { return bundle.startsWith(QFileInfo(root).canonicalFilePath()); });
    const QString running = makeSleepingWrapper(root, QStringLiteral("Running.app"));
    const QString idle = makeSleepingWrapper(root, QStringLiteral("Idle.app"));
    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Running")}, {NSAppsArray::pathKey, running}},
                                         QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Idle")}, {NSAppsArray::pathKey, idle}}},
                            NSAppsArray::appListKey);

    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    NSToolsController *tools = window.toolsController();
    ASSERT_TRUE(tools && tools->appsArray());
    tools->appsArray()->loadLocalAppsBlock({});
    ASSERT_EQ(tools->appsArray()->localAppsArray().size(), 2);

    QProcess launcher;
    launcher.start(running + QStringLiteral("/Contents/MacOS/WineskinLauncher"), {QStringLiteral("300")});
    ASSERT_TRUE(launcher.waitForStarted());
    const auto stopLauncher = qScopeGuard([&launcher] { launcher.kill(); launcher.waitForFinished(); });
    ASSERT_TRUE(NSWorkspaceWineskin::isApplicationRunning(running));

    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; });
    tools->killProcessesButton()->click();
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("This will kill all Wineskin related processes. Do you really want to do it?")});
    EXPECT_TRUE(launcher.waitForFinished(10000));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(running));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(idle));
    const QStringList traces = wineserverTracesOfPrefix(idle + QStringLiteral("/Contents/Resources"));
    EXPECT_TRUE(traces.isEmpty()) << traces.join(QStringLiteral(", ")).toStdString();
}

// A wrapper's Wine server may take its time to end (here one that hangs until
// the test ends it): the window keeps answering, and the button waits for the
// stop it started.
TEST(ToolsTab, KillAllWaitsForTheWineServersOffTheMainThread)
{
    const RegisteredHooks::Scope hooks;
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("kill-all-hanging"));
    NSAppsArray::setRunningWrapperFilter([root](const QString &bundle) { return bundle.startsWith(QFileInfo(root).canonicalFilePath()); });
    const QString running = makeSleepingWrapper(root, QStringLiteral("Running.app"));
    const QString bin = running + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin/");
    const QString serverPid = root + QStringLiteral("/server-pid");
    QDir().mkpath(bin);
    ASSERT_TRUE(AtomicFile::writeData(bin + QStringLiteral("wine"), "#!/bin/sh\necho wine-8.0\n"));
    ASSERT_TRUE(AtomicFile::writeData(bin + QStringLiteral("wineserver"),
                                      "#!/bin/sh\necho $$ > '" + serverPid.toUtf8() + "'\nexec sleep 5\n"));
    for (const QString &tool : {QStringLiteral("wine"), QStringLiteral("wineserver")})
        ASSERT_TRUE(QFile::setPermissions(bin + tool, QFile::ReadOwner | QFile::ExeOwner));
    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Running")}, {NSAppsArray::pathKey, running}}},
                            NSAppsArray::appListKey);

    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    NSToolsController *tools = window.toolsController();
    ASSERT_TRUE(tools && tools->appsArray());
    tools->appsArray()->loadLocalAppsBlock({});
    QProcess launcher;
    launcher.start(running + QStringLiteral("/Contents/MacOS/WineskinLauncher"), {QStringLiteral("300")});
    ASSERT_TRUE(launcher.waitForStarted());
    const auto stopLauncher = qScopeGuard([&launcher] { launcher.kill(); launcher.waitForFinished(); });
    ASSERT_TRUE(NSWorkspaceWineskin::isApplicationRunning(running));

    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; });
    MainLoopGapMeter meter;
    tools->killProcessesButton()->click();
    const pid_t server = hangingChild(serverPid, meter);
    ASSERT_GT(server, 0);
    EXPECT_FALSE(tools->killProcessesButton()->isEnabled());
    ::kill(server, SIGTERM);

    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->killProcessesButton()->isEnabled(); }, 20000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return launcher.state() == QProcess::NotRunning; }, 10000));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(running));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("This will kill all Wineskin related processes. Do you really want to do it?")});
}

// The discs are listed by a tool that may take its time (here one that hangs
// until the test ends it): the window keeps answering, and the button waits
// for the listing it started.
TEST(ToolsTab, TheRipperListsTheDiscsOffTheMainThread)
{
    const QString bin = TestEnvironment::makeScratchFolder(QStringLiteral("disc-tools"));
    ASSERT_TRUE(AtomicFile::writeData(bin + QStringLiteral("/lsblk"),
                                      "#!/bin/sh\necho $$ > '" + bin.toUtf8() + "/lsblk-pid'\nexec sleep 5\n"));
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/lsblk"), QFile::ReadOwner | QFile::ExeOwner));
    ScopedVariable path("PATH", bin.toUtf8() + ":" + qgetenv("PATH"));

    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    NSToolsController *tools = window.toolsController();
    AlertRecorder alerts;
    MainLoopGapMeter meter;
    tools->ripPartitionButton()->click();
    const pid_t lister = hangingChild(bin + QStringLiteral("/lsblk-pid"), meter);
    ASSERT_GT(lister, 0);
    EXPECT_FALSE(tools->ripPartitionButton()->isEnabled());
    ::kill(lister, SIGTERM);

    ASSERT_TRUE(QTest::qWaitFor([&] { return tools->ripPartitionButton()->isEnabled(); }, 20000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Please, insert a disc first and then press that button.")});
}

TEST(ScreenRecorder, QualityTextsChooseTheirPreset)
{
    struct Case
    {
        const char *text;
        NSScreenRecorder::SessionPreset preset;
    };
    for (const Case &testCase : {Case{"High (1280x900)", NSScreenRecorder::SessionPresetHigh},
                                 Case{"Medium (480x300)", NSScreenRecorder::SessionPresetMedium},
                                 Case{"Low (192x120)", NSScreenRecorder::SessionPresetLow},
                                 Case{"Ultra", NSScreenRecorder::SessionPresetLow}, Case{"", NSScreenRecorder::SessionPresetLow}})
        EXPECT_EQ(NSScreenRecorder::presetForQualityText(QString::fromUtf8(testCase.text)), testCase.preset) << testCase.text;
    // A path that looks like an option stays the output file.
    const QStringList arguments = NSScreenRecorder::ffmpegArguments(QStringLiteral("-i"), QStringLiteral(":0"),
                                                                    NSScreenRecorder::SessionPresetLow, 0, false, false);
    EXPECT_EQ(arguments.last(), QStringLiteral("file:-i"));
    EXPECT_FALSE(arguments.contains(QStringLiteral("-framerate")));
}

TEST(ScreenRecorder, EachPresetRecordsAMovieOfItsSize)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    NSToolsController tools;
    QPushButton *button = tools.screenRecorderButton();
    AlertRecorder alerts;
    PanelAnswers panels;
    const QSize screen = screenPixels();
    const QList<QSize> sizes = {screen, QSize(480, 300), QSize(192, 120)};
    for (int preset = 0; preset < 3; ++preset) {
        SCOPED_TRACE(preset);
        alerts.clear();
        panels.path = SystemPaths::moviesFolder() + QStringLiteral("/preset %1.mov").arg(preset);
        tools.qualityBox()->setCurrentIndex(preset);
        QSignalSpy finished(tools.screenRecorder(), &NSScreenRecorder::recordingFinished);
        button->click();
        ASSERT_TRUE(tools.screenRecorder()->isRecording());
        EXPECT_EQ(button->text(), QStringLiteral("📽 Stop Screen Recording"));
        QTest::qWait(2000); // the recording's length
        button->click();
        EXPECT_EQ(button->text(), QStringLiteral("Start Screen Recording"));
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("The video was saved at ") + panels.path});
        EXPECT_EQ(movieSize(panels.path), sizes[preset]);
    }
    ASSERT_FALSE(panels.requests.isEmpty());
    EXPECT_EQ(panels.requests[0].title, QStringLiteral("Save Video at..."));
    EXPECT_EQ(panels.requests[0].directory, SystemPaths::moviesFolder() + QStringLiteral("/"));
    EXPECT_EQ(panels.requests[0].allowedFileTypes, (QStringList{QStringLiteral("mov"), QStringLiteral("mp4")}));
    EXPECT_EQ(panels.requests[0].accessoryView, tools.saveVideoView());
}

// The container the movie's file really is, by the brand it opens with.
QString movieBrand(const QString &path)
{
    const MainThreadAllowance allowance;
    return QRXTask::runCommand({QStringLiteral("ffprobe"), QStringLiteral("-v"), QStringLiteral("error"),
                                QStringLiteral("-show_entries"), QStringLiteral("format_tags=major_brand"),
                                QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1:nokey=1"), path})
        .trimmed();
}

TEST(ScreenRecorder, ANameWithAMovieExtensionKeepsItAndGetsThatContainer)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    NSToolsController tools;
    AlertRecorder alerts;
    PanelAnswers panels;
    tools.qualityBox()->setCurrentIndex(2);
    struct Case { const char *typed; const char *saved; const char *brand; };
    const Case cases[] = {
        {"rec1.mp4", "rec1.mp4", "isom"},
        {"rec2.MOV", "rec2.MOV", "qt"},
        {"rec3", "rec3.mov", "qt"},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.typed);
        alerts.clear();
        const QString movies = SystemPaths::moviesFolder() + QStringLiteral("/");
        const QString saved = movies + QString::fromLatin1(testCase.saved);
        panels.path = movies + QString::fromLatin1(testCase.typed);
        QSignalSpy finished(tools.screenRecorder(), &NSScreenRecorder::recordingFinished);
        tools.screenRecorderButton()->click();
        ASSERT_TRUE(tools.screenRecorder()->isRecording());
        // Stopped once frames are in the file.
        EXPECT_TRUE(processEventsUntil([&] { return QFileInfo(saved).size() > 0; }, 20000));
        tools.screenRecorderButton()->click();
        ASSERT_TRUE(finished.wait(20000));
        EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("The video was saved at ") + saved});
        EXPECT_EQ(movieBrand(saved), QString::fromLatin1(testCase.brand));
        EXPECT_FALSE(QFileInfo::exists(saved + QStringLiteral(".mov")));
    }
}

TEST(ScreenRecorder, CancellingThePanelStaysIdleAndAsksAgain)
{
    NSToolsController tools;
    PanelAnswers panels;
    AlertRecorder alerts;
    tools.screenRecorderButton()->click();
    tools.screenRecorderButton()->click();
    EXPECT_EQ(panels.requests.size(), 2);
    EXPECT_FALSE(tools.screenRecorder()->isRecording());
    EXPECT_EQ(tools.screenRecorderButton()->text(), QStringLiteral("Start Screen Recording"));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(ScreenRecorder, ThePanelOpensInTheUsersVideosFolderWhichItMakes)
{
    const QString home = SystemPaths::homeFolder();
    const QString userDirs = SystemPaths::configHome() + QStringLiteral("/user-dirs.dirs");
    struct Case
    {
        const char *what;
        QByteArray userDirsText;
        QString folder;
    };
    const Case cases[] = {
        {"named in user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n", home + QStringLiteral("/Films/")},
        {"named nowhere", QByteArray(), home + QStringLiteral("/Videos/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(userDirs);
        if (!c.userDirsText.isEmpty()) {
            QDir().mkpath(SystemPaths::configHome());
            QFile file(userDirs);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.userDirsText);
        }
        NSToolsController tools;
        PanelAnswers panels;
        tools.screenRecorderButton()->click();
        ASSERT_EQ(panels.requests.size(), 1);
        EXPECT_EQ(panels.requests[0].directory, c.folder);
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
        EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/Movies")));
    }
    QFile::remove(userDirs);
}

TEST(ScreenRecorder, HotKeyRecordsWithSoundsAndNoAlertReplacingAnOldFile)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    NSScreenRecorder recorder;
    SoundsHeard sounds;
    AlertRecorder alerts;
    const QString path = SystemPaths::homeFolder() + QStringLiteral("/Desktop/capture.mov");
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older movie");
    }
    QSignalSpy finished(&recorder, &NSScreenRecorder::recordingFinished);
    recorder.recordScreenWithDefaultOptionsAtPath(path);
    EXPECT_TRUE(recorder.isRecording());
    QTest::qWait(1500);
    recorder.recordScreenWithDefaultOptionsAtPath(path);
    EXPECT_FALSE(recorder.isRecording());
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(finished.first().at(1).toString(), QString());
    EXPECT_EQ(sounds.names, (QStringList{QStringLiteral("Ping"), QStringLiteral("Frog")}));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(movieSize(path), screenPixels());
}

TEST(ScreenRecorder, AFailedRecordingIsToldAndLeavesTheRecorderReady)
{
    FixtureHttpServer analytics;
    ASSERT_TRUE(analytics.start());
    analytics.setReply("/collect", FixtureHttpServer::Reply::text(""));
    UserDefaults::setObject(analytics.urlFor(QStringLiteral("/collect")), QStringLiteral("analyticsCollectURL"));
    UserDefaults::setObject(QStringLiteral("UA-TEST-1"), QStringLiteral("analyticsPropertyID"));
    // Analytics hits go out only with the computer's video card known.
    const NSGoogleAnalytics hits([] {
        return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{{QStringLiteral("name"), QStringLiteral("Test GPU")},
                                                                    {QStringLiteral("type"), QStringLiteral("NVIDIA")}}));
    });
    NSToolsController tools;
    tools.screenRecorder()->setAnalytics(hits);
    PanelAnswers panels;
    AlertRecorder alerts;
    panels.path = SystemPaths::moviesFolder() + QStringLiteral("/failed.mov");
    // A display that doesn't exist: the grabber stops at once with its reason.
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":987");
    QSignalSpy finished(tools.screenRecorder(), &NSScreenRecorder::recordingFinished);
    tools.screenRecorderButton()->click();
    qputenv("DISPLAY", display);
    ASSERT_TRUE(finished.wait(20000));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_TRUE(alerts.requests[0].message.startsWith(
        QStringLiteral("Something went wrong while recording the video at ") + panels.path + QStringLiteral(": ")));
    EXPECT_TRUE(alerts.requests[0].message.endsWith(
        QStringLiteral(". Please, try again. If the problem persists, contact us.")));
    EXPECT_FALSE(tools.screenRecorder()->isRecording());
    EXPECT_EQ(tools.screenRecorderButton()->text(), QStringLiteral("Start Screen Recording"));
    const auto errorEvent = [&analytics] {
        for (const auto &request : analytics.requestsTo("/collect")) {
            const auto fields = FixtureHttpServer::formFields(request.body);
            if (fields.value(QStringLiteral("ea")) == QLatin1String("App -> Screen recording error"))
                return !fields.value(QStringLiteral("el")).isEmpty();
        }
        return false;
    };
    EXPECT_TRUE(processEventsUntil(errorEvent));
    // The next press starts a new recording at once.
    panels.path.clear();
    tools.screenRecorderButton()->click();
    EXPECT_EQ(panels.requests.size(), 2);
}

TEST(ToolsTab, TheRipperAndRecorderWindowsAsTheyAreShown)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    NSToolsController tools;
    tools.show();
    bool seen = false;
    screenshotNextModal(QStringLiteral("recorder-save-panel"), &seen);
    tools.screenRecorderButton()->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(tools.screenRecorder()->isRecording());
    seen = false;
    screenshotNextModal(QStringLiteral("cache-cleaner"), &seen);
    tools.clearCachesButton()->click();
    EXPECT_TRUE(seen);

    // A disc to choose: an image with an Apple partition map on a loop device.
    const QString backing = SystemPaths::homeFolder() + QStringLiteral("/hybrid.img");
    const QByteArray image = appleDiscImage(256);
    {
        QFile file(backing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    const QRXTaskResult attached =
        MainThreadAllowance::runTool({QStringLiteral("losetup"), QStringLiteral("-f"), QStringLiteral("--show"), backing});
    if (!attached.succeeded() || NSPartitionRipper::rippableDiscsList().isEmpty()) {
        if (attached.succeeded())
            MainThreadAllowance::runTool({QStringLiteral("losetup"), QStringLiteral("-d"), attached.output.trimmed()});
        GTEST_SKIP() << "no disc with an Apple partition map can be attached here";
    }
    seen = false;
    screenshotNextModal(QStringLiteral("ripper-choose-disc"), &seen);
    tools.ripPartitionButton()->click();
    EXPECT_TRUE(processEventsUntil([&] { return seen; }));
    MainThreadAllowance::runTool({QStringLiteral("losetup"), QStringLiteral("-d"), attached.output.trimmed()});
}
