#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// How a child process ended, with everything it wrote (standard output and
// standard error, in the order written).
struct QRXTaskResult
{
    QString output;
    QString error; // why the process couldn't start
    int exitCode = -1;
    bool started = false;
    bool crashed = false;

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

// Child processes. The command is a list whose first element is the program;
// no shell ever sees it, so every element reaches the program as one argument.
// Every call waits for the process to end.
class QRXTask
{
public:
    static QString runCommand(const QStringList &command);
    static QString runCommand(const QStringList &command, const QString &runPath);
    static QString runProgram(const QString &program, const QStringList &flags);

    // The same with the exit status kept; `environment` replaces the inherited
    // one when it isn't empty.
    static QRXTaskResult run(const QStringList &command, const QString &runPath = {},
                             const QProcessEnvironment &environment = {});
};
