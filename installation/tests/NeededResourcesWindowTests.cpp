#include "model/ui/NSNeededResourcesWindow.h"

#include "installation/WrapperCreation.h"
#include "installation/tests/CatalogueFixture.h"
#include "installation/tests/WizardScreenshots.h"
#include "platform/DispatchQueue.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "widgets/NSProgressView.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/Eventually.h"
#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebLinkCatcher.h"
#include "tests/support/NewCatalogueClient.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

using Window = NSNeededResourcesWindow;

// The wrapper tool's support folder as a fresh home has it: no master wrapper.
class NeededResourcesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))).removeRecursively(); }
};

// The row as the table shows it: text, symbol, action.
QStringList shownRow(const Window &window, int row)
{
    QStringList cells;
    for (int column = Window::TextColumn; column <= Window::ActionColumn; ++column)
        cells << window.table()->item(row, column)->text();
    return cells;
}

bool reload(Window &window)
{
    QSignalSpy reloaded(&window, &Window::contentsReloaded);
    window.reloadContents();
    return reloaded.wait(30000);
}

// The shared progress panel the fixes report into, registered for one test.
struct SharedPanel
{
    SharedPanel() { panel.setInstanceEqualsToSelf(); }
    NSProgressView panel;
};

// A real controller's master-wrapper update, counted, with the thread it ran on.
struct CountedCreator
{
    WrapperCreation controller{useNewCatalogueClient()};
    std::atomic<int> updates{0};
    std::atomic<bool> updatedOnMainThread{false};

    Window::Creator creator()
    {
        return {&MasterWrapperUpdate::currentWineskinWrapperVersion, [this] {
                    ++updates;
                    if (DispatchQueue::isMainThread())
                        updatedOnMainThread = true;
                    return controller.masterWrapperUpdate().updateWineskin();
                }};
    }
};

} // namespace

TEST_F(NeededResourcesWindowTest, HasNoRowsBeforeTheFirstReloadAndAnswersEveryCell)
{
    Window window;
    EXPECT_EQ(window.numberOfRowsInTableView(), 0);
    EXPECT_FALSE(window.objectValueForTableColumn(Window::TextColumn, 0).isValid());
    EXPECT_FALSE(window.shouldEditTableColumn(Window::TextColumn, 0));
    EXPECT_EQ(window.heightOfRow(0), 24);
    EXPECT_EQ(Window::symbolForNumber(0), QStringLiteral("✕"));
    EXPECT_EQ(Window::symbolForNumber(1), QStringLiteral("✓"));
    EXPECT_EQ(Window::symbolForNumber(2), QStringLiteral("?"));

    ASSERT_TRUE(reload(window));
    EXPECT_EQ(window.numberOfRowsInTableView(), 2);
    EXPECT_EQ(window.table()->rowCount(), 2);
    EXPECT_EQ(window.table()->rowHeight(1), 24);
    EXPECT_FALSE(window.objectValueForTableColumn(3, 0).isValid());
    EXPECT_FALSE(window.objectValueForTableColumn(Window::TextColumn, 2).isValid());
    EXPECT_EQ(shownRow(window, Window::HomeFolderRow),
              (QStringList{QStringLiteral("Home Folder is Writable"), QStringLiteral("✓"), QStringLiteral("Nothing to do")}));
}

TEST_F(NeededResourcesWindowTest, OfflineTheMasterWrapperIsUnknownAndADoubleClickDoesNothing)
{
    SharedPanel shared;
    CountedCreator counted;
    Window window;
    window.setCreator(counted.creator());
    // No listing is set: the newest master wrapper can't be known.
    window.show();
    ASSERT_TRUE(reload(window));
    saveWizardScreenshot(window, QStringLiteral("needed-resources-offline"));
    EXPECT_EQ(shownRow(window, Window::MasterWrapperRow),
              (QStringList{QStringLiteral("Wineskin Master Wrapper is Updated"), QStringLiteral("?"),
                           QStringLiteral("Nothing to do")}));
    EXPECT_FALSE(window.shouldEditTableColumn(Window::ActionColumn, Window::MasterWrapperRow));
    QTest::qWait(100);
    EXPECT_FALSE(window.isFixing());
    EXPECT_EQ(counted.updates.load(), 0);
    EXPECT_TRUE(shared.panel.progressStatus()->text().isEmpty());
}

TEST_F(NeededResourcesWindowTest, AMissingMasterWrapperIsFixedOffTheMainThreadAndThenShowsInOrder)
{
    CatalogueFixture::Catalogue catalogue;
    ASSERT_TRUE(catalogue.ready());
    SharedPanel shared;
    CountedCreator counted;
    Window window;
    window.setCreator(counted.creator());
    window.launchWindow();
    QSignalSpy reloaded(&window, &Window::contentsReloaded);
    ASSERT_TRUE(reloaded.wait(30000));
    EXPECT_EQ(shownRow(window, Window::MasterWrapperRow),
              (QStringList{QStringLiteral("Wineskin Master Wrapper is Updated"), QStringLiteral("✕"),
                           QStringLiteral("Double-click to Fix")}));
    saveWizardScreenshot(window, QStringLiteral("needed-resources-master-wrapper-missing"));

    QSignalSpy fixed(&window, &Window::fixFinished);
    // Through the table's own double-click, as the user gives it.
    emit window.table()->cellDoubleClicked(Window::MasterWrapperRow, Window::SymbolColumn);
    EXPECT_TRUE(window.isFixing());
    ASSERT_EVENTUALLY_EQ(shared.panel.progressStatus()->text(), QStringLiteral("Updating Wineskin..."), 5000);
    EXPECT_TRUE(shared.panel.dialogPriority() & ProgressPriorityNeededResources);
    // A second double-click while it downloads starts nothing more.
    emit window.table()->cellDoubleClicked(Window::MasterWrapperRow, Window::TextColumn);
    ASSERT_TRUE(fixed.wait(120000));
    ASSERT_TRUE(reloaded.wait(30000));
    EXPECT_EQ(counted.updates.load(), 1);
    EXPECT_FALSE(counted.updatedOnMainThread.load());
    ASSERT_EVENTUALLY_EQ(shared.panel.dialogPriority() & ProgressPriorityNeededResources, 0, 5000);
    EXPECT_EQ(MasterWrapperUpdate::currentWineskinWrapperVersion(), CatalogueFixture::kWrapperVersion);
    EXPECT_EQ(shownRow(window, Window::MasterWrapperRow),
              (QStringList{QStringLiteral("Wineskin Master Wrapper is Updated"), QStringLiteral("✓"),
                           QStringLiteral("Nothing to do")}));
    saveWizardScreenshot(window, QStringLiteral("needed-resources-in-order"));

    // In order, a double-click does nothing.
    EXPECT_FALSE(window.shouldEditTableColumn(Window::TextColumn, Window::MasterWrapperRow));
    EXPECT_FALSE(window.isFixing());
    EXPECT_EQ(counted.updates.load(), 1);
}

TEST_F(NeededResourcesWindowTest, AFailedUpdateLeavesTheRowMissing)
{
    CatalogueFixture::Catalogue catalogue;
    ASSERT_TRUE(catalogue.ready());
    catalogue.server().setReply("/listingMirrorURL/Wrapper/" + CatalogueFixture::kWrapperVersion.toUtf8() + ".app.tar.7z",
                                FixtureHttpServer::Reply::text("gone", 404));
    SharedPanel shared;
    AlertRecorder alerts;
    // No other link for the missing archive.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    CountedCreator counted;
    Window window;
    window.setCreator(counted.creator());
    ASSERT_TRUE(reload(window));
    QSignalSpy fixed(&window, &Window::fixFinished);
    QSignalSpy reloaded(&window, &Window::contentsReloaded);
    EXPECT_FALSE(window.shouldEditTableColumn(Window::SymbolColumn, Window::MasterWrapperRow));
    ASSERT_TRUE(fixed.wait(120000));
    ASSERT_TRUE(reloaded.wait(30000));
    EXPECT_EQ(counted.updates.load(), 1);
    EXPECT_EQ(shownRow(window, Window::MasterWrapperRow).at(Window::SymbolColumn), QStringLiteral("✕"));
    EXPECT_TRUE(MasterWrapperUpdate::currentWineskinWrapperVersion().isEmpty());
    ASSERT_EVENTUALLY_EQ(shared.panel.dialogPriority() & ProgressPriorityNeededResources, 0, 5000);
}

TEST_F(NeededResourcesWindowTest, AnUnwritableHomeOpensTheHelpPageAndStaysMissingUntilReloaded)
{
    const QString scratch = TestEnvironment::makeScratchFolder(QStringLiteral("home"));
    // A file where the home folder should be: nobody, root included, can
    // write into it.
    const QString notAFolder = scratch + QStringLiteral("/home");
    ASSERT_TRUE(AtomicFile::writeData(notAFolder, "not a folder"));
    UserDefaults::setObject(QStringLiteral("https://help.example.test/repair-home"), ServiceSettings::kHomeFolderHelpURL);
    WebLinkCatcher links;
    Window window;
    window.show();
    {
        ScopedVariable home("HOME", QFile::encodeName(notAFolder));
        EXPECT_FALSE(Window::isHomeFolderWritable());
        ASSERT_TRUE(reload(window));
    }
    saveWizardScreenshot(window, QStringLiteral("needed-resources-home-not-writable"));
    EXPECT_EQ(shownRow(window, Window::HomeFolderRow),
              (QStringList{QStringLiteral("Home Folder is Writable"), QStringLiteral("✕"),
                           QStringLiteral("Double-click to Fix")}));
    EXPECT_FALSE(window.shouldEditTableColumn(Window::TextColumn, Window::HomeFolderRow));
    ASSERT_EVENTUALLY_EQ(links.opened, QStringList{QStringLiteral("https://help.example.test/repair-home")}, 5000);
    // Repaired, the row still shows what it found until the window is opened again.
    QTest::qWait(50);
    EXPECT_EQ(shownRow(window, Window::HomeFolderRow).at(Window::SymbolColumn), QStringLiteral("✕"));
    ASSERT_TRUE(reload(window));
    EXPECT_EQ(shownRow(window, Window::HomeFolderRow).at(Window::SymbolColumn), QStringLiteral("✓"));
}

TEST_F(NeededResourcesWindowTest, WithoutAHelpPageSetTheUserIsToldWhichSettingIsMissing)
{
    const QString notAFolder = TestEnvironment::makeScratchFolder(QStringLiteral("home")) + QStringLiteral("/file");
    ASSERT_TRUE(AtomicFile::writeData(notAFolder, "x"));
    WebLinkCatcher links;
    AlertRecorder alerts;
    Window window;
    {
        ScopedVariable home("HOME", QFile::encodeName(notAFolder));
        ASSERT_TRUE(reload(window));
    }
    window.shouldEditTableColumn(Window::TextColumn, Window::HomeFolderRow);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, ServiceSettings::notSetMessage(ServiceSettings::kHomeFolderHelpURL));
    EXPECT_TRUE(links.opened.isEmpty());
}
