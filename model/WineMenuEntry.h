#pragma once

#include <QString>
#include <QStringList>

// The command of a desktop entry (".desktop" file) as Wine's menu builder
// writes it: `Exec=env WINEPREFIX="..." wine <program> <arguments>`.
class WineMenuEntry
{
public:
    // The words of the entry's first Exec key, unescaped and unquoted as
    // freedesktop desktop files are read; empty without one, or when its
    // quoting is broken.
    static QStringList execWords(const QString &desktopFileText);
    // What the entry has Wine run: the words after "env", its NAME=value
    // settings and the Wine loader (a program whose name begins with "wine").
    // Empty when the command isn't Wine's.
    static QStringList wineCommand(const QString &desktopFileText);
};
