#pragma once

#include "model/NSWineskinPortData.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Finds the user's own Windows installer of a port (Downloads, a disc), asks
// for it otherwise, and runs it inside the wrapper while its windows are kept
// in front.
class InstallerRun
{
public:
    InstallerRun(WrapperCreation &controller, InstallationSession &session);

    // The chosen installer, or null; any thread.
    QString selectedInstallerMatchingWithName(const QString &name);
    // The run paths of the shortcuts the installer made (possibly none), or
    // nullopt when the user went on without an installer.
    std::optional<QStringList> runInstallerNamed(const QString &name, const QString &source, NSPortManager &port,
                                                 const std::optional<NSWineskinPortData> &portData);
    // What the port's installer run returns: the run paths of its shortcuts.
    QStringList runAlwaysFrontInstaller(const QString &installerPath, const std::optional<QString> &flags,
                                        const std::optional<QVariantMap> &closingApplicationWindowsWithSize,
                                        NSPortManager &port, const QString &fromSource, bool forcingAutomaticWindows);

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
