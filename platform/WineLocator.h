#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where this system's own Wine lives, for wrappers whose engine can't run here.
class WineLocator
{
public:
    // The 64-bit Wine loader: "wine64" on the PATH, else Debian's
    // /usr/lib/wine/wine64, else "wine" on the PATH; empty when there is none.
    static QString systemWine();
    // The wineserver that belongs to systemWine(); empty when there is none.
    static QString systemWineserver();

    // The environment to run Wine in a prefix: WINEPREFIX set, and the Mono
    // and Gecko installers that a new prefix would offer left out (after the
    // DLL overrides the base gives).
    static QProcessEnvironment environmentForPrefix(const QString &prefix,
                                                    const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment());

    // Adds DLL overrides ("name,name=mode;...") after those the environment
    // already gives, so that for a DLL named in both these win: Wine takes
    // the last one.
    static void addDllOverrides(QProcessEnvironment &environment, const QString &overrides);
    // Keeps Wine's menu builder from running: it would copy the Start Menu,
    // file types and icons of a prefix into the desktop's own menus, naming a
    // prefix that may go away.
    static void keepMenusOutOfTheDesktop(QProcessEnvironment &environment);
};
