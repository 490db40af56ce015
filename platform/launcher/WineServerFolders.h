#pragma once

#include "platform/Result.h"

#include <QString>

// The folders a prefix's wineserver keeps in the temporary folder: its server
// folder "server-<dev>-<inode>" (named after the prefix's device and inode)
// with its lock and socket, inside a "wine-XXXXXX" folder Wine made for it.
// Wine never removes them when its server ends.
class WineServerFolders
{
public:
    // Removes the server folders of that prefix whose server has ended (no
    // one holds their lock), under the given temporary folder and /tmp, and
    // the "wine-XXXXXX" folders they leave empty; the reason when one
    // couldn't be removed (the others are removed all the same).
    static Result<void> removeEndedServerFoldersOfPrefix(const QString &prefix, const QString &temporaryFolder);
};
