// Bringing a wrapper to the installed master wrapper: the nine steps on a
// wrapper made from an older master, what stays the port's own, a failure at
// any step leaving the wrapper as it was, and one update of a wrapper at a time.
#include "model/NSFileManagerWrapperUpdater.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/WrapperUpdateLock.h"
#include "model/WrapperUpdater.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/SystemPaths.h"

#include "model/tests/WrapperUpdateFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <functional>

#include <gtest/gtest.h>

using namespace WrapperUpdate;

namespace {

void writeBundle(const QString &bundle, const QByteArray &launcher, const QVariantMap &plist)
{
    QDir().mkpath(bundle + qs("/Contents/MacOS"));
    ASSERT_TRUE(AtomicFile::writeData(bundle + qs("/Contents/MacOS/WineskinLauncher"), launcher));
    ASSERT_TRUE(PropertyList::writeToFile(bundle + qs("/Contents/Info.plist"), plist));
}

class WrapperUpdaterTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        ASSERT_TRUE(makeMasterWrapper(kOldVersion));
        folder = TestEnvironment::makeScratchFolder(qs("update"));
        wrapper = makeOldWrapper(folder, qs("Game"));
        ASSERT_FALSE(wrapper.isEmpty());
    }


    bool update(QStringList *steps = nullptr)
    {
        return WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, kNewVersion, [steps](const QString &step) {
            if (steps)
                *steps << step;
        });
    }

    QString folder;
    QString wrapper;
};

} // namespace

TEST_F(WrapperUpdaterTest, TheOldWrapperTakesTheMastersPiecesAndKeepsWhatIsItsOwn)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion));
    const QString engine = wrapper + qs("/Contents/Frameworks/wswine.bundle");
    const QString prefix = wrapper + qs("/Contents/Resources");
    const auto engineBefore = treeOf(engine);
    const auto driveBefore = treeOf(prefix + qs("/drive_c"));
    const auto linksBefore = treeOf(prefix + qs("/dosdevices"));
    const QStringList overridesBefore = overridesOf(wrapper);
    ASSERT_EQ(overridesBefore.size(), 4);

    QStringList steps;
    ASSERT_TRUE(update(&steps));
    EXPECT_EQ(steps, kStepTexts);

    const QString master = WrapperUpdater::masterWrapperPathForVersion(kNewVersion);
    for (const char *piece : {"/Contents/MacOS/WineskinLauncher", "/Wineskin.app/Contents/MacOS/Wineskin",
                              "/Contents/Frameworks/bin/Wineskin", "/Contents/Resources/English.lproj/main.nib",
                              "/Contents/Resources/English.lproj/MainMenu.nib/keyedobjects.nib"})
        EXPECT_EQ(contentsOf(wrapper + qs(piece)), contentsOf(master + qs(piece))) << piece;
    EXPECT_EQ(entriesOf(wrapper + qs("/Contents/Frameworks")),
              (QStringList{qs("Wineskin-2.9.1.1.framework"), qs("bin"), qs("wswine.bundle")}))
        << "the old version's frameworks are gone, the engine stays";
    EXPECT_EQ(treeOf(engine), engineBefore);
    EXPECT_EQ(treeOf(prefix + qs("/drive_c")), driveBefore);
    EXPECT_EQ(treeOf(prefix + qs("/dosdevices")), linksBefore);
    EXPECT_EQ(overridesOf(wrapper), overridesBefore) << "video memory and card ids included";

    const QVariantMap plist = *PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"));
    EXPECT_EQ(plist.value(qs("CFBundleVersion")).toString(), qs("Wineskin 2.9.1.1"));
    EXPECT_EQ(plist.value(qs("CFBundleIconFile")).toString(), qs("Game"));
    EXPECT_EQ(plist.value(qs("Program Name and Path")).toString(), qs("/Game/game.exe"));
    EXPECT_EQ(plist.value(qs("Program Flags")).toString(), qs("-windowed"));
    EXPECT_TRUE(plist.value(qs("Master Key Wineskin-2.9.1.1")).toBool()) << "what the master has and the wrapper hadn't";
    EXPECT_TRUE(plist.value(qs("Master Key Wineskin-2.9.0.2")).toBool()) << "what the wrapper had stays";

    // The engine's reinstall, then the boot under the temporary name beside the wrapper.
    const QStringList runs = QString::fromUtf8(contentsOf(prefix + qs("/launcher-runs.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_TRUE(runs[0].endsWith(qs("/Contents/MacOS/WineskinLauncher WSS-InstallICE"))) << qPrintable(runs[0]);
    EXPECT_EQ(runs[1], folder + qs("/GameElCapitanFix.app/Contents/MacOS/WineskinLauncher WSS-wineboot"));
    EXPECT_EQ(entriesOf(folder), QStringList{qs("Game.app")}) << "no copy, parked engine or lock is left beside it";
}

TEST_F(WrapperUpdaterTest, AFailureAtAnyStepLeavesTheWrapperAsItWas)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion));
    const auto before = treeOf(wrapper);
    // 10 is the swap into place, after all nine steps.
    for (int step = 1; step <= 10; ++step) {
        SCOPED_TRACE(step);
        WrapperUpdater::setFailingStepForTesting(step);
        QStringList steps;
        EXPECT_FALSE(update(&steps));
        EXPECT_EQ(steps, kStepTexts.mid(0, std::min(step, 9)));
        EXPECT_EQ(treeOf(wrapper), before);
        EXPECT_EQ(entriesOf(folder), QStringList{qs("Game.app")});
    }
    WrapperUpdater::setFailingStepForTesting(0);
    EXPECT_TRUE(update()) << "nothing a failed update left stands in the way of the next";
}

TEST_F(WrapperUpdaterTest, WhatKeepsAStepFromItsWorkEndsTheUpdateThere)
{
    struct Case
    {
        const char *what;
        std::function<void(const QString &wrapper, const QString &master)> arrange;
        int lastStep;
    };
    const QString aside = folder + qs("/GameElCapitanFix.app");
    const std::vector<Case> cases{
        {"a master without the settings application", [](const QString &, const QString &master) {
             ASSERT_TRUE(QRXFileManager::removeItemAtPath(master + qs("/Wineskin.app")));
         }, 3},
        {"an engine that isn't where the wrapper keeps it", [](const QString &wrapper, const QString &) {
             ASSERT_TRUE(QRXFileManager::moveItemAtPath(wrapper + qs("/Contents/Frameworks/wswine.bundle"),
                                                        wrapper + qs("/Contents/Frameworks/engine.bundle")));
         }, 4},
        {"a launcher that fails the engine's reinstall", [](const QString &, const QString &master) {
             ASSERT_TRUE(writeFile(master + qs("/Contents/MacOS/WineskinLauncher"), recordingLauncher(1), kExecutable));
         }, 7},
        {"something of the user's at the temporary name", [aside](const QString &, const QString &) {
             ASSERT_TRUE(writeFile(aside + qs("/Contents/mine.txt"), "the user's"));
         }, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QRXFileManager::removeItemAtPath(folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        wrapper = makeOldWrapper(folder, qs("Game"));
        ASSERT_FALSE(wrapper.isEmpty());
        const QString master = WrapperUpdater::masterWrapperPathForVersion(kNewVersion);
        ASSERT_TRUE(makeMasterWrapper(kNewVersion));
        c.arrange(wrapper, master);
        const auto before = treeOf(folder);

        QStringList steps;
        EXPECT_FALSE(update(&steps));
        EXPECT_EQ(steps, kStepTexts.mid(0, c.lastStep));
        EXPECT_EQ(treeOf(folder), before) << "the wrapper as it was, and nothing of the update beside it";
    }
}

TEST_F(WrapperUpdaterTest, TheInterfaceFilesAreTheMastersWhicheverItHas)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion, MasterLayout{recordingLauncher(), false, true}));
    ASSERT_TRUE(update());
    const QString nibs = wrapper + qs("/Contents/Resources/English.lproj");
    EXPECT_EQ(entriesOf(nibs), QStringList{qs("MainMenu.nib")}) << "the old main.nib goes and none takes its place";
    EXPECT_EQ(contentsOf(nibs + qs("/MainMenu.nib/keyedobjects.nib")), QByteArray("menu Wineskin-2.9.1.1"));
}

TEST_F(WrapperUpdaterTest, WhatAnUpdateCutShortLeftBesideTheWrapperIsClearedFirst)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion));
    ASSERT_TRUE(writeFile(folder + qs("/.Game-update.app/Contents/Info.plist"), "half a copy"));
    ASSERT_TRUE(writeFile(folder + qs("/.Game-wswineWSTEMP.bundle/bin/wine"), "a parked engine"));
    EXPECT_TRUE(update());
    EXPECT_EQ(entriesOf(folder), QStringList{qs("Game.app")});
}

TEST_F(WrapperUpdaterTest, OneUpdateOfAWrapperAtATime)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion));
    // A second update asked while the first runs is refused at once and says nothing.
    bool secondUpdated = true;
    QStringList secondSteps;
    QStringList firstSteps;
    const bool first = WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, kNewVersion, [&](const QString &step) {
        firstSteps << step;
        if (firstSteps.size() == 4)
            secondUpdated = update(&secondSteps);
    });
    EXPECT_TRUE(first);
    EXPECT_EQ(firstSteps, kStepTexts);
    EXPECT_FALSE(secondUpdated);
    EXPECT_TRUE(secondSteps.isEmpty());

    // Another process holding the wrapper's lock keeps this one out too.
    const QString flock = QStandardPaths::findExecutable(qs("flock"));
    if (!flock.isEmpty()) {
        QProcess holder;
        holder.start(flock, {qs("-n"), qs("-o"), WrapperUpdateLock::lockFilePathForWrapper(wrapper), qs("sh"), qs("-c"),
                             qs("echo held; cat")});
        ASSERT_TRUE(holder.waitForStarted());
        ASSERT_TRUE(processEventsUntil([&] { return holder.readAllStandardOutput().contains("held"); }));
        EXPECT_FALSE(update());
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished());
    }
    // Once the holder is gone the wrapper is free again.
    EXPECT_TRUE(WrapperUpdateLock(wrapper).isHeld());
    EXPECT_TRUE(update());
}

TEST_F(WrapperUpdaterTest, ALinkToAWrapperIsNotUpdatedThroughTheLink)
{
    ASSERT_TRUE(makeMasterWrapper(kNewVersion));
    const QString link = folder + qs("/Link.app");
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(link, wrapper));
    const auto before = treeOf(folder);
    const auto wrapperBefore = treeOf(wrapper);
    EXPECT_FALSE(WrapperUpdater::updateOldWineskinWrapperAtPath(link, kNewVersion, {}));
    EXPECT_EQ(treeOf(folder), before);
    EXPECT_EQ(treeOf(wrapper), wrapperBefore);
}

TEST(WrapperUpdater, AMissingMasterOrAVersionThatIsNoNameLeavesTheWrapperAsItWas)
{
    for (const char *version : {"../../../etc", "", "Wine/skin", ".."})
        EXPECT_TRUE(WrapperUpdater::masterWrapperPathForVersion(qs(version)).isNull()) << version;
    EXPECT_EQ(WrapperUpdater::masterWrapperPathForVersion(kNewVersion),
              SystemPaths::applicationSupportFolder(qs("Wineskin")) + qs("/Wrapper/Wineskin-2.9.1.1.app"));
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("kept")) + qs("/Game.app");
    writeBundle(wrapper, "old launcher", {{qs("CFBundleVersion"), qs("Wineskin 2.5")}});
    for (const char *version : {"Wineskin-9.9", "../Wineskin-9.9"})
        EXPECT_FALSE(WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, qs(version), {})) << version;
    EXPECT_EQ(contentsOf(wrapper + qs("/Contents/MacOS/WineskinLauncher")), QByteArray("old launcher"));
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))->value(qs("CFBundleVersion")).toString(),
              qs("Wineskin 2.5"));
}

TEST(NSFileManagerWrapperUpdater, ForcedRemovalOpensFoldersToTheirOwnerAloneAndNeverFollowsALink)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("force"));
    const QString outside = folder + qs("/outside.txt");
    ASSERT_TRUE(writeFile(outside, "not removed", QFile::ReadOwner));
    const QString item = folder + qs("/item");
    ASSERT_TRUE(writeFile(item + qs("/locked/deeper/file.txt"), "inside", QFile::ReadOwner));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(item + qs("/locked/link"), outside));
    for (const char *locked : {"/locked/deeper", "/locked"})
        ASSERT_TRUE(QFile::setPermissions(item + qs(locked), QFile::ReadOwner | QFile::ExeOwner));

    EXPECT_TRUE(NSFileManagerWrapperUpdater::forceRemoveItemAtPath(item));
    EXPECT_FALSE(QRXFileManager::itemExistsAtPath(item));
    EXPECT_EQ(QFileInfo(outside).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), QFile::ReadOwner);
    EXPECT_EQ(contentsOf(outside), QByteArray("not removed"));
    EXPECT_FALSE(NSFileManagerWrapperUpdater::forceRemoveItemAtPath(item)) << "nothing there is nothing removed";

    // A link that is the item goes alone.
    const QString link = folder + qs("/link");
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(link, outside));
    EXPECT_TRUE(NSFileManagerWrapperUpdater::forceRemoveItemAtPath(link));
    EXPECT_EQ(QFileInfo(outside).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), QFile::ReadOwner);
}

TEST(NSFileManagerWrapperUpdater, TwoItemsTradePlacesOrNeitherMoves)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("exchange"));
    ASSERT_TRUE(writeFile(folder + qs("/a/which"), "a"));
    ASSERT_TRUE(writeFile(folder + qs("/b/which"), "b"));
    EXPECT_TRUE(NSFileManagerWrapperUpdater::exchangeItemAtPath(folder + qs("/a"), folder + qs("/b")));
    EXPECT_EQ(contentsOf(folder + qs("/a/which")), QByteArray("b"));
    EXPECT_EQ(contentsOf(folder + qs("/b/which")), QByteArray("a"));
    EXPECT_FALSE(NSFileManagerWrapperUpdater::exchangeItemAtPath(folder + qs("/a"), folder + qs("/c")));
    EXPECT_EQ(entriesOf(folder), (QStringList{qs("a"), qs("b")}));
}
