#include "installation/WizardStepMachine.h"

#include "installation/InstallationSession.h"
#include "installation/NSCustomPortView.h"
#include "server/ui/NSDependenciesMatrix.h"
#include "installation/NSInstallerWindow.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXString.h"
#include "platform/SystemTexts.h"
#include "server/NSMarrowgateClient.h"

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>

#include <utility>

namespace {

const QString kStepQueueLabel = QStringLiteral("wrapper-creation-task");

QString lastComponentOfWindowsPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.section(QLatin1Char('/'), -1);
}

}

WizardStepMachine::WizardStepMachine(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

void WizardStepMachine::refreshInstallerViewAndForwardAutomatically(bool forward)
{
    NSInstallerWindow *window = m_controller.installerWizard();
    if (!window)
        return;
    // Go Back as the selection gives it; Next is always offered on a new
    // selection (the step may take it away).
    const bool backWasEnabled = window->state().buttonStates().backEnabled;
    window->backButton()->setEnabled(false);
    window->nextButton()->setEnabled(false);
    const quint64 action = window->selectedActionIndex();

    m_session.stepStarted();
    DispatchQueue::dispatchQueueWithName(kStepQueueLabel, DispatchQueue::PriorityNormal, false,
                                         [this, action, forward, backWasEnabled] {
        const bool entryStatus = m_session.takeStatus();
        const StepOutcome outcome = runAction(action, entryStatus, forward);
        if (m_controller.shouldKillPortCreation())
            m_session.setStatus(false);
        DispatchQueue::dispatchBlockInMainQueue([this, action, forward, backWasEnabled, outcome] {
            const bool pendingNext = m_session.takePressNextAfterStep();
            NSInstallerWindow *window = m_controller.installerWizard();
            // A Cancel's clean-up keeps them disabled; its end sets them.
            if (window && !m_controller.isCancelling()) {
                window->backButton()->setEnabled(backWasEnabled);
                window->nextButton()->setEnabled(action != WrapperCreation::ActionDestinationSelect
                                                 || !m_session.portUrl().isEmpty());
            }
            m_session.stepEnded();
            if (!window)
                return;
            auto move = [this, forward, outcome, pendingNext] {
                if (outcome.movesOn) {
                    if (forward)
                        m_controller.installerWindowNextButtonPressed();
                    else
                        m_controller.installerWindowBackButtonPressed();
                } else if (pendingNext) {
                    m_controller.installerWindowNextButtonPressed();
                }
            };
            if (m_moveHolds > 0) {
                m_heldMove = std::move(move);
                return;
            }
            move();
        });
    });
}

void WizardStepMachine::releaseMoves(bool cancelled)
{
    if (m_moveHolds > 0)
        --m_moveHolds;
    if (m_moveHolds > 0 || !m_heldMove)
        return;
    const std::function<void()> move = std::exchange(m_heldMove, {});
    if (!cancelled) {
        move();
        return;
    }
    // The step that would have noticed the cancellation has ended already.
    NSInstallerWindow *window = m_controller.installerWizard();
    if (window && !m_session.isRunningStep() && window->selectedActionIndex() != WrapperCreation::ActionSummary)
        m_controller.installerWindowNextButtonPressed();
}

WizardStepMachine::StepOutcome WizardStepMachine::runAction(quint64 action, bool entryStatus, bool forward)
{
    Q_UNUSED(forward);
    switch (action) {
    case WrapperCreation::ActionIntroduction: return introductionStep();
    case WrapperCreation::ActionAgreement: return agreementStep();
    case WrapperCreation::ActionWsiDownload: return wsiDownloadStep();
    case WrapperCreation::ActionAdvancedSettings: return advancedSettingsStep();
    case WrapperCreation::ActionRequirements: return requirementsStep();
    case WrapperCreation::ActionDestinationSelect: return destinationSelectStep();
    case WrapperCreation::ActionWrapperPreparation: return wrapperPreparationStep();
    case WrapperCreation::ActionWrapperConfigure: return wrapperConfigureStep();
    case WrapperCreation::ActionSummary: return summaryStep(entryStatus);
    default: return {};
    }
}

WizardStepMachine::StepOutcome WizardStepMachine::introductionStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    const QString product = AppInfo::applicationName();
    const QString source = m_session.portSource();
    QString description
        = MGLocalized("You are about to install \"%1\" using the %2.").arg(m_session.portName(), product);
    if (source == QLatin1String("Steam") || source == QLatin1String("Origin") || source == QLatin1String("Uplay")) {
        description = MGLocalized("%1\n\nThis is a Windows %2 port. This means that the Windows %3 will be installed "
                                  "into %4. After installation you will be able to Login into the Windows %5.")
                          .arg(description, source, source, product, source);
    }
    description = MGLocalized("%1\n\nAlways check the notes in the port description if there is any extra info or "
                              "actions required for the port.")
                      .arg(description);
    window->setActionBoxMode(NSInstallerWizardState::ModeDescription);
    window->setActionTitle(MGLocalized("Port Installation"));
    window->setActionDescriptionString(description);
    return {};
}

WizardStepMachine::StepOutcome WizardStepMachine::agreementStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeCustomView);
    window->setActionTitle(MGLocalized("License Agreement"));
    window->setActionCustomView(m_controller.licenseAgreementTextView());
    window->setNextButtonTitle(MGLocalized("I Agree"));
    return {};
}

WizardStepMachine::StepOutcome WizardStepMachine::wsiDownloadStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    std::optional<NSWineskinPortData> portData = m_session.portData();
    if (portData) {
        window->setActionBoxMode(NSInstallerWizardState::ModeNothing);
        window->setActionTitle(MGLocalized("Loading port data"));
    } else {
        window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
        window->setActionTitle(MGLocalized("Download of the Port WSI"));
        portData = m_controller.downloadWsiFile(m_session.wsiUrl().toString(), m_session.portName());
        // Cancelled: its reason stays the Summary's.
        if (m_controller.shouldKillPortCreation()) {
            m_session.setStatus(false);
            return {true};
        }
    }
    if (!m_controller.shouldInstallPortData(portData))
        portData.reset();
    m_session.setPortData(portData);
    m_session.setStatus(portData.has_value());
    return {true};
}

WizardStepMachine::StepOutcome WizardStepMachine::advancedSettingsStep()
{
    if (!m_session.isAdvanced())
        return {true};
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeCustomView);
    window->setActionTitle(MGLocalized("Installation Advanced Settings"));
    reloadAdvancedSettingsView();
    window->setActionCustomView(m_controller.customPortView());
    return {};
}

WizardStepMachine::StepOutcome WizardStepMachine::requirementsStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeDescription);
    window->setActionTitle(MGLocalized("Port Requirements"));
    const std::optional<NSWineskinPortData> portData = m_session.portData();
    const QString requirements = portData ? requirementsListForPortData(*portData) : QString();
    if (requirements.isEmpty())
        return {true};
    window->setActionDescriptionString(
        MGLocalized("That port has some requirements that must be met in order to install that application correctly. "
                    "Proceed only if you already have all of them. \n\n%1")
            .arg(requirements));
    return {};
}

WizardStepMachine::StepOutcome WizardStepMachine::destinationSelectStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeDescriptionWithLocationButton);
    window->setActionTitle(MGLocalized("Select the Port Destination"));
    window->setNextButtonTitle(MGLocalized("Install"));
    window->setChangeInstallLocationButtonAction([this] { changeInstallLocationButtonPressed(); }, nullptr);

    const QString name = m_session.portName();
    const QString advice
        = MGLocalized("Once the installation starts, you should avoid doing anything else until it "
                      "finishes, especially during the wrapper preparation and winetricks installations.");
    if (m_session.dependencyID() != 0 && m_session.portUrl().isEmpty()) {
        window->setActionDescriptionString(
            MGLocalized("\"%1\" needs to be installed inside another port. Select it before proceeding.\n\n%2")
                .arg(name, advice));
        return {};
    }
    if (m_session.portUrl().isEmpty())
        m_session.setPortUrl(WrapperCreation::defaultPathForGameNamed(name, m_session.dependencyID()));
    const QString shown = QRXFileManager::userReadablePathForItemAtPath(m_session.portUrl().toLocalFile(), QString());
    window->setActionDescriptionString(
        MGLocalized("\"%1\" will be installed at \"%2\".\n\n%3").arg(name, shown, advice));
    return {};
}

WizardStepMachine::StepOutcome WizardStepMachine::wrapperPreparationStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
    window->setActionTitle(MGLocalized("Preparing Wrapper"));

    const std::optional<NSWineskinPortData> portData = m_session.portData();
    if (!portData) {
        m_session.setStatus(false);
        return {true};
    }
    if (m_session.winePrefixCreationTry() == 0)
        m_session.setDetailsBeforePreparation(m_session.statusDetails());
    // A Cancel pressed while one part ran stops the parts after it.
    if (!m_controller.masterWrapperUpdate().updateWineskin() || m_controller.shouldKillPortCreation()) {
        m_session.setStatus(false);
        return {true};
    }
    const QString portName = m_session.portNameFor(*portData);
    if (!m_controller.enginePreparation().prepareEngine(portData->engine(), portData->engineCustomLink(), portName)
        || m_controller.shouldKillPortCreation()) {
        m_session.setStatus(false);
        return {true};
    }
    const QString engineName = portData->engine() ? portData->engine()->engineName() : QString();
    std::shared_ptr<NSPortManager> port
        = m_controller.builder().createPortAtPath(m_session.portUrl().toLocalFile(), engineName, portName);
    m_session.setPortManager(port);

    bool status = m_session.winePrefixCreationTry() < WrapperCreation::WinePrefixCreationTries - 1 || port != nullptr;
    // The user declined to go on: asking again on a new try would be pointless.
    if (m_session.preparationRefused())
        status = false;
    m_session.setStatus(status);
    if (status && !port) {
        m_session.setWinePrefixCreationTry(m_session.winePrefixCreationTry() + 1);
        window->selectPriorAction();
    }
    // What went wrong on the tries before tells nothing about the wrapper
    // that a later try built.
    if (port) {
        m_session.setStatusDetails(m_session.detailsBeforePreparation());
        keepPortImageInWrapper(*portData, *port);
    }
    return {true};
}

void WizardStepMachine::keepPortImageInWrapper(const NSWineskinPortData &portData, NSPortManager &port)
{
    const QImage image = m_session.portImage();
    // A wrapper that names no icon file keeps the one it has, as for an EXE's icon.
    if (image.isNull() || !portData.mainExeIcon().isNull() || port.icon().iconFilePath().isEmpty()
        || port.icon().setIconWithImage(image))
        return;
    const QString said = m_session.statusDetails();
    const QString failure = MGLocalized("The port's icon couldn't be written.");
    m_session.setStatusDetails(said.isEmpty() ? failure : said + QLatin1Char('\n') + failure);
}

WizardStepMachine::StepOutcome WizardStepMachine::wrapperConfigureStep()
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
    window->setActionTitle(MGLocalized("Configuring Wrapper"));
    std::optional<NSWineskinPortData> portData = m_session.portData();
    const std::shared_ptr<NSPortManager> port = m_session.portManager();
    if (!portData || !port) {
        m_session.setStatus(false);
        return {true};
    }
    const bool configured
        = m_controller.configuration().configurePort(*port, m_session.portUrl().toLocalFile(), *portData);
    m_session.setPortData(portData);
    m_session.setStatus(configured);
    return {true};
}

WizardStepMachine::StepOutcome WizardStepMachine::summaryStep(bool entryStatus)
{
    NSInstallerWindow *window = m_controller.installerWizard();
    window->setActionBoxMode(NSInstallerWizardState::ModeSummary);
    const QString details = m_session.statusDetails();
    if (!entryStatus && m_session.cancelledByUser()) {
        // The user's own choice: no error to report.
        m_session.setStatus(false);
        window->setSummaryState(1);
        window->setActionTitle(MGLocalized("The installation was cancelled."));
        window->setSummaryTitle(MGLocalized("The installation was cancelled."));
        window->setSummarySubtitleString(MGLocalized("Port creation cancelled."));
    } else if (!entryStatus) {
        m_session.setStatus(false);
        window->setSummaryState(2);
        window->setActionTitle(MGLocalized("There were errors with the installation."));
        window->setSummaryTitle(MGLocalized("The installation failed."));
        window->setSummarySubtitleString(
            MGLocalized("The installer encountered an error that caused the installation to fail: %1").arg(details));
    } else if (!details.isEmpty()) {
        window->setSummaryState(1);
        window->setActionTitle(MGLocalized("There were errors with the installation."));
        window->setSummaryTitle(MGLocalized("The installation may have failed."));
        window->setSummarySubtitleString(
            MGLocalized("The installer encountered a non-critical error that may have made "
                        "the port unfunctional: %1")
                .arg(details));
    } else {
        window->setSummaryState(0);
        window->setActionTitle(MGLocalized("The installation was completed successfully."));
        window->setSummaryTitle(MGLocalized("The installation was successful."));
        window->setSummarySubtitleString(SystemTexts::launchAfterInstallationHint(
            NSPathUtilities::wineskinLauncherBinForPortAtPath(m_session.portUrl().toLocalFile())));
    }
    return {};
}

QString WizardStepMachine::requirementsListForPortData(const NSWineskinPortData &portData)
{
    QStringList lines;
    for (const QVariant &record : portData.extraFilesBeforeInstaller() + portData.extraFilesAfterInstaller()) {
        const QVariantMap extraFile = record.toMap();
        if (!QRXString::isAValidURL(extraFile.value(QStringLiteral("origin")).toString()))
            lines << MGLocalized("- The %1 file")
                         .arg(lastComponentOfWindowsPath(extraFile.value(QStringLiteral("destiny")).toString()));
    }
    if (portData.originalInstallerNeeded()) {
        QString line = MGLocalized("- The original application installer for Windows");
        const QString source = portData.source();
        const bool namedSource = !source.isEmpty() && source != QLatin1String("Other");
        const QString installer = portData.originalInstallerName();
        if (!installer.isEmpty()) {
            const QString extension = QFileInfo(installer).suffix().toUpper();
            line += namedSource ? MGLocalized(" (%1 setup file from %2)").arg(extension, source)
                                : MGLocalized(" (%1 setup file)").arg(extension);
        } else if (namedSource) {
            line += MGLocalized(" (Setup file from %1)").arg(source);
        }
        if (source == QLatin1String("GOG"))
            line += MGLocalized(" (GOG games might also have BIN files, which are required as well)");
        lines << line;
    }
    if (portData.engine() && portData.engine()->localPath().isNull())
        lines << MGLocalized("- Internet connection to download the port engine (%1)")
                     .arg(portData.engine()->engineName());
    return lines.join(QLatin1Char('\n'));
}

void WizardStepMachine::reloadAdvancedSettingsView()
{
    const std::optional<NSWineskinPortData> portData = m_session.portData();
    DispatchQueue::runThreadSafeBlock([this, &portData] {
        NSCustomPortView *panel = m_controller.customPortView();
        panel->reload();
        if (!portData)
            return;
        panel->x11RadioButton()->setChecked(!portData->useMacDriver());
        panel->macDriverRadioButton()->setChecked(portData->useMacDriver());
        panel->setEngineText(portData->engine() ? portData->engine()->engineName() : QString());
        panel->dependenciesCheckBoxes()->setSelectedCheckBoxes(portData->dependencies());
    });
}

void WizardStepMachine::commitAdvancedSettings()
{
    std::optional<NSWineskinPortData> portData = m_session.portData();
    if (!portData)
        return;
    DispatchQueue::runThreadSafeBlock([this, &portData] {
        NSCustomPortView *panel = m_controller.customPortView();
        const QStringList checked = panel->dependenciesCheckBoxes()->selectedCheckBoxes();
        const bool unchanged = checked == portData->dependencies();
        portData->setUseMacDriver(panel->macDriverRadioButton()->isChecked());
        portData->setDependencies(checked);
        portData->setOriginalInstallerNeeded(checked.isEmpty());
        if (!checked.isEmpty())
            portData->setOriginalInstallerAutomaticWindows(false);
        const QString engineText = panel->engineBox()->currentText();
        const QString engineName = portData->engine() ? portData->engine()->engineName() : QString();
        if (engineText != engineName) {
            portData->setEngine(NSWineskinEngine::wineskinEngineWithString(engineText));
            portData->setEngineCustomLink(QString());
        }
        if (!unchanged) {
            // The checked dependency with a program to run that stands last in
            // the catalogue gives the main program; only the first 31 entries
            // can, as the catalogue's weights are 32-bit.
            QString runnable;
            const QVariantList catalogue = m_controller.catalogue().portsDependencies();
            for (qsizetype index = 0; index < catalogue.size() && index <= 30; ++index) {
                const QVariantMap record = catalogue.at(index).toMap();
                const QString path = record.value(QStringLiteral("runnable-path")).toString();
                if (checked.contains(record.value(QStringLiteral("name")).toString()) && !path.isEmpty())
                    runnable = QString(path).replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*"));
            }
            if (!runnable.isEmpty())
                portData->setMainExePath(runnable);
        }
        if (!m_controller.configuration().shouldSaveMacDriver(portData->useMacDriver(), portData->engine()))
            portData->setUseMacDriver(!portData->useMacDriver());
    });
    m_session.setPortData(portData);
}

void WizardStepMachine::changeInstallLocationButtonPressed()
{
    m_session.stepStarted();
    DispatchQueue::dispatchQueueWithName(QStringLiteral("change-install-location"), DispatchQueue::PriorityNormal,
                                         false, [this] {
        const QUrl url = m_controller.downloadPathForPortWithName(m_session.portName(), m_session.dependencyID());
        DispatchQueue::runThreadSafeBlock([this, &url] {
            m_session.stepEnded();
            if (!url.isEmpty() && m_controller.installerWizard()) {
                m_session.setPortUrl(url);
                refreshInstallerViewAndForwardAutomatically(true);
            }
        });
    });
}
