#include "platform/QRXArray.h"

#include <QCollator>
#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <vector>

void QRXArray::sortAlphabeticallyByKey(QVariantList &records, const QString &key, bool ascending)
{
    // A collator belongs to one thread at a time: one per call. The C locale
    // (a bare session, a service) compares code points, where "apple" would
    // follow "Zork": such a user reads English order instead.
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    QCollator collator(locale);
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
