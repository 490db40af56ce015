#pragma once

#include "install/NSInstallerWindowDelegate.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "server/NSDownloadManager.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NSCustomPortView;
class NSInstallerWindow;
class NSMGUserClient;
class NSPortManager;
class QTemporaryDir;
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
    // The installation itself, blocking until Close: never on the main thread.
    // Refuses a second installation with a warning.
    QUrl buildPortWithName(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                           const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    // Installs a description and waits for the result: on the main thread the
    // events keep running meanwhile, as under a modal window. The finished
    // wrapper's path, empty when nothing was built.
    QString installPortDataAndWait(const NSWineskinPortData &portData);

    // --- Control ------------------------------------------------------------

    bool shouldKillPortCreation() const { return !isCreatingPort(); }
    bool shouldCancelWrapperCreation();
    // Ends the installation with a message (the Summary's reason, or an alert
    // when no wizard is open). Always false, so a caller can return it.
    bool terminatePortCreationWithAlertOfType(int type, const QString &message);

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
    using NSDownloadManager::downloadFile;
    bool downloadFile(const QString &url, const QString &toPath, const QString &ofType, bool promptingErrors);
    bool replaceFile(const QString &path, const QString &withFileAtURL, const QString &ofType,
                     const QDateTime &ifModifiedSince);

    static QString localPathForOfficialEngine(const QString &engineName);
    bool getLocalCustomEngine(const QString &engineName);
    bool downloadEngine(const NSWineskinEngine &engine, const QString &fromURLPath);
    virtual bool prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &usingCustomEngineLink,
                               const QString &forPortNamed);
    // 0 failure, 1 put into the wrapper, 2 the wrapper already has it.
    int extractEngine(const QString &engineName, const QString &toWrapper);

    bool copyMasterWrapperToPath(const QString &path);
    virtual std::shared_ptr<NSPortManager> createPortAtPath(const QString &path, const QString &engineName,
                                                            const QString &name);
    // The prefix creation's log, or null.
    QString createWinePrefixAtPort(NSPortManager &port, const std::optional<NSWineskinEngine> &engine);
    // Ends the engine's Mono and Gecko installers of that wrapper.
    static void automaticallyCloseGeckoAndMonoInstallers(const QString &wrapperPath);
    bool shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine);

    // --- Wrapper configuration ------------------------------------------------

    virtual bool configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData);

    // --- State ----------------------------------------------------------------

    bool isCreatingPort() const { return m_creatingPort.load(); }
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
    quint64 installerDependencyID() const { return m_installerDependencyID.load(); }
    void setInstallerDependencyID(quint64 id) { m_installerDependencyID.store(id); }
    bool installerIsAdvanced() const { return m_installerIsAdvanced.load(); }
    void setInstallerIsAdvanced(bool advanced) { m_installerIsAdvanced.store(advanced); }
    bool installerStatus() const { return m_installerStatus.load(); }
    void setInstallerStatus(bool status) { m_installerStatus.store(status); }
    int installerWinePrefixCreationTry() const { return m_installerWinePrefixCreationTry.load(); }
    void setInstallerWinePrefixCreationTry(int attempt) { m_installerWinePrefixCreationTry.store(attempt); }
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
    bool isRunningStep() const { return m_runningSteps.load() > 0; }

protected:
    void setCreatingPort(bool creating) { m_creatingPort.store(creating); }
    // A wrapper this installation made: the only one Cancel or a failed try
    // may stop and delete.
    void rememberCreatedWrapper(const QString &path);

private:
    // What one step found, for the main thread's part after it.
    struct StepOutcome
    {
        bool movesOn = false;
    };

    bool claimInstallation();
    void releaseInstallation();
    QUrl build(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
               const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    void openWizard(const QString &name, const QImage &icon, quint64 dependencyID, const QString &source,
                    const std::optional<NSWineskinPortData> &portData, const QUrl &fromFile, bool advancedMode);
    void closeWizard();

    StepOutcome runAction(quint64 action, bool entryStatus, bool forward);
    StepOutcome introductionStep();
    StepOutcome agreementStep();
    StepOutcome wsiDownloadStep();
    StepOutcome advancedSettingsStep();
    StepOutcome requirementsStep();
    StepOutcome destinationSelectStep();
    StepOutcome wrapperPreparationStep();
    StepOutcome wrapperConfigureStep();
    StepOutcome summaryStep(bool entryStatus);
    void commitAdvancedSettings();

    // Questions go to the installer window.
    void attachNextModalToWindow() const;
    bool askYesNo(int type, const QString &message, bool yesIsDefault);
    void setProgressTitle(const QString &title) const;
    void setProgressSubtitle(const QString &subtitle) const;
    bool isLastWinePrefixCreationTry() const;
    // The running installation was cancelled or ended; never outside one, so
    // the operations serve other callers too.
    bool installationCancelled() const { return m_installationActive.load() && !isCreatingPort(); }

    // What this installation made, so that only that is ever deleted.
    bool isCreatedWrapper(const QString &path) const;
    // Stops and deletes the wrapper this installation made, wherever it now is.
    void discardCreatedWrapper();
    QString createdWrapperPath() const;
    // Moves the wrapper and its handle; tries again after a pause.
    bool moveWrapper(NSPortManager &port, const QString &to, int attempts, QString *error);
    // Deletes the wrapper this installation made and, as asked, the engine's
    // archive and the master wrapper of a failed try, so that the next try
    // fetches them again.
    void discardPiecesOfFailedTry(const QString &engineName, bool engineArchive, bool masterWrapper);
    QString scratchFolder(std::unique_ptr<QTemporaryDir> &own) const;

    std::atomic<bool> m_creatingPort{false};
    // Held from an entry point's start to the end of its clean-up, so that a
    // second installation can't start in the gap after a termination.
    std::atomic<bool> m_installationActive{false};
    std::atomic<bool> m_installerStatus{true};
    std::atomic<quint64> m_installerDependencyID{0};
    std::atomic<bool> m_installerIsAdvanced{false};
    std::atomic<int> m_installerWinePrefixCreationTry{0};
    std::atomic<int> m_runningSteps{0};
    std::atomic<bool> m_pressNextAfterStep{false};
    std::atomic<bool> m_preparationRefused{false};
    // The engine in the store is a copy of a file the user picked: a failed
    // try keeps it.
    std::atomic<bool> m_enginePickedByUser{false};

    // One field read or written under the fields' lock.
    template <typename T>
    T guarded(const T &field) const
    {
        std::lock_guard lock(m_fieldsMutex);
        return field;
    }
    template <typename T>
    void setGuarded(T &field, const T &value)
    {
        std::lock_guard lock(m_fieldsMutex);
        field = value;
    }

    mutable std::mutex m_fieldsMutex; // guards the fields below
    std::shared_ptr<NSPortManager> m_portManager;
    std::optional<NSWineskinPortData> m_installerPortData;
    QString m_installerPortName;
    QImage m_installerPortImage;
    QString m_installerPortSource;
    QUrl m_installerPortUrl;
    QUrl m_installerWsiUrl;
    QString m_installerStatusDetails;
    QString m_originalInstallerName;
    QString m_createdWrapperPath;
    // The Summary's message as the first Wrapper Preparation try found it.
    QString m_detailsBeforePreparation;
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;

    // The condition the entry thread sleeps on until Close.
    std::mutex m_installerLock;
    std::condition_variable m_installerCondition;
    bool m_closePressed = false;

    // Main thread.
    std::unique_ptr<NSInstallerWindow, void (*)(NSInstallerWindow *)> m_window;
    std::unique_ptr<NSCustomPortView> m_customPortView;
    std::unique_ptr<QTextEdit> m_licenseAgreementTextView;
    NSMGUserClient *m_mgUserClient = nullptr;
};
