#include "install/ExtraFilesInstallation.h"

#include "install/InstallationSession.h"
#include "install/WrapperCreation.h"

ExtraFilesInstallation::ExtraFilesInstallation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

std::optional<QStringList> ExtraFilesInstallation::downloadExtraFiles(const QVariantList &extraFiles,
                                                                      NSPortManager &port)
{
    Q_UNUSED(extraFiles);
    Q_UNUSED(port);
    return std::nullopt;
}
