#include "library/NSLibraryListView.h"

#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/NSGameMenu.h"
#include "library/NSLibraryListDelegate.h"
#include "library/NSLibraryListModel.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSProgressView.h"
#include "widgets/NSSegmentedControl.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Work for the widgets: at once on the main thread, else posted there.
void onMainThread(std::function<void()> block)
{
    if (DispatchQueue::isMainThread())
        block();
    else
        DispatchQueue::dispatchBlockInMainQueue(std::move(block));
}

} // namespace

NSLibraryListView::NSLibraryListView(NSLibraryTabView *controller, QWidget *parent)
    : NSLibraryViewBase(controller, parent)
    , m_table(new QListView(this))
    , m_model(new NSLibraryListModel(this))
{
    m_table->setModel(m_model);
    m_table->setItemDelegate(new NSLibraryListDelegate(m_table));
    m_table->setMinimumWidth(240);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setUniformItemSizes(true);
    m_table->setDragEnabled(true);
    m_table->setAcceptDrops(true);
    m_table->setDropIndicatorShown(true);
    m_table->setDragDropMode(QAbstractItemView::DragDrop);
    m_table->setDefaultDropAction(Qt::MoveAction);
    m_table->setContextMenuPolicy(Qt::CustomContextMenu);
    m_table->setStyleSheet(QStringLiteral("QListView { background: #1d2a33; }"));
    m_table->viewport()->installEventFilter(this);
    setAcceptDrops(true);
    m_model->setReorderAllowed([this] { return searchText().isEmpty(); });
    m_model->setRowMoved([this](int from, int to) { reorderRow(from, to); });
    connect(m_table, &QListView::customContextMenuRequested, this, &NSLibraryListView::rightMouseDown);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selectingForMenu)
            showSelectedAppWithBlockInTheEnd({});
    });

    auto *body = new QHBoxLayout;
    body->addWidget(m_table, 1);
    body->addWidget(gameDescriptionView(), 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLayout());
    layout->addLayout(body, 1);
    gameDescriptionView()->setLibraryView(this);
}

NSLibraryListView::~NSLibraryListView()
{
    delete m_menu;
}

int NSLibraryListView::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void NSLibraryListView::start()
{
    localServerSwitch()->setSelectedSegment(int(appsArray()->tabType()));
    changeTableTypeTo(appsArray()->tabType());
}

void NSLibraryListView::setAppsArray(NSAppsArray *model)
{
    NSLibraryViewBase::setAppsArray(model);
    // The rows follow the model's changes from now on.
    m_model->setAppsArray(model);
}

void NSLibraryListView::reloadTableContents()
{
    m_selectingForMenu = true;
    m_table->clearSelection();
    m_selectingForMenu = false;
    m_model->setAppsArray(appsArray());
    m_model->reload();
}

void NSLibraryListView::reloadTableWithType(qint64 type)
{
    if (type == NSAppsArray::TabServer)
        controller()->loadServerApps();
    else
        controller()->loadLocalApps();
}

void NSLibraryListView::showInformationAboutGame(const std::shared_ptr<NSAppData> &entry)
{
    if (!entry || !entry->isValid()) {
        showNullApp();
        return;
    }
    if (isShowingServerList())
        showInformationAboutServerGame(entry, [] {});
    else
        showInformationAboutLocalGame(entry, [] {});
}

void NSLibraryListView::showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                                      const std::function<void()> &blockInTheEnd)
{
    QPointer<NSLibraryListView> self = this;
    onMainThread([self, entry, blockInTheEnd] {
        if (!self)
            return;
        // The menu is a widget: it is made here, on the main thread.
        self->setMenu(self->gameDescriptionView()->menuForGame(entry, false));
        self->gameDescriptionView()->setAppData(entry, [blockInTheEnd] {
            closeDescriptionProgress();
            if (blockInTheEnd)
                blockInTheEnd();
        });
    });
}

void NSLibraryListView::showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                                       const std::function<void()> &blockInTheEnd)
{
    if (!entry) {
        closeDescriptionProgress();
        QRXAlert::showAlertOfType(2, NSMarrowgateClient::catalogueFailureText());
        return;
    }
    QPointer<NSLibraryListView> self = this;
    onMainThread([self, entry, blockInTheEnd] {
        if (!self)
            return;
        self->m_lastSelectedAppID = entry->appID();
        self->setMenu(self->gameDescriptionView()->menuForGame(entry, false));
        self->gameDescriptionView()->setAppData(entry, [blockInTheEnd] {
            closeDescriptionProgress();
            if (blockInTheEnd)
                blockInTheEnd();
        });
    });
}

void NSLibraryListView::refreshRightClickMenu()
{
    if (isShowingServerList())
        setMenu(nullptr);
    else
        setTableMenuHasLocalAppsMenu();
}

void NSLibraryListView::setTableMenuHasLocalAppsMenu()
{
    setMenu(NSGameMenu::localListMenuWithTarget(this));
}

void NSLibraryListView::setMenu(QMenu *menu)
{
    if (m_menu == menu)
        return;
    // A menu open now closes with its replacement.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = menu;
}

void NSLibraryListView::showNullApp()
{
    DispatchQueue::runThreadSafeBlock([this] {
        m_selectingForMenu = true;
        m_table->clearSelection();
        m_selectingForMenu = false;
    });
    showNullAppWithBlockInTheEnd([] {});
}

void NSLibraryListView::showNullAppWithBlockInTheEnd(const std::function<void()> &blockInTheEnd)
{
    auto blank = std::make_shared<NSAppData>();
    blank->setIsAppInTheServer(isShowingServerList());
    QPointer<NSLibraryListView> self = this;
    // Inline on the main thread, so an entry shown right after is not
    // overwritten by an empty page still waiting in the queue.
    onMainThread([self, blank, blockInTheEnd] {
        if (!self)
            return;
        self->refreshRightClickMenu();
        self->gameDescriptionView()->setAppData(blank, blockInTheEnd);
    });
}

void NSLibraryListView::changeTableTypeTo(qint64 type)
{
    m_lastSelectedAppID = gameDescriptionView()->appID();
    m_selectingForMenu = true;
    m_table->clearSelection();
    m_selectingForMenu = false;
    controller()->reloadViewWithLocalServerType(type);
    showSelectedAppWithBlockInTheEnd({});
}

void NSLibraryListView::showSelectedAppWithBlockInTheEnd(const std::function<void()> &blockInTheEnd)
{
    const quint64 generation = ++m_selectionGeneration;
    const int row = selectedRow();
    if (row < 0 || row >= m_model->rowCount()) {
        if (m_lastSelectedAppID != 0)
            refreshRightClickMenu();
        else
            showNullAppWithBlockInTheEnd(blockInTheEnd);
        return;
    }
    const QVariantMap record = m_model->recordAtRow(row);
    const bool server = m_model->isServerList();
    QPointer<NSLibraryListView> self = this;
    // Building an entry reads the bundle or asks the catalogue: never on the
    // main thread. A later selection supersedes this one's result.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("listViewItemLoadDescriptionOnClick")), DispatchQueue::PriorityNormal,
        false, [self, record, server, generation, blockInTheEnd, entries = catalogueEntries(),
                analytics = controller()->analytics()] {
            showDescriptionProgress();
            const auto current = [self, generation] { return self && self->m_selectionGeneration == generation; };
            if (server) {
                const std::shared_ptr<NSAppData> entry = bufferedServerEntry(*entries, record.value(QStringLiteral("id")), analytics);
                DispatchQueue::dispatchBlockInMainQueue([self, entry, blockInTheEnd, current] {
                    if (current())
                        self->showInformationAboutServerGame(entry, blockInTheEnd);
                    else
                        closeDescriptionProgress();
                });
                return;
            }
            const QString path = record.value(NSAppsArray::pathKey).toString();
            const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(path);
            if (!entry)
                closeDescriptionProgress();
            DispatchQueue::dispatchBlockInMainQueue([self, entry, path, blockInTheEnd, current] {
                if (!current()) {
                    closeDescriptionProgress();
                    return;
                }
                if (entry) {
                    self->showInformationAboutLocalGame(entry, blockInTheEnd);
                    return;
                }
                self->showNullApp();
                self->gameDescriptionView()->portPageInstallation().askAboutMissingApp(path);
            });
        });
}

void NSLibraryListView::selectRowOnly(int row)
{
    m_selectingForMenu = true;
    if (row < 0)
        m_table->clearSelection();
    else
        m_table->selectionModel()->select(m_model->index(row), QItemSelectionModel::ClearAndSelect);
    m_selectingForMenu = false;
}

void NSLibraryListView::rightMouseDown(const QPoint &position)
{
    const QModelIndex clicked = m_table->indexAt(position);
    const int row = clicked.isValid() ? clicked.row() : -1;
    const QPoint global = m_table->viewport()->mapToGlobal(position);
    if (row >= 0 && row == selectedRow()) {
        const bool sameEntry = !m_model->isServerList()
                               || NSAppData::integerOfCatalogueValue(m_model->recordAtRow(row).value(QStringLiteral("id")))
                                      == gameDescriptionView()->appID();
        if (sameEntry) {
            openMenuAt(global);
            return;
        }
    }
    selectRowOnly(row);
    QPointer<NSLibraryListView> self = this;
    showSelectedAppWithBlockInTheEnd([self, global] {
        if (self)
            self->openMenuAt(global);
    });
}

void NSLibraryListView::openMenuAt(const QPoint &globalPosition)
{
    if (m_menu)
        m_menu->popup(globalPosition);
}

void NSLibraryListView::refilterThenReload(const std::function<void()> &beforeReload)
{
    QPointer<NSLibraryListView> self = this;
    appsArray()->loadToArrayAppsFromTab(appsArray()->tabType(), searchText(), [self, beforeReload] {
        if (beforeReload)
            beforeReload();
        if (!self)
            return;
        self->reloadTableContents();
        self->setTableMenuHasLocalAppsMenu();
    });
}

void NSLibraryListView::organizeByNothing(int)
{
    appsArray()->disableLocalAppsArrayAutoOrder();
    setTableMenuHasLocalAppsMenu();
}

void NSLibraryListView::organizeByName(int tag)
{
    QPointer<NSLibraryListView> self = this;
    appsArray()->reorderLocalAppsArrayBy(NSAppsArray::OrderByName, tag == 1, [self] {
        if (self)
            self->refilterThenReload({});
    });
}

void NSLibraryListView::organizeBySize(int tag)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->setSubtitle(MGLocalized("Please wait..."), ProgressPrioritySortBySize);
    showProgressMessage(MGLocalized("Calculating apps size"), ProgressPrioritySortBySize);
    QPointer<NSLibraryListView> self = this;
    appsArray()->reorderLocalAppsArrayBy(NSAppsArray::OrderBySize, tag == 1, [self] {
        if (!self)
            return;
        self->refilterThenReload([] {
            closeProgress(ProgressPrioritySortBySize);
            if (NSProgressView *panel = NSProgressView::sharedInstance())
                panel->setSubtitle(QString(), ProgressPrioritySortBySize);
        });
    });
}

void NSLibraryListView::reorderRow(int from, int to)
{
    NSAppsArray *model = appsArray();
    model->moveLocalPortAtIndex(from, to);
    QPointer<NSLibraryListView> self = this;
    model->loadLocalAppsBlock([self, model] {
        if (!self)
            return;
        model->loadToArrayAppsFromTab(NSAppsArray::TabLocal, QString(), [self] {
            if (self)
                self->reloadTableContents();
        });
    });
}

bool NSLibraryListView::acceptsFileDrag(const QMimeData *data) const
{
    return data && data->hasUrls() && appsArray() && appsArray()->tabType() == NSAppsArray::TabLocal;
}

bool NSLibraryListView::takeFileDrop(const QMimeData *data)
{
    if (!acceptsFileDrag(data))
        return false;
    for (const QUrl &url : data->urls()) {
        // Only files of this computer; an address is no file to add.
        if (url.isLocalFile())
            controller()->addFileToLocalAppsList(url.toLocalFile());
    }
    return true;
}

void NSLibraryListView::answerFileDrag(QDragMoveEvent *event) const
{
    if (acceptsFileDrag(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NSLibraryListView::answerFileDrop(QDropEvent *event)
{
    if (takeFileDrop(event->mimeData())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

bool NSLibraryListView::eventFilter(QObject *watched, QEvent *event)
{
    // Files from the file manager are the view's; row drags are the table's.
    if (watched == m_table->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                answerFileDrag(drag);
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                answerFileDrop(drop);
                return true;
            }
        }
    }
    return NSLibraryViewBase::eventFilter(watched, event);
}

void NSLibraryListView::dragEnterEvent(QDragEnterEvent *event)
{
    answerFileDrag(event);
}

void NSLibraryListView::dragMoveEvent(QDragMoveEvent *event)
{
    answerFileDrag(event);
}

void NSLibraryListView::dropEvent(QDropEvent *event)
{
    answerFileDrop(event);
}
