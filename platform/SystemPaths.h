#pragma once

#include <QString>

// The one place that knows where the folders the program uses live on this OS.
// On Linux the macOS folders map onto the XDG base directories; HOME and the
// XDG_* variables are read on every call so that tests can point them elsewhere.
class SystemPaths
{
public:
    static QString homeFolder();

    // ~/Library/Application Support/<name>
    static QString applicationSupportFolder(const QString &name);
    // ~/Library/Caches/<name>
    static QString cachesFolder(const QString &name);
    // ~/Applications
    static QString applicationsFolder();
    // A folder directly in the home folder, such as the games folder.
    static QString homeSubfolder(const QString &name);
    // The games folder: "/Applications/Games.localized" on a Mac; a plain
    // "Games" folder in ~/Applications here, where folder names aren't localized.
    static QString gamesFolder();
    // Whether the file manager shows a folder's ".localized" names and custom icons.
    static bool foldersHaveLocalizedNamesAndIcons();
    // Where winetricks caches its downloads (~/.cache/winetricks).
    static QString winetricksCacheFolder();
    // Where the user defaults are kept.
    static QString userDefaultsFile();
    // The per-user temporary folder.
    static QString temporaryFolder();
    // Whether the path lies on removable media: "/Volumes/" on a Mac; the
    // mount points under /media and /run/media here.
    static bool isOnRemovableMedia(const QString &path);
    // Whether a name that came from outside (a description, a listing, the
    // user) is one file name that stays in the folder it is joined to: not
    // empty, no "/", "\" or NUL, no "..", and not hidden (no leading ".").
    static bool isSingleFileName(const QString &name);

    // The user's Desktop folder, where Windows installers run by Wine leave
    // their shortcuts. On a Mac ~/Desktop. Here the folder Wine links a
    // prefix's Desktop to: the XDG desktop folder named in "user-dirs.dirs"
    // (as `xdg-user-dir DESKTOP` answers it) when it exists, else ~/Desktop
    // when it exists, else the home folder.
    static QString desktopFolder();
    // The user's Downloads folder (~/Downloads on a Mac; the XDG download
    // folder here), without a trailing "/".
    static QString downloadsFolder();
    // The user's videos folder (~/Movies on a Mac; the XDG videos folder
    // here, ~/Videos when none is named), without a trailing "/".
    static QString moviesFolder();
    // The desktop folder named in the text of a "user-dirs.dirs" file, with
    // $HOME expanded; null when the text names none.
    static QString xdgDesktopFolderInUserDirs(const QString &userDirsText, const QString &home);

    static QString dataHome();
    static QString cacheHome();
    static QString configHome();
    // $XDG_STATE_HOME (default ~/.local/state); ~/Library/Logs on a Mac.
    static QString stateHome();
    // Where the program's crash reports are written and looked for:
    // ~/Library/Logs/DiagnosticReports on a Mac, "CrashReports" in the
    // program's state folder here.
    static QString crashReportsFolder();
};
