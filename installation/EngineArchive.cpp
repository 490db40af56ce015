#include "installation/EngineArchive.h"

#include "platform/ArchiveTools.h"
#include "model/NSFileManagerCompression.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {


// The last line a tool wrote, which says what went wrong.
QString lastLineOf(const QRXTaskResult &result)
{
    const QString text = (result.output + result.error).trimmed();
    return text.section(QLatin1Char('\n'), -1);
}

}

Result<void> EngineArchive::repackWineHQBuild(const QString &engineName, const QString &build, const QString &official)
{
    const QString folder = QFileInfo(build).absolutePath() + QLatin1Char('/');
    const QString bundle = folder + QStringLiteral("wswine.bundle");
    const QString tar = folder + engineName + QStringLiteral(".tar");
    const auto cleanUp = [&] {
        QFile::remove(build);
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(bundle);
        QFile::remove(tar);
    };
    const auto failed = [&](const QString &reason) {
        cleanUp();
        QFile::remove(official);
        return Result<void>(Failure(reason));
    };

    [[maybe_unused]] const Result<void> earlier = QRXFileManager::removeItemAtPath(bundle);
    if (!QRXFileManager::createDirectoryAtPath(bundle))
        return failed(MGLocalized("\"%1\" can't be made.").arg(bundle));
    const QRXTaskResult unpacked = QRXTask::run({QStringLiteral("tar"), QStringLiteral("zxf"), build,
                                                 QStringLiteral("--strip-components=2"), QStringLiteral("-C"), bundle});
    if (!unpacked.succeeded())
        return failed(lastLineOf(unpacked));
    // The work below removes folders by their paths in the bundle, which a
    // link of the build would lead elsewhere.
    if (!NSFileManagerCompression::linksStayInsideFolder(bundle))
        return failed(MGLocalized("The build holds links that lead outside the engine."));
    QFile::remove(build);
    for (const char *unneeded : {"include", "share/aclocal", "share/doc", "share/gtk-doc", "share/man", "share/openal"}) {
        // A folder the build lacks isn't there to remove.
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(bundle + QLatin1Char('/') + QLatin1String(unneeded));
    }
    if (!AtomicFile::writeText(bundle + QStringLiteral("/version"), engineName))
        return failed(MGLocalized("\"%1\" can't be written.").arg(bundle + QStringLiteral("/version")));
    const QRXTaskResult packed
        = QRXTask::run({QStringLiteral("tar"), QStringLiteral("-cf"), tar, QStringLiteral("wswine.bundle")}, folder);
    if (!packed.succeeded())
        return failed(lastLineOf(packed));
    const QString compressor = ArchiveTools::sevenZipProgram();
    if (compressor.isEmpty())
        return failed(MGLocalized("There is no 7-Zip program to compress the engine with."));
    const QRXTaskResult compressed
        = QRXTask::run({compressor, QStringLiteral("a"), QStringLiteral("-mx9"), official, tar}, folder);
    if (!compressed.succeeded())
        return failed(lastLineOf(compressed));
    cleanUp();
    return {};
}

QString EngineArchive::unpackEngineBundle(const QString &archive, const QString &folder)
{
    const QString bundle = folder + QStringLiteral("/wswine.bundle");
    QStringList pass{archive};
    bool first = true;
    for (;;) {
        QStringList next;
        for (const QString &file : pass) {
            // The first pass reads the archive into the folder; later passes
            // unpack what that gave where it lies.
            const std::optional<QStringList> made = first ? NSFileManagerCompression::uncompressFileAtPath(file, folder)
                                                          : NSFileManagerCompression::uncompressFileAtPath(file);
            if (made)
                next += *made;
        }
        first = false;
        if (next.isEmpty() || next == pass || next.contains(bundle))
            break;
        pass = next;
    }
    return QRXFileManager::directoryExistsAtPath(bundle) ? bundle : QString();
}
