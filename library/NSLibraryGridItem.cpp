#include "library/NSLibraryGridItem.h"

#include "library/CatalogueEntriesBuffer.h"
#include "library/LibraryIconLoader.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryViewBase.h"
#include "installation/WrapperCreation.h"
#include "model/NSPortDataLoader.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/QRXAlert.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "widgets/NSColorHex.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSUtilities.h"
#include "widgets/ThemeColorKeys.h"
#include "widgets/ThemeTextColors.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconSide = 128;
constexpr double kNameFontSize = 13;
constexpr double kPlayButtonFontSize = 56;
constexpr int kStickerSide = 40;

bool flag(const QVariantMap &record, const QString &key)
{
    const QVariant value = record.value(key);
    return value.isValid() && value.toBool();
}

QLabel *newStickerView(QWidget *parent)
{
    auto *view = new QLabel(parent);
    view->setScaledContents(true);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    view->hide();
    return view;
}

void showSticker(QLabel *view, const QImage &image)
{
    if (image.isNull())
        return;
    view->setPixmap(QPixmap::fromImage(image));
    view->show();
}

} // namespace

NSLibraryGridItem::NSLibraryGridItem(NSLibraryGridView *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
    , m_itemNameField(new QLabel(this))
    , m_itemImageView(new QLabel(this))
    , m_itemActionButton(new QPushButton(this))
    , m_itemNewImageView(newStickerView(this))
    , m_itemFreeImageView(newStickerView(this))
    , m_itemDLCorNativeImageView(newStickerView(this))
    , m_spinningLoader(new QProgressBar(this))
{
    setMouseTracking(true);
    m_itemNameField->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_itemNameField->setWordWrap(true);
    m_itemNameField->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_itemImageView->setAlignment(Qt::AlignCenter);
    m_itemImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_itemActionButton->setFlat(true);
    m_itemActionButton->setFocusPolicy(Qt::NoFocus);
    m_itemActionButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_itemActionButton->setContextMenuPolicy(Qt::NoContextMenu);
    m_spinningLoader->setRange(0, 0);
    m_spinningLoader->setTextVisible(false);
    m_spinningLoader->setFixedSize(48, 6);
    m_spinningLoader->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_itemActionButton, &QPushButton::clicked, this, &NSLibraryGridItem::pressGameAction);
    // The button is under the stickers and the name; it takes the clicks.
    m_itemActionButton->lower();

    NSNotificationCenter *center = NSNotificationCenter::defaultCenter();
    center->addObserver(UpdateThemeComponents, this, [this](const QVariant &) { updateGridItemTextColor(); });
    center->addObserver(NSLibraryGridView::collectionViewUpdate, this, [this](const QVariant &object) {
        if (object.value<QObject *>() == m_grid)
            loadImageData();
    });
    connect(&grid->iconLoader(), &LibraryIconLoader::iconReady, this, &NSLibraryGridItem::takeLoadedIcon);
}

NSLibraryGridItem::~NSLibraryGridItem() = default;

void NSLibraryGridItem::setRepresentedObject(const QVariant &object)
{
    m_representedObject = object;
    ++m_generation;
    m_awaitedIcon.clear();
    updateUI();
}

QVariantMap NSLibraryGridItem::representedDictionary() const
{
    return isRecord() ? m_representedObject.toMap() : QVariantMap();
}

bool NSLibraryGridItem::isRecord() const
{
    return m_representedObject.typeId() == QMetaType::QVariantMap;
}

bool NSLibraryGridItem::isServerList() const
{
    return m_grid->appsArray() && m_grid->appsArray()->tabType() == NSAppsArray::TabServer;
}

NSLibraryTabView *NSLibraryGridItem::libraryTabView() const
{
    return m_grid->libraryTabView();
}

double NSLibraryGridItem::reducingScale() const
{
    const double scale = m_grid->reducingScale();
    return scale == 0 ? 1 : scale;
}

void NSLibraryGridItem::updateUI()
{
    if (!m_representedObject.isValid())
        return;
    m_spinningLoader->show();
    updateGridItemTextColor();
    if (isRecord()) {
        const QVariantMap record = m_representedObject.toMap();
        const QString name = record.contains(NSAppsArray::serverNameKey)
                                 ? record.value(NSAppsArray::serverNameKey).toString()
                                 : record.value(NSAppsArray::nameKey).toString();
        m_itemNameField->setText(name.isEmpty() ? NSLibraryViewBase::noNamePlaceholder() : name);
        resizeFontOnReducingScale();
        reloadTrackingArea();
    } else {
        m_itemNameField->setText(m_representedObject.toString());
        resizeFontOnReducingScale();
    }
    for (QLabel *sticker : {m_itemNewImageView, m_itemFreeImageView, m_itemDLCorNativeImageView}) {
        sticker->hide();
        sticker->clear();
    }
    // The previous entry's icon goes with it: only what is shown is held.
    m_icon = QImage();
    m_itemImageView->clear();
    m_isLoadingImage = false;
    layOutViews();
}

void NSLibraryGridItem::updateGridItemTextColor()
{
    const QVariantMap theme = NSLibraryGridView::themeProperties();
    const QColor color = NSColorHex::colorFromValue(theme.value(ThemeColorKeys::gridTextColorKey));
    // The names lie on the theme's shelves: a colour that would vanish there
    // gives way to one that reads.
    const QColor shown =
        ThemeTextColors::legibleOn(color.isValid() ? color : QColor(Qt::white), ThemeTextColors::themeBackground(theme));
    // Each new entry asks again; a label given its own palette anew lays out anew.
    if (m_itemNameField->palette().color(QPalette::WindowText) == shown)
        return;
    QPalette palette = m_itemNameField->palette();
    palette.setColor(QPalette::WindowText, shown);
    m_itemNameField->setPalette(palette);
}

void NSLibraryGridItem::resizeFontOnReducingScale()
{
    QFont font = m_itemNameField->font();
    const double size = kNameFontSize / std::pow(reducingScale(), 1.25);
    if (qFuzzyCompare(font.pointSizeF(), size))
        return;
    font.setPointSizeF(size);
    m_itemNameField->setFont(font);
}

void NSLibraryGridItem::resizeImageOnReducingScale()
{
    if (m_icon.isNull())
        return;
    const int side = int(kIconSide / reducingScale());
    m_itemImageView->setPixmap(
        QPixmap::fromImage(m_icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_itemImageView->setFixedSize(side, side);
    layOutViews();
}

void NSLibraryGridItem::reloadTrackingArea()
{
    removePlayButton();
}

QPoint NSLibraryGridItem::topLeftPoint() const
{
    return geometry().topLeft();
}

QPoint NSLibraryGridItem::topRightPoint() const
{
    return QPoint(x() + width(), y());
}

QPoint NSLibraryGridItem::bottomLeftPoint() const
{
    return QPoint(x(), y() + height());
}

QPoint NSLibraryGridItem::bottomRightPoint() const
{
    return QPoint(x() + width(), y() + height());
}

bool NSLibraryGridItem::isOnScreen() const
{
    const QRect visible = m_grid->visibleRect();
    if (visible.isEmpty())
        return false;
    // The far corners lie just outside a rectangle that holds the tile.
    const QRect closed = visible.adjusted(0, 0, 1, 1);
    for (const QPoint &corner : {topLeftPoint(), topRightPoint(), bottomLeftPoint(), bottomRightPoint()})
        if (closed.contains(corner))
            return true;
    return false;
}

void NSLibraryGridItem::loadImageData()
{
    resizeFontOnReducingScale();
    resizeImageOnReducingScale();
    reloadTrackingArea();
    if (m_isLoadingImage || !m_representedObject.isValid())
        return;
    const QVariantMap record = representedDictionary();
    if (isRecord() && record.value(NSAppsArray::pathKey).typeId() == QMetaType::QString) {
        m_isLoadingImage = true;
        const QString path = record.value(NSAppsArray::pathKey).toString();
        const bool missing = !QFileInfo::exists(path);
        QImage icon;
        if (!missing)
            icon = path.endsWith(QStringLiteral(".boxer")) ? NSImageOthers::applicationGenericIcon()
                                                           : NSPortDataLoader::getIconImageAtPort(path);
        if (missing)
            showSticker(m_itemFreeImageView, m_grid->warningIcon());
        showIcon(icon);
        stopSpinner();
        return;
    }
    if (!isOnScreen())
        return;
    m_isLoadingImage = true;
    if (!isRecord()) {
        QPointer<NSLibraryGridItem> self = this;
        const quint64 generation = m_generation;
        m_grid->threadItemLoadImage().async([self, generation] {
            Fetched fetched;
            fetched.icon = NSUtilities::applicationImageNamed(QStringLiteral("create_wrapper.png"));
            DispatchQueue::dispatchBlockInMainQueue([self, fetched, generation] {
                // A tile given another entry meanwhile shows nothing of this one.
                if (self && self->m_generation == generation)
                    self->showFetched(fetched);
            });
        });
        return;
    }
    Fetched fetched = stickersOfRecord(m_grid, record);
    const QVariant appID = record.value(QStringLiteral("id"));
    // An icon held (fetched before, or decoded ahead) shows at once.
    fetched.icon = m_grid->iconLoader().iconForEntry(appID, iconAddressForRecord(record));
    if (fetched.icon.isNull())
        m_awaitedIcon = LibraryIconLoader::keyForEntry(appID);
    showFetched(fetched);
    // Until the icon comes the tile waits for it, and asks no more.
    if (fetched.icon.isNull())
        m_isLoadingImage = true;
}

void NSLibraryGridItem::takeLoadedIcon(const QString &key, const QImage &icon)
{
    if (m_awaitedIcon.isEmpty() || key != m_awaitedIcon)
        return;
    m_awaitedIcon.clear();
    if (icon.isNull()) {
        // The spinner keeps turning; the next update asks again.
        m_isLoadingImage = false;
        return;
    }
    showIcon(icon);
    stopSpinner();
}

QString NSLibraryGridItem::iconAddressForRecord(const QVariantMap &record)
{
    return QStringLiteral("%1wsis/%2/%3/Icon.png")
        .arg(ServiceSettings::catalogueServerURL(),
             QRXString::stringToWebStructure(record.value(QStringLiteral("creator")).toString()),
             QRXString::stringToWebStructure(record.value(QStringLiteral("path")).toString()));
}

NSLibraryGridItem::Fetched NSLibraryGridItem::stickersOfRecord(NSLibraryGridView *grid, const QVariantMap &record)
{
    Fetched fetched;
    if (NSLibraryViewBase::isRecentDate(record.value(QStringLiteral("created"))))
        fetched.newSticker = grid->newStickerIcon();
    else if (NSLibraryViewBase::isRecentDate(record.value(QStringLiteral("updated"))))
        fetched.newSticker = grid->updatedStickerIcon();
    if (flag(record, QStringLiteral("free")))
        fetched.freeSticker = grid->freeStickerIcon();
    if (flag(record, QStringLiteral("vip")))
        fetched.thirdSticker = grid->vipLightIcon();
    else if (NSAppData::integerOfCatalogueValue(record.value(QStringLiteral("dependency"))).value_or(0) != 0)
        fetched.thirdSticker = grid->dlcLightIcon();
    else if (flag(record, QStringLiteral("native")))
        fetched.thirdSticker = grid->nativeLightIcon();
    return fetched;
}

void NSLibraryGridItem::showFetched(const Fetched &fetched)
{
    showSticker(m_itemNewImageView, fetched.newSticker);
    showSticker(m_itemFreeImageView, fetched.freeSticker);
    showSticker(m_itemDLCorNativeImageView, fetched.thirdSticker);
    if (fetched.icon.isNull()) {
        // The spinner keeps turning; the next update tries again.
        m_isLoadingImage = false;
        return;
    }
    showIcon(fetched.icon);
    stopSpinner();
}

void NSLibraryGridItem::showIcon(const QImage &icon)
{
    m_icon = icon;
    if (icon.isNull())
        m_itemImageView->clear();
    resizeImageOnReducingScale();
}

void NSLibraryGridItem::stopSpinner()
{
    m_spinningLoader->hide();
}

void NSLibraryGridItem::layOutViews()
{
    const double scale = reducingScale();
    const int side = int(kIconSide / scale);
    const int top = int(24 / scale);
    m_itemActionButton->setGeometry(rect());
    m_itemImageView->setGeometry((width() - side) / 2, top, side, side);
    m_spinningLoader->move((width() - m_spinningLoader->width()) / 2, top + side / 2);
    m_itemNameField->setGeometry(4, top + side + int(8 / scale), width() - 8, height() - (top + side + int(8 / scale)));
    const int sticker = int(kStickerSide / scale);
    const int left = (width() - side) / 2;
    m_itemNewImageView->setGeometry(left - sticker / 3, top - sticker / 3, sticker, sticker);
    m_itemFreeImageView->setGeometry(left + side - sticker * 2 / 3, top - sticker / 3, sticker, sticker);
    m_itemDLCorNativeImageView->setGeometry(left + side - sticker * 2 / 3, top + side - sticker * 2 / 3, sticker,
                                            sticker);
}

void NSLibraryGridItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutViews();
}

void NSLibraryGridItem::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    mouseEntered();
}

void NSLibraryGridItem::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    mouseExited();
}

void NSLibraryGridItem::mouseEntered()
{
    if (!isRecord())
        return;
    if (!isServerList() && !QFileInfo::exists(representedDictionary().value(NSAppsArray::pathKey).toString()))
        return;
    addPlayButton();
}

void NSLibraryGridItem::mouseExited()
{
    removePlayButton();
}

void NSLibraryGridItem::addPlayButton()
{
    const double k = std::pow(reducingScale(), 1.25);
    if (!m_playButton) {
        m_playButton = new NSColoredButton;
        m_playButton->setFlat(true);
        m_playButton->setFocusPolicy(Qt::NoFocus);
        connect(m_playButton, &QPushButton::clicked, this, &NSLibraryGridItem::installOrRunGame);
    }
    QFont font = m_playButton->font();
    font.setBold(true);
    // A point of the layout is one logical pixel, as on a Mac.
    font.setPixelSize(std::max(1, int(std::lround(kPlayButtonFontSize / k))));
    m_playButton->setFont(font);
    m_playButton->setTextColor(QColor(228, 244, 250));
    m_playButton->setHasShadow(true);
    const QString title = isServerList() ? QStringLiteral("\u2B07\uFE0E") : QStringLiteral("\u25BA");
    m_playButton->setTitle(title);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(title) + 2, metrics.height() + 2);
    m_playButton->setParent(this);
    m_playButton->setGeometry(int(width() - 1.5 * size.width()), height() / 4, size.width(), size.height());
    // Only the arrow itself takes the click, not the blank line box around
    // it: a click anywhere else on the tile opens the entry's page. The title
    // is drawn centred in the button; its shadow lies two pixels off.
    const QRect line((size.width() - metrics.horizontalAdvance(title)) / 2, (size.height() - metrics.height()) / 2,
                     metrics.horizontalAdvance(title), metrics.height());
    const QRect glyph = metrics.tightBoundingRect(title).translated(line.left(), line.top() + metrics.ascent());
    m_playButton->setMask(QRegion(glyph.adjusted(-2, -2, 4, 4).intersected(m_playButton->rect())));
    m_playButton->show();
    m_playButton->raise();
}

void NSLibraryGridItem::removePlayButton()
{
    if (m_playButton && m_playButton->parentWidget()) {
        m_playButton->hide();
        m_playButton->setParent(nullptr);
    }
}

void NSLibraryGridItem::withEntry(std::function<void(const std::shared_ptr<NSAppData> &entry)> block)
{
    const QVariantMap record = representedDictionary();
    const bool server = isServerList();
    QPointer<NSLibraryGridItem> self = this;
    // The entry comes from the catalogue or the bundle: never on the main thread.
    m_grid->threadItemLoadDescription().async([self, record, server, block, entries = m_grid->catalogueEntries(),
                                               analytics = m_grid->analytics()] {
        const std::shared_ptr<NSAppData> entry =
            server ? NSLibraryViewBase::bufferedServerEntry(*entries, record.value(QStringLiteral("id")), analytics)
                   : NSAppData::initLocalAppWithPath(record.value(NSAppsArray::pathKey).toString());
        DispatchQueue::dispatchBlockInMainQueue([self, entry, server, block] {
            if (!self)
                return;
            if (!entry) {
                QRXAlert::showAlertOfType(2, server ? NSMarrowgateClient::catalogueFailureText()
                                                    : NSMarrowgateClient::connectionFailureText());
                return;
            }
            block(entry);
        });
    });
}

void NSLibraryGridItem::installOrRunGame()
{
    if (!isRecord())
        return;
    removePlayButton();
    const bool server = isServerList();
    QPointer<NSDescriptionView> page = m_grid->gameDescriptionView();
    withEntry([page, server](const std::shared_ptr<NSAppData> &entry) {
        if (!page)
            return;
        // The library stays on the grid while the page installs or plays.
        page->setAppData(entry, [page, server] {
            if (!page)
                return;
            if (server)
                page->portPageInstallation().installGameCommand();
            else
                page->playGame(page);
        });
    });
}

void NSLibraryGridItem::pressGameAction()
{
    removePlayButton();
    if (!m_representedObject.isValid())
        return;
    if (!isRecord()) {
        NSDescriptionView *page = m_grid->gameDescriptionView();
        const std::shared_ptr<WrapperCreation> creator = page->portPageInstallation().creator();
        if (!creator)
            return;
        QPointer<NSLibraryTabView> library = libraryTabView();
        creator->createBlankPortWithCompletionHandler([library](bool failed, const QString &wrapperPath) {
            if (!failed && !wrapperPath.isEmpty() && library)
                library->addPort(wrapperPath);
        });
        return;
    }
    NSLibraryViewBase::showDescriptionProgress();
    const QVariantMap record = representedDictionary();
    const bool server = isServerList();
    QPointer<NSLibraryGridView> grid = m_grid;
    m_grid->threadItemLoadDescription().async([grid, record, server, entries = m_grid->catalogueEntries(),
                                               analytics = m_grid->analytics()] {
        std::shared_ptr<NSAppData> entry;
        const QString path = record.value(NSAppsArray::pathKey).toString();
        if (server) {
            const QVariant appID = record.value(QStringLiteral("id"));
            if (appID.isValid() && !entries->entryForID(appID)
                && !NSWebUtilities::isWebsiteAvailable(QUrl(ServiceSettings::catalogueServerURL()).host())) {
                NSLibraryViewBase::closeDescriptionProgress();
                QRXAlert::showAlertOfType(2, NSMarrowgateClient::catalogueFailureText());
                return;
            }
            entry = NSLibraryViewBase::bufferedServerEntry(*entries, appID, analytics);
        } else if (QFileInfo::exists(path)) {
            entry = NSAppData::initLocalAppWithPath(path);
        }
        if (!entry)
            NSLibraryViewBase::closeDescriptionProgress();
        DispatchQueue::dispatchBlockInMainQueue([grid, entry, server, path] {
            if (!grid)
                return;
            if (entry && server)
                grid->showInformationAboutServerGame(entry, {});
            else if (entry)
                grid->showInformationAboutLocalGame(entry, {});
            else if (server)
                QRXAlert::showAlertOfType(2, NSMarrowgateClient::catalogueFailureText());
            else
                grid->gameDescriptionView()->portPageInstallation().askAboutMissingApp(path);
        });
    });
}

void NSLibraryGridItem::contextMenuEvent(QContextMenuEvent *event)
{
    rightMouseDown(event->globalPos());
    event->accept();
}

void NSLibraryGridItem::rightMouseDown(const QPoint &globalPosition)
{
    if (!isRecord())
        return;
    QPointer<NSLibraryGridItem> self = this;
    QPointer<NSDescriptionView> page = m_grid->gameDescriptionView();
    withEntry([self, page, globalPosition](const std::shared_ptr<NSAppData> &entry) {
        if (!page)
            return;
        page->setAppData(entry, [self, page, entry, globalPosition] {
            if (!self || !page)
                return;
            QMenu *menu = page->menuForGame(entry, false);
            if (!menu)
                return;
            menu->setAttribute(Qt::WA_DeleteOnClose);
            self->m_contextMenu = menu;
            menu->popup(globalPosition, menu->actions().value(0));
        });
    });
}
