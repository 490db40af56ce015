#include "installation/EnginePreparation.h"

#include "installation/EngineArchive.h"
#include "installation/InstallationSession.h"
#include "installation/WrapperCreation.h"
#include "model/NSFileManagerCompression.h"
#include "model/NSPortManager.h"
#include "platform/AddressSecurity.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXString.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

EnginePreparation::EnginePreparation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString EnginePreparation::localPathForOfficialEngine(const QString &engineName)
{
    return NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName + QStringLiteral(".tar.7z");
}

bool EnginePreparation::getLocalCustomEngine(const QString &engineName, bool *panelCancelled)
{
    if (panelCancelled)
        *panelCancelled = false;
    QRXFilePanelRequest panel;
    panel.message = MGLocalized("Select the engine %1").arg(engineName);
    panel.allowedFileTypes = NSFileManagerCompression::archiveExtensions();
    panel.treatsPackagesAsDirectories = true;
    panel.canChooseDirectories = false;
    m_controller.attachNextModalToWindow();
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty()) {
        if (panelCancelled)
            *panelCancelled = true;
        return false;
    }
    const QString target = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName + QLatin1Char('.')
                           + QFileInfo(chosen.first()).suffix();
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    if (QFileInfo::exists(target)) {
        // One that stays makes the copy below fail, and that failure is told.
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(target);
    }
    if (const Result<void> copied = QRXFileManager::copyItemAtPath(chosen.first(), target); !copied) {
        m_controller.attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("The engine couldn't be copied into the engine store: %1").arg(copied.message()));
        return false;
    }
    m_session.setEnginePickedByUser(true);
    return true;
}

QString EnginePreparation::insecureEngineSource(const NSWineskinEngine &engine, const QString &fromURLPath)
{
    const QString from = engine.requiresWineHQDownload() ? engine.winehHQDirectLink() : fromURLPath;
    return from.isEmpty() || AddressSecurity::isEncryptedOrFromThisMachine(QUrl(from)) ? QString() : from;
}

bool EnginePreparation::downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath)
{
    const QString official = localPathForOfficialEngine(engine.engineName());
    const QString type = MGLocalized("engine %1").arg(QFileInfo(official).fileName());
    const QString refused = insecureEngineSource(engine, fromURLPath);
    if (!refused.isEmpty()) {
        m_session.setStatusDetails(AddressSecurity::insecureProgramAddressMessage(refused));
        return false;
    }
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    if (engine.requiresWineHQDownload()) {
        std::unique_ptr<QTemporaryDir> own;
        const QString folder = m_session.scratchFolder(own);
        if (folder.isEmpty())
            return false;
        const QString archive = folder + engine.engineName() + QStringLiteral(".tar.gz");
        if (!m_controller.downloadFile(engine.winehHQDirectLink(), archive, type, true))
            return false;
        const Result<void> repacked = EngineArchive::repackWineHQBuild(engine.engineName(), archive, official);
        if (repacked)
            return true;
        m_session.setStatusDetails(
            MGLocalized("The engine %1 couldn't be unpacked: %2").arg(engine.engineName(), repacked.message()));
        return false;
    }
    if (fromURLPath.isEmpty())
        return false;
    return m_controller.downloadFile(fromURLPath, official, type, true);
}

bool EnginePreparation::prepareEngine(const std::optional<NSWineskinEngine> &engine,
                                      const QString &usingCustomEngineLink, const QString &forPortNamed)
{
    if (const auto hook = m_prepareHook.get())
        return (*hook)(engine, usingCustomEngineLink, forPortNamed,
                       [&] { return prepare(engine, usingCustomEngineLink, forPortNamed); });
    return prepare(engine, usingCustomEngineLink, forPortNamed);
}

bool EnginePreparation::prepare(const std::optional<NSWineskinEngine>& engine,
                                const QString& usingCustomEngineLink, const QString& forPortNamed)
{
    m_controller.setProgressTitle(MGLocalized("Preparing Engine..."));
    if (!engine) {
        m_session.setStatusDetails(MGLocalized("No valid engine name found."));
        return false;
    }
    if (!engine->localPath().isNull())
        return true;
    const QString name = engine->engineName();
    const QString official = localPathForOfficialEngine(name);
    const QString address = m_controller.catalogue().wineskinEnginesAvailableForDownload().value(name);
    if (downloadEngine(*engine, address)) {
        if (QFileInfo(official).size() > WrapperCreation::EngineArchiveMinimumBytes)
            return true;
        QFile::remove(official);
    }

    QString link = usingCustomEngineLink;
    for (;;) {
        if (m_session.cancelled())
            return false;
        if (!link.isEmpty() && QRXString::isAValidURL(link)) {
            // The engine is the Wine every program of the port runs in.
            if (!AddressSecurity::isEncryptedOrFromThisMachine(QUrl(link))) {
                m_session.setStatusDetails(AddressSecurity::insecureProgramAddressMessage(link));
                return false;
            }
            const QString extension = QFileInfo(QUrl(link).path()).suffix();
            const QString target = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + name
                                   + (extension.isEmpty() ? QStringLiteral(".tar.7z") : QLatin1Char('.') + extension);
            return m_controller.downloadFile(link, target, MGLocalized("engine %1").arg(name), true);
        }
        QString haveItQuestion = MGLocalized("Do you have the port engine (%1) in your computer?");
        if (!address.isEmpty() && NSWebUtilities::isWebsiteAvailable(QUrl(address).host())) {
            if (m_controller.askYesNo(
                    AlertTypeWarning,
                    MGLocalized("Your port engine (%1) seems to be unavailable at the download source and don't "
                                "contains a custom link. Do you have the custom engine download link?")
                        .arg(name),
                    true)) {
                m_controller.attachNextModalToWindow();
                link = QRXAlert::inputDialogWithTitle(MGLocalized("Official engine URL"),
                                                      MGLocalized("Paste here the engine download link"), QString());
                continue;
            }
        } else {
            haveItQuestion
                = MGLocalized("The download source website seems to be offline. Do you have the port engine (%1) "
                              "in your computer?");
        }
        bool panelCancelled = false;
        if (m_controller.askYesNo(AlertTypeWarning, haveItQuestion.arg(name), true)) {
            if (getLocalCustomEngine(name, &panelCancelled))
                return true;
            // A pick that couldn't be copied may be followed by another; a
            // cancelled panel says there is no engine to pick.
            if (!panelCancelled)
                continue;
        }
        // An engine refused for where it comes from says so, not that there is none.
        const QString refused = insecureEngineSource(*engine, address);
        m_session.setStatusDetails(refused.isEmpty() ? MGLocalized("The engine isn't available.")
                                                     : AddressSecurity::insecureProgramAddressMessage(refused));
        m_analytics.sendErrorDuringAction(
            QStringLiteral("Engine unavailable (%1) for port \"%2\"").arg(name, forPortNamed),
            QStringLiteral("Wrapper creation -> Engine unavailable"));
        return false;
    }
}

int EnginePreparation::extractEngine(const QString &engineName, const QString &toWrapper,
                                     const std::function<bool()> &configuring)
{
    const auto current = NSWineskinEngine::wineskinEngineWithString(
        NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(toWrapper));
    if (current && current->engineName() == engineName) {
        if (configuring && !configuring())
            return 0;
        return 2;
    }
    const QString archive = engineName.isEmpty() ? QString() : NSWineskinEngine::localPathForEngine(engineName);
    if (archive.isNull())
        return 0;
    m_controller.setProgressTitle(MGLocalized("Extracting Engine %1...").arg(engineName));

    // Unpacked in a folder of this installation's own, beside the store (the
    // same disk as the wrapper), so that two installations never meet there.
    QTemporaryDir unpacking(NSWineskinEngine::enginesFolder() + QStringLiteral("/.unpacking-XXXXXX"));
    if (!unpacking.isValid())
        return 0;
    const QString bundle = EngineArchive::unpackEngineBundle(archive, unpacking.path());
    if (bundle.isNull())
        return 0;
    // The engine the wrapper had stays until the new one is in its place.
    const QString target = toWrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    const QString previous = target + QStringLiteral(".previous");
    QDir().mkpath(QFileInfo(target).absolutePath());
    // A leftover that stays makes the move aside below fail.
    [[maybe_unused]] const Result<void> leftover = QRXFileManager::removeItemAtPath(previous);
    const bool hadEngine = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (hadEngine && !QRXFileManager::moveItemAtPath(target, previous))
        return 0;
    if (!QRXFileManager::moveItemAtPath(bundle, target)) {
        // Nothing more can be done for the engine the wrapper had when it can't go back.
        if (hadEngine) {
            [[maybe_unused]] const Result<void> restored = QRXFileManager::moveItemAtPath(previous, target);
        }
        return 0;
    }
    if (configuring && !configuring()) {
        // An engine the wrapper can't be set up with is no replacement: the one it had goes back.
        if (hadEngine && QRXFileManager::removeItemAtPath(target)) {
            [[maybe_unused]] const Result<void> restored = QRXFileManager::moveItemAtPath(previous, target);
        }
        return 0;
    }
    // The new engine is in its place; an old one left over only takes room.
    if (hadEngine) {
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(previous);
    }
    return 1;
}

bool EnginePreparation::runEngineSetupSteps(const QString &wrapperPath)
{
    const auto port = NSPortManager::managerForPortAtPath(wrapperPath);
    if (!port)
        return false;
    const bool iceDone = port->launcherRun().runWithArguments({QStringLiteral("WSS-InstallICE")}, false).ok();
    const bool booted = port->launcherRun().runWithArguments({QStringLiteral("WSS-wineboot")}, false).ok();
    return iceDone && booted;
}
