#pragma once

#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"

#include <QString>

#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperBuilder;
class WrapperCreation;

// Writes what a port description asks of a built wrapper into its settings
// and moves the wrapper to its destination; what this version can't install
// yet is left out and said in the Summary.
class WrapperConfiguration
{
public:
    WrapperConfiguration(WrapperCreation &controller, InstallationSession &session, WrapperBuilder &builder);

    bool configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData);
    // Whether the driver the description asks for is kept; asks the user
    // when this computer or the engine can't use it.
    bool shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine);

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
    WrapperBuilder &m_builder;
};
