#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// This user's running processes, read from /proc.
struct RunningProcess
{
    qint64 pid = 0;
    QString executable;   // the program file, when it can be read
    QStringList arguments; // the command line, argv[0] first
    QString winePrefix;   // WINEPREFIX of its environment, when set

    // The "ps ax" style line: the process number and the command line.
    QString line() const;
};

class RunningProcesses
{
public:
    static QList<RunningProcess> list();
    // Sends SIGKILL; a process that is already gone is ignored.
    static void kill(qint64 pid);
    // YES while one of this user's processes holds the file open, under
    // whatever name it has now.
    static bool isFileOpen(const QString &path);
};
