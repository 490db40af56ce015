#pragma once

#include <QImage>
#include <QLabel>

class NSDropIconView;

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
// beginning with "/", or a file link) or as a web link, and offers "Clear" in
// its context menu when allowed.
class NSDropIconView : public QLabel
{
    Q_OBJECT

public:
    explicit NSDropIconView(QWidget *parent = nullptr);

    NSDropIconViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(NSDropIconViewDelegate *delegate) { m_delegate = delegate; }
    bool canClear() const { return m_canClear; }
    void setCanClear(bool canClear) { m_canClear = canClear; }

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

    void loadIconFromFile(const QString &path);
    void loadIconFromWebLink(const QString &link);
    void loadImageIcon(const QImage &image);
    // The path or link of a drop, loaded, then the delegate told.
    void concludeDrop(const QString &item);
    // Empties the view and tells the delegate.
    void clearIcon();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showImage();

    NSDropIconViewDelegate *m_delegate = nullptr;
    bool m_canClear = true;
    QImage m_image;
};
