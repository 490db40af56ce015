#pragma once

#include <QString>

// Wrapper paths by kind and the mapping between Windows and host paths.
class NSPathUtilities
{
public:
    // The program part of a Windows command line ("C:/Game/game.exe" of
    // "\"C:\\Game\\game.exe\" -opengl"); never null.
    static QString getFileNameOfWindowsPath(const QString &commandLine);
    // The arguments part of a Windows command line; never null.
    static QString getFlagsOfWindowsPath(const QString &commandLine);
};
