#include "model/NSFileManagerCompression.h"

#include "platform/ArchiveTools.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QStringList kSevenZipAExtensions = {
    QStringLiteral("zip"), QStringLiteral("7z"), QStringLiteral("cab"), QStringLiteral("arj"), QStringLiteral("gzip"),
    QStringLiteral("bzip2"), QStringLiteral("cpio"), QStringLiteral("rpm"), QStringLiteral("deb"),
};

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
    } else if (kSevenZipAExtensions.contains(extension)) {
        command = {ArchiveTools::sevenZipProgram(), QStringLiteral("x"), QStringLiteral("-y"), archive};
    } else {
        command = {ArchiveTools::sevenZipProgram(), QStringLiteral("x"), QStringLiteral("-y"), archive};
    }
    if (command.first().isEmpty())
        return QStringList();
    if (!QRXTask::run(command, runPath).succeeded())
        return QStringList();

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
