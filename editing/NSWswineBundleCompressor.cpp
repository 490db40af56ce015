#include "editing/NSWswineBundleCompressor.h"

#include "platform/ArchiveTools.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "widgets/NSProgressView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>

QString NSWswineBundleCompressor::engineNameOfBundle(const QString &bundlePath)
{
    QFile version(bundlePath + QStringLiteral("/version"));
    if (version.open(QIODevice::ReadOnly)) {
        const QString firstLine = QString::fromLatin1(version.readLine()).trimmed();
        if (!firstLine.isEmpty())
            return firstLine;
    }
    return QStringLiteral("WS9Wine");
}

namespace {

// What a tool said about its failure, else why it couldn't start.
QString failureOf(const QRXTaskResult &result)
{
    const QString said = result.output.trimmed();
    if (!said.isEmpty())
        return said;
    if (!result.error.isEmpty())
        return result.error;
    return MGLocalized("it ended with status %1").arg(result.exitCode);
}

} // namespace

Result<void> NSWswineBundleCompressor::compressBundle(const QString &bundlePath, const QString &savePath,
                                                      const QString &engineName)
{
    const auto fail = [](const QString &reason) { return Result<void>(Failure(reason)); };
    NSProgressView *panel = NSProgressView::sharedInstance();
    const auto say = [panel](const QString &message) {
        if (panel)
            panel->setMessage(message, ProgressPriorityEngineCompressor);
    };
    const QFileInfo save(savePath);
    const QString archivePath = savePath + QStringLiteral(".tar.7z");
    // The tar and the new archive are made in a folder of their own beside
    // the archive: a file the user keeps at the tar's name is left alone, and
    // 7-Zip, which adds to an archive that exists, always starts a new one.
    QTemporaryDir work(save.absolutePath() + QStringLiteral("/.compress-XXXXXX"));
    if (!work.isValid())
        return fail(MGLocalized("The folder %1 can't be written to: %2").arg(save.absolutePath(), work.errorString()));
    const QString tarPath = work.path() + QLatin1Char('/') + save.fileName() + QStringLiteral(".tar");
    const QString partialPath = work.path() + QLatin1Char('/') + save.fileName() + QStringLiteral(".tar.7z");
    const QFileInfo bundle(bundlePath);
    say(MGLocalized("Compressing %1 engine has .tar...").arg(engineName));
    const QRXTaskResult tar = QRXTask::run(
        {QStringLiteral("tar"), QStringLiteral("-cf"), tarPath, QStringLiteral("--"), bundle.fileName()},
        bundle.absolutePath());
    if (!tar.succeeded())
        return fail(MGLocalized("tar couldn't pack %1: %2").arg(bundle.fileName(), failureOf(tar)));
    say(MGLocalized("Compressing %1 engine as .tar.7z...").arg(engineName));
    const QString sevenZip = ArchiveTools::sevenZipProgram();
    if (sevenZip.isEmpty())
        return fail(MGLocalized("7-Zip isn't installed."));
    const QRXTaskResult packed = QRXTask::run({sevenZip, QStringLiteral("a"), QStringLiteral("-t7z"),
                                               QStringLiteral("-mx9"), partialPath, tarPath});
    QFile::remove(tarPath);
    if (!packed.succeeded())
        return fail(MGLocalized("7-Zip couldn't make the archive: %1").arg(failureOf(packed)));
    if (::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(archivePath).constData()) != 0)
        return fail(MGLocalized("The archive couldn't be put at %1: %2")
                        .arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
}

void NSWswineBundleCompressor::compressWswineBundle()
{
    QRXFilePanelRequest open;
    open.title = MGLocalized("Select the wswine.bundle file that you want to compress");
    // A bundle is a folder here: only folders named ".bundle" can be chosen.
    open.canChooseFiles = false;
    open.canChooseDirectories = true;
    open.allowedFileTypes = {QStringLiteral("bundle")};
    open.shouldEnablePath = [](const QString &path) {
        return QFileInfo(path).suffix().compare(QLatin1String("bundle"), Qt::CaseInsensitive) == 0;
    };
    const QStringList bundles = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(open);
    if (bundles.isEmpty())
        return;
    const QString bundlePath = bundles.first();
    const QString engineName = engineNameOfBundle(bundlePath);

    QRXFilePanelRequest save;
    save.kind = QRXFilePanelRequest::Save;
    save.title = MGLocalized("Create compressed file (.tar.7z) at...");
    save.nameFieldValue = engineName;
    QString savePath = QRXFilePanel::runBackgroundThreadModalWithSavePanel(save);
    if (savePath.isEmpty())
        return;
    for (const QString &suffix : {QStringLiteral(".7z"), QStringLiteral(".tar")}) {
        if (savePath.endsWith(suffix))
            savePath.chop(suffix.size());
    }
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("compressWswineBundle")), DispatchQueue::PriorityNormal, false,
        [bundlePath, savePath, engineName] {
            if (NSProgressView *panel = NSProgressView::sharedInstance())
                panel->showWithPriority(ProgressPriorityEngineCompressor);
            const Result<void> packed = compressBundle(bundlePath, savePath, engineName);
            if (NSProgressView *panel = NSProgressView::sharedInstance())
                panel->closeWithPriority(ProgressPriorityEngineCompressor);
            if (packed)
                QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("Engine compression completed!"));
            else
                QRXAlert::showAlertOfType(AlertTypeError,
                                          MGLocalized("The engine couldn't be compressed: %1").arg(packed.message()));
        });
}
