#include "shell/MainWindow.h"

#include "editing/NSScreenRecorder.h"
#include "library/NSLibraryTabView.h"
#include "server/NSMarrowgateClient.h"
#include "model/ui/NSWineskinEngineBuilder.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/ui/QRXView.h"
#include "widgets/NSMGWebView.h"
#include "shell/DeveloperAccountController.h"
#include "shell/MGThemeResources.h"
#include "widgets/ThemeTextColors.h"
#include "shell/NSHelpTab.h"
#include "shell/NSComputerInformationView.h"
#include "shell/NSHomeView.h"
#include "shell/NSRankingList.h"
#include "shell/NSToolsController.h"
#include "shell/NSVideoCardsWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSProgressView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

QString MainWindow::plainTitle()
{
    if (UserDefaults::boolForKey(UserDefaultsKeys::demoCatalogue, false))
        return MGLocalized("%1 - Demo Catalogue").arg(AppInfo::applicationName());
    return AppInfo::applicationName();
}

MainWindow::MainWindow(std::shared_ptr<NSMarrowgateClient> client,
                       std::shared_ptr<CatalogueEntriesBuffer> catalogueEntries, QWidget *parent)
    : QMainWindow(parent)
    , m_catalogue(std::move(client))
    , m_windowView(new QRXView(this))
    , m_mainTabView(new QStackedWidget(m_windowView))
    , m_progressView(new NSProgressView(m_windowView))
    , m_libraryTabSelector(new NSLibraryTabView(m_catalogue, std::move(catalogueEntries)))
    , m_newsWebView(new NSMGWebView)
    , m_homeView(new NSHomeView)
    , m_communityView(new NSMGWebView)
    , m_helpTab(new NSHelpTab)
    , m_toolsController(new NSToolsController)
{
    setWindowTitle(plainTitle());
    resize(1024, 680);

    QMenu *programMenu = menuBar()->addMenu(AppInfo::applicationName());
    m_preferencesAction = programMenu->addAction(MGLocalized("Preferences…"));
    m_preferencesAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_preferencesAction->setMenuRole(QAction::PreferencesRole);
    m_developerAccount = new DeveloperAccountController(this, m_libraryTabSelector, this);
    programMenu->addAction(m_developerAccount->developerLoginAction());
    programMenu->addSeparator();
    m_quitAction = programMenu->addAction(MGLocalized("Quit %1").arg(AppInfo::applicationName()));
    // Ctrl+Q whatever the desktop's own key scheme (Command-Q on a Mac).
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Also from the program's other windows, such as an installation's wizard.
    m_quitAction->setShortcutContext(Qt::ApplicationShortcut);
    m_quitAction->setMenuRole(QAction::QuitRole);
    QMenu *fileMenu = menuBar()->addMenu(MGLocalized("File"));
    m_newCustomPortAction = fileMenu->addAction(MGLocalized("New Custom Port..."));
    m_newCustomPortWithHelperAction = fileMenu->addAction(MGLocalized("New Custom Port with Helper..."));
    m_installWsiFileAction = fileMenu->addAction(MGLocalized("Install WSI or WSI2 File..."));
    QMenu *wineskinMenu = menuBar()->addMenu(MGLocalized("Wineskin"));
    m_neededResourcesAction = wineskinMenu->addAction(MGLocalized("Needed Resources…"));
    connect(m_neededResourcesAction, &QAction::triggered, this, [this] { neededResourcesWindow()->launchWindow(); });
    m_buildCustomEngineAction = wineskinMenu->addAction(MGLocalized("Build Custom Engine…"));
    connect(m_buildCustomEngineAction, &QAction::triggered, this,
            [this] { engineBuilder()->launchBuildCustomEngineWindowAction(); });
    QMenu *helpMenu = menuBar()->addMenu(MGLocalized("Help"));
    m_developerAccount->setHelpMenu(helpMenu);
    m_videoCardsAction = helpMenu->addAction(MGLocalized("Video Cards"));
    connect(m_videoCardsAction, &QAction::triggered, this, [this] { videoCardsWindow()->launchWindow(); });

    auto *toolbar = addToolBar(MGLocalized("Tabs"));
    toolbar->setMovable(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    addPage(MGLocalized("Home"), m_homeView);
    addPage(MGLocalized("News"), m_newsWebView);
    addPage(MGLocalized("Library"), m_libraryTabSelector);
    m_rankingsPage = addPage(MGLocalized("Rankings"), new QWidget);
    addPage(MGLocalized("Community"), m_communityView);
    addPage(MGLocalized("Tools"), m_toolsController);
    m_toolsController->setAppsArray(&m_libraryTabSelector->appsArray());
    addPage(MGLocalized("Help"), m_helpTab);
    for (QAbstractButton *button : std::as_const(m_toolbarButtons))
        toolbar->addWidget(button);
    m_mainTabView->setCurrentIndex(NewsTab);

    auto *layout = new QVBoxLayout(m_windowView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_mainTabView, 1);
    layout->addWidget(m_progressView);
    setCentralWidget(m_windowView);

    m_homeView->computerSpecsView()->setMainPages(m_mainTabView);
    m_tabManager = new TabsManager(m_mainTabView, m_toolbarButtons, m_catalogue, this);
    m_tabManager->setCommunityView(m_communityView);
    // Before the tabs manager hears of the opening, so that it finds the lists to load.
    connect(m_mainTabView, &QStackedWidget::currentChanged, this, [this](int index) {
        if (index == RankingsTab)
            makeRankingLists();
    });
}

NSVideoCardsWindow *MainWindow::videoCardsWindow()
{
    if (!m_videoCardsWindow) {
        m_videoCardsWindow = new NSVideoCardsWindow(m_catalogue, this);
        m_videoCardsWindow->setAnalytics(m_analytics);
    }
    return m_videoCardsWindow;
}

void MainWindow::setAnalytics(const NSGoogleAnalytics &analytics)
{
    m_analytics = analytics;
    m_tabManager->setAnalytics(analytics);
    m_libraryTabSelector->setAnalytics(analytics);
    m_toolsController->screenRecorder()->setAnalytics(analytics);
    for (NSRankingList *list : {m_rankingListLatest, m_rankingListPopular, m_rankingListHighrated}) {
        if (list)
            list->setAnalytics(analytics);
    }
    if (m_videoCardsWindow)
        m_videoCardsWindow->setAnalytics(analytics);
}

NSNeededResourcesWindow *MainWindow::neededResourcesWindow()
{
    if (!m_neededResourcesWindow) {
        m_neededResourcesWindow = new NSNeededResourcesWindow(this);
        m_neededResourcesWindow->setCreator(m_neededResourcesCreator);
    }
    return m_neededResourcesWindow;
}

void MainWindow::setNeededResourcesCreator(NSNeededResourcesWindow::Creator creator)
{
    m_neededResourcesCreator = std::move(creator);
    if (m_neededResourcesWindow)
        m_neededResourcesWindow->setCreator(m_neededResourcesCreator);
}

NSWineskinEngineBuilder *MainWindow::engineBuilder()
{
    if (!m_engineBuilder)
        m_engineBuilder = new NSWineskinEngineBuilder(this);
    return m_engineBuilder;
}

void MainWindow::makeRankingLists()
{
    if (m_rankingListLatest)
        return;
    auto *layout = new QHBoxLayout(m_rankingsPage);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    const auto addList = [&](const QString &title, const QString &type) {
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        auto *label = new QLabel(title);
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter);
        ThemeTextColors::keepReadableOverThemePicture(label, &MGThemeResources::themeProperties);
        column->addWidget(label);
        auto *list = new NSRankingList;
        list->setTableType(type);
        list->setAnalytics(m_analytics);
        column->addWidget(list, 1);
        layout->addLayout(column, 1);
        return list;
    };
    m_rankingListLatest = addList(MGLocalized("Latest Ports"), QStringLiteral("latest"));
    m_rankingListPopular = addList(MGLocalized("Most Popular"), QStringLiteral("popular"));
    m_rankingListHighrated = addList(MGLocalized("Highest Rated"), QStringLiteral("highrated"));
    m_tabManager->setRankingLists(m_rankingListLatest, m_rankingListPopular, m_rankingListHighrated);
    for (NSRankingList *list : {m_rankingListLatest, m_rankingListPopular, m_rankingListHighrated}) {
        list->setTabsManager(m_tabManager);
        list->setLibraryTabManager(m_libraryTabSelector);
    }
}

QWidget *MainWindow::addPage(const QString &label, QWidget *page)
{
    page->setProperty("label", label);
    m_mainTabView->addWidget(page);
    auto *button = new QToolButton;
    button->setText(label);
    button->setCheckable(true);
    button->setAutoExclusive(false);
    button->setProperty("tag", m_mainTabView->count() - 1);
    m_toolbarButtons.append(button);
    return page;
}
