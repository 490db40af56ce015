#include "platform/QRXParentalControls.h"

bool QRXParentalControls::isApplicationRestricted(const QString &bundlePath)
{
    Q_UNUSED(bundlePath);
    return false;
}
