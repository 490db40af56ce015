#include "installation/MasterWrapperUpdate.h"

#include "installation/InstallationSession.h"
#include "installation/WrapperCreation.h"
#include "model/NSFileManagerCompression.h"
#include "platform/AddressSecurity.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <mutex>

namespace {

// Every controller updates the one master-wrapper folder: the installations
// and the needed-resources window would otherwise remove each other's archive.
std::mutex masterWrapperFolderLock;

} // namespace

MasterWrapperUpdate::MasterWrapperUpdate(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString MasterWrapperUpdate::masterWrapperFolder()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/Wrapper");
}

QString MasterWrapperUpdate::currentWineskinWrapperVersion()
{
    const QStringList entries
        = QDir(masterWrapperFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.isEmpty())
        return {};
    QString version = entries.last();
    for (const char *suffix : {".app", ".tar", ".7z"})
        version.remove(QLatin1String(suffix));
    return version;
}

QStringList MasterWrapperUpdate::serviceSettings()
{
    return {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL};
}

QStringList MasterWrapperUpdate::serviceSettingsMissing() const
{
    if (m_updateHook.get())
        return {};
    if (!currentWineskinWrapperVersion().isEmpty())
        return {};
    return ServiceSettings::allNotSet(serviceSettings());
}

bool MasterWrapperUpdate::updateWineskin()
{
    if (const auto hook = m_updateHook.get())
        return (*hook)([this] { return update(); });
    return update();
}

bool MasterWrapperUpdate::update()
{
    const std::lock_guard<std::mutex> folderLock(masterWrapperFolderLock);
    const QString folder = masterWrapperFolder();
    QString present = currentWineskinWrapperVersion();
    if (!present.isEmpty()
        && UserDefaults::integerForKey(UserDefaultsKeys::disableMasterWrapperIntegrityCheck, 0) != 0)
        return true;
    const QString newest = m_controller.catalogue().newestWineskinWrapperVersion();
    if (!present.isEmpty() && (newest.isEmpty() || newest == present))
        return true;
    if (newest.isEmpty()) {
        const QStringList notSet = ServiceSettings::allNotSet(serviceSettings());
        m_session.setStatusDetails(
            notSet.isEmpty() ? MGLocalized("Internet connection is required to download the Wineskin Master Wrapper!")
                             : ServiceSettings::notSetMessage(notSet));
        return false;
    }
    QDir().mkpath(folder);
    for (;;) {
        if (present == newest)
            return true;
        if (m_session.cancelled())
            return false;
        m_controller.setProgressTitle(MGLocalized("Updating Wineskin Master Wrapper..."));
        const QString archive = folder + QLatin1Char('/') + newest + QStringLiteral(".tar.7z");
        // Every new wrapper is copied from it, launcher and all.
        const QUrl address(m_controller.catalogue().urlForNewestWineskinWrapperVersion());
        if (!AddressSecurity::isEncryptedOrFromThisMachine(address)) {
            m_session.setStatusDetails(
                AddressSecurity::insecureProgramAddressMessage(address.adjusted(QUrl::RemoveQuery).toString()));
            return false;
        }
        m_controller.downloads().downloadFile(address, archive, false, true,
                                                     WrapperCreation::DownloadDialogPriority);
        if (!QRXFileManager::regularFileExistsAtPath(archive)) {
            m_session.setStatusDetails(MGLocalized("Wineskin Master Wrapper download failed."));
            m_analytics.sendErrorDuringAction(
                QStringLiteral("Wineskin Master Wrapper download failed"),
                QStringLiteral("Wrapper creation -> Master Wrapper download failed"));
            return false;
        }
        // Only the newest master wrapper stays.
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (folder + QLatin1Char('/') + entry != archive) {
                // An older one that stays only takes room.
                [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(folder + QLatin1Char('/') + entry);
            }
        }
        m_controller.setProgressTitle(MGLocalized("Extracting Wrapper %1...").arg(currentWineskinWrapperVersion()));
        QStringList made = NSFileManagerCompression::uncompressFileAtPath(archive).value_or(QStringList());
        QFile::remove(archive);
        if (made.size() == 1 && made.first().endsWith(QLatin1String(".tar"))) {
            const QString tar = made.first();
            made = NSFileManagerCompression::uncompressFileAtPath(tar).value_or(QStringList());
            QFile::remove(tar);
        }
        if (made.size() == 1 && made.first() == folder + QLatin1Char('/') + newest + QStringLiteral(".app")) {
            present = currentWineskinWrapperVersion();
            continue;
        }
        const bool replace = m_controller.askYesNo(
            AlertTypeWarning,
            MGLocalized("Your master wrapper is invalid or corrupted. %1 needs to redownload it "
                        "in order to create the port. Can the actual master wrapper be "
                        "replaced? Pressing No will cancel the port installation.")
                .arg(AppInfo::applicationName()),
            true);
        if (!replace) {
            m_session.setStatusDetails(MGLocalized("The Wineskin Master Wrapper is corrupted."));
            m_analytics.sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper is corrupted"),
                                              QStringLiteral("Wrapper creation -> Master wrapper corrupted"));
            return false;
        }
        for (const QString &entry : made) {
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(entry);
        }
        present = currentWineskinWrapperVersion();
    }
}
