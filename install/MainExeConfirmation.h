#pragma once

#include "model/NSWineskinPortData.h"

#include <QString>
#include <QStringList>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Makes sure a new wrapper's main EXE exists: the recorded one, one found
// under a known variation of its path, or one the user picks among the
// installers' shortcuts.
class MainExeConfirmation
{
public:
    MainExeConfirmation(WrapperCreation &controller, InstallationSession &session);

    QString mainExePathFromPort(NSPortManager &port) const;
    QString alternateMainExePathForPort(NSPortManager &port);
    QString alternateMainExePathForGOGPort(NSPortManager &port);
    QString alternateMainExePathForGameTopPort(NSPortManager &port);
    QString chooseNewMainExePathForPort(NSPortManager &port, const QStringList &fromPossibleAlternatives);
    // The Mac path of an existing main EXE, or null.
    QString confirmMainExePathForPort(NSPortManager &port, const QString &ofSource,
                                      const NSWineskinPortData &withPortData,
                                      const QStringList &withPossibleAlternatives);

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
