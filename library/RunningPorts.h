#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

// The ports whose programs this program started and that still run, so that
// every page and menu that shows a port offers to stop it while it runs. A
// port counts as running from its program's start to its end; overlapping
// runs of one port (a play and a debug run) end with the last of them.
//
// Any thread. The signal is emitted on the thread that starts or ends the
// run: receivers in the interface get it queued on the main thread.
class RunningPorts : public QObject
{
    Q_OBJECT

public:
    static RunningPorts &shared();

    // Marks the port running for as long as it lives.
    class Run
    {
    public:
        explicit Run(const QString &wrapperPath);
        ~Run();
        Run(const Run &) = delete;
        Run &operator=(const Run &) = delete;
        // The port stops counting this run before the object goes: a run
        // held while its program is being prepared ends once the program's
        // own run has begun, or when it is stopped. Any thread, once counts.
        void end();

    private:
        const QString m_wrapper;
        std::atomic<bool> m_ended{false};
    };

    bool isRunning(const QString &wrapperPath) const;
    // The same bundle, whichever path leads to it.
    static bool isSameWrapper(const QString &first, const QString &second);

signals:
    // The port's first run started, or its last run ended.
    void runningChanged(const QString &wrapperPath, bool running);

private:
    RunningPorts() = default;
    // The bundle's key: its canonical path while it exists.
    static QString keyOfWrapper(const QString &wrapperPath);
    // Returns the key counted.
    QString runStarted(const QString &wrapperPath);
    void runEnded(const QString &key);

    mutable QMutex m_mutex;
    QHash<QString, int> m_runs;
};
