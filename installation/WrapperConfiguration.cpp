#include "installation/WrapperConfiguration.h"

#include "installation/InstallationSession.h"
#include "installation/WrapperBuilder.h"
#include "installation/WrapperCreation.h"
#include "installation/WrapperNaming.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperSettingsKeys.h"
#include "model/ui/QRXVideoCardsRadioMatrix.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXUserNotificationCenter.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <cmath>
#include <memory>

namespace {

QString settingsNotWritten(const QString &path)
{
    return MGLocalized("The settings of \"%1\" couldn't be written.").arg(path);
}

bool isFolderNotLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink();
}

}

WrapperConfiguration::WrapperConfiguration(WrapperCreation &controller, InstallationSession &session,
                                           WrapperBuilder &builder)
    : m_controller(controller)
    , m_session(session)
    , m_builder(builder)
{
}

bool WrapperConfiguration::shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine)
{
    // The answer is the button pressed: the first is the driver the port
    // doesn't ask for.
    const auto ask = [this, macDriver](const QString &message) {
        // Ports run with X11 off a Mac, so there the answer that keeps X11 is
        // the only one that means anything.
        if (!QRXComputerInformation::isMac())
            return macDriver ? int(ModalResponseFirstButton) : int(ModalResponseSecondButton);
        const QString x11 = MGLocalized("Use X11");
        const QString mac = MGLocalized("Use Mac Driver");
        m_controller.attachNextModalToWindow();
        return QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setAlertType(AlertTypeWarning);
            alert.setMessageText(MGLocalized("Warning"));
            alert.setInformativeText(message);
            alert.addButtonWithTitle(macDriver ? x11 : mac);
            alert.addButtonWithTitle(macDriver ? mac : x11);
        });
    };
    if (macDriver) {
        if (!QRXComputerInformation::isComputerMacDriverCompatible())
            return ask(MGLocalized("That port should use Mac Driver, but your macOS version is incompatible with it. "
                                   "You may want "
                                   "to use it anyway, which may turn your port unfunctional, or use X11 instead, which "
                                   "may work "
                                   "or not with that application."))
                != ModalResponseFirstButton;
        if (engine && !engine->isCompatibleWithMacDriver())
            return ask(MGLocalized(
                           "That port should use Mac Driver, but its engine version is incompatible with it. You may "
                           "want to use it anyway, which may turn your port unfunctional, or use X11 instead, which "
                           "may "
                           "work or not with that application."))
                != ModalResponseFirstButton;
        return true;
    }
    if (!QRXComputerInformation::isComputerX11Compatible())
        return ask(MGLocalized(
                       "That port should use X11, but your macOS version is incompatible with it. You may want to use "
                       "it anyway, which may turn your port unfunctional, or use Mac Driver instead, which may work or "
                       "not with that application."))
            != ModalResponseFirstButton;
    return true;
}

bool WrapperConfiguration::cancelled() const
{
    return m_controller.shouldKillPortCreation();
}

void WrapperConfiguration::noteNotDone(const QString &what)
{
    if (!m_notDone.contains(what))
        m_notDone.append(what);
}

void WrapperConfiguration::noteNotDone(bool done, const QString &what)
{
    if (!done)
        noteNotDone(what);
}

void WrapperConfiguration::noteNotDone(bool done, const QString &message, const QString &what)
{
    if (!message.trimmed().isEmpty())
        noteNotDone(message.trimmed());
    else if (!done)
        noteNotDone(what);
}

bool WrapperConfiguration::chooseVideoCard(const QString &portName, std::optional<QRXVideoCard> &card)
{
    for (;;) {
        auto selection = std::make_shared<QStringList>();
        auto listed = std::make_shared<QList<QRXVideoCard>>();
        m_controller.attachNextModalToWindow();
        const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            auto *matrix = new QRXVideoCardsRadioMatrix;
            *listed = matrix->videoCards();
            matrix->setFixedSize(int(std::ceil(matrix->checkBoxMinWidth())),
                                 int(std::ceil(matrix->checkBoxHeight() * listed->size())));
            matrix->reloadButtonsMatrix();
            *selection = matrix->selectedCheckBoxesItems();
            for (QAbstractButton *button : matrix->checkBoxes())
                QObject::connect(button, &QAbstractButton::toggled, matrix,
                                 [matrix, selection] { *selection = matrix->selectedCheckBoxesItems(); });
            alert.setMessageText(MGLocalized("Video card"));
            alert.setInformativeText(
                MGLocalized("Select with which video card do you want to run \"%1\".").arg(portName));
            alert.addButtonWithTitle(MGLocalized("Confirm"));
            alert.addButtonWithTitle(MGLocalized("Cancel"));
            alert.setAccessoryView(matrix);
        });
        if (answer == ModalResponseFirstButton) {
            if (!selection->isEmpty())
                for (const QRXVideoCard &listedCard : std::as_const(*listed))
                    if (listedCard.veryDescriptiveName() == selection->first())
                        card = listedCard;
            return true;
        }
        // Cancel runs as the wizard's Cancel button does, on the main thread.
        DispatchQueue::runThreadSafeBlock([this] { m_controller.installerWindowCancelButtonPressed(); });
        if (cancelled())
            return false;
        // The user didn't want to cancel after all: the card is still to choose.
    }
}

void WrapperConfiguration::saveEXEs(NSPortManager &port, const NSWineskinPortData &portData)
{
    m_controller.setProgressTitle(MGLocalized("Configuring EXEs..."));
    QString message;
    m_controller.attachNextModalToWindow();
    const bool saved = NSWineskinPortDataWriter::saveEXEs(portData.exes(), port, false, &message);
    noteNotDone(saved, message, MGLocalized("The EXEs of the port couldn't be written."));
}

void WrapperConfiguration::addPossibleMainExes(const std::optional<QStringList> &found)
{
    if (found)
        m_possibleMainExes.append(*found);
}

void WrapperConfiguration::shareGogGalaxyFolders(NSPortManager &port)
{
    // The store's client keeps its data where every user of the prefix finds it.
    const QString programData = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/ProgramData"), port.path());
    const QString publicFolder = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/users/Public"), port.path());
    if (programData.isEmpty() || publicFolder.isEmpty())
        return noteNotDone(MGLocalized("The GOG Galaxy folders couldn't be shared."));
    if (isFolderNotLink(programData)) {
        bool moved = true;
        const QStringList entries
            = QDir(programData).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &entry : entries) {
            const QString target = publicFolder + QLatin1Char('/') + entry;
            if (QRXFileManager::itemExistsAtPath(target) || QFileInfo(target).isSymLink())
                continue;
            moved = QRXFileManager::moveItemAtPath(programData + QLatin1Char('/') + entry, target) && moved;
        }
        // Whatever couldn't be moved stays where it is: never deleted.
        if (!moved || !QRXFileManager::removeItemAtPath(programData))
            return noteNotDone(MGLocalized("The GOG Galaxy folders couldn't be shared."));
    }
    if (QFileInfo(programData).isSymLink())
        return;
    if (!QRXFileManager::createSymbolicLinkAtPath(programData, QStringLiteral("./users/Public")))
        noteNotDone(MGLocalized("The GOG Galaxy folders couldn't be shared."));
}

void WrapperConfiguration::removeGogGalaxyLeftOver(NSPortManager &port)
{
    const QString found = port.prefix().completeWindowsPath(QStringLiteral("%1/GOG Galaxy").arg(QStringLiteral("%ProgramFiles%")));
    if (found.isEmpty())
        return;
    const QString folder = NSPathUtilities::getMacPathForWindowsPath(found, port.path());
    if (!folder.isEmpty() && QRXFileManager::itemExistsAtPath(folder) && !QRXFileManager::removeItemAtPath(folder))
        noteNotDone(MGLocalized("The GOG Galaxy folder left by the installer couldn't be removed."));
}

bool WrapperConfiguration::moveToDestination(NSPortManager &port, const QString &destination)
{
    if (QDir::cleanPath(port.path()) == QDir::cleanPath(destination))
        return true;
    const Result<void> moved = m_builder.moveWrapper(port, destination, 10);
    if (moved)
        return true;
    // The wrapper is whole: it must not go with the installation's temporary
    // folder. It goes beside its destination, else into the games folder or
    // the home folder, under a free name.
    const QString name = QFileInfo(destination).fileName();
    QString keptAt;
    for (const QString &folder : {QFileInfo(destination).absolutePath(), WrapperCreation::defaultGamesFolder(),
                                  SystemPaths::homeFolder()}) {
        if (!QRXFileManager::directoryExistsAtPath(folder))
            continue;
        const QString place = WrapperNaming::freeWrapperPath(
            folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'), QFileInfo(name).completeBaseName());
        if (m_builder.moveWrapper(port, place, 1)) {
            keptAt = place;
            break;
        }
    }
    if (keptAt.isEmpty()) {
        m_session.keepTemporaryFolder();
        keptAt = port.path();
    }
    m_session.setStatusDetails(MGLocalized("The wrapper couldn't be moved to \"%1\": %2 It was kept at \"%3\".")
                                   .arg(destination, moved.message(), keptAt));
    return false;
}

void WrapperConfiguration::notifyInstalled(const QString &portName, const QString &destination)
{
    QRXUserNotificationCenter::defaultUserNotificationCenter().deliverNotificationWithTitle(
        portName, MGLocalized("Installed successfully"), QVariantMap{{QStringLiteral("path"), destination}},
        NSPortDataLoader::getIconImageAtPort(destination), MGLocalized("Play"), 0);
}

bool WrapperConfiguration::configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData)
{
    if (const auto hook = m_configureHook.get())
        return (*hook)(port, atPath, portData, [&] { return configure(port, atPath, portData); });
    return configure(port, atPath, portData);
}

bool WrapperConfiguration::configure(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData)
{
    m_notDone.clear();
    m_possibleMainExes.clear();
    const QString portName = m_session.portNameFor(portData);

    // 1. The video card the winetricks and the registry are set for.
    std::optional<QRXVideoCard> videoCard = QRXVideoCardManager::bestVideoCard();
    if (UserDefaults::integerForKey(chooseVideoCardOnInstallKey, 0) != 0
        && QRXVideoCardManager::videoCardsWithKext().size() >= 2 && !chooseVideoCard(portName, videoCard))
        return false;

    // 2, 3.
    port.setPlistObject(0, QStringLiteral("Try To Use GPU Info"));
    if (!port.synchronizePlist()) {
        m_session.setStatusDetails(settingsNotWritten(port.path()));
        return false;
    }
    if (cancelled())
        return false;
    noteNotDone(NSWineskinPortDataWriter::addTarvelinBannerAtPort(port), MGLocalized("The wrapper's banner couldn't be written."));
    if (cancelled())
        return false;
    noteNotDone(NSWineskinPortDataWriter::addThiefSecurityFilesAtPort(port),
                MGLocalized("The wrapper's marker files couldn't be written."));
    if (cancelled())
        return false;

    // 4.
    m_controller.setProgressTitle(MGLocalized("Configuring Data..."));
    if (port.x11Plist()) {
        port.setX11PlistObject(portData.emulateThreeButtonsMouse(), QStringLiteral("enable_fake_buttons"));
        port.setX11PlistObject(portData.optionKeyWorksAsAlt(), QStringLiteral("option_sends_alt"));
        noteNotDone(port.synchronizeX11Plist(), MGLocalized("The wrapper's X11 settings couldn't be written."));
    }
    noteNotDone(NSWineskinPortDataWriter::saveCloseSafely(portData.closePortNicely(), port),
                MGLocalized("The wrapper's quit script couldn't be written."));
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.singleCpuMode()), WrapperSettingsKeys::disableCPUs);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.decorateWindowWithQuartz()),
                        WrapperSettingsKeys::forceQuartzWM);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.useXQuartz()), WrapperSettingsKeys::useXQuartz);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.maxFiles10240()), WrapperSettingsKeys::setMaxFiles);
    if (!port.synchronizePlist()) {
        m_session.setStatusDetails(settingsNotWritten(port.path()));
        return false;
    }
    noteNotDone(NSWineskinPortDataWriter::saveCopyrightsAtPort(port), MGLocalized("The wrapper's copyright couldn't be written."));

    // 5. The driver actually used is the one later steps see.
    if (!shouldSaveMacDriver(portData.useMacDriver(), portData.engine()))
        portData.setUseMacDriver(!portData.useMacDriver());
    const QString driverNotWritten = MGLocalized("The wrapper's graphics settings couldn't be written.");
    noteNotDone(NSWineskinPortDataWriter::saveMacDriver(portData.useMacDriver(), port), driverNotWritten);
    // An engine without the switch has nothing to write: only asking for the boost can fail.
    noteNotDone(NSWineskinPortDataWriter::saveDirect3DBoost(portData.useDirect3DBoost(), portData.engine(), port)
                    || !portData.useDirect3DBoost(),
                driverNotWritten);
    if (!portData.useMacDriver())
        noteNotDone(NSWineskinPortDataWriter::saveDecorateWindow(portData.decorateWindows(), port), driverNotWritten);
    {
        QString message;
        const bool saved = NSWineskinPortDataWriter::saveWineskinWrapperMenuForPort(portData, port, &message);
        noteNotDone(saved, message, MGLocalized("The wrapper's menu couldn't be written."));
    }
    if (cancelled())
        return false;

    // 6, 7.
    m_controller.setProgressTitle(MGLocalized("Configuring Drives..."));
    {
        QString message;
        // A description that lists no drives keeps the prefix's own (C: and
        // Z:): without them the user's installer couldn't be reached.
        const bool saved = NSWineskinPortDataWriter::saveDrives(
            portData.drives().isEmpty() ? std::nullopt : std::optional<QVariantList>(portData.drives()), port, &message);
        noteNotDone(saved, message, MGLocalized("The wrapper's drives couldn't be written."));
    }
    if (cancelled())
        return false;
    m_controller.setProgressTitle(MGLocalized("Configuring Associated Extensions..."));
    {
        QString message;
        const bool saved = NSWineskinPortDataWriter::saveExtensions(portData.supportedExtensions(), port, &message);
        noteNotDone(saved, message, MGLocalized("The wrapper's file associations couldn't be written."));
    }
    if (cancelled())
        return false;

    // 8.
    m_controller.setProgressTitle(MGLocalized("Updating Winetricks List..."));
    if (!port.winetricks().updateWinetricksList()) {
        m_controller.attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("The winetricks list failed to update from GitHub and from %1. That can "
                                              "be a problem if that port uses any recent winetrick.")
                                      .arg(QUrl(ServiceSettings::catalogueServerURL()).host()));
        noteNotDone(MGLocalized("The winetricks list couldn't be updated."));
    }

    // 9, 10.
    m_controller.setProgressTitle(MGLocalized("Installing %1...").arg(MGLocalized("winetricks")));
    if (!m_controller.winetricks().installWinetricks(portData.winetricksBeforeApp(), port, portName, videoCard))
        return false;
    if (cancelled())
        return false;
    if (portData.winetricksAfterApp().isEmpty() && !saveOverridesForPortData(portData, port, videoCard))
        return false;

    // 11. EXEs named by fixed paths are written now; the others once the installed files exist.
    if (!portData.hasRelativePathsInExes()) {
        if (cancelled())
            return false;
        saveEXEs(port, portData);
    }

    // 12.
    if (portData.dependencies().contains(gogGalaxyDependency))
        shareGogGalaxyFolders(port);

    // 13. Dependencies in the catalogue's order; one the catalogue doesn't list is left out.
    bool skipInstallersAndExtras = false;
    const QVariantList exesBeforeInstallers = portData.exes();
    for (const QVariant &entry : m_controller.catalogue().portsDependencies()) {
        if (cancelled())
            return false;
        const QString name = entry.toMap().value(QStringLiteral("name")).toString();
        if (name.isEmpty() || !portData.dependencies().contains(name))
            continue;
        const std::optional<QVariantMap> dependency = m_controller.catalogue().portsDependencyOfName(name);
        if (!dependency)
            continue;
        if (dependency->value(QStringLiteral("ignore-installers-and-extras")).toBool())
            skipInstallersAndExtras = true;
        const std::optional<QStringList> found
            = m_controller.storeClients().installDRM(*dependency, port, portName, videoCard);
        noteNotDone(found.has_value(), MGLocalized("\"%1\" couldn't be installed.").arg(name));
        addPossibleMainExes(found);
    }

    // 14.
    if (!skipInstallersAndExtras) {
        if (cancelled())
            return false;
        const QString extrasNotInstalled = MGLocalized("The extra files of the port couldn't be installed.");
        m_controller.setProgressTitle(MGLocalized("Downloading Extras..."));
        std::optional<QStringList> found
            = m_controller.extraFiles().downloadExtraFiles(portData.extraFilesBeforeInstaller(), port);
        noteNotDone(found.has_value() || portData.extraFilesBeforeInstaller().isEmpty(), extrasNotInstalled);
        addPossibleMainExes(found);
        if (portData.originalInstallerNeeded()) {
            if (cancelled())
                return false;
            m_controller.setProgressTitle(MGLocalized("Requesting Installer..."));
            // Without a main EXE the run itself asks about its shortcuts: the
            // answer, even a No, is not asked for again at the end.
            const bool runAsksForRunPath = portData.mainExeHasInvalidPath();
            const Outcome<std::optional<QStringList>> run = m_controller.installerRun().runInstallerNamed(
                portData.originalInstallerName(), portData.source(), port, portData);
            found = run.value();
            noteNotDone(found.has_value(), MGLocalized("The installer of \"%1\" wasn't run.").arg(portName));
            if (!run.message().isEmpty())
                noteNotDone(run.message());
            if (!runAsksForRunPath)
                addPossibleMainExes(found);
        }
        if (cancelled())
            return false;
        m_controller.setProgressTitle(MGLocalized("Downloading Extras..."));
        found = m_controller.extraFiles().downloadExtraFiles(portData.extraFilesAfterInstaller(), port);
        noteNotDone(found.has_value() || portData.extraFilesAfterInstaller().isEmpty(), extrasNotInstalled);
        addPossibleMainExes(found);
    }

    // 15. A main EXE the user picked after the installer is written too.
    if (portData.hasRelativePathsInExes() || portData.exes() != exesBeforeInstallers) {
        if (cancelled())
            return false;
        saveEXEs(port, portData);
    }

    // 16, 17.
    m_controller.setProgressTitle(MGLocalized("Installing %1...").arg(MGLocalized("winetricks")));
    if (!m_controller.winetricks().installWinetricks(portData.winetricksAfterApp(), port, portName, videoCard))
        return false;
    if (cancelled())
        return false;
    if (!saveOverridesForPortData(portData, port, videoCard))
        return false;
    if (!port.synchronizePlist()) {
        m_session.setStatusDetails(settingsNotWritten(port.path()));
        return false;
    }

    // 18.
    if (portData.source().compare(QStringLiteral("GOG"), Qt::CaseInsensitive) == 0
        && !portData.dependencies().contains(gogGalaxyDependency))
        removeGogGalaxyLeftOver(port);

    // 19. A main EXE that can't be found is told by the confirmation itself.
    const QString mainExe
        = m_controller.mainExeConfirmation().confirmMainExePathForPort(port, portData.source(), portData,
                                                                       m_possibleMainExes);
    const bool mainExeFound = !mainExe.isEmpty() && QFileInfo::exists(mainExe);
    if (mainExe.isEmpty())
        noteNotDone(MGLocalized("%1 main EXE couldn't be found!").arg(portName));

    // 21, then 20: the notification's Play opens the port where it ends.
    if (cancelled())
        return false;
    if (!moveToDestination(port, atPath))
        return false;
    if (mainExeFound)
        notifyInstalled(portName, port.path());

    // The Summary tells everything that couldn't be done, after whatever the
    // operations said themselves.
    QStringList details;
    const QString said = m_session.statusDetails();
    if (!said.isEmpty())
        details.append(said);
    for (const QString &line : std::as_const(m_notDone))
        if (!said.contains(line))
            details.append(line);
    m_session.setStatusDetails(details.join(QLatin1Char('\n')));
    return true;
}

bool WrapperConfiguration::saveOverridesForPortData(const NSWineskinPortData &portData, NSPortManager &port,
                                                    const std::optional<QRXVideoCard> &videoCard)
{
    m_controller.setProgressTitle(MGLocalized("Overriding registries..."));
    QVariantList overrides;
    for (const QString &section : portData.overrides())
        overrides.append(section);
    if (!NSWineskinPortDataWriter::saveUserOverrides(overrides, port)) {
        m_session.setStatusDetails(MGLocalized("Failed to save user.reg overrides."));
        return false;
    }

    // The size may have to be asked: never once the installation is cancelled.
    if (cancelled())
        return false;
    m_controller.setProgressSubtitle(MGLocalized("That operation may take up to 30 seconds..."));
    m_controller.setProgressTitle(MGLocalized("Setting video card memory size manually..."));
    // The card's facts are best effort: a card that tells none keeps Wine's own.
    (void)NSWineskinPortDataWriter::setVideoCardMemorySizeAtPort(port, videoCard);
    m_controller.setProgressSubtitle(QString());

    m_controller.setProgressTitle(MGLocalized("Setting video card model and vendor manually..."));
    if (videoCard)
        (void)NSWineskinPortDataWriter::setVideoCardVendorAndModelAtPort(port, *videoCard);

    m_controller.setProgressTitle(MGLocalized("Cleaning Auto-Run apps list..."));
    noteNotDone(NSWineskinPortDataWriter::removeFromRegistryAppsThatRunAutomaticallyOnWrapperStartupAtPort(port),
                MGLocalized("The list of programs that start with the wrapper couldn't be emptied."));
    return true;
}
