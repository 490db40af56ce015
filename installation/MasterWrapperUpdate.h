#pragma once

#include <QString>
#include "platform/RegisteredHook.h"
#include "server/NSGoogleAnalytics.h"

#include <QStringList>

#include <functional>

class InstallationSession;
class WrapperCreation;

// Keeps the one master wrapper every new wrapper is copied from at the
// newest version the listing offers, fetched through the controller's
// downloads and asking its questions in the installation's window.
class MasterWrapperUpdate
{
public:
    MasterWrapperUpdate(WrapperCreation &controller, InstallationSession &session);

    static QString masterWrapperFolder();
    // The version of the master wrapper in its folder; empty when none is there.
    static QString currentWineskinWrapperVersion();
    // The service settings a master wrapper is fetched through.
    static QStringList serviceSettings();
    // Those of them an update can't do without and that are empty: none
    // while a master wrapper is there, since it then serves as it is, nor
    // while a hook stands in for the update.
    QStringList serviceSettingsMissing() const;
    // Blocks its background thread; false with the reason in the Summary's
    // message.
    bool updateWineskin();
    // Stands in for the update (tests): the hook is given the update's own
    // work to run if it wants. Set between installations.
    using UpdateSignature = bool(const std::function<bool()> &own);
    using UpdateHook = std::function<UpdateSignature>;
    void setUpdateHook(UpdateHook hook) { m_updateHook.set(std::move(hook)); }

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    bool update();
    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    RegisteredHook<UpdateSignature> m_updateHook;
};
