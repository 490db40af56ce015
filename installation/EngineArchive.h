#pragma once

#include "platform/Result.h"

#include <QString>

// The engine archives of the engine store: a WineHQ portable build repacked
// into the store's form, and an archive unpacked back into its engine bundle.
class EngineArchive
{
public:
    // Turns the downloaded WineHQ build (a ".tar.gz" in a folder of the
    // caller's own) into `<official>`: a ".tar.7z" holding "wswine.bundle"
    // with a "version" file naming the engine and without the build's
    // headers, documentation and manuals. The work files beside the build go;
    // a failed step leaves no archive and says why.
    static Result<void> repackWineHQBuild(const QString &engineName, const QString &build, const QString &official);

    // Unpacks the archive, in as many passes as its layers need (a ".tar.7z"
    // takes two), into `folder`, and answers the path of the "wswine.bundle"
    // that came out; null when none did. Only the folder is written.
    static QString unpackEngineBundle(const QString &archive, const QString &folder);
};
