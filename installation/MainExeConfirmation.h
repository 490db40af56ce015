#pragma once

#include "model/NSWineskinPortData.h"
#include "platform/RegisteredHook.h"
#include "server/NSGoogleAnalytics.h"

#include <QString>
#include <QStringList>
#include <functional>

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
    // Stands in for the main EXE's confirmation (tests): the hook is given the
    // piece's own work to run if it wants. Set between installations.
    using ConfirmSignature = QString(
        NSPortManager &port, const QString &ofSource, const NSWineskinPortData &withPortData,
        const QStringList &withPossibleAlternatives, const std::function<QString()> &own);
    using ConfirmHook = std::function<ConfirmSignature>;
    void setConfirmHook(ConfirmHook hook) { m_confirmHook.set(std::move(hook)); }

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    QString confirm(NSPortManager &port, const QString &ofSource, const NSWineskinPortData &withPortData,
                    const QStringList &withPossibleAlternatives);
    // Writes a Windows path on drive C as the main EXE; its Mac path, or null
    // when it isn't on drive C or couldn't be written.
    QString recordMainExe(NSPortManager &port, const QString &windowsPath);
    QString recordResolvedPattern(NSPortManager &port, const QString &pattern);
    // The recorded path with one folder level matched by any name.
    QString alternateWithWildcardAt(NSPortManager &port, int component);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    RegisteredHook<ConfirmSignature> m_confirmHook;
};
