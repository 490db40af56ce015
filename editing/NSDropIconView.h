#pragma once

#include "editing/NSIconStyleWindow.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QStringList>

#include <functional>

class NSDropIconView;


class QMenu;

// Told of every picture an icon well receives by a drop, or loses by Clear.
class NSDropIconViewDelegate
{
public:
    virtual ~NSDropIconViewDelegate() = default;
    // The view and its new image; a null image when it was cleared or the
    // drop held no readable picture.
    virtual void dropIcon(NSDropIconView *view, const QImage &receivedNewIcon) = 0;
};

// An icon well: an image view that takes a picture dropped as a file (a path
// beginning with "/", or a file link) or as a web link, optionally squares
// it, and offers in its context menu to add a frame or a circle with a
// caption (when a styling window is connected), to save the icon (when a
// save options view is connected) and to clear it (when allowed).
class NSDropIconView : public QLabel
{
    Q_OBJECT

public:
    explicit NSDropIconView(QWidget *parent = nullptr);

    NSDropIconViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(NSDropIconViewDelegate *delegate) { m_delegate = delegate; }
    bool canClear() const { return m_canClear; }
    void setCanClear(bool canClear) { m_canClear = canClear; }
    bool squareImage() const { return m_squareImage; }
    void setSquareImage(bool squareImage) { m_squareImage = squareImage; }
    NSIconStyleWindow *iconStyleWindow() const { return m_iconStyleWindow; }
    void setIconStyleWindow(NSIconStyleWindow *window) { m_iconStyleWindow = window; }
    // The save panel's accessory and, inside it, the format list by title.
    QWidget *saveIconView() const { return m_saveIconView; }
    void setSaveIconView(QWidget *view, QComboBox *extensionList);
    QComboBox *extensionList() const { return m_extensionList; }

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    // Counts every image the view has been given, cleared or not: the same
    // picture loaded again is a new image, as its holder compares them.
    quint64 imageSerial() const { return m_imageSerial; }

    void loadIconFromFile(const QString &path);
    // Fetches the picture off the main thread; the view takes it when it
    // arrives and then calls `loaded`. A link that names no picture type is
    // ignored and `loaded` runs at once. Fetches the view outlives are dropped.
    void loadIconFromWebLink(const QString &link, std::function<void()> loaded = {});
    void loadImageIcon(const QImage &image);
    // The path or link of a drop, loaded, then the delegate told.
    void concludeDrop(const QString &item);

    // What the clipboard holds can become the icon: a picture, a picture
    // file, or a link that names a picture.
    bool canPaste() const;
    // Takes the clipboard's picture as a drop would take it, the delegate
    // told; anything else is refused with a beep and the icon stays.
    void pasteIcon();

    // The context menu, with its entries as the connections allow, and
    // Paste while the view takes drops.
    QMenu *menu();
    void showAddBorderWindow();
    // Writes the image to the path in the format of the list's chosen title:
    // "icns" at the path itself, other formats with their extension appended.
    [[nodiscard]] bool saveIconToPath(const QString &path, const QString &formatTitle) const;
    void saveIconAsAction();
    // Empties the view and tells the delegate.
    void clearIcon();

    // The extension written for a format title ("JPEG" is "jpg").
    static QString extensionForFormatTitle(const QString &title);
    // The extensions of the pictures the view reads, in lower case.
    static QStringList imageFileTypes();

signals:
    // A web link's fetch has ended, whatever it brought.
    void webIconFetchEnded();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();
    void tellDelegate();

    NSDropIconViewDelegate *m_delegate = nullptr;
    bool m_canClear = true;
    bool m_squareImage = false;
    QPointer<NSIconStyleWindow> m_iconStyleWindow;
    QPointer<QWidget> m_saveIconView;
    QPointer<QComboBox> m_extensionList;
    QMenu *m_menu = nullptr;
    QImage m_image;
    quint64 m_imageSerial = 0;
};
