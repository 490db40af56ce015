#pragma once

#include <QString>

// Writes a report of the crash when the program ends on a fatal signal
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT): "Marrowgate_<time>.crash" in
// the crash reports folder, read at the next start. A crashed process may
// hold any lock, the allocator's among them, so everything the handler needs
// is made when it is installed and the handler itself only formats into a
// fixed buffer and makes system calls; then the signal's default action ends
// the program as it would have without it.
class CrashHandler
{
public:
    // The lines of a report, each marker followed by its text up to the line's end.
    static constexpr const char *versionMarker = "Version: ";
    static constexpr const char *crashedThreadMarker = "Crashed Thread: ";
    static constexpr const char *exceptionTypeMarker = "Exception Type: ";
    static constexpr const char *exceptionCodesMarker = "Exception Codes: ";
    // The backtrace of the crashed thread follows this line, a frame a line,
    // up to an empty line.
    static constexpr const char *backtraceMarker = "Backtrace:";

    // The names of reports begin with this: the program's name and "_".
    static QString reportNamePrefix();
    static QString reportNameSuffix() { return QStringLiteral(".crash"); }

    // Makes and opens the folder and installs the handlers; NO when the
    // folder can't be opened (the handlers are then not installed). Once
    // installed, a later call changes nothing and answers YES. The handler
    // runs on a stack of its own on the installing thread, so a stack
    // overflow there is reported too; on other threads it ends the program
    // without a report.
    static bool install(const QString &reportsFolder);
    static bool isInstalled();
};
