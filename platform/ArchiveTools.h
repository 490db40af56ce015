#pragma once

#include <Qt>
#include <QString>
#include <QStringList>

// The archive programs and the names of archives, shared by the engine store,
// the listings of the catalogue client and the unpacking of downloads.
class ArchiveTools
{
public:
    // The extensions that make a file an archive, in lower case.
    static const QStringList &archiveExtensions();
    // The name without its trailing archive extensions ("WS9Wine2.0.tar.7z"
    // gives "WS9Wine2.0"), the extensions compared as asked.
    static QString nameWithoutArchiveExtensions(QString name, Qt::CaseSensitivity sensitivity);

    // The 7-Zip program: the full one, which also reads RAR, else the
    // stand-alone one; empty when neither is installed.
    static QString sevenZipProgram();
};
