#pragma once

#include <QByteArray>
#include <QString>

// Writes Windows shortcut files (".lnk") in the Shell Link Binary File
// Format as its published documentation lays it out: the 76-byte header with
// the shell link class id, a LinkInfo with a fixed volume and the target as
// local base path, and the string data (relative path, working folder,
// arguments, icon) in UTF-16, each after its character count, which counts
// no terminating NUL. Only the pieces asked for are written.
class ShellLinkWriter
{
public:
    QString localBasePath;    // "C:\Program Files\Game\game.exe" (ANSI)
    QString relativePath;     // "..\Game\game.exe"
    QString workingDirectory; // "C:\Program Files\Game"
    QString arguments;        // "-opengl"
    QString iconLocation;

    QByteArray bytes() const;
};
