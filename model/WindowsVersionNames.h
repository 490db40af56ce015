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
};
