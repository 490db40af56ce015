#pragma once

#include <QString>
#include <QStringList>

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
    // while a master wrapper is there, since it then serves as it is.
    static QStringList serviceSettingsMissing();
    // Blocks its background thread; false with the reason in the Summary's
    // message.
    bool updateWineskin();

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
