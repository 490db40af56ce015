// A compressed engine goes back through the engine store into a new wrapper,
// whose prefix our launcher makes with this system's Wine.

#include "editing/NSWswineBundleCompressor.h"

#include "installation/tests/PortBuildingFixture.h"

#include <gtest/gtest.h>

using namespace PortBuilding;

TEST_F(PortBuildingTest, ACompressedEngineIsUnpackedByTheStoreIntoAWrapperWithARealPrefix)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString staging = TestEnvironment::makeScratchFolder(QStringLiteral("built-engine"));
    const QString bundle = staging + QStringLiteral("/wswine.bundle");
    ASSERT_TRUE(makeEngineBundle(bundle, kEngine, kEnginePadding));
    const QString engineName = NSWswineBundleCompressor::engineNameOfBundle(bundle);
    ASSERT_EQ(engineName, kEngine);

    // Saved into the store under the name the compressor offers.
    const Result<void> packed = NSWswineBundleCompressor::compressBundle(
        bundle, NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName, engineName);
    ASSERT_TRUE(packed) << packed.message().toStdString();
    EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), QStringList{kEngine + QStringLiteral(".tar.7z")});
    EXPECT_TRUE(NSWineskinEngine::getListOfAvailableEnginesOffline().contains(kEngine));
    EXPECT_EQ(NSWineskinEngine::localPathForEngine(kEngine), EnginePreparation::localPathForOfficialEngine(kEngine));

    ASSERT_TRUE(makeMasterWrapper(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion
                                      + QStringLiteral(".app"),
                                  kWrapperVersion));
    const QString wrapper = SystemPaths::applicationsFolder() + QStringLiteral("/CompressedEngine.app");
    const std::shared_ptr<NSPortManager> port = offTheMainThreadWithWine(
        [&] { return creator.builder().createPortAtPath(wrapper, kEngine, QStringLiteral("CompressedEngine")); });
    ASSERT_TRUE(port) << creator.session().statusDetails().toStdString();
    const QString engineInWrapper = port->path() + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    EXPECT_TRUE(QFileInfo(engineInWrapper + QStringLiteral("/bin/wine")).isExecutable());
    EXPECT_EQ(QFileInfo(engineInWrapper + QStringLiteral("/share/padding.bin")).size(), kEnginePadding);
    EXPECT_EQ(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(port->path()), kEngine);
    EXPECT_TRUE(QFileInfo(port->path() + QStringLiteral("/Contents/Resources/system.reg")).isFile());
    EXPECT_TRUE(QFileInfo(NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/system32/regsvr32.exe"),
                                                                    port->path()))
                    .isFile());
    // The archive stays in the store for the next wrapper.
    EXPECT_EQ(entriesOf(NSWineskinEngine::enginesFolder()), QStringList{kEngine + QStringLiteral(".tar.7z")});
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(port->path()); }, 10000));
}
