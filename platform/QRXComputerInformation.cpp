#include "platform/QRXComputerInformation.h"

#include "platform/QRXVersion.h"

#include <QMutex>
#include <QSysInfo>

namespace {
QMutex overrideMutex;
QString versionOverride;
QString buildOverride;
}

QString QRXComputerInformation::macOsVersion()
{
    {
        QMutexLocker locker(&overrideMutex);
        if (!versionOverride.isEmpty())
            return versionOverride;
    }
#ifdef Q_OS_MACOS
    return QSysInfo::productVersion();
#else
    // No macOS here: answer the last release on which every feature the rules
    // gate by version still works (both the X11 and the Mac graphics drivers).
    return QStringLiteral("10.13.6");
#endif
}

QString QRXComputerInformation::macOsBuildVersion()
{
    {
        QMutexLocker locker(&overrideMutex);
        if (!versionOverride.isEmpty())
            return buildOverride;
    }
    return QSysInfo::kernelVersion();
}

bool QRXComputerInformation::isSystemMacOsEqualOrSuperiorTo(const QString &version)
{
    return QRXVersion::compareVersionString(macOsVersion(), version) != QRXVersion::FirstIsLower;
}

bool QRXComputerInformation::isComputerX11Compatible()
{
    return !isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.14"));
}

bool QRXComputerInformation::isComputerMacDriverCompatible()
{
    return isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.7.5"));
}

QString QRXComputerInformation::operatingSystemDescription()
{
    return QSysInfo::prettyProductName();
}

void QRXComputerInformation::setMacOsVersionForTesting(const QString &version, const QString &build)
{
    QMutexLocker locker(&overrideMutex);
    versionOverride = version;
    buildOverride = build;
}
