// The application delegate hands the library's and the port page's
// installations to its one installation controller.
#include "shell/AppDelegate.h"

#include "install/WrapperCreation.h"
#include "install/tests/WizardDriver.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "platform/UserDefaults.h"

#include "tests/support/TestEnvironment.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class InstallationWiringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        delegate = std::make_unique<AppDelegate>(QStringList{QStringLiteral("/usr/bin/marrowgate")});
        alerts.answerWith([](const QRXAlertRequest &request) {
            if (request.buttons.contains(QStringLiteral("Install it anyway")))
                return QRXAlertAnswer{ModalResponseSecondButton};
            return QRXAlertAnswer{ModalResponseFirstButton};
        });
    }
    void TearDown() override
    {
        delegate.reset();
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
    }

    AlertRecorder alerts;
    std::unique_ptr<AppDelegate> delegate;
};

} // namespace

TEST_F(InstallationWiringTest, ADescriptionFileIsInstalledThroughTheController)
{
    ASSERT_NE(delegate->creator(), nullptr);
    WizardDriver driver(*delegate->creator());
    QString wizardTitle;
    QString summary;
    // The library waits for the installation while the window's events run:
    // the user plays from a timer meanwhile. Cancel on the first page.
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
    EXPECT_TRUE(delegate->shouldRunWsiFile(fixturePath(QStringLiteral("wsi/full-description.wsi2"))));
    user.stop();

    EXPECT_EQ(wizardTitle, QStringLiteral("Install \"Game\" on macOS"));
    EXPECT_TRUE(summary.endsWith(QStringLiteral("Port creation cancelled.")));
    EXPECT_EQ(alerts.messages().filter(QStringLiteral("That port wasn't downloaded directly from our server.")).size(), 1);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Are you sure that you want to cancel the wrapper creation?")));
    // Nothing was built, so nothing joins the library.
    EXPECT_TRUE(UserDefaults::arrayForKey(NSAppsArray::appListKey).isEmpty());
    EXPECT_FALSE(delegate->creator()->isCreatingPort());
}
