#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

class NSPortManager;

// Runs of one port's launcher: the launcher itself with arguments, a program
// inside the port, and an installer whose Desktop shortcuts become run paths.
// Every run blocks the calling thread until the launcher has ended.
class WrapperLauncherRun
{
public:
    explicit WrapperLauncherRun(NSPortManager &port) : m_port(port) {}
    WrapperLauncherRun(const WrapperLauncherRun &) = delete;
    WrapperLauncherRun &operator=(const WrapperLauncherRun &) = delete;

    // Runs the wrapper's launcher with the arguments and waits; its output, or
    // null without a path. Forcing the log runs in debug mode and answers the
    // Wine log when the launcher itself said (almost) nothing; null when the
    // debug switch couldn't be written on or back off.
    // It fails, without words, unless the launcher started and ended with
    // status 0; the output is kept either way.
    Outcome<QString> runWithArguments(const QStringList &arguments, bool forcingLogReturn);
    // Runs a program (a host path, or a Windows path of the port) inside the
    // port and waits. With flags (even empty ones) it goes through a batch file
    // on the C: drive; flags that could start a second command are refused.
    // Null when nothing ran; a batch file or a setting that couldn't be
    // written is told to the user and nothing is started. It fails, without
    // words, unless the program started and ended with status 0.
    Outcome<QString> runEXE(const QString &programPath, const std::optional<QString> &flags, bool forcingAutomaticWindows);
    // Runs an installer as runEXE does and answers the run paths of the
    // shortcuts the run left on the user's Desktop, without repetitions; those
    // shortcut files are deleted, even when the run failed. The run's output
    // is dropped; it fails as runEXE does. A host file that no drive of the
    // prefix reaches runs from a copy in the prefix's temporary folder.
    Outcome<QStringList> runEXEInstaller(const QString &programPath, const std::optional<QString> &flags,
                                         bool forcingAutomaticWindows);

    // The line of a batch launcher the wrapper's settings name: the program in
    // double quotes and the flags with cmd's operators escaped, joined by a
    // blank; nothing for a path or flags that would end the line, the quoting
    // or the command.
    static std::optional<QString> batchLauncherLine(const QString &windowsPath, const QString &flags);

private:
    NSPortManager &m_port;
};
