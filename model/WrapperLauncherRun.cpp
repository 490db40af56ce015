#include "model/WrapperLauncherRun.h"

#include "model/DesktopShortcutHarvest.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/launcher/BatchLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

QString readAsciiFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

// A run that didn't end well has no words of its own: its callers tell the
// user what didn't happen.
Result<void> runStatus(bool succeeded)
{
    return succeeded ? Result<void>() : Result<void>(Failure(QString()));
}

// A program that wasn't started says why; nothing of it ran.
void reportUnstartedRun(const QString &program, const QString &reason)
{
    QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("\"%1\" couldn't be started: %2").arg(program, reason));
}

}

Outcome<QString> WrapperLauncherRun::runWithArguments(const QStringList &arguments, bool forcingLogReturn)
{
    const QString wrapper = m_port.path();
    if (wrapper.isEmpty())
        return {QString(), runStatus(false)};
    if (forcingLogReturn) {
        m_port.setPlistObject(1, QStringLiteral("Debug Mode"));
        // Without the switch on disk there would be no log to answer.
        if (!m_port.synchronizePlist())
            return {QString(), runStatus(false)};
    }
    const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(wrapper);
    QRXTaskResult result = QRXTask::run(QStringList{launcher} + arguments);
    const Result<void> ran = runStatus(result.succeeded());
    QString output = result.started ? result.output : QString();
    if (forcingLogReturn) {
        m_port.setPlistObject(QVariant(), QStringLiteral("Debug Mode"));
        // A wrapper left in debug mode would log every later run: that is a failure too.
        if (!m_port.synchronizePlist())
            return {QString(), ran};
        const QString log = m_port.path() + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log");
        if (output.size() <= 9 && QRXFileManager::regularFileExistsAtPath(log))
            output = readAsciiFile(log);
    }
    return {output, ran};
}

std::optional<QString> WrapperLauncherRun::batchLauncherLine(const QString &windowsPath, const QString &flags)
{
    const auto quotedProgram = BatchLine::quotedProgram(windowsPath);
    const auto escapedFlags = BatchLine::escapedFlags(flags);
    if (!quotedProgram || !escapedFlags)
        return std::nullopt;
    return *quotedProgram + QLatin1Char(' ') + *escapedFlags;
}

Outcome<QString> WrapperLauncherRun::runEXE(const QString &programPath, const std::optional<QString> &flags,
                                            bool forcingAutomaticWindows)
{
    const Outcome<QString> nothingRan(QString(), runStatus(false));
    const QString wrapper = m_port.path();
    if (wrapper.isEmpty())
        return nothingRan;
    QString windowsPath = programPath.startsWith(QLatin1Char('/'))
        ? NSPathUtilities::getWindowsPathForMacPath(programPath, wrapper)
        : programPath;
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));

    QString runPath;
    QString batchFile;
    if (flags) {
        const auto line = BatchLine::startLine(windowsPath, *flags);
        if (!line)
            return nothingRan;
        // Numbers are tried upwards until one is free; the drive holds finitely many files.
        for (int number = 0; batchFile.isEmpty() && number < 100000; ++number) {
            const QString candidate = NSPathUtilities::getMacPathForWindowsPath(
                QStringLiteral("C:/marrowgateTemp%1.bat").arg(number), wrapper);
            if (candidate.isEmpty())
                return nothingRan; // no C: drive to put it on
            if (!QRXFileManager::regularFileExistsAtPath(candidate))
                batchFile = candidate;
        }
        if (batchFile.isEmpty())
            return nothingRan;
        if (const Result<void> written = AtomicFile::writeData(batchFile, BatchLine::fileContents(*line)); !written) {
            reportUnstartedRun(windowsPath, written.message());
            return nothingRan;
        }
        runPath = batchFile;
    } else {
        runPath = NSPathUtilities::getMacPathForWindowsPath(windowsPath, wrapper);
        if (runPath.isEmpty())
            runPath = windowsPath;
    }

    QStringList arguments{runPath};
    if (forcingAutomaticWindows) {
        m_port.setPlistObject(1, QStringLiteral("force Installer to normal windows"));
        if (!m_port.synchronizePlist()) {
            if (!batchFile.isEmpty())
                QFile::remove(batchFile);
            reportUnstartedRun(windowsPath, MGLocalized("the wrapper's settings couldn't be written"));
            return nothingRan;
        }
        arguments.prepend(QStringLiteral("WSS-installer"));
    }
    Outcome<QString> output = runWithArguments(arguments, false);
    if (!batchFile.isEmpty())
        QFile::remove(batchFile);
    return output;
}

Outcome<QStringList> WrapperLauncherRun::runEXEInstaller(const QString &programPath, const std::optional<QString> &flags,
                                                         bool forcingAutomaticWindows)
{
    const Outcome<QStringList> nothingRan(QStringList(), runStatus(false));
    const QString wrapper = m_port.path();
    if (wrapper.isEmpty())
        return nothingRan;
    // A prefix whose drives don't reach the user's folders (no Z:) would be
    // handed a path Wine can't open: the installer runs from a copy on C:.
    QString program = programPath;
    std::unique_ptr<QTemporaryDir> copyFolder;
    const QString windowsPath = NSPathUtilities::getWindowsPathForMacPath(programPath, wrapper);
    const QString drive = NSPathUtilities::getMacPathForWindowsDrive(windowsPath.at(0), wrapper);
    if (programPath.startsWith(QLatin1Char('/')) && (drive.isEmpty() || !programPath.startsWith(drive))) {
        const QString temporary = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/temp"), wrapper);
        if (!temporary.isEmpty() && QDir().mkpath(temporary))
            copyFolder = std::make_unique<QTemporaryDir>(temporary + QStringLiteral("/marrowgate-installer-XXXXXX"));
        if (copyFolder)
            program = copyFolder->path() + QLatin1Char('/') + QFileInfo(programPath).fileName();
        if (!copyFolder || !copyFolder->isValid() || !QFile::copy(programPath, program)) {
            reportUnstartedRun(programPath, MGLocalized("it couldn't be copied into the wrapper"));
            return nothingRan;
        }
    }
    Result<void> ran = runStatus(false);
    const auto paths = DesktopShortcutHarvest::removeUselessDesktopFilesCreatedOnBlock(
        [&] { ran = runEXE(program, flags, forcingAutomaticWindows).status(); }, wrapper);
    return {paths.value_or(QStringList()), ran};
}
