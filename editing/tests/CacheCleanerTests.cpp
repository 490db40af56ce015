#include "editing/MGCacheCleaner.h"
#include "editing/NSClearCacheMatrix.h"
#include "platform/Localization.h"
#include "platform/SystemPaths.h"
#include "platform/TemporaryEntries.h"

#include "tests/support/AlertRecorder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "cached")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString folderOf(const char *title)
{
    for (const MGCacheCleaner::CacheFolder &folder : MGCacheCleaner::cacheFolders()) {
        if (folder.title == QLatin1String(title))
            return folder.path;
    }
    return {};
}

// Just one file in each cache (the folders are the run's home's, and another
// test may have left in them what a clearing keeps), and in the temporary
// folder one of the program's folders and a file of another program.
void fillCaches()
{
    for (const char *title : {MGCacheCleaner::kWineskinLibraryFolder, MGCacheCleaner::kMarrowgateLibraryFolder,
                              MGCacheCleaner::kWinetricksFolder, MGCacheCleaner::kMarrowgateLocalCache}) {
        ASSERT_TRUE(QDir(folderOf(title)).removeRecursively()) << title;
        writeFile(folderOf(title) + QStringLiteral("/sub/file"));
    }
    writeFile(SystemPaths::temporaryFolder() + QStringLiteral("/marrowgate-install-abc/part"));
    writeFile(SystemPaths::temporaryFolder() + QStringLiteral("/other-program.lock"));
}

bool isEmptyFolder(const QString &path)
{
    return QFileInfo(path).isDir()
           && QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// Answers the cleaner's alert with the given button after ticking the titles.
void answerCleaner(AlertRecorder &alerts, const QStringList &ticked, int button)
{
    alerts.answerWith([ticked, button](const QRXAlertRequest &request) {
        if (request.kind == QRXAlertRequest::Modal && request.alert) {
            if (auto *matrix = qobject_cast<NSClearCacheMatrix *>(request.alert->accessoryView())) {
                QStringList titles;
                for (const QString &title : ticked)
                    titles << MGLocalized(title);
                matrix->setSelectedCheckBoxesWithItemsArray(titles);
            }
        }
        return QRXAlertAnswer(button);
    });
}

} // namespace

TEST(CacheCleaner, AlertListsTheFiveCachesUntickedInAlphabeticalOrder)
{
    AlertRecorder alerts;
    QStringList shown;
    QList<bool> ticks;
    QSize size;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (auto *matrix = request.alert ? qobject_cast<NSClearCacheMatrix *>(request.alert->accessoryView()) : nullptr) {
            size = matrix->size();
            for (QAbstractButton *box : matrix->checkBoxes()) {
                shown << box->text();
                ticks << box->isChecked();
            }
        }
        return QRXAlertAnswer(ModalResponseSecondButton);
    });
    MGCacheCleaner::clearCaches();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Clear Marrowgate Caches"));
    EXPECT_EQ(alerts.requests[0].informativeText,
              QStringLiteral("Select which caches do you wish to remove. Remember: that action can't be undone."));
    EXPECT_EQ(alerts.requests[0].buttons, (QStringList{QStringLiteral("Clear"), QStringLiteral("Cancel")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Marrowgate library folder"), QStringLiteral("Marrowgate local cache"),
                                  QStringLiteral("Marrowgate temporary folder"),
                                  QStringLiteral("Wineskin library folder"), QStringLiteral("Winetricks folder")}));
    EXPECT_EQ(ticks, QList<bool>(5, false));
    EXPECT_EQ(size, QSize(200, 100));
}

TEST(CacheCleaner, CacheFoldersAreTheProgramsOwn)
{
    EXPECT_EQ(folderOf(MGCacheCleaner::kWineskinLibraryFolder), SystemPaths::dataHome() + QStringLiteral("/Wineskin"));
    EXPECT_EQ(folderOf(MGCacheCleaner::kMarrowgateLibraryFolder), SystemPaths::dataHome() + QStringLiteral("/Marrowgate"));
    EXPECT_EQ(folderOf(MGCacheCleaner::kWinetricksFolder), SystemPaths::cacheHome() + QStringLiteral("/winetricks"));
    EXPECT_EQ(folderOf(MGCacheCleaner::kMarrowgateLocalCache), SystemPaths::cacheHome() + QStringLiteral("/Marrowgate"));
}

TEST(CacheCleaner, ClearsExactlyTheTickedCaches)
{
    struct Case
    {
        QStringList ticked;
        QString report;
    };
    const QList<Case> cases = {
        {{QString::fromLatin1(MGCacheCleaner::kWinetricksFolder)}, QStringLiteral("Cleared: Winetricks folder.")},
        {{QString::fromLatin1(MGCacheCleaner::kMarrowgateLocalCache),
          QString::fromLatin1(MGCacheCleaner::kWineskinLibraryFolder)},
         QStringLiteral("Cleared: Marrowgate local cache, Wineskin library folder.")},
        {{QString::fromLatin1(MGCacheCleaner::kMarrowgateLibraryFolder)},
         QStringLiteral("Cleared: Marrowgate library folder.\nYour joystick mappings and themes were kept.")},
    };
    const QStringList folderTitles = {QString::fromLatin1(MGCacheCleaner::kWineskinLibraryFolder),
                                      QString::fromLatin1(MGCacheCleaner::kMarrowgateLibraryFolder),
                                      QString::fromLatin1(MGCacheCleaner::kWinetricksFolder),
                                      QString::fromLatin1(MGCacheCleaner::kMarrowgateLocalCache)};
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.ticked.join(QStringLiteral(", ")).toStdString());
        fillCaches();
        AlertRecorder alerts;
        answerCleaner(alerts, testCase.ticked, ModalResponseFirstButton);
        MGCacheCleaner::clearCaches();
        // What was cleared is said afterwards.
        ASSERT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(alerts.requests[1].message, testCase.report);
        EXPECT_EQ(alerts.requests[1].alertType, AlertTypeInformation);
        for (const QString &title : folderTitles) {
            const QString folder = folderOf(title.toLatin1().constData());
            if (testCase.ticked.contains(title))
                EXPECT_TRUE(isEmptyFolder(folder)) << title.toStdString();
            else
                EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/sub/file"))) << title.toStdString();
        }
        EXPECT_TRUE(QFile::exists(SystemPaths::temporaryFolder() + QStringLiteral("/marrowgate-install-abc/part")));
    }
}

TEST(CacheCleaner, TemporaryFolderLosesOnlyTheProgramsOwnEntries)
{
    fillCaches();
    AlertRecorder alerts;
    answerCleaner(alerts, {QString::fromLatin1(MGCacheCleaner::kMarrowgateTemporaryFolder)}, ModalResponseFirstButton);
    MGCacheCleaner::clearCaches();
    const QString temporary = SystemPaths::temporaryFolder();
    EXPECT_FALSE(QFileInfo::exists(temporary + QStringLiteral("/marrowgate-install-abc")));
    EXPECT_TRUE(QFile::exists(temporary + QStringLiteral("/other-program.lock")));
    EXPECT_TRUE(QFileInfo(temporary).isDir());
    EXPECT_TRUE(QFile::exists(folderOf(MGCacheCleaner::kWinetricksFolder) + QStringLiteral("/sub/file")));
}

// The library folder holds the user's joystick mappings and themes beside
// its caches: they stay.
TEST(CacheCleaner, LibraryFolderKeepsJoystickMappingsAndThemes)
{
    const QString library = folderOf(MGCacheCleaner::kMarrowgateLibraryFolder);
    writeFile(library + QStringLiteral("/Joysticks/Pad.plist"));
    writeFile(library + QStringLiteral("/Themes/Mine/themeProperties.plist"));
    writeFile(library + QStringLiteral("/IconCache/12.png"));
    writeFile(library + QStringLiteral("/mgDependencies1.0.json"));
    AlertRecorder alerts;
    answerCleaner(alerts, {QString::fromLatin1(MGCacheCleaner::kMarrowgateLibraryFolder)}, ModalResponseFirstButton);
    MGCacheCleaner::clearCaches();
    EXPECT_TRUE(QFile::exists(library + QStringLiteral("/Joysticks/Pad.plist")));
    EXPECT_TRUE(QFile::exists(library + QStringLiteral("/Themes/Mine/themeProperties.plist")));
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral("/IconCache")));
    EXPECT_FALSE(QFileInfo::exists(library + QStringLiteral("/mgDependencies1.0.json")));
    EXPECT_EQ(QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Joysticks"), QStringLiteral("Themes")}));
}

namespace {

// Another instance of the program, holding a folder in the temporary folder
// until it is told to end.
struct OtherInstance
{
    QProcess process;
    QString folder;

    bool start()
    {
        process.start(QStringLiteral(MG_TEMPORARY_ENTRY_HOLDER), QStringList{});
        if (!process.waitForStarted())
            return false;
        if (!QTest::qWaitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 30000))
            return false;
        folder = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !folder.isEmpty();
    }
    // As a crash ends it: its folder and its lock stay behind.
    void crash()
    {
        process.kill();
        process.waitForFinished();
    }
    void end()
    {
        process.write("\n");
        process.closeWriteChannel();
        process.waitForFinished();
    }
};

QStringList lockFilesIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".marrowgate.*.lock")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Entries of the temporary folder that a running instance (another one, or
// this one) holds stay; what an ended one left goes with its lock.
TEST(CacheCleaner, TemporaryFolderKeepsWhatRunningInstancesHold)
{
    const QString temporary = SystemPaths::temporaryFolder();
    OtherInstance running;
    ASSERT_TRUE(running.start());
    OtherInstance crashed;
    ASSERT_TRUE(crashed.start());
    const QString crashedLock = TemporaryEntries::lockFileName(crashed.process.processId());
    crashed.crash();
    ASSERT_TRUE(QFileInfo(crashed.folder).isDir());
    QTemporaryDir own(TemporaryEntries::entryTemplate(QStringLiteral("mod")));
    ASSERT_TRUE(own.isValid());
    writeFile(temporary + QStringLiteral("/marrowgate-install-abc/part"));
    writeFile(temporary + QStringLiteral("/other-program.lock"));
    EXPECT_TRUE(lockFilesIn(temporary).contains(crashedLock)) << lockFilesIn(temporary).join(QLatin1Char(' ')).toStdString();

    AlertRecorder alerts;
    answerCleaner(alerts, {QString::fromLatin1(MGCacheCleaner::kMarrowgateTemporaryFolder)}, ModalResponseFirstButton);
    MGCacheCleaner::clearCaches();

    EXPECT_TRUE(QFile::exists(running.folder + QStringLiteral("/part")));
    EXPECT_TRUE(QFileInfo(own.path()).isDir());
    EXPECT_FALSE(QFileInfo::exists(crashed.folder));
    EXPECT_FALSE(lockFilesIn(temporary).contains(crashedLock));
    EXPECT_FALSE(QFileInfo::exists(temporary + QStringLiteral("/marrowgate-install-abc")));
    EXPECT_TRUE(QFile::exists(temporary + QStringLiteral("/other-program.lock")));
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[1].message,
              QStringLiteral("Cleared: Marrowgate temporary folder.\n2 entries of the temporary folder were kept: a "
                             "running Marrowgate is using them."));

    // The other instance takes its folder with it when it ends.
    running.end();
    EXPECT_FALSE(QFileInfo::exists(running.folder));
}

TEST(CacheCleaner, CancelAndNothingTickedRemoveNothing)
{
    struct Case
    {
        const char *name;
        QStringList ticked;
        int button;
        QStringList messages;
    };
    const QList<Case> cases = {
        {"cancel with boxes ticked",
         {QString::fromLatin1(MGCacheCleaner::kWinetricksFolder),
          QString::fromLatin1(MGCacheCleaner::kMarrowgateTemporaryFolder)},
         ModalResponseSecondButton,
         {QStringLiteral("Clear Marrowgate Caches")}},
        {"clear with none ticked",
         {},
         ModalResponseFirstButton,
         {QStringLiteral("Clear Marrowgate Caches"),
          QStringLiteral("You need to select at least one item of the list to clear.")}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fillCaches();
        AlertRecorder alerts;
        answerCleaner(alerts, testCase.ticked, testCase.button);
        MGCacheCleaner::clearCaches();
        EXPECT_EQ(alerts.messages(), testCase.messages);
        if (alerts.requests.size() == 2) {
            EXPECT_EQ(alerts.requests[1].alertType, AlertTypeError);
        }
        EXPECT_TRUE(QFile::exists(folderOf(MGCacheCleaner::kWinetricksFolder) + QStringLiteral("/sub/file")));
        EXPECT_TRUE(QFile::exists(SystemPaths::temporaryFolder() + QStringLiteral("/marrowgate-install-abc/part")));
    }
}

TEST(CacheCleaner, LinksAreRemovedAsLinksAndTheirTargetsStay)
{
    const QString outside = SystemPaths::homeFolder() + QStringLiteral("/Precious");
    writeFile(outside + QStringLiteral("/keep.txt"));
    const QString cache = folderOf(MGCacheCleaner::kMarrowgateLocalCache);
    writeFile(cache + QStringLiteral("/IconCache/1.png"));
    ASSERT_TRUE(QFile::link(outside, cache + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), cache + QStringLiteral("/IconCache/linked-file")));
    // A cache that is itself a link to a folder outside.
    const QString winetricks = folderOf(MGCacheCleaner::kWinetricksFolder);
    const QString elsewhere = SystemPaths::homeFolder() + QStringLiteral("/OtherDisk");
    writeFile(elsewhere + QStringLiteral("/setup.exe"));
    QDir().mkpath(QFileInfo(winetricks).absolutePath());
    QDir(winetricks).removeRecursively();
    ASSERT_TRUE(QFile::link(elsewhere, winetricks));

    AlertRecorder alerts;
    answerCleaner(alerts,
                  {QString::fromLatin1(MGCacheCleaner::kMarrowgateLocalCache),
                   QString::fromLatin1(MGCacheCleaner::kWinetricksFolder)},
                  ModalResponseFirstButton);
    MGCacheCleaner::clearCaches();

    EXPECT_TRUE(isEmptyFolder(cache));
    EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/setup.exe")));
    EXPECT_FALSE(QFileInfo(winetricks).isSymLink());
    EXPECT_TRUE(isEmptyFolder(winetricks));
}

TEST(CacheCleaner, MissingFolderIsNotCreated)
{
    const QString folder = folderOf(MGCacheCleaner::kWineskinLibraryFolder);
    QDir(folder).removeRecursively();
    EXPECT_TRUE(MGCacheCleaner::clearCacheFolder({QStringLiteral("x"), folder}));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST(CacheCleaner, FolderThatCantBeRemovedLosesWhatCanGo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root removes read-only folders' entries all the same";
    const QString folder = SystemPaths::homeFolder() + QStringLiteral("/stubborn");
    writeFile(folder + QStringLiteral("/loose.txt"));
    writeFile(folder + QStringLiteral("/locked/stuck.txt"));
    QFile::setPermissions(folder + QStringLiteral("/locked"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(MGCacheCleaner::clearCacheFolder({QStringLiteral("x"), folder}));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/loose.txt")));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/locked/stuck.txt")));
    QFile::setPermissions(folder + QStringLiteral("/locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
