#include "installation/WrapperBuilder.h"

#include "installation/InstallationSession.h"
#include "installation/MasterWrapperUpdate.h"
#include "installation/WrapperCreation.h"
#include "installation/WrapperNaming.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWorkspaceWineskin.h"
#include "model/WinetricksScript.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/SystemPaths.h"
#include "server/NSGoogleAnalytics.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <tuple>

WrapperBuilder::WrapperBuilder(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

bool WrapperBuilder::isLastWinePrefixCreationTry() const
{
    return m_session.winePrefixCreationTry() >= WrapperCreation::WinePrefixCreationTries - 1;
}

bool WrapperBuilder::copyMasterWrapperToPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true; // a host port, installed into as it is
    const QString version = MasterWrapperUpdate::currentWineskinWrapperVersion();
    const QString master
        = MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + version + QStringLiteral(".app");
    if (version.isEmpty() || !QRXFileManager::directoryExistsAtPath(master)) {
        m_controller.attachNextModalToWindow();
        QRXAlert::showAlertOfType(
            AlertTypeCritical,
            MGLocalized("Something strange happened. The master wrapper was there a second ago, but now "
                        "it's gone! Download Wineskin Winery and press the Update button."));
        m_analytics.sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper disappeared"),
                                          QStringLiteral("Wrapper creation -> Master Wrapper copy failed"));
        return false;
    }
    // The first installation on a fresh home may go to a folder that isn't
    // there yet (the Desktop the games folder falls back to).
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_session.setStatusDetails(MGLocalized("The folder \"%1\" couldn't be made.").arg(folder));
        return false;
    }
    const Result<void> copied = QRXFileManager::copyItemAtPath(master, path);
    if (QFileInfo::exists(path))
        m_session.rememberCreatedWrapper(path);
    if (!copied) {
        m_session.discardCreatedWrapper();
        m_session.setStatusDetails(
            MGLocalized("The master wrapper couldn't be copied to \"%1\": %2").arg(path, copied.message()));
        return false;
    }
    const QString settingsApp = NSPathUtilities::wineskinAppBinaryForPortAtPath(path);
    if (QFileInfo(settingsApp).isFile())
        QRXFileManager::setPermissionsOfItemAtPath(settingsApp, QFile::permissions(settingsApp) | QFileDevice::ExeOwner
                                                                    | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (!QFileInfo::exists(path)) {
        m_controller.attachNextModalToWindow();
        if (QDir::cleanPath(path).startsWith(SystemPaths::homeFolder() + QStringLiteral("/Desktop/"))) {
            QRXAlert::showAlertOfType(
                AlertTypeCritical,
                MGLocalized("The master wrapper couldn't be copied to the specified destination! "
                            "Probably your master wrapper is corrupted. Remove all the files from "
                            "that folder and try again:\n%1")
                    .arg(MasterWrapperUpdate::masterWrapperFolder()));
            m_analytics.sendErrorDuringAction(
                QStringLiteral("Wineskin Master Wrapper couldn't be copied to Desktop"),
                QStringLiteral("Wrapper creation -> Master Wrapper copy failed"));
        } else {
            QRXAlert::showAlertOfType(
                AlertTypeCritical,
                MGLocalized("The master wrapper couldn't be copied to the specified destination! Try to "
                            "create it in a different folder, like your Desktop."));
        }
        return false;
    }
    return true;
}

void WrapperBuilder::noteFailedTry(const QString &reason, const QString &log)
{
    const QString note = MGLocalized("Try %1 failed: %2").arg(m_session.winePrefixCreationTry() + 1).arg(reason);
    m_failedTries.append(log.trimmed().isEmpty() ? note : note + QLatin1Char('\n') + log);
}

void WrapperBuilder::discardPiecesOfFailedTry(const QString &engineName, bool engineArchive, bool masterWrapper)
{
    m_session.discardCreatedWrapper();
    // Broken pieces in the stores would break every later try and every
    // later installation too, whoever put them there. An engine the user
    // picked stays: it is theirs, and no download would bring it back.
    // The try has failed already and that failure is what the user hears of.
    if (engineArchive && !m_session.enginePickedByUser()) {
        const QString archive = NSWineskinEngine::localPathForEngine(engineName);
        if (!archive.isNull()) {
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(archive);
        }
    }
    if (masterWrapper) {
        const QString version = MasterWrapperUpdate::currentWineskinWrapperVersion();
        if (!version.isEmpty()) {
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(
                MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + version + QStringLiteral(".app"));
        }
    }
}

Result<void> WrapperBuilder::moveWrapper(NSPortManager &port, const QString &to, int attempts)
{
    const QString from = port.path();
    Result<void> moved = Failure(QString());
    for (int attempt = 0; attempt < attempts; ++attempt) {
        moved = QRXFileManager::moveItemAtPath(from, to);
        if (moved) {
            const bool ours = m_session.isCreatedWrapper(from);
            port.setPath(to);
            if (ours)
                m_session.rememberCreatedWrapper(to);
            return {};
        }
        if (attempt + 1 < attempts && !m_session.cancelled())
            QThread::msleep(static_cast<unsigned long>(m_moveRetryPause.count()));
    }
    return moved;
}

std::shared_ptr<NSPortManager> WrapperBuilder::createPortAtPath(const QString &path, const QString &engineName,
                                                                const QString &name)
{
    if (const auto hook = m_createPortHook.get())
        return (*hook)(path, engineName, name, [&] { return createPort(path, engineName, name); });
    return createPort(path, engineName, name);
}

std::shared_ptr<NSPortManager> WrapperBuilder::createPort(const QString &path, const QString &engineName,
                                                          const QString &name)
{
    const bool lastTry = isLastWinePrefixCreationTry();
    if (m_session.winePrefixCreationTry() == 0)
        m_failedTries.clear();
    const QString masterVersion = MasterWrapperUpdate::currentWineskinWrapperVersion();
    if (engineName.isEmpty()) {
        m_session.setStatusDetails(MGLocalized("Engine name invalid."));
        return nullptr;
    }
    m_controller.setProgressSubtitle(MGLocalized("Please wait. It might take a minute or two."));
    m_controller.setProgressTitle(MGLocalized("Copying Master Wrapper %1...").arg(masterVersion));
    // Only a dependent port goes into something that is there already (its
    // host); a port of its own never builds over what appeared meanwhile.
    const bool standsThere = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (standsThere && m_session.dependencyID() == 0 && !m_session.isCreatedWrapper(path)) {
        m_session.setPreparationRefused(true);
        m_session.setStatusDetails(MGLocalized("\"%1\" already exists. Choose a different name.").arg(path));
        return nullptr;
    }
    if (!copyMasterWrapperToPath(path))
        return nullptr;
    const auto cancelled = [this] {
        if (!m_session.cancelled())
            return false;
        m_session.discardCreatedWrapper();
        return true;
    };
    if (cancelled())
        return nullptr;

    if (!QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path))) {
        if (lastTry) {
            m_session.setStatusDetails(MGLocalized("Framework binary missing."));
            m_analytics.sendErrorDuringAction(
                QStringLiteral("Wineskin Master Wrapper %1 without Framework binary").arg(masterVersion),
                QStringLiteral("Wrapper creation -> Framework binary missing"));
        }
        noteFailedTry(MGLocalized("Framework binary missing."));
        discardPiecesOfFailedTry(engineName, false, !lastTry);
        return nullptr;
    }

    std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(path);
    m_session.setPortManager(port);

    m_controller.setProgressTitle(MGLocalized("Extracting engine %1...").arg(engineName));
    const int extracted = m_controller.enginePreparation().extractEngine(engineName, path);
    if (extracted == 2)
        return port;
    if (extracted == 0) {
        if (lastTry) {
            m_session.setStatusDetails(MGLocalized("Engine extraction failed."));
            m_analytics.sendErrorDuringAction(engineName,
                                              QStringLiteral("Wrapper creation -> Engine corrupted"));
        }
        noteFailedTry(MGLocalized("Engine extraction failed."));
        discardPiecesOfFailedTry(engineName, !lastTry, false);
        return nullptr;
    }

    m_controller.setProgressTitle(MGLocalized("Preparing Wrapper..."));
    m_controller.setProgressSubtitle(MGLocalized("Please wait..."));
    // Runnable by everyone, writable only by its owner.
    const QString engineBundle = path + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    static_cast<void>(WinetricksScript::makeExecutable(engineBundle));
    if (cancelled())
        return nullptr;

    // The prefix is made under a short path without blanks, which some
    // winetricks need, unless the wrapper is on removable media.
    // A host port that stood there before never leaves its place.
    const QString temporary = m_session.temporaryFolder();
    const bool temporaryWritable = !temporary.isEmpty() && QRXFileManager::isWritableFileAtPath(temporary);
    const bool removable = SystemPaths::isOnRemovableMedia(path);
    bool detoured = false;
    if (m_session.isCreatedWrapper(path) && temporaryWritable && !removable) {
        const QString detour = temporary + WrapperNaming::detourNameForDestination(path);
        if (!QFileInfo::exists(detour) || QRXFileManager::removeItemAtPath(detour))
            detoured = moveWrapper(*port, detour, 1).ok();
    } else {
        const bool blank = path.contains(QLatin1Char(' '));
        bool proceed = true;
        if (removable && blank)
            proceed = m_controller.askYesNo(
                AlertTypeWarning,
                MGLocalized("The port installation should be made in a path with no special characters or "
                            "spaces. While inside the hard disk, MG can create the port in a temporary "
                            "directory, and then move it to the correct destination later. The same can't be "
                            "done with a port in a removable media. If that port uses certain winetricks, they "
                            "might fail to install. Do you install want to proceed?"),
                false);
        if (proceed && !temporaryWritable && blank)
            proceed = m_controller.askYesNo(
                AlertTypeWarning,
                MGLocalized("The port installation should be made in a path with no special characters or "
                            "spaces. With a temporary directory, MG can create the port with a proper path and "
                            "then move it to the correct destination later. For some reason, the temporary "
                            "directory isn't writable. If that port uses certain winetricks, they might fail "
                            "to install. Do you install want to proceed?"),
                false);
        if (!proceed) {
            m_session.setPreparationRefused(true);
            m_session.discardCreatedWrapper();
            m_session.setStatusDetails(MGLocalized("Wrapper creation cancelled."));
            return nullptr;
        }
    }

    const QString framework = NSPathUtilities::wineskinFrameworkBinForPortAtPath(port->path());
    if (QFileInfo(framework).isFile())
        QRXFileManager::setPermissionsOfItemAtPath(framework, QFile::permissions(framework) | QFileDevice::ExeOwner
                                                                  | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    if (cancelled())
        return nullptr;

    const QString log = createWinePrefixAtPort(*port, NSWineskinEngine::wineskinEngineWithString(engineName));
    if (cancelled())
        return nullptr;
    if (log.isNull()) {
        if (lastTry)
            m_session.setStatusDetails(MGLocalized("Wine Prefix creation failed."));
        noteFailedTry(MGLocalized("Wine Prefix creation failed."),
                      MGLocalized("The wrapper's launcher gave no log: it couldn't be started, or the wrapper's "
                                  "settings couldn't be written."));
        discardPiecesOfFailedTry(engineName, !lastTry, !lastTry);
        return nullptr;
    }
    // What the tries before this one said comes first, in their order.
    bool logged = true;
    for (const QString &failed : std::as_const(m_failedTries))
        logged = port->addToPortCreationLog(failed) && logged;
    if (!port->addToPortCreationLog(log) || !logged)
        m_session.setStatusDetails(MGLocalized("The wrapper's creation log couldn't be written."));

    // Whatever the prefix creation started inside the wrapper ends first; a
    // minute is far more than Wine needs to shut its server down. Looked at
    // often: the installation goes on the moment it has.
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 60000 && NSWorkspaceWineskin::isApplicationRunning(port->path())) {
        if (cancelled())
            return nullptr;
        QThread::msleep(100);
    }
    if (cancelled())
        return nullptr;

    if (detoured) {
        const QString temporaryPath = port->path();
        if (const Result<void> moved = moveWrapper(*port, path, 10); !moved) {
            m_session.setStatusDetails(
                MGLocalized("The wrapper couldn't be moved to \"%1\": %2").arg(path, moved.message()));
            m_session.discardCreatedWrapper();
            m_session.setPreparationRefused(true);
            return nullptr;
        }
        // Configured in the temporary folder; its last step moves it back. If it
        // can't go back it stays at its destination, where it works as well.
        std::ignore = moveWrapper(*port, temporaryPath, 1);
    }

    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(port->path());
    for (int check = 0; check < 50 && !prefix.isEmpty(); ++check) {
        const QString regsvr32 = NSPathUtilities::getMacPathForWindowsPath(
            QStringLiteral("C:/windows/system32/regsvr32.exe"), port->path());
        if (QRXFileManager::regularFileExistsAtPath(prefix + QStringLiteral("system.reg"))
            && QRXFileManager::regularFileExistsAtPath(regsvr32)) {
            // A fresh handle, which sees the new prefix's registries.
            std::shared_ptr<NSPortManager> ready = NSPortManager::managerForWrapperAtPath(port->path());
            m_session.setPortManager(ready);
            return ready;
        }
        if (cancelled())
            return nullptr;
        QThread::msleep(100);
    }

    if (lastTry) {
        m_session.setStatusDetails(MGLocalized("Wine Prefix creation failed."));
        m_analytics.sendErrorDuringAction(QStringLiteral("Master wrapper %1 and engine %2 on port \"%3\"")
                                                                  .arg(masterVersion, engineName, name),
                                                              QStringLiteral("Wrapper creation -> Wine prefix creation fail"));
    }
    noteFailedTry(MGLocalized("Wine Prefix creation failed."), log);
    discardPiecesOfFailedTry(engineName, !lastTry, !lastTry);
    return nullptr;
}

namespace {

// Paces the closing of the Mono and Gecko installers: twice a second until
// the prefix is made or the program ends.
class InstallerCloser
{
public:
    // False once stopped; the first call answers at once.
    bool waitUnlessStopped()
    {
        QMutexLocker locker(&m_mutex);
        if (!m_first && !m_stopped)
            m_wake.wait(&m_mutex, 500);
        m_first = false;
        return !m_stopped;
    }

    void stop()
    {
        QMutexLocker locker(&m_mutex);
        m_stopped = true;
        m_wake.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_first = true;
    bool m_stopped = false;
};

}

QString WrapperBuilder::createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine)
{
    m_controller.setProgressTitle(MGLocalized("Creating Wine Prefix..."));
    const QString wrapper = port.path();
    // The engine's offers to install Mono and Gecko never wait for the user:
    // the launcher keeps them from starting, and anything of theirs that runs
    // in this wrapper all the same is ended. Off the main thread: a walk of
    // the process table can take a starved machine half a second.
    const auto closer = std::make_shared<InstallerCloser>();
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("closeMonoAndGeckoInstallers")),
                                         DispatchQueue::PriorityBackground, false, [closer, wrapper] {
                                             DispatchQueue::setStopWaker([closer] { closer->stop(); });
                                             while (closer->waitUnlessStopped())
                                                 automaticallyCloseGeckoAndMonoInstallers(wrapper);
                                             DispatchQueue::setStopWaker({});
                                         });

    // The Mac driver exists on a Mac only: elsewhere the prefix keeps the
    // driver the defaults name, as the port runs with X11.
    if (engine && engine->is64Bit() && QRXComputerInformation::isMac()) {
        const QString defaults = wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/remakedefaults.reg");
        if (QRXFileManager::regularFileExistsAtPath(defaults)) {
            if (const auto registry = NSWineRegistry::registriesFromFileAtPath(defaults);
                registry && registry->reloadContents()) {
                if (!registry->setValue(QStringLiteral("\"mac\""), QStringLiteral("Graphics"),
                                        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]"))
                    || !registry->synchronize())
                    m_session.setStatusDetails(MGLocalized("The wrapper's default registry couldn't be written."));
            }
        }
    }
    const QString log = port.launcherRun().runWithArguments({QStringLiteral("WSS-wineprefixcreate")}, true).value();
    closer->stop();
    return log;
}

void WrapperBuilder::automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath)
{
    NSWorkspaceWineskin::terminateWineskinProcessesWith(
        {QStringLiteral("install_mono"), QStringLiteral("install_gecko")}, wrapperPath);
}
