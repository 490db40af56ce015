#pragma once

#include <QString>

// Turns what a user or an installer points at inside a wrapper (a Windows
// shortcut ".lnk", a menu entry ".desktop", an Internet shortcut ".url", a
// CD's "autorun.inf", a folder or a program) into a run path: the Windows
// path of the program in double quotes, a blank and its arguments. A
// shortcut's target is found with text heuristics; its arguments by the
// shell link's own layout (ShellLinkStrings), and by heuristics only in a
// text that isn't a shell link. Whatever a file holds, they end, stay
// inside the text and at worst find nothing.
class NSExeSelection
{
public:
    static QString selectAsMainExe(const QString &path, const QString &wrapperPath);
    // The autorun target of a folder holding an "autorun.inf", else the
    // Windows path of the path itself.
    static QString pathByUpdatingPath(const QString &path, const QString &wrapperPath);

    // The host path of the program an autorun file opens; null when none.
    static QString getAutorunPathFromFile(const QString &autorunFile);
    // The same as a Windows path of the wrapper.
    static QString getAutorunPathFromFile(const QString &autorunFile, const QString &wrapperPath);

    // The Windows path of the wrapper's (32-bit) Steam client.
    static QString getSteamExePathForPort(const QString &wrapperPath);
    // "-applaunch <game>" for a text holding steam://rungameid/<game>; else empty.
    static QString getURLFlagsFromSteamFileContents(const QString &text);

    // The target of a shortcut's text, for the type ".EXE" or ".BAT"; empty
    // when none is found. Each attempt gives null when it finds nothing.
    static QString getLNKPathFromFileContents(const QString &text, const QString &type);
    static QString getLNKPathFromString(const QString &text, const QString &type);
    // The arguments a shortcut gives the program at the Windows path; empty
    // when none are found or there is no program. Each heuristic attempt
    // gives null when it finds nothing.
    static QString getLNKFlagsFromFileContents(const QString &text, const QString &windowsPath);
    static QString getLNKFlagsFromString(const QString &text, const QString &folder);
    static QString getLNKFlagsFromRareString(const QString &text, const QString &windowsPath);
    // The drive letter of a shortcut's target; "C" when there's no telling.
    static QString getLNKDriveFromString(const QString &text);

    // The host path of the Windows shortcut a menu entry runs, when that file
    // is there; null otherwise.
    static QString getLNKFileFromDESKTOPFileContents(const QString &text, const QString &wrapperPath);
    // The program (Windows path, "/" separated) a menu entry runs; null when
    // it runs none.
    static QString getEXEFileFromDESKTOPFileContents(const QString &text);
    static QString getDESKTOPPathFromFileContents(const QString &text, const QString &wrapperPath);
    static QString getDESKTOPFlagsFromFileContents(const QString &text, const QString &windowsPath, const QString &wrapperPath);

    // The largest shortcut file read; a bigger one is no shortcut.
    static constexpr qint64 maximumShortcutFileSize = 16 * 1024 * 1024;
};
