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
#ifdef Q_OS_MACOS
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources");
#else
    // Built into the program: no folder has to travel with it.
    return QStringLiteral(":/Resources");
#endif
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
