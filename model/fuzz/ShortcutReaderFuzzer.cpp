// Feeds arbitrary bytes to the shortcut readers the way a damaged shortcut,
// menu entry, Internet shortcut or EXE reaches them: as one byte a character
// (".lnk", ".url", an EXE's library names) and as UTF-8 (".desktop"). They
// must end, stay inside their input and never touch a file.
#include "model/NSExeNeededLibraries.h"
#include "model/NSExeSelection.h"
#include "model/ShellLinkStrings.h"
#include "model/WineMenuEntry.h"
#include "platform/SystemPaths.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const QString shortcut = QString::fromLatin1(bytes);
    for (const QString type : {QStringLiteral(".EXE"), QStringLiteral(".BAT")}) {
        const QString path = NSExeSelection::getLNKPathFromFileContents(shortcut, type);
        if (path.isNull())
            std::abort(); // found or not, always a text
        NSExeSelection::getLNKFlagsFromFileContents(shortcut, path);
        NSExeSelection::getLNKFlagsFromFileContents(shortcut, QStringLiteral("C:/Program Files/Game/game.exe"));
    }
    NSExeSelection::getLNKDriveFromString(shortcut);
    if (const auto strings = ShellLinkStrings::read(bytes)) {
        // Every string is read from the input: none is longer than it.
        for (const QString *text : {&strings->name, &strings->relativePath, &strings->workingDirectory, &strings->arguments,
                                    &strings->iconLocation}) {
            if (text->size() > bytes.size())
                std::abort();
        }
    }
    NSExeSelection::getURLFlagsFromSteamFileContents(shortcut);

    const QString entry = QString::fromUtf8(bytes);
    WineMenuEntry::execWords(entry);
    NSExeSelection::getEXEFileFromDESKTOPFileContents(entry);
    SystemPaths::xdgDesktopFolderInUserDirs(entry, QStringLiteral("/home/someone"));

    QByteArray copy = bytes;
    QBuffer exe(&copy);
    exe.open(QIODevice::ReadOnly);
    const QList<QByteArray> names = NSExeNeededLibraries::scanLibraryNames(exe);
    if (names.size() > NSExeNeededLibraries::maximumNames)
        std::abort();
    for (const QByteArray &slot : names) {
        if (slot.size() != NSExeNeededLibraries::slotWidth)
            std::abort();
    }
    return 0;
}
