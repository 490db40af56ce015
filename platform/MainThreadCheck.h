#pragma once

// Guards the functions that wait (HTTP and FTP transfers, child processes)
// against being called on the thread that runs a window's event loop, where
// every second they wait is a second the windows don't answer. Active in
// debug builds (the sanitizer build is one) and silent in the others. A
// call on the main thread of a program with windows is logged with the
// caller's stack, or ends the program when MG_MAIN_THREAD_CHECK=fatal; a
// command-line program (the launcher, a plain QCoreApplication) is not
// checked, its main thread has no window to keep answering.
class MainThreadCheck
{
public:
    // `function` names the guarded function in the message.
    static void assertNotOnMainThread(const char *function);

    // Whether the calling thread runs the event loop of a program with windows.
    static bool isMainThread();

    // While more allowances are open than closed on the calling thread, its
    // calls pass: for test code that fetches or runs a program in its own set-up,
    // never for the program. See tests/support/MainThreadAllowance.h.
    static void openAllowanceForTesting();
    static void closeAllowanceForTesting();
};
