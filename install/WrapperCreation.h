#pragma once

#include "install/EnginePreparation.h"
#include "install/ExtraFilesInstallation.h"
#include "install/InstallerRun.h"
#include "install/MainExeConfirmation.h"
#include "install/StoreClientsInstallation.h"
#include "install/InstallationSession.h"
#include "install/MasterWrapperUpdate.h"
#include "install/NSInstallerWindowDelegate.h"
#include "install/WinetricksInstallation.h"
#include "install/WizardStepMachine.h"
#include "install/WrapperBuilder.h"
#include "install/WrapperConfiguration.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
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
// Every download of an installation goes through the controller itself (it is
// the download manager) and shows in its window. The controller must outlive
// the installations it runs; it is made and destroyed on the main thread.
//
// The work is done by its pieces: the session (the installation's shared
// state, its claim and Cancel), the wizard's step machine, the master
// wrapper's update, the engine's preparation, the wrapper's building and its
// configuration. The replaceable operations stay here, and the pieces call
// them through the controller, so that a subclass's replacement takes effect.
class WrapperCreation : public NSDownloadManager, public NSInstallerWindowDelegate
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

    WrapperCreation();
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

    bool shouldKillPortCreation() const { return !isCreatingPort(); }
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

    // Main thread: runs the selected action's step on a queue of its own; an
    // action that moves on by itself moves forward (YES) or back (NO).
    void refreshInstallerViewAndForwardAutomatically(bool forward);
    // What the user must have before installing: one line per need; empty
    // when nothing is needed.
    static QString requirementsListForPortData(const NSWineskinPortData &portData);
    // Fills the options panel from the description (main thread, waited for).
    void reloadAdvancedSettingsView();

    // --- Port description download and validation ---------------------------

    std::optional<NSWineskinPortData> downloadWsiFile(const QString &url, const QString &portName);
    bool shouldInstallPortData(const std::optional<NSWineskinPortData> &portData);

    // --- Destination and wrapper naming -------------------------------------

    static QString defaultGamesFolder();
    static QString defaultWrapperNameForGameNamed(const QString &name);
    // <games folder>/<wrapper name>.app; when something stands there already,
    // the first free "<wrapper name> 2.app", "... 3.app" instead.
    static QUrl defaultPathForGameNamed(const QString &name, quint64 dependencyID);
    // The short name, without blanks, under which a wrapper is built in the
    // temporary folder ("Half-Life & Co.app" gives "half-lifeandco.app").
    static QString detourNameForDestination(const QString &destination);
    // Runs the destination chooser: a save panel, or for a dependent port an
    // open panel of host ports. Blocking; never on the main thread.
    QUrl downloadPathForPortWithName(const QString &name, quint64 dependencyID);
    void changeInstallLocationButtonPressed();

    // --- Master wrapper, downloads, engine, wrapper building --------------------
    // The steps' operations. Each blocks its background thread; a subclass
    // may replace them.

    static QString masterWrapperFolder();
    static QString currentWineskinWrapperVersion();
    virtual bool updateWineskin();
    // The service settings the steps' operations will need and that are
    // empty, checked before the wizard opens; a subclass that replaces the
    // operations replaces this with what its own need.
    virtual QStringList serviceSettingsMissing() const;
    using NSDownloadManager::downloadFile;
    bool downloadFile(const QString &url, const QString &toPath, const QString &ofType, bool promptingErrors);
    bool replaceFile(const QString &path, const QString &withFileAtURL, const QString &ofType,
                     const QDateTime &ifModifiedSince);

    static QString localPathForOfficialEngine(const QString &engineName);
    bool getLocalCustomEngine(const QString &engineName);
    bool downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath);
    virtual bool prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                               const QString &forPortNamed);
    // 0 failure, 1 put into the wrapper, 2 the wrapper already has it; a
    // failed `configuring` puts a replaced engine back (EnginePreparation).
    int extractEngine(const QString &engineName, const QString &toWrapper,
                      const std::function<bool()> &configuring = {});

    bool copyMasterWrapperToPath(const QString &path);
    virtual std::shared_ptr<NSPortManager> createPortAtPath(const QString &path, const QString &engineName,
                                                            const QString &name);
    // The prefix creation's log, or null.
    QString createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine);
    // Ends the engine's Mono and Gecko installers of that wrapper.
    static void automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath);
    // The pause between two tries of a wrapper's move (a second); tests of a
    // move that can't succeed don't wait for it.
    void setMoveRetryPause(std::chrono::milliseconds pause) { m_builder.setMoveRetryPause(pause); }
    // The pause between two rounds of a winetrick's file download (a second).
    void setDownloadRoundPause(std::chrono::milliseconds pause) { m_winetricks.setDownloadRoundPause(pause); }
    bool shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine);

    // --- Winetricks --------------------------------------------------------------
    // Blocking, like the steps that call them.

    // NO only when the installation was cancelled in between.
    virtual bool installWinetricks(const QStringList &entries, NSPortManager &port, const QString &portName,
                           const std::optional<QRXVideoCard> &videoCard);
    void manuallyDownloadWinetrick(const QString &winetrick, const QString &atFile);
    void downloadWDownloadWinetrick(const QString &winetrick, const QString &fromRaw);
    void downloadWDownloadManualWinetrick(const QString &winetrick, const QString &fromRaw);
    void downloadHelperWinetrick(const QString &helper, const QString &fromRaw);
    bool downloadFileAtURL(const QString &url, const QString &withName, const QString &withChecksum,
                           const QString &fromWinetrick);
    void downloadFileFromMarrowgateWebsiteToWinetrick(const QString &file, const QString &winetrick);
    static bool doesSHAChecksum(const QString &checksum, const QString &matchesWithFile, const QString &ofWinetrick);
    static QString localFolderForWinetrick(const QString &winetrick);
    static QString getFromString(const QString &line, int wordNumber);
    void verifyingWinetrickThatChangesEngine(const QStringList &words, const QString &forPortNamed);
    void changeEngineTo(const QString &engineName, const QString &atWrapper);
    [[nodiscard]] static bool setWinetricksSilent(bool silent, const QString &atWrapper);

    // --- The Windows installer, extra files, store clients, main EXE -------------
    // Blocking, like the steps that call them.

    QString selectedInstallerMatchingWithName(const QString &name);
    virtual std::optional<QStringList> runInstallerNamed(const QString &name, const QString &fromSource, NSPortManager &port,
                                                 const std::optional<NSWineskinPortData> &withPortData);
    // The same; a main EXE the user picks among the run paths goes into the
    // description, and an installer that failed is told in `failure`.
    virtual std::optional<QStringList> runInstallerNamed(const QString &name, const QString &fromSource, NSPortManager &port,
                                                         NSWineskinPortData &withPortData, QString *failure = nullptr);
    QStringList runAlwaysFrontInstaller(const QString &installerPath, const std::optional<QString> &withFlags,
                                        const std::optional<QVariantMap> &closingApplicationWindowsWithSize,
                                        NSPortManager &port, const QString &fromSource, bool forcingAutomaticWindows,
                                        bool *succeeded = nullptr);
    virtual std::optional<QStringList> downloadExtraFiles(const QVariantList &extraFiles, NSPortManager &port);
    virtual std::optional<QStringList> installDRM(const QVariantMap &dependency, NSPortManager &port,
                                          const QString &forPortNamed, const std::optional<QRXVideoCard> &videoCard);
    std::optional<QStringList> installFile(const QVariantMap &file, const QString &fromDrm, bool is64bits,
                                           NSPortManager &port);
    QString mainExePathFromPort(NSPortManager &port);
    QString alternateMainExePathForPort(NSPortManager &port);
    QString alternateMainExePathForGOGPort(NSPortManager &port);
    QString alternateMainExePathForGameTopPort(NSPortManager &port);
    QString chooseNewMainExePathForPort(NSPortManager &port, const QStringList &fromPossibleAlternatives);
    virtual QString confirmMainExePathForPort(NSPortManager &port, const QString &ofSource,
                                      const NSWineskinPortData &withPortData,
                                      const QStringList &withPossibleAlternatives);

    // --- Wrapper configuration ------------------------------------------------

    virtual bool configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData);
    // The description's registry overrides and the video card's facts; NO
    // when the overrides couldn't be written.
    virtual bool saveOverridesForPortData(const NSWineskinPortData &portData, NSPortManager &port,
                                          const std::optional<QRXVideoCard> &videoCard);

    // --- State ----------------------------------------------------------------

    bool isCreatingPort() const { return m_session.isCreatingPort(); }
    std::shared_ptr<NSPortManager> portManager() const;
    void setPortManager(std::shared_ptr<NSPortManager> portManager);
    std::optional<NSWineskinPortData> installerPortData() const;
    void setInstallerPortData(const std::optional<NSWineskinPortData> &portData);
    QString installerPortName() const;
    void setInstallerPortName(const QString &name);
    QImage installerPortImage() const;
    void setInstallerPortImage(const QImage &image);
    QString installerPortSource() const;
    void setInstallerPortSource(const QString &source);
    QUrl installerPortUrl() const;
    void setInstallerPortUrl(const QUrl &url);
    QUrl installerWsiUrl() const;
    void setInstallerWsiUrl(const QUrl &url);
    quint64 installerDependencyID() const { return m_session.dependencyID(); }
    void setInstallerDependencyID(quint64 id) { m_session.setDependencyID(id); }
    bool installerIsAdvanced() const { return m_session.isAdvanced(); }
    void setInstallerIsAdvanced(bool advanced) { m_session.setAdvanced(advanced); }
    bool installerStatus() const { return m_session.status(); }
    void setInstallerStatus(bool status) { m_session.setStatus(status); }
    int installerWinePrefixCreationTry() const { return m_session.winePrefixCreationTry(); }
    void setInstallerWinePrefixCreationTry(int attempt) { m_session.setWinePrefixCreationTry(attempt); }
    QString installerStatusDetails() const;
    void setInstallerStatusDetails(const QString &details);
    QString originalInstallerName() const;
    void setOriginalInstallerName(const QString &name);

    // The window of the running installation; null between installations.
    // Widgets: main thread only.
    NSInstallerWindow *installerWizard() const { return m_window.get(); }
    // The options panel and the licence text: made on first use, main thread.
    NSCustomPortView *customPortView();
    QWidget *licenseAgreementTextView();
    NSMGUserClient *mgUserClient() const { return m_mgUserClient; }
    void setMgUserClient(NSMGUserClient *client) { m_mgUserClient = client; }

    // The private temporary folder of the running installation, ending in
    // "/"; null between installations.
    QString temporaryFolder() const;
    // Whether a step runs now.
    bool isRunningStep() const { return m_session.isRunningStep(); }

    // --- Questions and progress, in the running installation's window ---------
    // The pieces ask theirs here too, so that every question of an
    // installation is attached to its window.

    void attachNextModalToWindow() const;
    bool askYesNo(int type, const QString &message, bool yesIsDefault);
    void setProgressTitle(const QString &title) const;
    void setProgressSubtitle(const QString &subtitle) const;

protected:
    void setCreatingPort(bool creating) { m_session.setCreatingPort(creating); }
    // A wrapper this installation made: the only one Cancel or a failed try
    // may stop and delete.
    void rememberCreatedWrapper(const QString &path);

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
    // From a Cancel's Yes to the main thread's part after its clean-up.
    std::atomic<bool> m_cancelling{false};
    // What a block posted to the main thread checks: the controller is still there.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
