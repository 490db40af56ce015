#include "model/NSExeNeededLibraries.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

bool isNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// A slot keeps only the run of name characters that ends at its last position.
void keepTrailingName(QByteArray &slot)
{
    int start = int(slot.size());
    while (start > 0 && isNameCharacter(slot.at(start - 1)))
        --start;
    for (int i = 0; i < start; ++i)
        slot[i] = ' ';
}

// One piece as a line reader gives it: at most `pieceLength` characters,
// ending early after a line break. Empty at the end of the device.
QByteArray nextPiece(QIODevice &device)
{
    char buffer[NSExeNeededLibraries::pieceLength + 1];
    const qint64 length = device.readLine(buffer, sizeof buffer);
    return length > 0 ? QByteArray(buffer, int(length)) : QByteArray();
}

}

int NSExeNeededLibraries::hasLibraryExtensionAt(const char *bytes, int length, int dot)
{
    if (!bytes || dot < 0 || dot + 2 >= length || bytes[dot] != '.')
        return -1;
    const char first = bytes[dot + 1];
    const char second = bytes[dot + 2];
    static const char *const extensions[] = {"DL", "OC", "AX", "dl", "oc", "ax"};
    for (const char *extension : extensions) {
        if (first == extension[0] && second == extension[1])
            return 0;
    }
    return -1;
}

QList<QByteArray> NSExeNeededLibraries::scanLibraryNames(QIODevice &device)
{
    QList<QByteArray> nameSlots;
    for (QByteArray piece = nextPiece(device); !piece.isEmpty(); piece = nextPiece(device)) {
        const int length = int(piece.size());
        for (int at = 0; at < length && nameSlots.size() < maximumNames; ++at) {
            if (hasLibraryExtensionAt(piece.constData(), length, at) != 0)
                continue;
            // The characters before the dot within the piece, right-aligned.
            QByteArray slot(slotWidth, ' ');
            for (int i = 0; i < slotWidth; ++i) {
                const int source = at - slotWidth + i;
                if (source >= 0)
                    slot[i] = piece.at(source);
            }
            nameSlots.append(slot);
        }
        if (nameSlots.size() >= maximumNames)
            break; // further dots are ignored
    }
    for (QByteArray &slot : nameSlots)
        keepTrailingName(slot);
    return nameSlots;
}

QList<QByteArray> NSExeNeededLibraries::scanLibraryNamesInFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return scanLibraryNames(file);
}

QStringList NSExeNeededLibraries::librariesFromFileAtPath(const QString &path)
{
    QStringList names;
    for (const QByteArray &slot : scanLibraryNamesInFile(path)) {
        if (slot.isEmpty() || slot.back() == ' ')
            continue;
        names.append(QString::fromLatin1(QByteArray(slot).replace(' ', QByteArray())));
    }
    return names;
}

void NSExeNeededLibraries::checkExeNeededLibraries()
{
    QRXFilePanelRequest panel;
    panel.title = MGLocalized("Select the EXE to check the libraries");
    panel.allowsMultipleSelection = false;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.treatsPackagesAsDirectories = true;
    panel.allowedFileTypes = {QStringLiteral("exe"), QStringLiteral("EXE")};
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty())
        return;
    const QString exe = chosen.first();
    const QString fileName = QFileInfo(exe).fileName();

    // Every Windows program, from DOS's to 64-bit ones, opens with the DOS
    // header's "MZ"; any other file only happens to mention library names.
    QFile file(exe);
    if (!file.open(QIODevice::ReadOnly)) {
        QRXAlert::showAlertWithTitle(MGLocalized("Needed libraries"),
                                     MGLocalized("%1 couldn't be read: %2").arg(fileName, file.errorString()));
        return;
    }
    if (file.read(2) != "MZ") {
        QRXAlert::showAlertWithTitle(MGLocalized("Needed libraries"),
                                     MGLocalized("%1 isn't a Windows program, so it has no libraries to list.").arg(fileName));
        return;
    }
    file.close();

    QStringList libraries;
    for (const QString &name : librariesFromFileAtPath(exe)) {
        const QString lower = name.toLower();
        if (name.size() > 3 && !libraries.contains(lower))
            libraries.append(lower);
    }
    QRXAlert::showAlertWithTitle(MGLocalized("Needed libraries"),
                                 MGLocalized("%1 needs the following libraries to work properly:\n\n%2")
                                     .arg(fileName, libraries.join(QStringLiteral(", "))));
}
