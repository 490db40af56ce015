// Extra files and store clients run with the real Wine: an autorun archive's
// setup program, and a store client's silent installer, each a tiny Windows
// program served by the fixture server.

#include "installation/StoreClientsInstallation.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/tests/WrapperFixtures.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "installation/tests/ExtrasWrapper.h"
#include "installation/tests/PortBuildingFixture.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

QByteArray windowsProgram(const char *name)
{
    return ExtrasWrapper::read(QStringLiteral(MG_WINPROGRAMS_DIR "/") + QString::fromLatin1(name));
}

QByteArray writefile()
{
    return windowsProgram("writefile.exe");
}

class ExtrasClientsWineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << qPrintable(reason);
        ASSERT_FALSE(writefile().isEmpty()) << "the Windows test programs are built with mingw-w64";
        ASSERT_TRUE(server.start());
        wrapper = makeWineskinWrapper(TestEnvironment::makeScratchFolder(qs("extras-wine")), qs("Extras"));
        ASSERT_FALSE(wrapper.isEmpty());
        port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
    }

    FixtureHttpServer server;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    QString wrapper;
    std::unique_ptr<NSPortManager> port;
};

}

TEST_F(ExtrasClientsWineTest, AnAutorunArchiveRunsItsSetupProgram)
{
    FixtureHttpServer::Reply archive;
    archive.body = ExtrasWrapper::zipOf({{qs("setup.exe"), windowsProgram("makeshortcut.exe")}, {qs("readme.txt"), "read me"}});
    server.setReply("/files/bundle.zip", archive);
    const QVariantMap record{{qs("origin"), server.urlFor(qs("/files/bundle.zip"))},
                             {qs("filename"), qs("bundle.zip")},
                             {qs("autorun"), true}};

    const auto runPaths = PortBuilding::offTheMainThreadWithWine(
        [&] { return creator.extraFiles().downloadExtraFiles({record}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    // The stand-in installer put its game in place and the shortcut to it on the Desktop.
    EXPECT_EQ(*runPaths, QStringList{qs("\"C:\\Program Files\\Shortcut Test\\game.exe\" -windowed")});
    EXPECT_TRUE(QFileInfo::exists(wrapper + qs("/Contents/Resources/drive_c/Program Files/Shortcut Test/game.exe")));
    // Unpacked and run elsewhere than among the user's downloads.
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::downloadsFolder() + qs("/setup.exe")));
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::downloadsFolder() + qs("/readme.txt")));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();
}

TEST_F(ExtrasClientsWineTest, AStoreClientFromTheCatalogueIsInstalledAndProvenByItsNeededFile)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer::Reply installer;
    installer.body = writefile();
    server.setReply("/files/ClientSetup.exe", installer);
    const QString header = qs("[Software\\\\Client]");
    const QVariantList catalogue{QVariantMap{
        {qs("name"), qs("Client")},
        {qs("64-bits"), false},
        {qs("files"), QVariantList{QVariantMap{
                          {qs("url"), server.urlFor(qs("/files/ClientSetup.exe"))},
                          {qs("filename"), qs("client.exe")},
                          {qs("runnable"), true},
                          // The stand-in installer writes the file its first argument names.
                          {qs("flags"), qs("\"C:\\Program Files (x86)\\Client\\client.exe\" /S")},
                          {qs("needed-file"), qs("%ProgramFiles%/Client/client.exe")}}}},
        {qs("registries"), QVariantMap{{qs("user"), QVariantMap{{header, QVariantMap{{qs("Installed"), qs("dword:00000001")}}}}},
                                       {qs("system"), QVariantMap{{header, QVariantMap{{qs("Path"), qs("\"C:\\\\Client\"")}}}}},
                                       {qs("userdef"), QVariantMap{{header, QVariantMap{{qs("X"), qs("\"y\"")}}}}}}},
    }};
    UserDefaults::setObject(server.baseUrl() + qs("/"), ServiceSettings::kCatalogueServerURL);
    server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(QJsonDocument::fromVariant(catalogue).toJson()));
    forgetDependencyCatalogue();
    const auto record = creator.catalogue().portsDependencyOfName(qs("Client"));
    ASSERT_TRUE(record);
    const QByteArray userdefBefore = ExtrasWrapper::read(NSPathUtilities::winePrefixForPortAtPath(wrapper) + qs("userdef.reg"));

    const auto runPaths = PortBuilding::offTheMainThreadWithWine(
        [&] { return creator.storeClients().installDRM(*record, *port, qs("Game"), std::nullopt); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();
    const QString needed = NSPathUtilities::getMacPathForWindowsPath(qs("C:/Program Files (x86)/Client/client.exe"), wrapper);
    EXPECT_TRUE(ExtrasWrapper::read(needed).contains("arg=/S")) << "the silent flags reached the installer";
    EXPECT_EQ(server.requestsTo("/files/ClientSetup.exe").size(), 1);
    EXPECT_TRUE(QFileInfo(StoreClientsInstallation::installerCacheFolder() + qs("/ClientSetup.exe")).isFile());

    const auto user = NSWineRegistry::registriesFromFileNamed(qs("user"), wrapper);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->getValueForKey(qs("Installed"), header), qs("dword:00000001"));
    const auto system = NSWineRegistry::registriesFromFileNamed(qs("system"), wrapper);
    ASSERT_TRUE(system);
    EXPECT_EQ(system->getStringValueForKey(qs("Path"), header), qs("C:\\\\Client"));
    EXPECT_EQ(ExtrasWrapper::read(NSPathUtilities::winePrefixForPortAtPath(wrapper) + qs("userdef.reg")), userdefBefore)
        << "only the user and system registries are written";

    // Installed now: a second port needing it fetches and runs nothing.
    const auto again = PortBuilding::offTheMainThreadWithWine(
        [&] { return creator.storeClients().installDRM(*record, *port, qs("Other Game"), std::nullopt); });
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(server.requestsTo("/files/ClientSetup.exe").size(), 1);
}
