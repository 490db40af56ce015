#include "model/NSExeSelection.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/ShellLinkStrings.h"
#include "model/WineMenuEntry.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <optional>

namespace {

const QString kSteamGameMarker = QStringLiteral("steam://rungameid/");

const QString &nul()
{
    static const QString character = QRXString::stringWithHexadecimalUTF8String(QStringLiteral("00"));
    return character;
}

const QString &dle()
{
    static const QString character = QRXString::stringWithHexadecimalUTF8String(QStringLiteral("10"));
    return character;
}

enum class TextEncoding { Ascii, Utf8 };

// A shortcut's text; nothing when it can't be read. Shortcuts are binary
// files with text inside, so "ASCII" keeps every byte as one character.
std::optional<QString> readShortcutText(const QString &path, TextEncoding encoding)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || file.size() > NSExeSelection::maximumShortcutFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(NSExeSelection::maximumShortcutFileSize + 1);
    if (bytes.size() > NSExeSelection::maximumShortcutFileSize)
        return std::nullopt;
    if (encoding == TextEncoding::Ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text.isNull() ? QStringLiteral("") : text;
}

// The rest of the line after the first marker, without its line break; null
// when the marker isn't there.
QString lineAfter(const QString &text, const QString &marker)
{
    const qsizetype found = text.indexOf(marker);
    if (found < 0)
        return {};
    const qsizetype start = found + marker.size();
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0)
        end = text.size();
    if (end > start && text.at(end - 1) == QLatin1Char('\r'))
        --end;
    return text.mid(start, end - start).isNull() ? QStringLiteral("") : text.mid(start, end - start);
}

QString runPath(QString windowsPath, const QString &flags)
{
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QStringLiteral("\"%1\" %2").arg(windowsPath, flags);
}

// The folder of a path, as the last separator leaves it; empty without one.
QString folderOf(const QString &path, QChar separator)
{
    const qsizetype last = path.lastIndexOf(separator);
    return last < 0 ? QString() : path.left(last);
}

// The entry of a folder named "autorun.inf" in any case, as a CD shows it.
QString autorunFileInFolder(const QString &folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (name.compare(QStringLiteral("autorun.inf"), Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + name;
    }
    return {};
}

bool isShortcutWord(const QString &word)
{
    return word.endsWith(QStringLiteral(".lnk"), Qt::CaseInsensitive);
}

// Older Wine runs a desktop shortcut through start.exe and "/Unix" with the
// shortcut's host path.
bool isStartUnixCommand(const QStringList &command)
{
    return command.size() >= 2 && command.at(0).endsWith(QStringLiteral("start.exe"), Qt::CaseInsensitive)
        && command.at(1).compare(QStringLiteral("/Unix"), Qt::CaseInsensitive) == 0;
}

// The host path of a shortcut path a menu entry names, resolved in the wrapper.
QString shortcutHostPath(const QString &path, const QString &wrapperPath)
{
    QString host = path;
    const QString dosDevices = QStringLiteral("/dosdevices/");
    const qsizetype inside = host.indexOf(dosDevices);
    if (inside >= 0) {
        if (wrapperPath.isEmpty())
            return {};
        host = NSPathUtilities::getMacPathForWindowsPath(host.mid(inside + dosDevices.size()), wrapperPath);
    }
    return !host.isEmpty() && QRXFileManager::regularFileExistsAtPath(host) ? host : QString();
}

}

QString NSExeSelection::selectAsMainExe(const QString &path, const QString &wrapperPath)
{
    const QString name = QFileInfo(path).fileName().toLower();
    QString windowsPath;
    QString flags;
    bool found = false;

    if (name.endsWith(QStringLiteral(".lnk"))) {
        if (const auto text = readShortcutText(path, TextEncoding::Ascii)) {
            windowsPath = getLNKPathFromFileContents(*text, QStringLiteral(".EXE"));
            if (windowsPath.isEmpty())
                windowsPath = getLNKPathFromFileContents(*text, QStringLiteral(".BAT"));
            flags = getLNKFlagsFromFileContents(*text, windowsPath);
            found = true;
        }
    } else if (name.endsWith(QStringLiteral(".desktop"))) {
        if (const auto text = readShortcutText(path, TextEncoding::Utf8)) {
            if (text->contains(kSteamGameMarker)) {
                windowsPath = getSteamExePathForPort(wrapperPath);
                flags = getURLFlagsFromSteamFileContents(*text);
            } else {
                windowsPath = getDESKTOPPathFromFileContents(*text, wrapperPath);
                flags = getDESKTOPFlagsFromFileContents(*text, windowsPath, wrapperPath);
            }
            found = true;
        }
    } else if (name.endsWith(QStringLiteral(".url"))) {
        if (const auto text = readShortcutText(path, TextEncoding::Ascii)) {
            windowsPath = getSteamExePathForPort(wrapperPath);
            flags = getURLFlagsFromSteamFileContents(*text);
            found = true;
        }
    } else if (name.endsWith(QStringLiteral(".inf"))) {
        windowsPath = getAutorunPathFromFile(path, wrapperPath);
        found = !windowsPath.isNull();
    }

    if (!found) {
        windowsPath = pathByUpdatingPath(path, wrapperPath);
        flags.clear();
    }
    return runPath(windowsPath, flags);
}

QString NSExeSelection::pathByUpdatingPath(const QString &path, const QString &wrapperPath)
{
    if (QRXFileManager::directoryExistsAtPath(path)) {
        const QString autorun = autorunFileInFolder(path);
        if (!autorun.isEmpty()) {
            const QString target = getAutorunPathFromFile(autorun, wrapperPath);
            if (!target.isNull())
                return target;
        }
    }
    return NSPathUtilities::getWindowsPathForMacPath(path, wrapperPath);
}

QString NSExeSelection::getAutorunPathFromFile(const QString &autorunFile)
{
    const auto text = readShortcutText(autorunFile, TextEncoding::Ascii);
    if (!text)
        return {};
    QString value = lineAfter(*text, QStringLiteral("open="));
    if (value.isEmpty())
        value = lineAfter(*text, QStringLiteral("OPEN="));
    if (value.isNull())
        return {};
    // The file is a Windows one: its paths use backslashes, and blanks may
    // follow the value.
    value.remove(QLatin1Char('"')).replace(QLatin1Char('\\'), QLatin1Char('/'));
    value = value.trimmed();
    if (value.isEmpty())
        return {};
    const QString folder = QFileInfo(autorunFile).absolutePath() + QLatin1Char('/');
    const QStringList matches = NSPathUtilities::filesCompatibleWithStructure(value, folder);
    return matches.isEmpty() ? QString() : matches.first();
}

QString NSExeSelection::getAutorunPathFromFile(const QString &autorunFile, const QString &wrapperPath)
{
    const QString program = getAutorunPathFromFile(autorunFile);
    return program.isNull() ? QString() : NSPathUtilities::getWindowsPathForMacPath(program, wrapperPath);
}

QString NSExeSelection::getSteamExePathForPort(const QString &wrapperPath)
{
    const auto port = NSPortManager::managerForPortAtPath(wrapperPath);
    const QString programFiles = port ? port->prefix().programFilesPathFor64bitsApplication(false) : QStringLiteral("C:/Program Files");
    return programFiles + QStringLiteral("/Steam/steam.exe");
}

QString NSExeSelection::getURLFlagsFromSteamFileContents(const QString &text)
{
    const QString game = lineAfter(text, kSteamGameMarker).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return game.isEmpty() ? QStringLiteral("") : QStringLiteral("-applaunch ") + game;
}

QString NSExeSelection::getLNKPathFromFileContents(const QString &text, const QString &type)
{
    for (const QString &attempt : {text, QRXString::stringByRemovingEvenCharsFromString(text),
                                   QRXString::stringByRemovingEvenCharsFromString(text.mid(1))}) {
        const QString path = getLNKPathFromString(attempt, type);
        if (!path.isNull())
            return path;
    }
    return QStringLiteral("");
}

QString NSExeSelection::getLNKPathFromString(const QString &text, const QString &givenType)
{
    if (givenType.isEmpty())
        return {};
    const QString lowerType = givenType.toLower();
    const QString type = text.contains(lowerType) ? lowerType : givenType;
    QStringList pieces = text.split(type);
    pieces.removeLast(); // what follows the last occurrence

    for (const QString &piece : std::as_const(pieces)) {
        if (piece.size() < 2)
            continue;
        // Backwards from the last character down to the second: the one
        // before a stop always exists.
        for (qsizetype at = piece.size() - 1; at >= 1; --at) {
            const QChar c = piece.at(at);
            if (c == QLatin1Char(':')) {
                QString path = piece.mid(at - 1) + type;
                return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            }
            const bool doubleDot = c == QLatin1Char('.') && piece.at(at - 1) == QLatin1Char('.');
            if (c == nul().at(0) || doubleDot) {
                if (at + 1 < piece.size() && piece.at(at + 1) == QLatin1Char('\\')) {
                    QString path = getLNKDriveFromString(text) + QLatin1Char(':') + piece.mid(at + 1) + type;
                    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
                }
                break; // nothing in this piece
            }
        }
    }
    return {};
}

QString NSExeSelection::getLNKDriveFromString(const QString &text)
{
    const QStringList pieces = text.split(QStringLiteral(":\\"));
    if (pieces.size() < 2)
        return QStringLiteral("C");
    for (const QString &piece : pieces) {
        // An empty piece has no last character to be the letter.
        if (!piece.isEmpty() && !piece.endsWith(nul()))
            return piece.right(1);
    }
    return QStringLiteral("C");
}

QString NSExeSelection::getLNKFlagsFromFileContents(const QString &text, const QString &windowsPath)
{
    if (windowsPath.isEmpty())
        return QStringLiteral("");
    // A shell link says itself which arguments it holds; the text heuristics
    // are left for what isn't one.
    if (const auto strings = ShellLinkStrings::readFromText(text))
        return strings->arguments.isNull() ? QStringLiteral("") : strings->arguments;
    const QString folder = folderOf(windowsPath, QLatin1Char('/')).replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (folder.size() <= 2)
        return QStringLiteral("");
    const QString withoutDrive = folder.mid(2);
    for (const QString &attempt : {text, QRXString::stringByRemovingEvenCharsFromString(text),
                                   QRXString::stringByRemovingEvenCharsFromString(text.mid(1))}) {
        const QString flags = getLNKFlagsFromString(attempt, withoutDrive);
        if (!flags.isNull())
            return flags;
    }
    const QString rare = getLNKFlagsFromRareString(text, QString(windowsPath).replace(QLatin1Char('/'), QLatin1Char('\\')));
    return rare.isNull() ? QStringLiteral("") : rare;
}

QString NSExeSelection::getLNKFlagsFromString(const QString &text, const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QStringList pieces = text.split(folder);
    pieces.removeFirst();
    for (const QString &piece : std::as_const(pieces)) {
        const qsizetype end = piece.indexOf(nul());
        if (end >= 3 && piece.startsWith(dle()))
            return piece.mid(1, end - 2);
    }
    return {};
}

QString NSExeSelection::getLNKFlagsFromRareString(const QString &text, const QString &windowsPath)
{
    if (windowsPath.isEmpty())
        return {};
    const qsizetype found = text.indexOf(windowsPath);
    if (found < 0)
        return {};
    const QString after = text.mid(found + windowsPath.size());
    if (after.size() <= 2)
        return {};
    const QStringList parts = QRXString::stringByRemovingEvenCharsFromString(after.mid(2)).split(nul());
    if (parts.size() < 2 || parts.at(1).size() <= 1)
        return {};
    const QString folder = folderOf(windowsPath, QLatin1Char('\\'));
    if (folder.isEmpty() || parts.at(1).contains(folder))
        return {};
    return parts.at(1).mid(1);
}

QString NSExeSelection::getLNKFileFromDESKTOPFileContents(const QString &text, const QString &wrapperPath)
{
    // Older Wine: the text after " /Unix " is the shortcut's host path.
    const QString unixPath = lineAfter(text, QStringLiteral(" /Unix "));
    if (!unixPath.isNull()) {
        const QString file = shortcutHostPath(QString(unixPath).remove(QLatin1Char('\\')), wrapperPath);
        if (!file.isNull())
            return file;
    }
    // The same read as the entry's command, or the Wine here, which runs a
    // shortcut it couldn't resolve by its Windows path.
    const QStringList command = WineMenuEntry::wineCommand(text);
    if (isStartUnixCommand(command) && command.size() >= 3)
        return shortcutHostPath(command.at(2), wrapperPath);
    if (!command.isEmpty() && isShortcutWord(command.first()) && !wrapperPath.isEmpty()) {
        const QString host = NSPathUtilities::getMacPathForWindowsPath(command.first(), wrapperPath);
        return !host.isEmpty() && QRXFileManager::regularFileExistsAtPath(host) ? host : QString();
    }
    return {};
}

QString NSExeSelection::getEXEFileFromDESKTOPFileContents(const QString &text)
{
    // The entry's command, read by the desktop entries' own quoting, so that
    // the program stays apart from its arguments whatever Wine is called here.
    const QStringList command = WineMenuEntry::wineCommand(text);
    if (command.isEmpty() || isStartUnixCommand(command) || isShortcutWord(command.first()) || command.first().isEmpty())
        return {};
    QString program = command.first();
    return program.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString NSExeSelection::getDESKTOPPathFromFileContents(const QString &text, const QString &wrapperPath)
{
    const QString shortcut = getLNKFileFromDESKTOPFileContents(text, wrapperPath);
    if (!shortcut.isNull()) {
        const auto shortcutText = readShortcutText(shortcut, TextEncoding::Ascii);
        if (!shortcutText)
            return QStringLiteral("");
        const QString program = getLNKPathFromFileContents(*shortcutText, QStringLiteral(".EXE"));
        return program.isEmpty() ? getLNKPathFromFileContents(*shortcutText, QStringLiteral(".BAT")) : program;
    }
    const QString program = getEXEFileFromDESKTOPFileContents(text);
    return program.isNull() ? QStringLiteral("") : program;
}

QString NSExeSelection::getDESKTOPFlagsFromFileContents(const QString &text, const QString &windowsPath, const QString &wrapperPath)
{
    const QString shortcut = getLNKFileFromDESKTOPFileContents(text, wrapperPath);
    if (!shortcut.isNull()) {
        const auto shortcutText = readShortcutText(shortcut, TextEncoding::Ascii);
        return shortcutText ? getLNKFlagsFromFileContents(*shortcutText, windowsPath) : QStringLiteral("");
    }
    // An entry that runs the program itself carries its arguments after it.
    if (getEXEFileFromDESKTOPFileContents(text).isNull())
        return QStringLiteral("");
    return WineMenuEntry::wineCommand(text).mid(1).join(QLatin1Char(' '));
}
