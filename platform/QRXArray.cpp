#include "platform/QRXArray.h"

#include <QCollator>
#include <QVariantMap>

#include <algorithm>
#include <vector>

void QRXArray::sortAlphabeticallyByKey(QVariantList &records, const QString &key, bool ascending)
{
    // A collator belongs to one thread at a time: one per call.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    struct Keyed
    {
        QCollatorSortKey sortKey;
        QVariant record;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(records.size()));
    for (const QVariant &record : std::as_const(records))
        keyed.push_back({collator.sortKey(record.toMap().value(key).toString()), record});
    std::stable_sort(keyed.begin(), keyed.end(), [ascending](const Keyed &a, const Keyed &b) {
        const int order = a.sortKey.compare(b.sortKey);
        return ascending ? order < 0 : order > 0;
    });
    records.clear();
    records.reserve(qsizetype(keyed.size()));
    for (Keyed &entry : keyed)
        records.append(std::move(entry.record));
}
