// The custom-port helper from its first question to a real custom port in
// the library: the helper's answers hand a blank description to the
// installation controller, whose wizard builds the wrapper with Wine; with
// no store client the user's own installer runs and its game becomes the
// main EXE, with Steam the store client from the dependency catalogue is
// installed and its own EXE is the main EXE.

#include "platform/RegisteredHooks.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"
#include "shell/PortInstallations.h"
#include "shell/CustomPortHelper.h"

#include "installation/tests/PortBuildingFixture.h"
#include "installation/tests/ExtrasWrapper.h"
#include "installation/tests/WizardScreenshots.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "model/tests/WrapperFixtures.h"

#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace PortBuilding;

namespace {

QString winProgram(const char *name) { return QStringLiteral(MG_WINPROGRAMS_DIR "/") + qs(name); }

bool libraryHasPort(AppDelegate &delegate, const QString &path)
{
    for (const QVariant &entry : delegate.window()->libraryTabSelector()->appsArray().localAppsArray()) {
        if (entry.toMap().value(qs("Path")).toString() == path)
            return true;
    }
    return false;
}

} // namespace

TEST_F(PortBuildingTest, TheHelpersAnswersEndInARealCustomPortInTheLibrary)
{
    const RegisteredHooks::Scope hooks;
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    if (!QFileInfo(winProgram("testinstaller.exe")).isFile())
        GTEST_SKIP() << "the test programs aren't built (mingw-w64 builds them)";
    const QString header = qs("[Software\\\\Valve\\\\Steam]");
    // Steam as the catalogue knows it: its stand-in installer writes the
    // file its first argument names.
    FixtureHttpServer::Reply steamSetup;
    steamSetup.bodyFile = winProgram("writefile.exe");
    catalogue.server().setReply("/files/SteamSetup.exe", steamSetup);
    const QVariantList dependencies{QVariantMap{
        {qs("name"), qs("Steam")},
        {qs("runnable-path"), qs("%ProgramFiles%/Steam/steam.exe")},
        {qs("64-bits"), false},
        {qs("files"), QVariantList{QVariantMap{{qs("url"), catalogue.server().urlFor(qs("/files/SteamSetup.exe"))},
                                               {qs("filename"), qs("SteamSetup.exe")},
                                               {qs("runnable"), true},
                                               {qs("flags"), qs("\"C:\\Program Files (x86)\\Steam\\steam.exe\" /S")},
                                               {qs("needed-file"), qs("%ProgramFiles%/Steam/steam.exe")}}}},
        {qs("registries"), QVariantMap{{qs("user"), QVariantMap{{header, QVariantMap{{qs("Installed"), qs("dword:00000001")}}}}}}},
    }};
    catalogue.server().setReply("/catalogueServerURL/api/mgDependencies1.0.json",
                                FixtureHttpServer::Reply::text(QJsonDocument::fromVariant(dependencies).toJson()));

    struct Case
    {
        const char *name;
        QString store;
        QString mainExe; // the main EXE's Windows path once installed
    };
    const QList<Case> cases = {
        {"no store client: the user's installer", qs("No DRMs"), qs("C:/Program Files/Test Game/game.exe")},
        {"Steam: the store client", qs("Steam"), qs("C:/Program Files (x86)/Steam/steam.exe")},
    };
    const QString installer = TestEnvironment::makeScratchFolder(qs("installer")) + qs("/setup.exe");
    ASSERT_TRUE(QFile::copy(winProgram("testinstaller.exe"), installer));
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{installer}; });
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        ASSERT_NO_FATAL_FAILURE(stockTheStore());
        forgetDependencyCatalogue();
        alerts.clear();
        alerts.answerWith([&test](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                return QRXAlertAnswer{ModalResponseFirstButton, qs("Old Game")};
            if (request.kind == QRXAlertRequest::Options)
                return QRXAlertAnswer{ModalResponseFirstButton, test.store};
            if (request.message == qs("Does your app require a CD/DVD to work?"))
                return QRXAlertAnswer{ModalResponseSecondButton};
            // Yes, 32 bits; and yes to the run path the installer made.
            return QRXAlertAnswer{ModalResponseFirstButton};
        });

        AppDelegate delegate(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
        delegate.installations()->setCreator(std::shared_ptr<WrapperCreation>(&creator, [](WrapperCreation *) {}));
        std::optional<bool> handedOn;
        delegate.installations()->setHelperRecorder([&](bool handed) { handedOn = handed; });
        delegate.installations()->createBlankWrapperWithHelper();
        ASSERT_TRUE(processEventsUntil([&] { return handedOn.has_value(); }));
        ASSERT_TRUE(*handedOn) << alerts.messages().join(QLatin1Char('|')).toStdString();

        ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
        EXPECT_EQ(driver.summaryTitle(), qs("The installation was successful.")) << driver.summaryText().toStdString();
        driver.pressNext();
        const QString wrapper = SystemPaths::applicationsFolder() + qs("/Old Game.app");
        // The finished port joins the library.
        EXPECT_TRUE(processEventsUntil([&] { return libraryHasPort(delegate, wrapper); }, kWineTimeoutMs))
            << alerts.messages().join(QLatin1Char('|')).toStdString() << "\n"
            << QString::fromUtf8(ExtrasWrapper::read(wrapper + qs("/Contents/Resources/install.log"))).right(3000).toStdString()
            << "\n"
            << QString::fromUtf8(ExtrasWrapper::read(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log"))).right(3000).toStdString();
        ASSERT_TRUE(QFileInfo(NSPathUtilities::winePrefixForPortAtPath(wrapper) + qs("system.reg")).isFile());

        const std::optional<NSWineskinPortData> readBack
            = offTheMainThreadWithWine([&] { return NSWineskinPortData::initWithPortAtPath(wrapper); });
        ASSERT_TRUE(readBack.has_value());
        EXPECT_EQ(NSPathUtilities::getFileNameOfWindowsPath(readBack->mainExe().value(qs("path")).toString().trimmed()),
                  test.mainExe)
            << alerts.messages().join(QLatin1Char('|')).toStdString() << "\n"
            << QString::fromUtf8(ExtrasWrapper::read(wrapper + qs("/Contents/Resources/install.log"))).right(3000).toStdString()
            << "\n"
            << QString::fromUtf8(ExtrasWrapper::read(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log"))).right(3000).toStdString();
        EXPECT_TRUE(QFileInfo(NSPathUtilities::getMacPathForWindowsPath(test.mainExe, wrapper)).isFile());
        // Ports run with X11 here: the helper keeps it without asking.
        EXPECT_FALSE(readBack->useMacDriver());
        ASSERT_TRUE(readBack->engine().has_value());
        EXPECT_EQ(readBack->engine()->engineName(), kEngine);
        EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, kWineTimeoutMs));
    }
}
