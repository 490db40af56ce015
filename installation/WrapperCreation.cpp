#include "installation/WrapperCreation.h"

#include "installation/NSCustomPortView.h"
#include "installation/NSInstallerWindow.h"
#include "installation/NSValidPortDelegate.h"
#include "installation/WrapperNaming.h"
#include "model/NSPortManager.h"
#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/MainThreadCheck.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/ui/QRXModals.h"
#include "platform/QRXParentalControls.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/TemporaryEntries.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>

namespace {

const QString kTwoInstallations = QStringLiteral("You can't install two wrappers at the same time!");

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

WrapperCreation::WrapperCreation(std::shared_ptr<NSMarrowgateClient> client)
    : m_steps(*this, m_session)
    , m_masterWrapperUpdate(*this, m_session)
    , m_enginePreparation(*this, m_session)
    , m_builder(*this, m_session)
    , m_configuration(*this, m_session, m_builder)
    , m_winetricks(*this, m_session)
    , m_installerRun(*this, m_session)
    , m_extraFiles(*this, m_session)
    , m_storeClients(*this, m_session)
    , m_mainExeConfirmation(*this, m_session)
    , m_window(nullptr, &deleteWindowOnMainThread)
    , m_catalogue(std::move(client))
{
}

WrapperCreation::~WrapperCreation()
{
    // A running installation is woken and let finish its clean-up first: its
    // threads still use this object. They may need the main thread meanwhile.
    if (m_session.isActive())
        m_session.pressClose();
    // A cancelled installation's wrapper is deleted to the end even when the
    // program quits meanwhile: no half-made port is left.
    waitProcessingEvents([this] {
        return !m_session.isActive() && !m_session.isRunningStep() && !m_session.isDiscarding();
    });
    m_window.reset();
}

// --- State ---------------------------------------------------------------------

void WrapperCreation::setAnalytics(const NSGoogleAnalytics &analytics)
{
    m_analytics = analytics;
    m_masterWrapperUpdate.setAnalytics(analytics);
    m_enginePreparation.setAnalytics(analytics);
    m_builder.setAnalytics(analytics);
    m_winetricks.setAnalytics(analytics);
    m_installerRun.setAnalytics(analytics);
    m_mainExeConfirmation.setAnalytics(analytics);
}

NSCustomPortView *WrapperCreation::customPortView()
{
    if (!m_customPortView)
        m_customPortView = std::make_unique<NSCustomPortView>(*m_catalogue);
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

// --- Entry points ----------------------------------------------------------------

bool WrapperCreation::claimInstallation()
{
    if (m_session.claim())
        return true;
    QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized(kTwoInstallations));
    return false;
}

void WrapperCreation::releaseInstallation()
{
    m_session.release();
}

QUrl WrapperCreation::installServerWsiAtUrl(const QUrl &url, const QString &name, const QImage &icon,
                                            quint64 dependencyID, const QString &source, bool advancedMode)
{
    if (!claimInstallation())
        return {};
    QElapsedTimer elapsed;
    elapsed.start();
    m_analytics.sendPortInstallationStartForPortNamed(name);
    const QUrl wrapper = build(name, icon, dependencyID, source, std::nullopt, url, advancedMode);
    if (!wrapper.isEmpty())
        m_analytics.sendPortInstallationEndForPortNamed(name, int(elapsed.elapsed() / 1000));
    else
        m_analytics.sendErrorDuringAction(name, QStringLiteral("Wrapper creation -> Termination request"));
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
                terminatePortCreationWithAlertOfType(AlertTypeError, customPortFailureText());
                complete(true, QString());
                return;
            }
            QElapsedTimer elapsed;
            elapsed.start();
            m_analytics.sendCustomPortInstallationStart();
            const QUrl wrapper = build(name, QImage(), 0, QString(), blank, QUrl(), true);
            if (!wrapper.isEmpty()) {
                m_analytics.sendCustomPortInstallationEndWithDuration(int(elapsed.elapsed() / 1000));
                complete(false, wrapper.toLocalFile());
            } else {
                m_analytics.sendErrorDuringAction(QStringLiteral("Requested termination of custom port"),
                                                  QStringLiteral("Wrapper creation -> Termination request"));
                complete(true, QString());
            }
        });
}

QString WrapperCreation::customPortFailureText()
{
    if (!NSWineskinEngine::getListOfAvailableEngines().isEmpty())
        return text("An unknown error occurred while creating that custom port! The custom port creation is going to "
                    "be aborted.");
    QString message = text("No engine list is available for the custom port: there is no engine in %1, and no list "
                           "of engines to download could be read.")
                          .arg(NSWineskinEngine::enginesFolder());
    // The lists come from the wrapper tool's site or the catalogue server;
    // either would give one.
    const QStringList sources{ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kCatalogueServerURL};
    const QStringList unset = ServiceSettings::allNotSet(sources);
    if (unset.size() < sources.size())
        return message + QLatin1Char(' ') + text("Please, check your internet connection and try again later.");
    return message + QLatin1Char(' ')
        + text("Either of the settings \"%1\" (%2) and \"%3\" (%4) would give one. Set it in the settings file %5 "
               "and try again.")
              .arg(sources[0], ServiceSettings::purpose(sources[0]), sources[1], ServiceSettings::purpose(sources[1]),
                   SystemPaths::userDefaultsFile());
}

QUrl WrapperCreation::buildPortWithName(const QString &name, const QImage &icon, quint64 dependencyID,
                                        const QString &source, const std::optional<NSWineskinPortData> &portData,
                                        const QUrl &fromFile, bool advancedMode)
{
    if (!claimInstallation())
        return {};
    return build(name, icon, dependencyID, source, portData, fromFile, advancedMode);
}

void WrapperCreation::installPortData(const NSWineskinPortData &portData,
                                      std::function<void(const QString &wrapperPath)> blockInTheEnd)
{
    createPortFromWSI(portData, [blockInTheEnd = std::move(blockInTheEnd)](bool failed, const QString &path) {
        if (!blockInTheEnd)
            return;
        // Posted even when called from the main thread: the caller's code has
        // returned before its continuation runs.
        DispatchQueue::dispatchBlockInMainQueue(
            [blockInTheEnd, wrapper = failed ? QString() : path] { blockInTheEnd(wrapper); });
    });
}

QUrl WrapperCreation::build(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                            const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode)
{
    // An installation blocks until its wizard closes, and the wizard needs the
    // main thread: there it would wait for itself for ever, so it doesn't start.
    MainThreadCheck::assertNotOnMainThread("WrapperCreation::build");
    if (DispatchQueue::isMainThread()) {
        releaseInstallation();
        return {};
    }
    // All at once and before any step, rather than one a failed try.
    const QStringList missing = m_masterWrapperUpdate.serviceSettingsMissing();
    if (!missing.isEmpty()) {
        releaseInstallation();
        QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(missing));
        return {};
    }
    m_session.begin();
    // A cancelled installation's termination ends with it.
    m_downloads.clearTermination();

    DispatchQueue::runThreadSafeBlock(
        [&] { openWizard(name, icon, dependencyID, source, portData, fromFile, advancedMode); });

    m_session.waitForClose();
    // A Cancel's clean-up ends before the installation does, so that its
    // caller never finds a half-deleted wrapper.
    m_session.waitForDiscard();
    // Close comes only once the Summary's step has ended; wait for its last
    // main-thread part all the same.
    waitProcessingEvents([this] { return !m_session.isRunningStep(); });

    DispatchQueue::runThreadSafeBlock([this] { closeWizard(); });
    const QUrl result = m_session.status() ? m_session.portUrl() : QUrl();
    m_session.end();
    // The operations serve other callers between installations.
    m_downloads.clearTermination();
    releaseInstallation();
    return result;
}

void WrapperCreation::openWizard(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                                 const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile,
                                 bool advancedMode)
{
    m_session.setCreatingPort(true);
    m_window.reset(NSInstallerWindow::newInstallerWindowWithDelegate(this));
    m_downloads.setInstallerWindow(m_window.get());
    m_window->setWindowTitle(SystemTexts::installWindowTitle(name));

    const QImage image = portData ? portData->mainExeIcon() : icon;
    m_session.setPortData(portData);
    m_session.setPortName(name);
    m_session.setPortImage(image);
    m_session.setPortSource(source);
    m_session.setWsiUrl(fromFile);
    m_session.setPortUrl(QUrl());
    m_session.setAdvanced(advancedMode);
    m_session.setDependencyID(dependencyID);
    m_session.setStatus(true);
    m_session.setStatusDetails(QString());
    m_session.setWinePrefixCreationTry(0);
    // The panels the steps show, made here on the main thread.
    customPortView();
    licenseAgreementTextView();

    m_window->setBackgroundIcon(image);
    m_window->setActionsList(actionNames());
    m_window->selectFirstAction();
    m_steps.refreshInstallerViewAndForwardAutomatically(true);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void WrapperCreation::closeWizard()
{
    m_downloads.setInstallerWindow(nullptr);
    if (m_window)
        m_window->hide();
    m_window.reset();
    m_session.setCreatingPort(false);
    m_session.setPortManager(nullptr);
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
        m_session.setStatus(false);
        m_session.setStatusDetails(message);
    } else {
        QRXAlert::showAlertOfType(type, message);
    }
    m_session.setCreatingPort(false);
    m_session.setPortManager(nullptr);
    return false;
}

void WrapperCreation::installerWindowCancelButtonPressed()
{
    if (isCancelling())
        return; // asked and answered already
    m_steps.holdMoves();
    if (!shouldCancelWrapperCreation()) {
        m_steps.releaseMoves(false);
        return;
    }
    // A step that ends during the clean-up moves on only after it.
    cancelInstallation([this] { m_steps.releaseMoves(true); });
}

void WrapperCreation::cancelInstallation(std::function<void()> blockInTheEnd)
{
    // The steps see the cancellation at once, before the slow clean-up: none
    // goes on into its next part (or question) meanwhile.
    m_session.setCreatingPort(false);
    m_session.setCancelledByUser(true);
    m_session.setStatus(false);
    m_session.setStatusDetails(text("Port creation cancelled."));
    // Also between downloads: the next one, about to start, then stops too.
    m_downloads.terminateDownload();
    m_cancelling.store(true);
    showCancelling();
    // Only what this installation made is stopped and deleted: never an
    // existing port at the destination, nor the host of a dependent port.
    // That waits for the wrapper's Wine server: never on the main thread.
    m_session.discardCreatedWrapperInBackground(
        [this, alive = std::weak_ptr<int>(m_lifetime), blockInTheEnd = std::move(blockInTheEnd)] {
            if (alive.expired())
                return;
            m_session.setPortManager(nullptr);
            m_cancelling.store(false);
            endCancelling();
            moveOnAfterCancel();
            if (blockInTheEnd)
                blockInTheEnd();
        });
}

void WrapperCreation::showCancelling()
{
    NSInstallerWindow *window = m_window.get();
    if (!window)
        return;
    window->setActionTitle(text("Cancelling..."));
    for (QPushButton *button : {window->cancelButton(), window->backButton(), window->nextButton()})
        button->setEnabled(false);
}

void WrapperCreation::endCancelling()
{
    NSInstallerWindow *window = m_window.get();
    if (!window)
        return;
    // A step that runs still sets Back and Next itself when it ends.
    const NSInstallerWizardState::ButtonStates buttons = window->state().buttonStates();
    window->cancelButton()->setEnabled(buttons.cancelEnabled);
    if (!m_session.isRunningStep()) {
        window->backButton()->setEnabled(buttons.backEnabled);
        window->nextButton()->setEnabled(true);
    }
}

void WrapperCreation::moveOnAfterCancel()
{
    const quint64 selected = m_window ? m_window->selectedActionIndex() : ActionSummary;
    const bool workingStep = selected == ActionWsiDownload || selected == ActionWrapperPreparation
                             || selected == ActionWrapperConfigure || selected == ActionSummary;
    if (workingStep)
        return; // the running step notices the cancellation itself
    if (m_session.isRunningStep())
        m_session.setPressNextAfterStep(true); // once the short step that runs now is over
    else
        installerWindowNextButtonPressed();
}

void WrapperCreation::abandonInstallation()
{
    if (!m_window)
        return;
    if (m_session.isCreatingPort())
        cancelInstallation();
    installerWindowCloseButtonPressed();
}

void WrapperCreation::installerWindowCloseButtonPressed()
{
    if (m_window)
        m_window->hide();
    m_session.pressClose();
}

void WrapperCreation::installerWindowNextButtonPressed()
{
    NSInstallerWindow *window = m_window.get();
    if (!window)
        return;
    if (window->selectedActionIndex() == ActionAdvancedSettings && m_session.isAdvanced())
        m_steps.commitAdvancedSettings();
    if (m_session.status()) {
        if (window->selectedActionIndex() == window->state().lastActionIndex()) {
            installerWindowCloseButtonPressed();
            return;
        }
        window->selectNextAction();
    } else {
        window->selectLastAction();
    }
    m_steps.refreshInstallerViewAndForwardAutomatically(true);
}

void WrapperCreation::installerWindowBackButtonPressed()
{
    NSInstallerWindow *window = m_window.get();
    if (!window || window->selectedActionIndex() == 0)
        return;
    window->selectPriorAction();
    m_steps.refreshInstallerViewAndForwardAutomatically(false);
}

// --- Port description download and validation ------------------------------------------

std::optional<NSWineskinPortData> WrapperCreation::downloadWsiFile(const QString &url, const QString &portName)
{
    if (installationCancelled())
        return std::nullopt;
    setProgressTitle(text("Downloading WSI..."));
    // The installation's own folder; outside an installation, one for this download.
    std::unique_ptr<QTemporaryDir> own;
    QString folder = m_session.temporaryFolder();
    if (folder.isEmpty()) {
        own = std::make_unique<QTemporaryDir>(TemporaryEntries::entryTemplate(QStringLiteral("wsi")));
        folder = own->isValid() ? own->path() + QLatin1Char('/') : QString();
    }
    const QString path = folder + QStringLiteral("temp.wsi");
    std::optional<NSWineskinPortData> remembered;
    const bool accepted = !folder.isEmpty()
                          && m_downloads.downloadFile(
                              url, path, false, DownloadDialogPriority, [&](const QString &file) {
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
    m_session.setStatusDetails(text("The WSI download failed."));
    m_analytics.sendErrorDuringAction(QStringLiteral("WSI of \"%1\" is corrupted").arg(portName),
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
    for (const QVariant &entry : UserDefaults::arrayForKey(UserDefaultsKeys::mainFolder)) {
        const QString folder = entry.toString();
        if (!folder.isEmpty() && QRXFileManager::isWritableFileAtPath(folder))
            return folder;
    }
    return QStringLiteral("%1/Desktop/").arg(SystemPaths::homeFolder());
}

QUrl WrapperCreation::defaultPathForGameNamed(const QString &name, quint64 dependencyID)
{
    Q_UNUSED(dependencyID);
    QString folder = defaultGamesFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Something already there is never built over: the next free name is taken.
    return QUrl::fromLocalFile(WrapperNaming::freeWrapperPath(folder, WrapperNaming::wrapperNameForPortNamed(name)));
}

QUrl WrapperCreation::downloadPathForPortWithName(const QString &name, quint64 dependencyID)
{
    QString chosen;
    if (dependencyID == 0) {
        QRXFilePanelRequest panel;
        panel.directory = defaultGamesFolder();
        panel.nameFieldValue = WrapperNaming::wrapperNameForPortNamed(name);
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

// --- Downloads -------------------------------------------------------------------------------

bool WrapperCreation::downloadFile(const QString &url, const QString &toPath, const QString &ofType,
                                   bool promptingErrors)
{
    if (installationCancelled())
        return false;
    setProgressTitle(MGLocalized("Downloading %1...").arg(ofType));
    return m_downloads.downloadFile(QUrl(url), toPath, false, promptingErrors, DownloadDialogPriority);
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
            downloaded = m_downloads.downloadFile(QUrl(withFileAtURL), path, false, false, DownloadDialogPriority);
        return downloaded;
    }
    const QString temporary = path + QStringLiteral(".temp");
    QFile::remove(temporary);
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_downloads.downloadFile(QUrl(withFileAtURL), temporary, false, false, ifModifiedSince,
                                            DownloadDialogPriority))
            break;
    }
    // Nothing newer (or nothing at all): the file stays as it was.
    if (!QRXFileManager::regularFileExistsAtPath(temporary))
        return false;
    if (QFileInfo::exists(path) && !QRXFileManager::removeItemAtPath(path)) {
        QFile::remove(temporary);
        return false;
    }
    return QRXFileManager::moveItemAtPath(temporary, path).ok();
}

