#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QColor>
#include <QIcon>
#include <QStackedWidget>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

class CatalogueEntriesBuffer;
class LibraryFoldersWatcher;
class NSAppData;
class NSAppsArray;
class NSColoredButton;
class NSDescriptionView;
class NSMarrowgateClient;
class NSLibraryView;
class NSSegmentedControl;
class NSWineskinPortData;
class PortPageDeveloperActions;
class WrapperCreation;
class QPushButton;

// The library tab and the controller of everything in it: item 0 shows the
// classic list with its port page, item 1 the grid and item 2 the grid's
// port page. It owns the one library model, loads its lists with the shared
// progress panel, switches the layouts, and takes every file that is to join
// the library.
class NSLibraryTabView : public QStackedWidget
{
    Q_OBJECT

public:
    static inline const QString useOldLibraryKey = QStringLiteral("Use old Library");
    enum : int { ClassicLayoutItem = 0, GridItem = 1, GridDescriptionItem = 2 };
    enum : int { ClassicSegment = 0, GridSegment = 1 };

    // The tab, its views and its port pages ask `client` of the catalogue,
    // and keep the catalogue entries built for them in `catalogueEntries`
    // until the server list is reloaded.
    NSLibraryTabView(std::shared_ptr<NSMarrowgateClient> client,
                     std::shared_ptr<CatalogueEntriesBuffer> catalogueEntries, QWidget *parent = nullptr);
    ~NSLibraryTabView() override;

    NSAppsArray &appsArray() const { return *m_appsArray; }
    const std::shared_ptr<NSMarrowgateClient> &catalogueClient() const { return m_catalogue; }
    const std::shared_ptr<CatalogueEntriesBuffer> &catalogueEntries() const { return m_catalogueEntries; }
    // The layout the stored setting doesn't pick is built when first asked for.
    NSLibraryView *libraryListView() const;
    NSLibraryView *libraryGridView() const;
    // Puts other views in place of the built-in ones (they stay owned by the
    // caller); the controller drives them only through their protocol.
    void setLibraryViews(NSLibraryView *listView, NSLibraryView *gridView);
    NSSegmentedControl *oldNewLibrarySwitch() const { return m_layoutSwitch; }
    QPushButton *addApplicationButton() const { return m_addApplicationButton; }
    // Loads the list shown again: the catalogue's is fetched anew.
    QPushButton *refreshButton() const { return m_refreshButton; }

    // Layout and navigation.
    void selectTabViewItemAtIndex(int index) { setCurrentIndex(index); }
    static bool isUsingClassicLibraryLayout();
    NSLibraryView *libraryViewInUse() const;
    void showPortsListTab();
    void showPortDescriptionTab();
    void stopGridTrailerView();
    void returnToGridViewIfSeeingGameDescription();
    void oldNewLibrarySwitchAction(int segment);
    void localServerSwitchAction(int segment);
    void reloadViewWithLocalServerType(qint64 type);
    void refreshList();
    void searchBar(const QString &text);
    void addApplication();

    // Lists; both may be called from any thread.
    void loadLocalApps();
    void loadServerApps();
    // The library folders changed from `previousFolders`: the local list
    // follows them at once, and is shown again when it is the one shown.
    void rescanLibraryFolders(const QStringList &previousFolders);
    // Walks the library folders for bundles that appeared in them; those
    // join the local list, shown again when it is the one shown. Done at the
    // start and whenever the folders' contents change; a change during a
    // walk is walked once more after it, and a change while the pages'
    // installation builds a port once that port has joined the list.
    void noticeNewBundlesInLibraryFolders();
    LibraryFoldersWatcher *libraryFoldersWatcher() const { return m_foldersWatcher; }
    // The local list entries of Wineskin ports (kinds 0 and 1), in list order.
    QVariantList wineskinWrappersInLocalTab() const;

    // Files.
    void addFileToLocalAppsList(const QString &path);
    // Any thread: lists the bundle and the custom-EXE bundles in it, then
    // shows the local list.
    void addPort(const QString &path);
    void installWsiFile(const QString &path);
    void removeLocalApp(const QString &path);
    // The port's properties were saved in its bundle: its record is made
    // anew, and the views show what it holds now.
    void portChanged(const QString &path, bool isCustomEXE);
    // The port in which a Windows program or a shortcut should run: the
    // wrapper that holds it, else one the user picks; empty when there is none
    // or the user cancels.
    QString portToRunExecutableFile(const QString &path);
    QString portToRunShortcutFile(const QString &path);
    // The path a link names, resolved once, relative targets from the link's
    // folder; the path itself when it is no link; empty (after saying so)
    // for a link that leads back to itself.
    static QString resolvedLibraryFilePath(const QString &path);

    // The port page of the layout in use, and both pages (building both layouts).
    NSDescriptionView *gameDescriptionView() const;
    QList<NSDescriptionView *> descriptionViews() const;
    // What every port page gets, now and when its layout is built.
    void setPortPagesCreator(std::shared_ptr<WrapperCreation> creator);
    void setPortPagesDeveloperActions(PortPageDeveloperActions *actions);

    // Builds a port from a description and returns at once; `installed` is
    // called once, on the main thread, with the finished wrapper's path, empty
    // when nothing was built. The application delegate hands it to the
    // installation controller.
    using PortInstalled = std::function<void(const QString &wrapperPath)>;
    using PortInstaller = std::function<void(const NSWineskinPortData &description, PortInstalled installed)>;
    void setPortInstaller(PortInstaller installer) { m_portInstaller = std::move(installer); }
    // The reading and the warning of a description file, as every
    // installation of a file from disk has them: nothing when the file can't be
    // read (after saying so) or the user declines.
    static std::optional<NSWineskinPortData> portDataForWsiFileAtPath(const QString &path);
    // Whether the developer account is logged in; it decides what the add
    // button does on the server list.
    using DeveloperConnection = std::function<bool()>;
    void setDeveloperConnection(DeveloperConnection connection) { m_developerConnected = std::move(connection); }
    bool isDeveloperConnected() const { return m_developerConnected && m_developerConnected(); }
    // What the add button does on the server list: the developer uploader
    // stands above the library, so the shell hands it in.
    using CatalogueEntryAdder = std::function<void()>;
    void setCatalogueEntryAdder(CatalogueEntryAdder adder) { m_catalogueEntryAdder = std::move(adder); }

    // The port page's buttons, themed by the application delegate.
    NSColoredButton *actionButton() const;
    NSColoredButton *trailerButton() const;
    NSColoredButton *collectionActionButton() const;
    NSColoredButton *collectionTrailerButton() const;
    NSColoredButton *moreButton() const;
    NSColoredButton *collectionMoreButton() const;
    NSColoredButton *collectionBottomButton() const;
    // The theme of those buttons, for those built and those built later; a
    // null icon leaves a button's icon as it is.
    struct ButtonsTheme
    {
        QIcon smallIcon;
        QColor smallTextColor;
        QIcon bigIcon;
        QColor bigTextColor;
    };
    void setButtonsTheme(const ButtonsTheme &theme);
    // Where a file the library can't take is reported, and what its views and
    // port pages tell; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics);
    const NSGoogleAnalytics &analytics() const { return m_analytics; }

private:
    // The view in use shows the list of the type it is switched to.
    void showListOfView(qint64 tab, const std::function<void()> &blockInTheEnd);
    QString searchTextOfViewInUse() const;
    void setViewSwitchSegment(int segment);
    void reloadViewInUse();
    void refuseFile(const QString &fileName, const QString &label);
    // The port to run a program or a shortcut in: the candidates' names in a
    // question; empty when there are none (after the warning) or on cancel.
    QString choosePortAmong(const QVariantList &candidates, const QString &title, const QString &fileName,
                            const QString &noneWarning);
    // The layout switch, the refresh and the add button stand in the layout in use.
    void placeSharedControls();
    static void writeBackupDescription(const NSWineskinPortData &description, const QString &wrapper);
    // Main thread only: the layouts, built in the stack's place kept for them.
    NSLibraryView *buildListView();
    NSLibraryView *buildGridView();
    void putInStack(int item, QWidget *widget);
    void wireBuiltView(NSLibraryView *view);
    // A port page gets what every page gets when it is made.
    void wirePage(NSDescriptionView *page);
    void themePage(NSDescriptionView *page);
    void applyButtonsTheme();
    // The layouts built so far, and their port pages made so far.
    QList<NSLibraryView *> builtViews() const;
    QList<NSDescriptionView *> builtPages() const;

    // Shared with background work that may outlive a tab being closed.
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    std::shared_ptr<NSAppsArray> m_appsArray;
    std::shared_ptr<CatalogueEntriesBuffer> m_catalogueEntries;
    NSSegmentedControl *m_layoutSwitch = nullptr;
    QPushButton *m_addApplicationButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    NSLibraryView *m_listView = nullptr;
    NSLibraryView *m_gridView = nullptr;
    PortInstaller m_portInstaller;
    DeveloperConnection m_developerConnected;
    CatalogueEntryAdder m_catalogueEntryAdder;
    NSColoredButton *m_collectionBottomButton = nullptr;
    std::optional<ButtonsTheme> m_buttonsTheme;
    std::shared_ptr<WrapperCreation> m_portPagesCreator;
    PortPageDeveloperActions *m_portPagesDeveloperActions = nullptr;
    LibraryFoldersWatcher *m_foldersWatcher = nullptr;
    bool m_noticingBundles = false;
    bool m_noticeAgain = false;
    int m_rescansRunning = 0;
    // The changes of the folders made while a walk for new bundles ran.
    QList<QStringList> m_rescansWaiting;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
