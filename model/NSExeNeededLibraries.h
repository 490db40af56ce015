#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The Tools action that lists the libraries an EXE file mentions: every name
// in front of ".dll", ".ocx" or ".ax" (or the upper-case forms) in the file's
// bytes.
class NSExeNeededLibraries
{
public:
    // Asks for an EXE and shows the libraries it names; a file that isn't a
    // Windows program is told as such.
    static void checkExeNeededLibraries();

    // The library names of the file, in the order found.
    static QStringList librariesFromFileAtPath(const QString &path);

    // The scan's name slots: each slotWidth characters, a name at its end
    // and blanks before it; at most maximumNames of them.
    static constexpr int slotWidth = 21;
    static constexpr int maximumNames = 10000;
    // The file is read in pieces of at most this many characters, a piece
    // ending early after a line break.
    static constexpr int pieceLength = 199;
    static QList<QByteArray> scanLibraryNamesInFile(const QString &path);
    static QList<QByteArray> scanLibraryNames(QIODevice &device);
    // 0 when a library extension follows the dot at `dot`, -1 otherwise;
    // characters past `length` are never looked at.
    static int hasLibraryExtensionAt(const char *bytes, int length, int dot);
};
