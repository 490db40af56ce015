#include "library/NSLibraryTabView.h"

#include "installation/WrapperCreation.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/LibraryFoldersWatcher.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageCommands.h"
#include "library/PortPageInstallation.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryViewBase.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/PortKind.h"
#include "model/WrapperFileNames.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSProgressView.h"
#include "widgets/NSSegmentedControl.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr ProgressPriority kLocalListPriority = ProgressPriorityLocalList;
constexpr ProgressPriority kServerListPriority = ProgressPriorityServerList;

void showListProgress(const QString &message, ProgressPriority priority)
{
    NSProgressView *panel = NSProgressView::sharedInstance();
    if (!panel)
        return;
    panel->setMessage(message, priority);
    panel->setSubtitle(MGLocalized("Please wait..."), priority);
    panel->showWithPriority(priority);
}

void closeListProgress(ProgressPriority priority)
{
    NSProgressView *panel = NSProgressView::sharedInstance();
    if (!panel)
        return;
    panel->closeWithPriority(priority);
    panel->setSubtitle(QString(), priority);
}

// One step through a link: an absolute target as it stands, a relative one
// from the link's folder, each leading "../" one folder up.
QString linkTargetOnce(const QString &path)
{
    QString target = QRXFileManager::destinationOfSymbolicLinkAtPath(path);
    if (target.startsWith(QLatin1Char('/')))
        return target;
    QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        if (target.startsWith(QStringLiteral("../"))) {
            folder = QFileInfo(folder).path();
            target.remove(0, 3);
        } else if (target.startsWith(QStringLiteral("./"))) {
            target.remove(0, 2);
        } else {
            break;
        }
    }
    return folder.endsWith(QLatin1Char('/')) ? folder + target : folder + QLatin1Char('/') + target;
}

// A chain of links that comes back to a link it passed.
bool linkLoops(const QString &path)
{
    QSet<QString> seen;
    QString current = path;
    while (QRXFileManager::symbolicLinkExistsAtPath(current)) {
        if (seen.contains(current))
            return true;
        seen.insert(current);
        current = QDir::cleanPath(linkTargetOnce(current));
    }
    return false;
}

const QStringList kProgramExtensions{QStringLiteral("exe"), QStringLiteral("bat"), QStringLiteral("msi")};
const QStringList kShortcutExtensions{QStringLiteral("lnk"), QStringLiteral("desktop"), QStringLiteral("url"),
                                      QStringLiteral("inf")};

} // namespace

NSLibraryTabView::NSLibraryTabView(std::shared_ptr<NSMarrowgateClient> client,
                                   std::shared_ptr<CatalogueEntriesBuffer> catalogueEntries, QWidget *parent)
    : QStackedWidget(parent)
    , m_catalogue(std::move(client))
    , m_appsArray(std::make_shared<NSAppsArray>())
    , m_catalogueEntries(std::move(catalogueEntries))
    , m_layoutSwitch(new NSSegmentedControl({MGLocalized("List"), MGLocalized("Grid")}))
    , m_addApplicationButton(new QPushButton(MGLocalized("Add")))
    , m_refreshButton(new QPushButton(MGLocalized("Refresh")))
{
    // The layout the window opens with is built now, the other one when it
    // is first asked for; each keeps its places in the stack meanwhile.
    while (count() <= GridDescriptionItem)
        addWidget(new QWidget);
    if (isUsingClassicLibraryLayout())
        buildListView();
    else
        buildGridView();
    connect(m_layoutSwitch, &NSSegmentedControl::segmentActivated, this, &NSLibraryTabView::oldNewLibrarySwitchAction);
    connect(m_addApplicationButton, &QPushButton::clicked, this, &NSLibraryTabView::addApplication);
    m_refreshButton->setToolTip(MGLocalized("Load the list again"));
    connect(m_refreshButton, &QPushButton::clicked, this, &NSLibraryTabView::refreshList);
    m_layoutSwitch->setSelectedSegment(isUsingClassicLibraryLayout() ? ClassicSegment : GridSegment);
    setCurrentIndex(isUsingClassicLibraryLayout() ? ClassicLayoutItem : GridItem);
    placeSharedControls();
    // The first load shows no progress: the panel isn't registered yet.
    libraryViewInUse()->reloadTableWithType(NSAppsArray::TabLocal);
    // Bundles copied into the folders while the program didn't run, and
    // from now on as they come.
    m_foldersWatcher = new LibraryFoldersWatcher(this);
    connect(m_foldersWatcher, &LibraryFoldersWatcher::contentsChanged, this,
            &NSLibraryTabView::noticeNewBundlesInLibraryFolders);
    noticeNewBundlesInLibraryFolders();
}

void NSLibraryTabView::noticeNewBundlesInLibraryFolders()
{
    if (m_noticingBundles || m_rescansRunning > 0) {
        m_noticeAgain = true;
        return;
    }
    // A port the installation builds in a library folder joins the list
    // when it is finished, not when its bundle stands there half made.
    QList<std::shared_ptr<WrapperCreation>> creators;
    if (m_portPagesCreator)
        creators.append(m_portPagesCreator);
    for (NSDescriptionView *page : builtPages()) {
        std::shared_ptr<WrapperCreation> creator = page->portPageInstallation().creator();
        if (creator && !creators.contains(creator))
            creators.append(creator);
    }
    const auto building = [creators] {
        return std::any_of(creators.cbegin(), creators.cend(),
                           [](const std::shared_ptr<WrapperCreation> &creator) { return creator->session().isCreatingPort(); });
    };
    if (building()) {
        m_noticeAgain = true;
        return;
    }
    m_noticingBundles = true;
    m_noticeAgain = false;
    // Watched before the walk, not after it: a bundle copied in while the
    // folders are walked calls for another walk instead of being missed.
    m_foldersWatcher->alsoWatch(UserDefaults::objectForKey(NSAppsArray::mainFolderKey).toStringList());
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->addBundlesNewInLibraryFolders([self](const NSAppsArray::FoldersWalk &walk) {
        if (!self)
            return;
        self->m_noticingBundles = false;
        self->m_foldersWatcher->watch(walk.folders, walk.unfinishedBundles);
        // A copy that finished between the walk and the watch sends no more
        // changes: what was unfinished then is looked at once more.
        for (const QString &bundle : walk.unfinishedBundles) {
            if (QFileInfo::exists(bundle + QStringLiteral("/Contents/Info.plist")))
                self->m_noticeAgain = true;
        }
        // The views followed the model's signals when the list shown is the local one.
        if (walk.listChanged && self->m_appsArray->tabType() == NSAppsArray::TabServer
            && self->libraryViewInUse()->localServerSwitch()->selectedSegment() == NSAppsArray::TabLocal)
            self->showListOfView(NSAppsArray::TabLocal, {});
        const QList<QStringList> rescans = std::exchange(self->m_rescansWaiting, {});
        for (const QStringList &previousFolders : rescans)
            self->rescanLibraryFolders(previousFolders);
        if (walk.held)
            self->m_noticeAgain = true;
        else if (rescans.isEmpty() && self->m_noticeAgain)
            self->noticeNewBundlesInLibraryFolders();
    }, building);
}

void NSLibraryTabView::placeSharedControls()
{
    if (auto *view = dynamic_cast<NSLibraryViewBase *>(libraryViewInUse()))
        view->takeSharedControls({m_layoutSwitch, m_refreshButton, m_addApplicationButton});
}

NSLibraryTabView::~NSLibraryTabView() = default;

NSLibraryView *NSLibraryTabView::buildListView()
{
    auto *list = new NSLibraryListView(this);
    putInStack(ClassicLayoutItem, list);
    m_listView = list;
    wireBuiltView(list);
    return list;
}

NSLibraryView *NSLibraryTabView::buildGridView()
{
    m_collectionBottomButton = new NSColoredButton(MGLocalized("New Custom Port"));
    auto *grid = new NSLibraryGridView(this, m_collectionBottomButton);
    grid->setAnalytics(m_analytics);
    putInStack(GridItem, grid);
    putInStack(GridDescriptionItem, grid->descriptionPage());
    m_gridView = grid;
    wireBuiltView(grid);
    return grid;
}

void NSLibraryTabView::putInStack(int item, QWidget *widget)
{
    QWidget *keptPlace = this->widget(item);
    const bool wasCurrent = currentIndex() == item;
    insertWidget(item, widget);
    removeWidget(keptPlace);
    delete keptPlace;
    if (wasCurrent)
        setCurrentIndex(item);
}

void NSLibraryTabView::wireBuiltView(NSLibraryView *view)
{
    view->setLibraryTabView(this);
    view->setAppsArray(m_appsArray.get());
    if (auto *layout = dynamic_cast<NSLibraryViewBase *>(view))
        layout->whenDescriptionViewBuilt([this](NSDescriptionView *page) { wirePage(page); });
    else
        wirePage(view->gameDescriptionView());
    applyButtonsTheme();
}

void NSLibraryTabView::wirePage(NSDescriptionView *page)
{
    page->portPageInstallation().setLibraryTabView(this);
    page->portPageCommands().setCatalogueEntries(m_catalogueEntries);
    if (m_portPagesCreator)
        page->portPageInstallation().setCreator(m_portPagesCreator);
    if (m_portPagesDeveloperActions)
        page->setDeveloperActions(m_portPagesDeveloperActions);
    page->setAnalytics(m_analytics);
    themePage(page);
}

QList<NSLibraryView *> NSLibraryTabView::builtViews() const
{
    QList<NSLibraryView *> views;
    for (NSLibraryView *view : {m_listView, m_gridView}) {
        if (view)
            views.append(view);
    }
    return views;
}

QList<NSDescriptionView *> NSLibraryTabView::builtPages() const
{
    QList<NSDescriptionView *> pages;
    for (NSLibraryView *view : builtViews()) {
        auto *layout = dynamic_cast<NSLibraryViewBase *>(view);
        if (!layout || layout->hasDescriptionView())
            pages.append(view->gameDescriptionView());
    }
    return pages;
}

NSLibraryView *NSLibraryTabView::libraryListView() const
{
    if (!m_listView) {
        auto *self = const_cast<NSLibraryTabView *>(this);
        DispatchQueue::returnThreadSafeBlock<NSLibraryView *>([self] { return self->m_listView ? self->m_listView : self->buildListView(); });
    }
    return m_listView;
}

NSLibraryView *NSLibraryTabView::libraryGridView() const
{
    if (!m_gridView) {
        auto *self = const_cast<NSLibraryTabView *>(this);
        DispatchQueue::returnThreadSafeBlock<NSLibraryView *>([self] { return self->m_gridView ? self->m_gridView : self->buildGridView(); });
    }
    return m_gridView;
}

void NSLibraryTabView::setPortPagesCreator(std::shared_ptr<WrapperCreation> creator)
{
    m_portPagesCreator = std::move(creator);
    for (NSDescriptionView *page : builtPages())
        page->portPageInstallation().setCreator(m_portPagesCreator);
}

void NSLibraryTabView::setAnalytics(const NSGoogleAnalytics &analytics)
{
    m_analytics = analytics;
    m_appsArray->setAnalytics(analytics);
    if (auto *grid = dynamic_cast<NSLibraryGridView *>(m_gridView))
        grid->setAnalytics(analytics);
    for (NSDescriptionView *page : builtPages())
        page->setAnalytics(analytics);
}

void NSLibraryTabView::setPortPagesDeveloperActions(PortPageDeveloperActions *actions)
{
    m_portPagesDeveloperActions = actions;
    for (NSDescriptionView *page : builtPages())
        page->setDeveloperActions(actions);
}

NSColoredButton *NSLibraryTabView::actionButton() const
{
    return libraryListView()->gameDescriptionView()->appActionButton();
}

NSColoredButton *NSLibraryTabView::trailerButton() const
{
    return libraryListView()->gameDescriptionView()->trailerButton();
}

NSColoredButton *NSLibraryTabView::moreButton() const
{
    return libraryListView()->gameDescriptionView()->moreButton();
}

NSColoredButton *NSLibraryTabView::collectionActionButton() const
{
    return libraryGridView()->gameDescriptionView()->appActionButton();
}

NSColoredButton *NSLibraryTabView::collectionTrailerButton() const
{
    return libraryGridView()->gameDescriptionView()->trailerButton();
}

NSColoredButton *NSLibraryTabView::collectionMoreButton() const
{
    return libraryGridView()->gameDescriptionView()->moreButton();
}

NSColoredButton *NSLibraryTabView::collectionBottomButton() const
{
    libraryGridView();
    return m_collectionBottomButton;
}

void NSLibraryTabView::setButtonsTheme(const ButtonsTheme &theme)
{
    m_buttonsTheme = theme;
    applyButtonsTheme();
}

void NSLibraryTabView::themePage(NSDescriptionView *page)
{
    if (!m_buttonsTheme)
        return;
    for (NSColoredButton *button : {page->appActionButton(), page->trailerButton(), page->moreButton()}) {
        if (!m_buttonsTheme->smallIcon.isNull())
            button->setIcon(m_buttonsTheme->smallIcon);
        button->setTextColor(m_buttonsTheme->smallTextColor);
    }
}

void NSLibraryTabView::applyButtonsTheme()
{
    if (!m_buttonsTheme)
        return;
    for (NSDescriptionView *page : builtPages())
        themePage(page);
    if (m_collectionBottomButton) {
        if (!m_buttonsTheme->bigIcon.isNull())
            m_collectionBottomButton->setIcon(m_buttonsTheme->bigIcon);
        m_collectionBottomButton->setTextColor(m_buttonsTheme->bigTextColor);
    }
}

void NSLibraryTabView::setLibraryViews(NSLibraryView *listView, NSLibraryView *gridView)
{
    m_listView = listView;
    m_gridView = gridView;
    for (NSLibraryView *view : {m_listView, m_gridView}) {
        view->setLibraryTabView(this);
        view->setAppsArray(m_appsArray.get());
    }
}

bool NSLibraryTabView::isUsingClassicLibraryLayout()
{
    return UserDefaults::boolForKey(useOldLibraryKey, false);
}

NSLibraryView *NSLibraryTabView::libraryViewInUse() const
{
    return isUsingClassicLibraryLayout() ? libraryListView() : libraryGridView();
}

NSDescriptionView *NSLibraryTabView::gameDescriptionView() const
{
    return libraryViewInUse()->gameDescriptionView();
}

QList<NSDescriptionView *> NSLibraryTabView::descriptionViews() const
{
    return {libraryListView()->gameDescriptionView(), libraryGridView()->gameDescriptionView()};
}

void NSLibraryTabView::showPortsListTab()
{
    selectTabViewItemAtIndex(isUsingClassicLibraryLayout() ? ClassicLayoutItem : GridItem);
}

void NSLibraryTabView::showPortDescriptionTab()
{
    selectTabViewItemAtIndex(isUsingClassicLibraryLayout() ? ClassicLayoutItem : GridDescriptionItem);
}

void NSLibraryTabView::stopGridTrailerView()
{
    // A grid not built yet plays nothing.
    if (auto *grid = dynamic_cast<NSLibraryGridView *>(m_gridView))
        grid->stopTrailer();
}

void NSLibraryTabView::returnToGridViewIfSeeingGameDescription()
{
    stopGridTrailerView();
    if (currentIndex() == GridDescriptionItem)
        libraryViewInUse()->backToList();
}

QString NSLibraryTabView::searchTextOfViewInUse() const
{
    return DispatchQueue::returnThreadSafeBlock<QString>([this] { return libraryViewInUse()->searchText(); });
}

void NSLibraryTabView::setViewSwitchSegment(int segment)
{
    DispatchQueue::runThreadSafeBlock([this, segment] { libraryViewInUse()->localServerSwitch()->setSelectedSegment(segment); });
}

void NSLibraryTabView::reloadViewInUse()
{
    QPointer<NSLibraryTabView> self = this;
    DispatchQueue::dispatchBlockInMainQueue([self] {
        if (self)
            self->libraryViewInUse()->reloadTableContents();
    });
}

void NSLibraryTabView::showListOfView(qint64 tab, const std::function<void()> &blockInTheEnd)
{
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->loadToArrayAppsFromTab(tab, searchTextOfViewInUse(), [self, blockInTheEnd] {
        if (!self)
            return;
        if (blockInTheEnd)
            blockInTheEnd();
        self->libraryViewInUse()->reloadTableContents();
    });
}

void NSLibraryTabView::loadLocalApps()
{
    showListProgress(MGLocalized("Loading Local Apps"), kLocalListPriority);
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->loadLocalAppsBlock([self] {
        // "App List" answers on the caller's thread, a first scan on the main one.
        DispatchQueue::dispatchBlockInMainQueue([self] {
            if (!self)
                return;
            self->libraryViewInUse()->localServerSwitch()->setSelectedSegment(NSAppsArray::TabLocal);
            self->showListOfView(NSAppsArray::TabLocal, [] { closeListProgress(kLocalListPriority); });
        });
    });
}

void NSLibraryTabView::rescanLibraryFolders(const QStringList &previousFolders)
{
    // One walk of the folders at a time: a walk for new bundles would list
    // what the rescan lists, in an order of its own.
    if (m_noticingBundles) {
        m_rescansWaiting.append(previousFolders);
        return;
    }
    ++m_rescansRunning;
    showListProgress(MGLocalized("Loading Local Apps"), kLocalListPriority);
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->rescanLibraryFoldersChangedFrom(previousFolders, [self] {
        DispatchQueue::dispatchBlockInMainQueue([self] {
            if (!self)
                return;
            // The folders watched follow the change.
            if (--self->m_rescansRunning == 0)
                self->noticeNewBundlesInLibraryFolders();
            // The server list stays in view; the local one shows the change
            // the next time it is chosen.
            if (self->libraryViewInUse()->localServerSwitch()->selectedSegment() != NSAppsArray::TabLocal
                || self->m_appsArray->tabType() != NSAppsArray::TabServer) {
                // Shown as the local list, the views followed the model's signals.
                closeListProgress(kLocalListPriority);
                return;
            }
            self->showListOfView(NSAppsArray::TabLocal, [] { closeListProgress(kLocalListPriority); });
        });
    });
}

void NSLibraryTabView::loadServerApps()
{
    QPointer<NSLibraryTabView> self = this;
    // The requirement may have to be fetched first: never on the main thread.
    // The work holds the model, and reaches the tab only on the main thread,
    // where it can tell whether the tab still exists.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("libraryLoadServerApps")), DispatchQueue::PriorityNormal, false,
        [self, model = m_appsArray, catalogue = m_catalogue] {
            const bool supported = catalogue->marrowgateVersionMeetsRequirement(
                {QStringLiteral("Server")},
                MGLocalized("Your Marrowgate version is too outdated for downloading ports from the Marrowgate database. "
                            "In order to install apps from the server tab properly, update the Marrowgate."),
                true);
            if (!supported) {
                model->setServerAppsArray(QVariantList());
                DispatchQueue::runThreadSafeBlock([self] {
                    if (self)
                        self->libraryViewInUse()->localServerSwitch()->setSelectedSegment(NSAppsArray::TabServer);
                });
                model->loadToArrayAppsFromTab(NSAppsArray::TabServer, QString(), [self] {
                    if (self)
                        self->libraryViewInUse()->reloadTableContents();
                });
                return;
            }
            if (QRXComputerInformation::isMacOsIncompatibleHighSierraBeta()) {
                QRXAlert::showAlertOfType(
                    AlertTypeError,
                    MGLocalized("Your macOS version is incompatible with the Marrowgate, and with all Wine-based "
                                "applications. Update (or downgrade) macOS in order to install apps from the server tab "
                                "properly, or build your own Wine engines with the patch from the page below and use them "
                                "in our ports with the Advanced Installation.")
                        + QLatin1Char('\n') + ServiceSettings::macOSPatchReportURL() + QStringLiteral("\n\n")
                        + MGLocalized("Be warned: We will not give support to ports installed in your macOS version, "
                                      "since, even with custom engines, they may be unstable."));
            }
            showListProgress(MGLocalized("Loading Server Apps"), kServerListPriority);
            model->loadServerAppsBlock([self, model] {
                const std::optional<QVariantList> list = model->serverAppsArray();
                if (!list || list->isEmpty()) {
                    // Names the setting when no catalogue is set.
                    QString message = NSMarrowgateClient::catalogueFailureText();
                    // A reply that came but couldn't be read says so too.
                    const QString failure = model->serverAppsFailure();
                    if (!failure.isEmpty() && failure != message)
                        message += QStringLiteral("\n\n") + failure;
                    QRXAlert::showAlertOfType(AlertTypeError, message);
                }
                if (!self) {
                    closeListProgress(kServerListPriority);
                    return;
                }
                self->libraryViewInUse()->localServerSwitch()->setSelectedSegment(NSAppsArray::TabServer);
                self->showListOfView(NSAppsArray::TabServer, [] { closeListProgress(kServerListPriority); });
            });
        });
}

void NSLibraryTabView::refreshList()
{
    returnToGridViewIfSeeingGameDescription();
    if (libraryViewInUse()->localServerSwitch()->selectedSegment() == NSAppsArray::TabServer) {
        m_appsArray->clearServerAppsArray();
        m_catalogueEntries->clear();
        loadServerApps();
        return;
    }
    loadLocalApps();
}

void NSLibraryTabView::searchBar(const QString &text)
{
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->loadToArrayAppsFromTab(m_appsArray->tabType(), text, [self] {
        if (!self)
            return;
        self->returnToGridViewIfSeeingGameDescription();
        self->libraryViewInUse()->reloadTableContents();
    });
}

void NSLibraryTabView::localServerSwitchAction(int segment)
{
    stopGridTrailerView();
    selectTabViewItemAtIndex(m_layoutSwitch->selectedSegment() == GridSegment ? GridItem : ClassicLayoutItem);
    m_addApplicationButton->setVisible(segment != NSAppsArray::TabServer || isDeveloperConnected());
    reloadViewWithLocalServerType(segment);
}

void NSLibraryTabView::reloadViewWithLocalServerType(qint64 type)
{
    libraryViewInUse()->reloadTableWithType(type);
    libraryViewInUse()->refreshRightClickMenu();
}

void NSLibraryTabView::oldNewLibrarySwitchAction(int segment)
{
    std::shared_ptr<NSAppData> shown;
    if (NSDescriptionView *page = gameDescriptionView()) {
        shown = page->appData();
        if (shown && !shown->isValid())
            shown.reset();
    }
    const bool classicBefore = isUsingClassicLibraryLayout();
    const bool classicNow = segment == ClassicSegment;
    m_layoutSwitch->setSelectedSegment(classicNow ? ClassicSegment : GridSegment);
    UserDefaults::setObject(classicNow, useOldLibraryKey);
    UserDefaults::synchronize();
    if (classicBefore && !classicNow) {
        libraryGridView()->start();
        m_gridView->showInformationAboutGame(shown);
        selectTabViewItemAtIndex(GridItem);
    } else if (!classicBefore && classicNow) {
        stopGridTrailerView();
        libraryListView()->setLastSelectedAppID(shown ? shown->appID() : 0);
        m_listView->start();
        m_listView->showInformationAboutGame(shown);
        selectTabViewItemAtIndex(ClassicLayoutItem);
    }
    placeSharedControls();
    libraryViewInUse()->refreshRightClickMenu();
}

void NSLibraryTabView::addApplication()
{
    if (libraryViewInUse()->localServerSwitch()->selectedSegment() == NSAppsArray::TabServer) {
        // Publishing a new catalogue entry is the developer uploader's; without
        // a developer account the button does nothing here.
        if (isDeveloperConnected() && m_catalogueEntryAdder)
            m_catalogueEntryAdder();
        return;
    }
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the new application");
    request.allowedFileTypes = {QStringLiteral("app"), QStringLiteral("wsi"), QStringLiteral("wsi2"), QStringLiteral("boxer")};
    request.allowsMultipleSelection = true;
    request.canChooseDirectories = false;
    request.treatsPackagesAsDirectories = false;
    for (const QString &path : QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request))
        addFileToLocalAppsList(path);
}

QVariantList NSLibraryTabView::wineskinWrappersInLocalTab() const
{
    QVariantList wrappers;
    for (const QVariant &entry : m_appsArray->localAppsArray()) {
        const int kind = NSPortDataLoader::portTypeForWrapper(entry.toMap().value(NSAppsArray::pathKey).toString());
        if (kind == PortKindWineskinNew || kind == PortKindWineskin)
            wrappers.append(entry);
    }
    return wrappers;
}

QString NSLibraryTabView::resolvedLibraryFilePath(const QString &path)
{
    if (!QRXFileManager::symbolicLinkExistsAtPath(path))
        return path;
    if (linkLoops(path)) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("Couldn't add %1 to the library. Its link leads back to itself.")
                                      .arg(QFileInfo(path).fileName()));
        return {};
    }
    return linkTargetOnce(path);
}

void NSLibraryTabView::refuseFile(const QString &fileName, const QString &label)
{
    m_analytics.sendErrorDuringAction(label, QStringLiteral("App -> Library invalid action"));
    QRXAlert::showAlertOfType(AlertTypeError,
                              MGLocalized("Couldn't add %1 to the library. Incompatible application type.").arg(fileName));
}

void NSLibraryTabView::addFileToLocalAppsList(const QString &givenPath)
{
    const QString path = resolvedLibraryFilePath(givenPath);
    if (path.isEmpty())
        return;
    const QString fileName = QFileInfo(path).fileName();
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty()) {
        refuseFile(fileName, QStringLiteral("Tried to add file named \"%1\"").arg(fileName));
        return;
    }
    if (extension == QStringLiteral("app") || extension == QStringLiteral("boxer")) {
        addPort(path);
        return;
    }
    if (extension == QStringLiteral("wsi") || extension == QStringLiteral("wsi2")) {
        installWsiFile(path);
        return;
    }
    QString port;
    QString runPath;
    if (kShortcutExtensions.contains(extension)) {
        port = portToRunShortcutFile(path);
        if (port.isEmpty())
            return;
        runPath = NSExeSelection::selectAsMainExe(path, port);
    } else if (kProgramExtensions.contains(extension)) {
        port = portToRunExecutableFile(path);
        if (port.isEmpty())
            return;
        runPath = NSPathUtilities::getWindowsPathForMacPath(path, port);
    } else {
        refuseFile(fileName, QStringLiteral("Tried to add file of type %1").arg(extension));
        return;
    }

    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Local library"));
        alert.setInformativeText(
            MGLocalized("Files with the %1 extension can't be directly added to the library, but %2 can create a "
                        "\"shortcut\" to the Windows executable that it references. Do you want to add %3 to your local "
                        "library?")
                .arg(extension, AppInfo::applicationName(), fileName));
        alert.addButtonWithTitle(MGLocalized("Yes"));
        alert.addButtonWithTitle(MGLocalized("No"));
    });
    if (answer != ModalResponseFirstButton)
        return;

    QVariantMap exe{{QStringLiteral("main"), false},
                    {QStringLiteral("name"), fileName},
                    {QStringLiteral("path"), runPath},
                    {QStringLiteral("automatic"), 1},
                    {QStringLiteral("version"), QStringLiteral("1.0")}};
    const QString icon = NSImageOthers::base64EncodedStringOptimizingImage(NSPortDataLoader::getIconImageAtPort(port), false);
    if (!icon.isEmpty())
        exe.insert(QStringLiteral("icon"), icon);
    QString message;
    bool written = true;
    const QString bundle = NSWineskinPortDataWriter::addCustomExe(exe, port, true, &message, &written);
    if (bundle.isEmpty() || !written) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  message.isEmpty() ? MGLocalized("The shortcut to %1 couldn't be made in the port.").arg(fileName)
                                                    : message);
        if (bundle.isEmpty())
            return;
    }
    addPort(bundle);
}

void NSLibraryTabView::addPort(const QString &path)
{
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->addLocalPort(path, [self] {
        if (!self)
            return;
        self->setViewSwitchSegment(NSAppsArray::TabLocal);
        // The local list shown has the port already: the views followed the model.
        if (self->m_appsArray->tabType() == NSAppsArray::TabServer)
            self->showListOfView(NSAppsArray::TabLocal, {});
        // A walk held back while the port was being built is made now.
        DispatchQueue::dispatchBlockInMainQueue([self] {
            if (self && self->m_noticeAgain)
                self->noticeNewBundlesInLibraryFolders();
        });
    });
}

void NSLibraryTabView::removeLocalApp(const QString &path)
{
    returnToGridViewIfSeeingGameDescription();
    QPointer<NSLibraryTabView> self = this;
    m_appsArray->removeLocalPort(path, [self] {
        // The local list shown lost the port already: the views followed the model.
        if (self && self->m_appsArray->tabType() == NSAppsArray::TabServer)
            self->showListOfView(NSAppsArray::TabLocal, {});
    });
    if (m_listView && libraryViewInUse() == m_listView)
        m_listView->showNullApp();
}

void NSLibraryTabView::portChanged(const QString &path, bool isCustomEXE)
{
    // The row or tile of the port follows the model's signal; the icon,
    // which no record holds, is read again here.
    m_appsArray->refreshLocalPortAtPath(path, isCustomEXE);
    for (NSLibraryView *view : builtViews())
        view->reloadPortAtPath(path);
    if (m_appsArray->tabType() == NSAppsArray::TabServer)
        loadLocalApps();
}

std::optional<NSWineskinPortData> NSLibraryTabView::portDataForWsiFileAtPath(const QString &path)
{
    std::optional<NSWineskinPortData> description = NSWineskinPortData::initWithWsiAtPath(path, false, false);
    if (!description) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("That WSI file is corrupted or the format is invalid!"));
        return std::nullopt;
    }
    if (!description->fromDatabase()) {
        const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
            alert.setAlertType(AlertTypeWarning);
            alert.setMessageText(MGLocalized("Warning"));
            alert.setInformativeText(MGLocalized(
                "That port wasn't downloaded directly from our server. It might contain download links to malicious "
                "software which can damage your computer and steal personal data. There is also no warranty that this "
                "port is going to work properly."));
            alert.addButtonWithTitle(MGLocalized("Cancel"));
            alert.addButtonWithTitle(MGLocalized("Install it anyway"));
        });
        if (answer != ModalResponseSecondButton)
            return std::nullopt;
    }
    return description;
}

void NSLibraryTabView::writeBackupDescription(const NSWineskinPortData &description, const QString &wrapper)
{
    const QByteArray wsi2 = description.wsi2();
    QStringList places{wrapper};
    places += NSDescriptionView::pathsOfCustomEXEsInWrapper(wrapper);
    QStringList failed;
    for (const QString &place : std::as_const(places)) {
        if (!AtomicFile::writeData(place + QLatin1Char('/') + WrapperFileNames::installedDescription, wsi2))
            failed.append(place);
    }
    if (!failed.isEmpty())
        QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized("The description of \"%1\" couldn't be kept in it.")
                                                        .arg(failed.join(QStringLiteral("\", \""))));
}

void NSLibraryTabView::installWsiFile(const QString &path)
{
    const std::optional<NSWineskinPortData> description = portDataForWsiFileAtPath(path);
    if (!description || !m_portInstaller)
        return;
    // The installation outlives this call and may outlive the library too:
    // the port still keeps its description then.
    QPointer<NSLibraryTabView> self = this;
    m_portInstaller(*description, [self, installedFrom = *description](const QString &wrapper) {
        if (wrapper.isEmpty())
            return;
        if (self)
            self->addPort(wrapper);
        // A port of its own keeps the description it came from; a dependent
        // one lives in its host, which keeps its own.
        if (installedFrom.dependencyID() < 2)
            writeBackupDescription(installedFrom, wrapper);
    });
}

QString NSLibraryTabView::choosePortAmong(const QVariantList &candidates, const QString &title, const QString &fileName,
                                          const QString &noneWarning)
{
    if (candidates.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeWarning, noneWarning);
        return {};
    }
    QStringList names;
    for (const QVariant &port : candidates)
        names.append(port.toMap().value(NSAppsArray::nameKey).toString());
    QString chosenName = names.first();
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        alert.setMessageText(title);
        alert.setInformativeText(MGLocalized("Inside which port do you want to run %1?").arg(fileName));
        alert.addButtonWithTitle(MGLocalized("OK"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        auto *box = new QComboBox;
        box->addItems(names);
        box->setEditable(false);
        box->setCurrentIndex(0);
        box->setFixedSize(350, 24);
        QObject::connect(box, &QComboBox::currentTextChanged, box, [&chosenName](const QString &text) { chosenName = text; });
        alert.setAccessoryView(box);
    });
    if (answer != ModalResponseFirstButton)
        return {};
    // Two ports may share a name: the first in the list is the one meant.
    for (const QVariant &port : candidates) {
        if (port.toMap().value(NSAppsArray::nameKey).toString() == chosenName)
            return port.toMap().value(NSAppsArray::pathKey).toString();
    }
    return {};
}

QString NSLibraryTabView::portToRunExecutableFile(const QString &path)
{
    const QString container = NSPathUtilities::portPathOfExeFile(path);
    if (!container.isEmpty())
        return container;
    return choosePortAmong(
        wineskinWrappersInLocalTab(), MGLocalized("Running executable"), QFileInfo(path).fileName(),
        MGLocalized("In order to run an executable or installer you need to create a port first. Open the Library tab "
                    "and check if you can find the application that you are trying to install. In case you find it, "
                    "install it. In case you don't find it, try creating a custom port, using a Steambuild/Originbuild or "
                    "contacting us throught the Help tab."));
}

QString NSLibraryTabView::portToRunShortcutFile(const QString &path)
{
    const QString container = NSPathUtilities::portPathOfExeFile(path);
    if (!container.isEmpty())
        return container;
    QVariantList candidates;
    for (const QVariant &port : wineskinWrappersInLocalTab()) {
        const QString wrapper = port.toMap().value(NSAppsArray::pathKey).toString();
        const QString target = NSPathUtilities::getMacPathForWindowsPath(
            NSPathUtilities::getFileNameOfWindowsPath(NSExeSelection::selectAsMainExe(path, wrapper)), wrapper);
        if (!target.isEmpty() && QRXFileManager::regularFileExistsAtPath(target))
            candidates.append(port);
    }
    return choosePortAmong(candidates, MGLocalized("Running shortcut"), QFileInfo(path).fileName(),
                           MGLocalized("In order to run a shortcut, you need to create a port compatible with it first. "
                                       "In case that port already exists, add it to the local library first."));
}
