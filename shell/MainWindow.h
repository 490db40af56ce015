#pragma once

#include "model/ui/NSNeededResourcesWindow.h"
#include "server/NSGoogleAnalytics.h"

#include <QList>
#include <QMainWindow>

#include <memory>

class CatalogueEntriesBuffer;
class DeveloperAccountController;
class NSHelpTab;
class NSHomeView;
class NSLibraryTabView;
class NSMarrowgateClient;
class NSMGWebView;
class NSWineskinEngineBuilder;
class NSProgressView;
class NSRankingList;
class NSToolsController;
class NSVideoCardsWindow;
class QAbstractButton;
class QAction;
class QRXView;
class QStackedWidget;
class TabsManager;

// The program's main window: a toolbar of tab buttons over one page at a
// time, and the shared progress panel at the bottom, all on the theme's
// background view.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    enum Tab : int { HomeTab = 0, NewsTab = 1, LibraryTab = 2, RankingsTab = 3, CommunityTab = 4, ToolsTab = 5, HelpTab = 6 };

    // Its tabs and windows ask `client` of the catalogue; the library tab
    // keeps its catalogue entries in `catalogueEntries`.
    MainWindow(std::shared_ptr<NSMarrowgateClient> client, std::shared_ptr<CatalogueEntriesBuffer> catalogueEntries,
               QWidget *parent = nullptr);
    // The title outside the developer mode: the program's name, and whether
    // this run uses the demo catalogue that `make run` serves.
    static QString plainTitle();

    QRXView *windowView() const { return m_windowView; }
    QStackedWidget *mainTabView() const { return m_mainTabView; }
    TabsManager *tabManager() const { return m_tabManager; }
    NSProgressView *progressView() const { return m_progressView; }
    NSLibraryTabView *libraryTabSelector() const { return m_libraryTabSelector; }
    NSHomeView *homeView() const { return m_homeView; }
    NSMGWebView *newsWebView() const { return m_newsWebView; }
    NSMGWebView *communityView() const { return m_communityView; }
    // The rankings page is filled when it is first opened or asked for.
    NSRankingList *rankingListLatest() { return makeRankingLists(), m_rankingListLatest; }
    NSRankingList *rankingListPopular() { return makeRankingLists(), m_rankingListPopular; }
    NSRankingList *rankingListHighrated() { return makeRankingLists(), m_rankingListHighrated; }
    NSHelpTab *helpTab() const { return m_helpTab; }
    NSToolsController *toolsController() const { return m_toolsController; }
    // Made when first opened.
    NSVideoCardsWindow *videoCardsWindow();
    // Handed to the tabs and the video cards window, made or still to be made.
    void setAnalytics(const NSGoogleAnalytics &analytics);
    // Made when first opened, with the creator given before or after.
    NSNeededResourcesWindow *neededResourcesWindow();
    void setNeededResourcesCreator(NSNeededResourcesWindow::Creator creator);
    // Made when first opened.
    NSWineskinEngineBuilder *engineBuilder();
    // The Wineskin menu's commands that open those two windows.
    QAction *neededResourcesAction() const { return m_neededResourcesAction; }
    QAction *buildCustomEngineAction() const { return m_buildCustomEngineAction; }
    // The Help menu's "Video Cards" command.
    QAction *videoCardsAction() const { return m_videoCardsAction; }
    // The program's Quit command (its menu and Ctrl+Q); whoever ends the
    // program decides what it does.
    QAction *quitAction() const { return m_quitAction; }
    // The program's Preferences command; whoever owns the window opens it.
    QAction *preferencesAction() const { return m_preferencesAction; }
    // The developer account's login command, Developer menu and title.
    DeveloperAccountController *developerAccount() const { return m_developerAccount; }
    // The File menu's two ways of making a custom port.
    QAction *newCustomPortAction() const { return m_newCustomPortAction; }
    QAction *newCustomPortWithHelperAction() const { return m_newCustomPortWithHelperAction; }
    // The File menu's command that installs a port from a description file.
    QAction *installWsiFileAction() const { return m_installWsiFileAction; }

private:
    QWidget *addPage(const QString &label, QWidget *page);
    // The three ranking lists side by side, each under its title, on the
    // rankings page; once.
    void makeRankingLists();

    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QRXView *m_windowView = nullptr;
    QStackedWidget *m_mainTabView = nullptr;
    TabsManager *m_tabManager = nullptr;
    NSProgressView *m_progressView = nullptr;
    NSLibraryTabView *m_libraryTabSelector = nullptr;
    NSMGWebView *m_newsWebView = nullptr;
    NSHomeView *m_homeView = nullptr;
    NSMGWebView *m_communityView = nullptr;
    QWidget *m_rankingsPage = nullptr;
    NSRankingList *m_rankingListLatest = nullptr;
    NSRankingList *m_rankingListPopular = nullptr;
    NSRankingList *m_rankingListHighrated = nullptr;
    QAction *m_quitAction = nullptr;
    QAction *m_preferencesAction = nullptr;
    QAction *m_newCustomPortAction = nullptr;
    QAction *m_newCustomPortWithHelperAction = nullptr;
    QAction *m_installWsiFileAction = nullptr;
    NSHelpTab *m_helpTab = nullptr;
    NSToolsController *m_toolsController = nullptr;
    NSVideoCardsWindow *m_videoCardsWindow = nullptr;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    QAction *m_videoCardsAction = nullptr;
    DeveloperAccountController *m_developerAccount = nullptr;
    NSNeededResourcesWindow *m_neededResourcesWindow = nullptr;
    NSNeededResourcesWindow::Creator m_neededResourcesCreator;
    NSWineskinEngineBuilder *m_engineBuilder = nullptr;
    QAction *m_neededResourcesAction = nullptr;
    QAction *m_buildCustomEngineAction = nullptr;
    QList<QAbstractButton *> m_toolbarButtons;
};
