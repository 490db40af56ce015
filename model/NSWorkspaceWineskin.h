#pragma once

#include <QString>
#include <QStringList>

struct RunningProcess;

// Finds the running programs that belong to ports and ends Wine processes.
// Bundles are compared by their canonical paths: a wrapper reached through a
// linked folder is the wrapper its processes run from.
class NSWorkspaceWineskin
{
public:
    // The bundles of running programs that are ports.
    static QStringList runningWineskinApplications();
    // YES while a program of exactly that bundle runs: its launcher, a program
    // inside it, or a Wine process of its prefix.
    static bool isApplicationRunning(const QString &bundlePath);

    // Kills every Wine process whose line names one of the words (any case).
    static bool terminateWineskinProcessesWith(const QStringList &words);
    // The same among the processes of one wrapper only.
    static bool terminateWineskinProcessesWith(const QStringList &words, const QString &insideWrapper);
    // Ends that wrapper's processes only; NO when nothing exists at the path.
    static bool terminateAllWineskinProcessesForWrapper(const QString &wrapperPath);
    // Ends that wrapper's processes and waits until none of them is left; NO
    // when some still run after the wait.
    static bool stopWrapperAndWait(const QString &wrapperPath);
    // Kills the processes whose program, command line or prefix lies in the
    // bundle, whether the bundle is still there or not; how many there were.
    static int terminateProcessesInsideBundle(const QString &bundlePath);

    // A "ps ax" line of a Wine program: a loader, server, launcher or Windows program.
    static bool isWineProcessLine(const QString &line);
    // The process number that opens a process line; 0 when there is none.
    static qint64 processNumberOfLine(const QString &line);
    // The lock folder the wrapper tool keeps while the wrapper runs.
    static QString lockFolderForWrapper(const QString &wrapperPath);
    // The bundle a process belongs to, canonical while it exists; null when none.
    static QString bundleOfProcess(const RunningProcess &process);
};
