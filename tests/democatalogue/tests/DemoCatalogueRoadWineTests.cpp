// The demo catalogue's road as a user takes it: the program started as it
// starts itself, against the served demo catalogue, and each entry installed
// from its port page and the wizard, played, stopped and removed from the
// disk, all through the program's own windows, with this system's Wine.
#include "installation/tests/PortBuildingFixture.h"
#include "installation/tests/WizardScreenshots.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryTabView.h"
#include "library/RunningPorts.h"
#include "shell/AppDelegate.h"
#include "shell/PortInstallations.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSSegmentedControl.h"
#include "tests/democatalogue/tests/DemoCatalogueServing.h"

#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace PortBuilding;

namespace {

// A click where a user clicks: the middle of the widget, through its events.
void click(QWidget *widget)
{
    ASSERT_TRUE(widget);
    ASSERT_TRUE(widget->isVisible()) << widget->metaObject()->className();
    ASSERT_TRUE(widget->isEnabled()) << widget->metaObject()->className();
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

QAbstractButton *segmentButton(NSSegmentedControl *control, const QString &label)
{
    for (QToolButton *button : control->findChildren<QToolButton *>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The demo game's setup program, an NSIS wizard in Wine's windows on the
// test's display, answered as a user answers it from the keyboard: Return on
// its folder page (Install) and on its last page (Close). Each page is
// answered once, when its window's title names it.
class SetupWindowUser
{
public:
    SetupWindowUser()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~SetupWindowUser()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    SetupWindowUser(const SetupWindowUser &) = delete;
    SetupWindowUser &operator=(const SetupWindowUser &) = delete;

    bool hasDisplay() const { return m_display != nullptr; }
    // The pages answered so far, by their titles.
    QStringList answered() const { return m_answered; }

    // Answers the page the setup shows now, if it is one to answer.
    void answerShownPage()
    {
        if (!m_display)
            return;
        for (const QString &page : {qs("Installation Folder"), qs("Completed")}) {
            const QString title = qs("Marrowgate Demo Game Setup: ") + page;
            if (m_answered.contains(title))
                continue;
            const std::optional<Window> window = windowTitled(DefaultRootWindow(m_display), title);
            if (!window)
                continue;
            XRaiseWindow(m_display, *window);
            XSetInputFocus(m_display, *window, RevertToParent, CurrentTime);
            const KeyCode key = XKeysymToKeycode(m_display, XK_Return);
            XTestFakeKeyEvent(m_display, key, True, CurrentTime);
            XTestFakeKeyEvent(m_display, key, False, CurrentTime);
            XFlush(m_display);
            m_answered.append(title);
        }
    }

private:
    std::optional<Window> windowTitled(Window under, const QString &title)
    {
        Window root = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, under, &root, &parent, &children, &count))
            return std::nullopt;
        std::optional<Window> found;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            char *name = nullptr;
            if (XFetchName(m_display, children[i], &name) && name) {
                if (QString::fromLocal8Bit(name) == title)
                    found = children[i];
                XFree(name);
            }
            if (!found)
                found = windowTitled(children[i], title);
        }
        if (children)
            XFree(children);
        return found;
    }

    Display *m_display;
    QStringList m_answered;
};

struct DemoEntry
{
    const char *name;
    // Where the description puts the game, in the port's drive C.
    const char *game;
    // Its setup program's wizard is answered while the port is made.
    bool runsSetup;
};

class DemoCatalogueRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(serving.failure().isEmpty()) << serving.failure().toStdString();
        alerts.answerWith([this](const QRXAlertRequest &request) {
            std::fprintf(stderr, "[alert] %s | %s\n", qPrintable(request.message), qPrintable(request.informativeText));
            // No video card can be read under Xvfb: its memory question is cancelled.
            if (request.kind == QRXAlertRequest::Input)
                return QRXAlertAnswer(ModalResponseSecondButton, {}, true);
            // The first start's offer of a games folder: not now.
            if (request.message == qs("Games folder"))
                return QRXAlertAnswer(ModalResponseSecondButton);
            // "Remove App": from the disk too.
            if (request.message == qs("Remove App"))
                return QRXAlertAnswer(ModalResponseSecondButton);
            // "Install App"'s Install Now, Force Close's and the removal's Yes.
            return QRXAlertAnswer(ModalResponseFirstButton);
        });
    }

    // Next wherever the wizard waits, clicked as a user clicks it, up to the
    // Summary, which is closed with its own button.
    ::testing::AssertionResult runWizardToTheEnd(WrapperCreation &creator, SetupWindowUser *setup)
    {
        WizardDriver driver(creator);
        const auto idle = [&] {
            if (setup)
                setup->answerShownPage();
            return driver.isIdle();
        };
        while (processEventsUntil(idle, kWineTimeoutMs) && (QCoreApplication::processEvents(), driver.isIdle())) {
            if (driver.selected() == WrapperCreation::ActionSummary) {
                const QString title = driver.summaryTitle();
                QWidget *next = driver.window().nextButton();
                click(next);
                if (title != qs("The installation was successful."))
                    return ::testing::AssertionFailure() << title.toStdString() << ": " << driver.summaryText().toStdString();
                return ::testing::AssertionSuccess();
            }
            if (!driver.nextEnabled())
                return ::testing::AssertionFailure() << "the wizard waits at " << driver.selected() << " without Next: "
                                                     << driver.description().toStdString();
            click(driver.window().nextButton());
        }
        return ::testing::AssertionFailure() << "the wizard didn't wait for an answer";
    }

    DemoCatalogueServing serving;
    AlertRecorder alerts;
};

} // namespace

// The setup program's entry ("Demo Game") runs the NSIS wizard without its
// silent flag, as a game's own setup is run: its pages are answered from the
// keyboard on the test's display.
TEST_F(DemoCatalogueRoad, EachEntryIsInstalledPlayedStoppedAndRemovedThroughTheWindows)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    QElapsedTimer sinceStart;
    sinceStart.start();

    // As the program starts itself.
    AppDelegate delegate(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    delegate.applicationWillFinishLaunching();
    ASSERT_FALSE(delegate.isTerminating());
    MainWindow &window = *delegate.window();
    window.resize(1280, 860);
    window.show();
    delegate.applicationDidFinishLaunching();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(delegate.installations()->creator());

    QAbstractButton *libraryTab = nullptr;
    for (QAbstractButton *button : window.tabManager()->toolbarButtons()) {
        if (TabsManager::tagOfButton(button) == MainWindow::LibraryTab)
            libraryTab = button;
    }
    ASSERT_NO_FATAL_FAILURE(click(libraryTab));
    NSLibraryTabView &library = *window.libraryTabSelector();
    ASSERT_FALSE(NSLibraryTabView::isUsingClassicLibraryLayout());
    auto *grid = dynamic_cast<NSLibraryGridView *>(library.libraryGridView());
    ASSERT_TRUE(grid);
    NSDescriptionView &page = *grid->gameDescriptionView();
    QPushButton *back = nullptr;
    // Above the page, on the grid's page for one entry.
    for (QPushButton *button : page.parentWidget()->findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->text() == qs("Back"))
            back = button;
    }
    ASSERT_TRUE(back);

    const QList<DemoEntry> entries{
        {"Demo Game Portable", "C:/Demo Game Portable/demogame.exe", false},
        {"Demo Game for Windows 7", "C:/Demo Game for Windows 7/demogame.exe", false},
        {"Demo Game", "C:/Program Files/Demo Game/demogame.exe", true},
    };
    bool libraryPictured = false;
    for (const DemoEntry &entry : entries) {
        const QString name = qs(entry.name);
        SCOPED_TRACE(entry.name);
        if (back->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(click(back));
        }

        // The Server list, with the demo's entries.
        ASSERT_NO_FATAL_FAILURE(click(segmentButton(grid->localServerSwitch(), qs("Server"))));
        NSLibraryGridItem *tile = nullptr;
        int demoTiles = 0;
        ASSERT_TRUE(processEventsUntil(
            [&] {
                tile = nullptr;
                demoTiles = 0;
                for (NSLibraryGridItem *shown : grid->tiles()) {
                    if (!shown->isVisible() || shown->representedDictionary().value(qs("id")).toInt() == 0)
                        continue;
                    ++demoTiles;
                    if (shown->representedDictionary().value(qs("name")).toString() == name && shown->hasIcon())
                        tile = shown;
                }
                return tile != nullptr && demoTiles == 3;
            },
            60000))
            << demoTiles << " tiles";
        if (!libraryPictured) {
            saveWizardScreenshot(window, qs("library-demo-entries"));
            libraryPictured = true;
        }

        // Its port page, and INSTALL.
        QElapsedTimer sinceInstall;
        sinceInstall.start();
        ASSERT_NO_FATAL_FAILURE(click(tile->itemActionButton()));
        NSColoredButton *action = page.appActionButton();
        ASSERT_TRUE(processEventsUntil(
            [&] { return page.appData() && page.appData()->appName() == name && action->isVisible() && page.isVisible(); }, 60000));
        EXPECT_EQ(action->title(), qs("INSTALL"));
        ASSERT_NO_FATAL_FAILURE(click(action));
        SetupWindowUser setup;
        ASSERT_TRUE(setup.hasDisplay());
        ASSERT_TRUE(runWizardToTheEnd(*delegate.installations()->creator(), entry.runsSetup ? &setup : nullptr));
        if (entry.runsSetup) {
            EXPECT_EQ(setup.answered(), (QStringList{qs("Marrowgate Demo Game Setup: Installation Folder"),
                                                     qs("Marrowgate Demo Game Setup: Completed")}));
        }

        // The page turns to the installed port, whose PLAY starts the game.
        ASSERT_TRUE(processEventsUntil(
            [&] { return page.appData() && !page.appData()->isAppInTheServer() && action->title() == qs("PLAY"); },
            kWineTimeoutMs))
            << action->title().toStdString();
        const QString wrapper = page.appData()->appPath();
        ASSERT_TRUE(QFileInfo(wrapper).isDir()) << wrapper.toStdString();
        const QString game = NSPathUtilities::getMacPathForWindowsPath(qs(entry.game), wrapper);
        ASSERT_TRUE(QFileInfo(game).isFile()) << game.toStdString();
        const QString played = QFileInfo(game).absolutePath() + qs("/played.txt");
        EXPECT_FALSE(QFileInfo::exists(played));
        ASSERT_NO_FATAL_FAILURE(click(action));
        ASSERT_TRUE(processEventsUntil([&] { return readAll(played).startsWith(qs("played")); }, kWineTimeoutMs))
            << alerts.messages().join(qs(" | ")).toStdString();
        std::fprintf(stderr, "[time] %s: played %.1f s after the entry was opened, %.1f s after the program's start (%s)\n",
                     entry.name, sinceInstall.elapsed() / 1000.0, sinceStart.elapsed() / 1000.0,
                     qPrintable(readAll(played).trimmed()));

        // While the game runs PLAY is STOP, which asks before it ends everything of the port.
        ASSERT_TRUE(processEventsUntil([&] { return action->title() == qs("STOP"); }, kWineTimeoutMs)) << action->title().toStdString();
        saveWizardScreenshot(window, qs("port-page-running-%1").arg(name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'))));
        alerts.clear();
        ASSERT_NO_FATAL_FAILURE(click(action));
        ASSERT_TRUE(processEventsUntil([&] { return action->title() == qs("PLAY"); }, kWineTimeoutMs))
            << action->title().toStdString();
        EXPECT_EQ(alerts.messages(), QStringList{qs("This will kill every process related with that app. Do you really want to do it?")});
        EXPECT_FALSE(RunningPorts::shared().isRunning(wrapper));

        // Remove from Disk, from the page's menu.
        alerts.clear();
        ASSERT_NO_FATAL_FAILURE(click(page.moreButton()));
        QMenu *menu = nullptr;
        ASSERT_TRUE(processEventsUntil([&] {
            menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }));
        QAction *remove = nullptr;
        for (QAction *item : menu->actions()) {
            if (item->text() == qs("Remove"))
                remove = item;
        }
        ASSERT_TRUE(remove);
        // The pointer comes over the item before the click, which a menu only
        // takes on the item it highlights. The move is the menu's own event:
        // the display's pointer may already rest where the last menu's item
        // was, and a move to the same place tells nobody.
        const QPoint item = menu->actionGeometry(remove).center();
        QMouseEvent move(QEvent::MouseMove, item, menu->mapToGlobal(item), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &move);
        ASSERT_TRUE(processEventsUntil([&] { return menu->activeAction() == remove; }));
        QTest::mouseClick(menu, Qt::LeftButton, {}, item);
        ASSERT_TRUE(processEventsUntil([&] { return !QFileInfo::exists(wrapper); }, kWineTimeoutMs))
            << alerts.messages().join(qs(" | ")).toStdString();
        ASSERT_EQ(alerts.requests.size(), 2) << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(alerts.requests[0].message, qs("Remove App"));
        EXPECT_TRUE(processEventsUntil([&] {
            for (const QVariant &record : library.appsArray().localAppsArray())
                if (record.toMap().value(NSAppsArray::pathKey).toString() == wrapper)
                    return false;
            return true;
        }));
    }
}
