#pragma once

#include <QString>
#include <QStringList>

// The folders the program keeps its engines, wrappers, caches and themes in,
// made at every start when missing, and the games folder, offered once.
class NeededFolders
{
public:
    // Set once the games folder was offered, whatever the answer.
    static inline const QString offeredGamesFolderKey = QStringLiteral("Offered Games folder");

    static QStringList neededFolders();
    static void verifyNeededFolders();
    // Asks, once, whether to make a games folder that isn't there.
    static void verifyGamesFolder();
    // Makes the games folder and gives it its icon and its names.
    static void createOrFixGamesFolder();
};
