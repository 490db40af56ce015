#pragma once

#include "model/NSWineskinEngine.h"
#include "platform/RegisteredHook.h"
#include "platform/Result.h"
#include "server/NSGoogleAnalytics.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <functional>
#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Builds a new wrapper at its destination: the copy of the master wrapper,
// the engine put into it, the Wine prefix made (under a short path in the
// installation's temporary folder where it can) and the wrapper moved to
// where it belongs. A failed try leaves nothing of its own behind, and
// deletes the pieces in the stores it blames so that the next try fetches
// them again.
class WrapperBuilder
{
public:
    WrapperBuilder(WrapperCreation &controller, InstallationSession &session);

    bool copyMasterWrapperToPath(const QString &path);
    std::shared_ptr<NSPortManager> createPortAtPath(const QString &path, const QString &engineName,
                                                    const QString &name);
    // Stands in for the wrapper's making (tests): the hook is given the piece's
    // own work to run if it wants. Set between installations.
    using CreatePortSignature = std::shared_ptr<NSPortManager>(
        const QString &path, const QString &engineName, const QString &name,
        const std::function<std::shared_ptr<NSPortManager>()> &own);
    using CreatePortHook = std::function<CreatePortSignature>;
    void setCreatePortHook(CreatePortHook hook) { m_createPortHook.set(std::move(hook)); }
    // The prefix creation's log, or null.
    QString createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine);
    // Ends the engine's Mono and Gecko installers of that wrapper.
    static void automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath);
    // Moves the wrapper and its handle; tries again after a pause.
    Result<void> moveWrapper(NSPortManager &port, const QString &to, int attempts);
    // Something still holding the wrapper (a Wine process on its way out)
    // has let go after a second.
    void setMoveRetryPause(std::chrono::milliseconds pause) { m_moveRetryPause = pause; }

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    std::shared_ptr<NSPortManager> createPort(const QString &path, const QString &engineName, const QString &name);
    bool isLastWinePrefixCreationTry() const;
    // Deletes the wrapper this installation made and, as asked, the engine's
    // archive and the master wrapper of a failed try, so that the next try
    // fetches them again.
    void discardPiecesOfFailedTry(const QString &engineName, bool engineArchive, bool masterWrapper);
    // Keeps why this try failed, and what the launcher said, for the log of
    // the wrapper a later try builds: its pieces are gone with it.
    void noteFailedTry(const QString &reason, const QString &log = QString());

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    std::chrono::milliseconds m_moveRetryPause = std::chrono::seconds(1);
    // The failed tries of the running installation, oldest first.
    QStringList m_failedTries;
    RegisteredHook<CreatePortSignature> m_createPortHook;
};
