#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Unpacks archives with the archive tools, chosen by the lower-cased extension.
class NSFileManagerCompression
{
public:
    // The extensions that make a file an archive, in lower case.
    static const QStringList &archiveExtensions();
    // The name without its trailing archive extensions ("WS9Wine2.0.tar.7z"
    // gives "WS9Wine2.0"), the extensions compared as asked.
    static QString nameWithoutArchiveExtensions(QString name, Qt::CaseSensitivity sensitivity);

    // A regular file whose extension is one of the archive extensions.
    static bool isCompressedFileAtPath(const QString &path);
    // The paths of the entries the unpacking added to the destination; nothing
    // when nothing could be tried, an empty list when the tool failed, when
    // the archive holds an entry that would land outside the destination or a
    // link that leads anywhere but inside what it unpacked (then nothing of it
    // reaches the destination), or when one of its files would take the place
    // of a folder there.
    static std::optional<QStringList> uncompressFileAtPath(const QString &archivePath, const QString &destination);
    static std::optional<QStringList> uncompressFileAtPath(const QString &archivePath);

    // The entry names an archive holds, as its tool lists them; nothing when it can't be listed.
    static std::optional<QStringList> entriesOfArchiveAtPath(const QString &archivePath);
    // An entry name that stays inside the folder it is unpacked into.
    static bool isSafeEntryName(const QString &entry);
    // Every link in the folder and its subfolders has a relative target that
    // leads, once the system has followed it and every link on its way, to a
    // place inside the folder.
    static bool linksStayInsideFolder(const QString &folder);
};
