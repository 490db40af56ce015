#pragma once

#include "platform/QRXVideoCardManager.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Installs one catalogue dependency (a store client or a shared component)
// into a wrapper: its winetricks, its installer files, its registry values.
class StoreClientsInstallation
{
public:
    StoreClientsInstallation(WrapperCreation &controller, InstallationSession &session);

    // The run paths its installers produced, or nullopt when its winetricks
    // failed.
    std::optional<QStringList> installDRM(const QVariantMap &dependency, NSPortManager &port,
                                          const QString &forPortNamed, const std::optional<QRXVideoCard> &videoCard);
    // The run paths of one file's installer (none without "url"), or nullopt
    // when the user gave up on it or the installation was cancelled.
    std::optional<QStringList> installFile(const QVariantMap &file, const QString &fromDrm, bool is64bits,
                                           NSPortManager &port);

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
