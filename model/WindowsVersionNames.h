#pragma once

#include <QString>

// The Windows versions an EXE can run as: the name a port description gives
// ("Windows XP") and the code Wine keeps as "Version" of an application's
// defaults ("winxp"). Nine pairs, no more.
class WindowsVersionNames
{
public:
    // Null for a name outside the table.
    static QString codeForName(const QString &name);
    // Empty for a code outside the table.
    static QString nameForCode(const QString &code);

    // The code of the Windows a prefix reports in "CurrentVersion" of its NT
    // key, matched by its beginning ("6.1" is "win2k8" for the product type
    // "ServerNT", else "win7"); a value that matches none comes back as it is.
    static QString codeForNTVersion(const QString &currentVersion, const QString &productType);
    // The code of a Windows 9x prefix's "VersionNumber"; null for another one.
    static QString codeForWindows9xVersion(const QString &versionNumber);
};
