#include "model/NSPortDataLoader.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "model/ResolutionString.h"
#include "model/WindowsVersionNames.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXVersion.h"

namespace {

const QString kWineskinPrefix = QStringLiteral("Wineskin ");

// The version number of a "Wineskin 2.6.2 ..." text; null without the prefix.
QString wineskinVersionNumber(const QString &version)
{
    if (!version.startsWith(kWineskinPrefix))
        return {};
    const QString rest = QString(version).remove(kWineskinPrefix);
    return rest.section(QLatin1Char(' '), 0, 0);
}

}

bool NSPortDataLoader::isNewWineskinVersion(const QString &version)
{
    const QString number = wineskinVersionNumber(version);
    return !number.isNull() && QRXVersion::compareVersionString(number, QStringLiteral("2.6.2")) == QRXVersion::FirstIsHigher;
}

bool NSPortDataLoader::isOldWineskinVersion(const QString &version)
{
    const QString number = wineskinVersionNumber(version);
    return !number.isNull() && QRXVersion::compareVersionString(number, QStringLiteral("2.5")) == QRXVersion::FirstIsLower;
}

int NSPortDataLoader::portTypeForWrapper(const QString &givenPath)
{
    const auto manager = NSPortManager::managerForPortAtPath(givenPath);
    if (!manager)
        return PortKindUnknown;
    const QString path = manager->path();
    const QString version = manager->plistObjectForKey(QStringLiteral("CFBundleVersion")).toString();

    int kind = PortKindUnknown;
    if (QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path)))
        kind = isNewWineskinVersion(version) ? PortKindWineskinNew
             : isOldWineskinVersion(version) ? PortKindWineskinOld
                                             : PortKindWineskin;
    // The CrossOver markers win over the launcher, the later ones over the earlier.
    if (manager->plistObjectForKey(QStringLiteral("CXSkin Version")).isValid())
        kind = PortKindCXSkin;
    if (manager->plistObjectForKey(QStringLiteral("CXZ Version")).isValid())
        kind = PortKindCXZ;
    if (QRXFileManager::regularFileExistsAtPath(path + QStringLiteral("/Contents/MacOS/CXEx")))
        kind = PortKindOldCXEx;
    if (QRXFileManager::regularFileExistsAtPath(path + QStringLiteral("/Contents/MacOS/CXExLauncher")))
        kind = PortKindCXEx;
    return kind;
}

void NSPortDataLoader::getValuesFromResolutionString(const QString &resolutionString, bool withAutomaticAndFullscreen,
                                                     const ScreenValues &inBlock)
{
    const ResolutionString values = ResolutionString::parse(resolutionString, withAutomaticAndFullscreen);
    inBlock(values.automatic, values.fullscreen, values.virtualDesktop, values.resolution, values.depth, values.sleep);
}

void NSPortDataLoader::getValuesFromResolutionString(const QString &resolutionString, const ShortScreenValues &inBlock)
{
    const ResolutionString values = ResolutionString::parse(resolutionString, false);
    inBlock(values.virtualDesktop, values.resolution, values.depth, values.sleep);
}

void NSPortDataLoader::getValuesFromOriginalResolutionString(const QString &resolutionString, const ScreenValues &inBlock)
{
    getValuesFromResolutionString(resolutionString, true, inBlock);
}

QString NSPortDataLoader::windowsSystemNameFromSystemCode(const QString &code)
{
    return WindowsVersionNames::nameForCode(code);
}
