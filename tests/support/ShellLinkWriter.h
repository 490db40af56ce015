#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes Windows shortcut files (".lnk") in the Shell Link Binary File
// Format as its published documentation lays it out: the 76-byte header with
// the shell link class id, optionally an item id list holding "My Computer",
// a LinkInfo with a fixed volume and the target as local base path, and the
// string data (description, relative path, working folder, arguments, icon)
// in UTF-16, each after its character count, which counts no terminating
// NUL. Only the pieces asked for are written.
class ShellLinkWriter
{
public:
    QString localBasePath;    // "C:\Program Files\Game\game.exe" (ANSI)
    QString name;             // the description: "Play the game"
    QString relativePath;     // "..\Game\game.exe"
    QString workingDirectory; // "C:\Program Files\Game"
    QString arguments;        // "-opengl"
    QString iconLocation;

    bool targetIDList = false;
    // One byte a character (the ANSI code page, here Latin-1) instead of UTF-16.
    bool ansiStrings = false;
    // Each string ends with a NUL its count includes, as Wine writes them.
    bool countsTerminatingNul = false;

    QByteArray bytes() const;

    // Arguments of the lengths that try a reader of counted strings: none,
    // short, a count on either side of 16 (with the NUL and without) and
    // long, with characters beyond ASCII but inside Latin-1.
    static QStringList argumentsOfTellingLengths();
};
