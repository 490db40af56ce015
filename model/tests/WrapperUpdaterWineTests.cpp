// An old wrapper with a prefix Wine made, brought to a newer master wrapper
// by the updater, runs its program again under Wine through its own engine,
// with its settings and its registry overrides as they were.
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperUpdater.h"
#include "platform/PropertyList.h"
#include "platform/WineLocator.h"

#include "model/tests/WrapperUpdateFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace WrapperUpdate;

TEST(WrapperUpdaterWine, TheUpdatedWrapperRunsItsProgramWithItsSettingsAndOverrides)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QByteArray launcher = contentsOf(qs(MG_WINESKIN_LAUNCHER));
    ASSERT_FALSE(launcher.isEmpty());
    ASSERT_TRUE(makeMasterWrapper(kOldVersion, MasterLayout{launcher, true, true}));
    ASSERT_TRUE(makeMasterWrapper(kNewVersion, MasterLayout{launcher, true, true}));
    const QString folder = TestEnvironment::makeScratchFolder(qs("update-wine"));
    const QString wrapper = makeOldWrapper(folder, qs("Game"), WineFixture::templatePrefix());
    ASSERT_FALSE(wrapper.isEmpty());

    // The port's own engine hands over to this system's Wine, so that the run
    // after the update tells that the engine came through.
    const QString engineBin = wrapper + qs("/Contents/Frameworks/wswine.bundle/bin/");
    const QByteArray wine = "#!/bin/sh\necho engine-used >> \"$(dirname \"$0\")/../used.txt\"\nexec '"
                            + WineLocator::systemWine().toUtf8() + "' \"$@\"\n";
    ASSERT_TRUE(writeFile(engineBin + qs("wine"), wine, kExecutable));
    ASSERT_TRUE(writeFile(engineBin + qs("wineserver"), "#!/bin/sh\nexec '" + WineLocator::systemWineserver().toUtf8() + "' \"$@\"\n",
                          kExecutable));
    const QString driveC = wrapper + qs("/Contents/Resources/drive_c/");
    ASSERT_TRUE(QDir().mkpath(driveC + qs("Game")));
    ASSERT_TRUE(QFile::copy(qs(MG_WINPROGRAMS_DIR) + qs("/writefile.exe"), driveC + qs("Game/game.exe")));
    {
        auto port = NSPortManager::managerForWrapperAtPath(wrapper);
        ASSERT_TRUE(port);
        port->setPlistObject(qs("C:\\ran.txt -windowed"), qs("Program Flags"));
        ASSERT_TRUE(port->synchronizePlist());
        const QStringList sections = QString::fromLatin1(kOverrides).split(qs("\n\n"), Qt::SkipEmptyParts);
        ASSERT_TRUE(NSWineskinPortDataWriter::saveUserOverrides(QVariantList(sections.cbegin(), sections.cend()), *port));
    }
    const QStringList overridesBefore = overridesOf(wrapper);
    ASSERT_EQ(overridesBefore.size(), 4);
    ASSERT_TRUE(overridesBefore.last().contains(qs("\"VideoMemorySize\"=\"2048\""))) << qPrintable(overridesBefore.last());

    QStringList steps;
    const bool updated = offTheMainThread([&] {
        return WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, kNewVersion,
                                                             [&](const QString &step) { steps << step; });
    }, 300000);
    ASSERT_TRUE(updated) << qPrintable(steps.join(QLatin1Char('|')));
    EXPECT_EQ(steps, kStepTexts);
    EXPECT_EQ(overridesOf(wrapper), overridesBefore);
    const QVariantMap plist = *PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"));
    EXPECT_EQ(plist.value(qs("CFBundleVersion")).toString(), qs("Wineskin 2.9.1.1"));
    EXPECT_EQ(plist.value(qs("Program Flags")).toString(), qs("C:\\ran.txt -windowed"));
    EXPECT_EQ(plist.value(qs("CFBundleIconFile")).toString(), qs("Game"));
    EXPECT_EQ(entriesOf(folder), QStringList{qs("Game.app")});

    QFile::remove(wrapper + qs("/Contents/Frameworks/wswine.bundle/used.txt"));
    const Outcome<QString> run = offTheMainThread([&] {
        return NSPortManager::managerForWrapperAtPath(wrapper)->launcherRun().runWithArguments({}, false);
    }, 300000);
    const QString &output = run.value();
    EXPECT_TRUE(run.ok()) << qPrintable(output);
    const QString written = QString::fromUtf8(contentsOf(driveC + qs("ran.txt")));
    EXPECT_TRUE(written.contains(qs("arg=-windowed"))) << qPrintable(written) << qPrintable(output)
        << qPrintable(QString::fromUtf8(contentsOf(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log"))));
    EXPECT_TRUE(contentsOf(wrapper + qs("/Contents/Frameworks/wswine.bundle/used.txt")).contains("engine-used"))
        << "the program ran with the port's own engine";
}
