#include "platform/AppInfo.h"

#include <QCoreApplication>

QString AppInfo::applicationName()
{
    return QStringLiteral("Marrowgate");
}

QString AppInfo::version()
{
    return QStringLiteral(MG_VERSION);
}

QString AppInfo::bundleIdentifier()
{
    return QStringLiteral("org.marrowgate.Marrowgate");
}

QString AppInfo::resourcesFolder()
{
    return QStringLiteral(MG_RESOURCES_DIR);
}

bool AppInfo::isAppTranslocationActive()
{
    return false;
}

QString AppInfo::originalBundlePath()
{
    return QCoreApplication::applicationDirPath();
}

bool AppInfo::disableAppTranslocation()
{
    return true;
}
