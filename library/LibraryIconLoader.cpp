#include "library/LibraryIconLoader.h"

#include "library/NSAppData.h"
#include "platform/DispatchQueue.h"
#include "server/NSMarrowgateClient.h"

#include <QPointer>

namespace {

// A page of the grid at the smallest scale holds a few dozen icons; the
// bound keeps several pages' worth without holding a whole catalogue.
constexpr qsizetype kHeldKilobytes = 24 * 1024;

qsizetype kilobytesOf(const QImage &image)
{
    return std::max<qsizetype>(1, image.sizeInBytes() / 1024);
}

} // namespace

LibraryIconLoader::LibraryIconLoader(std::shared_ptr<NSMarrowgateClient> client, QObject *parent)
    : QObject(parent)
    , m_client(std::move(client))
    // One icon is downloaded at a time in the whole program (the catalogue
    // client serialises them), so a serial queue loses nothing here.
    , m_queue(std::make_unique<DispatchQueue>(DispatchQueue::queueLabel(QStringLiteral("gridViewItemLoadImageOnSight")),
                                              DispatchQueue::PriorityBackground))
    , m_aheadQueue(std::make_unique<DispatchQueue>(DispatchQueue::queueLabel(QStringLiteral("gridViewDecodeIconsAhead")),
                                                   DispatchQueue::PriorityBackground))
    , m_icons(kHeldKilobytes)
{
}

LibraryIconLoader::~LibraryIconLoader()
{
    // The work running ends before the loader does; what it would post is
    // dropped with the loader.
    m_aheadQueue.reset();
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
    m_queue->async([client = m_client, self, key, appID, address] {
        const QImage icon = client->serverIconForAppWithID(appID, address);
        DispatchQueue::dispatchBlockInMainQueue([self, key, icon] {
            if (self)
                self->take(key, icon);
        });
    });
    return {};
}

void LibraryIconLoader::decodeAhead(const QList<QVariant> &appIDs)
{
    QSet<QString> wanted;
    QList<std::pair<QString, QVariant>> missing;
    for (const QVariant &appID : appIDs) {
        const QString key = keyForEntry(appID);
        if (key.isEmpty() || wanted.contains(key))
            continue;
        wanted.insert(key);
        if (!m_icons.contains(key) && !m_fetching.contains(key))
            missing.append({key, appID});
    }
    {
        QMutexLocker locker(&m_aheadMutex);
        m_aheadWanted = wanted;
    }
    if (missing.isEmpty())
        return;
    ++m_decodingAhead;
    QPointer<LibraryIconLoader> self = this;
    // The queue ends in the destructor before the loader's members do.
    m_aheadQueue->async([this, self, missing] {
        QList<std::pair<QString, QImage>> decoded;
        for (const auto &[key, appID] : missing) {
            if (DispatchQueue::stopRequested())
                break;
            {
                QMutexLocker locker(&m_aheadMutex);
                // Another page was shown meanwhile.
                if (!m_aheadWanted.contains(key))
                    continue;
            }
            const QImage icon = m_client->cachedServerIconForAppWithID(appID);
            if (!icon.isNull())
                decoded.append({key, icon});
        }
        DispatchQueue::dispatchBlockInMainQueue([self, decoded] {
            if (!self)
                return;
            for (const auto &[key, icon] : decoded) {
                if (!self->m_icons.contains(key))
                    self->m_icons.insert(key, new QImage(icon), kilobytesOf(icon));
            }
            --self->m_decodingAhead;
        });
    });
}

void LibraryIconLoader::take(const QString &key, const QImage &icon)
{
    m_fetching.remove(key);
    if (!icon.isNull())
        m_icons.insert(key, new QImage(icon), kilobytesOf(icon));
    emit iconReady(key, icon);
}
