#pragma once

#include "library/NSLibraryViewBase.h"
#include "library/NSPageSelector.h"
#include "server/NSGoogleAnalytics.h"

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSet>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class DispatchQueue;
class LibraryIconLoader;
class NSColoredButton;
class NSLibraryGridItem;
class QSlider;
class QVBoxLayout;

// The grid layout: the entries as tiles on shelves, one page at a time, with
// a bar of page numbers and a slider that scales the tiles. A page holds as
// many tiles as fit the grid at the scale; only the page's tiles exist.
// Choosing a tile turns the library tab to the grid's own port page, whose
// back button returns to the tiles.
class NSLibraryGridView : public NSLibraryViewBase, public NSPageSelectorDelegate
{
    Q_OBJECT

public:
    static inline const QString iconsScaleKey = QStringLiteral("Collection View Icons Scale");
    static inline const QString collectionViewUpdate = QStringLiteral("CollectionViewUpdate");
    static constexpr int TileWidth = 191;
    static constexpr int TileHeight = 240;
    static constexpr int ShelfWidth = 570;
    static constexpr int SliderRange = 100;

    NSLibraryGridView(NSLibraryTabView *controller, NSColoredButton *bottomButton, QWidget *parent = nullptr);
    ~NSLibraryGridView() override;

    void start() override;
    bool isGridView() const override { return true; }
    void reloadTableContents() override;
    void reloadTableWithType(qint64 type) override;
    void showInformationAboutGame(const std::shared_ptr<NSAppData> &entry) override;
    void showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                       const std::function<void()> &blockInTheEnd) override;
    void showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                        const std::function<void()> &blockInTheEnd) override;
    // Each tile shows its own menu.
    void refreshRightClickMenu() override {}
    void reloadPortAtPath(const QString &path) override;
    void backToList() override;
    void setAppsArray(NSAppsArray *model) override;

    // The tab item that shows the grid's port page.
    QWidget *descriptionPage() const { return m_descriptionPage; }
    // Where a failed layout of the tiles and the fetches of its tiles' entries
    // are told; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }
    const NSGoogleAnalytics &analytics() const { return m_analytics; }
    // A trailer playing on the port page stops.
    void stopTrailer();

    void selectedPage(quint64 page) override;
    quint64 countVisibleItems() const;
    // The height a page is laid out for: the tiles' area, and the progress
    // panel's while it is shown, so a page keeps its size while it is.
    double gridHeight() const;
    bool safeUpdateContent();
    void safeUpdateContentAndPageSelector();
    // The items a page holds in an area of that size at the scale.
    static quint64 itemsPerPage(double width, double height, double scale);
    static QSize tileSizeForScale(double scale);
    // The number of pages for that many items at that many a page.
    static quint64 numberOfPagesForItems(quint64 items, quint64 perPage);

    void selectReducingScale(int sliderValue);
    // A pinch: the scale shrinks by the magnification, kept between 1 and 2.
    void magnifyWithEvent(double magnification);
    void updateViewWithReducingScale(double scale);
    double reducingScale() const { return m_reducingScale; }
    // The scale a start reads from the user defaults.
    static double storedReducingScale();

    void drawCollectionViewDockLoadingImage();
    void drawCollectionViewDock();
    void forceReloadTableContents();

    QVariantList contentArray() const { return m_contentArray; }
    quint64 contentIndex() const { return m_contentIndex; }
    NSPageSelector *pageSelector() const { return m_pageSelector; }
    QSlider *scaleSlider() const { return m_scaleSlider; }
    // The tiles of the page shown, in order.
    QList<NSLibraryGridItem *> tiles() const { return m_tiles; }
    QWidget *collectionView() const { return m_collectionView; }
    // The part of the tiles' area that is on screen, in its coordinates.
    QRect visibleRect() const;
    QImage bgImage() const { return m_bgImage; }

    // Sticker images, loaded once; any thread.
    QImage freeStickerIcon();
    QImage updatedStickerIcon();
    QImage newStickerIcon();
    QImage warningIcon();
    QImage dlcLightIcon();
    QImage nativeLightIcon();
    QImage vipLightIcon();

    // Where the tiles take their catalogue icons from.
    LibraryIconLoader &iconLoader() const { return *m_iconLoader; }
    DispatchQueue &threadItemLoadDescription() const { return *m_threadItemLoadDescription; }
    DispatchQueue &threadItemLoadImage() const { return *m_threadItemLoadImage; }
    // Whether the icons of the catalogue entries on the pages before and
    // after the one shown are being decoded ahead now, by the icon loader
    // from the icon cache on disk (never fetched), so that a switch to
    // either page shows its icons at once.
    bool isDecodingIconsAhead() const;

    // The theme's images and properties live above the library; the shell
    // registers how to read them. Without, no shelves and default colours.
    using ThemeImageReader = std::function<QImage(const QString &fileName)>;
    using ThemePropertiesReader = std::function<QVariantMap()>;
    static void setThemeResources(ThemeImageReader images, ThemePropertiesReader properties);
    static QVariantMap themeProperties();

protected:
    // The grid's port page is made when an entry's page is first opened.
    void placeDescriptionView(NSDescriptionView *page) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    enum class EntriesChange { Inserted, Removed, Changed };
    // The model's rows changed: the tiles follow on the page shown, which
    // stays unless it no longer has entries.
    void followEntries(EntriesChange change, int first, int count);
    // Whether the library tab shows its entries in the grid.
    bool isInUse() const;
    QImage stickerNamed(QImage &slot, const char *fileName);
    void setSliderFromScale(double scale);
    void layOutTiles(const QVariantList &page);
    void postCollectionViewUpdate();
    void decodeIconsOfNeighbourPages();
    void answerFileDrag(QDragMoveEvent *event) const;

    NSLibraryTabView *m_controller;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    QWidget *m_descriptionPage;
    QVBoxLayout *m_pageLayout = nullptr;
    QWidget *m_collectionView;
    NSPageSelector *m_pageSelector;
    QSlider *m_scaleSlider;
    QList<NSLibraryGridItem *> m_tiles;
    QVariantList m_contentArray;
    quint64 m_contentIndex = 0;
    double m_reducingScale = 1;
    QImage m_bgImage;
    // The theme's shelf picture and the scale that m_bgImage was made from.
    QImage m_dockSource;
    std::optional<double> m_dockScale;
    QMutex m_stickerMutex;
    QImage m_freeStickerIcon;
    QImage m_updatedStickerIcon;
    QImage m_newStickerIcon;
    QImage m_warningIcon;
    QImage m_dlcLightIcon;
    QImage m_nativeLightIcon;
    QImage m_vipLightIcon;
    LibraryIconLoader *m_iconLoader;
    std::unique_ptr<DispatchQueue> m_threadItemLoadDescription;
    std::unique_ptr<DispatchQueue> m_threadItemLoadImage;
};
