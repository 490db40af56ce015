#pragma once

#include <QImage>
#include <QPoint>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <memory>

class NSAppData;
class NSColoredButton;
class NSLibraryGridView;
class NSLibraryTabView;
class QLabel;
class QProgressBar;
class QPushButton;

// One tile of the library grid: the icon, the name and up to three stickers of
// an entry, a spinner until the icon is shown, a play or download button while
// the pointer is over it, and the entry's menu on a right click. A catalogue
// icon is asked of the grid's icon loader only while the tile is on screen;
// a tile given another entry lets go of the icon it held.
class NSLibraryGridItem : public QWidget
{
    Q_OBJECT

public:
    explicit NSLibraryGridItem(NSLibraryGridView *grid, QWidget *parent = nullptr);
    ~NSLibraryGridItem() override;

    // A record of the grid's list, or the "New Custom Port" text.
    QVariant representedObject() const { return m_representedObject; }
    void setRepresentedObject(const QVariant &object);
    // The record; empty for the text or no object.
    QVariantMap representedDictionary() const;
    bool isRecord() const;

    void updateUI();
    // Loads the icon when due: a local port's at once, a catalogue entry's
    // while the tile is on screen.
    void loadImageData();
    void updateGridItemTextColor();
    void resizeFontOnReducingScale();
    void resizeImageOnReducingScale();
    void reloadTrackingArea();

    QPoint topLeftPoint() const;
    QPoint topRightPoint() const;
    QPoint bottomLeftPoint() const;
    QPoint bottomRightPoint() const;
    // Whether a corner of the tile lies in the grid's visible part.
    bool isOnScreen() const;

    void mouseEntered();
    void mouseExited();
    void addPlayButton();
    void removePlayButton();
    void installOrRunGame();
    void pressGameAction();
    void rightMouseDown(const QPoint &globalPosition);

    NSLibraryGridView *libraryGridView() const { return m_grid; }
    NSLibraryTabView *libraryTabView() const;
    double reducingScale() const;
    bool isLoadingImage() const { return m_isLoadingImage; }

    QLabel *itemNameField() const { return m_itemNameField; }
    QLabel *itemImageView() const { return m_itemImageView; }
    QPushButton *itemActionButton() const { return m_itemActionButton; }
    QLabel *itemNewImageView() const { return m_itemNewImageView; }
    QLabel *itemFreeImageView() const { return m_itemFreeImageView; }
    QLabel *itemDLCorNativeImageView() const { return m_itemDLCorNativeImageView; }
    QProgressBar *spinningLoader() const { return m_spinningLoader; }
    // The hover button; null until first shown.
    NSColoredButton *playButton() const { return m_playButton; }
    // Whether the tile holds a decoded icon now.
    bool hasIcon() const { return !m_icon.isNull(); }
    // The menu last opened on the tile; null once closed.
    QMenu *contextMenu() const { return m_contextMenu; }

    // The catalogue icon's address for a record.
    static QString iconAddressForRecord(const QVariantMap &record);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The icon and stickers of a catalogue record.
    struct Fetched
    {
        QImage icon;
        QImage newSticker;
        QImage freeSticker;
        QImage thirdSticker;
    };
    // The stickers alone, without the icon; any thread.
    static Fetched stickersOfRecord(NSLibraryGridView *grid, const QVariantMap &record);
    void showFetched(const Fetched &fetched);
    // The loader's answer for the icon this tile waits for.
    void takeLoadedIcon(const QString &key, const QImage &icon);
    void showIcon(const QImage &icon);
    void stopSpinner();
    void layOutViews();
    // The entry of the record, built off the main thread, then the block on
    // the main thread with it (null when none could be built).
    void withEntry(std::function<void(const std::shared_ptr<NSAppData> &entry)> block);
    bool isServerList() const;

    NSLibraryGridView *m_grid;
    QVariant m_representedObject;
    // Counts the records the tile was given; work for an earlier one is dropped.
    quint64 m_generation = 0;
    bool m_isLoadingImage = false;
    // The loader's key of the icon the tile waits for; empty when none.
    QString m_awaitedIcon;
    QImage m_icon;
    QLabel *m_itemNameField;
    QLabel *m_itemImageView;
    QPushButton *m_itemActionButton;
    QLabel *m_itemNewImageView;
    QLabel *m_itemFreeImageView;
    QLabel *m_itemDLCorNativeImageView;
    QProgressBar *m_spinningLoader;
    NSColoredButton *m_playButton = nullptr;
    QPointer<QMenu> m_contextMenu;
};
