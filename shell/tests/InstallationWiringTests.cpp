// The application delegate hands the library's and the port page's
// installations to its one installation controller.
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/PortInstallations.h"

#include "installation/WrapperCreation.h"
#include "installation/tests/WizardDriver.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "library/PortPageInstallation.h"
#include "platform/QRXAttributedString.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class InstallationWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        // The master wrapper's listings an installation checks for before its
        // wizard; these wizards end before anything is fetched from them.
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::setObject(QStringLiteral("https://listings.invalid/"), setting);
        delegate = std::make_unique<AppDelegate>(QStringList{QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
        alerts.answerWith([](const QRXAlertRequest &request) {
            if (request.buttons.contains(QStringLiteral("Install it anyway")))
                return QRXAlertAnswer{ModalResponseSecondButton};
            return QRXAlertAnswer{ModalResponseFirstButton};
        });
    }
    void TearDown() override
    {
        delegate.reset();
        for (const QString &setting : {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL})
            UserDefaults::removeObjectForKey(setting);
    }

    AlertRecorder alerts;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(InstallationWiringTest, ADescriptionFileIsInstalledThroughTheController)
{
    ASSERT_NE(delegate->installations()->creator(), nullptr);
    WizardDriver driver(*delegate->installations()->creator());
    QString wizardTitle;
    QString summary;
    // The library hands the file over and returns; the user plays from a
    // timer while the installation runs. Cancel on the first page.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!driver.isIdle())
            return;
        if (driver.selected() == WrapperCreation::ActionIntroduction) {
            wizardTitle = driver.window().windowTitle();
            driver.pressCancel();
        } else if (driver.selected() == WrapperCreation::ActionSummary) {
            summary = driver.summaryText();
            driver.pressNext();
        }
    });
    user.start(10);
    EXPECT_TRUE(delegate->documents()->shouldRunWsiFile(fixturePath(QStringLiteral("wsi/full-description.wsi2"))));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !summary.isEmpty() && !delegate->installations()->creator()->session().isCreatingPort() && !delegate->installations()->creator()->installerWizard();
    }, 60000));
    user.stop();

    EXPECT_EQ(wizardTitle, SystemTexts::installWindowTitle(QStringLiteral("Game")));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("Port creation cancelled.")));
    EXPECT_EQ(std::count_if(alerts.requests.cbegin(), alerts.requests.cend(),
                            [](const QRXAlertRequest &request) {
                                return request.message == QStringLiteral("Warning")
                                       && request.informativeText.startsWith(
                                           QStringLiteral("That port wasn't downloaded directly from our server."));
                            }),
              1);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Are you sure that you want to cancel the wrapper creation?")));
    // Nothing was built, so nothing joins the library.
    EXPECT_TRUE(UserDefaults::arrayForKey(NSAppsArray::appListKey).isEmpty());
    EXPECT_FALSE(delegate->installations()->creator()->session().isCreatingPort());
}

TEST_F(InstallationWiringTest, ACatalogueEntryIsDownloadedFromItsSourceAndInstalled)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
    server.setReply("/api/download.php", FixtureHttpServer::Reply::text(R"({"WSI Version": "2.1", "Creator": "Porter",
        "Creator Mail": "porter@example.test", "Engine": "WS11WineCX64Bit19.0.1",
        "EXEs": [{"main": 1, "name": "Some Game", "path": "C:/game.exe"}]})"));
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(
        1234, {{QStringLiteral("name"), QStringLiteral("Some Game")},
               {QStringLiteral("path"), QStringLiteral("some-game")},
               {QStringLiteral("sources"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Steam")},
                                                                    {QStringLiteral("url"), QStringLiteral("https://store.example/1")}}}}});
    ASSERT_TRUE(entry);
    NSDescriptionView *page = delegate->window()->libraryTabSelector()->gameDescriptionView();
    page->setAppData(entry, {});
    page->portPageInstallation().installGame();

    // The port page's queue waits for the wizard: the user goes as far as the
    // requirements (the engine is downloaded), then cancels.
    WizardDriver driver(*delegate->installations()->creator());
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_TRUE(driver.description().contains(QStringLiteral("This is a Windows Steam port.")));
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(driver.waitUntilIdle());
    EXPECT_EQ(driver.selected(), quint64(WrapperCreation::ActionRequirements));
    const auto requests = server.requestsTo("/api/download.php");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(QStringLiteral("id")), QStringLiteral("1234"));
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(QStringLiteral("type")), QStringLiteral("Steam"));
    driver.pressCancel();
    ASSERT_TRUE(driver.waitUntilIdle());
    driver.pressNext();
    ASSERT_TRUE(processEventsUntil(
        [&] { return !delegate->installations()->creator()->session().isCreatingPort() && !delegate->installations()->creator()->installerWizard(); }));
    EXPECT_TRUE(UserDefaults::arrayForKey(NSAppsArray::appListKey).isEmpty());
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
}

TEST_F(InstallationWiringTest, ACatalogueEntryWithoutACatalogueServerNamesTheSettingToSet)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(
        1234, {{QStringLiteral("name"), QStringLiteral("Some Game")}, {QStringLiteral("path"), QStringLiteral("some-game")}});
    ASSERT_TRUE(entry);
    NSDescriptionView *page = delegate->window()->libraryTabSelector()->gameDescriptionView();
    bool shown = false;
    page->setAppData(entry, [&] { shown = true; });
    ASSERT_TRUE(processEventsUntil([&] { return shown; }));
    page->portPageInstallation().installGame();
    // The question comes first (answered Install Now); then the address can't be made.
    ASSERT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 2; }));
    EXPECT_EQ(alerts.messages(), (QStringList{QStringLiteral("Install App"),
                                              ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL)}));
    EXPECT_TRUE(alerts.messages().last().contains(QStringLiteral("\"catalogueServerURL\"")));
    EXPECT_FALSE(delegate->installations()->creator()->session().isCreatingPort());
}

TEST(InstallationWiring, TheCatalogueDataKeptInAWrapperNamesItsEntryAndSources)
{
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(
        55, {{QStringLiteral("path"), QStringLiteral("game")},
             {QStringLiteral("description"), QStringLiteral("<p>Text</p>")},
             {QStringLiteral("genres"), QVariantList{QStringLiteral("RPG")}},
             {QStringLiteral("sources"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("GOG")},
                                                                  {QStringLiteral("url"), QStringLiteral("https://gog.example/g")}}}}});
    ASSERT_TRUE(entry);
    const QVariantMap kept = entry->descriptionDictionary();
    EXPECT_EQ(kept.value(QStringLiteral("ID")).toLongLong(), 55);
    // The description is kept as the port page shows it, restyled.
    EXPECT_EQ(kept.value(QStringLiteral("Description")).toString(), entry->appDescription());
    EXPECT_EQ(QRXAttributedString::initWithHTMLString(kept.value(QStringLiteral("Description")).toString()).string(),
              QStringLiteral("Text"));
    EXPECT_EQ(kept.value(QStringLiteral("Genres")).toList(), QVariantList{QStringLiteral("RPG")});
    EXPECT_EQ(kept.value(QStringLiteral("GOG Link")).toString(), QStringLiteral("https://gog.example/g"));
}
