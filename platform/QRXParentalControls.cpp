#include "platform/QRXParentalControls.h"

bool QRXParentalControls::isApplicationRestricted(const QString &bundlePath)
{
    Q_UNUSED(bundlePath);
    return false;
}

bool QRXParentalControls::isEnabled()
{
    return false;
}

bool QRXParentalControls::isAppRestrictionEnabled()
{
    return false;
}
