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
    // Writes a Windows path on drive C as the main EXE; its Mac path, or null
    // when it isn't on drive C or couldn't be written.
    QString recordMainExe(NSPortManager &port, const QString &windowsPath);
    QString recordResolvedPattern(NSPortManager &port, const QString &pattern);
    // The recorded path with one folder level matched by any name.
    QString alternateWithWildcardAt(NSPortManager &port, int component);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
