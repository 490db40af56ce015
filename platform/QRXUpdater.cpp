#include "platform/QRXUpdater.h"

#include "platform/Localization.h"
#include "platform/QRXAlert.h"

QRXUpdater &QRXUpdater::sharedUpdater()
{
    static QRXUpdater updater;
    return updater;
}

bool QRXUpdater::checksAutomatically() const
{
    return false;
}

bool QRXUpdater::automaticallyChecksForUpdates() const
{
    return m_automaticChecks;
}

void QRXUpdater::setAutomaticallyChecksForUpdates(bool automatic)
{
    m_automaticChecks = automatic;
}

void QRXUpdater::checkForUpdates()
{
    QRXAlert::showAlertOfType(AlertTypeInformation,
                              MGLocalized("Marrowgate is updated by your system's package manager. Update it there to "
                                          "get the newest version."));
}
