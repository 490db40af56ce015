#pragma once

#include "installation/EnginePreparation.h"
#include "installation/ExtraFilesInstallation.h"
#include "installation/InstallerRun.h"
#include "installation/MainExeConfirmation.h"
#include "installation/StoreClientsInstallation.h"
#include "installation/InstallationSession.h"
#include "installation/MasterWrapperUpdate.h"
#include "installation/NSInstallerWindowDelegate.h"
#include "installation/WinetricksInstallation.h"
#include "installation/WizardStepMachine.h"
#include "installation/WrapperBuilder.h"
#include "installation/WrapperConfiguration.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSDownloadManager.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NSCustomPortView;
class NSInstallerWindow;
class NSMGUserClient;
class NSMarrowgateClient;
class NSPortManager;
class QTextEdit;
class QWidget;

// The installation controller: turns a port description (or a request for a
// custom port) into a configured wrapper in the user's folders, one
// installation at a time, through the nine steps of its wizard window.
//
// The entry thread sets the wizard up on the main thread and then sleeps on a
// condition until the wizard's Close wakes it. Every step runs on a queue of
// its own while Back and Next are disabled, so steps never overlap; the
// window is changed through its thread-safe setters, and questions are
// alerts attached to it. Cancel runs on the main thread while a step may run:
// the fields it writes are atomic or behind a lock.
//
// Every download of an installation goes through the controller's download
// manager and shows in its window. The controller must outlive
// the installations it runs; it is made and destroyed on the main thread.
//
// The work is done by its pieces: the session (the installation's shared
// state, its claim and Cancel), the wizard's step machine, the master
// wrapper's update, the engine's preparation, the wrapper's building and its
// configuration. Callers reach the pieces through the accessors below; a
// piece whose operation a test replaces takes a hook for it.
class WrapperCreation : public NSInstallerWindowDelegate
{
public:
    // The wizard's actions, in order.
    enum Action : quint64 {
        ActionIntroduction = 0,
        ActionAgreement = 1,
        ActionWsiDownload = 2,
        ActionAdvancedSettings = 3,
        ActionRequirements = 4,
        ActionDestinationSelect = 5,
        ActionWrapperPreparation = 6,
        ActionWrapperConfigure = 7,
        ActionSummary = 8,
    };
    // Their names, as the window lists them (through the localisation table).
    static QStringList actionNames();

    // Failed, and the new wrapper's path (null on failure).
    using CompletionHandler = std::function<void(bool failed, const QString &wrapperPath)>;

    // Wrapper Preparation runs at most this many times before it fails for good.
    static constexpr int WinePrefixCreationTries = 4;
    // A downloaded official engine archive counts only when larger than this.
    static constexpr qint64 EngineArchiveMinimumBytes = 1048576;
    // The description every installation may be made from, at the oldest.
    static inline const QString MinimumWsiVersion = QStringLiteral("1.5.4");
    // Downloads of an installation ask their questions with this priority.
    static constexpr int DownloadDialogPriority = 256;

    // Its parts ask this catalogue client (dependencies, engines, the master
    // wrapper).
    explicit WrapperCreation(std::shared_ptr<NSMarrowgateClient> client);
    ~WrapperCreation() override;

    // --- Entry points -------------------------------------------------------

    // Installs the description at a catalogue address and blocks until the
    // wizard is closed: never on the main thread. The new wrapper, or an
    // empty URL. Sends the analytics start and end events.
    QUrl installServerWsiAtUrl(const QUrl &url, const QString &name, const QImage &icon, quint64 dependencyID,
                               const QString &source, bool advancedMode);
    // Installs a description already read, on a queue of its own, and calls
    // the completion there. A refused second installation is told too, as a
    // failure.
    void createPortFromWSI(const NSWineskinPortData &portData, CompletionHandler completionHandler);
    // Asks for a name and installs a custom port, on a queue of its own.
    void createBlankPortWithCompletionHandler(CompletionHandler completionHandler);
    // What a user is told when a custom port's description can't be made:
    // mostly that no engine is there to put in it, and what would give one.
    static QString customPortFailureText();
    // The installation itself, blocking until Close: never on the main thread.
    // Refuses a second installation with a warning.
    QUrl buildPortWithName(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                           const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    // Installs a description as createPortFromWSI does and returns at once;
    // `blockInTheEnd` gets the finished wrapper's path (empty when nothing was
    // built) later, on the main thread.
    void installPortData(const NSWineskinPortData &portData,
                         std::function<void(const QString &wrapperPath)> blockInTheEnd);

    // --- Control ------------------------------------------------------------

    bool shouldKillPortCreation() const { return !m_session.isCreatingPort(); }
    bool shouldCancelWrapperCreation();
    // Ends the installation with a message (the Summary's reason, or an alert
    // when no wizard is open). Always false, so a caller can return it.
    bool terminatePortCreationWithAlertOfType(int type, const QString &message);

    // Main thread: what Cancel does once the user said Yes. The steps see the
    // cancellation at once; the wrapper made so far is stopped and deleted on
    // a queue of its own while the window shows that it is cancelling, and
    // the rest (and `blockInTheEnd`) follows on the main thread once it is
    // gone.
    void cancelInstallation(std::function<void()> blockInTheEnd = {});
    // The wrapper made so far is still being stopped and deleted, or the
    // wizard has yet to go on after that.
    bool isCancelling() const { return m_cancelling.load() || m_session.isDiscarding(); }
    // Main thread, for a program that quits after the user's Yes: cancels the
    // running installation without asking again and closes its wizard.
    void abandonInstallation();

    void installerWindowCancelButtonPressed() override;
    void installerWindowBackButtonPressed() override;
    void installerWindowNextButtonPressed() override;
    void installerWindowCloseButtonPressed() override;

    // --- The step machine ---------------------------------------------------

    // --- Port description download and validation ---------------------------

    std::optional<NSWineskinPortData> downloadWsiFile(const QString &url, const QString &portName);
    bool shouldInstallPortData(const std::optional<NSWineskinPortData> &portData);

    // --- Destination and wrapper naming -------------------------------------

    static QString defaultGamesFolder();
    // <games folder>/<wrapper name>.app; when something stands there already,
    // the first free "<wrapper name> 2.app", "... 3.app" instead.
    static QUrl defaultPathForGameNamed(const QString &name, quint64 dependencyID);
    // Runs the destination chooser: a save panel, or for a dependent port an
    // open panel of host ports. Blocking; never on the main thread.
    QUrl downloadPathForPortWithName(const QString &name, quint64 dependencyID);

    // --- Downloads -------------------------------------------------------------
    // Blocking, in the running installation's window; nothing once it is
    // cancelled.

    bool downloadFile(const QString &url, const QString &toPath, const QString &ofType, bool promptingErrors);
    bool replaceFile(const QString &path, const QString &withFileAtURL, const QString &ofType,
                     const QDateTime &ifModifiedSince);
    // What every download of an installation goes through.
    NSDownloadManager &downloads() { return m_downloads; }

    // --- The pieces -------------------------------------------------------------

    InstallationSession &session() { return m_session; }
    const InstallationSession &session() const { return m_session; }
    WizardStepMachine &steps() { return m_steps; }
    MasterWrapperUpdate &masterWrapperUpdate() { return m_masterWrapperUpdate; }
    EnginePreparation &enginePreparation() { return m_enginePreparation; }
    WrapperBuilder &builder() { return m_builder; }
    WrapperConfiguration &configuration() { return m_configuration; }
    WinetricksInstallation &winetricks() { return m_winetricks; }
    InstallerRun &installerRun() { return m_installerRun; }
    ExtraFilesInstallation &extraFiles() { return m_extraFiles; }
    StoreClientsInstallation &storeClients() { return m_storeClients; }
    MainExeConfirmation &mainExeConfirmation() { return m_mainExeConfirmation; }

    // --- State ----------------------------------------------------------------

    // The window of the running installation; null between installations.
    // Widgets: main thread only.
    NSInstallerWindow *installerWizard() const { return m_window.get(); }
    // The options panel and the licence text: made on first use, main thread.
    NSCustomPortView *customPortView();
    QWidget *licenseAgreementTextView();
    NSMGUserClient *mgUserClient() const { return m_mgUserClient; }
    void setMgUserClient(NSMGUserClient *client) { m_mgUserClient = client; }
    // What the installations tell, the pieces' own reports included; nothing
    // until it is handed one. Set between installations.
    void setAnalytics(const NSGoogleAnalytics &analytics);
    NSMarrowgateClient &catalogue() const { return *m_catalogue; }
    const std::shared_ptr<NSMarrowgateClient> &catalogueClient() const { return m_catalogue; }
    // Main thread, between installations: the parts ask it while they run.
    void setCatalogueClient(std::shared_ptr<NSMarrowgateClient> client) { m_catalogue = std::move(client); }

    // --- Questions and progress, in the running installation's window ---------
    // The pieces ask theirs here too, so that every question of an
    // installation is attached to its window.

    void attachNextModalToWindow() const;
    bool askYesNo(int type, const QString &message, bool yesIsDefault);
    void setProgressTitle(const QString &title) const;
    void setProgressSubtitle(const QString &subtitle) const;

private:
    bool claimInstallation();
    void releaseInstallation();
    QUrl build(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
               const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    void openWizard(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                    const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    void closeWizard();

    // Main thread: the window shows that Cancel's clean-up runs, and takes no
    // button meanwhile; afterwards the buttons are the selection's again.
    void showCancelling();
    void endCancelling();
    // Main thread, once the cancelled installation's wrapper is gone: the
    // wizard goes on to the Summary where no step of its own will.
    void moveOnAfterCancel();

    // The running installation was cancelled or ended; never outside one, so
    // the operations serve other callers too.
    bool installationCancelled() const { return m_session.cancelled(); }

    NSDownloadManager m_downloads;
    // The pieces hold references to the session, and the configuration one
    // to the builder: declared in this order.
    InstallationSession m_session;
    WizardStepMachine m_steps;
    MasterWrapperUpdate m_masterWrapperUpdate;
    EnginePreparation m_enginePreparation;
    WrapperBuilder m_builder;
    WrapperConfiguration m_configuration;
    WinetricksInstallation m_winetricks;
    InstallerRun m_installerRun;
    ExtraFilesInstallation m_extraFiles;
    StoreClientsInstallation m_storeClients;
    MainExeConfirmation m_mainExeConfirmation;

    // Main thread.
    std::unique_ptr<NSInstallerWindow, void (*)(NSInstallerWindow *)> m_window;
    std::unique_ptr<NSCustomPortView> m_customPortView;
    std::unique_ptr<QTextEdit> m_licenseAgreementTextView;
    NSMGUserClient *m_mgUserClient = nullptr;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    std::shared_ptr<NSMarrowgateClient> m_catalogue;
    // From a Cancel's Yes to the main thread's part after its clean-up.
    std::atomic<bool> m_cancelling{false};
    // What a block posted to the main thread checks: the controller is still there.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
