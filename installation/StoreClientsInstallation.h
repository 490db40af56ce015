#pragma once

#include "platform/QRXVideoCardManager.h"
#include "platform/RegisteredHook.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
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
    // Stands in for a dependency's installation (tests): the hook is given the
    // piece's own work to run if it wants. Set between installations.
    using InstallSignature = std::optional<QStringList>(
        const QVariantMap &dependency, NSPortManager &port, const QString &forPortNamed,
        const std::optional<QRXVideoCard> &videoCard, const std::function<std::optional<QStringList>()> &own);
    using InstallHook = std::function<InstallSignature>;
    void setInstallHook(InstallHook hook) { m_installHook.set(std::move(hook)); }
    // The run paths of one file's installer (none without "url"), or nullopt
    // when its needed file is still missing after its installer and the
    // user's own (the Summary names it), the installation was cancelled or
    // the installer would come over plain http from elsewhere (the user is
    // told).
    std::optional<QStringList> installFile(const QVariantMap &file, const QString &fromDrm, bool is64bits,
                                           NSPortManager &port);

    // Where the installers of dependencies without a place in the wrapper
    // are kept between installations.
    static QString installerCacheFolder();
    // The host path of a file's "needed-file" under the 32- or 64-bit program
    // files folder; null when it names none.
    static QString neededFilePath(const QVariantMap &file, bool in64bitsFolder, NSPortManager &port);
    // Where a file's installer is stored: its "path" when that lies inside
    // the wrapper, else the installer cache; null when the dependency's name
    // can't make one safe file name there.
    static QString installerPath(const QVariantMap &file, const QString &dependencyName, bool is64bits,
                                 NSPortManager &port);

private:
    std::optional<QStringList> install(const QVariantMap &dependency, NSPortManager &port,
                                       const QString &forPortNamed, const std::optional<QRXVideoCard> &videoCard);
    // Sets each section's values in the registry and writes it back; false
    // when any of it couldn't be written.
    static bool saveRegistryValues(NSPortManager &port, const QString &registryName, const QVariantMap &sections);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    RegisteredHook<InstallSignature> m_installHook;
};
