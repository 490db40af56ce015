#include "editing/NSWswineBundleCompressor.h"

#include "platform/ArchiveTools.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "shell/widgets/NSProgressView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool NSWswineBundleCompressor::compressBundle(const QString &bundlePath, const QString &savePath,
                                              const QString &engineName, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    NSProgressView *panel = NSProgressView::sharedInstance();
    const auto say = [panel](const QString &message) {
        if (panel)
            panel->setMessage(message, ProgressPriorityEngineCompressor);
    };
    const QString tarPath = savePath + QStringLiteral(".tar");
    const QString archivePath = tarPath + QStringLiteral(".7z");
    const QString partialPath = archivePath + QStringLiteral(".partial");
    const QFileInfo bundle(bundlePath);
    say(MGLocalized("Compressing %1 engine has .tar...").arg(engineName));
    QFile::remove(tarPath);
    const QRXTaskResult tar = QRXTask::run(
        {QStringLiteral("tar"), QStringLiteral("-cf"), tarPath, QStringLiteral("--"), bundle.fileName()},
        bundle.absolutePath());
    if (!tar.succeeded()) {
        QFile::remove(tarPath);
        return fail(tar.output.trimmed().isEmpty() ? tar.error : tar.output.trimmed());
    }
    say(MGLocalized("Compressing %1 engine as .tar.7z...").arg(engineName));
    const QString sevenZip = ArchiveTools::sevenZipProgram();
    if (sevenZip.isEmpty()) {
        QFile::remove(tarPath);
        return fail(MGLocalized("7-Zip isn't installed."));
    }
    // 7-Zip adds to an archive that exists: the new one is made apart.
    QFile::remove(partialPath);
    const QRXTaskResult packed = QRXTask::run({sevenZip, QStringLiteral("a"), QStringLiteral("-t7z"),
                                               QStringLiteral("-mx9"), partialPath, tarPath});
    QFile::remove(tarPath);
    if (!packed.succeeded()) {
        QFile::remove(partialPath);
        return fail(packed.output.trimmed().isEmpty() ? packed.error : packed.output.trimmed());
    }
    if (::rename(QFile::encodeName(partialPath).constData(), QFile::encodeName(archivePath).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partialPath);
        return fail(reason);
    }
    return true;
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
            QString error;
            const bool packed = compressBundle(bundlePath, savePath, engineName, &error);
            if (NSProgressView *panel = NSProgressView::sharedInstance())
                panel->closeWithPriority(ProgressPriorityEngineCompressor);
            if (packed)
                QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("Engine compression completed!"));
            else
                QRXAlert::showAlertOfType(AlertTypeError,
                                          MGLocalized("The engine couldn't be compressed: %1").arg(error));
        });
}
