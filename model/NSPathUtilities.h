#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Paths inside a wrapper by its layout, and the mapping between Windows paths
// as a program inside the wrapper sees them and host paths on disk. Nothing is
// cached: every call looks at the disk again. A missing wrapper, prefix, drive
// or file gives a null string (or an empty list).
class NSPathUtilities
{
public:
    // The Wine prefix, ending in "/".
    static QString winePrefixForPortAtPath(const QString &wrapperPath);
    static QString wineskinLauncherBinForPortAtPath(const QString &wrapperPath);
    static QString wineskinAppBinaryForPortAtPath(const QString &wrapperPath);
    static QString wineskinFrameworkBinForPortAtPath(const QString &wrapperPath);
    static QString winetricksBinaryForPortAtPath(const QString &wrapperPath);
    static QString wineBundleBinFolderForPortAtPath(const QString &wrapperPath);
    static QString wineBundleShareFolderForPortAtPath(const QString &wrapperPath);
    static QString x11PreferencesPlistForPortAtPath(const QString &wrapperPath);
    static bool isNewWineskinWrapperUsingNewWinetricksLocation(const QString &wrapperPath);

    // The host folder of a drive, ending in "/".
    static QString getMacPathForWindowsDrive(QChar letter, const QString &wrapperPath);
    static QString getMacPathForWindowsPath(const QString &windowsPath, const QString &wrapperPath);
    // Never null: a path on no drive is "Z:" followed by the host path.
    static QString getWindowsPathForMacPath(const QString &macPath, const QString &wrapperPath);

    // The program part of a Windows command line ("C:/Game/game.exe" of
    // "\"C:\\Game\\game.exe\" -opengl"); never null.
    static QString getFileNameOfWindowsPath(const QString &commandLine);
    // The arguments part of a Windows command line; never null.
    static QString getFlagsOfWindowsPath(const QString &commandLine);

    // Case-insensitive match against a pattern whose "*" stand for any text
    // and whose "%ProgramFiles%" stands for "C:/*".
    static bool isPathCompatibleWithStruct(const QString &path, const QString &pattern);
    // The existing paths under the folder that match the pattern, one "/"
    // separated segment per folder level.
    static QStringList filesCompatibleWithStructure(const QString &pattern, const QString &folder);

    // The wrapper that holds the file, when there is one.
    static QString portPathOfExeFile(const QString &path);
};
