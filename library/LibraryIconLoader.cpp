#include "library/LibraryIconLoader.h"

#include "library/NSAppData.h"
#include "platform/DispatchQueue.h"
#include "server/NSMarrowgateClient.h"

#include <QPointer>

namespace {

// A page of the grid at the smallest scale holds a few dozen icons; the
// bound keeps several pages' worth without holding a whole catalogue.
constexpr qsizetype kHeldKilobytes = 48 * 1024;

qsizetype kilobytesOf(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}

} // namespace

LibraryIconLoader::LibraryIconLoader(QObject *parent)
    : QObject(parent)
    // One icon is downloaded at a time in the whole program (the catalogue
    // client serialises them), so a serial queue loses nothing here.
    , m_queue(std::make_unique<DispatchQueue>(DispatchQueue::queueLabel(QStringLiteral("gridViewItemLoadImageOnSight")),
                                              DispatchQueue::PriorityBackground))
    , m_icons(kHeldKilobytes)
{
}

LibraryIconLoader::~LibraryIconLoader()
{
    // The fetch running ends before the loader does; what it would post is
    // dropped with the loader.
    m_queue.reset();
}

QString LibraryIconLoader::keyForEntry(const QVariant &appID)
{
    const std::optional<qint64> id = NSAppData::integerOfCatalogueValue(appID);
    return id ? QString::number(*id) : appID.toString();
}

QImage LibraryIconLoader::heldIcon(const QString &key) const
{
    const QImage *icon = m_icons.object(key);
    return icon ? *icon : QImage();
}

QImage LibraryIconLoader::iconForEntry(const QVariant &appID, const QString &address)
{
    const QString key = keyForEntry(appID);
    if (const QImage *icon = m_icons.object(key))
        return *icon;
    if (m_fetching.contains(key))
        return {};
    m_fetching.insert(key);
    QPointer<LibraryIconLoader> self = this;
    m_queue->async([self, key, appID, address] {
        const QImage icon = NSMarrowgateClient::serverIconForAppWithID(appID, address);
        DispatchQueue::dispatchBlockInMainQueue([self, key, icon] {
            if (self)
                self->take(key, icon);
        });
    });
    return {};
}

void LibraryIconLoader::take(const QString &key, const QImage &icon)
{
    m_fetching.remove(key);
    if (!icon.isNull())
        m_icons.insert(key, new QImage(icon), kilobytesOf(icon));
    emit iconReady(key, icon);
}
