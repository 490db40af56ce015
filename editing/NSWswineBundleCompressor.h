#pragma once

#include "platform/Result.h"

#include <QString>

// Packs an unpacked Wine engine bundle ("wswine.bundle") into the engine
// store's archive form, "<name>.tar.7z" holding the bundle at its top.
class NSWswineBundleCompressor
{
public:
    // Asks for the bundle and the archive's place, then packs in the background.
    static void compressWswineBundle();

    // The first line of the bundle's "version" file; "WS9Wine" without one.
    static QString engineNameOfBundle(const QString &bundlePath);
    // Packs the bundle into `savePath` + ".tar.7z", replacing an archive that
    // stood there only once the new one is whole; nothing else beside it is
    // touched. Progress goes to the shared progress panel. When it didn't
    // work, which step failed and why.
    static Result<void> compressBundle(const QString &bundlePath, const QString &savePath, const QString &engineName);
};
