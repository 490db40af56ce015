#pragma once

#include <QString>

// Dotted versions compared numerically, component by component ("10.9" is
// below "10.10"); a missing component counts as 0, so "10.9" equals "10.9.0".
class QRXVersion
{
public:
    enum Comparison { FirstIsHigher = 0, FirstIsLower = 1, Equal = 2 };

    static int compareVersionString(const QString &first, const QString &second);
};
