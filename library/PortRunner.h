#pragma once

#include "library/RunningPorts.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class NSDescriptionView;
class NSMarrowgateClient;
class NSPortManager;

// How the port page runs an installed port: what to start for each kind of
// bundle, the checks and offers before a Wineskin port starts, the fn keys and
// the joystick mapping around the run, the debug run, stopping a port, and
// mods and patches. Runs go on labelled queues and wait for their programs;
// the tasks keep the runner alive, never the page.
class PortRunner : public std::enable_shared_from_this<PortRunner>
{
public:
    explicit PortRunner(NSDescriptionView *page);

    // What the run task does around the program with the port's joystick
    // mapping file: the page's joysticks manager unless replaced.
    void setJoysticksMapping(std::function<void(const QString &mappingFile)> start, std::function<void()> stop);
    // The tool that switches the F1-F12 keys to standard keys ("on") and back ("off").
    QString fnToggleTool() const { return m_fnToggleTool; }
    void setFnToggleTool(const QString &path) { m_fnToggleTool = path; }

    // A Play from its press to its program's start: the port counts as
    // running, and a Stop meanwhile keeps the program from starting.
    struct Preparation
    {
        explicit Preparation(const QString &wrapperPath) : run(wrapperPath), wrapper(wrapperPath) {}
        RunningPorts::Run run;
        const QString wrapper;
        std::atomic<bool> stopped{false};
    };
    using PreparedRun = std::shared_ptr<Preparation>;

    // NO when parental controls forbid the port or the bundle has nothing to
    // run. A port already running is left as it is: nothing starts twice.
    bool runAppAtPath(const QString &path);
    void runWineskinPort(const std::shared_ptr<NSPortManager> &port, const PreparedRun &prepared = {});
    // YES when the user agreed to bring the wrapper to the newest version.
    static bool needsToUpdateWineskinPort(const NSPortManager &port, NSMarrowgateClient *catalogue);
    void updateMasterWrapperInNeededOnPort(const std::shared_ptr<NSPortManager> &port,
                                           const std::function<void()> &completionHandler);
    void updateWindowsVersionIfNeededOnPort(const std::shared_ptr<NSPortManager> &port,
                                            const std::function<void()> &completionHandler);
    // Starts the run task; NO when the executable or the main program is
    // missing, or the Play was stopped before it got here.
    bool runAppAtPath(const QString &path, const QString &withBinaryAtPath, const PreparedRun &prepared = {});
    void runDebugModeOfWrapper(const QString &wrapperPath);
    void forceCloseGame(const QString &wrapperPath);
    void installModPatchAtWrapper(const QString &wrapperPath);

    // Merges the items into the folder: hidden items are skipped, an existing
    // file is replaced only when the user says so, and a link in a folder is
    // copied as the file it leads to only when that file lies inside the item
    // being copied. NO when something couldn't be copied.
    [[nodiscard]] static bool copyFiles(const QStringList &files, const QString &toFolder);
    // Unpacks the archive into a private folder with the safe extraction and
    // merges what it held into the folder; NO (and the user told) when it was
    // refused or couldn't be unpacked.
    static bool installArchive(const QString &archivePath, const QString &toFolder);

    // The stored screen setting rebuilt in its normal form.
    static QString normalResolutionString(const QString &stored);
    // Wrappers up to 2.6.2 must not look for GPU information from macOS 10.13 on.
    static bool shouldDisableGpuInfo(const QString &wrapperVersion);
    static const QStringList &windowsVersionsUnsupportedBySteam();

private:
    void runOnMainThread(const std::function<void()> &task) const;

    QPointer<NSDescriptionView> m_page;
    // The page's catalogue client; asked off the main thread.
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    std::function<void(const QString &)> m_startJoysticksMapping;
    std::function<void()> m_stopJoysticksMapping;
    QString m_fnToggleTool;
    // The Plays whose programs haven't started yet, for Stop; on the main thread.
    std::vector<std::weak_ptr<Preparation>> m_preparations;
};
