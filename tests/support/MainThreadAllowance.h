#pragma once

#include "platform/MainThreadCheck.h"

// Lets test code fetch or run a child process on the main thread while it
// lives: a fixture's set-up that waits for its own server or tool is the
// test's business, not a window that stops answering. Never for the program.
class MainThreadAllowance
{
public:
    MainThreadAllowance() { MainThreadCheck::openAllowanceForTesting(); }
    ~MainThreadAllowance() { MainThreadCheck::closeAllowanceForTesting(); }
    MainThreadAllowance(const MainThreadAllowance &) = delete;
    MainThreadAllowance &operator=(const MainThreadAllowance &) = delete;
};
