#pragma once

#include "model/NSWineskinPortData.h"
#include "platform/RegisteredHook.h"
#include "platform/Result.h"
#include "server/NSGoogleAnalytics.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Finds the user's own Windows installer of a port (Downloads, a disc), asks
// for it otherwise, and runs it inside the wrapper while its windows are kept
// in front.
class InstallerRun
{
public:
    InstallerRun(WrapperCreation &controller, InstallationSession &session);

    // The chosen installer, or null; any thread.
    QString selectedInstallerMatchingWithName(const QString &name);
    // The run paths of the shortcuts the installer made (possibly none), or
    // nullopt when the user went on without an installer. A main EXE the user
    // picks among them goes into the description passed by reference; a
    // description passed as an optional is a copy, and keeps nothing. With
    // the description passed by reference, an installer that couldn't start
    // or ended with an error fails with a message; its shortcuts are kept.
    std::optional<QStringList> runInstallerNamed(const QString &name, const QString &source, NSPortManager &port,
                                                 const std::optional<NSWineskinPortData> &portData);
    Outcome<std::optional<QStringList>> runInstallerNamed(const QString &name, const QString &source, NSPortManager &port,
                                                          NSWineskinPortData &portData);
    // Stands in for the run of the description's installer (tests): the hook
    // is given the piece's own work to run if it wants. Set between
    // installations.
    using RunSignature = Outcome<std::optional<QStringList>>(
        const QString &name, const QString &source, NSPortManager &port, NSWineskinPortData &portData,
        const std::function<Outcome<std::optional<QStringList>>()> &own);
    using RunHook = std::function<RunSignature>;
    void setRunHook(RunHook hook) { m_runHook.set(std::move(hook)); }
    // What the port's installer run returns: the run paths of its shortcuts,
    // failing without words unless it started and ended with status 0.
    Outcome<QStringList> runAlwaysFrontInstaller(const QString &installerPath, const std::optional<QString> &flags,
                                                 const std::optional<QVariantMap> &closingApplicationWindowsWithSize,
                                                 NSPortManager &port, const QString &fromSource,
                                                 bool forcingAutomaticWindows);

    // The file-name pattern of a description's installer name: its last
    // component, null when that is no single file name (so nothing is
    // searched for it).
    static QString expectedInstallerName(const QString &name);
    // The folders an installer of that source is looked for in: the mounted
    // removable media for "CD", else the Downloads folder; each ending in "/".
    static QStringList searchFoldersForSource(const QString &source);
    // The first regular file directly in one of the folders whose name matches
    // the pattern; null when none.
    static QString installerMatchingName(const QString &pattern, const QStringList &inFolders);
    // The first program that a volume's "AUTORUN.INF" (or "autorun.inf")
    // opens; null when none.
    static QString autorunInstallerOfVolumes(const QStringList &volumes);

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    Outcome<std::optional<QStringList>> runInstaller(const QString &name, const QString &source, NSPortManager &port,
                                                     NSWineskinPortData *portData);
    // Asks until the user picks an acceptable installer; null when the user
    // goes on without one.
    QString askForInstaller(const QString &source, const QString &mainExeName);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    RegisteredHook<RunSignature> m_runHook;
};
