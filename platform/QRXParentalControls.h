#pragma once

#include <QString>

// The system's parental controls on launching applications.
class QRXParentalControls
{
public:
    // Linux has no per-application parental limits, so nothing is restricted.
    static bool isApplicationRestricted(const QString &bundlePath);
    // Whether the user is under parental controls at all, and whether they
    // limit the applications the user may open; never here.
    static bool isEnabled();
    static bool isAppRestrictionEnabled();
};
