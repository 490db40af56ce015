#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// One of the wrapper's log files, written as it grows so that a log viewer
// can follow it while the run goes on. Optionally echoes what Wine prints to
// the launcher's standard output, where the caller of the launcher reads it.
class LauncherLog
{
public:
    enum OpenMode { Replace, Append };

    bool open(const QString &path, OpenMode mode);
    bool isOpen() const { return m_file.isOpen(); }
    void setEcho(bool echo) { m_echo = echo; }

    // A line of the launcher's own (never echoed).
    void note(const QString &line);
    // What the programs printed.
    void output(const QByteArray &bytes);

private:
    QFile m_file;
    bool m_echo = false;
};
