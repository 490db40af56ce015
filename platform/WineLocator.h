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
    // and Gecko installers that a new prefix would offer left out.
    static QProcessEnvironment environmentForPrefix(const QString &prefix,
                                                    const QProcessEnvironment &base = QProcessEnvironment::systemEnvironment());
};
