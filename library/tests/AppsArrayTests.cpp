#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "model/NSWineRegistry.h"

#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <thread>
#include <memory>

namespace {

QVariantMap entry(const QString &name, const QString &path)
{
    return {{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, path}};
}

void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

void link(const QString &target, const QString &at)
{
    QDir().mkpath(QFileInfo(at).absolutePath());
    ASSERT_TRUE(QFile::link(target, at)) << qPrintable(at);
}

// A wrapper as the library tells one: a launcher that is a regular file, an
// Info.plist with the given name (none when empty), `payload` bytes of data.
QString makeWrapper(const QString &folder, const QString &fileName, const QString &bundleName = {}, int payload = 0)
{
    const QString wrapper = folder + QLatin1Char('/') + fileName;
    writeFile(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n");
    if (!bundleName.isEmpty()) {
        EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                              QVariantMap{{QStringLiteral("CFBundleName"), bundleName}}));
    }
    if (payload > 0)
        writeFile(wrapper + QStringLiteral("/Contents/Resources/data.bin"), QByteArray(payload, 'x'));
    return wrapper;
}

// A custom-EXE bundle directly inside a wrapper; its own settings name it
// otherwise, but the list shows its file name.
QString makeCustomExe(const QString &wrapper, const QString &fileName)
{
    const QString bundle = wrapper + QLatin1Char('/') + fileName;
    writeFile(bundle + QStringLiteral("/Contents/MacOS/CustomEXE"), "#!/bin/sh\n");
    EXPECT_TRUE(PropertyList::writeToFile(bundle + QStringLiteral("/Contents/Info.plist.cexe"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Inner Name")}}));
    return bundle;
}

void setMainFolders(const QStringList &folders)
{
    UserDefaults::setObject(folders, NSAppsArray::mainFolderKey);
}

// Runs an operation whose completion comes later on the main thread, and waits for it.
bool waitForCompletion(const std::function<void(const NSAppsArray::Block &)> &operation)
{
    bool done = false;
    operation([&] {
        EXPECT_TRUE(DispatchQueue::isMainThread());
        done = true;
    });
    EXPECT_FALSE(done) << "ran before the operation returned";
    return processEventsUntil([&] { return done; });
}

bool firstScan(NSAppsArray &apps)
{
    return waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadLocalAppsForTheFirstTimeBlock(block); });
}

QStringList pathsOf(const QVariantList &records)
{
    QStringList paths;
    for (const QVariant &record : records)
        paths.append(record.toMap().value(NSAppsArray::pathKey).toString());
    return paths;
}

QStringList namesOf(const QVariantList &records)
{
    QStringList names;
    for (const QVariant &record : records)
        names.append(record.toMap().value(NSAppsArray::nameKey).toString());
    return names;
}

// A local list of the given names, loaded from "App List".
void loadNamed(NSAppsArray &apps, const QStringList &names)
{
    QVariantList records;
    for (const QString &name : names)
        records.append(entry(name, QStringLiteral("/ports/") + name + QStringLiteral(".app")));
    UserDefaults::setObject(records, NSAppsArray::appListKey);
    apps.loadLocalAppsBlock({});
}

} // namespace

TEST(AppsArray, TheLocalListComesFromTheStoredListAndIsSavedOnEveryAddition)
{
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Old Game"), QStringLiteral("/ports/Old Game.app"))},
                            NSAppsArray::appListKey);
    NSAppsArray apps;
    bool loaded = false;
    apps.loadLocalAppsBlock([&] { loaded = true; });
    EXPECT_TRUE(loaded); // from the stored list, before the call returns
    ASSERT_EQ(apps.localAppsArray().size(), 1);

    bool added = false;
    apps.addLocalPort(QStringLiteral("/ports/New Game.app"), [&] { added = true; });
    EXPECT_TRUE(added);
    const QVariantList expected = {entry(QStringLiteral("Old Game"), QStringLiteral("/ports/Old Game.app")),
                                   entry(QStringLiteral("New Game"), QStringLiteral("/ports/New Game.app"))};
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), expected);

    // Already listed: nothing new, but the list is saved again and the completion runs.
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    added = false;
    apps.addLocalPort(QStringLiteral("/ports/New Game.app"), [&] { added = true; });
    EXPECT_TRUE(added);
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), expected);

    // A later load keeps the list in memory as it is.
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    apps.loadLocalAppsBlock({});
    EXPECT_EQ(apps.localAppsArray(), expected);
}

// The start after a program was killed while it had registries open: the
// trackers its registries kept go, those still held open by a living
// process (or just made and about to be) and other files stay.
TEST(AppsArray, TheStartRemovesTheTrackersOfKilledProgramsOnly)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("trackers"));
    const QString wrapper = makeWrapper(root, QStringLiteral("Port.app"));
    const QString contents = wrapper + QStringLiteral("/Contents/");
    writeFile(contents + QStringLiteral("Resources/user.reg"), "WINE REGISTRY Version 2\n");
    auto tracker = [&](const char *uuid, bool old) {
        const QString path = contents + QStringLiteral(".mg_tracker_") + QLatin1String(uuid);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::NewOnly)) << qPrintable(path);
        if (old) {
            EXPECT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        return path;
    };
    // A program holding two trackers open, as one with a port's two registries does.
    auto holder = [](const QString &first, const QString &second) {
        auto process = std::make_unique<QProcess>();
        process->setStandardInputFile(first);
        process->setStandardOutputFile(second, QIODevice::Append);
        process->start(QStringLiteral("sleep"), {QStringLiteral("600")});
        EXPECT_TRUE(process->waitForStarted());
        return process;
    };
    const QString killedFirst = tracker("0C8E7E52-1B0A-4B8C-9C65-3E7A1D0F2A11", true);
    const QString killedSecond = tracker("0C8E7E52-1B0A-4B8C-9C65-3E7A1D0F2A12", true);
    const QString heldFirst = tracker("5D0B6C1E-7F2A-4E39-8A1B-6C2D3E4F5A61", true);
    const QString heldSecond = tracker("5D0B6C1E-7F2A-4E39-8A1B-6C2D3E4F5A62", true);
    const QString justMade = tracker("9A8B7C6D-5E4F-4A3B-8C2D-1E0F9A8B7C63", false);
    const QString notATracker = tracker("notes", true);
    std::unique_ptr<QProcess> killed = holder(killedFirst, killedSecond);
    std::unique_ptr<QProcess> living = holder(heldFirst, heldSecond);
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished());
    // A registry open in this very program keeps its own tracker too.
    const auto registry = NSWineRegistry::registriesFromFileNamed(QStringLiteral("user"), wrapper);
    ASSERT_TRUE(registry);
    QStringList own = QDir(contents).entryList({QStringLiteral(".mg_tracker_*")}, QDir::Files | QDir::Hidden);
    for (const QString &name : {killedFirst, killedSecond, heldFirst, heldSecond, justMade, notATracker})
        own.removeAll(QFileInfo(name).fileName());
    ASSERT_EQ(own.size(), 1);
    {
        QFile ownTracker(contents + own.first());
        ASSERT_TRUE(ownTracker.open(QIODevice::ReadWrite));
        ASSERT_TRUE(ownTracker.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }

    AlertRecorder alerts;
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Port"), wrapper)}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});

    struct Case { QString path; bool stays; };
    const Case cases[] = {{killedFirst, false}, {killedSecond, false}, {heldFirst, true}, {heldSecond, true},
                          {justMade, true},     {notATracker, true},   {contents + own.first(), true}};
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(c.path), c.stays) << qPrintable(c.path);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(registry->registryPath(), contents + QStringLiteral("Resources/user.reg"));
    living->kill();
    living->waitForFinished();
}

TEST(AppsArray, TheFirstScanListsEveryWrapperOnceAndNeverLeavesTheLibrary)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("first-scan"));
    const QString library = root + QStringLiteral("/Library");
    const QString outside = root + QStringLiteral("/Outside");

    const QString deep = makeWrapper(library + QStringLiteral("/Sub/Deeper"), QStringLiteral("Zeta.app"), QStringLiteral("Zeta Game"));
    // Not a wrapper: neither listed nor entered.
    QDir().mkpath(library + QStringLiteral("/Plain.app/Contents/MacOS"));
    makeWrapper(library + QStringLiteral("/Plain.app"), QStringLiteral("Inside Plain.app"));
    makeWrapper(library + QStringLiteral("/.hidden"), QStringLiteral("Hidden.app"));
    // Links lead out of the library, to a folder and straight to a wrapper.
    const QString foreign = makeWrapper(outside, QStringLiteral("Foreign.app"));
    link(outside, library + QStringLiteral("/Linked Folder"));
    link(foreign, library + QStringLiteral("/Linked.app"));
    link(outside, library + QStringLiteral("/Sub/dosdevices/z:"));
    // A wrapper without a name of its own, holding two custom-EXE bundles (and a bundle that is none).
    const QString alpha = makeWrapper(library, QStringLiteral("Alpha.app"));
    const QString launcherOne = makeCustomExe(alpha, QStringLiteral("Launcher One.app"));
    const QString launcherTwo = makeCustomExe(alpha, QStringLiteral("Launcher Two.app"));
    QDir().mkpath(alpha + QStringLiteral("/Not Custom.app/Contents/MacOS"));
    const QString boxer = library + QStringLiteral("/Sub/Dos Game.boxer");
    QDir().mkpath(boxer);
    writeFile(library + QStringLiteral("/notes.txt"), "not a port");

    // The subfolder is walked on its own too: what it holds is listed once.
    setMainFolders({library + QStringLiteral("/Sub/"), library + QStringLiteral("/"), root + QStringLiteral("/Missing/")});
    NSAppsArray apps;
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadLocalAppsBlock(block); }));

    const QVariantList expected = {
        entry(QStringLiteral("Alpha"), alpha),
        entry(QStringLiteral("Dos Game"), boxer),
        entry(QStringLiteral("Launcher One"), launcherOne),
        entry(QStringLiteral("Launcher Two"), launcherTwo),
        entry(QStringLiteral("Zeta Game"), deep),
    };
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), expected);
}

TEST(AppsArray, TheDefaultFoldersListAWrapperOfTheGamesFolderOnce)
{
    const QString games = SystemPaths::gamesFolder();
    const QString applications = SystemPaths::applicationsFolder();
    ASSERT_TRUE(games.startsWith(applications + QLatin1Char('/')));
    struct Cleanup { QString folder; ~Cleanup() { QDir(folder).removeRecursively(); } } cleanup{applications};

    // Without the games folder only the applications folder is walked.
    QDir(applications).removeRecursively();
    EXPECT_EQ(NSAppsArray::defaultMainFolders(), QStringList{applications + QLatin1Char('/')});

    const QString wrapper = makeWrapper(games, QStringLiteral("Game.app"), QStringLiteral("Game"));
    const QString boxer = games + QStringLiteral("/Old.boxer");
    QDir().mkpath(boxer);
    EXPECT_EQ(NSAppsArray::defaultMainFolders(), (QStringList{games + QLatin1Char('/'), applications + QLatin1Char('/')}));

    // Absent and a single text (the older form) both become the default list.
    for (const QVariant &stored : {QVariant(), QVariant(QStringLiteral("/Applications/"))}) {
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        UserDefaults::setObject(stored, NSAppsArray::mainFolderKey);
        NSAppsArray apps;
        ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadLocalAppsBlock(block); }));
        EXPECT_EQ(UserDefaults::objectForKey(NSAppsArray::mainFolderKey).toStringList(), NSAppsArray::defaultMainFolders());
        EXPECT_EQ(apps.localAppsArray(), (QVariantList{entry(QStringLiteral("Game"), wrapper), entry(QStringLiteral("Old"), boxer)}));
    }

    // A list of the user's own stays as it is.
    const QStringList own = {QStringLiteral("/srv/games/")};
    UserDefaults::setObject(own, NSAppsArray::mainFolderKey);
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});
    EXPECT_EQ(UserDefaults::objectForKey(NSAppsArray::mainFolderKey).toStringList(), own);
}

// Every start walks the library folders and notes what they hold; when they
// hold what the note says, the settings file is left as it is: a rewrite
// waits for the disk, and every setting read meanwhile waits with it.
TEST(AppsArray, AStartWhoseFoldersHoldWhatTheyHeldLeavesTheSettingsFileUnwritten)
{
    const QString library = TestEnvironment::makeScratchFolder(QStringLiteral("unchanged-folders"));
    const QString alpha = makeWrapper(library, QStringLiteral("Alpha.app"), QStringLiteral("Alpha"));
    const QString beta = makeWrapper(library + QStringLiteral("/Group"), QStringLiteral("Beta.app"), QStringLiteral("Beta"));
    setMainFolders({library + QLatin1Char('/')});
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Alpha"), alpha), entry(QStringLiteral("Beta"), beta)},
                            NSAppsArray::appListKey);
    UserDefaults::removeObjectForKey(NSAppsArray::bundlesInFoldersKey);
    ASSERT_TRUE(UserDefaults::synchronize());
    const auto walkFolders = [] {
        NSAppsArray apps;
        apps.loadLocalAppsBlock({});
        bool walked = false;
        apps.addBundlesNewInLibraryFolders([&walked](const NSAppsArray::FoldersWalk &) { walked = true; });
        return processEventsUntil([&walked] { return walked; });
    };
    // The first walk notes what the folders hold.
    ASSERT_TRUE(walkFolders());
    ASSERT_TRUE(UserDefaults::synchronize());
    const QString file = SystemPaths::userDefaultsFile();
    Result<QVariantMap> stored = PropertyList::readDictionaryFromFile(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(NSAppsArray::bundlesInFoldersKey).toStringList().size(), 2);
    // The next start reads the file as an earlier run left it.
    ASSERT_TRUE(PropertyList::writeToFile(file, *stored));
    ASSERT_TRUE(UserDefaults::synchronize());
    const auto fileStamp = [&file] {
        struct stat status{};
        if (::stat(QFile::encodeName(file).constData(), &status) != 0)
            return std::make_pair(ino_t(0), qint64(-1));
        return std::make_pair(status.st_ino, qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
    };
    const auto before = fileStamp();

    ASSERT_TRUE(walkFolders());
    ASSERT_TRUE(UserDefaults::synchronize());
    EXPECT_EQ(fileStamp(), before);

    // A bundle new in the folders is noted, and the file written.
    const QString gamma = makeWrapper(library, QStringLiteral("Gamma.app"), QStringLiteral("Gamma"));
    ASSERT_TRUE(walkFolders());
    ASSERT_TRUE(UserDefaults::synchronize());
    EXPECT_NE(fileStamp(), before);
    stored = PropertyList::readDictionaryFromFile(file);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->value(NSAppsArray::bundlesInFoldersKey).toStringList().contains(gamma));
}

TEST(AppsArray, ARecordIsNamedByTheBundleItself)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("records"));
    const QString named = makeWrapper(root, QStringLiteral("named.app"), QStringLiteral("Named Game"));
    const QString unnamed = makeWrapper(root, QStringLiteral("Un.named.app"));
    const QString custom = makeCustomExe(named, QStringLiteral("Editor.app"));
    const QString boxer = root + QStringLiteral("/Dos Game.boxer");
    writeFile(boxer + QStringLiteral("/Game Info.plist"));
    // A bundle that keeps its wrapper inside is named by that wrapper.
    const QString holder = makeWrapper(root, QStringLiteral("Holder.app"), QStringLiteral("Holder"));
    makeWrapper(holder + QStringLiteral("/Contents/Resources/game"), QStringLiteral("Inner.app"), QStringLiteral("Inner Game"));
    // Settings that are a pipe are not read: the scan would wait on it forever.
    const QString piped = makeWrapper(root, QStringLiteral("Piped.app"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {piped + QStringLiteral("/Contents/Info.plist")}), 0);

    struct Case { QString path; bool customExe; QString name; };
    const Case cases[] = {
        {named, false, QStringLiteral("Named Game")},
        {unnamed, false, QStringLiteral("Un.named")},
        {custom, true, QStringLiteral("Editor")},
        {boxer, false, QStringLiteral("Dos Game")},
        {holder, false, QStringLiteral("Inner Game")},
        {piped, false, QStringLiteral("Piped")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSAppsArray::generateDictionaryForWrapper(c.path, c.customExe), entry(c.name, c.path)) << qPrintable(c.path);
    EXPECT_EQ(NSAppsArray::pathsOfCustomEXEsInWrapper(named), QVariantList{entry(QStringLiteral("Editor"), custom)});
    EXPECT_TRUE(NSAppsArray::pathsOfCustomEXEsInWrapper(root + QStringLiteral("/Missing.app")).isEmpty());
}

TEST(AppsArray, APortAddedWhileTheFirstScanRunsStaysListed)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("scan-and-add"));
    const QString scanned = makeWrapper(root + QStringLiteral("/Library"), QStringLiteral("Scanned.app"));
    const QString added = makeWrapper(root + QStringLiteral("/Elsewhere"), QStringLiteral("Added.app"));
    setMainFolders({root + QStringLiteral("/Library/")});
    NSAppsArray apps;
    bool done = false;
    apps.loadLocalAppsForTheFirstTimeBlock([&] { done = true; });
    apps.addLocalPort(added, {});
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(apps.localAppsArray(), (QVariantList{entry(QStringLiteral("Added"), added), entry(QStringLiteral("Scanned"), scanned)}));
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), apps.localAppsArray());
}

TEST(AppsArray, AModelDestroyedWhileItScansRunsNothingMore)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("scan-and-go"));
    for (int index = 0; index < 200; ++index)
        makeWrapper(root + QStringLiteral("/Library/Group %1").arg(index % 10), QStringLiteral("Port %1.app").arg(index));
    setMainFolders({root + QStringLiteral("/Library/")});
    std::atomic<bool> ran = false;
    auto apps = std::make_unique<NSAppsArray>();
    apps->loadLocalAppsBlock([&] { ran = true; });
    apps.reset();
    EXPECT_FALSE(processEventsUntil([&] { return ran.load(); }, 1500));
    EXPECT_FALSE(UserDefaults::hasKey(NSAppsArray::appListKey));
}

TEST(AppsArray, AddingListsTheCustomExesAndFollowsTheAutomaticOrder)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("add"));
    const QString small = makeWrapper(root, QStringLiteral("Small.app"), QStringLiteral("A Small Game"), 1000);
    const QString big = makeWrapper(root, QStringLiteral("Big.app"), QStringLiteral("Z Big Game"), 200000);
    const QString custom = makeCustomExe(big, QStringLiteral("Editor.app"));

    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});
    apps.addLocalPort(small, {});

    // With the size order the list is re-sorted (later, on the main thread) and saved.
    UserDefaults::setObject(NSAppsArray::OrderBySize, NSAppsArray::autoOrderKey);
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.addLocalPort(big, block); }));
    const QVariantList bySize = {entry(QStringLiteral("Z Big Game"), big), entry(QStringLiteral("A Small Game"), small),
                                 entry(QStringLiteral("Editor"), custom)};
    EXPECT_EQ(apps.localAppsArray(), bySize);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), bySize);
    EXPECT_EQ(UserDefaults::integerForKey(NSAppsArray::autoOrderKey, -1), NSAppsArray::OrderBySize);

    // An order this version doesn't know: saved and completed at once, as without one.
    UserDefaults::setObject(7, NSAppsArray::autoOrderKey);
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    bool added = false;
    apps.addLocalPort(big, [&] { added = true; });
    EXPECT_TRUE(added);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), bySize);

    // An empty path is no bundle.
    apps.addLocalPort(QString(), {});
    EXPECT_EQ(apps.localAppsArray(), bySize);
}

// What a change of the library folders does to the local list, when the walk
// of the new folders ends: with no stored list yet, with an automatic order,
// and after a later change that put the folders back.
TEST(AppsArray, ARescanAfterAChangeOfTheFoldersFollowsTheFoldersAsTheyAreWhenItEnds)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("rescan"));
    const QString first = root + QStringLiteral("/first/");
    const QString second = root + QStringLiteral("/second/");
    const QString zeta = makeWrapper(first.chopped(1), QStringLiteral("Zeta.app"), QStringLiteral("Zeta"));
    const QString beta = makeWrapper(second.chopped(1), QStringLiteral("Beta.app"), QStringLiteral("Beta"));
    const QString alpha = makeWrapper(second.chopped(1), QStringLiteral("Alpha.app"), QStringLiteral("Alpha"));
    const QString hand = makeWrapper(root + QStringLiteral("/elsewhere"), QStringLiteral("Hand.app"), QStringLiteral("Hand"));
    const QVariantList stored = {entry(QStringLiteral("Zeta"), zeta), entry(QStringLiteral("Hand"), hand)};
    struct Case
    {
        const char *what;
        bool storedList;
        QVariant autoOrder;
        QStringList foldersWhenItEnds;
        QVariantList expected;
    };
    const Case cases[] = {
        {"no stored list: a first scan", false, QVariant(), {second},
         {entry(QStringLiteral("Alpha"), alpha), entry(QStringLiteral("Beta"), beta)}},
        {"the found after the listed, in name order", true, QVariant(), {second},
         {entry(QStringLiteral("Hand"), hand), entry(QStringLiteral("Alpha"), alpha), entry(QStringLiteral("Beta"), beta)}},
        {"an automatic order orders them all", true, int(NSAppsArray::OrderByName), {second},
         {entry(QStringLiteral("Alpha"), alpha), entry(QStringLiteral("Beta"), beta), entry(QStringLiteral("Hand"), hand)}},
        {"the folders put back meanwhile", true, QVariant(), {first}, stored},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
        if (c.autoOrder.isValid())
            UserDefaults::setObject(c.autoOrder, NSAppsArray::autoOrderKey);
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        if (c.storedList)
            UserDefaults::setObject(stored, NSAppsArray::appListKey);
        NSAppsArray apps;
        setMainFolders({second});
        ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
            apps.rescanLibraryFoldersChangedFrom({first}, block);
            setMainFolders(c.foldersWhenItEnds);
        }));
        EXPECT_EQ(pathsOf(apps.localAppsArray()), pathsOf(c.expected));
        EXPECT_EQ(apps.localAppsArray(), c.expected);
        EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), c.expected);
    }
    UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
}

TEST(AppsArray, PortsAddedFromTwoThreadsAreAllListedAndStored)
{
    // An installation ends on a background queue while the user adds on the
    // main thread: every port is listed once, and the last save holds them all.
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});
    std::thread background([&] {
        for (int index = 0; index < 150; ++index)
            apps.addLocalPort(QStringLiteral("/ports/Background %1.app").arg(index), {});
    });
    for (int index = 0; index < 150; ++index)
        apps.addLocalPort(QStringLiteral("/ports/Main %1.app").arg(index), {});
    background.join();
    const QVariantList list = apps.localAppsArray();
    EXPECT_EQ(list.size(), 300);
    const QStringList paths = pathsOf(list);
    EXPECT_EQ(QSet<QString>(paths.cbegin(), paths.cend()).size(), 300);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), list);
}

TEST(AppsArray, RemovingTakesTheFirstRecordOfThePath)
{
    NSAppsArray apps;
    loadNamed(apps, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});

    bool ran = false;
    apps.removeLocalPort(QString(), [&] { ran = true; });
    EXPECT_FALSE(ran);

    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    apps.removeLocalPort(QStringLiteral("/ports/Unknown.app"), [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(namesOf(UserDefaults::arrayForKey(NSAppsArray::appListKey)),
              (QStringList{QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")}));

    ran = false;
    apps.removeLocalPort(QStringLiteral("/ports/Two.app"), [&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(namesOf(apps.localAppsArray()), (QStringList{QStringLiteral("One"), QStringLiteral("Three")}));
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), apps.localAppsArray());
}

TEST(AppsArray, MovingCountsTheTargetBeforeTheRemovalAndEndsTheAutomaticOrder)
{
    const QStringList names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                               QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G")};
    struct Case { qint64 from; qint64 to; QString expected; };
    const Case cases[] = {
        {2, 5, QStringLiteral("ABDECFG")}, // C ends at index 4
        {5, 2, QStringLiteral("ABFCDEG")}, // F ends at index 2
        {3, 3, QStringLiteral("ABCDEFG")},
        {0, 7, QStringLiteral("BCDEFGA")}, // dropped after the last row
        {9, 1, QStringLiteral("ABCDEFG")}, // a row that isn't there moves nothing
        {1, 40, QStringLiteral("ACDEFGB")},
    };
    for (const Case &c : cases) {
        NSAppsArray apps;
        loadNamed(apps, names);
        UserDefaults::setObject(NSAppsArray::OrderByName, NSAppsArray::autoOrderKey);
        apps.moveLocalPortAtIndex(c.from, c.to);
        EXPECT_EQ(namesOf(apps.localAppsArray()).join(QString()), c.expected) << c.from << " -> " << c.to;
        EXPECT_EQ(namesOf(UserDefaults::arrayForKey(NSAppsArray::appListKey)).join(QString()), c.expected);
        EXPECT_FALSE(UserDefaults::hasKey(NSAppsArray::autoOrderKey));
    }
}

TEST(AppsArray, TheSizeOrderPutsTheLargestFirstAndNeverCountsWhatALinkLeadsTo)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("sizes"));
    // The sentinel stands for the whole disk that a wrapper's "z:" drive leads to.
    const QString sentinel = root + QStringLiteral("/Sentinel");
    writeFile(sentinel + QStringLiteral("/disk.bin"), QByteArray(2000000, 's'));
    makeWrapper(sentinel, QStringLiteral("Beyond.app"));
    const QString medium = makeWrapper(root + QStringLiteral("/Library"), QStringLiteral("Medium.app"), QStringLiteral("B Medium"), 50000);
    const QString linked = makeWrapper(root + QStringLiteral("/Library"), QStringLiteral("Linked.app"), QStringLiteral("A Linked"), 1000);
    link(sentinel, linked + QStringLiteral("/Contents/Resources/dosdevices/z:"));
    const QString big = makeWrapper(root + QStringLiteral("/Library"), QStringLiteral("Big.app"), QStringLiteral("C Big"), 200000);
    link(sentinel, root + QStringLiteral("/Library/dosdevices/z:"));

    setMainFolders({root + QStringLiteral("/Library/")});
    NSAppsArray apps;
    ASSERT_TRUE(firstScan(apps));
    EXPECT_EQ(pathsOf(apps.localAppsArray()), (QStringList{linked, medium, big}));

    // Not saved unless asked.
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.reorderLocalAppsArrayBy(NSAppsArray::OrderBySize, false, block); }));
    EXPECT_EQ(pathsOf(apps.localAppsArray()), (QStringList{big, medium, linked}));
    EXPECT_EQ(pathsOf(UserDefaults::arrayForKey(NSAppsArray::appListKey)), (QStringList{linked, medium, big}));
    EXPECT_FALSE(UserDefaults::hasKey(NSAppsArray::autoOrderKey));

    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.reorderLocalAppsArrayBy(NSAppsArray::OrderByName, true, block); }));
    EXPECT_EQ(pathsOf(UserDefaults::arrayForKey(NSAppsArray::appListKey)), (QStringList{linked, medium, big}));
    EXPECT_EQ(UserDefaults::integerForKey(NSAppsArray::autoOrderKey, -1), NSAppsArray::OrderByName);

    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.reorderLocalAppsArrayBy(NSAppsArray::OrderBySize, true, block); }));
    const QVariantList stored = UserDefaults::arrayForKey(NSAppsArray::appListKey);
    EXPECT_EQ(pathsOf(stored), (QStringList{big, medium, linked}));
    for (const QVariant &record : stored)
        EXPECT_EQ(record.toMap().keys(), (QStringList{NSAppsArray::nameKey, NSAppsArray::pathKey}));
    EXPECT_EQ(UserDefaults::integerForKey(NSAppsArray::autoOrderKey, -1), NSAppsArray::OrderBySize);

    // Removing the linked wrapper from the disk takes the link, never the sentinel.
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer{request.kind == QRXAlertRequest::Modal ? ModalResponseSecondButton : ModalResponseFirstButton};
    });
    bool removed = false;
    apps.shouldRemoveLocalPort(linked, [&] { removed = true; });
    EXPECT_TRUE(removed);
    EXPECT_FALSE(QFileInfo::exists(linked));
    EXPECT_EQ(QFileInfo(sentinel + QStringLiteral("/disk.bin")).size(), 2000000);
    EXPECT_TRUE(QFileInfo::exists(sentinel + QStringLiteral("/Beyond.app/Contents/MacOS/WineskinLauncher")));

    // An order that isn't one does nothing, and its completion never comes.
    bool ran = false;
    apps.reorderLocalAppsArrayBy(5, true, [&] { ran = true; });
    EXPECT_FALSE(processEventsUntil([&] { return ran; }, 300));
}

TEST(AppsArray, APortAddedWhileTheSizesAreMeasuredStaysListed)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("sizes-and-add"));
    // Many files, so that measuring takes a while after the list was copied.
    const QString big = makeWrapper(root, QStringLiteral("Big.app"), QStringLiteral("Big"), 1000);
    for (int index = 0; index < 3000; ++index)
        writeFile(big + QStringLiteral("/Contents/Resources/drive_c/file%1").arg(index), "x");
    const QString small = makeWrapper(root, QStringLiteral("Small.app"), QStringLiteral("Small"));
    const QString late = makeWrapper(root, QStringLiteral("Late.app"), QStringLiteral("Late"));
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Small"), small), entry(QStringLiteral("Big"), big)},
                            NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});
    bool done = false;
    apps.reorderLocalAppsArrayBySizeWithBlock([&] { done = true; });
    apps.addLocalPort(late, {});
    ASSERT_TRUE(processEventsUntil([&] { return done; }));
    EXPECT_EQ(pathsOf(apps.localAppsArray()).size(), 3);
    EXPECT_EQ(pathsOf(apps.localAppsArray()).first(), big);
    EXPECT_TRUE(pathsOf(apps.localAppsArray()).contains(late));
}

TEST(AppsArray, FilteringKeepsTheEntriesWhoseNameHoldsEveryTerm)
{
    NSAppsArray apps;
    loadNamed(apps, {QStringLiteral("Half-Life 2"), QStringLiteral("Portal"), QStringLiteral("Half Moon"), QStringLiteral("Life Is Strange")});
    const QVariantList all = apps.localAppsArray();
    struct Case { QString keywords; QStringList expected; };
    const Case cases[] = {
        {QString(), namesOf(all)},
        {QStringLiteral(""), namesOf(all)},
        {QStringLiteral("   "), namesOf(all)},
        {QStringLiteral("half"), {QStringLiteral("Half-Life 2"), QStringLiteral("Half Moon")}},
        {QStringLiteral("life half"), {QStringLiteral("Half-Life 2")}},
        {QStringLiteral("portal"), {QStringLiteral("Portal")}},
        {QStringLiteral("doom"), {}},
        // The path is not searched.
        {QStringLiteral("ports"), {}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabLocal, c.keywords, block); }));
        EXPECT_EQ(namesOf(apps.array()), c.expected) << qPrintable(c.keywords);
        EXPECT_EQ(apps.tabType(), NSAppsArray::TabLocal);
    }
    // The server list isn't there yet: nothing to show.
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), block); }));
    EXPECT_TRUE(apps.array().isEmpty());
    EXPECT_EQ(apps.tabType(), NSAppsArray::TabServer);

    // Catalogue entries are named under "name"; a "Name" there is not theirs.
    const auto catalogueEntry = [](const QString &name, const QString &other) {
        return QVariantMap{{NSAppsArray::serverNameKey, name}, {NSAppsArray::nameKey, other}, {QStringLiteral("id"), 5}};
    };
    const QVariantList catalogue = {catalogueEntry(QStringLiteral("Portal"), QStringLiteral("Half")),
                                    catalogueEntry(QStringLiteral("Half Moon"), QStringLiteral("Portal"))};
    apps.setServerAppsArray(catalogue);
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QStringLiteral("portal"), block); }));
    EXPECT_EQ(apps.array(), QVariantList{catalogue[0]});
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), block); }));
    EXPECT_EQ(apps.array(), catalogue);
    // Any tab but 1 is the local list.
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(7, QStringLiteral("portal"), block); }));
    EXPECT_EQ(namesOf(apps.array()), QStringList{QStringLiteral("Portal")});
    EXPECT_EQ(pathsOf(apps.array()), QStringList{QStringLiteral("/ports/Portal.app")});
    EXPECT_EQ(apps.tabType(), 7);
}

TEST(AppsArray, RefreshingMakesTheRecordOfThePathAnewInPlace)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("refresh"));
    const QString first = makeWrapper(root, QStringLiteral("First.app"), QStringLiteral("First"));
    const QString second = makeWrapper(root, QStringLiteral("Second.app"), QStringLiteral("Second"));
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("First"), first), entry(QStringLiteral("Second"), second)},
                            NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});

    ASSERT_TRUE(PropertyList::writeToFile(first + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Renamed")}}));
    apps.refreshLocalPortAtPath(first, false);
    const QVariantList expected = {entry(QStringLiteral("Renamed"), first), entry(QStringLiteral("Second"), second)};
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), expected);

    // A name that is blank shows the file name.
    ASSERT_TRUE(PropertyList::writeToFile(second + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("  ")}}));
    apps.refreshLocalPortAtPath(second, false);
    EXPECT_EQ(namesOf(apps.localAppsArray()), (QStringList{QStringLiteral("Renamed"), QStringLiteral("Second")}));

    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    apps.refreshLocalPortAtPath(root + QStringLiteral("/Unlisted.app"), false);
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_TRUE(UserDefaults::arrayForKey(NSAppsArray::appListKey).isEmpty());
}

TEST(AppsArray, TheRemovalQuestionRunsTheActionForEachAnswer)
{
    struct Case { int button; bool confirm; bool actionRuns; bool deleted; };
    const Case cases[] = {
        {ModalResponseFirstButton, false, true, false},  // List Only
        {ModalResponseSecondButton, true, true, true},   // Remove from Disk, Yes
        {ModalResponseSecondButton, false, false, false}, // Remove from Disk, No
        {ModalResponseThirdButton, true, false, false},  // Cancel
    };
    for (const Case &c : cases) {
        const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("remove-question"));
        const QString wrapper = makeWrapper(root, QStringLiteral("My Game.app"));
        // Only a bundle inside a library folder is deleted.
        UserDefaults::setObject(QVariantList{root}, NSAppsArray::mainFolderKey);
        AlertRecorder alerts;
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Modal)
                return QRXAlertAnswer{c.button};
            return QRXAlertAnswer{c.confirm ? ModalResponseFirstButton : ModalResponseSecondButton};
        });
        NSAppsArray apps;
        bool ran = false;
        apps.shouldRemoveLocalPort(wrapper, [&] { ran = true; });
        EXPECT_EQ(ran, c.actionRuns) << c.button << c.confirm;
        EXPECT_EQ(!QFileInfo::exists(wrapper), c.deleted) << c.button << c.confirm;

        ASSERT_GE(alerts.requests.size(), 1);
        const QRXAlertRequest &question = alerts.requests[0];
        EXPECT_EQ(question.kind, QRXAlertRequest::Modal);
        EXPECT_EQ(question.message, QStringLiteral("Remove App"));
        EXPECT_EQ(question.informativeText, QStringLiteral("Do you want to remove \"My Game\" only from the list or from the disk too?"));
        EXPECT_EQ(question.buttons, (QStringList{QStringLiteral("List Only"), QStringLiteral("Remove from Disk"), QStringLiteral("Cancel")}));
        EXPECT_EQ(question.alertType, AlertTypeWarning);
        if (c.button == ModalResponseSecondButton) {
            ASSERT_EQ(alerts.requests.size(), 2);
            EXPECT_EQ(alerts.requests[1].kind, QRXAlertRequest::Boolean);
            // The question of the disk names the folder that goes.
            EXPECT_EQ(alerts.requests[1].message, QStringLiteral("Are you sure that you want to remove \"%1\" "
                                                                 "permanently from the disk? That action cannot be undone.")
                                                      .arg(wrapper));
            EXPECT_EQ(alerts.requests[1].alertType, AlertTypeWarning);
            EXPECT_FALSE(alerts.requests[1].highlighting);
        } else {
            EXPECT_EQ(alerts.requests.size(), 1);
        }
    }
}

TEST(AppsArray, RemovingFromTheDiskTakesOnlyABundle)
{
    // A stored entry may name any folder: only a bundle is deleted.
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("remove-folder"));
    writeFile(root + QStringLiteral("/Documents/letter.txt"), "keep");
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer{request.kind == QRXAlertRequest::Modal ? ModalResponseSecondButton : ModalResponseFirstButton};
    });
    NSAppsArray apps;
    for (const QString &path : {root + QStringLiteral("/Documents"), root + QStringLiteral("/Documents/../Documents/"), QString()}) {
        bool ran = false;
        apps.shouldRemoveLocalPort(path, [&] { ran = true; });
        EXPECT_TRUE(ran);
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Documents/letter.txt"))) << qPrintable(path);
    }
}

namespace {

// A long-running child that ends with the test whatever happens.
class Child
{
public:
    explicit Child(const QString &program)
    {
        m_process.start(program, {QStringLiteral("300")});
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~Child()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool running() { return !m_process.waitForFinished(50) && m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

// A copy of `sleep` at the path, standing for a launcher or a Windows program.
QString placeSleeper(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), path));
    return path;
}

} // namespace

TEST(AppsArray, KillingWineskinProcessesEndsOnlyThoseOfTheWrappers)
{
    const RegisteredHooks::Scope hooks;
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("kill"));
    // Only this test's wrappers may be stopped: other wrappers running on the machine aren't its own.
    NSAppsArray::setRunningWrapperFilter([root](const QString &bundle) { return bundle.startsWith(QFileInfo(root).canonicalFilePath()); });

    const QString listed = makeWrapper(root, QStringLiteral("Listed.app"));
    QFile::remove(listed + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    placeSleeper(listed + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    const QString unlisted = makeWrapper(root, QStringLiteral("Unlisted.app"));
    QFile::remove(unlisted + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    placeSleeper(unlisted + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    const QString loose = placeSleeper(root + QStringLiteral("/bin/WineskinLauncher"));

    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Listed"), listed)}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});

    Child inListed(listed + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    Child inUnlisted(unlisted + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    Child outside(loose);

    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    apps.askToKillAllWineskinProcesses(); // No
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Boolean);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("This will kill all Wineskin related processes. Do you really want to do it?"));
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeWarning);
    EXPECT_FALSE(alerts.requests[0].highlighting);
    EXPECT_TRUE(inListed.running());
    EXPECT_TRUE(inUnlisted.running());

    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; });
    apps.askToKillAllWineskinProcesses(); // Yes
    EXPECT_TRUE(processEventsUntil([&] { return !inListed.running() && !inUnlisted.running(); }));
    EXPECT_TRUE(outside.running());
}

TEST(AppsArray, AnUnreachableCatalogueHostLeavesTheServerListAsItWas)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    QString askedOn;
    bool askedOnMainThread = true;
    NSWebUtilities::setHostResolver([&](const QString &) {
        askedOn = DispatchQueue::currentLabel();
        askedOnMainThread = DispatchQueue::isMainThread();
        return false;
    });
    NSAppsArray apps;
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadServerAppsBlock(block); }));
    EXPECT_FALSE(apps.serverAppsArray().has_value());
    EXPECT_TRUE(server.requestsTo("/api/listApps1.0.php").isEmpty());
    EXPECT_FALSE(askedOnMainThread);
    EXPECT_EQ(askedOn, DispatchQueue::queueLabel(QStringLiteral("loadServerApps")));
}

TEST(AppsArray, TheServerListIsTheCatalogueReplyAndIsFilteredByItsNames)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    server.setReply("/api/listApps1.0.php", FixtureHttpServer::Reply::text(R"([
        {"id": 12, "name": "Portal", "creator": "P", "path": "portal", "created": "01/02/2020", "updated": "01/02/2020",
         "free": 1, "vip": 0, "dependency": 0, "native": 0},
        {"id": 13, "name": "Half-Life 2", "creator": "P", "path": "hl2", "created": "01/02/2020", "updated": "01/02/2020",
         "free": 1, "vip": 0, "dependency": 0, "native": 0}])"));
    NSAppsArray apps;
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadServerAppsBlock(block); }));
    const std::optional<QVariantList> fetched = apps.serverAppsArray();
    ASSERT_TRUE(fetched.has_value());
    QStringList names;
    for (const QVariant &record : *fetched)
        names.append(record.toMap().value(NSAppsArray::serverNameKey).toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("Half-Life 2"), QStringLiteral("Portal")}));
    EXPECT_TRUE(apps.serverAppsFailure().isEmpty());

    // Filtered on "name"; an empty text shows it whole.
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QStringLiteral("portal"), block); }));
    ASSERT_EQ(apps.array().size(), 1);
    EXPECT_EQ(apps.array()[0].toMap().value(NSAppsArray::serverNameKey).toString(), QStringLiteral("Portal"));
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), block); }));
    EXPECT_EQ(apps.array(), *apps.serverAppsArray());

    // A list that is there isn't fetched again until it is cleared.
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadServerAppsBlock(block); }));
    EXPECT_EQ(server.requestsTo("/api/listApps1.0.php").size(), 1);
    apps.clearServerAppsArray();
    EXPECT_FALSE(apps.serverAppsArray().has_value());
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadServerAppsBlock(block); }));
    EXPECT_EQ(server.requestsTo("/api/listApps1.0.php").size(), 2);

    // A failing service: no list, and the reason is kept for the library tab to tell.
    apps.clearServerAppsArray();
    server.setReply("/api/listApps1.0.php", FixtureHttpServer::Reply::text("oops", 500));
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { apps.loadServerAppsBlock(block); }));
    EXPECT_FALSE(apps.serverAppsArray().has_value());
    EXPECT_FALSE(apps.serverAppsFailure().isEmpty());
}

TEST(LibraryTab, OnlyWineskinPortsAreOfferedToRunPrograms)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("library-kinds"));
    // A Wineskin wrapper is told by its launcher and its prefix; a plain folder is not a port of that kind.
    const QString wineskin = folder + QStringLiteral("/Wine Game.app");
    QDir().mkpath(wineskin + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(wineskin + QStringLiteral("/Contents/Resources/dosdevices"));
    QFile launcher(wineskin + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    const QString other = folder + QStringLiteral("/Native.app");
    QDir().mkpath(other + QStringLiteral("/Contents/MacOS"));

    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Wine Game"), wineskin), entry(QStringLiteral("Native"), other)},
                            NSAppsArray::appListKey);
    NSLibraryTabView library{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    const QVariantList offered = library.wineskinWrappersInLocalTab();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].toMap().value(NSAppsArray::pathKey).toString(), wineskin);
    UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
}

// Every change of the list shown is announced with its rows, once array()
// holds it; a change of a list not shown, or one the search hides, is not.
TEST(AppsArray, ChangesOfTheListShownAreAnnouncedWithTheirRows)
{
    struct Case
    {
        const char *name;
        // The list shown before: the local one, searched so; or the server one.
        bool server;
        QString keywords;
        std::function<void(NSAppsArray &apps, const QString &root)> change;
        // Each signal with its rows and the names array() held as it came.
        QStringList expected;
    };
    const auto add = [](const QString &name) {
        return [name](NSAppsArray &apps, const QString &root) {
            // Without an automatic order it completes before it returns.
            bool done = false;
            const NSAppsArray::Block block = [&] { done = true; };
            apps.addLocalPort(makeWrapper(root, name + QStringLiteral(".app"), name), block);
            ASSERT_TRUE(processEventsUntil([&] { return done; }));
        };
    };
    const auto remove = [](const QString &name) {
        return [name](NSAppsArray &apps, const QString &root) {
            // Without an automatic order it completes before it returns.
            bool done = false;
            const NSAppsArray::Block block = [&] { done = true; };
            apps.removeLocalPort(root + QLatin1Char('/') + name + QStringLiteral(".app"), block);
            ASSERT_TRUE(processEventsUntil([&] { return done; }));
        };
    };
    const auto rename = [](const QString &name, const QString &newName) {
        return [name, newName](NSAppsArray &apps, const QString &root) {
            const QString path = root + QLatin1Char('/') + name + QStringLiteral(".app");
            ASSERT_TRUE(PropertyList::writeToFile(path + QStringLiteral("/Contents/Info.plist"),
                                                  QVariantMap{{QStringLiteral("CFBundleName"), newName}}));
            apps.refreshLocalPortAtPath(path, false);
        };
    };
    const Case cases[] = {
        {"an added port joins the end", false, {}, add(QStringLiteral("Delta")), {QStringLiteral("inserted 3 1: Alpha Bravo Charlie Delta")}},
        {"a removed port leaves its row", false, {}, remove(QStringLiteral("Bravo")), {QStringLiteral("removed 1 1: Alpha Charlie")}},
        {"the last port leaves", false, {}, remove(QStringLiteral("Charlie")), {QStringLiteral("removed 2 1: Alpha Bravo")}},
        {"a renamed port changes in its row", false, {}, rename(QStringLiteral("Bravo"), QStringLiteral("Bravado")),
         {QStringLiteral("changed 1 1: Alpha Bravado Charlie")}},
        {"a port moved is a new order", false, {},
         [](NSAppsArray &apps, const QString &) { apps.moveLocalPortAtIndex(0, 3); },
         {QStringLiteral("reset: Bravo Charlie Alpha")}},
        {"the name order", false, {},
         [](NSAppsArray &apps, const QString &) {
             apps.moveLocalPortAtIndex(2, 0);
             ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
                 apps.reorderLocalAppsArrayBy(NSAppsArray::OrderByName, false, block);
             }));
         },
         {QStringLiteral("reset: Charlie Alpha Bravo"), QStringLiteral("reset: Alpha Bravo Charlie")}},
        {"another search", false, {},
         [](NSAppsArray &apps, const QString &) {
             ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
                 apps.loadToArrayAppsFromTab(NSAppsArray::TabLocal, QStringLiteral("charlie"), block);
             }));
         },
         {QStringLiteral("removed 0 2: Charlie")}},
        {"the same list shown again", false, {},
         [](NSAppsArray &apps, const QString &) {
             ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
                 apps.loadToArrayAppsFromTab(NSAppsArray::TabLocal, QString(), block);
             }));
         },
         {}},
        {"the other tab", false, {},
         [](NSAppsArray &apps, const QString &) {
             ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
                 apps.loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), block);
             }));
         },
         {QStringLiteral("reset: ")}},
        {"a port the search hides", false, QStringLiteral("a"), add(QStringLiteral("Echo")), {}},
        {"a port the search finds", false, QStringLiteral("a"), add(QStringLiteral("Delta")),
         {QStringLiteral("inserted 3 1: Alpha Bravo Charlie Delta")}},
        {"a port added while the server list is shown", true, {}, add(QStringLiteral("Delta")), {}},
        {"a port removed while the server list is shown", true, {}, remove(QStringLiteral("Alpha")), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
        const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("announced"));
        QVariantList records;
        for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")})
            records.append(entry(name, makeWrapper(root, name + QStringLiteral(".app"), name)));
        UserDefaults::setObject(records, NSAppsArray::appListKey);
        NSAppsArray apps;
        apps.loadLocalAppsBlock({});
        ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
            apps.loadToArrayAppsFromTab(c.server ? NSAppsArray::TabServer : NSAppsArray::TabLocal, c.keywords, block);
        }));
        QStringList announced;
        const auto note = [&](const QString &what) {
            QStringList names;
            for (const QVariant &record : apps.array())
                names.append(record.toMap().value(NSAppsArray::nameKey).toString());
            announced.append(what + QStringLiteral(": ") + names.join(QLatin1Char(' ')));
        };
        QObject::connect(&apps, &NSAppsArray::entriesInserted, [&](int first, int count) {
            note(QStringLiteral("inserted %1 %2").arg(first).arg(count));
        });
        QObject::connect(&apps, &NSAppsArray::entriesRemoved, [&](int first, int count) {
            note(QStringLiteral("removed %1 %2").arg(first).arg(count));
        });
        QObject::connect(&apps, &NSAppsArray::entriesChanged, [&](int first, int count) {
            note(QStringLiteral("changed %1 %2").arg(first).arg(count));
        });
        QObject::connect(&apps, &NSAppsArray::entriesReset, [&] { note(QStringLiteral("reset")); });
        c.change(apps, root);
        // Whatever a change posts to the main thread has run by then.
        ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) { DispatchQueue::dispatchBlockInMainQueue(block); }));
        EXPECT_EQ(announced, c.expected) << qPrintable(announced.join(QLatin1Char('\n')));
    }
    UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
}

// Ports added from other threads are announced on the model's own.
TEST(AppsArray, APortAddedOffTheMainThreadIsAnnouncedOnIt)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("announced-thread"));
    UserDefaults::setObject(QVariantList{}, NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalAppsBlock({});
    ASSERT_TRUE(waitForCompletion([&](const NSAppsArray::Block &block) {
        apps.loadToArrayAppsFromTab(NSAppsArray::TabLocal, QString(), block);
    }));
    const QString wrapper = makeWrapper(root, QStringLiteral("Far.app"), QStringLiteral("Far"));
    bool onItsThread = false;
    int rows = 0;
    QObject::connect(&apps, &NSAppsArray::entriesInserted, [&](int first, int count) {
        onItsThread = QThread::currentThread() == apps.thread();
        rows = first + count;
    });
    std::thread adder([&] { apps.addLocalPort(wrapper, {}); });
    adder.join();
    ASSERT_TRUE(processEventsUntil([&] { return rows == 1; }));
    EXPECT_TRUE(onItsThread);
    EXPECT_EQ(apps.array().size(), 1);
}
