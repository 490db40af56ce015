#include "library/PortRunner.h"

#include "editing/NSWineLogView.h"
#include "installation/WrapperCreation.h"
#include "joysticks/NSJoysticksManager.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/RunningPorts.h"
#include "model/NSFileManagerCompression.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/NSWorkspaceWineskin.h"
#include "model/WrapperSettingsKeys.h"
#include "model/WrapperUpdater.h"
#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXTask.h"
#include "platform/QRXVersion.h"
#include "platform/SystemPaths.h"
#include "platform/TemporaryEntries.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSProgressView.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

const QString kTryToUseGpuInfo = QStringLiteral("Try To Use GPU Info");
const QString kBundleExecutable = QStringLiteral("CFBundleExecutable");

void showProgress(const QString &message, const QString &subtitle)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance()) {
        panel->setMessage(message, ProgressPriorityPortPage);
        panel->showWithPriority(ProgressPriorityPortPage);
        panel->setSubtitle(subtitle, ProgressPriorityPortPage);
    }
}

void setProgressSubtitle(const QString &subtitle)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->setSubtitle(subtitle, ProgressPriorityPortPage);
}

void closeProgress()
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->closeWithPriority(ProgressPriorityPortPage);
}

void runOnQueue(const QString &suffix, std::function<void()> task)
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(suffix), DispatchQueue::PriorityNormal, false,
                                         std::move(task));
}

// The newest wrapper version: the listing's, else the installed master wrapper's.
QString newestWrapperVersion(NSMarrowgateClient *catalogue)
{
    const QString newest = catalogue ? catalogue->newestWineskinWrapperVersion() : QString();
    return newest.isEmpty() ? MasterWrapperUpdate::currentWineskinWrapperVersion() : newest;
}

QString plainVersion(QString version)
{
    return version.remove(QStringLiteral("Wineskin-"));
}

// Where a link leads, when it stays inside the item being copied.
QString linkTargetInside(const QString &link, const QString &root)
{
    const QString target = QFileInfo(link).canonicalFilePath();
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (target.isEmpty() || canonicalRoot.isEmpty())
        return {};
    return target.startsWith(canonicalRoot + QLatin1Char('/')) ? target : QString();
}

bool copyItemsInto(const QStringList &files, const QString &folder, const QString &root);

bool copyOneFile(const QString &source, const QString &name, const QString &folder)
{
    const QString target = folder + QLatin1Char('/') + name;
    if (QRXFileManager::itemExistsAtPath(target)) {
        // Not localised: the text names the user's own files.
        const bool replace = QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning,
            QStringLiteral("There is already a file called %1 in the %2 folder. Do you want to replace it?").arg(name, folder),
            false);
        if (!replace)
            return true;
        if (!QRXFileManager::removeItemAtPath(target))
            return false;
    }
    return QFile::copy(source, target);
}

bool copyItemsInto(const QStringList &files, const QString &folder, const QString &root)
{
    if (!QRXFileManager::directoryExistsAtPath(folder) && !QDir().mkpath(folder))
        return false;
    bool copied = true;
    for (const QString &file : files) {
        const QFileInfo item(file);
        const QString name = item.fileName();
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // The item chosen by the user is taken as it is; inside it, a link
        // never leads the copy anywhere else.
        const QString itemRoot = root.isNull() ? file : root;
        QString source = file;
        if (!root.isNull() && item.isSymLink()) {
            source = linkTargetInside(file, itemRoot);
            if (source.isEmpty() || !QFileInfo(source).isFile())
                continue;
        }
        if (QFileInfo(source).isDir()) {
            QStringList children;
            for (const QString &child : QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                                   | QDir::System,
                                                               QDir::Name))
                children.append(source + QLatin1Char('/') + child);
            copied = copyItemsInto(children, folder + QLatin1Char('/') + name, itemRoot) && copied;
        } else if (QFileInfo(source).isFile()) {
            copied = copyOneFile(source, name, folder) && copied;
        }
    }
    return copied;
}

} // namespace

PortRunner::PortRunner(NSDescriptionView *page)
    : m_page(page)
    , m_catalogue(page ? page->catalogueClient() : nullptr)
    , m_fnToggleTool(AppInfo::resourcesFolder() + QStringLiteral("/fntoggle"))
{
    const QPointer<NSJoysticksManager> manager = page ? page->joystickManager() : nullptr;
    m_startJoysticksMapping = [manager](const QString &file) {
        if (manager)
            manager->startJoysticksMappingFromFile(file);
    };
    m_stopJoysticksMapping = [manager] {
        if (manager)
            manager->stopJoysticksMapping();
    };
}

void PortRunner::setJoysticksMapping(std::function<void(const QString &)> start, std::function<void()> stop)
{
    m_startJoysticksMapping = std::move(start);
    m_stopJoysticksMapping = std::move(stop);
}

void PortRunner::runOnMainThread(const std::function<void()> &task) const
{
    DispatchQueue::runThreadSafeBlock(task);
}

const QStringList &PortRunner::windowsVersionsUnsupportedBySteam()
{
    static const QStringList versions{QStringLiteral("win95"), QStringLiteral("win98"), QStringLiteral("win31"),
                                      QStringLiteral("nt40"),  QStringLiteral("win2k"), QStringLiteral("winxp"),
                                      QStringLiteral("win2k3"), QStringLiteral("vista")};
    return versions;
}

QString PortRunner::normalResolutionString(const QString &stored)
{
    QString rebuilt;
    NSPortDataLoader::getValuesFromResolutionString(stored, [&](bool virtualDesktop, const QString &resolution, int depth,
                                                                int sleep) {
        rebuilt = NSWineskinPortDataWriter::getResolutionStringWithValuesVirtualDesktop(virtualDesktop, resolution, depth,
                                                                                        sleep);
    });
    return rebuilt;
}

bool PortRunner::shouldDisableGpuInfo(const QString &wrapperVersion)
{
    if (wrapperVersion.isNull())
        return false;
    const int comparison = QRXVersion::compareVersionString(plainVersion(wrapperVersion), QStringLiteral("2.6.2"));
    return comparison != QRXVersion::FirstIsHigher && QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.13"));
}

bool PortRunner::runAppAtPath(const QString &path)
{
    // Its page offers Stop while it runs; a second copy would share its prefix.
    if (RunningPorts::shared().isRunning(path))
        return true;
    if (QRXParentalControls::isEnabled() && QRXParentalControls::isApplicationRestricted(path)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Parental controls won't allow you to launch that game."));
        return false;
    }
    std::shared_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(path);
    if (!port)
        return false;
    const QString current = port->path();
    // It runs from now on: the offers before its program starts may take a
    // while, and a Play meanwhile would start it twice.
    const PreparedRun prepared = std::make_shared<Preparation>(current);
    std::erase_if(m_preparations, [](const std::weak_ptr<Preparation> &held) { return held.expired(); });
    m_preparations.push_back(prepared);
    if (QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(current))) {
        runWineskinPort(port, prepared);
        return true;
    }
    if (port->isWineskinCustomEXE()) {
        const QString customExe = current + QStringLiteral("/Contents/MacOS/CustomEXE");
        return QRXFileManager::regularFileExistsAtPath(customExe) && runAppAtPath(current, customExe, prepared);
    }
    if (port->isBoxerWrapper())
        return runAppAtPath(current, current, prepared);
    const QString executable = port->plistObjectForKey(kBundleExecutable).toString();
    // One name inside the bundle's program folder, nothing that leads out of it.
    if (!SystemPaths::isSingleFileName(executable))
        return false;
    return runAppAtPath(current, current + QStringLiteral("/Contents/MacOS/") + executable, prepared);
}

void PortRunner::runWineskinPort(const std::shared_ptr<NSPortManager> &port, const PreparedRun &prepared)
{
    const QString stored = port->plistObjectForKey(WrapperSettingsKeys::resolution).toString();
    // A wrapper that stores no setting keeps the launcher's own default.
    const QString normal = stored.isEmpty() ? stored : normalResolutionString(stored);
    bool changed = false;
    if (normal != stored) {
        port->setPlistObject(normal, WrapperSettingsKeys::resolution);
        changed = true;
    }
    // The card's memory helps the port; it runs without it, as it did before.
    // Without a prefix there is no registry to hold it, so nothing is asked.
    if (port->prefix().userRegistry())
        (void)NSWineskinPortDataWriter::setVideoCardMemorySizeAtPort(*port, std::nullopt);
    if (shouldDisableGpuInfo(port->wineskinWrapperVersion())) {
        port->setPlistObject(0, kTryToUseGpuInfo);
        changed = true;
    }
    if (changed && !port->synchronizePlist())
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("The settings of \"%1\" couldn't be saved; it runs with the settings it had.")
                                      .arg(QFileInfo(port->path()).completeBaseName()));

    const std::shared_ptr<PortRunner> self = shared_from_this();
    updateMasterWrapperInNeededOnPort(port, [self, port, prepared] {
        self->updateWindowsVersionIfNeededOnPort(port, [self, port, prepared] {
            const QString path = port->path();
            self->runAppAtPath(path, NSPathUtilities::wineskinLauncherBinForPortAtPath(path), prepared);
        });
    });
}

bool PortRunner::needsToUpdateWineskinPort(const NSPortManager &port, NSMarrowgateClient *catalogue)
{
    const QString version = port.wineskinWrapperVersion();
    const QString newest = newestWrapperVersion(catalogue);
    if (version.isEmpty() || newest.isEmpty() || version == newest)
        return false;
    return QRXAlert::showBooleanAlertOfType(
        AlertTypeWarning,
        MGLocalized("Your wrapper is at the version %1 while the most recent one is %2. It might only work in your "
                    "computer if you are using the most recent version. Do you want to update it?")
            .arg(version, newest),
        true);
}

void PortRunner::updateMasterWrapperInNeededOnPort(const std::shared_ptr<NSPortManager> &port,
                                                   const std::function<void()> &completionHandler)
{
    const std::shared_ptr<WrapperCreation> creator = m_page ? m_page->portPageInstallation().creator() : nullptr;
    const std::shared_ptr<PortRunner> self = shared_from_this();
    // The newest version may be asked of the listing: never on the main thread.
    runOnQueue(QStringLiteral("descriptionViewUpdateOldWrapper"), [self, port, creator, completionHandler] {
        if (!needsToUpdateWineskinPort(*port, self->m_catalogue.get())) {
            self->runOnMainThread(completionHandler);
            return;
        }
        const QString path = port->path();
        const QString newest = newestWrapperVersion(self->m_catalogue.get());
        const QString installed = MasterWrapperUpdate::currentWineskinWrapperVersion();
        const QString message = MGLocalized("Updating old Wineskin wrapper...");
        const QString wait = MGLocalized("Please wait...");
        showProgress(message, wait);
        bool masterReady = installed == newest;
        if (!masterReady)
            masterReady = creator && creator->masterWrapperUpdate().updateWineskin() && MasterWrapperUpdate::currentWineskinWrapperVersion() == newest;
        showProgress(message, wait);
        const bool updated = masterReady
            && WrapperUpdater::updateOldWineskinWrapperAtPath(path, newest, [](const QString &status) {
                   setProgressSubtitle(status);
               });
        closeProgress();
        // The user asked for the update: a port that runs without it is told so first.
        if (!updated)
            QRXAlert::showAlertOfType(AlertTypeWarning,
                                      MGLocalized("Your wrapper couldn't be updated to the version %1. It will run at "
                                                  "the version it has.")
                                          .arg(newest));
        self->runOnMainThread(completionHandler);
    });
}

void PortRunner::updateWindowsVersionIfNeededOnPort(const std::shared_ptr<NSPortManager> &port,
                                                    const std::function<void()> &completionHandler)
{
    const std::shared_ptr<PortRunner> self = shared_from_this();
    runOnMainThread([self, port, completionHandler] {
        if (port->prefix().completeWindowsPath(QStringLiteral("C:/*/Steam/Steam.exe")).isNull()
            || !windowsVersionsUnsupportedBySteam().contains(NSPortDataLoader::windowsVersionFromPort(*port))) {
            completionHandler();
            return;
        }
        const bool update = QRXAlert::showBooleanAlertWithTitle(
            MGLocalized("Incompatible Windows version"),
            MGLocalized("The Windows version in your port is incompatible with the latest version of Steam. Do you want "
                        "to update the port Windows to keep Steam working?"),
            true);
        if (!update) {
            completionHandler();
            return;
        }
        runOnQueue(QStringLiteral("descriptionViewUpdateWindowsVersion"), [self, port, completionHandler] {
            showProgress(MGLocalized("Installing %1...").arg(MGLocalized("winetrick %1").arg(QStringLiteral("win7"))),
                         MGLocalized("Please wait..."));
            const bool succeeded = port->winetricks().installWinetrick(QStringLiteral("win7")).ok();
            closeProgress();
            if (!succeeded)
                QRXAlert::showAlertOfType(AlertTypeWarning,
                                          MGLocalized("The Windows version of your port couldn't be changed to Windows 7, "
                                                      "so Steam may not work in it. The port will run as it is."));
            self->runOnMainThread(completionHandler);
        });
    });
}

bool PortRunner::runAppAtPath(const QString &path, const QString &withBinaryAtPath, const PreparedRun &prepared)
{
    const QString binary = withBinaryAtPath;
    const bool boxer = binary.endsWith(QLatin1String(".boxer"));
    // A Boxer bundle is a folder that its own program opens: it is its own executable.
    const bool present = boxer ? QRXFileManager::directoryExistsAtPath(binary) : QRXFileManager::regularFileExistsAtPath(binary);
    if (!present) {
        QRXAlert::showAlertOfType(AlertTypeError, QFileInfo::exists(path)
                                                      ? MGLocalized("The App is corrupted! The executable is missing!")
                                                      : MGLocalized("The App was moved!"));
        return false;
    }
    const std::unique_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(path);
    const QString program = boxer ? QString() : port->plistObjectForKey(WrapperSettingsKeys::programNameAndPath).toString();
    const bool fnToggle = !boxer
                          && NSWineskinPortData::boolWithObject(port->plistObjectForKey(WrapperSettingsKeys::fnToggleEnabled))
                          && !QRXComputerInformation::isUsingFnKeysFunctions();
    const QString mapping = port->joysticksMappingPlistFilePath();
    const bool useMapping = QRXFileManager::regularFileExistsAtPath(mapping);
    if (!program.isEmpty()) {
        const QString macPath = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:") + program, port->mainPortPath());
        if (macPath.isEmpty() || !QRXFileManager::regularFileExistsAtPath(macPath)) {
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The main EXE of the port is missing!"));
            return false;
        }
    }
    // Stopped while its questions were asked: nothing is left to start.
    if (prepared && prepared->stopped.load())
        return false;
    if (boxer)
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));

    const QString tool = m_fnToggleTool;
    const auto start = m_startJoysticksMapping;
    const auto stop = m_stopJoysticksMapping;
    runOnQueue(QStringLiteral("descriptionViewRunApp"), [=] {
        if (prepared && prepared->stopped.load())
            return;
        const RunningPorts::Run run(path);
        if (prepared)
            prepared->run.end();
        const bool toggle = fnToggle && QFileInfo(tool).isExecutable();
        if (useMapping && start)
            start(mapping);
        if (toggle)
            QRXTask::run({tool, QStringLiteral("on")});
        QRXTask::run({binary});
        if (toggle)
            QRXTask::run({tool, QStringLiteral("off")});
        if (useMapping && stop)
            stop();
    });
    return true;
}

void PortRunner::runDebugModeOfWrapper(const QString &wrapperPath)
{
    const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(wrapperPath);
    const QString log = wrapperPath + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log");
    const QPointer<NSDescriptionView> page = m_page;
    runOnQueue(QStringLiteral("descriptionViewRunDebugMode"), [wrapperPath, launcher, log, page] {
        if (!QRXFileManager::regularFileExistsAtPath(launcher)) {
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Not a valid Wineskin wrapper!"));
            return;
        }
        const RunningPorts::Run run(wrapperPath);
        DispatchQueue::dispatchBlockInMainQueue([page, log] {
            if (page)
                page->showDebugLog(log);
        });
        QRXTask::run({launcher, QStringLiteral("debug")});
        DispatchQueue::dispatchBlockInMainQueue([page] {
            if (page)
                page->debugTextView()->stopRefreshingAfterLastRead();
        });
    });
}

void PortRunner::forceCloseGame(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty())
        return;
    if (!QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning, MGLocalized("This will kill every process related with that app. Do you really want to do it?"),
            false))
        return;
    for (const std::weak_ptr<Preparation> &held : m_preparations) {
        if (const PreparedRun prepared = held.lock(); prepared && RunningPorts::isSameWrapper(prepared->wrapper, wrapperPath)) {
            prepared->stopped.store(true);
            prepared->run.end();
        }
    }
    // Ending the prefix's server waits for it: away from the window.
    runOnQueue(QStringLiteral("descriptionViewForceClose"),
               [wrapperPath] { NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapperPath); });
}

void PortRunner::installModPatchAtWrapper(const QString &wrapperPath)
{
    QRXFilePanelRequest items;
    items.title = MGLocalized("Select the Mod/Patch file(s) and/or folder(s)");
    items.directory = SystemPaths::homeFolder();
    items.allowsMultipleSelection = true;
    items.treatsPackagesAsDirectories = true;
    items.canChooseDirectories = true;
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(items);
    if (chosen.isEmpty())
        return;
    const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(wrapperPath);
    if (chosen.size() == 1 && QFileInfo(chosen.first()).suffix().toLower() == QLatin1String("exe")) {
        const QString program = chosen.first();
        runOnQueue(QStringLiteral("descriptionViewInstallModPatch"), [launcher, program] { QRXTask::run({launcher, program}); });
        return;
    }
    QRXFilePanelRequest destination;
    destination.title = MGLocalized("Select the destination");
    destination.treatsPackagesAsDirectories = true;
    destination.canChooseFiles = false;
    destination.canChooseDirectories = true;
    destination.directory = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), wrapperPath);
    const QStringList folders = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(destination);
    if (folders.isEmpty())
        return;
    const QString folder = folders.first();
    runOnQueue(QStringLiteral("descriptionViewInstallModPatch"), [chosen, folder] {
        if (NSFileManagerCompression::isCompressedFileAtPath(chosen.first())) {
            installArchive(chosen.first(), folder);
            return;
        }
        if (!copyFiles(chosen, folder))
            QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Some files couldn't be copied to \"%1\".").arg(folder));
    });
}

bool PortRunner::copyFiles(const QStringList &files, const QString &toFolder)
{
    return copyItemsInto(files, toFolder, QString());
}

bool PortRunner::installArchive(const QString &archivePath, const QString &toFolder)
{
    QTemporaryDir unpacked(TemporaryEntries::entryTemplate(QStringLiteral("mod")));
    const std::optional<QStringList> entries = unpacked.isValid()
        ? NSFileManagerCompression::uncompressFileAtPath(archivePath, unpacked.path())
        : std::nullopt;
    if (!entries || entries->isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("\"%1\" couldn't be unpacked: it is damaged, or it holds files that would "
                                              "land outside the destination folder.")
                                      .arg(QFileInfo(archivePath).fileName()));
        return false;
    }
    // Inside the private folder, links lead nowhere outside what was unpacked.
    if (!copyItemsInto(*entries, toFolder, unpacked.path())) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Some files couldn't be copied to \"%1\".").arg(toFolder));
        return false;
    }
    return true;
}
