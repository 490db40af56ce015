#pragma once

#include <QString>

// The system's parental controls on launching applications.
class QRXParentalControls
{
public:
    // Linux has no per-application parental limits, so nothing is restricted.
    static bool isApplicationRestricted(const QString &bundlePath);
};
