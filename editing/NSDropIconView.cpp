#include "editing/NSDropIconView.h"

#include "platform/Localization.h"
#include "platform/QRXURLFetch.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

namespace {

// The first file path of a drop, or else its link as text.
QString droppedItem(const QMimeData *data)
{
    if (!data)
        return {};
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            return url.toLocalFile();
    }
    if (!data->urls().isEmpty())
        return data->urls().first().toString();
    return data->text().trimmed();
}

}

NSDropIconView::NSDropIconView(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(64, 48);
}

void NSDropIconView::setImage(const QImage &image)
{
    m_image = image;
    showImage();
}

void NSDropIconView::showImage()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    const QSize room = contentsRect().size() - QSize(4, 4);
    QPixmap pixmap = QPixmap::fromImage(m_image);
    if (room.isValid() && (pixmap.width() > room.width() || pixmap.height() > room.height()))
        pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(pixmap);
}

void NSDropIconView::loadIconFromFile(const QString &path)
{
    loadImageIcon(QImage(path));
}

void NSDropIconView::loadIconFromWebLink(const QString &link)
{
    const QUrl url(link);
    // Only links that name a picture the program can read.
    const QByteArray extension = QFileInfo(url.path()).suffix().toLower().toUtf8();
    if (extension.isEmpty() || !QImageReader::supportedImageFormats().contains(extension))
        return;
    QImage image;
    QRXURLFetch::dataWithContentsOfURL(url, 5.0, [&](int status, const QByteArray &data, const QString &error) {
        if (status >= 200 && status <= 299 && error.isEmpty() && !data.isEmpty())
            image = QImage::fromData(data);
    });
    loadImageIcon(image);
}

void NSDropIconView::loadImageIcon(const QImage &image)
{
    setImage(image);
}

void NSDropIconView::concludeDrop(const QString &item)
{
    if (item.startsWith(QLatin1Char('/'))) {
        loadIconFromFile(item);
    } else {
        const QUrl url(item, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            loadIconFromWebLink(item);
    }
    if (m_delegate)
        m_delegate->dropIcon(this, m_image);
}

void NSDropIconView::clearIcon()
{
    setImage({});
    if (m_delegate)
        m_delegate->dropIcon(this, {});
}

void NSDropIconView::dragEnterEvent(QDragEnterEvent *event)
{
    if (isEnabled() && acceptDrops() && !droppedItem(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void NSDropIconView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NSDropIconView::dropEvent(QDropEvent *event)
{
    const QString item = droppedItem(event->mimeData());
    event->setDropAction(Qt::CopyAction);
    event->accept();
    concludeDrop(item);
}

void NSDropIconView::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_canClear || !isEnabled())
        return;
    QMenu menu(this);
    menu.addAction(MGLocalized("Clear"), this, &NSDropIconView::clearIcon);
    menu.exec(event->globalPos());
}

void NSDropIconView::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showImage();
}
