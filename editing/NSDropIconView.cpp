#include "editing/NSDropIconView.h"

#include "editing/NSIconStyleWindow.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXString.h"
#include "platform/QRXURLFetch.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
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

// A path or link that loading can make a picture of; what else a clipboard
// holds (text, a file of another kind) would only empty the view.
bool isPictureItem(const QString &item)
{
    if (item.startsWith(QLatin1Char('/')))
        return QImageReader(item).canRead();
    return QRXString::isAValidURL(item)
           && NSDropIconView::imageFileTypes().contains(QFileInfo(QUrl(item).path()).suffix().toLower());
}

}

NSDropIconView::NSDropIconView(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    // A click gives it the keys, so that Ctrl+V reaches it.
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(64, 48);
}

void NSDropIconView::setSaveIconView(QWidget *view, QComboBox *extensionList)
{
    m_saveIconView = view;
    m_extensionList = extensionList;
}

void NSDropIconView::setImage(const QImage &image)
{
    m_image = image;
    ++m_imageSerial;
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

void NSDropIconView::loadIconFromWebLink(const QString &link, std::function<void()> loaded)
{
    const QUrl url(link);
    // Only links that name a picture the program can read.
    const QString extension = QFileInfo(url.path()).suffix().toLower();
    if (extension.isEmpty() || !imageFileTypes().contains(extension)) {
        if (loaded)
            loaded();
        emit webIconFetchEnded();
        return;
    }
    // The fetch may take its whole time-out: the window stays responsive.
    QPointer<NSDropIconView> view(this);
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("dropIconViewLoadWebIcon")), 0, false,
                                         [view, url, loaded = std::move(loaded)] {
        QImage image;
        QRXURLFetch::dataWithContentsOfURL(url, 5.0, [&](int status, const QByteArray &data, const QString &error) {
            if (status >= 200 && status <= 299 && error.isEmpty() && !data.isEmpty())
                image = QImage::fromData(data);
        });
        DispatchQueue::dispatchBlockInMainQueue([view, image, loaded] {
            if (!view)
                return;
            view->loadImageIcon(image);
            if (loaded)
                loaded();
            emit view->webIconFetchEnded();
        });
    });
}

void NSDropIconView::loadImageIcon(const QImage &image)
{
    if (m_squareImage && !image.isNull()) {
        const NSImageOthers::FramedImage framed = NSImageOthers::imageByFramingImageResizing(image, true);
        setImage(framed.image);
        return;
    }
    setImage(image);
}

void NSDropIconView::tellDelegate()
{
    if (m_delegate)
        m_delegate->dropIcon(this, m_image);
    QApplication::beep();
}

void NSDropIconView::concludeDrop(const QString &item)
{
    if (item.startsWith(QLatin1Char('/'))) {
        loadIconFromFile(item);
    } else if (QRXString::isAValidURL(item)) {
        QPointer<NSDropIconView> view(this);
        loadIconFromWebLink(item, [view] {
            if (view)
                view->tellDelegate();
        });
        return;
    }
    tellDelegate();
}

bool NSDropIconView::canPaste() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && (data->hasImage() || isPictureItem(droppedItem(data)));
}

void NSDropIconView::pasteIcon()
{
    if (!isEnabled() || !acceptDrops())
        return;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data && data->hasImage()) {
        loadImageIcon(qvariant_cast<QImage>(data->imageData()));
        tellDelegate();
        return;
    }
    const QString item = data ? droppedItem(data) : QString();
    if (!isPictureItem(item)) {
        QApplication::beep();
        return;
    }
    concludeDrop(item);
}

QStringList NSDropIconView::imageFileTypes()
{
    QStringList types;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        types.append(QString::fromLatin1(format).toLower());
    return types;
}

QMenu *NSDropIconView::menu()
{
    delete m_menu;
    m_menu = new QMenu(this);
    if (m_iconStyleWindow)
        m_menu->addAction(MGLocalized("Add Frame"), this, &NSDropIconView::showAddBorderWindow);
    if (m_saveIconView)
        m_menu->addAction(MGLocalized("Save icon as..."), this, &NSDropIconView::saveIconAsAction);
    if (acceptDrops())
        m_menu->addAction(MGLocalized("Paste"), this, &NSDropIconView::pasteIcon)->setEnabled(canPaste());
    if (m_canClear)
        m_menu->addAction(MGLocalized("Clear"), this, &NSDropIconView::clearIcon);
    return m_menu;
}

void NSDropIconView::showAddBorderWindow()
{
    if (!m_iconStyleWindow)
        return;
    m_iconStyleWindow->setImageIcon(m_image);
    // The styling window's own modal run nests inside the caller's, which
    // resumes when it ends.
    m_iconStyleWindow->raise();
    if (m_iconStyleWindow->exec() == QDialog::Accepted)
        setImage(m_iconStyleWindow->image());
}

QString NSDropIconView::extensionForFormatTitle(const QString &title)
{
    const QString lower = title.toLower();
    if (lower == QLatin1String("jpeg"))
        return QStringLiteral("jpg");
    if (lower == QLatin1String("jpeg-2000"))
        return QStringLiteral("jp2");
    return lower;
}

bool NSDropIconView::saveIconToPath(const QString &path, const QString &formatTitle) const
{
    const QString extension = extensionForFormatTitle(formatTitle);
    if (m_image.isNull() || extension.isEmpty() || path.isEmpty())
        return false;
    const QString target = extension == QLatin1String("icns") ? path : path + QLatin1Char('.') + extension;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, extension.toLatin1());
    const QImage image = extension == QLatin1String("icns")
        ? m_image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : m_image;
    return writer.write(image) && AtomicFile::writeData(target, bytes).ok();
}

void NSDropIconView::saveIconAsAction()
{
    QRXFilePanelRequest panel;
    panel.kind = QRXFilePanelRequest::Save;
    panel.title = MGLocalized("Save Icon As...");
    panel.accessoryView = m_saveIconView.data();
    const QString path = QRXFilePanel::runBackgroundThreadModalWithSavePanel(panel);
    if (path.isEmpty())
        return;
    const QString format = m_extensionList ? m_extensionList->currentText() : QStringLiteral("PNG");
    if (!saveIconToPath(path, format))
        QRXAlert::showAlertOfType(2, MGLocalized("The icon couldn't be saved at \"%1\".").arg(path));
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
    if (!isEnabled())
        return;
    QMenu *entries = menu();
    if (!entries->isEmpty())
        entries->exec(event->globalPos());
}

bool NSDropIconView::event(QEvent *event)
{
    // Ctrl+V in the view pastes here, before a window's own Paste takes it.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        event->accept();
        return true;
    }
    return QLabel::event(event);
}

void NSDropIconView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Paste)) {
        pasteIcon();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void NSDropIconView::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    showImage();
}
