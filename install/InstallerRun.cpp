#include "install/InstallerRun.h"

#include "install/InstallationSession.h"
#include "install/WrapperCreation.h"
#include "model/NSPortManager.h"

InstallerRun::InstallerRun(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString InstallerRun::selectedInstallerMatchingWithName(const QString &name)
{
    Q_UNUSED(name);
    return {};
}

std::optional<QStringList> InstallerRun::runInstallerNamed(const QString &name, const QString &source,
                                                           NSPortManager &port,
                                                           const std::optional<NSWineskinPortData> &portData)
{
    Q_UNUSED(name);
    Q_UNUSED(source);
    Q_UNUSED(port);
    Q_UNUSED(portData);
    return std::nullopt;
}

QStringList InstallerRun::runAlwaysFrontInstaller(const QString &installerPath, const std::optional<QString> &flags,
                                                  const std::optional<QVariantMap> &closingApplicationWindowsWithSize,
                                                  NSPortManager &port, const QString &fromSource,
                                                  bool forcingAutomaticWindows)
{
    Q_UNUSED(closingApplicationWindowsWithSize);
    Q_UNUSED(fromSource);
    return port.runEXEInstaller(installerPath, flags, forcingAutomaticWindows);
}
