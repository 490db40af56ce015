#include "installation/MainExeConfirmation.h"
#include "installation/InstallationLog.h"

#include "installation/InstallationSession.h"
#include "installation/WrapperCreation.h"
#include "model/DesktopShortcutHarvest.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "server/NSGoogleAnalytics.h"

#include <QDebug>

namespace {

const QString kProgramNameAndPath = QStringLiteral("Program Name and Path");
const QString kProgramFlags = QStringLiteral("Program Flags");

bool isOnDriveC(const QString &windowsPath)
{
    return windowsPath.size() > 2 && windowsPath.at(0).toUpper() == QLatin1Char('C') && windowsPath.at(1) == QLatin1Char(':');
}

}

MainExeConfirmation::MainExeConfirmation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString MainExeConfirmation::mainExePathFromPort(NSPortManager &port) const
{
    const QVariant recorded = port.plistObjectForKey(kProgramNameAndPath);
    if (!recorded.isValid() || recorded.toString().isEmpty())
        return {};
    return NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:") + recorded.toString(), port.path());
}

QString MainExeConfirmation::recordMainExe(NSPortManager &port, const QString &windowsPath)
{
    // "Program Name and Path" is relative to drive C: a program on any other
    // drive can't be written there without pointing somewhere else.
    if (!isOnDriveC(windowsPath))
        return {};
    port.setPlistObject(windowsPath.mid(2), kProgramNameAndPath);
    if (!port.synchronizePlist()) {
        qCWarning(installationLog) << "The main EXE" << windowsPath << "couldn't be written into" << port.path();
        return {};
    }
    return NSPathUtilities::getMacPathForWindowsPath(windowsPath, port.path());
}

QString MainExeConfirmation::recordResolvedPattern(NSPortManager &port, const QString &pattern)
{
    const QString found = port.prefix().completeWindowsPath(pattern);
    if (found.size() <= 2)
        return {};
    return recordMainExe(port, found);
}

QString MainExeConfirmation::alternateWithWildcardAt(NSPortManager &port, int component)
{
    QStringList parts = port.plistObjectForKey(kProgramNameAndPath).toString().split(QLatin1Char('/'));
    if (parts.size() < 3 || component >= parts.size() - 1)
        return {};
    parts[component] = QStringLiteral("*");
    return recordResolvedPattern(port, QStringLiteral("C:") + parts.join(QLatin1Char('/')));
}

QString MainExeConfirmation::alternateMainExePathForPort(NSPortManager &port)
{
    return alternateWithWildcardAt(port, 1);
}

QString MainExeConfirmation::alternateMainExePathForGOGPort(NSPortManager &port)
{
    // GOG installs sit in a per-game folder under a common games folder.
    return alternateWithWildcardAt(port, 2);
}

QString MainExeConfirmation::alternateMainExePathForGameTopPort(NSPortManager &port)
{
    // A setting, so it is joined to a path only as one plain folder name.
    const QString folder = ServiceSettings::gametopFolderName();
    if (!SystemPaths::isSingleFileName(folder))
        return {};
    return recordResolvedPattern(port, port.prefix().programFilesPathFor64bitsApplication(false) + QLatin1Char('/') + folder
                                           + QStringLiteral("/*/game.exe"));
}

QString MainExeConfirmation::chooseNewMainExePathForPort(NSPortManager &port,
                                                         const QStringList &fromPossibleAlternatives)
{
    if (fromPossibleAlternatives.isEmpty())
        return {};
    m_controller.attachNextModalToWindow();
    const QString picked = DesktopShortcutHarvest::chooseNewMainExePathFromList(fromPossibleAlternatives);
    const QString executable = NSPathUtilities::getFileNameOfWindowsPath(picked);
    if (executable.size() <= 1)
        return {};
    const QString flags = NSPathUtilities::getFlagsOfWindowsPath(picked);
    if (!isOnDriveC(executable))
        return {};
    port.setPlistObject(flags, kProgramFlags);
    return recordMainExe(port, executable);
}

QString MainExeConfirmation::confirmMainExePathForPort(NSPortManager &port, const QString &ofSource,
                                                       const NSWineskinPortData &withPortData,
                                                       const QStringList &withPossibleAlternatives)
{
    if (const auto hook = m_confirmHook.get())
        return (*hook)(port, ofSource, withPortData, withPossibleAlternatives,
                       [&] { return confirm(port, ofSource, withPortData, withPossibleAlternatives); });
    return confirm(port, ofSource, withPortData, withPossibleAlternatives);
}

QString MainExeConfirmation::confirm(NSPortManager &port, const QString &ofSource,
                                     const NSWineskinPortData &withPortData,
                                     const QStringList &withPossibleAlternatives)
{
    const QString recorded = mainExePathFromPort(port);
    if (!recorded.isEmpty() && QRXFileManager::regularFileExistsAtPath(recorded))
        return recorded;

    QString found;
    if (ofSource.compare(QStringLiteral("GOG"), Qt::CaseInsensitive) == 0)
        found = alternateMainExePathForGOGPort(port);
    else if (ofSource.compare(QStringLiteral("Gametop"), Qt::CaseInsensitive) == 0)
        found = alternateMainExePathForGameTopPort(port);
    if (found.isEmpty() || !QRXFileManager::regularFileExistsAtPath(found))
        found = alternateMainExePathForPort(port);
    if (found.isEmpty() || !QRXFileManager::regularFileExistsAtPath(found))
        found = chooseNewMainExePathForPort(port, withPossibleAlternatives);

    const bool fromCatalogue = withPortData.fromDatabase() && !withPortData.customPort();
    const QString portName = m_session.portNameFor(withPortData);
    if (!found.isEmpty() && QRXFileManager::regularFileExistsAtPath(found)) {
        if (fromCatalogue)
            m_analytics.sendErrorDuringAction(
                QStringLiteral("\"%1\" for \"%2\"")
                    .arg(NSPathUtilities::getWindowsPathForMacPath(found, port.path()), portName),
                QStringLiteral("Wrapper creation -> Other Main EXE"));
        return found;
    }
    m_session.setStatusDetails(MGLocalized("%1 main EXE couldn't be found!").arg(portName));
    if (fromCatalogue)
        m_analytics.sendErrorDuringAction(portName, QStringLiteral("Wrapper creation -> Main EXE not found"));
    return {};
}
