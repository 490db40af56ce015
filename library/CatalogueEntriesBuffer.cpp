#include "library/CatalogueEntriesBuffer.h"

#include "platform/QRXJson.h"

#include <optional>

namespace {

// The key for an id as callers have it; nothing for a value that is no
// catalogue id.
std::optional<qint64> bufferKey(const QVariant &appID)
{
    bool ok = false;
    qint64 key = 0;
    if (appID.typeId() == QMetaType::QString) {
        key = appID.toString().trimmed().toLongLong(&ok);
    } else if (const std::optional<qint64> number = QRXJson::integerOfNumber<qint64>(appID, QRXJson::Fraction::Refused)) {
        ok = true;
        key = *number;
    }
    if (!ok || key < 2)
        return std::nullopt;
    return key;
}

} // namespace

std::shared_ptr<NSAppData> CatalogueEntriesBuffer::entryForID(const QVariant &appID) const
{
    const std::optional<qint64> key = bufferKey(appID);
    QMutexLocker locker(&m_mutex);
    return key ? m_entries.value(*key) : nullptr;
}

void CatalogueEntriesBuffer::setEntry(const std::shared_ptr<NSAppData> &entry, const QVariant &appID)
{
    const std::optional<qint64> key = bufferKey(appID);
    if (!key)
        return;
    QMutexLocker locker(&m_mutex);
    if (entry)
        m_entries.insert(*key, entry);
    else
        m_entries.remove(*key);
}

void CatalogueEntriesBuffer::clear()
{
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
}

qsizetype CatalogueEntriesBuffer::count() const
{
    QMutexLocker locker(&m_mutex);
    return m_entries.size();
}
