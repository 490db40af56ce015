#pragma once

#include <QString>
#include <QVariantList>

// Orders of lists of records.
class QRXArray
{
public:
    // Sorts records (dictionaries) by the text under `key` the way a person
    // reads a list: ignoring case, digits by their value, in the user's
    // language. Records without the key sort as an empty text. Stable.
    static void sortAlphabeticallyByKey(QVariantList &records, const QString &key, bool ascending);
};
