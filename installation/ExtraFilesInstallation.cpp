#include "installation/ExtraFilesInstallation.h"
#include "installation/InstallationLog.h"

#include "installation/InstallationSession.h"
#include "installation/NSValidInstallerDelegate.h"
#include "installation/WrapperCreation.h"
#include "model/NSFileManagerCompression.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "platform/AddressSecurity.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXString.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QStringList kRunnableSuffixes = {QStringLiteral(".exe"), QStringLiteral(".msi"), QStringLiteral(".bat")};

bool endsWithOneOf(const QString &name, const QStringList &suffixes)
{
    const QString lower = name.toLower();
    return std::any_of(suffixes.cbegin(), suffixes.cend(), [&](const QString &suffix) { return lower.endsWith(suffix); });
}

}

ExtraFilesInstallation::ExtraFilesInstallation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString ExtraFilesInstallation::destinationOfExtraFile(const QVariantMap &extraFile, const QString &wrapperPath,
                                                       QString *refusal)
{
    auto refuse = [&](const QString &reason) {
        if (refusal)
            *refusal = reason;
        return QString();
    };
    if (refusal)
        refusal->clear();
    const QString origin = extraFile.value(QStringLiteral("origin")).toString();
    if (NSWineskinPortData::boolWithObject(extraFile.value(QStringLiteral("autorun")))) {
        QString name = extraFile.value(QStringLiteral("filename")).toString();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            return refuse(MGLocalized("The extra file \"%1\" wasn't installed: it has no valid file name.").arg(origin));
        return SystemPaths::downloadsFolder() + QLatin1Char('/') + name;
    }

    const QString destiny = extraFile.value(QStringLiteral("destiny")).toString();
    if (destiny.isEmpty())
        return QStringLiteral("");
    const QString outside
        = MGLocalized("The extra file \"%1\" wasn't installed: its destination \"%2\" lies outside the wrapper.")
              .arg(origin, destiny);
    const QString resolved = macPathInsideWrapperDrive(destiny, wrapperPath);
    return resolved.isEmpty() ? refuse(outside) : resolved;
}

QString ExtraFilesInstallation::macPathInsideWrapperDrive(const QString &windowsPath, const QString &wrapperPath)
{
    if (windowsPath.size() < 2 || windowsPath.at(1) != QLatin1Char(':')
        || windowsPath.startsWith(QStringLiteral("Z:"), Qt::CaseInsensitive))
        return {};
    const QString wrapper = QFileInfo(wrapperPath).canonicalFilePath();
    const QString driveFolder = NSPathUtilities::getMacPathForWindowsDrive(windowsPath.at(0), wrapperPath);
    const QString drive = driveFolder.isEmpty() ? QString() : QRXFileManager::resolvedPath(driveFolder);
    if (wrapper.isEmpty() || drive.isEmpty() || !drive.startsWith(wrapper + QLatin1Char('/')))
        return {};
    // Within its drive, so that no file of the wrapper itself (its launcher,
    // its settings) can be replaced through a ".." in the path.
    const QString macPath = NSPathUtilities::getMacPathForWindowsPath(windowsPath, wrapperPath);
    const QString resolved = macPath.isEmpty() ? QString() : QRXFileManager::resolvedPath(macPath);
    if (resolved.isEmpty() || !resolved.startsWith(drive + QLatin1Char('/')))
        return {};
    return resolved;
}

bool ExtraFilesInstallation::mayRunProgramFetchedFrom(const QString &address)
{
    return AddressSecurity::isEncryptedOrFromThisMachine(QUrl(address));
}

QString ExtraFilesInstallation::askForFileMatching(const QString &origin)
{
    QRXFilePanelRequest panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.message = MGLocalized("Select the file %1").arg(origin);
    const NSValidInstallerDelegate delegate = NSValidInstallerDelegate::allocAndInitWithName(origin);
    panel.shouldEnablePath = [delegate](const QString &path) { return delegate.panelShouldEnableURL(path); };
    m_controller.attachNextModalToWindow();
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty() || !QRXFileManager::regularFileExistsAtPath(chosen.first())
        || !delegate.panelValidateURL(chosen.first()))
        return {};
    return chosen.first();
}

void ExtraFilesInstallation::report(NSPortManager &port, const QString &message)
{
    qCWarning(installationLog).noquote() << message;
    if (!port.addToPortCreationLog(message))
        qCWarning(installationLog) << "The installation log of" << port.path() << "couldn't be written";
    m_controller.attachNextModalToWindow();
    QRXAlert::showAlertOfType(AlertTypeWarning, message);
}

QStringList ExtraFilesInstallation::unpackedCandidates(const QString &file, const QString &folder)
{
    if (!NSFileManagerCompression::isCompressedFileAtPath(file))
        return {file};
    // The extraction refuses an archive with an entry that would land outside
    // its folder or a link that leads out of it; such an archive gives nothing.
    return NSFileManagerCompression::uncompressFileAtPath(file, folder).value_or(QStringList());
}

QString ExtraFilesInstallation::privateUnpackingFolder(std::unique_ptr<QTemporaryDir> &own)
{
    const QString scratch = m_session.scratchFolder(own);
    if (scratch.isEmpty())
        return {};
    // Kept with the installation's folder: an installer may leave a program
    // of its own running from there.
    QTemporaryDir folder(scratch + QStringLiteral("extra-XXXXXX"));
    if (!folder.isValid())
        return {};
    folder.setAutoRemove(false);
    return folder.path();
}

std::optional<QStringList> ExtraFilesInstallation::downloadExtraFiles(const QVariantList &extraFiles,
                                                                      NSPortManager &port)
{
    if (const auto hook = m_downloadHook.get())
        return (*hook)(extraFiles, port, [&] { return download(extraFiles, port); });
    return download(extraFiles, port);
}

std::optional<QStringList> ExtraFilesInstallation::download(const QVariantList &extraFiles, NSPortManager &port)
{
    if (extraFiles.isEmpty())
        return std::nullopt;
    QStringList runPaths;
    // Outside an installation, the folder that holds the unpacked autorun archives.
    std::unique_ptr<QTemporaryDir> ownScratch;
    for (const QVariant &item : extraFiles) {
        const QVariantMap extraFile = item.toMap();
        const QString origin = extraFile.value(QStringLiteral("origin")).toString();
        const bool autorun = NSWineskinPortData::boolWithObject(extraFile.value(QStringLiteral("autorun")));

        QString refusal;
        const QString destination = destinationOfExtraFile(extraFile, port.path(), &refusal);
        if (destination.isNull()) {
            report(port, refusal);
            continue;
        }
        if (!destination.isEmpty()) {
            const QFileInfo there(destination);
            if (!autorun && there.isFile() && !QRXFileManager::removeItemAtPath(destination))
                qCWarning(installationLog) << "The old extra file" << destination << "couldn't be removed";
            const QString folder = there.absolutePath();
            if (folder.size() > 1 && !QRXFileManager::directoryExistsAtPath(folder)
                && !QRXFileManager::createDirectoryAtPath(folder))
                qCWarning(installationLog) << "The folder" << folder << "of an extra file couldn't be made";
        }

        QString file;
        const bool fromAddress = QRXString::isAValidURL(origin) && !destination.isEmpty();
        if (fromAddress) {
            const QString type = MGLocalized("extra file %1").arg(QFileInfo(destination).fileName());
            while (!m_controller.downloadFile(origin, destination, type, true)) {
                // Only Cancel ends the repetition: outside an installation
                // nothing could, so the file is then tried once.
                if (m_session.cancelled())
                    return runPaths;
                if (!m_session.isActive())
                    break;
            }
            if (!QRXFileManager::regularFileExistsAtPath(destination))
                continue;
            file = destination;
        } else {
            const QString picked = askForFileMatching(origin);
            if (picked.isEmpty())
                continue;
            file = picked;
            // The picked file may be the very file at the destination: it
            // is then used where it is, never deleted to make room for itself.
            // A file that only runs is run where the user keeps it: its place
            // in Downloads may hold a file or folder of the user's own.
            const bool samePlace = QFileInfo(picked).canonicalFilePath() == QFileInfo(destination).canonicalFilePath();
            if (!destination.isEmpty() && !samePlace && !autorun) {
                if (QFileInfo::exists(destination)) {
                    // One that stays makes the copy below fail, and that failure is logged.
                    [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(destination);
                }
                if (const Result<void> copied = QRXFileManager::copyItemAtPath(picked, destination); !copied) {
                    qCWarning(installationLog) << "The file" << picked << "couldn't be copied to" << destination
                                               << copied.message();
                    continue;
                }
                file = destination;
            }
        }

        if (!autorun) {
            // A placed archive is unpacked where it was placed, inside the wrapper.
            unpackedCandidates(file, QFileInfo(file).absolutePath());
            continue;
        }
        if (fromAddress && !mayRunProgramFetchedFrom(origin)) {
            report(port, MGLocalized("The extra file \"%1\" came over an unencrypted connection, so it wasn't run. "
                                     "It was left in %2.")
                             .arg(origin, QFileInfo(file).absolutePath()));
            continue;
        }
        // An autorun archive lies among the user's own downloads: it is
        // unpacked in a folder of this installation's own and run from
        // there, so that none of the user's files is replaced.
        QStringList candidates{file};
        if (NSFileManagerCompression::isCompressedFileAtPath(file)) {
            const QString folder = privateUnpackingFolder(ownScratch);
            candidates = folder.isEmpty() ? QStringList() : unpackedCandidates(file, folder);
        }
        for (const QString &candidate : candidates) {
            const QFileInfo info(candidate);
            if (!endsWithOneOf(info.fileName(), kRunnableSuffixes) || !info.isFile() || info.isSymLink())
                continue;
            m_controller.setProgressTitle(MGLocalized("Running %1...").arg(candidate));
            runPaths += m_controller.installerRun()
                            .runAlwaysFrontInstaller(candidate, std::nullopt, std::nullopt, port, QString(), false)
                            .value();
        }
    }
    return runPaths;
}
