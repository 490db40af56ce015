// The port page's commands on real bundles in the test's home: the more
// button's menu, the file manager over the session bus or xdg-open, drives,
// the settings application, the port details, the launcher's tools, engine
// replacement, the WSI2 export, removal and the developer commands.
#include "editing/NSPropertiesWindow.h"
#include "editing/NSWSIConfiguration.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/CatalogueFixture.h"
#include "installation/tests/WizardScreenshots.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryView.h"
#include "library/PortPageCommands.h"
#include "library/PortPageDeveloperActions.h"
#include "library/PortPageInstallation.h"
#include "library/tests/PortPageParts.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/WineLocator.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSProgressView.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FakeFileManagerService.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <signal.h>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeExecutable(const QString &path, const QByteArray &script)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, script));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A menu as text, one item a line: "-" for a separator, "(off)" after a
// disabled item, a submenu's items indented.
QStringList describe(const QMenu *menu, const QString &indent = {})
{
    QStringList lines;
    for (const QAction *item : menu->actions()) {
        if (item->isSeparator()) {
            lines.append(indent + qs("-"));
            continue;
        }
        lines.append(indent + item->text() + (item->isEnabled() ? QString() : qs(" (off)")));
        if (item->menu())
            lines.append(describe(item->menu(), indent + qs("  ")));
    }
    return lines;
}

// A Wineskin wrapper whose launcher is a stand-in that writes each call's
// arguments as a line of `<wrapper>/launcher-calls` and fails the flags in
// `failing`; its prefix has a C: drive holding a file of the user's.
QString makeWineskinWrapper(const QString &folder, const QString &fileName, const QString &engine = CatalogueFixture::kEngine,
                            const QStringList &failing = {})
{
    const QString wrapper = folder + QLatin1Char('/') + fileName;
    QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + wrapper.toUtf8() + "/launcher-calls\"\n";
    for (const QString &flag : failing)
        script += "[ \"$1\" = \"" + flag.toUtf8() + "\" ] && exit 1\n";
    script += "exit 0\n";
    writeExecutable(wrapper + qs("/Contents/MacOS/WineskinLauncher"), script);
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleName"), QFileInfo(fileName).completeBaseName()},
                                                      {qs("CFBundleVersion"), qs("Wineskin 2.9")}}));
    QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c/users"));
    EXPECT_TRUE(AtomicFile::writeText(wrapper + qs("/Contents/Resources/drive_c/users/save.dat"), qs("level 12")));
    QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices"));
    QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:"));
    if (!engine.isEmpty()) {
        QDir().mkpath(wrapper + qs("/Contents/Frameworks/wswine.bundle"));
        EXPECT_TRUE(AtomicFile::writeText(wrapper + qs("/Contents/Frameworks/wswine.bundle/version"), engine + qs("\n")));
    }
    return wrapper;
}

QStringList launcherCalls(const QString &wrapper)
{
    return readText(wrapper + qs("/launcher-calls")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Shows the entry on the page and waits until it is on screen.
void show(NSDescriptionView &page, const std::shared_ptr<NSAppData> &entry)
{
    bool shown = false;
    page.setAppData(entry, [&] { shown = true; });
    ASSERT_TRUE(processEventsUntil([&] { return shown; }));
}

std::shared_ptr<NSAppData> serverEntry(qint64 id, const QString &name = qs("Space Pilot"))
{
    std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(
        id, QVariantMap{{qs("name"), name}, {qs("path"), qs("space-pilot")}, {qs("creator"), qs("porter")}});
    EXPECT_TRUE(entry);
    entry->setRatingsWithDictionary(QVariantMap{{qs("ATI/AMD"), 4}, {qs("Intel HD"), 4}, {qs("Intel Iris"), 4}, {qs("NVIDIA"), 4}});
    return entry;
}

// xdg-open played by a script first on PATH that writes its arguments to a file.
struct StandInXdgOpen
{
    StandInXdgOpen()
        : folder(TestEnvironment::makeScratchFolder(qs("xdg-open"))), record(folder + qs("/opened")),
          path("PATH", folder.toUtf8() + ":" + qgetenv("PATH"))
    {
        writeExecutable(folder + qs("/xdg-open"), "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + record.toUtf8() + "\"\n");
    }
    QStringList opened() const { return readText(record).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QString folder;
    QString record;
    ScopedVariable path;
};

// The library tab with the wrapper listed, its page showing it.
struct LibraryShowing
{
    explicit LibraryShowing(const QString &wrapper)
    {
        UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QFileInfo(wrapper).completeBaseName()},
                                                         {NSAppsArray::pathKey, wrapper}}},
                                NSAppsArray::appListKey);
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        EXPECT_TRUE(processEventsUntil([&] { return tab->appsArray().localAppsArray().size() == 1; }));
        show(*page(), NSAppData::initLocalAppWithPath(wrapper));
    }
    NSDescriptionView *page() const { return tab->libraryListView()->gameDescriptionView(); }
    std::unique_ptr<NSLibraryTabView> tab;
};

// The answer of a modal alert that clicks its first button, with what it showed.
struct ShownAlert
{
    QString message;
    QString informativeText;
    QString accessoryText;
};

} // namespace

// --- The menus -----------------------------------------------------------------------

// The more button pops up the shown entry's menu without the action item,
// below the button; the list layout offers the trailer in it, the grid
// layout never does.
TEST(PortPageCommands, TheMoreButtonShowsTheEntrysMenuWithoutTheActionItem)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("more-button"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    LibraryShowing library(wrapper);
    NSDescriptionView *list = library.page();
    NSDescriptionView *grid = library.tab->libraryGridView()->gameDescriptionView();
    const std::shared_ptr<NSAppData> server = serverEntry(42);

    struct Case { NSDescriptionView *page; bool forMoreButton; bool install; bool trailer; };
    const Case cases[] = {
        {list, false, true, true}, {list, true, false, true}, {grid, false, true, false}, {grid, true, false, false}};
    for (const Case &c : cases) {
        std::unique_ptr<QMenu> menu(c.page->menuForGame(server, c.forMoreButton));
        ASSERT_TRUE(menu);
        const QStringList items = describe(menu.get());
        EXPECT_EQ(items.value(0) == qs("Install"), c.install) << items.join(qs(" | ")).toStdString();
        EXPECT_EQ(items.contains(qs("Watch trailer")), c.trailer) << items.join(qs(" | ")).toStdString();
    }
    EXPECT_EQ(list->menuForGame(nullptr, true), nullptr);

    library.tab->resize(1000, 640);
    library.tab->show();
    library.tab->libraryListView()->start();
    library.tab->selectTabViewItemAtIndex(NSLibraryTabView::ClassicLayoutItem);
    show(*list, NSAppData::initLocalAppWithPath(wrapper));
    NSColoredButton *button = list->moreButton();
    ASSERT_TRUE(processEventsUntil([&] { return button->isVisible(); }));
    button->click();
    QMenu *shown = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return shown && shown->isVisible();
    }));
    EXPECT_EQ(shown, list->portPageCommands().moreButtonMenu());
    EXPECT_EQ(describe(shown),
              (QStringList{qs("Show in File Manager"), qs("-"), qs("Remove"), qs("Force Close"), qs("-"), qs("Properties"),
                           qs("Configure Joystick Remapping"), qs("-"), qs("Open C: drive"), qs("Install Mod/Patch"),
                           qs("-"), qs("Debug"), qs("Wineskin Tools"), qs("  Launch Wineskin"),
                           qs("  Port Details"), qs("  -"), qs("  Install Winetricks"), qs("  -"),
                           qs("  Task Manager"), qs("  Command Prompt"), qs("  Registry Editor"),
                           qs("  Wine Configuration"), qs("  Replace Engine"), qs("-"), qs("Watch Trailer"), qs("-"),
                           qs("Export as WSI2...")}));
    EXPECT_FALSE(button->isChecked());
    // Its first item just below the button's lower left corner, where the screen leaves room.
    const QPoint wanted = button->mapToGlobal(button->rect().bottomLeft()) + QPoint(5, 8);
    EXPECT_EQ(PortPageCommands::moreButtonMenuPosition(button), wanted);
    if (shown->screen()->availableGeometry().contains(QRect(wanted, shown->size()))) {
        EXPECT_EQ(shown->pos(), wanted);
    }
    saveWizardScreenshot(*library.tab, qs("port-page-more-button"));
    saveWizardScreenshot(*shown, qs("port-page-more-button-menu"));
    QPointer<QMenu> closing = shown;
    shown->close();
    EXPECT_TRUE(processEventsUntil([&] { return closing.isNull(); })) << "the closed menu deletes itself";
}

// The port menu's "Install Mod/Patch": its panel takes folders and files
// together, and they are copied into the destination folder chosen next.
TEST(PortPageCommands, AModOfFoldersAndFilesIsCopiedIntoTheChosenFolder)
{
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); }); // Install Now
    const QString root = TestEnvironment::makeScratchFolder(qs("mod-patch"));
    const QString wrapper = makeWineskinWrapper(root, qs("Modded.app"));
    const QString mods = SystemPaths::homeFolder() + qs("/Downloaded Mods");
    QDir(mods).removeRecursively();
    QDir().mkpath(mods + qs("/Textures"));
    ASSERT_TRUE(AtomicFile::writeText(mods + qs("/Textures/grass.dds"), qs("green")));
    ASSERT_TRUE(AtomicFile::writeText(mods + qs("/readme.txt"), qs("read me")));
    ASSERT_TRUE(AtomicFile::writeText(mods + qs("/other.txt"), qs("left out")));
    const QString driveC = wrapper + qs("/Contents/Resources/drive_c");
    QStringList titles;
    FileDialogDriver driver(
        [&](FileDialogDriver &user) {
            titles << user.dialog()->windowTitle();
            if (user.dialogsWorked() == 2) {
                user.clickOpen(); // the folder it opens on
                return;
            }
            ASSERT_TRUE(user.doubleClickEntry(QFileInfo(mods).fileName()));
            ASSERT_TRUE(user.waitForFolder(mods));
            user.clickEntries({qs("Textures"), qs("readme.txt")});
            EXPECT_TRUE(user.isOpenEnabled());
            user.clickOpen();
        },
        2);
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    std::unique_ptr<QMenu> menu(page.menuForGame(page.appData(), true));
    ASSERT_TRUE(menu);
    QAction *install = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == qs("Install Mod/Patch"))
            install = item;
    }
    ASSERT_NE(install, nullptr);
    install->trigger();
    EXPECT_EQ(titles, QStringList({qs("Select the Mod/Patch file(s) and/or folder(s)"), qs("Select the destination")}));
    EXPECT_TRUE(processEventsUntil([&] {
        return readText(driveC + qs("/Textures/grass.dds")) == qs("green") && readText(driveC + qs("/readme.txt")) == qs("read me");
    }));
    EXPECT_FALSE(QFileInfo::exists(driveC + qs("/other.txt")));
    QDir(mods).removeRecursively();
}

// --- The file manager and drives ------------------------------------------------------------

// The port is revealed by the desktop's file-manager service when one holds
// its name, else its folder goes to xdg-open; a port that is gone is told.
TEST(PortPageCommands, ShowInFinderAsksTheFileManagerElseXdgOpen)
{
    QString reason;
    ASSERT_TRUE(FakeNotificationService::ensureSessionBus(&reason)) << reason.toStdString();
    AlertRecorder alerts;
    const QString root = TestEnvironment::makeScratchFolder(qs("reveal"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest Of Ages.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    StandInXdgOpen xdgOpen;
    {
        FakeFileManagerService fileManager;
        ASSERT_TRUE(fileManager.isRegistered());
        page.portPageCommands().showInFinder();
        ASSERT_TRUE(processEventsUntil([&] { return !fileManager.requests().isEmpty(); }));
        EXPECT_EQ(fileManager.requests().first().method, qs("ShowItems"));
        EXPECT_EQ(fileManager.requests().first().uris, QStringList{QUrl::fromLocalFile(wrapper).toString(QUrl::FullyEncoded)});

        // Drives open as folders.
        QAction drive;
        drive.setData(int('C'));
        page.portPageCommands().openDrive(&drive);
        ASSERT_TRUE(processEventsUntil([&] { return fileManager.requests().size() == 2; }));
        EXPECT_EQ(fileManager.requests().at(1).method, qs("ShowFolders"));
        EXPECT_EQ(fileManager.requests().at(1).uris,
                  QStringList{QUrl::fromLocalFile(wrapper + qs("/Contents/Resources/dosdevices/c:/")).toString(QUrl::FullyEncoded)});
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_TRUE(xdgOpen.opened().isEmpty());

    page.portPageCommands().showInFinder();
    ASSERT_TRUE(processEventsUntil([&] { return !xdgOpen.opened().isEmpty(); }));
    EXPECT_EQ(xdgOpen.opened(), QStringList{root});
    QAction drive;
    drive.setData(int('C'));
    page.portPageCommands().openDrive(&drive);
    ASSERT_TRUE(processEventsUntil([&] { return xdgOpen.opened().size() == 2; }));
    EXPECT_EQ(QDir::cleanPath(xdgOpen.opened().at(1)), wrapper + qs("/Contents/Resources/dosdevices/c:"));

    QDir(wrapper).removeRecursively();
    page.portPageCommands().showInFinder();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests.first().message, qs("Port not found!"));
}

// Without a file manager, neither on the session bus nor behind xdg-open,
// the user is told that nothing could show the port or its drive.
TEST(PortPageCommands, WithoutAFileManagerShowInFileManagerSaysSo)
{
    QString reason;
    ASSERT_TRUE(FakeNotificationService::ensureSessionBus(&reason)) << reason.toStdString();
    const QString root = TestEnvironment::makeScratchFolder(qs("no-file-manager"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest Of Ages.app"));
    const QString drive = wrapper + qs("/Contents/Resources/dosdevices/c:/");
    // As Debian's xdg-open ends where no program opens folders.
    const QString failing = TestEnvironment::makeScratchFolder(qs("xdg-open-failing"));
    writeExecutable(failing + qs("/xdg-open"),
                    "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    const QString empty = TestEnvironment::makeScratchFolder(qs("no-xdg-open"));
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {{"an xdg-open that finds no program", failing}, {"no xdg-open", empty}};
    for (const auto &c : cases) {
        ScopedVariable path("PATH", c.path.toUtf8());
        AlertRecorder alerts;
        NSDescriptionView page{useNewCatalogueClient()};
        show(page, NSAppData::initLocalAppWithPath(wrapper));
        page.portPageCommands().showInFinder();
        ASSERT_TRUE(processEventsUntil([&] { return !alerts.requests.isEmpty(); })) << c.what;
        EXPECT_EQ(alerts.requests.first().alertType, AlertTypeError);
        EXPECT_EQ(alerts.messages(), QStringList{qs("No file manager could show \"%1\". Install one, or make one the "
                                                    "default application for folders, and try again.").arg(wrapper)})
            << c.what;
        QAction driveC;
        driveC.setData(int('C'));
        page.portPageCommands().openDrive(&driveC);
        ASSERT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 2; })) << c.what;
        EXPECT_EQ(alerts.requests.at(1).message,
                  qs("No file manager could show \"%1\". Install one, or make one the default application for "
                     "folders, and try again.").arg(drive))
            << c.what;
    }
}

// Where no file manager is on the bus, xdg-open may run the file manager in
// its own place until the user closes it: once it has been running a while
// the folder counts as shown, nothing is told, and it is left running.
TEST(PortPageCommands, AFileManagerThatXdgOpenKeepsRunningIsLeftToTheUser)
{
    QString reason;
    ASSERT_TRUE(FakeNotificationService::ensureSessionBus(&reason)) << reason.toStdString();
    AlertRecorder alerts;
    const QString root = TestEnvironment::makeScratchFolder(qs("foreground-file-manager"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    const QString folder = TestEnvironment::makeScratchFolder(qs("xdg-open-waiting"));
    writeExecutable(folder + qs("/xdg-open"), "#!/bin/sh\necho $$ > \"" + folder.toUtf8() + "/pid\"\n"
                                              "while [ ! -e \"" + folder.toUtf8() + "/closed\" ]; do sleep 0.05; done\n");
    ScopedVariable path("PATH", folder.toUtf8() + ":" + qgetenv("PATH"));
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    page.portPageCommands().showInFinder();
    const QString job = DispatchQueue::queueLabel(qs("descriptionViewShowInFileManager"));
    ASSERT_TRUE(processEventsUntil([&] { return !readText(folder + qs("/pid")).isEmpty(); }));
    ASSERT_TRUE(processEventsUntil([&] { return !DispatchQueue::runningWork().contains(job); }, 30000));
    const pid_t fileManager = readText(folder + qs("/pid")).trimmed().toInt();
    ASSERT_GT(fileManager, 0);
    EXPECT_EQ(::kill(fileManager, 0), 0) << "still showing the folder";
    EXPECT_TRUE(alerts.requests.isEmpty());
    ASSERT_TRUE(AtomicFile::writeText(folder + qs("/closed"), QString()));
    // Its end is collected by the main loop: no process is left behind.
    EXPECT_TRUE(processEventsUntil([&] { return ::kill(fileManager, 0) != 0; }, 30000))
        << readText(qs("/proc/%1/status").arg(fileManager)).left(120).toStdString();
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// A drive whose link is missing, and any drive of a wrapper without a
// prefix, is told with its letter in upper case; nothing is opened.
TEST(PortPageCommands, AMissingDriveIsToldWithItsUpperCaseLetter)
{
    AlertRecorder alerts;
    StandInXdgOpen xdgOpen;
    const QString root = TestEnvironment::makeScratchFolder(qs("drives"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    const QString bare = root + qs("/Bare.app");
    QDir().mkpath(bare + qs("/Contents/MacOS"));
    struct Case { QString wrapper; int letter; QString message; };
    const Case cases[] = {
        {wrapper, int('e'), qs("E:\\ drive not found in port.")},
        {wrapper, int('Z'), qs("Z:\\ drive not found in port.")},
        {bare, int('C'), qs("C:\\ drive not found in port.")},
    };
    for (const Case &c : cases) {
        NSDescriptionView page{useNewCatalogueClient()};
        show(page, NSAppData::initLocalAppWithPath(c.wrapper));
        alerts.clear();
        QAction drive;
        drive.setData(c.letter);
        page.portPageCommands().openDrive(&drive);
        ASSERT_EQ(alerts.requests.size(), 1) << c.message.toStdString();
        EXPECT_EQ(alerts.requests.first().message, c.message);
        EXPECT_EQ(alerts.requests.first().alertType, AlertTypeError);
    }
    // A tag that is no drive letter opens nothing and says nothing.
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    alerts.clear();
    QAction odd;
    odd.setData(int('/'));
    page.portPageCommands().openDrive(&odd);
    EXPECT_TRUE(alerts.requests.isEmpty());
    // A drive opened after it: anything the odd tag had opened would have been opened first.
    QAction driveC;
    driveC.setData(int('c'));
    page.portPageCommands().openDrive(&driveC);
    ASSERT_TRUE(processEventsUntil([&] { return !xdgOpen.opened().isEmpty(); }));
    ASSERT_EQ(xdgOpen.opened().size(), 1) << xdgOpen.opened().join(qs("|")).toStdString();
    EXPECT_EQ(QDir::cleanPath(xdgOpen.opened().first()), wrapper + qs("/Contents/Resources/dosdevices/c:"));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// --- The settings application and the port details -------------------------------------------

// Off a Mac a port's settings are its properties window: "Launch Wineskin"
// opens it on the port, and a settings application in the wrapper (a
// stand-in there) is not run, whether it is a program or not.
TEST(PortPageCommands, LaunchWineskinOpensThePortsPropertiesWindow)
{
    AlertRecorder alerts;
    const QString root = TestEnvironment::makeScratchFolder(qs("settings-app"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    const QString binary = wrapper + qs("/Wineskin.app/Contents/MacOS/Wineskin");
    const struct
    {
        const char *settingsApplication;
        QByteArray script;
    } cases[] = {
        {"none", {}},
        {"a program", "#!/bin/sh\ntouch \"" + root.toUtf8() + "/settings-opened\"\n"},
    };
    for (const auto &c : cases) {
        if (!c.script.isEmpty())
            writeExecutable(binary, c.script);
        NSDescriptionView page{useNewCatalogueClient()};
        show(page, NSAppData::initLocalAppWithPath(wrapper));
        std::unique_ptr<QMenu> menu(page.menuForGame(page.appData(), true));
        ASSERT_TRUE(menu);
        QAction *launch = nullptr;
        for (QAction *item : menu->actions()) {
            if (item->menu() && item->text() == qs("Wineskin Tools")) {
                for (QAction *tool : item->menu()->actions()) {
                    if (tool->text() == qs("Launch Wineskin"))
                        launch = tool;
                }
            }
        }
        ASSERT_NE(launch, nullptr) << c.settingsApplication;
        ASSERT_TRUE(launch->isEnabled()) << c.settingsApplication;
        launch->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return page.propertiesWindow()->isVisible(); })) << c.settingsApplication;
        EXPECT_EQ(page.propertiesWindow()->nameField()->text(), qs("Quest")) << c.settingsApplication;
        EXPECT_TRUE(alerts.requests.isEmpty()) << c.settingsApplication;
        page.propertiesWindow()->hide();
    }
    EXPECT_FALSE(QFileInfo::exists(root + qs("/settings-opened"))) << "the stand-in never ran";
}

// What this system's Wine says of its version, asked here as the launcher asks it.
QString systemWineAnswer()
{
    QProcess wine;
    wine.setProcessChannelMode(QProcess::MergedChannels);
    wine.start(WineLocator::systemWine(), {qs("--version")});
    EXPECT_TRUE(wine.waitForFinished(30000));
    return QString::fromLocal8Bit(wine.readAll()).trimmed();
}

// The details tell whether the port was made here (either marker file), its
// kind, its engine, the Wine that runs it and its winetricks, in one alert
// under the port's name.
TEST(PortPageCommands, PortDetailsTellTheMarkersKindEngineAndWinetricks)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("details"));
    // The wrapper's engine is one for a Mac: this system's Wine runs the port.
    const QString systemWine = systemWineAnswer();
    ASSERT_TRUE(systemWine.startsWith(qs("wine-"))) << systemWine.toStdString();
    struct Case { QString marker; QString created; };
    const Case cases[] = {
        {QString(), qs("No")},
        {qs("/.marrowgate"), qs("Yes")},
        {qs("/Contents/Resources/dosdevices/c:/windows/system32/.etagworram"), qs("Yes")},
        // A folder of that name is no marker.
        {qs("/.marrowgate/"), qs("No")},
    };
    int index = 0;
    for (const Case &c : cases) {
        const QString wrapper = makeWineskinWrapper(root, qs("Quest %1.app").arg(++index));
        ASSERT_TRUE(AtomicFile::writeText(wrapper + qs("/Contents/Resources/winetricks.log"), qs("vcrun2008\nd3dx9\nd3dx9\ncorefonts\n")));
        if (c.marker.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(wrapper + c.marker);
        } else if (!c.marker.isEmpty()) {
            QDir().mkpath(QFileInfo(wrapper + c.marker).absolutePath());
            ASSERT_TRUE(AtomicFile::writeText(wrapper + c.marker, QString()));
        }

        AlertRecorder alerts;
        ShownAlert shown;
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Modal && request.alert) {
                shown.message = request.alert->messageText();
                shown.informativeText = request.alert->informativeText();
                if (auto *label = qobject_cast<QLabel *>(request.alert->accessoryView()))
                    shown.accessoryText = label->text();
            }
            return QRXAlertAnswer{};
        });
        NSDescriptionView page{useNewCatalogueClient()};
        show(page, NSAppData::initLocalAppWithPath(wrapper));
        page.portPageCommands().portInformation();
        ASSERT_TRUE(processEventsUntil([&] { return !alerts.requests.isEmpty(); }));
        EXPECT_EQ(shown.message, qs("Port Details"));
        EXPECT_EQ(shown.informativeText, qs("Details of the \"Quest %1\" port:").arg(index));
        QTextDocument report;
        report.setHtml(shown.accessoryText);
        EXPECT_EQ(report.toPlainText(),
                  qs("Created by the Marrowgate: %1\nWrapper: Wineskin (new)\nEngine: WS11WineCX64Bit19.0.1\n"
                     "Runs with: this system's Wine, %2\n"
                     "Installed winetricks:\n   - vcrun2008\n   - d3dx9\n   - corefonts\n")
                      .arg(c.created, systemWine))
            << c.marker.toStdString() << "\n" << report.toPlainText().toStdString();
        EXPECT_TRUE(shown.accessoryText.contains(qs("font-weight: bold;\">Wrapper: </span>")));
        EXPECT_EQ(shown.accessoryText, PortPageCommands::portDetailsOfWrapperAtPath(wrapper));
    }

    // An engine that runs here is the one named.
    const QString ownEngine = makeWineskinWrapper(root, qs("Own Engine.app"));
    writeExecutable(ownEngine + qs("/Contents/Frameworks/wswine.bundle/bin/wine"), "#!/bin/sh\necho 'wine-9.0'\n");
    QTextDocument report;
    report.setHtml(PortPageCommands::portDetailsOfWrapperAtPath(ownEngine));
    EXPECT_TRUE(report.toPlainText().contains(qs("\nRuns with: the wrapper's engine, wine-9.0\n")))
        << report.toPlainText().toStdString();
}

// --- The launcher's tools -----------------------------------------------------------------------

// Each tool runs the wrapper's launcher with its flag alone; without a
// launcher nothing is started.
TEST(PortPageCommands, TheWindowsToolsRunTheLauncherWithTheirFlag)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("tools"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    const std::pair<QString, QString> tools[] = {{qs("Task Manager"), qs("WSS-taskmgr")},
                                                 {qs("Command Prompt"), qs("WSS-cmd")},
                                                 {qs("Registry Editor"), qs("WSS-regedit")},
                                                 {qs("Wine Configuration"), qs("WSS-winecfg")}};
    QStringList expected;
    for (const auto &[title, flag] : tools) {
        ASSERT_TRUE(choosePageMenuItem(page, title));
        expected.append(flag);
        ASSERT_TRUE(processEventsUntil([&] { return launcherCalls(wrapper).size() == expected.size(); })) << flag.toStdString();
    }
    EXPECT_EQ(launcherCalls(wrapper), expected);

    // No flag, and a page without a port: a tool run after them is the only
    // new call (a run without a flag would note an empty line).
    page.portPageCommands().runSelectedWrapperWithFlag(QString());
    NSDescriptionView empty{useNewCatalogueClient()};
    empty.portPageCommands().runSelectedWrapperWithFlag(qs("WSS-taskmgr"));
    ASSERT_TRUE(choosePageMenuItem(page, qs("Wine Configuration")));
    expected.append(qs("WSS-winecfg"));
    ASSERT_TRUE(processEventsUntil([&] { return launcherCalls(wrapper).size() == expected.size(); }));
    EXPECT_EQ(readText(wrapper + qs("/launcher-calls")), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // Without a launcher the command returns at once. A run of the missing
    // launcher would leave no trace to look for: this only shows it doesn't fail.
    QFile::remove(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
    page.portPageCommands().runSelectedWrapperWithFlag(qs("WSS-taskmgr"));
}

// --- Engines ----------------------------------------------------------------------------------------

namespace {

const QString kOtherEngine = qs("WS11WineCX64Bit20.0.1");

class EngineReplacementTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        // The store of this test alone: the home lives as long as the run.
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        root = TestEnvironment::makeScratchFolder(qs("replace-engine"));
        // No engine list can be fetched: only the store's engines are offered.
        NSWebUtilities::setHostResolver([](const QString &) { return false; });
    }
    void stock(const QString &engine)
    {
        ASSERT_TRUE(CatalogueFixture::buildEngineArchive(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engine
                                                             + qs(".tar.7z"),
                                                         engine, 1024));
    }
    static QString engineOf(const QString &wrapper)
    {
        return NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(wrapper);
    }
    bool replace(const QString &wrapper, const QString &engine)
    {
        return offTheMainThread([&] { return PortPageCommands::replaceEngineOfWrapper(creator, wrapper, engine); });
    }

    QString root;
    WrapperCreation creator{useNewCatalogueClient()};
    AlertRecorder alerts;
};

}

// The engine from the store goes in, mode 755, and the configuration runs;
// the prefix stays. The same engine again still runs the configuration.
TEST_F(EngineReplacementTest, TheNewEngineIsConfiguredAndThePrefixStays)
{
    stock(kOtherEngine);
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    ASSERT_TRUE(replace(wrapper, kOtherEngine));
    EXPECT_EQ(engineOf(wrapper), kOtherEngine);
    const QFileInfo bundle(wrapper + qs("/Contents/Frameworks/wswine.bundle"));
    EXPECT_EQ(bundle.permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser
                  | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    EXPECT_EQ(launcherCalls(wrapper), (QStringList{qs("WSS-InstallICE"), qs("WSS-wineboot")}));
    EXPECT_EQ(readText(wrapper + qs("/Contents/Resources/drive_c/users/save.dat")), qs("level 12"));
    EXPECT_FALSE(QFileInfo::exists(bundle.filePath() + qs(".previous")));

    ASSERT_TRUE(replace(wrapper, kOtherEngine));
    EXPECT_EQ(launcherCalls(wrapper),
              (QStringList{qs("WSS-InstallICE"), qs("WSS-wineboot"), qs("WSS-InstallICE"), qs("WSS-wineboot")}));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs(" | ")).toStdString();
}

// An engine neither in the store nor offered for download, one that is no
// engine name, and a wrapper that can't be set up with the new engine: the
// wrapper keeps the engine it had, and a failed setup is told.
TEST_F(EngineReplacementTest, AFailureLeavesTheOldEngineInPlace)
{
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    const QString kept = engineOf(wrapper);
    EXPECT_FALSE(replace(wrapper, kOtherEngine));
    EXPECT_FALSE(replace(wrapper, qs("../../escape")));
    EXPECT_EQ(engineOf(wrapper), kept);
    EXPECT_TRUE(launcherCalls(wrapper).isEmpty());
    EXPECT_TRUE(QDir(NSWineskinEngine::enginesFolder()).entryList(QDir::Files).isEmpty());

    stock(kOtherEngine);
    const QString failing = makeWineskinWrapper(root, qs("Failing.app"), CatalogueFixture::kEngine, {qs("WSS-wineboot")});
    EXPECT_FALSE(replace(failing, kOtherEngine));
    EXPECT_EQ(engineOf(failing), CatalogueFixture::kEngine);
    EXPECT_FALSE(QFileInfo::exists(failing + qs("/Contents/Frameworks/wswine.bundle.previous")));
    EXPECT_EQ(launcherCalls(failing), (QStringList{qs("WSS-InstallICE"), qs("WSS-wineboot")}));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message,
              qs("The engine of \"Failing\" couldn't be replaced by %1; it keeps its engine.").arg(kOtherEngine));
}

// An engine archive whose bundle is a link to a folder elsewhere is refused
// as a damaged one is: the wrapper keeps its engine, the folder its mode,
// and the user is told the same.
TEST_F(EngineReplacementTest, AnEngineThatLeadsOutOfItsArchiveIsRefusedAsDamaged)
{
    const QString outside = TestEnvironment::makeScratchFolder(qs("private"));
    ASSERT_TRUE(AtomicFile::writeData(outside + qs("/mine.txt"), "mine"));
    ASSERT_TRUE(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString archive = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + kOtherEngine + qs(".tar.7z");
    struct Case
    {
        const char *name;
        QString linkTarget; // null: an archive that isn't one
    };
    const Case cases[] = {
        {"a damaged archive", QString()},
        {"a bundle that is a link to a folder elsewhere", outside},
        {"a bundle that is a link climbing out", qs("..").repeated(1).append(qs("/..").repeated(30)) + outside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archive);
        if (c.linkTarget.isNull()) {
            ASSERT_TRUE(AtomicFile::writeData(archive, QByteArray(4096, 'x')));
        } else {
            const QString staging = TestEnvironment::makeScratchFolder(qs("link-engine"));
            ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(staging + qs("/wswine.bundle"), c.linkTarget));
            ASSERT_TRUE(CatalogueFixture::packTar7z(staging, qs("wswine.bundle"), kOtherEngine + qs(".tar"), archive));
        }
        const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
        const QString kept = engineOf(wrapper);
        alerts.clear();
        EXPECT_FALSE(replace(wrapper, kOtherEngine));
        EXPECT_EQ(engineOf(wrapper), kept);
        EXPECT_FALSE(QFileInfo(wrapper + qs("/Contents/Frameworks/wswine.bundle")).isSymLink());
        EXPECT_TRUE(launcherCalls(wrapper).isEmpty());
        EXPECT_EQ(QFileInfo(outside).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                 | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{qs("mine.txt")});
        EXPECT_EQ(alerts.messages(),
                  QStringList{qs("The engine of \"Quest\" couldn't be replaced by %1; it keeps its engine.").arg(kOtherEngine)});
        QDir(wrapper).removeRecursively();
    }

    // Through the page's command, as the user replaces the engine.
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    bool offered = false;
    alerts.clear();
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.kind != QRXAlertRequest::Modal || !request.alert)
            return QRXAlertAnswer{};
        if (auto *combo = qobject_cast<QComboBox *>(request.alert->accessoryView())) {
            offered = combo->findText(kOtherEngine) >= 0;
            combo->setCurrentText(kOtherEngine);
        }
        return QRXAlertAnswer{ModalResponseFirstButton};
    });
    const QString refused = qs("The engine of \"Quest\" couldn't be replaced by %1; it keeps its engine.").arg(kOtherEngine);
    page.portPageCommands().replaceEngine();
    ASSERT_TRUE(processEventsUntil([&] { return alerts.messages().contains(refused); }, 30000)) << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_TRUE(offered);
    EXPECT_EQ(engineOf(wrapper), CatalogueFixture::kEngine);
    EXPECT_TRUE(launcherCalls(wrapper).isEmpty());
    EXPECT_EQ(QFileInfo(outside).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                             | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

// An engine missing from the store comes from the address the engine list
// gives, once; one the list doesn't offer is not to be had.
TEST_F(EngineReplacementTest, TheEngineIsDownloadedOnlyWhenTheStoreLacksIt)
{
    CatalogueFixture::Catalogue catalogue;
    ASSERT_TRUE(catalogue.ready());
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    const QByteArray archivePath = "/listingMirrorURL/Engines/" + CatalogueFixture::kEngine.toUtf8() + ".tar.7z";
    const auto listed = NSWineskinEngine::wineskinEngineWithString(CatalogueFixture::kEngine);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(NSWineskinEngine::localPathForEngine(CatalogueFixture::kEngine).isNull());

    EXPECT_TRUE(offTheMainThread([&] { return PortPageCommands::downloadEngine(creator, *listed); }));
    EXPECT_EQ(catalogue.server().requestsTo(archivePath).size(), 1);
    EXPECT_EQ(QFileInfo(NSWineskinEngine::localPathForEngine(CatalogueFixture::kEngine)).size(),
              QFileInfo(CatalogueFixture::archives().engine).size());
    EXPECT_TRUE(offTheMainThread([&] { return PortPageCommands::downloadEngine(creator, *listed); }));
    EXPECT_EQ(catalogue.server().requestsTo(archivePath).size(), 1) << "the store's copy is used";

    const auto missing = NSWineskinEngine::wineskinEngineWithString(kOtherEngine);
    EXPECT_FALSE(offTheMainThread([&] { return PortPageCommands::downloadEngine(creator, *missing); }));
    EXPECT_TRUE(NSWineskinEngine::localPathForEngine(kOtherEngine).isNull());
    NSDescriptionView withoutInstaller{useNewCatalogueClient()};
    EXPECT_EQ(withoutInstaller.portPageInstallation().creator(), nullptr) << "nothing to download an engine with";

    // An engine a list offers from an address in the clear elsewhere would
    // be the Wine of every program of the port: it isn't fetched.
    const QString outside = FixtureHttpServer::nonLoopbackAddress();
    if (outside.isEmpty())
        GTEST_SKIP() << "this machine has no address outside 127.0.0.0/8 to serve from";
    FixtureHttpServer elsewhere;
    ASSERT_TRUE(elsewhere.start(0, outside));
    const QByteArray clearPath = "/Engines/" + kOtherEngine.toUtf8() + ".tar.7z";
    elsewhere.setReply("/Engines/EngineList.txt", FixtureHttpServer::Reply::text(kOtherEngine.toUtf8() + "\n"));
    FixtureHttpServer::Reply archive;
    archive.bodyFile = CatalogueFixture::archives().engine;
    elsewhere.setReply(clearPath, archive);
    UserDefaults::setObject(elsewhere.baseUrl() + QLatin1Char('/'), ServiceSettings::kListingMirrorURL);
    creator.setCatalogueClient(useNewCatalogueClient());
    alerts.clear();
    EXPECT_FALSE(offTheMainThread([&] { return PortPageCommands::downloadEngine(creator, *missing); }));
    EXPECT_TRUE(elsewhere.requestsTo(clearPath).isEmpty());
    EXPECT_TRUE(NSWineskinEngine::localPathForEngine(kOtherEngine).isNull());
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("The address %1 isn't secure (https), so the program it leads to won't be downloaded.")
                              .arg(elsewhere.urlFor(QString::fromUtf8(clearPath)))});
}

// With no engine in the store and no listing to offer one, "Replace Engine"
// says why there is nothing to choose instead of offering an empty list.
TEST_F(EngineReplacementTest, AnEmptyEngineListIsExplainedInsteadOfOffered)
{
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    show(page, NSAppData::initLocalAppWithPath(wrapper));
    const QString store = NSWineskinEngine::enginesFolder();
    const struct
    {
        const char *what;
        QString site;
        QString catalogue;
        QString message;
    } cases[] = {
        {"no listing set up", QString(), QString(),
         qs("No engine can be offered: the engine store %1 holds none, and no engine listing is set up. Set "
            "\"wrapperToolSiteURL\" (%2) or \"catalogueServerURL\" (%3) in the settings file %4 and try again.")
             .arg(store, ServiceSettings::purpose(ServiceSettings::kWrapperToolSiteURL),
                  ServiceSettings::purpose(ServiceSettings::kCatalogueServerURL), SystemPaths::userDefaultsFile())},
        {"listings that can't be reached", qs("https://tools.invalid/"), qs("https://catalogue.invalid/"),
         qs("No engine can be offered: the engine store %1 holds none, and the engine listings of "
            "https://tools.invalid/, https://catalogue.invalid/ offered none: they couldn't be reached or list no "
            "engine. Check the network connection and try again.")
             .arg(store)},
    };
    for (const auto &c : cases) {
        for (const auto &[key, value] : {std::pair{ServiceSettings::kWrapperToolSiteURL, c.site},
                                         std::pair{ServiceSettings::kCatalogueServerURL, c.catalogue}}) {
            if (value.isEmpty())
                UserDefaults::removeObjectForKey(key);
            else
                UserDefaults::setObject(value, key);
        }
        alerts.clear();
        std::unique_ptr<QMenu> menu(page.menuForGame(page.appData(), true));
        ASSERT_TRUE(menu);
        QAction *replaceItem = nullptr;
        for (QAction *item : menu->actions()) {
            if (item->menu() && item->text() == qs("Wineskin Tools")) {
                for (QAction *tool : item->menu()->actions()) {
                    if (tool->text() == qs("Replace Engine"))
                        replaceItem = tool;
                }
            }
        }
        ASSERT_NE(replaceItem, nullptr);
        replaceItem->trigger();
        ASSERT_TRUE(processEventsUntil([&] { return !alerts.requests.isEmpty(); }, 20000)) << c.what;
        EXPECT_EQ(alerts.messages(), QStringList{c.message}) << c.what;
        EXPECT_EQ(alerts.requests.first().alertType, AlertTypeError) << c.what;
        EXPECT_NE(alerts.requests.first().kind, QRXAlertRequest::Modal) << "no empty question: " << c.what;
    }
    UserDefaults::removeObjectForKey(ServiceSettings::kWrapperToolSiteURL);
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    EXPECT_EQ(engineOf(wrapper), CatalogueFixture::kEngine);
}

// The question lists the engines with the first chosen; the engine picked
// in it goes in; a cancelled question changes nothing.
TEST_F(EngineReplacementTest, TheChosenEngineReplacesTheShownPortsEngine)
{
    // The cancelled question picks another engine than the confirmed one:
    // had the cancel replaced the engine too, the port could end with it.
    const QString cancelledEngine = qs("WS11WineCX64Bit21.0.1");
    stock(kOtherEngine);
    stock(cancelledEngine);
    stock(CatalogueFixture::kEngine);
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    show(page, NSAppData::initLocalAppWithPath(wrapper));

    QStringList offered;
    QString firstSelected;
    QSize comboSize;
    QString message;
    bool confirm = false;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.kind != QRXAlertRequest::Modal || !request.alert)
            return QRXAlertAnswer{};
        message = request.alert->informativeText();
        auto *combo = qobject_cast<QComboBox *>(request.alert->accessoryView());
        if (combo) {
            for (int i = 0; i < combo->count(); ++i)
                offered.append(combo->itemText(i));
            firstSelected = combo->currentText();
            comboSize = combo->size();
            combo->setCurrentText(confirm ? kOtherEngine : cancelledEngine);
        }
        return QRXAlertAnswer{confirm ? ModalResponseFirstButton : ModalResponseSecondButton};
    });
    page.portPageCommands().replaceEngine();
    ASSERT_TRUE(processEventsUntil([&] { return !alerts.requests.isEmpty(); }, 20000));
    EXPECT_EQ(engineOf(wrapper), CatalogueFixture::kEngine);
    EXPECT_TRUE(offered.contains(kOtherEngine) && offered.contains(CatalogueFixture::kEngine)) << offered.join(qs(",")).toStdString();
    EXPECT_EQ(firstSelected, offered.value(0));
    EXPECT_EQ(comboSize, QSize(350, 24));
    EXPECT_EQ(message, qs("Which engine do you wanna use for \"Quest\"?"));

    confirm = true;
    page.portPageCommands().replaceEngine();
    EXPECT_TRUE(processEventsUntil(
        [&] { return launcherCalls(wrapper).size() == 2 && engineOf(wrapper) == kOtherEngine; }, 30000));
    EXPECT_EQ(engineOf(wrapper), kOtherEngine);
}

// --- Export --------------------------------------------------------------------------------------------

namespace {

// Presses the editor's confirming button, or its Cancel, once it runs
// modally; `answered` is set when it did.
void answerTheEditorWhenItShows(NSWSIConfiguration *editor, bool confirm, bool &answered)
{
    answered = false;
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, editor, confirm, &answered] {
        if (QApplication::activeModalWidget() != editor)
            return;
        timer->deleteLater();
        answered = true;
        if (confirm)
            editor->finishButtonPressed();
        else
            editor->cancel();
    });
    timer->start();
}

}

// The wrapper read back into a description, edited, and saved where the
// save panel says; a cancel in the editor or the panel writes nothing.
TEST(PortPageCommands, ExportWritesTheEditedDescriptionAsWsi2)
{
    AlertRecorder alerts;
    const QString root = TestEnvironment::makeScratchFolder(qs("export"));
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    NSDescriptionView page{useNewCatalogueClient()};
    show(page, NSAppData::initLocalAppWithPath(wrapper));

    QList<QRXFilePanelRequest> panels;
    QString chosen;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    });
    const QString target = root + qs("/Quest.wsi2");

    bool answered = false;
    answerTheEditorWhenItShows(page.portPageCommands().wsiConfigurationWindow(), false, answered);
    page.portPageCommands().exportAsWsi2();
    // The editor answers inside the page's own call, which asks for the panel
    // right after it: the wait ends only once that call has returned.
    ASSERT_TRUE(processEventsUntil([&] { return answered; }));
    EXPECT_TRUE(panels.isEmpty());

    answerTheEditorWhenItShows(page.portPageCommands().wsiConfigurationWindow(), true, answered);
    page.portPageCommands().exportAsWsi2();
    ASSERT_TRUE(processEventsUntil([&] { return panels.size() == 1; }));
    EXPECT_EQ(panels.first().kind, QRXFilePanelRequest::Save);
    EXPECT_EQ(panels.first().title, qs("Save WSI2 at..."));
    EXPECT_EQ(panels.first().allowedFileTypes, QStringList{qs("wsi2")});
    EXPECT_EQ(QDir::cleanPath(panels.first().directory), QDir::cleanPath(SystemPaths::desktopFolder()));
    EXPECT_FALSE(QFileInfo::exists(target));

    chosen = target;
    answerTheEditorWhenItShows(page.portPageCommands().wsiConfigurationWindow(), true, answered);
    page.portPageCommands().exportAsWsi2();
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(target); })) << alerts.messages().join(qs(" | ")).toStdString();
    const std::optional<NSWineskinPortData> readBack = NSWineskinPortData::initWithWsiAtPath(target, false, false);
    ASSERT_TRUE(readBack);
    // What the wrapper holds, with what the editor's pass filled in.
    const QJsonObject saved = QJsonDocument::fromJson(readBack->wsi2()).object();
    const QJsonObject fromWrapper = QJsonDocument::fromJson(NSWineskinPortData::initWithPortAtPath(wrapper)->wsi2()).object();
    for (auto it = fromWrapper.begin(); it != fromWrapper.end(); ++it) {
        // The editor's winetricks list marks where the program is installed.
        if (it.key() != qs("Winetricks")) {
            EXPECT_EQ(saved.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    EXPECT_EQ(saved.value(qs("Winetricks")).toArray(), QJsonArray{qs("Install App")});
    EXPECT_EQ(saved.value(qs("Engine")).toString(), CatalogueFixture::kEngine);
    EXPECT_TRUE(saved.contains(qs("Creator")));
    EXPECT_EQ(QJsonDocument::fromJson(readText(target).toUtf8()).object(), saved);
}

// --- Removal ------------------------------------------------------------------------------------------------

// "Remove from Disk" on the page takes the bundle and the list entry.
TEST(PortPageCommands, RemovalFromThePageTakesTheBundleAndTheListEntry)
{
    // A library folder of the test's own: the run's applications folder holds
    // the ports other tests installed, which the library's scan would list.
    const QString folder = TestEnvironment::makeScratchFolder(qs("library-folder"));
    UserDefaults::setObject(QVariantList{folder + QLatin1Char('/')}, NSAppsArray::mainFolderKey);
    const QString wrapper = makeWineskinWrapper(folder, qs("Quest.app"));
    LibraryShowing library(wrapper);
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer{request.kind == QRXAlertRequest::Modal ? ModalResponseSecondButton : ModalResponseFirstButton};
    });
    library.page()->portPageCommands().removeGame();
    ASSERT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(wrapper); }));
    EXPECT_FALSE(QFileInfo::exists(wrapper)) << alerts.messages().join(qs(" | ")).toStdString() << library.page()->selectedGamePath().toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return library.tab->appsArray().localAppsArray().isEmpty(); }));
    QDir(folder).removeRecursively();
}

// A running port is stopped before its files go, and its Wine server may take
// its time to end (here one that hangs until the test ends it): the window
// keeps answering and the progress panel tells what is going on meanwhile.
TEST(PortPageCommands, RemovalFromTheDiskStopsTheRunningPortOffTheMainThread)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("library-folder"));
    UserDefaults::setObject(QVariantList{folder + QLatin1Char('/')}, NSAppsArray::mainFolderKey);
    const QString wrapper = makeWineskinWrapper(folder, qs("Busy.app"));
    const QString serverPid = TestEnvironment::makeScratchFolder(qs("server")) + qs("/pid");
    const QString bin = wrapper + qs("/Contents/Frameworks/wswine.bundle/bin/");
    writeExecutable(bin + qs("wine"), "#!/bin/sh\necho wine-8.0\n");
    writeExecutable(bin + qs("wineserver"), "#!/bin/sh\necho $$ > '" + serverPid.toUtf8() + "'\nexec sleep 5\n");
    // A program of the port's prefix, as the launcher leaves one running.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(qs("WINEPREFIX"), wrapper + qs("/Contents/Resources"));
    program.setProcessEnvironment(environment);
    program.start(qs("sleep"), {qs("60")});
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(processEventsUntil([&] { return NSWorkspaceWineskin::isApplicationRunning(wrapper); }));

    LibraryShowing library(wrapper);
    NSProgressView panel;
    panel.setInstanceEqualsToSelf();
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer{request.kind == QRXAlertRequest::Modal ? ModalResponseSecondButton : ModalResponseFirstButton};
    });
    MainLoopGapMeter meter;
    library.page()->portPageCommands().removeGame();
    QFile pidFile(serverPid);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pidFile.exists() && pidFile.size() > 0; }, 10000));
    const int ticksAtHang = meter.ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAtHang + 10; }, 10000));
    EXPECT_EQ(panel.progressStatus()->text(), qs("Removing \"Busy.app\"..."));
    EXPECT_TRUE(QFileInfo::exists(wrapper)) << "nothing is deleted while the port still runs";
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t server = pid_t(pidFile.readAll().trimmed().toLongLong());
    ASSERT_GT(server, 0);
    ::kill(server, SIGTERM);

    ASSERT_TRUE(QTest::qWaitFor([&] { return library.tab->appsArray().localAppsArray().isEmpty(); }, 20000))
        << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_FALSE(QFileInfo::exists(wrapper));
    EXPECT_TRUE(processEventsUntil([&] { return program.state() == QProcess::NotRunning; })) << "the port's program was ended";
    QDir(folder).removeRecursively();
}

// Deleting from the disk never goes through a link: a listed link goes
// itself, and a bundle whose real place is outside the library folders
// (also through a linked folder inside one) is refused and stays listed.
TEST(PortPageCommands, RemovalNeverDeletesThroughALinkOrOutsideTheLibrary)
{
    const QString library = TestEnvironment::makeScratchFolder(qs("library-folder"));
    const QString outside = TestEnvironment::makeScratchFolder(qs("outside"));
    UserDefaults::setObject(QVariantList{library + QLatin1Char('/')}, NSAppsArray::mainFolderKey);
    const QString target = makeWineskinWrapper(outside, qs("Elsewhere.app"));
    ASSERT_TRUE(QFile::link(target, library + qs("/Linked.app")));
    ASSERT_TRUE(QFile::link(outside, library + qs("/Shelf")));

    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer{request.kind == QRXAlertRequest::Modal ? ModalResponseSecondButton : ModalResponseFirstButton};
    });
    struct Case { QString path; bool listRemoved; bool linkGone; QString refusal; };
    const Case cases[] = {
        {library + qs("/Linked.app"), true, true, QString()},
        {target, false, false, qs("\"%1\" isn't inside one of the library folders, so it wasn't removed from the disk.").arg(target)},
        {library + qs("/Shelf/Elsewhere.app"), false, false,
         qs("\"%1\" isn't inside one of the library folders, so it wasn't removed from the disk.").arg(library + qs("/Shelf/Elsewhere.app"))},
    };
    NSAppsArray apps;
    for (const Case &c : cases) {
        alerts.clear();
        bool listRemoved = false;
        apps.shouldRemoveLocalPort(c.path, [&] { listRemoved = true; });
        EXPECT_EQ(listRemoved, c.listRemoved) << c.path.toStdString();
        EXPECT_TRUE(QFileInfo::exists(target + qs("/Contents/Resources/drive_c/users/save.dat"))) << c.path.toStdString();
        if (c.linkGone) {
            EXPECT_FALSE(QFileInfo(c.path).isSymLink());
        }
        const QStringList errors = [&] {
            QStringList texts;
            for (const QRXAlertRequest &request : alerts.requests)
                if (request.alertType == AlertTypeError)
                    texts.append(request.message);
            return texts;
        }();
        EXPECT_EQ(errors, c.refusal.isEmpty() ? QStringList() : QStringList{c.refusal}) << c.path.toStdString();
    }
}

// --- The catalogue entry and the developer commands ----------------------------------------------------------

namespace {

// The developer uploader as the page sees it: each call is recorded and its
// completion kept, to be run when the test says the change got through.
class RecordingDeveloperActions : public PortPageDeveloperActions
{
public:
    struct Call
    {
        QString operation;
        std::shared_ptr<NSAppData> entry;
        Completion completion;
    };

    void editDetailsFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("editDetails"), entry, completion});
    }
    void editPortFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("editPort"), entry, completion});
    }
    void editSourceLinkFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("editSourceLink"), entry, completion});
    }
    void addSourceToApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("addSource"), entry, completion});
    }
    void removeSourceFromApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("removeSource"), entry, completion});
    }
    void setTroubleshootingStateForApplication(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("setTroubleshootingState"), entry, completion});
    }
    void switchApplicationBetweenNativeAndPort(const std::shared_ptr<NSAppData> &entry, const Completion &completion) override
    {
        calls.append({qs("switchNativeAndPort"), entry, completion});
    }

    QList<Call> calls;
};

}

// Each developer command hands the shown entry to its uploader operation;
// nothing without an entry or without an uploader. The signed-in developer's
// own entry offers them in its menu.
TEST(PortPageCommands, DeveloperCommandsHandTheShownEntryToTheUploader)
{
    struct Command
    {
        QString title;
        PortPageCommands::DeveloperAction action;
        QString operation;
    };
    const Command commands[] = {
        {qs("Edit application"), &PortPageDeveloperActions::editDetailsFromApplication, qs("editDetails")},
        {qs("Edit port"), &PortPageDeveloperActions::editPortFromApplication, qs("editPort")},
        {qs("Edit source link"), &PortPageDeveloperActions::editSourceLinkFromApplication, qs("editSourceLink")},
        {qs("Add source"), &PortPageDeveloperActions::addSourceToApplication, qs("addSource")},
        {qs("Remove source"), &PortPageDeveloperActions::removeSourceFromApplication, qs("removeSource")},
        {qs("Set troubleshooting state"), &PortPageDeveloperActions::setTroubleshootingStateForApplication,
         qs("setTroubleshootingState")},
        {qs("Replace with native"), &PortPageDeveloperActions::switchApplicationBetweenNativeAndPort,
         qs("switchNativeAndPort")},
    };
    RecordingDeveloperActions actions;
    NSDescriptionView page{useNewCatalogueClient()};
    for (const Command &command : commands)
        page.portPageCommands().runDeveloperAction(command.action);
    page.setDeveloperActions(&actions);
    for (const Command &command : commands)
        page.portPageCommands().runDeveloperAction(command.action);
    EXPECT_TRUE(actions.calls.isEmpty()) << "no entry is shown";

    struct SignedIn
    {
        SignedIn() { NSGameMenu::setDeveloperAccount([] { return qs("porter"); }); }
        RegisteredHooks::Scope hooks;
    } signedIn;
    const std::shared_ptr<NSAppData> entry = serverEntry(42);
    show(page, entry);
    page.setDeveloperActions(nullptr);
    EXPECT_TRUE(choosePageMenuItem(page, qs("Edit application")));
    page.setDeveloperActions(&actions);
    QStringList called;
    for (const Command &command : commands) {
        EXPECT_TRUE(choosePageMenuItem(page, command.title));
        called.append(command.operation);
    }
    QStringList recorded;
    for (const RecordingDeveloperActions::Call &call : actions.calls) {
        recorded.append(call.operation);
        EXPECT_EQ(call.entry, entry);
        EXPECT_TRUE(bool(call.completion));
    }
    EXPECT_EQ(recorded, called);
}

// The entry a completion reloads is fetched for the page, from the thread
// that runs the completion: the load is told to the analytics the page was
// handed.
TEST(PortPageCommands, TheReloadOfTheEntryIsToldToTheAnalyticsOfThePage)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    catalogue.setDescription(42, CatalogueServiceFixture::listEntry(42, qs("Space Pilot Deluxe")));
    const AnalyticsEndpoint analytics(server);

    RecordingDeveloperActions actions;
    NSDescriptionView page{useNewCatalogueClient()};
    page.setAnalytics(analytics.analytics());
    page.setDeveloperActions(&actions);
    show(page, serverEntry(42));
    page.portPageCommands().runDeveloperAction(&PortPageDeveloperActions::editDetailsFromApplication);
    ASSERT_EQ(actions.calls.size(), 1);
    std::thread upload(actions.calls.first().completion);
    upload.join();
    ASSERT_TRUE(processEventsUntil([&] { return page.appData() && page.appData()->appName() == qs("Space Pilot Deluxe"); }));
    const auto loads = [&analytics] { return analytics.fieldOfAction(qs("LoadServerLibraryApp"), qs("ev")); };
    ASSERT_TRUE(processEventsUntil([&] { return !loads().isEmpty(); }));
    EXPECT_EQ(loads(), QStringList{qs("42")});
    NSWebUtilities::setHostResolver({});
}

// The completion shows the entry as the catalogue now has it, whichever
// thread runs it, and keeps it in the buffer; an entry the catalogue no
// longer gives leaves the empty page and the buffer without it.
TEST(PortPageCommands, TheCompletionReloadsTheEntryFromTheCatalogue)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    catalogue.setDescription(42, CatalogueServiceFixture::listEntry(42, qs("Space Pilot Deluxe")));

    RecordingDeveloperActions actions;
    const auto entries = std::make_shared<CatalogueEntriesBuffer>();
    NSDescriptionView page{useNewCatalogueClient()};
    page.setDeveloperActions(&actions);
    page.portPageCommands().setCatalogueEntries(entries);
    show(page, serverEntry(42));
    page.portPageCommands().runDeveloperAction(&PortPageDeveloperActions::editDetailsFromApplication);
    ASSERT_EQ(actions.calls.size(), 1);
    actions.calls.first().completion();
    ASSERT_TRUE(processEventsUntil([&] { return page.appData() && page.appData()->appName() == qs("Space Pilot Deluxe"); }));
    EXPECT_EQ(pagePart<QLabel>(&page, "gameName")->text(), qs("Space Pilot Deluxe"));
    EXPECT_EQ(entries->entryForID(42), page.appData());

    // From the upload queue's thread.
    catalogue.setDescription(42, CatalogueServiceFixture::listEntry(42, qs("Space Pilot Remastered")));
    page.portPageCommands().runDeveloperAction(&PortPageDeveloperActions::addSourceToApplication);
    ASSERT_EQ(actions.calls.size(), 2);
    std::thread upload(actions.calls.at(1).completion);
    upload.join();
    ASSERT_TRUE(processEventsUntil([&] { return page.appData() && page.appData()->appName() == qs("Space Pilot Remastered"); }));

    // The entry gone from the catalogue.
    entries->setEntry(serverEntry(43, qs("Moon Pilot")), 43);
    show(page, entries->entryForID(43));
    page.portPageCommands().runDeveloperAction(&PortPageDeveloperActions::removeSourceFromApplication);
    ASSERT_EQ(actions.calls.size(), 3);
    actions.calls.at(2).completion();
    ASSERT_TRUE(processEventsUntil([&] { return !page.appData(); }));
    EXPECT_EQ(pagePart<QLabel>(&page, "gameName")->text(), qs("Marrowgate"));
    EXPECT_FALSE(entries->entryForID(43));

    // A page closed before the change got through is not shown it; the buffer still learns it.
    auto closing = std::make_unique<NSDescriptionView>(useNewCatalogueClient());
    closing->setDeveloperActions(&actions);
    closing->portPageCommands().setCatalogueEntries(entries);
    show(*closing, serverEntry(42));
    closing->portPageCommands().runDeveloperAction(&PortPageDeveloperActions::editPortFromApplication);
    ASSERT_EQ(actions.calls.size(), 4);
    closing.reset();
    catalogue.setDescription(42, CatalogueServiceFixture::listEntry(42, qs("Space Pilot Gold")));
    actions.calls.at(3).completion();
    ASSERT_TRUE(processEventsUntil([&] {
        const auto buffered = entries->entryForID(42);
        return buffered && buffered->appName() == qs("Space Pilot Gold");
    }));
    // What the change posted for the closed page runs before the resolver goes.
    bool drained = false;
    DispatchQueue::dispatchBlockInMainQueue([&] { drained = true; });
    ASSERT_TRUE(processEventsUntil([&] { return drained; }));
    NSWebUtilities::setHostResolver({});
}

// A library's pages, in either layout, keep the reloaded entry where the
// library's views look for it; another library's entries stay apart.
TEST(PortPageCommands, TheLibrarysPagesKeepTheReloadedEntryInTheLibrarysBuffer)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    catalogue.setDescription(42, CatalogueServiceFixture::listEntry(42, qs("Space Pilot Deluxe")));

    RecordingDeveloperActions actions;
    const auto entries = std::make_shared<CatalogueEntriesBuffer>();
    const auto otherEntries = std::make_shared<CatalogueEntriesBuffer>();
    const auto client = useNewCatalogueClient();
    NSLibraryTabView tab(client, entries);
    NSLibraryTabView other(client, otherEntries);
    tab.setPortPagesDeveloperActions(&actions);
    EXPECT_EQ(tab.catalogueEntries(), entries);
    for (NSLibraryView *layout : {tab.libraryListView(), tab.libraryGridView()}) {
        entries->clear();
        NSDescriptionView *page = layout->gameDescriptionView();
        show(*page, serverEntry(42));
        page->portPageCommands().runDeveloperAction(&PortPageDeveloperActions::editDetailsFromApplication);
        ASSERT_FALSE(actions.calls.isEmpty());
        actions.calls.last().completion();
        ASSERT_TRUE(processEventsUntil([&] { return entries->entryForID(42) != nullptr; }));
        EXPECT_EQ(entries->entryForID(42)->appName(), qs("Space Pilot Deluxe"));
        ASSERT_TRUE(processEventsUntil([&] { return page->appData() == entries->entryForID(42); }));
    }
    EXPECT_EQ(actions.calls.size(), 2);
    EXPECT_EQ(otherEntries->count(), 0);
    NSWebUtilities::setHostResolver({});
}

// --- The dialogs as the user sees them ------------------------------------------------------------------------------

namespace {

// Runs the command, and once its alert window is up (inside the window's
// own modal run) keeps its picture and closes it with its first button;
// what it showed as text.
QString pictureAndCloseTheAlert(const QString &name, const std::function<void()> &command)
{
    QString shown;
    bool closed = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        watcher.stop();
        saveWizardScreenshot(*box, name);
        shown = box->text() + QLatin1Char('\n') + box->informativeText();
        for (const QLabel *label : box->findChildren<QLabel *>())
            shown += QLatin1Char('\n') + label->text();
        if (auto *combo = box->findChild<QComboBox *>())
            shown += QLatin1Char('\n') + combo->currentText();
        box->buttons().value(0)->click();
        closed = true;
    });
    watcher.start();
    command();
    EXPECT_TRUE(processEventsUntil([&] { return closed; }, 20000)) << name.toStdString();
    return shown;
}

}

// The port details and the engine question in their real windows: the
// report and the engine list sit between the texts and the buttons.
TEST_F(EngineReplacementTest, TheDetailsAndTheEngineQuestionInTheirWindows)
{
    const QRXAlert::ScopedResponder shownAsWindows{QRXAlert::Responder{}};
    stock(kOtherEngine);
    const QString wrapper = makeWineskinWrapper(root, qs("Quest.app"));
    ASSERT_TRUE(AtomicFile::writeText(wrapper + qs("/.marrowgate"), QString()));
    ASSERT_TRUE(AtomicFile::writeText(wrapper + qs("/Contents/Resources/winetricks.log"), qs("vcrun2008\ncorefonts\n")));
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    show(page, NSAppData::initLocalAppWithPath(wrapper));

    const QString details = pictureAndCloseTheAlert(qs("port-details"), [&] { page.portPageCommands().portInformation(); });
    EXPECT_TRUE(details.contains(qs("Port Details"))) << details.toStdString();
    EXPECT_TRUE(details.contains(qs("Details of the \"Quest\" port:"))) << details.toStdString();
    EXPECT_TRUE(details.contains(qs("Created by the Marrowgate: </span>"))) << details.toStdString();

    const QString question = pictureAndCloseTheAlert(qs("replace-engine"), [&] { page.portPageCommands().replaceEngine(); });
    EXPECT_TRUE(question.contains(qs("Which engine do you wanna use for \"Quest\"?"))) << question.toStdString();
    EXPECT_TRUE(question.contains(kOtherEngine)) << question.toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return engineOf(wrapper) == kOtherEngine; }, 30000));
}
