#pragma once

#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/RegisteredHook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperBuilder;
class WrapperCreation;

// Applies a port description to a built wrapper with its Wine prefix, in a
// fixed order: the video card, the wrapper's switches, the graphics driver
// and menu, drives, file associations, winetricks, registry overrides, EXEs,
// store clients and other dependencies, extra files and the Windows
// installer, the main EXE, and at last the move to the destination and the
// "Installed successfully" notification.
//
// Runs on the wizard's step queue and stops at once when the installation is
// cancelled. The operations it orders are the other pieces' own, reached
// through the controller, whose hooks a test may set. What could not be
// done is told in the Summary's text; a wrapper that couldn't reach its
// destination is kept and the Summary says where.
class WrapperConfiguration
{
public:
    WrapperConfiguration(WrapperCreation &controller, InstallationSession &session, WrapperBuilder &builder);

    // YES when the port was configured and is at `atPath`.
    bool configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData);
    // Stands in for the configuration (tests): the hook is given the piece's own
    // work to run if it wants. Set between installations.
    using ConfigureSignature = bool(
        NSPortManager &port, const QString &atPath, NSWineskinPortData &portData, const std::function<bool()> &own);
    using ConfigureHook = std::function<ConfigureSignature>;
    void setConfigureHook(ConfigureHook hook) { m_configureHook.set(std::move(hook)); }
    bool saveOverridesForPortData(const NSWineskinPortData &portData, NSPortManager &port,
                                  const std::optional<QRXVideoCard> &videoCard);
    // Whether the driver the description asks for is kept; asks the user
    // when this computer or the engine can't use it.
    bool shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine);

    // The user default that lets the user pick the video card.
    static inline const QString chooseVideoCardOnInstallKey = QStringLiteral("Choose video card on install");
    // The dependency whose programs share the prefix's common folders.
    static inline const QString gogGalaxyDependency = QStringLiteral("GOG Galaxy");

private:
    bool configure(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData);
    // Step 1. False when the user cancelled the installation there.
    bool chooseVideoCard(const QString &portName, std::optional<QRXVideoCard> &card);
    bool cancelled() const;
    // A part of the configuration that couldn't be done, for the Summary.
    void noteNotDone(const QString &what);
    void noteNotDone(bool done, const QString &what);
    // The writer's own lines when it gave any, else the general text.
    void noteNotDone(bool done, const QString &message, const QString &what);
    void saveEXEs(NSPortManager &port, const NSWineskinPortData &portData);
    // Possible main EXEs the operation found; a nil result adds nothing.
    void addPossibleMainExes(const std::optional<QStringList> &found);
    void shareGogGalaxyFolders(NSPortManager &port);
    void removeGogGalaxyLeftOver(NSPortManager &port);
    // The final move; on failure the wrapper is put where it stays and the
    // Summary says where.
    bool moveToDestination(NSPortManager &port, const QString &destination);
    void notifyInstalled(const QString &portName, const QString &destination);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    WrapperBuilder &m_builder;
    // Of the running configuration.
    QStringList m_notDone;
    QStringList m_possibleMainExes;
    RegisteredHook<ConfigureSignature> m_configureHook;
};
