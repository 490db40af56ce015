#pragma once

#include "platform/MainThreadCheck.h"
#include "platform/QRXTask.h"

// Lets test code fetch or run a child process on the main thread while it
// lives (on the thread that made it): a fixture's set-up that waits for its
// own server or tool is the test's business, not a window that stops
// answering. Never for the program.
class MainThreadAllowance
{
public:
    MainThreadAllowance() { MainThreadCheck::openAllowanceForTesting(); }
    ~MainThreadAllowance() { MainThreadCheck::closeAllowanceForTesting(); }
    MainThreadAllowance(const MainThreadAllowance &) = delete;

    // Runs a program the test itself needs (to make a fixture, to read what
    // the program wrote), inside an allowance of its own.
    static QRXTaskResult runTool(const QStringList &command, const QString &runPath = {},
                                 const QProcessEnvironment &environment = {})
    {
        const MainThreadAllowance allowance;
        return QRXTask::run(command, runPath, environment);
    }

    MainThreadAllowance &operator=(const MainThreadAllowance &) = delete;
};
