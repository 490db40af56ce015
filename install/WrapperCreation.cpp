#include "install/WrapperCreation.h"

#include "install/EngineArchive.h"
#include "install/NSCustomPortView.h"
#include "install/NSDependenciesMatrix.h"
#include "install/NSInstallerWindow.h"
#include "install/NSValidPortDelegate.h"
#include "install/WrapperNaming.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSPathUtilities.h"
#include "model/NSFileManagerCompression.h"
#include "model/NSWorkspaceWineskin.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/ui/QRXModals.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXString.h"
#include "platform/QRXTask.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

#include <stdexcept>

namespace {

const QString kTwoInstallations = QStringLiteral("You can't install two wrappers at the same time!");
const QString kStepQueueLabel = QStringLiteral("wrapper-creation-task");
// Downloads of an installation ask their questions with this priority.
constexpr int kDownloadDialogPriority = 256;

QString text(const char *english)
{
    return MGLocalized(english);
}

void deleteWindowOnMainThread(NSInstallerWindow *window)
{
    if (!window)
        return;
    DispatchQueue::runThreadSafeBlock([window] { delete window; });
}

QString lastComponentOfWindowsPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.section(QLatin1Char('/'), -1);
}

// Keeps the caller's event loop turning while it waits, so that the main
// thread's work (windows, alerts) goes on.
void waitProcessingEvents(const std::function<bool()> &done)
{
    while (!done()) {
        if (DispatchQueue::isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

}

QStringList WrapperCreation::actionNames()
{
    return {text("Introduction"),        text("Agreement"),           text("WSI Download"),
            text("Advanced Settings"),   text("Requirements"),        text("Destination Select"),
            text("Wrapper Preparation"), text("Wrapper Configure"),   text("Summary")};
}

WrapperCreation::WrapperCreation()
    : m_window(nullptr, &deleteWindowOnMainThread)
{
}

WrapperCreation::~WrapperCreation()
{
    // A running installation is woken and let finish its clean-up first: its
    // threads still use this object. They may need the main thread meanwhile.
    if (m_installationActive.load()) {
        std::lock_guard lock(m_installerLock);
        m_closePressed = true;
        m_installerCondition.notify_all();
    }
    waitProcessingEvents([this] { return !m_installationActive.load() && m_runningSteps.load() == 0; });
    m_window.reset();
}

// --- State ---------------------------------------------------------------------

std::shared_ptr<NSPortManager> WrapperCreation::portManager() const
{
    return guarded(m_portManager);
}

void WrapperCreation::setPortManager(std::shared_ptr<NSPortManager> portManager)
{
    std::lock_guard lock(m_fieldsMutex);
    m_portManager = std::move(portManager);
}

std::optional<NSWineskinPortData> WrapperCreation::installerPortData() const
{
    return guarded(m_installerPortData);
}

void WrapperCreation::setInstallerPortData(const std::optional<NSWineskinPortData> &portData)
{
    setGuarded(m_installerPortData, portData);
}

QString WrapperCreation::installerPortName() const
{
    return guarded(m_installerPortName);
}

void WrapperCreation::setInstallerPortName(const QString &name)
{
    setGuarded(m_installerPortName, name);
}

QImage WrapperCreation::installerPortImage() const
{
    return guarded(m_installerPortImage);
}

void WrapperCreation::setInstallerPortImage(const QImage &image)
{
    setGuarded(m_installerPortImage, image);
}

QString WrapperCreation::installerPortSource() const
{
    return guarded(m_installerPortSource);
}

void WrapperCreation::setInstallerPortSource(const QString &source)
{
    setGuarded(m_installerPortSource, source);
}

QUrl WrapperCreation::installerPortUrl() const
{
    return guarded(m_installerPortUrl);
}

void WrapperCreation::setInstallerPortUrl(const QUrl &url)
{
    setGuarded(m_installerPortUrl, url);
}

QUrl WrapperCreation::installerWsiUrl() const
{
    return guarded(m_installerWsiUrl);
}

void WrapperCreation::setInstallerWsiUrl(const QUrl &url)
{
    setGuarded(m_installerWsiUrl, url);
}

QString WrapperCreation::installerStatusDetails() const
{
    return guarded(m_installerStatusDetails);
}

void WrapperCreation::setInstallerStatusDetails(const QString &details)
{
    setGuarded(m_installerStatusDetails, details);
}

QString WrapperCreation::originalInstallerName() const
{
    return guarded(m_originalInstallerName);
}

void WrapperCreation::setOriginalInstallerName(const QString &name)
{
    setGuarded(m_originalInstallerName, name);
}

QString WrapperCreation::temporaryFolder() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_temporaryFolder && m_temporaryFolder->isValid() ? m_temporaryFolder->path() + QLatin1Char('/') : QString();
}

NSCustomPortView *WrapperCreation::customPortView()
{
    if (!m_customPortView)
        m_customPortView = std::make_unique<NSCustomPortView>();
    return m_customPortView.get();
}

QWidget *WrapperCreation::licenseAgreementTextView()
{
    if (!m_licenseAgreementTextView) {
        m_licenseAgreementTextView = std::make_unique<QTextEdit>();
        m_licenseAgreementTextView->setReadOnly(true);
        QFile agreement(QStringLiteral(":/install/agreement.txt"));
        if (agreement.open(QIODevice::ReadOnly))
            m_licenseAgreementTextView->setPlainText(
                MGLocalized(QString::fromUtf8(agreement.readAll())).arg(AppInfo::applicationName()));
    }
    return m_licenseAgreementTextView.get();
}

// --- What this installation made ------------------------------------------------

void WrapperCreation::rememberCreatedWrapper(const QString &path)
{
    std::lock_guard lock(m_fieldsMutex);
    m_createdWrapperPath = QDir::cleanPath(path);
}

QString WrapperCreation::createdWrapperPath() const
{
    // Kept up to date by every move of the wrapper.
    std::lock_guard lock(m_fieldsMutex);
    return m_createdWrapperPath;
}

bool WrapperCreation::isCreatedWrapper(const QString &path) const
{
    const QString created = createdWrapperPath();
    return !created.isEmpty() && created == QDir::cleanPath(path);
}

void WrapperCreation::discardCreatedWrapper()
{
    const QString wrapper = createdWrapperPath();
    if (wrapper.isEmpty())
        return;
    // A process that was about to start when the others were killed (the
    // launcher's wait for its Wine server) can outlive them: kill again until
    // none is left, and the bundle is gone.
    for (int pass = 0; pass < 25; ++pass) {
        const int running = NSWorkspaceWineskin::terminateProcessesInsideBundle(wrapper);
        const bool present = QFileInfo::exists(wrapper) || QFileInfo(wrapper).isSymLink();
        if (present) {
            NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper);
            QRXFileManager::removeItemAtPath(wrapper);
        } else if (running == 0) {
            break;
        }
        QThread::msleep(200);
    }
    std::lock_guard lock(m_fieldsMutex);
    if (m_createdWrapperPath == wrapper && !QFileInfo::exists(wrapper))
        m_createdWrapperPath.clear();
}

// --- Entry points ----------------------------------------------------------------

bool WrapperCreation::claimInstallation()
{
    bool expected = false;
    if (m_installationActive.compare_exchange_strong(expected, true))
        return true;
    QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized(kTwoInstallations));
    return false;
}

void WrapperCreation::releaseInstallation()
{
    m_installationActive.store(false);
}

QUrl WrapperCreation::installServerWsiAtUrl(const QUrl &url, const QString &name, const QImage &icon,
                                            quint64 dependencyID, const QString &source, bool advancedMode)
{
    if (!claimInstallation())
        return {};
    QElapsedTimer elapsed;
    elapsed.start();
    NSGoogleAnalytics::sendPortInstallationStartForPortNamed(name);
    const QUrl wrapper = build(name, icon, dependencyID, source, std::nullopt, url, advancedMode);
    if (!wrapper.isEmpty())
        NSGoogleAnalytics::sendPortInstallationEndForPortNamed(name, int(elapsed.elapsed() / 1000));
    else
        NSGoogleAnalytics::sendErrorDuringAction(name, QStringLiteral("Wrapper creation -> Termination request"));
    return wrapper;
}

void WrapperCreation::createPortFromWSI(const NSWineskinPortData &portData, CompletionHandler completionHandler)
{
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("wrapperCreationInstallWsi")), DispatchQueue::PriorityNormal, false,
        [this, portData, completionHandler] {
            if (!claimInstallation()) {
                if (completionHandler)
                    completionHandler(true, QString());
                return;
            }
            const QUrl wrapper = build(portData.mainExeName(), QImage(), portData.dependencyID(), QString(), portData,
                                       QUrl(), false);
            if (completionHandler)
                completionHandler(wrapper.isEmpty(), wrapper.isEmpty() ? QString() : wrapper.toLocalFile());
        });
}

void WrapperCreation::createBlankPortWithCompletionHandler(CompletionHandler completionHandler)
{
    const auto complete = [completionHandler](bool failed, const QString &path) {
        if (completionHandler)
            completionHandler(failed, path);
    };
    if (QRXParentalControls::isEnabled() && QRXParentalControls::isAppRestrictionEnabled()) {
        QRXAlert::showAlertOfType(AlertTypeError, text("Parental controls are restricting the apps that you can use. "
                                                       "You won't be able to install ports."));
        complete(true, QString());
        return;
    }
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("wrapperCreationInstallBlankWrapper")), DispatchQueue::PriorityNormal,
        false, [this, complete] {
            if (!claimInstallation()) {
                complete(true, QString());
                return;
            }
            const QString name = QRXAlert::inputDialogWithTitle(
                text("New custom port"),
                text("What's the name of the app that you are going to install with that custom port?"), QString());
            if (name.isNull()) {
                releaseInstallation();
                complete(true, QString());
                return;
            }
            if (name.trimmed().isEmpty()) {
                releaseInstallation();
                QRXAlert::showAlertOfType(AlertTypeError, text("Input a valid name for a port."));
                complete(true, QString());
                return;
            }
            const std::optional<NSWineskinPortData> blank = NSWineskinPortData::customPortWithName(name);
            if (!blank) {
                releaseInstallation();
                terminatePortCreationWithAlertOfType(
                    AlertTypeError, text("An unknown error occured while creating that custom port! The custom port "
                                         "creation is going to be aborted."));
                complete(true, QString());
                return;
            }
            QElapsedTimer elapsed;
            elapsed.start();
            NSGoogleAnalytics::sendCustomPortInstallationStart();
            const QUrl wrapper = build(name, QImage(), 0, QString(), blank, QUrl(), true);
            if (!wrapper.isEmpty()) {
                NSGoogleAnalytics::sendCustomPortInstallationEndWithDuration(int(elapsed.elapsed() / 1000));
                complete(false, wrapper.toLocalFile());
            } else {
                NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Requested termination of custom port"),
                                                         QStringLiteral("Wrapper creation -> Termination request"));
                complete(true, QString());
            }
        });
}

QUrl WrapperCreation::buildPortWithName(const QString &name, const QImage &icon, quint64 dependencyID,
                                        const QString &source, const std::optional<NSWineskinPortData> &portData,
                                        const QUrl &fromFile, bool advancedMode)
{
    if (!claimInstallation())
        return {};
    return build(name, icon, dependencyID, source, portData, fromFile, advancedMode);
}

QString WrapperCreation::installPortDataAndWait(const NSWineskinPortData &portData)
{
    struct Result
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        QString path;
    };
    auto result = std::make_shared<Result>();
    createPortFromWSI(portData, [result](bool failed, const QString &path) {
        std::lock_guard lock(result->mutex);
        result->path = failed ? QString() : path;
        result->finished = true;
        result->done.notify_all();
    });
    if (DispatchQueue::isMainThread()) {
        // The wizard and its questions need the main thread while this waits.
        waitProcessingEvents([&result] {
            std::lock_guard lock(result->mutex);
            return result->finished;
        });
    } else {
        std::unique_lock lock(result->mutex);
        result->done.wait(lock, [&result] { return result->finished; });
    }
    std::lock_guard lock(result->mutex);
    return result->path;
}

QUrl WrapperCreation::build(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                            const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode)
{
    if (DispatchQueue::isMainThread()) {
        releaseInstallation();
        throw std::logic_error("An installation blocks until its wizard closes: it can't run on the main thread.");
    }
    {
        std::lock_guard lock(m_fieldsMutex);
        // Files of this installation only: another controller never shares them.
        m_temporaryFolder = std::make_unique<QTemporaryDir>(SystemPaths::temporaryFolder()
                                                            + QStringLiteral("/marrowgate-install-XXXXXX"));
        m_createdWrapperPath.clear();
    }
    // A cancelled installation's termination ends with it.
    clearTermination();
    m_pressNextAfterStep.store(false);
    m_preparationRefused.store(false);
    m_enginePickedByUser.store(false);
    {
        std::lock_guard lock(m_installerLock);
        m_closePressed = false;
    }

    DispatchQueue::runThreadSafeBlock(
        [&] { openWizard(name, icon, dependencyID, source, portData, fromFile, advancedMode); });

    {
        std::unique_lock lock(m_installerLock);
        m_installerCondition.wait(lock, [this] { return m_closePressed; });
    }
    // Close comes only once the Summary's step has ended; wait for its last
    // main-thread part all the same.
    waitProcessingEvents([this] { return m_runningSteps.load() == 0; });

    DispatchQueue::runThreadSafeBlock([this] { closeWizard(); });
    const QUrl result = installerStatus() ? installerPortUrl() : QUrl();
    {
        std::lock_guard lock(m_fieldsMutex);
        m_temporaryFolder.reset();
    }
    // The operations serve other callers between installations.
    clearTermination();
    releaseInstallation();
    return result;
}

void WrapperCreation::openWizard(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                                 const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile,
                                 bool advancedMode)
{
    setCreatingPort(true);
    m_window.reset(NSInstallerWindow::newInstallerWindowWithDelegate(this));
    setInstallerWindow(m_window.get());
    m_window->setWindowTitle(SystemTexts::installWindowTitle(name));

    const QImage image = portData ? portData->mainExeIcon() : icon;
    setInstallerPortData(portData);
    setInstallerPortName(name);
    setInstallerPortImage(image);
    setInstallerPortSource(source);
    setInstallerWsiUrl(fromFile);
    setInstallerPortUrl(QUrl());
    setInstallerIsAdvanced(advancedMode);
    setInstallerDependencyID(dependencyID);
    setInstallerStatus(true);
    setInstallerStatusDetails(QString());
    setInstallerWinePrefixCreationTry(0);
    // The panels the steps show, made here on the main thread.
    customPortView();
    licenseAgreementTextView();

    m_window->setBackgroundIcon(image);
    m_window->setActionsList(actionNames());
    m_window->selectFirstAction();
    refreshInstallerViewAndForwardAutomatically(true);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WrapperCreation::closeWizard()
{
    setInstallerWindow(nullptr);
    if (m_window)
        m_window->hide();
    m_window.reset();
    setCreatingPort(false);
    setPortManager(nullptr);
}

// --- Control ---------------------------------------------------------------------

void WrapperCreation::attachNextModalToWindow() const
{
    QRXModals::nextModalShouldRunOnWindow(m_window.get());
}

bool WrapperCreation::askYesNo(int type, const QString &message, bool yesIsDefault)
{
    attachNextModalToWindow();
    return QRXAlert::showBooleanAlertOfType(type, message, yesIsDefault);
}

void WrapperCreation::setProgressTitle(const QString &title) const
{
    if (NSInstallerWindow *window = m_window.get())
        window->setActionProgressIndicatorTitle(title);
}

void WrapperCreation::setProgressSubtitle(const QString &subtitle) const
{
    if (NSInstallerWindow *window = m_window.get())
        window->setActionProgressIndicatorSubtitle(subtitle);
}

bool WrapperCreation::shouldCancelWrapperCreation()
{
    const quint64 selected = m_window ? m_window->selectedActionIndex() : 0;
    const QString question
        = selected < ActionWrapperPreparation
              ? text("Are you sure that you want to cancel the wrapper creation?")
              : text("Cancelling will stop the wrapper creation and remove what was created until now. Are you sure "
                     "that you want to cancel the wrapper creation?");
    return askYesNo(AlertTypeWarning, question, false);
}

bool WrapperCreation::terminatePortCreationWithAlertOfType(int type, const QString &message)
{
    if (m_window) {
        setInstallerStatus(false);
        setInstallerStatusDetails(message);
    } else {
        QRXAlert::showAlertOfType(type, message);
    }
    setCreatingPort(false);
    setPortManager(nullptr);
    return false;
}

void WrapperCreation::installerWindowCancelButtonPressed()
{
    if (!shouldCancelWrapperCreation())
        return;
    // Also between downloads: the next one, about to start, then stops too.
    terminateDownload();
    // Only what this installation made is stopped and deleted: never an
    // existing port at the destination, nor the host of a dependent port.
    discardCreatedWrapper();
    setPortManager(nullptr);
    setCreatingPort(false);
    setInstallerStatus(false);
    setInstallerStatusDetails(text("Port creation cancelled."));

    const quint64 selected = m_window ? m_window->selectedActionIndex() : ActionSummary;
    const bool workingStep = selected == ActionWsiDownload || selected == ActionWrapperPreparation
                             || selected == ActionWrapperConfigure || selected == ActionSummary;
    if (workingStep)
        return; // the running step notices the cancellation itself
    if (isRunningStep())
        m_pressNextAfterStep.store(true); // once the short step that runs now is over
    else
        installerWindowNextButtonPressed();
}

void WrapperCreation::installerWindowCloseButtonPressed()
{
    if (m_window)
        m_window->hide();
    std::lock_guard lock(m_installerLock);
    m_closePressed = true;
    m_installerCondition.notify_all();
}

void WrapperCreation::installerWindowNextButtonPressed()
{
    NSInstallerWindow *window = m_window.get();
    if (!window)
        return;
    if (window->selectedActionIndex() == ActionAdvancedSettings && installerIsAdvanced())
        commitAdvancedSettings();
    if (installerStatus()) {
        if (window->selectedActionIndex() == window->state().lastActionIndex()) {
            installerWindowCloseButtonPressed();
            return;
        }
        window->selectNextAction();
    } else {
        window->selectLastAction();
    }
    refreshInstallerViewAndForwardAutomatically(true);
}

void WrapperCreation::installerWindowBackButtonPressed()
{
    NSInstallerWindow *window = m_window.get();
    if (!window || window->selectedActionIndex() == 0)
        return;
    window->selectPriorAction();
    refreshInstallerViewAndForwardAutomatically(false);
}

// --- The step machine ---------------------------------------------------------------

void WrapperCreation::refreshInstallerViewAndForwardAutomatically(bool forward)
{
    NSInstallerWindow *window = m_window.get();
    if (!window)
        return;
    // Go Back as the selection gives it; Next is always offered on a new
    // selection (the step may take it away).
    const bool backWasEnabled = window->state().buttonStates().backEnabled;
    window->backButton()->setEnabled(false);
    window->nextButton()->setEnabled(false);
    const quint64 action = window->selectedActionIndex();

    ++m_runningSteps;
    DispatchQueue::dispatchQueueWithName(kStepQueueLabel, DispatchQueue::PriorityNormal, false,
                                         [this, action, forward, backWasEnabled] {
        const bool entryStatus = m_installerStatus.exchange(true);
        const StepOutcome outcome = runAction(action, entryStatus, forward);
        if (shouldKillPortCreation())
            setInstallerStatus(false);
        DispatchQueue::dispatchBlockInMainQueue([this, action, forward, backWasEnabled, outcome] {
            const bool pendingNext = m_pressNextAfterStep.exchange(false);
            NSInstallerWindow *window = m_window.get();
            if (window) {
                window->backButton()->setEnabled(backWasEnabled);
                window->nextButton()->setEnabled(action != ActionDestinationSelect || !installerPortUrl().isEmpty());
            }
            --m_runningSteps;
            if (!window)
                return;
            if (outcome.movesOn) {
                if (forward)
                    installerWindowNextButtonPressed();
                else
                    installerWindowBackButtonPressed();
            } else if (pendingNext) {
                installerWindowNextButtonPressed();
            }
        });
    });
}

WrapperCreation::StepOutcome WrapperCreation::runAction(quint64 action, bool entryStatus, bool forward)
{
    Q_UNUSED(forward);
    switch (action) {
    case ActionIntroduction: return introductionStep();
    case ActionAgreement: return agreementStep();
    case ActionWsiDownload: return wsiDownloadStep();
    case ActionAdvancedSettings: return advancedSettingsStep();
    case ActionRequirements: return requirementsStep();
    case ActionDestinationSelect: return destinationSelectStep();
    case ActionWrapperPreparation: return wrapperPreparationStep();
    case ActionWrapperConfigure: return wrapperConfigureStep();
    case ActionSummary: return summaryStep(entryStatus);
    default: return {};
    }
}

WrapperCreation::StepOutcome WrapperCreation::introductionStep()
{
    NSInstallerWindow *window = m_window.get();
    const QString product = AppInfo::applicationName();
    const QString source = installerPortSource();
    QString description = MGLocalized("You are about to install \"%1\" using the %2.").arg(installerPortName(), product);
    if (source == QLatin1String("Steam") || source == QLatin1String("Origin") || source == QLatin1String("Uplay")) {
        description = MGLocalized("%1\n\nThis is a Windows %2 port. This means that the Windows %3 will be installed "
                                  "into %4. After installation you will be able to Login into the Windows %5.")
                          .arg(description, source, source, product, source);
    }
    description = MGLocalized("%1\n\nAlways check the notes in the port description if there is any extra info or "
                              "actions required for the port.")
                      .arg(description);
    window->setActionBoxMode(NSInstallerWizardState::ModeDescription);
    window->setActionTitle(text("Port Installation"));
    window->setActionDescriptionString(description);
    return {};
}

WrapperCreation::StepOutcome WrapperCreation::agreementStep()
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeCustomView);
    window->setActionTitle(text("License Agreement"));
    window->setActionCustomView(m_licenseAgreementTextView.get());
    window->setNextButtonTitle(text("I Agree"));
    return {};
}

WrapperCreation::StepOutcome WrapperCreation::wsiDownloadStep()
{
    NSInstallerWindow *window = m_window.get();
    std::optional<NSWineskinPortData> portData = installerPortData();
    if (portData) {
        window->setActionBoxMode(NSInstallerWizardState::ModeNothing);
        window->setActionTitle(text("Loading port data"));
    } else {
        window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
        window->setActionTitle(text("Download of the Port WSI"));
        portData = downloadWsiFile(installerWsiUrl().toString(), installerPortName());
        // Cancelled: its reason stays the Summary's.
        if (shouldKillPortCreation()) {
            setInstallerStatus(false);
            return {true};
        }
    }
    if (!shouldInstallPortData(portData))
        portData.reset();
    setInstallerPortData(portData);
    setInstallerStatus(portData.has_value());
    return {true};
}

WrapperCreation::StepOutcome WrapperCreation::advancedSettingsStep()
{
    if (!installerIsAdvanced())
        return {true};
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeCustomView);
    window->setActionTitle(text("Installation Advanced Settings"));
    reloadAdvancedSettingsView();
    window->setActionCustomView(m_customPortView.get());
    return {};
}

WrapperCreation::StepOutcome WrapperCreation::requirementsStep()
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeDescription);
    window->setActionTitle(text("Port Requirements"));
    const std::optional<NSWineskinPortData> portData = installerPortData();
    const QString requirements = portData ? requirementsListForPortData(*portData) : QString();
    if (requirements.isEmpty())
        return {true};
    window->setActionDescriptionString(
        MGLocalized("That port has some requirements that must be met in order to install that application correctly. "
                    "Proceed only if you already have all of them. \n\n%1")
            .arg(requirements));
    return {};
}

WrapperCreation::StepOutcome WrapperCreation::destinationSelectStep()
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeDescriptionWithLocationButton);
    window->setActionTitle(text("Select the Port Destination"));
    window->setNextButtonTitle(text("Install"));
    window->setChangeInstallLocationButtonAction([this] { changeInstallLocationButtonPressed(); }, nullptr);

    const QString name = installerPortName();
    const QString advice = text("Once the installation starts, you should avoid doing anything else until it "
                                "finishes, specially during the wrapper preparation and winetricks installations.");
    if (installerDependencyID() != 0 && installerPortUrl().isEmpty()) {
        window->setActionDescriptionString(
            MGLocalized("\"%1\" needs to be installed inside another port. Select it before proceeding.\n\n%2")
                .arg(name, advice));
        return {};
    }
    if (installerPortUrl().isEmpty())
        setInstallerPortUrl(defaultPathForGameNamed(name, installerDependencyID()));
    const QString shown = QRXFileManager::userReadablePathForItemAtPath(installerPortUrl().toLocalFile(), QString());
    window->setActionDescriptionString(MGLocalized("\"%1\" will be installed at \"%2\".\n\n%3").arg(name, shown, advice));
    return {};
}

bool WrapperCreation::isLastWinePrefixCreationTry() const
{
    return installerWinePrefixCreationTry() >= WinePrefixCreationTries - 1;
}

WrapperCreation::StepOutcome WrapperCreation::wrapperPreparationStep()
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
    window->setActionTitle(text("Preparing Wrapper"));

    const std::optional<NSWineskinPortData> portData = installerPortData();
    if (!portData) {
        setInstallerStatus(false);
        return {true};
    }
    if (installerWinePrefixCreationTry() == 0)
        setGuarded(m_detailsBeforePreparation, installerStatusDetails());
    // A Cancel pressed while one part ran stops the parts after it.
    if (!updateWineskin() || shouldKillPortCreation()) {
        setInstallerStatus(false);
        return {true};
    }
    if (!prepareEngine(portData->engine(), portData->engineCustomLink(), portData->mainExeName())
        || shouldKillPortCreation()) {
        setInstallerStatus(false);
        return {true};
    }
    const QString engineName = portData->engine() ? portData->engine()->engineName() : QString();
    std::shared_ptr<NSPortManager> port
        = createPortAtPath(installerPortUrl().toLocalFile(), engineName, portData->mainExeName());
    setPortManager(port);

    bool status = installerWinePrefixCreationTry() < WinePrefixCreationTries - 1 || port != nullptr;
    // The user declined to go on: asking again on a new try would be pointless.
    if (m_preparationRefused.load())
        status = false;
    setInstallerStatus(status);
    if (status && !port) {
        setInstallerWinePrefixCreationTry(installerWinePrefixCreationTry() + 1);
        window->selectPriorAction();
    }
    // What went wrong on the tries before tells nothing about the wrapper
    // that a later try built.
    if (port)
        setInstallerStatusDetails(guarded(m_detailsBeforePreparation));
    return {true};
}

WrapperCreation::StepOutcome WrapperCreation::wrapperConfigureStep()
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeProgress);
    window->setActionTitle(text("Configuring Wrapper"));
    std::optional<NSWineskinPortData> portData = installerPortData();
    const std::shared_ptr<NSPortManager> port = portManager();
    if (!portData || !port) {
        setInstallerStatus(false);
        return {true};
    }
    const bool configured = configurePort(*port, installerPortUrl().toLocalFile(), *portData);
    setInstallerPortData(portData);
    setInstallerStatus(configured);
    return {true};
}

WrapperCreation::StepOutcome WrapperCreation::summaryStep(bool entryStatus)
{
    NSInstallerWindow *window = m_window.get();
    window->setActionBoxMode(NSInstallerWizardState::ModeSummary);
    const QString details = installerStatusDetails();
    if (!entryStatus) {
        setInstallerStatus(false);
        window->setSummaryState(2);
        window->setActionTitle(text("There were errors with the installation."));
        window->setSummaryTitle(text("The installation failed."));
        window->setSummarySubtitleString(
            MGLocalized("The installer encountered an error that caused the installation to fail: %1").arg(details));
    } else if (!details.isEmpty()) {
        window->setSummaryState(1);
        window->setActionTitle(text("There were errors with the installation."));
        window->setSummaryTitle(text("The installation may have failed."));
        window->setSummarySubtitleString(MGLocalized("The installer encountered a non-critical error that may have made "
                                                     "the port unfunctional: %1")
                                             .arg(details));
    } else {
        window->setSummaryState(0);
        window->setActionTitle(text("The installation was completed successfully."));
        window->setSummaryTitle(text("The installation was successful."));
        window->setSummarySubtitleString(SystemTexts::launchAfterInstallationHint());
    }
    return {};
}

QString WrapperCreation::requirementsListForPortData(const NSWineskinPortData &portData)
{
    QStringList lines;
    for (const QVariant &record : portData.extraFilesBeforeInstaller() + portData.extraFilesAfterInstaller()) {
        const QVariantMap extraFile = record.toMap();
        if (!QRXString::isAValidURL(extraFile.value(QStringLiteral("origin")).toString()))
            lines << MGLocalized("- The %1 file")
                         .arg(lastComponentOfWindowsPath(extraFile.value(QStringLiteral("destiny")).toString()));
    }
    if (portData.originalInstallerNeeded()) {
        QString line = text("- The original application installer for Windows");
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
            line += text(" (GOG games might also have BIN files, which are required as well)");
        lines << line;
    }
    if (portData.engine() && portData.engine()->localPath().isNull())
        lines << MGLocalized("- Internet connection to download the port engine (%1)").arg(portData.engine()->engineName());
    return lines.join(QLatin1Char('\n'));
}

void WrapperCreation::reloadAdvancedSettingsView()
{
    const std::optional<NSWineskinPortData> portData = installerPortData();
    DispatchQueue::runThreadSafeBlock([this, &portData] {
        NSCustomPortView *panel = customPortView();
        panel->reload();
        if (!portData)
            return;
        panel->x11RadioButton()->setChecked(!portData->useMacDriver());
        panel->macDriverRadioButton()->setChecked(portData->useMacDriver());
        panel->engineBox()->setEditText(portData->engine() ? portData->engine()->engineName() : QString());
        panel->dependenciesCheckBoxes()->setSelectedCheckBoxes(portData->dependencies());
    });
}

void WrapperCreation::commitAdvancedSettings()
{
    std::optional<NSWineskinPortData> portData = installerPortData();
    if (!portData)
        return;
    DispatchQueue::runThreadSafeBlock([this, &portData] {
        NSCustomPortView *panel = customPortView();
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
            const QVariantList catalogue = NSMarrowgateClient::portsDependencies();
            for (qsizetype index = 0; index < catalogue.size() && index <= 30; ++index) {
                const QVariantMap record = catalogue.at(index).toMap();
                const QString path = record.value(QStringLiteral("runnable-path")).toString();
                if (checked.contains(record.value(QStringLiteral("name")).toString()) && !path.isEmpty())
                    runnable = QString(path).replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*"));
            }
            if (!runnable.isEmpty())
                portData->setMainExePath(runnable);
        }
        if (!shouldSaveMacDriver(portData->useMacDriver(), portData->engine()))
            portData->setUseMacDriver(!portData->useMacDriver());
    });
    setInstallerPortData(portData);
}

// --- Port description download and validation ------------------------------------------

std::optional<NSWineskinPortData> WrapperCreation::downloadWsiFile(const QString &url, const QString &portName)
{
    if (installationCancelled())
        return std::nullopt;
    setProgressTitle(text("Downloading WSI..."));
    // The installation's own folder; outside an installation, one for this download.
    std::unique_ptr<QTemporaryDir> own;
    QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        own = std::make_unique<QTemporaryDir>(SystemPaths::temporaryFolder() + QStringLiteral("/marrowgate-wsi-XXXXXX"));
        folder = own->isValid() ? own->path() + QLatin1Char('/') : QString();
    }
    const QString path = folder + QStringLiteral("temp.wsi");
    std::optional<NSWineskinPortData> remembered;
    const bool accepted = !folder.isEmpty()
                          && NSDownloadManager::downloadFile(
                              url, path, false, kDownloadDialogPriority, [&](const QString &file) {
                                  remembered = NSWineskinPortData::initWithWsiAtPath(file, true, false);
                                  if (remembered)
                                      return true;
                                  setProgressTitle(text("Loading WSI..."));
                                  setProgressSubtitle(text("That might take a while..."));
                                  QFile bytes(file);
                                  if (bytes.open(QIODevice::ReadOnly))
                                      remembered = NSWineskinPortData::initWithSecureWsi2Data(bytes.readAll(), true);
                                  return remembered.has_value();
                              });
    if (accepted && remembered) {
        QFile::remove(path);
        return remembered;
    }
    setInstallerStatusDetails(text("The WSI download failed."));
    NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("WSI of \"%1\" is corrupted").arg(portName),
                                             QStringLiteral("Client -> WSI corrupted"));
    return std::nullopt;
}

bool WrapperCreation::shouldInstallPortData(const std::optional<NSWineskinPortData> &portData)
{
    if (!portData)
        return terminatePortCreationWithAlertOfType(AlertTypeError,
                                                    text("That WSI file is corrupted or the format is invalid."));
    if (!portData->wsiVersionIsAtLeast(MinimumWsiVersion))
        return terminatePortCreationWithAlertOfType(AlertTypeError, text("That WSI file version is incompatible."));
    if (!portData->creator().isEmpty() && !portData->creatorMail().isEmpty())
        return true;
    if (portData->fromDatabase() && !portData->customPort()) {
        const bool install = askYesNo(
            AlertTypeWarning,
            text("That WSI file doesn't have a valid signature, but it seems to have been downloaded from our server. "
                 "Please, send us an email about that. Do you want to install it anyway? We don't recommend that."),
            false);
        if (!install)
            return terminatePortCreationWithAlertOfType(AlertTypeWarning, text("The port creation was canceled."));
    }
    return true;
}

// --- Destination and wrapper naming ----------------------------------------------------

QString WrapperCreation::defaultGamesFolder()
{
    for (const QVariant &entry : UserDefaults::arrayForKey(QStringLiteral("Main Folder"))) {
        const QString folder = entry.toString();
        if (!folder.isEmpty() && QRXFileManager::isWritableFileAtPath(folder))
            return folder;
    }
    return QStringLiteral("%1/Desktop/").arg(SystemPaths::homeFolder());
}

QString WrapperCreation::defaultWrapperNameForGameNamed(const QString &name)
{
    return WrapperNaming::wrapperNameForPortNamed(name);
}

QUrl WrapperCreation::defaultPathForGameNamed(const QString &name, quint64 dependencyID)
{
    Q_UNUSED(dependencyID);
    QString folder = defaultGamesFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Something already there is never built over: the next free name is taken.
    return QUrl::fromLocalFile(WrapperNaming::freeWrapperPath(folder, defaultWrapperNameForGameNamed(name)));
}

QUrl WrapperCreation::downloadPathForPortWithName(const QString &name, quint64 dependencyID)
{
    QString chosen;
    if (dependencyID == 0) {
        QRXFilePanelRequest panel;
        panel.directory = defaultGamesFolder();
        panel.nameFieldValue = defaultWrapperNameForGameNamed(name);
        panel.allowedFileTypes = {QStringLiteral("app")};
        panel.title = text("Create port at...");
        attachNextModalToWindow();
        chosen = QRXFilePanel::runBackgroundThreadModalWithSavePanel(panel);
        if (chosen.isEmpty())
            return {};
        // A new port never goes into something that is already there.
        if (QFileInfo::exists(chosen)) {
            attachNextModalToWindow();
            QRXAlert::showAlertOfType(AlertTypeWarning,
                                      MGLocalized("\"%1\" already exists. Choose a different name.").arg(chosen));
            return {};
        }
    } else {
        NSValidPortDelegate delegate = NSValidPortDelegate::allocAndInitWithID(qint64(dependencyID));
        QRXFilePanelRequest panel;
        panel.directory = defaultGamesFolder();
        panel.allowsMultipleSelection = false;
        panel.canChooseDirectories = false;
        panel.message = text("Install at port...");
        panel.allowedFileTypes = {QStringLiteral("app")};
        panel.shouldEnablePath = [&delegate](const QString &path) { return delegate.panelShouldEnableURL(path); };
        attachNextModalToWindow();
        QStringList paths = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
        if (paths.isEmpty()) {
            delegate.setAnyWineskinPortAllowed(true);
            attachNextModalToWindow();
            paths = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
        }
        if (paths.isEmpty())
            return {};
        chosen = paths.first();
    }
    if (!QRXFileManager::isWritableFileAtPath(QFileInfo(chosen).absolutePath())) {
        attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeWarning, text("The choosen path isn't writable! Choose a different place."));
        return {};
    }
    return QUrl::fromLocalFile(chosen);
}

void WrapperCreation::changeInstallLocationButtonPressed()
{
    ++m_runningSteps;
    DispatchQueue::dispatchQueueWithName(QStringLiteral("change-install-location"), DispatchQueue::PriorityNormal,
                                         false, [this] {
        const QUrl url = downloadPathForPortWithName(installerPortName(), installerDependencyID());
        DispatchQueue::runThreadSafeBlock([this, &url] {
            --m_runningSteps;
            if (!url.isEmpty() && m_window) {
                setInstallerPortUrl(url);
                refreshInstallerViewAndForwardAutomatically(true);
            }
        });
    });
}

// --- Master wrapper, downloads, engine, building, configuration ------------------------------

QString WrapperCreation::masterWrapperFolder()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/Wrapper");
}

QString WrapperCreation::currentWineskinWrapperVersion()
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

bool WrapperCreation::updateWineskin()
{
    const QString folder = masterWrapperFolder();
    QString present = currentWineskinWrapperVersion();
    if (!present.isEmpty() && UserDefaults::integerForKey(QStringLiteral("Disable Master Wrapper integrity check"), 0) != 0)
        return true;
    const QString newest = NSMarrowgateClient::newestWineskinWrapperVersion();
    if (!present.isEmpty() && (newest.isEmpty() || newest == present))
        return true;
    if (newest.isEmpty()) {
        const QString notSet = ServiceSettings::firstNotSet({ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL});
        setInstallerStatusDetails(notSet.isNull() ? text("Internet connection is required to download the Wineskin Master Wrapper!")
                                                  : ServiceSettings::notSetMessage(notSet));
        return false;
    }
    QDir().mkpath(folder);
    for (;;) {
        if (present == newest)
            return true;
        if (installationCancelled())
            return false;
        setProgressTitle(text("Updating Wineskin Master Wrapper..."));
        const QString archive = folder + QLatin1Char('/') + newest + QStringLiteral(".tar.7z");
        NSDownloadManager::downloadFile(QUrl(NSMarrowgateClient::urlForNewestWineskinWrapperVersion()), archive, false,
                                        true, kDownloadDialogPriority);
        if (!QRXFileManager::regularFileExistsAtPath(archive)) {
            setInstallerStatusDetails(text("Wineskin Master Wrapper download failed."));
            NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper download failed"),
                                                     QStringLiteral("Wrapper creation -> Master Wrapper download failed"));
            return false;
        }
        // Only the newest master wrapper stays.
        for (const QString &entry : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (folder + QLatin1Char('/') + entry != archive)
                QRXFileManager::removeItemAtPath(folder + QLatin1Char('/') + entry);
        }
        setProgressTitle(MGLocalized("Extracting Wrapper %1...").arg(currentWineskinWrapperVersion()));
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
        const bool replace = askYesNo(AlertTypeWarning,
                                      MGLocalized("Your master wrapper is invalid or corrupted. %1 needs to redownload it "
                                                  "in order to create the port. Can the actual master wrapper be "
                                                  "replaced? Pressing No will cancel the port installation.")
                                          .arg(AppInfo::applicationName()),
                                      true);
        if (!replace) {
            setInstallerStatusDetails(text("The Wineskin Master Wrapper is corrupted."));
            NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper is corrupted"),
                                                     QStringLiteral("Wrapper creation -> Master wrapper corrupted"));
            return false;
        }
        for (const QString &entry : made)
            QRXFileManager::removeItemAtPath(entry);
        present = currentWineskinWrapperVersion();
    }
}

bool WrapperCreation::downloadFile(const QString &url, const QString &toPath, const QString &ofType,
                                   bool promptingErrors)
{
    if (installationCancelled())
        return false;
    setProgressTitle(MGLocalized("Downloading %1...").arg(ofType));
    return NSDownloadManager::downloadFile(QUrl(url), toPath, false, promptingErrors, kDownloadDialogPriority);
}

bool WrapperCreation::replaceFile(const QString &path, const QString &withFileAtURL, const QString &ofType,
                                  const QDateTime &ifModifiedSince)
{
    if (installationCancelled())
        return false;
    setProgressTitle(MGLocalized("Downloading %1...").arg(ofType));
    if (!ifModifiedSince.isValid()) {
        bool downloaded = false;
        for (int attempt = 0; attempt < 3 && !downloaded; ++attempt)
            downloaded = NSDownloadManager::downloadFile(QUrl(withFileAtURL), path, false, false, kDownloadDialogPriority);
        return downloaded;
    }
    const QString temporary = path + QStringLiteral(".temp");
    QFile::remove(temporary);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (NSDownloadManager::downloadFile(QUrl(withFileAtURL), temporary, false, false, ifModifiedSince,
                                            kDownloadDialogPriority))
            break;
    }
    // Nothing newer (or nothing at all): the file stays as it was.
    if (!QRXFileManager::regularFileExistsAtPath(temporary))
        return false;
    if (QFileInfo::exists(path) && !QRXFileManager::removeItemAtPath(path)) {
        QFile::remove(temporary);
        return false;
    }
    return QRXFileManager::moveItemAtPath(temporary, path);
}

// --- Engine preparation ---------------------------------------------------------------------

QString WrapperCreation::localPathForOfficialEngine(const QString &engineName)
{
    return NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName + QStringLiteral(".tar.7z");
}

QString WrapperCreation::scratchFolder(std::unique_ptr<QTemporaryDir> &own) const
{
    const QString folder = temporaryFolder();
    if (!folder.isEmpty())
        return folder;
    own = std::make_unique<QTemporaryDir>(SystemPaths::temporaryFolder() + QStringLiteral("/marrowgate-XXXXXX"));
    return own->isValid() ? own->path() + QLatin1Char('/') : QString();
}

bool WrapperCreation::getLocalCustomEngine(const QString &engineName)
{
    QRXFilePanelRequest panel;
    panel.message = MGLocalized("Select the engine %1").arg(engineName);
    panel.allowedFileTypes = NSFileManagerCompression::archiveExtensions();
    panel.treatsPackagesAsDirectories = true;
    panel.canChooseDirectories = false;
    attachNextModalToWindow();
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty())
        return false;
    const QString target = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName + QLatin1Char('.')
                           + QFileInfo(chosen.first()).suffix();
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    QString error;
    if (QFileInfo::exists(target))
        QRXFileManager::removeItemAtPath(target);
    if (!QRXFileManager::copyItemAtPath(chosen.first(), target, &error)) {
        attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("The engine couldn't be copied into the engine store: %1").arg(error));
        return false;
    }
    m_enginePickedByUser.store(true);
    return true;
}


bool WrapperCreation::downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath)
{
    const QString official = localPathForOfficialEngine(engine.engineName());
    const QString type = MGLocalized("engine %1").arg(QFileInfo(official).fileName());
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    if (engine.requiresWineHQDownload()) {
        std::unique_ptr<QTemporaryDir> own;
        const QString folder = scratchFolder(own);
        if (folder.isEmpty())
            return false;
        const QString archive = folder + engine.engineName() + QStringLiteral(".tar.gz");
        if (!downloadFile(engine.winehHQDirectLink(), archive, type, true))
            return false;
        QString error;
        if (EngineArchive::repackWineHQBuild(engine.engineName(), archive, official, &error))
            return true;
        setInstallerStatusDetails(MGLocalized("The engine %1 couldn't be unpacked: %2").arg(engine.engineName(), error));
        return false;
    }
    if (fromURLPath.isEmpty())
        return false;
    return downloadFile(fromURLPath, official, type, true);
}

bool WrapperCreation::prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                                    const QString &forPortNamed)
{
    setProgressTitle(text("Preparing Engine..."));
    if (!engine) {
        setInstallerStatusDetails(text("No valid engine name found."));
        return false;
    }
    if (!engine->localPath().isNull())
        return true;
    const QString name = engine->engineName();
    const QString official = localPathForOfficialEngine(name);
    const QString address = NSMarrowgateClient::wineskinEnginesAvailableForDownload().value(name);
    if (downloadEngine(*engine, address)) {
        if (QFileInfo(official).size() > EngineArchiveMinimumBytes)
            return true;
        QFile::remove(official);
    }

    QString link = usingCustomEngineLink;
    for (;;) {
        if (installationCancelled())
            return false;
        if (!link.isEmpty() && QRXString::isAValidURL(link)) {
            const QString extension = QFileInfo(QUrl(link).path()).suffix();
            const QString target = NSWineskinEngine::enginesFolder() + QLatin1Char('/') + name
                                   + (extension.isEmpty() ? QStringLiteral(".tar.7z") : QLatin1Char('.') + extension);
            return downloadFile(link, target, MGLocalized("engine %1").arg(name), true);
        }
        QString haveItQuestion = text("Do you have the port engine (%1) in your computer?");
        if (!address.isEmpty() && NSWebUtilities::isWebsiteAvailable(QUrl(address).host())) {
            if (askYesNo(AlertTypeWarning,
                         MGLocalized("Your port engine (%1) seems to be unavailable at the download source and don't "
                                     "contains a custom link. Do you have the custom engine download link?")
                             .arg(name),
                         true)) {
                attachNextModalToWindow();
                link = QRXAlert::inputDialogWithTitle(text("Official engine URL"),
                                                      text("Paste here the engine download link"), QString());
                continue;
            }
        } else {
            haveItQuestion = text("The download source website seems to be offline. Do you have the port engine (%1) "
                                  "in your computer?");
        }
        if (askYesNo(AlertTypeWarning, haveItQuestion.arg(name), true)) {
            if (getLocalCustomEngine(name))
                return true;
            continue;
        }
        setInstallerStatusDetails(text("The engine isn't available."));
        NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Engine unavailable (%1) for port \"%2\"").arg(name, forPortNamed),
                                                 QStringLiteral("Wrapper creation -> Engine unavailable"));
        return false;
    }
}

int WrapperCreation::extractEngine(const QString &engineName, const QString &toWrapper)
{
    const auto current = NSWineskinEngine::wineskinEngineWithString(
        NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(toWrapper));
    if (current && current->engineName() == engineName)
        return 2;
    const QString archive = engineName.isEmpty() ? QString() : NSWineskinEngine::localPathForEngine(engineName);
    if (archive.isNull())
        return 0;
    setProgressTitle(MGLocalized("Extracting Engine %1...").arg(engineName));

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
    QRXFileManager::removeItemAtPath(previous);
    const bool hadEngine = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (hadEngine && !QRXFileManager::moveItemAtPath(target, previous))
        return 0;
    if (!QRXFileManager::moveItemAtPath(bundle, target)) {
        if (hadEngine)
            QRXFileManager::moveItemAtPath(previous, target);
        return 0;
    }
    if (hadEngine)
        QRXFileManager::removeItemAtPath(previous);
    return 1;
}

// --- Wrapper building and Wine prefix creation ------------------------------------------------

QString WrapperCreation::detourNameForDestination(const QString &destination)
{
    return WrapperNaming::detourNameForDestination(destination);
}

bool WrapperCreation::copyMasterWrapperToPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return true; // a host port, installed into as it is
    const QString version = currentWineskinWrapperVersion();
    const QString master = masterWrapperFolder() + QLatin1Char('/') + version + QStringLiteral(".app");
    if (version.isEmpty() || !QRXFileManager::directoryExistsAtPath(master)) {
        attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeCritical,
                                  text("Something strange happened. The master wrapper was there a second ago, but now "
                                       "it's gone! Download Wineskin Winery and press the Update button."));
        NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper disappeared"),
                                                 QStringLiteral("Wrapper creation -> Master Wrapper copy failed"));
        return false;
    }
    // The first installation on a fresh home may go to a folder that isn't
    // there yet (the Desktop the games folder falls back to).
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        setInstallerStatusDetails(MGLocalized("The folder \"%1\" couldn't be made.").arg(folder));
        return false;
    }
    QString error;
    const bool copied = QRXFileManager::copyItemAtPath(master, path, &error);
    if (QFileInfo::exists(path))
        rememberCreatedWrapper(path);
    if (!copied) {
        discardCreatedWrapper();
        setInstallerStatusDetails(MGLocalized("The master wrapper couldn't be copied to \"%1\": %2").arg(path, error));
        return false;
    }
    const QString settingsApp = NSPathUtilities::wineskinAppBinaryForPortAtPath(path);
    if (QFileInfo(settingsApp).isFile())
        QFile::setPermissions(settingsApp, QFile::permissions(settingsApp) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                               | QFileDevice::ExeOther);
    if (!QFileInfo::exists(path)) {
        attachNextModalToWindow();
        if (QDir::cleanPath(path).startsWith(SystemPaths::homeFolder() + QStringLiteral("/Desktop/"))) {
            QRXAlert::showAlertOfType(AlertTypeCritical,
                                      MGLocalized("The master wrapper couldn't be copied to the specified destination! "
                                                  "Probably your master wrapper is corrupted. Remove all the files from "
                                                  "that folder and try again:\n%1")
                                          .arg(masterWrapperFolder()));
            NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Wineskin Master Wrapper couldn't be copied to Desktop"),
                                                     QStringLiteral("Wrapper creation -> Master Wrapper copy failed"));
        } else {
            QRXAlert::showAlertOfType(AlertTypeCritical,
                                      text("The master wrapper couldn't be copied to the specified destination! Try to "
                                           "create it in a different folder, like your Desktop."));
        }
        return false;
    }
    return true;
}

void WrapperCreation::discardPiecesOfFailedTry(const QString &engineName, bool engineArchive, bool masterWrapper)
{
    discardCreatedWrapper();
    // Broken pieces in the stores would break every later try and every
    // later installation too, whoever put them there. An engine the user
    // picked stays: it is theirs, and no download would bring it back.
    if (engineArchive && !m_enginePickedByUser.load()) {
        const QString archive = NSWineskinEngine::localPathForEngine(engineName);
        if (!archive.isNull())
            QRXFileManager::removeItemAtPath(archive);
    }
    if (masterWrapper) {
        const QString version = currentWineskinWrapperVersion();
        if (!version.isEmpty())
            QRXFileManager::removeItemAtPath(masterWrapperFolder() + QLatin1Char('/') + version + QStringLiteral(".app"));
    }
}

bool WrapperCreation::moveWrapper(NSPortManager &port, const QString &to, int attempts, QString *error)
{
    const QString from = port.path();
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (QRXFileManager::moveItemAtPath(from, to, error)) {
            const bool ours = isCreatedWrapper(from);
            port.setPath(to);
            if (ours)
                rememberCreatedWrapper(to);
            return true;
        }
        if (attempt + 1 < attempts && !installationCancelled())
            QThread::sleep(1);
    }
    return false;
}

std::shared_ptr<NSPortManager> WrapperCreation::createPortAtPath(const QString &path, const QString &engineName,
                                                                 const QString &name)
{
    const bool lastTry = isLastWinePrefixCreationTry();
    const QString masterVersion = currentWineskinWrapperVersion();
    if (engineName.isEmpty()) {
        setInstallerStatusDetails(text("Engine name invalid."));
        return nullptr;
    }
    setProgressSubtitle(text("Please wait. It might take a minute or two."));
    setProgressTitle(MGLocalized("Copying Master Wrapper %1...").arg(masterVersion));
    // Only a dependent port goes into something that is there already (its
    // host); a port of its own never builds over what appeared meanwhile.
    const bool standsThere = QFileInfo::exists(path) || QFileInfo(path).isSymLink();
    if (standsThere && installerDependencyID() == 0 && !isCreatedWrapper(path)) {
        m_preparationRefused.store(true);
        setInstallerStatusDetails(MGLocalized("\"%1\" already exists. Choose a different name.").arg(path));
        return nullptr;
    }
    if (!copyMasterWrapperToPath(path))
        return nullptr;
    const auto cancelled = [this] {
        if (!installationCancelled())
            return false;
        discardCreatedWrapper();
        return true;
    };
    if (cancelled())
        return nullptr;

    if (!QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path))) {
        if (lastTry) {
            setInstallerStatusDetails(text("Framework binary missing."));
            NSGoogleAnalytics::sendErrorDuringAction(
                QStringLiteral("Wineskin Master Wrapper %1 without Framework binary").arg(masterVersion),
                QStringLiteral("Wrapper creation -> Framework binary missing"));
        }
        discardPiecesOfFailedTry(engineName, false, !lastTry);
        return nullptr;
    }

    std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(path);
    setPortManager(port);

    setProgressTitle(MGLocalized("Extracting engine %1...").arg(engineName));
    const int extracted = extractEngine(engineName, path);
    if (extracted == 2)
        return port;
    if (extracted == 0) {
        if (lastTry) {
            setInstallerStatusDetails(text("Engine extraction failed."));
            NSGoogleAnalytics::sendErrorDuringAction(engineName, QStringLiteral("Wrapper creation -> Engine corrupted"));
        }
        discardPiecesOfFailedTry(engineName, !lastTry, false);
        return nullptr;
    }

    setProgressTitle(text("Preparing Wrapper..."));
    setProgressSubtitle(text("Please wait..."));
    // Runnable by everyone, writable only by its owner.
    const QString engineBundle = path + QStringLiteral("/Contents/Frameworks/wswine.bundle");
    QFile::setPermissions(engineBundle, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::ExeOther);
    if (cancelled())
        return nullptr;

    // The prefix is made under a short path without blanks, which some
    // winetricks need, unless the wrapper is on removable media.
    // A host port that stood there before never leaves its place.
    const QString temporary = temporaryFolder();
    const bool temporaryWritable = !temporary.isEmpty() && QRXFileManager::isWritableFileAtPath(temporary);
    const bool removable = SystemPaths::isOnRemovableMedia(path);
    bool detoured = false;
    if (isCreatedWrapper(path) && temporaryWritable && !removable) {
        const QString detour = temporary + detourNameForDestination(path);
        if (!QFileInfo::exists(detour) || QRXFileManager::removeItemAtPath(detour))
            detoured = moveWrapper(*port, detour, 1, nullptr);
    } else {
        const bool blank = path.contains(QLatin1Char(' '));
        bool proceed = true;
        if (removable && blank)
            proceed = askYesNo(AlertTypeWarning,
                               text("The port installation should be made in a path with no special characters or "
                                    "spaces. While inside the hard disk, MG can create the port in a temporary "
                                    "directory, and then move it to the correct destination later. The same can't be "
                                    "done with a port in a removable media. If that port uses certain winetricks, they "
                                    "might fail to install. Do you install want to proceed?"),
                               false);
        if (proceed && !temporaryWritable && blank)
            proceed = askYesNo(AlertTypeWarning,
                               text("The port installation should be made in a path with no special characters or "
                                    "spaces. With a temporary directory, MG can create the port with a proper path and "
                                    "then move it to the correct destination later. For some reason, the temporary "
                                    "directory isn't writable. If that port uses certain winetricks, they might fail "
                                    "to install. Do you install want to proceed?"),
                               false);
        if (!proceed) {
            m_preparationRefused.store(true);
            discardCreatedWrapper();
            setInstallerStatusDetails(text("Wrapper creation cancelled."));
            return nullptr;
        }
    }

    const QString framework = NSPathUtilities::wineskinFrameworkBinForPortAtPath(port->path());
    if (QFileInfo(framework).isFile())
        QFile::setPermissions(framework, QFile::permissions(framework) | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                             | QFileDevice::ExeOther);
    if (cancelled())
        return nullptr;

    const QString log = createWinePrefixAtPort(*port, NSWineskinEngine::wineskinEngineWithString(engineName));
    if (cancelled())
        return nullptr;
    if (log.isNull()) {
        if (lastTry)
            setInstallerStatusDetails(text("Wine Prefix creation failed."));
        discardPiecesOfFailedTry(engineName, !lastTry, !lastTry);
        return nullptr;
    }
    if (!port->addToPortCreationLog(log))
        setInstallerStatusDetails(text("The wrapper's creation log couldn't be written."));

    // Whatever the prefix creation started inside the wrapper ends first; a
    // minute is far more than Wine needs to shut its server down.
    for (int second = 0; second < 60 && NSWorkspaceWineskin::isApplicationRunning(port->path()); ++second) {
        if (cancelled())
            return nullptr;
        QThread::sleep(1);
    }
    if (cancelled())
        return nullptr;

    if (detoured) {
        QString error;
        const QString temporaryPath = port->path();
        if (!moveWrapper(*port, path, 10, &error)) {
            setInstallerStatusDetails(MGLocalized("The wrapper couldn't be moved to \"%1\": %2").arg(path, error));
            discardCreatedWrapper();
            m_preparationRefused.store(true);
            return nullptr;
        }
        // Configured in the temporary folder; its last step moves it back.
        moveWrapper(*port, temporaryPath, 1, nullptr);
    }

    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(port->path());
    for (int check = 0; check < 5 && !prefix.isEmpty(); ++check) {
        const QString regsvr32
            = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/system32/regsvr32.exe"), port->path());
        if (QRXFileManager::regularFileExistsAtPath(prefix + QStringLiteral("system.reg"))
            && QRXFileManager::regularFileExistsAtPath(regsvr32)) {
            // A fresh handle, which sees the new prefix's registries.
            std::shared_ptr<NSPortManager> ready = NSPortManager::managerForWrapperAtPath(port->path());
            setPortManager(ready);
            return ready;
        }
        if (cancelled())
            return nullptr;
        QThread::sleep(1);
    }

    if (lastTry) {
        setInstallerStatusDetails(text("Wine Prefix creation failed."));
        NSGoogleAnalytics::sendErrorDuringAction(QStringLiteral("Master wrapper %1 and engine %2 on port \"%3\"")
                                                     .arg(masterVersion, engineName, name),
                                                 QStringLiteral("Wrapper creation -> Wine prefix creation fail"));
    }
    discardPiecesOfFailedTry(engineName, !lastTry, !lastTry);
    return nullptr;
}

QString WrapperCreation::createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine)
{
    setProgressTitle(text("Creating Wine Prefix..."));
    const QString wrapper = port.path();
    // The engine's offers to install Mono and Gecko never wait for the user:
    // the launcher keeps them from starting, and anything of theirs that runs
    // in this wrapper all the same is ended.
    QTimer *closer = nullptr;
    DispatchQueue::runThreadSafeBlock([&closer, wrapper] {
        closer = new QTimer;
        closer->setInterval(500);
        QObject::connect(closer, &QTimer::timeout, [wrapper] { automaticallyCloseGeckoAndMonoInstallers(wrapper); });
        closer->start();
    });

    if (engine && engine->is64Bit()) {
        const QString defaults = wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/remakedefaults.reg");
        if (QRXFileManager::regularFileExistsAtPath(defaults)) {
            if (const auto registry = NSWineRegistry::registriesFromFileAtPath(defaults); registry && registry->reloadContents()) {
                if (!registry->setValue(QStringLiteral("\"mac\""), QStringLiteral("Graphics"),
                                        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]"))
                    || !registry->synchronize())
                    setInstallerStatusDetails(text("The wrapper's default registry couldn't be written."));
            }
        }
    }
    const QString log = port.runWithArguments({QStringLiteral("WSS-wineprefixcreate")}, true);
    DispatchQueue::runThreadSafeBlock([closer] { delete closer; });
    return log;
}

void WrapperCreation::automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath)
{
    NSWorkspaceWineskin::terminateWineskinProcessesWith({QStringLiteral("install_mono"), QStringLiteral("install_gecko")},
                                                        wrapperPath);
}

bool WrapperCreation::shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine)
{
    const auto ask = [this](const QString &message, const QString &first, const QString &second) {
        attachNextModalToWindow();
        return QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setAlertType(AlertTypeWarning);
            alert.setMessageText(text("Warning"));
            alert.setInformativeText(message);
            alert.addButtonWithTitle(first);
            alert.addButtonWithTitle(second);
        });
    };
    if (macDriver) {
        if (!QRXComputerInformation::isComputerMacDriverCompatible())
            return ask(text("That port should use Mac Driver, but your macOS version is incompatible with it. You may want "
                            "to use it anyway, which may turn your port unfunctional, or use X11 instead, which may work "
                            "or not with that application."),
                       text("Use X11"), text("Use Mac Driver"))
                   != ModalResponseFirstButton;
        if (engine && !engine->isCompatibleWithMacDriver())
            return ask(text("That port should use Mac Driver, but its engine version is incompatible with it. You may "
                            "want to use it anyway, which may turn your port unfunctional, or use X11 instead, which may "
                            "work or not with that application."),
                       text("Use X11"), text("Use Mac Driver"))
                   != ModalResponseFirstButton;
        return true;
    }
    if (!QRXComputerInformation::isComputerX11Compatible())
        return ask(text("That port should use X11, but your macOS version is incompatible with it. You may want to use "
                        "it anyway, which may turn your port unfunctional, or use Mac Driver instead, which may work or "
                        "not with that application."),
                   text("Use Mac Driver"), text("Use X11"))
               != ModalResponseFirstButton;
    return true;
}

// --- Wrapper configuration ---------------------------------------------------------------------

bool WrapperCreation::configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData)
{
    // The settings writer, winetricks, store clients, extra files, the
    // Windows installer and the main-program choice come with their own
    // pieces; until then what a description asks of them is left out and
    // said in the Summary, and what can't be left out fails.
    QStringList leftOut;

    port.setPlistObject(0, QStringLiteral("Try To Use GPU Info"));
    if (!port.synchronizePlist()) {
        setInstallerStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
        return false;
    }
    if (installationCancelled())
        return false;

    setProgressTitle(text("Configuring Data..."));
    if (port.x11Plist()) {
        port.setX11PlistObject(portData.emulateThreeButtonsMouse(), QStringLiteral("enable_fake_buttons"));
        port.setX11PlistObject(portData.optionKeyWorksAsAlt(), QStringLiteral("option_sends_alt"));
        if (!port.synchronizeX11Plist()) {
            setInstallerStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
            return false;
        }
    }
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.singleCpuMode()), WrapperSettingsKeys::disableCPUs);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.decorateWindowWithQuartz()), WrapperSettingsKeys::forceQuartzWM);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.useXQuartz()), WrapperSettingsKeys::useXQuartz);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.maxFiles10240()), WrapperSettingsKeys::setMaxFiles);
    if (!port.synchronizePlist()) {
        setInstallerStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
        return false;
    }

    if (!shouldSaveMacDriver(portData.useMacDriver(), portData.engine()))
        portData.setUseMacDriver(!portData.useMacDriver());
    if (installationCancelled())
        return false;

    if (!portData.winetricksBeforeApp().isEmpty() || !portData.winetricksAfterApp().isEmpty()) {
        setInstallerStatusDetails(text("This port needs winetricks, which this version can't install yet."));
        return false;
    }
    if (!portData.overrides().isEmpty()) {
        setInstallerStatusDetails(text("Failed to save user.reg overrides."));
        return false;
    }
    if (!portData.dependencies().isEmpty())
        leftOut << portData.dependencies();
    if (!portData.extraFilesBeforeInstaller().isEmpty() || !portData.extraFilesAfterInstaller().isEmpty())
        leftOut << text("the extra files");
    if (portData.originalInstallerNeeded())
        leftOut << text("the Windows installer");
    if (installationCancelled())
        return false;

    if (QDir::cleanPath(port.path()) != QDir::cleanPath(atPath)) {
        QString error;
        if (!moveWrapper(port, atPath, 10, &error)) {
            setInstallerStatusDetails(MGLocalized("The wrapper couldn't be moved to \"%1\": %2").arg(atPath, error));
            return false;
        }
    }
    if (!leftOut.isEmpty())
        setInstallerStatusDetails(MGLocalized("This version can't install these parts of the port yet: %1.")
                                      .arg(leftOut.join(QStringLiteral(", "))));
    return true;
}
