#pragma once

#include "model/NSWineskinPortData.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

class NSPortManager;
class QTemporaryDir;

// The state of one installation, shared by the entry thread, the steps'
// queues and the main thread (Cancel, Close): every field is atomic or read
// and written under one lock. It also holds the installation's claim, its
// private temporary folder, the wrapper it made (the only one Cancel or a
// failed try may stop and delete) and the condition the entry thread sleeps
// on until Close.
class InstallationSession
{
public:
    InstallationSession();
    ~InstallationSession();
    InstallationSession(const InstallationSession &) = delete;
    InstallationSession &operator=(const InstallationSession &) = delete;

    // --- Claim ----------------------------------------------------------------

    // Takes the one installation this controller runs at a time; false when
    // another one holds it.
    bool claim();
    void release();
    // Held from an entry point's start to the end of its clean-up.
    bool isActive() const { return m_installationActive.load(); }

    // Entry thread, before the wizard opens: a new temporary folder, nothing
    // made yet, no flag of an earlier installation left.
    void begin();
    // Entry thread, after the wizard closed: the temporary folder goes.
    void end();

    // --- Cancel state ---------------------------------------------------------

    bool isCreatingPort() const { return m_creatingPort.load(); }
    void setCreatingPort(bool creating) { m_creatingPort.store(creating); }
    // The running installation was cancelled or ended; never outside one, so
    // the operations serve other callers too.
    bool cancelled() const { return m_installationActive.load() && !isCreatingPort(); }

    // Steps that run now, counted by the main thread before they are queued.
    void stepStarted() { ++m_runningSteps; }
    void stepEnded() { --m_runningSteps; }
    bool isRunningStep() const { return m_runningSteps.load() > 0; }
    // Cancel pressed while a short step ran: Next is pressed once it is over.
    void setPressNextAfterStep(bool press) { m_pressNextAfterStep.store(press); }
    bool takePressNextAfterStep() { return m_pressNextAfterStep.exchange(false); }
    // The user cancelled the running installation (not a failure of its own).
    bool cancelledByUser() const { return m_cancelledByUser.load(); }
    void setCancelledByUser(bool cancelled) { m_cancelledByUser.store(cancelled); }
    // The user declined to go on with the preparation.
    bool preparationRefused() const { return m_preparationRefused.load(); }
    void setPreparationRefused(bool refused) { m_preparationRefused.store(refused); }
    // The engine in the store is a copy of a file the user picked: a failed
    // try keeps it.
    bool enginePickedByUser() const { return m_enginePickedByUser.load(); }
    void setEnginePickedByUser(bool picked) { m_enginePickedByUser.store(picked); }

    // --- Close ----------------------------------------------------------------

    // Entry thread: sleeps until Close.
    void waitForClose();
    // Wakes the entry thread.
    void pressClose();

    // --- Fields -----------------------------------------------------------------

    bool status() const { return m_installerStatus.load(); }
    void setStatus(bool status) { m_installerStatus.store(status); }
    // The status a step starts with; the step starts from a good one.
    bool takeStatus() { return m_installerStatus.exchange(true); }
    quint64 dependencyID() const { return m_installerDependencyID.load(); }
    void setDependencyID(quint64 id) { m_installerDependencyID.store(id); }
    bool isAdvanced() const { return m_installerIsAdvanced.load(); }
    void setAdvanced(bool advanced) { m_installerIsAdvanced.store(advanced); }
    int winePrefixCreationTry() const { return m_installerWinePrefixCreationTry.load(); }
    void setWinePrefixCreationTry(int attempt) { m_installerWinePrefixCreationTry.store(attempt); }

    std::shared_ptr<NSPortManager> portManager() const;
    void setPortManager(std::shared_ptr<NSPortManager> portManager);
    std::optional<NSWineskinPortData> portData() const;
    void setPortData(const std::optional<NSWineskinPortData> &portData);
    QString portName() const;
    void setPortName(const QString &name);
    // The name the installation's texts give the port: the description's main
    // program's, else the name the installation started with (the catalogue
    // entry's), as a description may name no program.
    QString portNameFor(const NSWineskinPortData &portData) const;
    QImage portImage() const;
    void setPortImage(const QImage &image);
    QString portSource() const;
    void setPortSource(const QString &source);
    QUrl portUrl() const;
    void setPortUrl(const QUrl &url);
    QUrl wsiUrl() const;
    void setWsiUrl(const QUrl &url);
    QString statusDetails() const;
    void setStatusDetails(const QString &details);
    // Adds a line to the status details, after those already there.
    void addStatusDetail(const QString &line);
    QString originalInstallerName() const;
    void setOriginalInstallerName(const QString &name);
    // The Summary's message as the first Wrapper Preparation try found it.
    QString detailsBeforePreparation() const;
    void setDetailsBeforePreparation(const QString &details);

    // --- Files ------------------------------------------------------------------

    // The private temporary folder of the running installation, ending in
    // "/"; null between installations.
    QString temporaryFolder() const;
    // The temporary folder stays when the installation ends: it holds what
    // must not be lost (a finished wrapper that couldn't be moved out).
    void keepTemporaryFolder();
    // The installation's temporary folder; outside an installation, a new
    // one that `own` keeps.
    QString scratchFolder(std::unique_ptr<QTemporaryDir> &own) const;

    // --- What this installation made ------------------------------------------

    void rememberCreatedWrapper(const QString &path);
    QString createdWrapperPath() const;
    bool isCreatedWrapper(const QString &path) const;
    // Stops and deletes the wrapper this installation made, wherever it now is.
    // It may wait for the wrapper's Wine server for seconds: never on the
    // main thread. Two discards never overlap.
    void discardCreatedWrapper();
    // The same on a queue of its own, returning at once; `blockInTheEnd` is
    // posted to the main thread once the wrapper is gone.
    void discardCreatedWrapperInBackground(std::function<void()> blockInTheEnd);
    // A discard started in the background hasn't ended yet.
    bool isDiscarding() const { return m_discarding.load(); }
    // Sleeps until the discard started in the background has ended.
    void waitForDiscard();

private:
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
    std::atomic<bool> m_cancelledByUser{false};
    std::atomic<bool> m_enginePickedByUser{false};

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
    QString m_detailsBeforePreparation;
    std::unique_ptr<QTemporaryDir> m_temporaryFolder;

    // Serialises the discards of the steps' threads and of Cancel.
    std::mutex m_discardMutex;
    std::atomic<bool> m_discarding{false};
    std::mutex m_discardEndLock;
    std::condition_variable m_discardEnded;

    // The condition the entry thread sleeps on until Close.
    std::mutex m_installerLock;
    std::condition_variable m_installerCondition;
    bool m_closePressed = false;
};
