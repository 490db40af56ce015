// A demo entry installed through the installation controller's wizard
// against the served demo catalogue, with this system's Wine, and its game
// played in the port's prefix.
#include "installation/tests/PortBuildingFixture.h"
#include "tests/democatalogue/tests/DemoCatalogueServing.h"
#include "tests/support/NewCatalogueClient.h"

#include <gtest/gtest.h>

namespace {

class DemoInstallation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serving.failure().isEmpty()) << serving.failure().toStdString();
        // A card whose facts are known: the configuration asks nothing about it.
        systemRoot.emplace(PortBuilding::systemWithCards({PortBuilding::kNvidia}));
        QDir().mkpath(SystemPaths::applicationsFolder());
        UserDefaults::setObject(QVariantList{SystemPaths::applicationsFolder() + QLatin1Char('/')}, QStringLiteral("Main Folder"));
    }

    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
    DemoCatalogueServing serving;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    WizardDriver driver{creator};
};

} // namespace

TEST_F(DemoInstallation, ThePortableEntryIsInstalledFromTheServedFolderAndItsGameIsPlayed)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString name = QStringLiteral("Demo Game Portable");
    InstallationRun run([&] {
        return creator.installServerWsiAtUrl(QUrl(NSMarrowgateClient::downloadLinkForPortWithID(3, QStringLiteral("Other"))),
                                             name, QImage(), 0, QStringLiteral("Other"), false);
    });
    QList<quint64> waits;
    while (driver.waitUntilIdle(PortBuilding::kWineTimeoutMs)) {
        waits.append(driver.selected());
        if (driver.selected() == WrapperCreation::ActionSummary || !driver.nextEnabled())
            break;
        driver.pressNext();
    }
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionSummary)) << driver.description().toStdString();
    EXPECT_EQ(driver.summaryTitle(), QStringLiteral("The installation was successful."));
    driver.pressNext();
    ASSERT_TRUE(run.waitUntilFinished(PortBuilding::kWineTimeoutMs));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();

    const QString wrapper = run.result().toLocalFile();
    ASSERT_FALSE(wrapper.isEmpty());
    // Everything came from the served folder: the description, the master
    // wrapper, the engine and the extra file.
    FixtureHttpServer &server = *serving.server();
    EXPECT_FALSE(server.requestsTo("/api/download.php").isEmpty());
    EXPECT_FALSE(server.requestsTo("/listing/Wrapper/Wineskin-2.9.1.1.app.tar.7z").isEmpty());
    EXPECT_FALSE(server.requestsTo("/listing/Engines/WS11WineCX64Bit19.0.1.tar.7z").isEmpty());
    EXPECT_FALSE(server.requestsTo("/files/DemoGame.zip").isEmpty());
    const QString game = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/Demo Game Portable/demogame.exe"), wrapper);
    ASSERT_TRUE(QFileInfo(game).isFile()) << game.toStdString();

    // Played with /quit, it writes its line and ends without a window.
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(wrapper);
    QString output;
    ASSERT_TRUE(WineFixture::runInPrefix(prefix, {QStringLiteral("C:\\Demo Game Portable\\demogame.exe"), QStringLiteral("/quit")},
                                         &output))
        << output.toStdString();
    QFile played(QFileInfo(game).absolutePath() + QStringLiteral("/played.txt"));
    ASSERT_TRUE(played.open(QIODevice::ReadOnly));
    EXPECT_EQ(played.readAll(), QByteArray("played /quit\r\n"));
}
