// A port made the way an installation makes it, with a real prefix, played
// from the library, run in debug mode, and given winetricks through the
// winetricks window; a cancelled winetricks run leaves another wrapper's
// program running.
#include "editing/NSWineLogView.h"
#include "editing/NSWinetricksTextView.h"
#include "editing/NSWinetricksWindow.h"
#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "model/NSWineskinPortDataWriter.h"

#include "installation/tests/PortBuildingFixture.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace PortBuilding;

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString windowsVersionOf(const QString &prefix)
{
    QString output;
    WineFixture::runInPrefix(prefix, {qs("reg"), qs("query"), qs("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"),
                                      qs("/v"), qs("CurrentVersion")},
                             &output);
    return output;
}

class RunningPortsTest : public PortBuildingTest
{
protected:
    void SetUp() override
    {
        PortBuildingTest::SetUp();
        // No video card can be read here: its memory question is cancelled.
        alerts.answerWith([](const QRXAlertRequest &request) {
            return request.kind == QRXAlertRequest::Input ? QRXAlertAnswer(ModalResponseSecondButton, {}, true)
                                                          : QRXAlertAnswer();
        });
    }
    // The port as the wizard builds it, its main program the test's writer.
    QString installPort()
    {
        stockTheStore();
        auto run = startInstallation();
        if (!advanceTo(WrapperCreation::ActionSummary))
            return {};
        closeAndWait(*run);
        const QString wrapper = destination();
        const QString game = NSPathUtilities::getMacPathForWindowsPath(qs("C:/Game/game.exe"), wrapper);
        QDir().mkpath(QFileInfo(game).absolutePath());
        if (!QFile::copy(QStringLiteral(MG_WINPROGRAMS_DIR "/writefile.exe"), game))
            return {};
        // Without an installer the wizard left the placeholder: the program is
        // made the main one as the port's settings window makes it.
        auto port = NSPortManager::managerForPortAtPath(wrapper);
        const QVariantMap exe{{qs("main"), 1}, {qs("name"), qs("Fixture Game")}, {qs("path"), qs("\"C:/Game/game.exe\"")}};
        if (!NSWineskinPortDataWriter::setMainExe(exe, *port, false))
            return {};
        return wrapper;
    }
};

} // namespace

TEST_F(RunningPortsTest, AnInstalledPortPlaysDebugsAndTakesWinetricksThroughItsWindows)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QByteArray script = CatalogueServiceFixture::debianWinetricksScript();
    if (script.isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    const QString wrapper = installPort();
    ASSERT_FALSE(wrapper.isEmpty());
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))
                  ->value(qs("Program Name and Path")).toString(),
              qs("/Game/game.exe"));

    // Played from the library: the launcher runs the main program under Wine.
    NSDescriptionView page{useNewCatalogueClient()};
    page.setAppData(NSAppData::initLocalAppWithPath(wrapper), {});
    ASSERT_TRUE(processEventsUntil([&] { return page.selectedGamePath() == wrapper; }));
    const QString marker = NSPathUtilities::getMacPathForWindowsPath(qs("C:/Game/writefile.txt"), wrapper);
    page.playGame(nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return readAll(marker).contains(qs("cwd=C:\\Game")); }, kWineTimeoutMs))
        << readAll(wrapper + qs("/Contents/Resources/Logs/LastRunWine.log")).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, kWineTimeoutMs));

    // Debug mode: its Wine log shown filtered and coloured while it runs, and kept after.
    ASSERT_TRUE(QFile::remove(marker));
    page.debugGame(nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return page.debugWindow()->isVisible(); }));
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(marker) && !page.debugTextView()->isRefreshing(); },
                                   kWineTimeoutMs));
    const QString log = wrapper + qs("/Contents/Resources/Logs/LastRunWine.log");
    const QString shown = NSWineLogView::plainTextOfEntries(NSWineLogView::preparedWineLogEntries(readAll(log).split(QLatin1Char('\n'))));
    const QString viewed = page.debugTextView()->toPlainText();
    EXPECT_FALSE(shown.isEmpty());
    // The launcher and Wine's processes write the log each at their own
    // place, so the file may change after the view's last read: what is shown
    // is the filtered text of some moment of it.
    for (const QString &line : viewed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_EQ(NSWineLogView::preparedWineLogEntries({line}).value(0).text, line);
    EXPECT_TRUE(viewed.contains(qs("writefile: wrote writefile.txt")));
    EXPECT_FALSE(page.debugTextView()->toPlainText().contains(QRegularExpression(qs("(?m)^[0-9a-f]{4}:(fixme|err):"))))
        << "thread numbers are dropped";
    for (QTextBlock block = page.debugTextView()->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text().startsWith(qs("err:"))) {
            QTextCursor first(block);
            first.setPosition(block.position() + 1);
            EXPECT_EQ(first.charFormat().foreground().color(), NSWineLogView::errColor());
        }
    }
    saveWizardScreenshot(*page.debugWindow(), qs("debug-log-window-wine"));
    page.debugWindow()->hide();

    // The winetricks window installs "winxp" from the real script while the log grows on screen.
    catalogue.server().setReply(CatalogueServiceFixture::kWinetricksPath, FixtureHttpServer::Reply::text(script));
    UserDefaults::setObject(catalogue.server().urlFor(qs(CatalogueServiceFixture::kWinetricksPath)),
                            ServiceSettings::kWinetricksScriptURL);
    std::shared_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(offTheMainThread([&] { return port->winetricks().updateWinetricksList(); }));
    NSWinetricksWindow &window = *page.winetricksWindow();
    window.openWindowForPortManager(port);
    EXPECT_GT(window.completeWinetricksList().size(), 500);
    window.searchField()->setText(qs("Windows XP"));
    saveWizardScreenshot(window, qs("winetricks-window-real-script"));
    window.winetricksListField()->setText(qs("winxp"));
    window.installWinetricks();
    ASSERT_TRUE(window.isInstallingWinetrick());
    ASSERT_TRUE(processEventsUntil([&] { return !window.winetricksOutputText()->toPlainText().isEmpty(); }, kWineTimeoutMs));
    saveWizardScreenshot(*window.winetricksOutputWindow(), qs("winetricks-output-real-run"));
    ASSERT_TRUE(processEventsUntil([&] { return !window.isInstallingWinetrick(); }, kWineTimeoutMs));
    EXPECT_TRUE(window.winetricksOutputText()->toPlainText().contains(qs("winetricks ended with status 0")))
        << window.winetricksOutputText()->toPlainText().toStdString();
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(wrapper);
    QFile system(prefix + qs("system.reg"));
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    const bool win64 = system.read(4096).contains("#arch=win64");
    // Winetricks sets Windows XP x64 (5.2) in a 64-bit prefix, XP (5.1) in a 32-bit one.
    EXPECT_TRUE(windowsVersionOf(prefix).contains(qs("REG_SZ    ") + (win64 ? qs("5.2") : qs("5.1"))));
    window.winetricksOutputWindowCloseButton()->click();

    // A second wrapper's program runs while this wrapper's winetricks are cancelled.
    const QString other = WineFixture::makeWrapperWithPrefix(TestEnvironment::makeScratchFolder(qs("other")), qs("Other"));
    ASSERT_FALSE(other.isEmpty());
    ASSERT_TRUE(QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), other + qs("/Contents/MacOS/WineskinLauncher")));
    ASSERT_TRUE(PropertyList::writeToFile(other + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")}}));
    const QString waiterExe = NSPathUtilities::getMacPathForWindowsPath(qs("C:/waiter.exe"), other);
    ASSERT_TRUE(QFile::copy(QStringLiteral(MG_WINPROGRAMS_DIR "/waiter.exe"), waiterExe));
    QProcess waiter;
    waiter.start(other + qs("/Contents/MacOS/WineskinLauncher"), {waiterExe, qs("C:\\stop.txt"), qs("600"), qs("C:\\started.txt")});
    ASSERT_TRUE(waiter.waitForStarted());
    const QString started = NSPathUtilities::getMacPathForWindowsPath(qs("C:/started.txt"), other);
    ASSERT_TRUE(processEventsUntil([&] { return QFile::exists(started); }, kWineTimeoutMs));

    window.winetricksListField()->setText(qs("win7 winxp win7 winxp win7 winxp win7 winxp"));
    window.installWinetricks();
    ASSERT_TRUE(processEventsUntil([&] { return !window.winetricksOutputText()->toPlainText().isEmpty(); }, kWineTimeoutMs));
    window.winetricksOutputWindowCloseButton()->click();
    EXPECT_TRUE(alerts.messages().last().startsWith(qs("Cancelling stops the winetricks of this wrapper")));
    ASSERT_TRUE(processEventsUntil([&] { return !window.isInstallingWinetrick(); }, 60000));
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, 30000));
    EXPECT_FALSE(readAll(NSWinetricksWindow::winetricksLogPathOfWrapper(wrapper)).contains(qs("winetricks ended with status 0")))
        << "the run was stopped before its end";
    EXPECT_EQ(waiter.state(), QProcess::Running) << "the other wrapper's program keeps running";
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(other));

    ASSERT_TRUE(AtomicFile::writeData(NSPathUtilities::getMacPathForWindowsPath(qs("C:/stop.txt"), other), "stop"));
    ASSERT_TRUE(waiter.waitForFinished(kWineTimeoutMs));
    EXPECT_EQ(waiter.exitCode(), 0) << waiter.readAll().toStdString();
}
