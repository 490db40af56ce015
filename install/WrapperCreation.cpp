#include "install/WrapperCreation.h"

#include "install/NSCustomPortView.h"
#include "install/NSDependenciesMatrix.h"
#include "install/NSInstallerWindow.h"
#include "install/NSValidPortDelegate.h"
#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXModals.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXString.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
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
    std::lock_guard lock(m_fieldsMutex);
    return m_portManager;
}

void WrapperCreation::setPortManager(std::shared_ptr<NSPortManager> portManager)
{
    std::lock_guard lock(m_fieldsMutex);
    m_portManager = std::move(portManager);
}

std::optional<NSWineskinPortData> WrapperCreation::installerPortData() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerPortData;
}

void WrapperCreation::setInstallerPortData(const std::optional<NSWineskinPortData> &portData)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerPortData = portData;
}

QString WrapperCreation::installerPortName() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerPortName;
}

void WrapperCreation::setInstallerPortName(const QString &name)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerPortName = name;
}

QImage WrapperCreation::installerPortImage() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerPortImage;
}

void WrapperCreation::setInstallerPortImage(const QImage &image)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerPortImage = image;
}

QString WrapperCreation::installerPortSource() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerPortSource;
}

void WrapperCreation::setInstallerPortSource(const QString &source)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerPortSource = source;
}

QUrl WrapperCreation::installerPortUrl() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerPortUrl;
}

void WrapperCreation::setInstallerPortUrl(const QUrl &url)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerPortUrl = url;
}

QUrl WrapperCreation::installerWsiUrl() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerWsiUrl;
}

void WrapperCreation::setInstallerWsiUrl(const QUrl &url)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerWsiUrl = url;
}

QString WrapperCreation::installerStatusDetails() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_installerStatusDetails;
}

void WrapperCreation::setInstallerStatusDetails(const QString &details)
{
    std::lock_guard lock(m_fieldsMutex);
    m_installerStatusDetails = details;
}

QString WrapperCreation::originalInstallerName() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_originalInstallerName;
}

void WrapperCreation::setOriginalInstallerName(const QString &name)
{
    std::lock_guard lock(m_fieldsMutex);
    m_originalInstallerName = name;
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
    // The wrapper may have moved since: its port handle follows it.
    std::lock_guard lock(m_fieldsMutex);
    if (m_createdWrapperPath.isEmpty())
        return {};
    if (m_portManager) {
        const QString current = QDir::cleanPath(m_portManager->path());
        if (current == m_createdWrapperPath || !QFileInfo::exists(m_createdWrapperPath))
            return current;
    }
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
    if (QFileInfo::exists(wrapper)) {
        NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper);
        QRXFileManager::removeItemAtPath(wrapper);
    }
    std::lock_guard lock(m_fieldsMutex);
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
    m_pressNextAfterStep.store(false);
    m_preparationRefused.store(false);
    m_downloadedEngineArchive.store(false);
    m_downloadedMasterWrapper.store(false);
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
    m_window->setWindowTitle(MGLocalized("Install \"%1\" on macOS").arg(name));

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
    if (!connectionDidFinishLoading())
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
    if (!updateWineskin()) {
        setInstallerStatus(false);
        return {true};
    }
    if (!prepareEngine(portData->engine(), portData->engineCustomLink(), portData->mainExeName())) {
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
        window->setSummarySubtitleString(text("You should be able to launch the app by pressing the play button in the "
                                              "Library or by double-clicking the app directly on Finder."));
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

QString WrapperCreation::defaultWrapperNameForGameNamed(const QString &givenName)
{
    QString name = givenName;
    name.replace(QLatin1Char(':'), QStringLiteral(" -"));
    name.replace(QStringLiteral(" & "), QStringLiteral(" and "));
    // One path component, whatever the name holds.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QChar(0), QLatin1Char('-'));
    const auto kept = [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ' || u == '-';
    };
    qsizetype start = 0;
    qsizetype end = name.size();
    while (start < end && !kept(name.at(start)))
        ++start;
    while (end > start && !kept(name.at(end - 1)))
        --end;
    name = name.mid(start, end - start);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Untitled");
    return name;
}

QUrl WrapperCreation::defaultPathForGameNamed(const QString &name, quint64 dependencyID)
{
    Q_UNUSED(dependencyID);
    QString folder = defaultGamesFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString wrapperName = defaultWrapperNameForGameNamed(name);
    // Something already there is never built over: the next free name is taken.
    QString path = folder + wrapperName + QStringLiteral(".app");
    for (int number = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++number)
        path = folder + QStringLiteral("%1 %2.app").arg(wrapperName).arg(number);
    return QUrl::fromLocalFile(path);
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
    setInstallerStatusDetails(text("The master wrapper can't be updated yet."));
    return false;
}

bool WrapperCreation::downloadFile(const QString &url, const QString &toPath, const QString &ofType,
                                   bool promptingErrors)
{
    setProgressTitle(MGLocalized("Downloading %1...").arg(ofType));
    return NSDownloadManager::downloadFile(QUrl(url), toPath, false, promptingErrors, kDownloadDialogPriority);
}

bool WrapperCreation::replaceFile(const QString &path, const QString &withFileAtURL, const QString &ofType,
                                  const QDateTime &ifModifiedSince)
{
    Q_UNUSED(path);
    Q_UNUSED(withFileAtURL);
    Q_UNUSED(ofType);
    Q_UNUSED(ifModifiedSince);
    return false;
}

QString WrapperCreation::localPathForOfficialEngine(const QString &engineName)
{
    return NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engineName + QStringLiteral(".tar.7z");
}

bool WrapperCreation::getLocalCustomEngine(const QString &engineName)
{
    Q_UNUSED(engineName);
    return false;
}

bool WrapperCreation::downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath)
{
    Q_UNUSED(engine);
    Q_UNUSED(fromURLPath);
    return false;
}

bool WrapperCreation::prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                                    const QString &forPortNamed)
{
    Q_UNUSED(engine);
    Q_UNUSED(usingCustomEngineLink);
    Q_UNUSED(forPortNamed);
    setInstallerStatusDetails(text("The engine can't be prepared yet."));
    return false;
}

int WrapperCreation::extractEngine(const QString &engineName, const QString &toWrapper)
{
    Q_UNUSED(engineName);
    Q_UNUSED(toWrapper);
    return 0;
}

bool WrapperCreation::copyMasterWrapperToPath(const QString &path)
{
    Q_UNUSED(path);
    return false;
}

std::shared_ptr<NSPortManager> WrapperCreation::createPortAtPath(const QString &path, const QString &engineName,
                                                                 const QString &name)
{
    Q_UNUSED(path);
    Q_UNUSED(engineName);
    Q_UNUSED(name);
    return nullptr;
}

QString WrapperCreation::createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine)
{
    Q_UNUSED(port);
    Q_UNUSED(engine);
    return {};
}

void WrapperCreation::automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath)
{
    Q_UNUSED(wrapperPath);
}

bool WrapperCreation::shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine)
{
    Q_UNUSED(macDriver);
    Q_UNUSED(engine);
    return true;
}

bool WrapperCreation::moveWrapper(NSPortManager &port, const QString &to, int attempts, QString *error)
{
    Q_UNUSED(port);
    Q_UNUSED(to);
    Q_UNUSED(attempts);
    Q_UNUSED(error);
    return false;
}

bool WrapperCreation::configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData)
{
    Q_UNUSED(port);
    Q_UNUSED(atPath);
    Q_UNUSED(portData);
    return false;
}
