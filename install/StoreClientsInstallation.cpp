#include "install/StoreClientsInstallation.h"

#include "install/InstallationSession.h"
#include "install/WrapperCreation.h"

StoreClientsInstallation::StoreClientsInstallation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

std::optional<QStringList> StoreClientsInstallation::installDRM(const QVariantMap &dependency, NSPortManager &port,
                                                                const QString &forPortNamed,
                                                                const std::optional<QRXVideoCard> &videoCard)
{
    Q_UNUSED(dependency);
    Q_UNUSED(port);
    Q_UNUSED(forPortNamed);
    Q_UNUSED(videoCard);
    return QStringList();
}

std::optional<QStringList> StoreClientsInstallation::installFile(const QVariantMap &file, const QString &fromDrm,
                                                                 bool is64bits, NSPortManager &port)
{
    Q_UNUSED(file);
    Q_UNUSED(fromDrm);
    Q_UNUSED(is64bits);
    Q_UNUSED(port);
    return QStringList();
}
