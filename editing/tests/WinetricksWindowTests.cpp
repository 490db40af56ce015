// The winetricks window on wrappers whose launcher is a script of the test's:
// the list by category, search and completion, and an installation with its
// log shown live, finished or cancelled.
#include "editing/NSWinetricksWindow.h"

#include "editing/NSWinetricksTextView.h"
#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QByteArray kScript = "#!/bin/sh\n"
                           "w_metadata vcrun2010 dlls \\\n    title=\"Visual C++ 2010 libraries\" \\\n"
                           "    publisher=\"Microsoft\" \\\n    year=\"2010\"\n\n"
                           "load_vcrun2010()\n{\n    w_override_dlls native,builtin msvcp100 msvcr100\n}\n\n"
                           "w_metadata d3dx9 dlls \\\n    title=\"DirectX 9 helpers\"\n\n"
                           "w_metadata corefonts fonts \\\n    title=\"Core fonts\"\n\n"
                           "w_metadata winxp settings \\\n    title=\"Set Windows version to Windows XP\"\n\n"
                           "w_metadata win7 settings \\\n    title=\"Set Windows version to Windows 7\"\n";

// A wrapper whose launcher notes its arguments, writes the winetricks log and
// stays until the test lets it go.
QString makeWrapper(const QString &folder)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(folder) + qs("/Game.app");
    QDir().mkpath(wrapper + qs("/Contents/Resources/Logs"));
    QDir().mkpath(wrapper + qs("/Contents/MacOS"));
    const QByteArray launcher = "#!/bin/sh\n"
                                "here=$(cd \"$(dirname \"$0\")/../..\" && pwd)\n"
                                // Seen as the wrapper's own process, as Wine's are, through its prefix.
                                "[ -z \"$WINEPREFIX\" ] && WINEPREFIX=\"$here/Contents/Resources\" exec \"$0\" \"$@\"\n"
                                "echo \"$@\" > \"$here/arguments\"\n"
                                "echo \"installing $2\" >> \"$here/Contents/Resources/Logs/Winetricks.log\"\n"
                                "while [ ! -e \"$here/release\" ]; do sleep 0.05; done\n"
                                "echo \"winetricks ended\" >> \"$here/Contents/Resources/Logs/Winetricks.log\"\n";
    EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/MacOS/WineskinLauncher"), launcher));
    EXPECT_TRUE(QFile::setPermissions(wrapper + qs("/Contents/MacOS/WineskinLauncher"), QFileDevice::Permissions(0x7700)));
    EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/winetricks"), kScript));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9")}}));
    return wrapper;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList shownNames(const NSWinetricksWindow &window)
{
    QStringList names;
    for (const QVariant &row : window.winetricksListArray())
        names << row.toMap().value(NSWinetricksWindow::kNameKey).toString();
    return names;
}

QPushButton *buttonNamed(const QWidget &window, const QString &text)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

class WinetricksWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrapper = makeWrapper(qs("winetricks-window"));
        window.openWindowForPortManager(NSPortManager::managerForPortAtPath(wrapper));
    }
    void TearDown() override
    {
        EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/release"), ""));
        ASSERT_EVENTUALLY(!window.isInstallingWinetrick(), 10000);
    }
    void release() { ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/release"), "")); }

    AlertRecorder alerts;
    QString wrapper;
    NSWinetricksWindow window;
};

} // namespace

// The list's update fetches the script in the background; with a server that
// never answers it is still waiting when the window closes and the program
// ends: it is told to stop and waited for.
TEST_F(WinetricksWindowTest, AListUpdateStillWaitingForTheServerEndsWithTheProgram)
{
    SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    UserDefaults::setObject(silent.url() + qs("winetricks"), ServiceSettings::kWinetricksScriptURL);
    window.show();
    QPushButton *update = buttonNamed(window, qs("Update list"));
    ASSERT_TRUE(update);
    update->click();
    const QString job = DispatchQueue::queueLabel(qs("winetricksUpdateList"));
    ASSERT_TRUE(DispatchQueue::runningWork().contains(job));

    window.close();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(DispatchQueue::runningWork().contains(job)) << "the update has ended with the program";
}

TEST_F(WinetricksWindowTest, TheVerbsStandUnderAHeadingForEachCategory)
{
    EXPECT_EQ(shownNames(window), (QStringList{qs("Dlls"), qs("d3dx9"), qs("vcrun2010"), qs("Fonts"), qs("corefonts"),
                                               qs("Settings"), qs("win7"), qs("winxp")}));
    QTableWidget *table = window.winetricksListTable();
    ASSERT_EQ(table->rowCount(), 8);
    for (int row : {0, 3, 5}) {
        EXPECT_TRUE(table->item(row, 0)->font().bold()) << row;
        EXPECT_TRUE(table->item(row, 0)->font().underline()) << row;
        EXPECT_FALSE(table->item(row, 0)->flags() & Qt::ItemIsSelectable) << row;
    }
    EXPECT_TRUE(table->item(2, 0)->flags() & Qt::ItemIsSelectable);
    EXPECT_EQ(table->item(2, 1)->text(), qs("Visual C++ 2010 libraries (Copyright © 2010 Microsoft. All rights reserved.)"));

    // A double click on a verb adds it to the list; a heading adds nothing.
    table->setCurrentCell(2, 0);
    window.doubleClickAction();
    table->setCurrentCell(0, 0);
    window.doubleClickAction();
    EXPECT_EQ(window.winetricksListField()->text(), qs(" vcrun2010"));
    saveWizardScreenshot(window, qs("winetricks-window"));
}

// A heading stands only over verbs the search found.
TEST_F(WinetricksWindowTest, SearchShowsTheHeadingsOfWhatItFindsAndFindsVerbsByTheirLibraries)
{
    const struct
    {
        const char *query;
        QStringList shown;
    } cases[] = {
        {"MSVCR100", {qs("Dlls"), qs("vcrun2010")}},
        {"windows xp", {qs("Settings"), qs("winxp")}},
        {"o", {qs("Dlls"), qs("vcrun2010"), qs("Fonts"), qs("corefonts"), qs("Settings"), qs("win7"), qs("winxp")}},
        {"nothing like it", {}},
        {"", {qs("Dlls"), qs("d3dx9"), qs("vcrun2010"), qs("Fonts"), qs("corefonts"), qs("Settings"), qs("win7"), qs("winxp")}},
    };
    for (const auto &item : cases) {
        window.searchField()->setText(qs(item.query));
        EXPECT_EQ(shownNames(window), item.shown) << item.query;
        EXPECT_EQ(window.winetricksListTable()->rowCount(), item.shown.size()) << item.query;
    }
    EXPECT_EQ(window.completionsForSubstring(qs("win")), (QStringList{qs("win7"), qs("winxp")}));
    EXPECT_TRUE(window.completionsForSubstring(qs("Win")).isEmpty()) << "completion keeps the case";
    EXPECT_TRUE(window.completionsForSubstring(qs("Dl")).isEmpty()) << "headings are no verbs";
}

// The search box keeps its text when the window is closed; opened again, for
// this port or another, the list is what that text finds.
TEST_F(WinetricksWindowTest, AWindowOpenedAgainShowsWhatItsSearchBoxFinds)
{
    window.show();
    QTest::keyClicks(window.searchField(), qs("dx"));
    ASSERT_TRUE(shownNames(window).contains(qs("d3dx9")));
    ASSERT_FALSE(shownNames(window).contains(qs("vcrun2010")));
    QPushButton *close = buttonNamed(window, qs("Close"));
    ASSERT_NE(close, nullptr);
    close->click();
    ASSERT_FALSE(window.isVisible());

    const QString other = makeWrapper(qs("winetricks-reopened"));
    for (const QString &port : {wrapper, other}) {
        window.openWindowForPortManager(NSPortManager::managerForPortAtPath(port));
        EXPECT_EQ(window.searchField()->text(), qs("dx"));
        EXPECT_EQ(shownNames(window), (QStringList{qs("Dlls"), qs("d3dx9")})) << port.toStdString();
        ASSERT_EQ(window.winetricksListTable()->rowCount(), 2);
        EXPECT_EQ(window.winetricksListTable()->item(1, 0)->text(), qs("d3dx9"));
        close->click();
    }
    window.show();
    window.searchField()->clear();
    EXPECT_EQ(window.winetricksListTable()->rowCount(), 8);
}

TEST_F(WinetricksWindowTest, AnEmptyListWarnsAndRunsNothing)
{
    EXPECT_TRUE(NSWinetricksWindow::verbsOfText(qs(" ,; ,")).isEmpty());
    window.winetricksListField()->setText(qs(" ,; ,"));
    window.installWinetricks();
    EXPECT_EQ(alerts.messages(), QStringList{qs("There is no winetrick in the installing list!")});
    EXPECT_FALSE(window.isInstallingWinetrick());
    EXPECT_FALSE(QFile::exists(wrapper + qs("/arguments")));
}

TEST_F(WinetricksWindowTest, WordsThatAreNoVerbsOfTheScriptAreRefusedBeforeAnyQuestion)
{
    QTest::keyClicks(window.winetricksListField(), qs("winxp annihilate,prefix=steam --self-update winxp WINXP"));
    QPushButton *install = buttonNamed(window, qs("Install"));
    ASSERT_NE(install, nullptr);
    install->click();
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("These aren't winetricks that can be installed: annihilate, prefix=steam, --self-update, WINXP")});
    EXPECT_FALSE(window.isInstallingWinetrick());
    EXPECT_FALSE(window.winetricksOutputWindow()->isVisible());
    EXPECT_FALSE(QFile::exists(wrapper + qs("/arguments"))) << "nothing ran";
    EXPECT_EQ(window.winetricksListField()->text(), qs("winxp annihilate,prefix=steam --self-update winxp WINXP"))
        << "the list stays as typed";
}

// With Debian's own script in the wrapper, a word that only looks like a verb
// is refused before the run, which would end in the script's usage text.
TEST_F(WinetricksWindowTest, AWordTheRealScriptDoesNotKnowIsRefusedBeforeTheRun)
{
    QFile::remove(wrapper + qs("/Contents/Resources/winetricks"));
    ASSERT_TRUE(QFile::copy(qs("/usr/bin/winetricks"), wrapper + qs("/Contents/Resources/winetricks")));
    window.openWindowForPortManager(NSPortManager::managerForPortAtPath(wrapper));
    ASSERT_GT(window.completeWinetricksList().size(), 500);
    QTest::keyClicks(window.winetricksListField(), qs("d3dx9 dx"));
    QPushButton *install = buttonNamed(window, qs("Install"));
    ASSERT_NE(install, nullptr);
    install->click();
    EXPECT_EQ(alerts.messages(), QStringList{qs("These aren't winetricks that can be installed: dx")});
    EXPECT_FALSE(window.isInstallingWinetrick());
    EXPECT_FALSE(QFile::exists(wrapper + qs("/arguments"))) << "nothing ran";
}

TEST_F(WinetricksWindowTest, TheVerbsGoToTheLauncherInOrderWhileTheLogIsShownLive)
{
    ASSERT_TRUE(AtomicFile::writeData(NSWinetricksWindow::winetricksLogPathOfWrapper(wrapper), "an earlier run\n"));
    window.winetricksListField()->setText(qs("corefonts, d3dx9;winxp"));
    window.installWinetricks();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].title, qs("Installing winetricks"));
    EXPECT_EQ(alerts.requests[0].message,
              qs("Are you sure you want to install the following winetricks?\n- corefonts\n- d3dx9\n- winxp"));
    EXPECT_TRUE(alerts.requests[0].highlighting);
    EXPECT_TRUE(window.isInstallingWinetrick());
    EXPECT_EQ(window.winetricksOutputWindowCloseButton()->text(), qs("Cancel"));
    EXPECT_TRUE(window.winetricksOutputWindow()->isVisible());
    EXPECT_TRUE(window.isVisible()) << "the window stays open";

    ASSERT_EVENTUALLY_EQ(readAll(wrapper + qs("/arguments")), qs("WSS-winetricks corefonts d3dx9 winxp\n"), 5000);
    ASSERT_EVENTUALLY_EQ(window.winetricksOutputText()->toPlainText(), qs("installing corefonts\n"), 5000);
    EXPECT_TRUE(window.winetricksOutputText()->isRefreshing());
    saveWizardScreenshot(*window.winetricksOutputWindow(), qs("winetricks-output-installing"));

    release();
    ASSERT_EVENTUALLY(!window.isInstallingWinetrick(), 10000);
    EXPECT_EQ(window.winetricksOutputWindowCloseButton()->text(), qs("Done"));
    EXPECT_FALSE(window.winetricksOutputText()->isRefreshing());
    EXPECT_EQ(window.winetricksOutputText()->toPlainText(), qs("installing corefonts\nwinetricks ended\n"))
        << "the log's last lines, written after the last timed read, are shown";

    // After the end the button only hides the window.
    window.winetricksOutputWindowCloseButton()->click();
    EXPECT_FALSE(window.winetricksOutputWindow()->isVisible());
    EXPECT_EQ(alerts.requests.size(), 1);
}

TEST_F(WinetricksWindowTest, AnsweringNoHidesTheLogAndTheInstallationGoesOn)
{
    window.winetricksListField()->setText(qs("win7"));
    window.installWinetricks();
    ASSERT_EVENTUALLY(QFile::exists(wrapper + qs("/arguments")), 5000);
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    window.winetricksOutputWindowCloseButton()->click();
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_FALSE(alerts.requests[1].highlighting) << "No is the default answer";
    EXPECT_FALSE(window.winetricksOutputWindow()->isVisible());
    EXPECT_TRUE(window.isInstallingWinetrick());
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(wrapper)) << "the launcher still runs";

    release();
    ASSERT_EVENTUALLY(!window.isInstallingWinetrick(), 10000);
    EXPECT_EQ(window.winetricksOutputWindowCloseButton()->text(), qs("Done"));
}

TEST_F(WinetricksWindowTest, CancellingStopsThisWrappersRunAndNoOtherWrapper)
{
    // Another wrapper's launcher is running meanwhile.
    const QString other = makeWrapper(qs("winetricks-other"));
    QProcess otherRun;
    otherRun.start(other + qs("/Contents/MacOS/WineskinLauncher"), {qs("WSS-winetricks"), qs("corefonts")});
    ASSERT_TRUE(otherRun.waitForStarted());
    ASSERT_EVENTUALLY(NSWorkspaceWineskin::isApplicationRunning(other), 5000);

    window.winetricksListField()->setText(qs("winxp"));
    window.installWinetricks();
    ASSERT_EVENTUALLY(QFile::exists(wrapper + qs("/arguments")), 5000);
    window.winetricksOutputWindowCloseButton()->click();
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[1].message,
              qs("Cancelling stops the winetricks of this wrapper and closes the Windows programs running in it. It can "
                 "mess up the wrapper, and you may need to rebuild it to get it working right again. Other wrappers and "
                 "Wine programs keep running."));
    EXPECT_FALSE(window.winetricksOutputWindow()->isVisible());

    // The launcher is killed without ever being let go: the run ends.
    ASSERT_EVENTUALLY(!window.isInstallingWinetrick(), 10000);
    EXPECT_EQ(window.winetricksOutputWindowCloseButton()->text(), qs("Done"));
    EXPECT_FALSE(NSWorkspaceWineskin::isApplicationRunning(wrapper));
    EXPECT_FALSE(readAll(NSWinetricksWindow::winetricksLogPathOfWrapper(wrapper)).contains(qs("winetricks ended")));
    EXPECT_EQ(otherRun.state(), QProcess::Running) << "the other wrapper keeps running";
    EXPECT_TRUE(NSWorkspaceWineskin::isApplicationRunning(other));

    ASSERT_TRUE(AtomicFile::writeData(other + qs("/release"), ""));
    EXPECT_TRUE(otherRun.waitForFinished(10000));
    EXPECT_EQ(otherRun.exitCode(), 0);
}
