#pragma once

#include <QString>

// Facts about the computer the program runs on.
class QRXComputerInformation
{
public:
    // The macOS version the system's rules are asked against. On a Mac it is
    // the running system's; elsewhere see the source.
    static QString macOsVersion();
    static QString macOsBuildVersion();
    static bool isSystemMacOsEqualOrSuperiorTo(const QString &version);

    // The graphics drivers a port can be offered on this system.
    static bool isComputerX11Compatible();
    static bool isComputerMacDriverCompatible();

    // The running OS in its own words ("Debian GNU/Linux 12 (bookworm)").
    static QString operatingSystemDescription();

    // Tests set a version and build to check the version rules; empty values
    // restore the real answer.
    static void setMacOsVersionForTesting(const QString &version, const QString &build = {});
};
