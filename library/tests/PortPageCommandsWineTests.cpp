// The port page's commands on a port made the way an installation makes it,
// with a real prefix and the real launcher: the details, a Windows tool
// through the launcher, the WSI2 export read back, an engine replacement that
// keeps the prefix, and the removal from the disk.
#include "editing/NSWSIConfiguration.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "library/PortPageCommands.h"
#include "library/PortPageInstallation.h"
#include "library/tests/PortPageParts.h"
#include "platform/RunningProcesses.h"

#include "installation/tests/PortBuildingFixture.h"

#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace PortBuilding;

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class PortPageCommandsWineTest : public PortBuildingTest
{
protected:
    void SetUp() override
    {
        PortBuildingTest::SetUp();
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << reason.toStdString();
        // No video card can be read here: its memory question is cancelled.
        alerts.answerWith([this](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                return QRXAlertAnswer(ModalResponseSecondButton, {}, true);
            if (request.kind == QRXAlertRequest::Modal && request.alert) {
                if (auto *label = qobject_cast<QLabel *>(request.alert->accessoryView()))
                    shownDetails = label->text();
            }
            return modalAnswer && request.kind == QRXAlertRequest::Modal ? QRXAlertAnswer(modalAnswer) : QRXAlertAnswer();
        });
    }
    QString installPort()
    {
        stockTheStore();
        auto run = startInstallation();
        if (!advanceTo(WrapperCreation::ActionSummary))
            return {};
        closeAndWait(*run);
        return destination();
    }
    void show(NSDescriptionView &page, const QString &wrapper)
    {
        bool shown = false;
        page.setAppData(NSAppData::initLocalAppWithPath(wrapper), [&] { shown = true; });
        ASSERT_TRUE(processEventsUntil([&] { return shown; }));
    }

    QString shownDetails;
    int modalAnswer = 0;
};

} // namespace

TEST_F(PortPageCommandsWineTest, EveryHeadlessCommandOnAnInstalledPort)
{
    const QString wrapper = installPort();
    ASSERT_FALSE(wrapper.isEmpty());
    ASSERT_TRUE(QFileInfo(wrapper + qs("/Contents/Resources/system.reg")).isFile());
    NSDescriptionView page{useNewCatalogueClient()};
    page.portPageInstallation().setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
    show(page, wrapper);

    // The details, from the real engine and the installation's markers.
    ASSERT_TRUE(choosePageMenuItem(page, qs("Port Details")));
    ASSERT_TRUE(processEventsUntil([&] { return !shownDetails.isEmpty(); }, kWineTimeoutMs));
    QTextDocument report;
    report.setHtml(shownDetails);
    const QString details = report.toPlainText();
    EXPECT_TRUE(details.startsWith(qs("Created by the Marrowgate: Yes\nWrapper: Wineskin"))) << details.toStdString();
    EXPECT_TRUE(details.contains(qs("\nEngine: %1\nRuns with: ").arg(kEngine))) << details.toStdString();
    // Named by what it says of its version, whichever Wine it is.
    EXPECT_TRUE(details.contains(QRegularExpression(qs("\nRuns with: (this system's Wine|the wrapper's engine), wine-[^\n]+\n"
                                                       "Installed winetricks:\n"))))
        << details.toStdString();

    // A Windows tool through the launcher: without a display it starts in the
    // prefix and ends.
    const QString log = wrapper + qs("/Contents/Resources/Logs/LastRunWine.log");
    QFile::remove(log);
    ASSERT_TRUE(choosePageMenuItem(page, qs("Task Manager")));
    ASSERT_TRUE(processEventsUntil([&] { return readAll(log).contains(qs("Ended with status")); }, kWineTimeoutMs));
    EXPECT_TRUE(readAll(log).contains(qs("WSS-taskmgr"))) << readAll(log).toStdString();
    EXPECT_TRUE(readAll(log).contains(qs("Run: wine taskmgr"))) << readAll(log).toStdString();

    // The export, read back as the WSI2 file it was saved as.
    const QString target = SystemPaths::desktopFolder() + qs("/Fixture Game.wsi2");
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{target}; });
    NSWSIConfiguration *editor = page.portPageCommands().wsiConfigurationWindow();
    QTimer confirm;
    confirm.setInterval(20);
    QObject::connect(&confirm, &QTimer::timeout, editor, [&] {
        if (QApplication::activeModalWidget() == editor) {
            confirm.stop();
            editor->finishButtonPressed();
        }
    });
    confirm.start();
    ASSERT_TRUE(choosePageMenuItem(page, qs("Export as WSI2...")));
    ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(target); }, kWineTimeoutMs));
    const std::optional<NSWineskinPortData> exported = NSWineskinPortData::initWithWsiAtPath(target, false, false);
    ASSERT_TRUE(exported);
    const QJsonObject saved = QJsonDocument::fromJson(exported->wsi2()).object();
    EXPECT_EQ(saved.value(qs("Engine")).toString(), kEngine);
    EXPECT_FALSE(saved.value(qs("EXEs")).toArray().isEmpty());

    // Another engine, whose wine boots the same prefix: the user's files stay.
    const QString other = qs("WS11WineCX64Bit20.0.1");
    ASSERT_TRUE(CatalogueFixture::buildEngineArchive(NSWineskinEngine::enginesFolder() + qs("/") + other + qs(".tar.7z"),
                                                     other, 1024));
    const QString save = NSPathUtilities::getMacPathForWindowsPath(qs("C:/users/Public/save.dat"), wrapper);
    QDir().mkpath(QFileInfo(save).absolutePath());
    ASSERT_TRUE(AtomicFile::writeText(save, qs("level 12")));
    EXPECT_TRUE(offTheMainThreadWithWine([&] { return PortPageCommands::replaceEngineOfWrapper(creator, wrapper, other); }));
    EXPECT_EQ(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(wrapper), other);
    EXPECT_EQ(QFileInfo(wrapper + qs("/Contents/Frameworks/wswine.bundle")).permissions() & (QFile::WriteGroup | QFile::WriteOther),
              QFileDevice::Permissions());
    EXPECT_EQ(readAll(save), qs("level 12"));
    EXPECT_TRUE(QFileInfo(wrapper + qs("/Contents/Resources/system.reg")).isFile());
    EXPECT_TRUE(readAll(log).contains(qs("WSS-wineboot"))) << readAll(log).toStdString();
    EXPECT_TRUE(readAll(log).contains(qs("Ended with status 0"))) << readAll(log).toStdString();

    // Removed from the disk.
    modalAnswer = ModalResponseSecondButton;
    NSAppsArray apps;
    bool listRemoved = false;
    apps.shouldRemoveLocalPort(wrapper, [&] { listRemoved = true; });
    EXPECT_TRUE(listRemoved);
    EXPECT_FALSE(QFileInfo::exists(wrapper));
}

// "Remove" in a running port's menu, answered "Remove from Disk": the port's
// programs and its prefix's server end before its files go, and another
// running port's program keeps running.
TEST_F(PortPageCommandsWineTest, RemovingARunningPortFromTheDiskEndsItsProcessesOnly)
{
    const QString folder = SystemPaths::applicationsFolder();
    QDir().mkpath(folder);
    UserDefaults::setObject(QVariantList{folder + QLatin1Char('/')}, NSAppsArray::mainFolderKey);
    struct Running
    {
        QString wrapper;
        QString prefix;
        std::unique_ptr<QProcess> launcher;
    };
    auto start = [&](const QString &name) {
        Running running;
        running.wrapper = WineFixture::makeWrapperWithPrefix(folder, name);
        EXPECT_FALSE(running.wrapper.isEmpty());
        running.wrapper = QFileInfo(running.wrapper).canonicalFilePath();
        running.prefix = QDir::cleanPath(NSPathUtilities::winePrefixForPortAtPath(running.wrapper));
        EXPECT_TRUE(QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), running.wrapper + qs("/Contents/MacOS/WineskinLauncher")));
        EXPECT_TRUE(PropertyList::writeToFile(running.wrapper + qs("/Contents/Info.plist"),
                                              QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")}}));
        const QString waiter = NSPathUtilities::getMacPathForWindowsPath(qs("C:/waiter.exe"), running.wrapper);
        EXPECT_TRUE(QFile::copy(QStringLiteral(MG_WINPROGRAMS_DIR "/waiter.exe"), waiter));
        running.launcher = std::make_unique<QProcess>();
        running.launcher->start(running.wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                                {waiter, qs("C:\\stop.txt"), qs("600"), qs("C:\\started.txt")});
        EXPECT_TRUE(running.launcher->waitForStarted());
        const QString started = NSPathUtilities::getMacPathForWindowsPath(qs("C:/started.txt"), running.wrapper);
        EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(started); }, kWineTimeoutMs));
        return running;
    };
    // The processes whose program, command line or prefix is that port's.
    auto processesOf = [](const Running &running) {
        QStringList lines;
        for (const RunningProcess &process : RunningProcesses::list()) {
            if (QDir::cleanPath(process.winePrefix) == running.prefix
                || NSWorkspaceWineskin::bundleOfProcess(process) == running.wrapper)
                lines.append(process.line());
        }
        return lines;
    };
    const Running removed = start(qs("Removed"));
    const Running kept = start(qs("Kept"));
    ASSERT_FALSE(HasFailure());
    ASSERT_FALSE(processesOf(removed).isEmpty());
    // The server folders Wine made for each prefix, named after its device and inode.
    auto serverFolders = [](const Running &running) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(running.prefix).constData(), &info), 0);
        const QString name = qs("server-%1-%2").arg(quint64(info.st_dev), 0, 16).arg(quint64(info.st_ino), 0, 16);
        QStringList found;
        for (const QString &holder : QDir(QDir::tempPath()).entryList({qs("wine-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo(QDir::tempPath() + QLatin1Char('/') + holder + QLatin1Char('/') + name).isDir())
                found.append(QDir::tempPath() + QLatin1Char('/') + holder + QLatin1Char('/') + name);
        }
        return found;
    };
    const QStringList removedServer = serverFolders(removed);
    const QStringList keptServer = serverFolders(kept);
    ASSERT_EQ(removedServer.size(), 1);
    ASSERT_EQ(keptServer.size(), 1);

    UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, qs("Removed")}, {NSAppsArray::pathKey, removed.wrapper}},
                                         QVariantMap{{NSAppsArray::nameKey, qs("Kept")}, {NSAppsArray::pathKey, kept.wrapper}}},
                            NSAppsArray::appListKey);
    NSLibraryTabView library{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    ASSERT_TRUE(processEventsUntil([&] { return library.appsArray().localAppsArray().size() == 2; }));
    NSDescriptionView &page = *library.libraryListView()->gameDescriptionView();
    show(page, removed.wrapper);
    std::unique_ptr<QMenu> menu(page.menuForGame(NSAppData::initLocalAppWithPath(removed.wrapper), false));
    ASSERT_TRUE(menu);
    QAction *remove = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == qs("Remove"))
            remove = item;
    }
    ASSERT_TRUE(remove);
    modalAnswer = ModalResponseSecondButton;
    remove->trigger();

    EXPECT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(removed.wrapper); }, kWineTimeoutMs))
        << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_TRUE(processesOf(removed).isEmpty()) << processesOf(removed).join(qs(" | ")).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return library.appsArray().localAppsArray().size() == 1; }));
    EXPECT_EQ(kept.launcher->state(), QProcess::Running) << "the other port's program keeps running";
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(kept.wrapper));
    EXPECT_FALSE(QFileInfo::exists(removedServer.first())) << "the killed server's folder and socket go";
    EXPECT_TRUE(QFileInfo::exists(keptServer.first() + qs("/socket"))) << "the running server's stay";

    ASSERT_TRUE(AtomicFile::writeData(NSPathUtilities::getMacPathForWindowsPath(qs("C:/stop.txt"), kept.wrapper), "stop"));
    ASSERT_TRUE(kept.launcher->waitForFinished(kWineTimeoutMs));
    EXPECT_EQ(kept.launcher->exitCode(), 0) << kept.launcher->readAll().toStdString();
}
