#pragma once

#include <QImage>
#include <QString>
#include <QVariantList>

// Dialogs shared by the pages that act on a catalogue entry.
class NSUtilities
{
public:
    // The name of the download source the user chooses among `list` (source
    // records, each shown by its "name"): null for an empty list or when the
    // user chooses none, the only name without asking for a list of one.
    static QString startChooseSourceDialogWithList(const QVariantList &list, const QString &text);

    // The image the program ships under that file name ("steam.png"); a null
    // image when it has none.
    static QImage applicationImageNamed(const QString &fileName);
};
