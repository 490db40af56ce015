#pragma once

#include <QHash>
#include <QMutex>
#include <QVariant>

#include <memory>

class NSAppData;

// The catalogue entries the library has built, one record per catalogue id,
// until the user reloads the server list: what the list, the grid and the
// port page show again without asking the catalogue service twice. Owned by
// the program's wiring and shared with the work that may outlive a view.
//
// Ids are numbers or numeric texts ("12" and 12 are one key); a value that is
// no catalogue id is no key. Any thread: the records sit behind one lock.
class CatalogueEntriesBuffer
{
public:
    CatalogueEntriesBuffer() = default;
    CatalogueEntriesBuffer(const CatalogueEntriesBuffer &) = delete;
    CatalogueEntriesBuffer &operator=(const CatalogueEntriesBuffer &) = delete;

    // The record of the id; nothing when there is none.
    std::shared_ptr<NSAppData> entryForID(const QVariant &appID) const;
    // Storing a null pointer removes the id's record.
    void setEntry(const std::shared_ptr<NSAppData> &entry, const QVariant &appID);
    void clear();
    qsizetype count() const;

private:
    mutable QMutex m_mutex;
    QHash<qint64, std::shared_ptr<NSAppData>> m_entries;
};
