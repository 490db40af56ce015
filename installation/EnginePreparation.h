#pragma once

#include "model/NSWineskinEngine.h"
#include "platform/RegisteredHook.h"
#include "server/NSGoogleAnalytics.h"

#include <QString>

#include <functional>
#include <optional>

class InstallationSession;
class WrapperCreation;

// Puts the engine a port needs into the engine store (the official
// download, the WineHQ build repacked, a custom link or a file the user
// picks) and unpacks it into a wrapper. Downloads go through the
// controller, so that they show in the installation's window and Cancel
// stops them.
class EnginePreparation
{
public:
    EnginePreparation(WrapperCreation &controller, InstallationSession &session);

    static QString localPathForOfficialEngine(const QString &engineName);
    // YES when the engine the user picked is in the store; `panelCancelled`,
    // when given, tells a cancelled panel from a pick that couldn't be copied.
    bool getLocalCustomEngine(const QString &engineName, bool *panelCancelled = nullptr);
    bool downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath);
    bool prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                       const QString &forPortNamed);
    // Stands in for the engine's preparation (tests): the hook is given the
    // piece's own work to run if it wants. Set between installations.
    using PrepareSignature = bool(
        const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
        const QString &forPortNamed, const std::function<bool()> &own);
    using PrepareHook = std::function<PrepareSignature>;
    void setPrepareHook(PrepareHook hook) { m_prepareHook.set(std::move(hook)); }
    // 0 failure, 1 put into the wrapper, 2 the wrapper already has it.
    // `configuring`, when given, runs with the engine in place (also one the
    // wrapper already had); when it fails a replaced engine is put back and
    // the answer is 0.
    int extractEngine(const QString &engineName, const QString &toWrapper,
                      const std::function<bool()> &configuring = {});
    // The launcher's steps that set a wrapper up for the engine it now has:
    // ICE, then wineboot, each waited for. YES when both succeeded.
    static bool runEngineSetupSteps(const QString &wrapperPath);

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    bool prepare(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                 const QString &forPortNamed);
    // The address an engine would come from when it may not be fetched from
    // there (the engine is the Wine every program of the port runs in); empty
    // when it may.
    static QString insecureEngineSource(const NSWineskinEngine &engine, const QString &fromURLPath);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    RegisteredHook<PrepareSignature> m_prepareHook;
};
