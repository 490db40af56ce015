#include "library/NSLibraryGridView.h"

#include "library/LibraryIconLoader.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/QRXAlert.h"
#include "platform/RegisteredHook.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSMGWebView.h"
#include "widgets/NSProgressView.h"
#include "widgets/NSSegmentedControl.h"
#include "widgets/NSUtilities.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace {

RegisteredHook<QImage(const QString &fileName)> themeImages{"NSLibraryGridView::setThemeResources (images)"};
RegisteredHook<QVariantMap()> themePropertiesHook{"NSLibraryGridView::setThemeResources (properties)"};

// The catalogue id of a catalogue record, the key of its icon decoded
// ahead; empty for a local port (its icon is in its bundle) or the custom
// port tile.
QString catalogueKey(const QVariant &object)
{
    if (object.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap record = object.toMap();
    if (record.value(NSAppsArray::pathKey).typeId() == QMetaType::QString)
        return {};
    return record.value(QStringLiteral("id")).toString();
}

} // namespace

void NSLibraryGridView::setThemeResources(ThemeImageReader images, ThemePropertiesReader properties)
{
    themeImages.set(std::move(images));
    themePropertiesHook.set(std::move(properties));
}

QVariantMap NSLibraryGridView::themeProperties()
{
    const auto properties = themePropertiesHook.get();
    return properties ? (*properties)() : QVariantMap();
}

NSLibraryGridView::NSLibraryGridView(NSLibraryTabView *controller, NSColoredButton *bottomButton, QWidget *parent)
    : NSLibraryViewBase(controller, parent)
    , m_controller(controller)
    , m_descriptionPage(new QWidget)
    , m_collectionView(new QWidget(this))
    , m_pageSelector(new NSPageSelector(this))
    , m_scaleSlider(new QSlider(Qt::Horizontal, this))
    , m_iconLoader(new LibraryIconLoader(controller->catalogueClient(), this))
    , m_threadItemLoadDescription(std::make_unique<DispatchQueue>(
          DispatchQueue::queueLabel(QStringLiteral("gridViewItemLoadDescriptionOnClick")), DispatchQueue::PriorityNormal))
    // The custom port tile's picture, read from the program's resources.
    , m_threadItemLoadImage(std::make_unique<DispatchQueue>(
          DispatchQueue::queueLabel(QStringLiteral("gridViewItemLoadImage")), DispatchQueue::PriorityBackground))
{
    m_reducingScale = storedReducingScale();
    m_scaleSlider->setRange(0, SliderRange);
    m_scaleSlider->setFixedWidth(160);
    setSliderFromScale(m_reducingScale);
    connect(m_scaleSlider, &QSlider::valueChanged, this, &NSLibraryGridView::selectReducingScale);
    m_pageSelector->setDelegate(this);
    m_collectionView->setAutoFillBackground(true);
    m_collectionView->setMinimumSize(TileWidth / 2, TileHeight / 2);
    m_collectionView->installEventFilter(this);
    m_collectionView->setAttribute(Qt::WA_AcceptTouchEvents);
    m_collectionView->grabGesture(Qt::PinchGesture);
    setAcceptDrops(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(headerLayout());
    layout->addWidget(m_collectionView, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_scaleSlider);
    bottom->addWidget(m_pageSelector, 1);
    bottomButton->hide();
    bottom->addWidget(bottomButton);
    layout->addLayout(bottom);

    auto *pageLayout = new QVBoxLayout(m_descriptionPage);
    auto *back = new QPushButton(MGLocalized("Back"), m_descriptionPage);
    connect(back, &QPushButton::clicked, this, &NSLibraryGridView::backToList);
    auto *top = new QHBoxLayout;
    top->addWidget(back);
    top->addStretch(1);
    pageLayout->addLayout(top);
    m_pageLayout = pageLayout;

    drawCollectionViewDockLoadingImage();
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, this,
                                                       [this](const QVariant &) { drawCollectionViewDockLoadingImage(); });
}

NSLibraryGridView::~NSLibraryGridView()
{
    // The tiles' queued work reads the grid: it ends before the grid does.
    m_threadItemLoadImage.reset();
    m_threadItemLoadDescription.reset();
}

void NSLibraryGridView::start()
{
    localServerSwitch()->setSelectedSegment(int(appsArray()->tabType()));
    reloadTableContents();
}

void NSLibraryGridView::placeDescriptionView(NSDescriptionView *page)
{
    m_pageLayout->addWidget(page, 1);
    page->setLibraryView(this);
}

void NSLibraryGridView::backToList()
{
    stopTrailer();
    m_controller->selectTabViewItemAtIndex(NSLibraryTabView::GridItem);
    // A page never made shows nothing to empty.
    if (hasDescriptionView())
        gameDescriptionView()->setAppData(nullptr, [] {});
}

void NSLibraryGridView::stopTrailer()
{
    // The embedded player empties, so its sound stops with the page.
    if (hasDescriptionView())
        gameDescriptionView()->myCollectionTrailerView()->loadEmptyPage();
}

void NSLibraryGridView::showInformationAboutGame(const std::shared_ptr<NSAppData> &entry)
{
    if (!entry || !entry->isValid()) {
        backToList();
        return;
    }
    if (isShowingServerList())
        showInformationAboutServerGame(entry, [] {});
    else
        showInformationAboutLocalGame(entry, [] {});
}

void NSLibraryGridView::showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                                      const std::function<void()> &blockInTheEnd)
{
    QPointer<NSLibraryTabView> controller = m_controller;
    gameDescriptionView()->setAppData(entry, [controller, blockInTheEnd] {
        closeDescriptionProgress();
        if (controller)
            controller->selectTabViewItemAtIndex(NSLibraryTabView::GridDescriptionItem);
        if (blockInTheEnd)
            blockInTheEnd();
    });
}

void NSLibraryGridView::showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                                       const std::function<void()> &blockInTheEnd)
{
    showInformationAboutLocalGame(entry, blockInTheEnd);
}

QSize NSLibraryGridView::tileSizeForScale(double scale)
{
    return QSize(int(std::floor(TileWidth / scale)), int(std::floor(TileHeight / scale)));
}

quint64 NSLibraryGridView::itemsPerPage(double width, double height, double scale)
{
    const QSize tile = tileSizeForScale(scale);
    if (tile.width() <= 0 || tile.height() <= 0 || width <= 0 || height <= 0)
        return 0;
    const auto rows = quint64(height / tile.height());
    const auto columns = quint64(width / tile.width());
    return rows * columns;
}

quint64 NSLibraryGridView::numberOfPagesForItems(quint64 items, quint64 perPage)
{
    if (items == 0 || perPage == 0)
        return 1;
    return (items - 1) / perPage + 1;
}

double NSLibraryGridView::gridHeight() const
{
    double height = m_collectionView->height();
    if (NSProgressView *panel = NSProgressView::sharedInstance(); panel && panel->isVisible()
                                                                  && panel->window() == window())
        height += panel->height();
    return height;
}

quint64 NSLibraryGridView::countVisibleItems() const
{
    return itemsPerPage(m_collectionView->width(), gridHeight(), m_reducingScale);
}

QRect NSLibraryGridView::visibleRect() const
{
    return m_collectionView->visibleRegion().boundingRect();
}

void NSLibraryGridView::safeUpdateContentAndPageSelector()
{
    const quint64 pages = numberOfPagesForItems(quint64(m_contentArray.size()), countVisibleItems());
    if (m_pageSelector->reloadPagesSelectorWidthForNumberOfPages(pages))
        safeUpdateContent();
}

bool NSLibraryGridView::safeUpdateContent()
{
    try {
        const quint64 count = quint64(m_contentArray.size());
        const quint64 start = std::min(m_contentIndex, count);
        const quint64 length = std::min(countVisibleItems(), count - start);
        layOutTiles(m_contentArray.mid(qsizetype(start), qsizetype(length)));
        m_collectionView->update();
        return true;
    } catch (const std::exception &exception) {
        const bool range = dynamic_cast<const std::out_of_range *>(&exception) != nullptr;
        m_analytics.sendErrorDuringAction(
            QStringLiteral("Grid View (%1): %2")
                .arg(range ? QStringLiteral("NSRangeException") : QStringLiteral("NSGenericException"),
                     QString::fromLocal8Bit(exception.what())),
            QStringLiteral("App -> Grid view exception"));
        QRXAlert::showAlertOfType(
            2, range ? MGLocalized("An unexpected NSRangeException occurred. Please, contact us by mail and inform us "
                                   "which action caused that error. We are trying to fix it, but we still couldn't "
                                   "find its source.")
                     : QString::fromLocal8Bit(exception.what()));
        return false;
    }
}

void NSLibraryGridView::layOutTiles(const QVariantList &page)
{
    while (m_tiles.size() > page.size())
        delete m_tiles.takeLast();
    while (m_tiles.size() < page.size()) {
        auto *tile = new NSLibraryGridItem(this, m_collectionView);
        m_tiles.append(tile);
    }
    const QSize tile = tileSizeForScale(m_reducingScale);
    const int columns = std::max(1, m_collectionView->width() / std::max(1, tile.width()));
    for (int index = 0; index < page.size(); ++index) {
        NSLibraryGridItem *item = m_tiles.at(index);
        item->setGeometry((index % columns) * tile.width(), (index / columns) * tile.height(), tile.width(),
                          tile.height());
        // The same entry in the same place keeps its icon.
        if (item->representedObject() != page.at(index))
            item->setRepresentedObject(page.at(index));
        item->show();
    }
}

void NSLibraryGridView::reloadPortAtPath(const QString &path)
{
    // A tile keeps its icon while its record stays the same: the port's
    // tiles are given their record anew, and load what the bundle holds now.
    bool reloaded = false;
    for (NSLibraryGridItem *tile : std::as_const(m_tiles)) {
        if (tile->representedDictionary().value(NSAppsArray::pathKey).toString() == path) {
            tile->setRepresentedObject(tile->representedObject());
            reloaded = true;
        }
    }
    if (reloaded)
        postCollectionViewUpdate();
}

void NSLibraryGridView::setAppsArray(NSAppsArray *model)
{
    if (NSAppsArray *before = appsArray())
        disconnect(before, nullptr, this, nullptr);
    NSLibraryViewBase::setAppsArray(model);
    if (!model)
        return;
    connect(model, &NSAppsArray::entriesInserted, this,
            [this](int first, int count) { followEntries(EntriesChange::Inserted, first, count); });
    connect(model, &NSAppsArray::entriesRemoved, this,
            [this](int first, int count) { followEntries(EntriesChange::Removed, first, count); });
    connect(model, &NSAppsArray::entriesChanged, this,
            [this](int first, int count) { followEntries(EntriesChange::Changed, first, count); });
    connect(model, &NSAppsArray::entriesReset, this, [this] {
        if (isInUse())
            reloadTableContents();
    });
}

bool NSLibraryGridView::isInUse() const
{
    // The classic list in use, the grid takes the list anew when it starts.
    // The tab's page tells, not the user defaults: they may wait for the disk.
    if (m_controller
        && (m_controller->libraryGridView() != this
            || m_controller->currentIndex() == NSLibraryTabView::ClassicLayoutItem))
        return false;
    // Emptied for the other list, which is on its way, the grid takes no
    // change of the list it left.
    const bool serverShown = appsArray()->tabType() == NSAppsArray::TabServer;
    return (localServerSwitch()->selectedSegment() == NSAppsArray::TabServer) == serverShown;
}

void NSLibraryGridView::followEntries(EntriesChange change, int first, int count)
{
    if (!isInUse())
        return;
    const QVariantList entries = appsArray()->array();
    // The custom port tile leads the server list.
    const qsizetype offset = isShowingServerList() ? 1 : 0;
    const qsizetype before = m_contentArray.size() - offset;
    const qsizetype after = change == EntriesChange::Inserted ? before + count
                            : change == EntriesChange::Removed ? before - count
                                                                : before;
    const qsizetype end = first + (change == EntriesChange::Inserted ? 0 : count);
    // Tiles that don't add up to the model's rows (the grid never took this
    // list) take the list whole.
    if (before < 0 || entries.size() != after || first < 0 || count <= 0 || end > before) {
        reloadTableContents();
        return;
    }
    switch (change) {
    case EntriesChange::Inserted:
        for (int row = first; row < first + count; ++row)
            m_contentArray.insert(offset + row, entries.at(row));
        break;
    case EntriesChange::Removed:
        m_contentArray.remove(offset + first, count);
        break;
    case EntriesChange::Changed:
        for (int row = first; row < first + count; ++row)
            m_contentArray[offset + row] = entries.at(row);
        break;
    }
    const quint64 perPage = countVisibleItems();
    const quint64 pages = numberOfPagesForItems(quint64(m_contentArray.size()), perPage);
    if (perPage > 0 && m_contentIndex >= pages * perPage) {
        m_contentIndex = (pages - 1) * perPage;
        m_pageSelector->setSelectedPage(pages);
    }
    m_pageSelector->reloadPagesSelectorWidthForNumberOfPages(pages);
    // Only tiles given another record load anew; the others keep their icons.
    if (safeUpdateContent())
        postCollectionViewUpdate();
}

void NSLibraryGridView::postCollectionViewUpdate()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(collectionViewUpdate,
                                                                QVariant::fromValue<QObject *>(this));
    // The tiles have taken what was decoded for them; now the pages around.
    decodeIconsOfNeighbourPages();
}

bool NSLibraryGridView::isDecodingIconsAhead() const
{
    return m_iconLoader->isDecodingAhead();
}

void NSLibraryGridView::decodeIconsOfNeighbourPages()
{
    const auto perPage = qsizetype(countVisibleItems());
    if (perPage <= 0)
        return;
    const auto shown = qsizetype(std::min<quint64>(m_contentIndex, quint64(m_contentArray.size())));
    // The next page first: pages are mostly turned forward.
    QList<QVariant> wanted;
    for (const qsizetype first : {shown + perPage, shown - perPage}) {
        const qsizetype end = std::min(first + perPage, m_contentArray.size());
        for (qsizetype index = std::max<qsizetype>(first, 0); index < end; ++index) {
            if (!catalogueKey(m_contentArray.at(index)).isEmpty())
                wanted.append(m_contentArray.at(index).toMap().value(QStringLiteral("id")));
        }
    }
    m_iconLoader->decodeAhead(wanted);
}

void NSLibraryGridView::selectedPage(quint64 page)
{
    m_contentIndex = (page > 0 ? page - 1 : 0) * countVisibleItems();
    if (safeUpdateContent())
        postCollectionViewUpdate();
}

void NSLibraryGridView::reloadTableContents()
{
    QVariantList content;
    if (isShowingServerList())
        content.append(MGLocalized("New Custom Port"));
    if (appsArray())
        content.append(appsArray()->array());
    m_contentArray = content;
    m_contentIndex = 0;
    m_pageSelector->setSelectedPage(1);
    safeUpdateContentAndPageSelector();
    QPointer<NSLibraryGridView> self = this;
    DispatchQueue::dispatchBlockInMainQueue([self] {
        if (!self || !self->safeUpdateContent())
            return;
        self->postCollectionViewUpdate();
        self->drawCollectionViewDock();
    });
}

void NSLibraryGridView::forceReloadTableContents()
{
    m_contentArray.clear();
    if (isShowingServerList())
        m_contentArray.append(MGLocalized("New Custom Port"));
    m_contentIndex = 0;
    m_pageSelector->reloadPagesSelectorWidthForNumberOfPages(1);
    QPointer<NSLibraryGridView> self = this;
    DispatchQueue::runThreadSafeBlock([self] {
        if (self && self->safeUpdateContent())
            self->reloadTableContents();
    });
}

void NSLibraryGridView::reloadTableWithType(qint64 type)
{
    m_contentArray.clear();
    m_contentIndex = 0;
    m_pageSelector->reloadPagesSelectorWidthForNumberOfPages(1);
    safeUpdateContent();
    // Neither load blocks: the local list's first scan and the catalogue
    // fetch run in the background.
    if (type == NSAppsArray::TabLocal)
        m_controller->loadLocalApps();
    else
        m_controller->loadServerApps();
}

double NSLibraryGridView::storedReducingScale()
{
    const double stored = UserDefaults::doubleForKey(iconsScaleKey, 0);
    return stored < 1 ? 1 : stored;
}

void NSLibraryGridView::setSliderFromScale(double scale)
{
    const QSignalBlocker blocker(m_scaleSlider);
    m_scaleSlider->setValue(int(std::lround((m_scaleSlider->maximum() - m_scaleSlider->minimum()) * (2 - scale))));
}

void NSLibraryGridView::selectReducingScale(int sliderValue)
{
    const int range = m_scaleSlider->maximum() - m_scaleSlider->minimum();
    if (range <= 0)
        return;
    updateViewWithReducingScale(2 - double(sliderValue) / range);
}

void NSLibraryGridView::magnifyWithEvent(double magnification)
{
    const double scale = std::clamp(m_reducingScale - magnification, 1.0, 2.0);
    setSliderFromScale(scale);
    updateViewWithReducingScale(scale);
}

void NSLibraryGridView::updateViewWithReducingScale(double scale)
{
    m_reducingScale = scale < 1 ? 1 : scale;
    UserDefaults::setObject(m_reducingScale, iconsScaleKey);
    drawCollectionViewDockLoadingImage();
    // Tiles of another size are made anew.
    qDeleteAll(m_tiles);
    m_tiles.clear();
    reloadTableContents();
}

void NSLibraryGridView::drawCollectionViewDockLoadingImage()
{
    const auto reader = themeImages.get();
    const QImage dock = reader ? (*reader)(QStringLiteral("dock.png")) : QImage();
    // The theme read again with nothing changed (as the start does for what
    // was made before it could read it) keeps the shelf already scaled.
    if (m_dockScale == m_reducingScale && dock == m_dockSource)
        return;
    m_dockSource = dock;
    m_dockScale = m_reducingScale;
    m_bgImage = dock.isNull() ? QImage()
                              : dock.scaled(int(std::floor(ShelfWidth / m_reducingScale)),
                                            int(std::floor(TileHeight / m_reducingScale)), Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
    drawCollectionViewDock();
}

void NSLibraryGridView::drawCollectionViewDock()
{
    QPalette palette = m_collectionView->palette();
    // A shelf row lines up with the grid's top edge.
    palette.setBrush(QPalette::Window, m_bgImage.isNull() ? QBrush(Qt::transparent)
                                                          : QBrush(QPixmap::fromImage(m_bgImage)));
    m_collectionView->setPalette(palette);
}

QImage NSLibraryGridView::stickerNamed(QImage &slot, const char *fileName)
{
    QMutexLocker locker(&m_stickerMutex);
    if (slot.isNull())
        slot = NSUtilities::applicationImageNamed(QString::fromLatin1(fileName));
    return slot;
}

QImage NSLibraryGridView::freeStickerIcon() { return stickerNamed(m_freeStickerIcon, "free_sticker.png"); }
QImage NSLibraryGridView::updatedStickerIcon() { return stickerNamed(m_updatedStickerIcon, "updated_sticker.png"); }
QImage NSLibraryGridView::newStickerIcon() { return stickerNamed(m_newStickerIcon, "new_sticker.png"); }
QImage NSLibraryGridView::warningIcon() { return stickerNamed(m_warningIcon, "warning_icon.png"); }
QImage NSLibraryGridView::dlcLightIcon() { return stickerNamed(m_dlcLightIcon, "dlc_light.png"); }
QImage NSLibraryGridView::nativeLightIcon() { return stickerNamed(m_nativeLightIcon, "native_light.png"); }
QImage NSLibraryGridView::vipLightIcon() { return stickerNamed(m_vipLightIcon, "vip_light.png"); }

bool NSLibraryGridView::event(QEvent *event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto *gesture = static_cast<QNativeGestureEvent *>(event);
        // Only the pinch's changes count, not its start or end.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            magnifyWithEvent(gesture->value());
            return true;
        }
    }
    return NSLibraryViewBase::event(event);
}

bool NSLibraryGridView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_collectionView) {
        if (event->type() == QEvent::Resize) {
            drawCollectionViewDock();
            safeUpdateContentAndPageSelector();
            // A resize keeps the page's first item; tiles that came on screen load.
            safeUpdateContent();
            postCollectionViewUpdate();
        } else if (event->type() == QEvent::Show) {
            QPointer<NSLibraryGridView> self = this;
            DispatchQueue::dispatchBlockInMainQueue([self] {
                if (self)
                    self->postCollectionViewUpdate();
            });
        }
    }
    return NSLibraryViewBase::eventFilter(watched, event);
}

void NSLibraryGridView::answerFileDrag(QDragMoveEvent *event) const
{
    if (event->mimeData()->hasUrls() && appsArray() && appsArray()->tabType() == NSAppsArray::TabLocal) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void NSLibraryGridView::dragEnterEvent(QDragEnterEvent *event)
{
    answerFileDrag(event);
}

void NSLibraryGridView::dragMoveEvent(QDragMoveEvent *event)
{
    answerFileDrag(event);
}

void NSLibraryGridView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls() || !appsArray() || appsArray()->tabType() != NSAppsArray::TabLocal) {
        event->ignore();
        return;
    }
    for (const QUrl &url : event->mimeData()->urls()) {
        // Only files of this computer; an address is no file to add.
        if (url.isLocalFile())
            m_controller->addFileToLocalAppsList(url.toLocalFile());
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
