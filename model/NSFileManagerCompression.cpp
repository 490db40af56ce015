#include "model/NSFileManagerCompression.h"

#include "platform/ArchiveTools.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString extensionOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

QString tool(const QStringList &names)
{
    for (const QString &name : names) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The 7-Zip tools list "Path = <entry>" for every entry after the archive's own header.
QStringList sevenZipEntries(const QString &output)
{
    QStringList entries;
    bool pastHeader = false;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral("----------")))
            pastHeader = true;
        else if (pastHeader && line.startsWith(QStringLiteral("Path = ")))
            entries.append(line.mid(7).trimmed());
    }
    return entries;
}

// Runs the archive's tool with the folder, empty and of this process alone, as
// the place everything lands.
bool unpackInto(const QString &archive, const QString &folder)
{
    const QString extension = extensionOf(archive);
    QStringList command;
    QString runPath = folder;
    if (extension == QLatin1String("tar")) {
        command = {tool({QStringLiteral("tar")}), QStringLiteral("-C"), folder, QStringLiteral("-xf"), archive};
        runPath = QStringLiteral("/");
    } else if (extension == QLatin1String("rar")) {
        const QString unrar = tool({QStringLiteral("unrar")});
        command = unrar.isEmpty() ? QStringList{ArchiveTools::sevenZipProgram(), QStringLiteral("x"), QStringLiteral("-y"), archive}
                                  : QStringList{unrar, QStringLiteral("x"), archive};
    } else {
        command = {ArchiveTools::sevenZipProgram(), QStringLiteral("x"), QStringLiteral("-y"), archive};
    }
    return !command.first().isEmpty() && QRXTask::run(command, runPath).succeeded();
}

bool isRealDirectory(const QString &path)
{
    return !QRXFileManager::symbolicLinkExistsAtPath(path) && QFileInfo(path).isDir();
}

// What was unpacked may join the destination without a folder of it giving
// way to a file: a file never takes a whole folder's place.
bool canMergeInto(const QString &unpacked, const QString &destination)
{
    const QStringList names = QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString source = unpacked + QLatin1Char('/') + name;
        const QString target = destination + QLatin1Char('/') + name;
        if (!isRealDirectory(target))
            continue;
        if (!isRealDirectory(source) || !canMergeInto(source, target))
            return false;
    }
    return true;
}

// Moves what was unpacked into the destination: folders join the folders
// already there, anything else takes the place of what stood at its name. A
// link in the destination is replaced, never followed.
bool mergeInto(const QString &unpacked, const QString &destination)
{
    const QStringList names = QDir(unpacked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString source = unpacked + QLatin1Char('/') + name;
        const QString target = destination + QLatin1Char('/') + name;
        if (isRealDirectory(source) && isRealDirectory(target)) {
            if (!mergeInto(source, target))
                return false;
            continue;
        }
        if (QRXFileManager::itemExistsAtPath(target) && !QRXFileManager::removeItemAtPath(target))
            return false;
        if (!QRXFileManager::moveItemAtPath(source, target))
            return false;
    }
    return true;
}

}

const QStringList &NSFileManagerCompression::archiveExtensions()
{
    return ArchiveTools::archiveExtensions();
}

QString NSFileManagerCompression::nameWithoutArchiveExtensions(QString name, Qt::CaseSensitivity sensitivity)
{
    return ArchiveTools::nameWithoutArchiveExtensions(std::move(name), sensitivity);
}

bool NSFileManagerCompression::isCompressedFileAtPath(const QString &path)
{
    return QRXFileManager::regularFileExistsAtPath(path) && ArchiveTools::archiveExtensions().contains(extensionOf(path));
}

bool NSFileManagerCompression::isSafeEntryName(const QString &entry)
{
    if (entry.startsWith(QLatin1Char('/')) || entry.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(entry))
        return false;
    const QStringList parts = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

bool NSFileManagerCompression::linksStayInsideFolder(const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    QDirIterator walk(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString target = QRXFileManager::destinationOfSymbolicLinkAtPath(path);
        if (target.isNull()) {
            // A folder that can't be looked into could hide a link.
            const QFileInfo item = walk.fileInfo();
            if (item.isDir() && !(item.isReadable() && item.isExecutable()))
                return false;
            continue;
        }
        if (target.isEmpty() || target.startsWith(QLatin1Char('/')))
            return false;
        const QString resolved
            = QRXFileManager::resolvedPath(QFileInfo(path).absolutePath() + QLatin1Char('/') + target);
        if (resolved.isEmpty() || (resolved != root && !resolved.startsWith(root + QLatin1Char('/'))))
            return false;
    }
    return true;
}

std::optional<QStringList> NSFileManagerCompression::entriesOfArchiveAtPath(const QString &archivePath)
{
    const QString extension = extensionOf(archivePath);
    QRXTaskResult listing;
    if (extension == QLatin1String("tar")) {
        listing = QRXTask::run({tool({QStringLiteral("tar")}), QStringLiteral("-tf"), archivePath});
        if (!listing.succeeded())
            return std::nullopt;
        QStringList entries = listing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return entries;
    }
    const QString sevenZip = ArchiveTools::sevenZipProgram();
    if (sevenZip.isEmpty())
        return std::nullopt;
    listing = QRXTask::run({sevenZip, QStringLiteral("l"), QStringLiteral("-slt"), archivePath});
    if (!listing.succeeded())
        return std::nullopt;
    return sevenZipEntries(listing.output);
}

std::optional<QStringList> NSFileManagerCompression::uncompressFileAtPath(const QString &archivePath, const QString &destination)
{
    if (archivePath.isEmpty() || destination.isEmpty() || destination.size() <= 1 || !isCompressedFileAtPath(archivePath))
        return std::nullopt;
    if (!QRXFileManager::directoryExistsAtPath(destination) && !QRXFileManager::createDirectoryAtPath(destination))
        return std::nullopt;
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    const QString folder = QFileInfo(destination).absoluteFilePath();

    // Archives come from the network: an entry that names a place outside the
    // destination refuses the whole archive before anything is written.
    const auto entries = entriesOfArchiveAtPath(archive);
    if (!entries)
        return QStringList();
    for (const QString &entry : *entries) {
        if (!isSafeEntryName(entry))
            return QStringList();
    }

    const QSet<QString> before = [&] {
        const QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        return QSet<QString>(list.cbegin(), list.cend());
    }();

    {
        // Unpacked first into a folder of its own beside what it joins (the
        // same disk, so that it moves without a copy): what the archive holds
        // is looked at there, and only an archive whose links all stay
        // inside what it unpacked reaches the destination.
        QTemporaryDir staging(folder + QStringLiteral("/.unpacking-XXXXXX"));
        if (!staging.isValid() || !unpackInto(archive, staging.path()) || !linksStayInsideFolder(staging.path())
            || !canMergeInto(staging.path(), folder) || !mergeInto(staging.path(), folder))
            return QStringList();
    }

    QStringList added;
    for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!before.contains(entry))
            added.append(folder + QLatin1Char('/') + entry);
    }
    return added;
}

std::optional<QStringList> NSFileManagerCompression::uncompressFileAtPath(const QString &archivePath)
{
    return uncompressFileAtPath(archivePath, QFileInfo(archivePath).absolutePath());
}
