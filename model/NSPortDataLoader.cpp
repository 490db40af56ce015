#include "model/NSPortDataLoader.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWineskinPortData.h"
#include "model/PortKind.h"
#include "model/ResolutionString.h"
#include "model/WindowsVersionNames.h"
#include "model/WrapperAssociationCommand.h"
#include "model/WrapperDriveLinks.h"
#include "model/WrapperMenuScripts.h"
#include "model/WrapperQuitScript.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXVersion.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/NSImageOthers.h"
#include "platform/launcher/BatchLine.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

using namespace WrapperSettingsKeys;

namespace {

const QString kWineskinPrefix = QStringLiteral("Wineskin ");
const QString kDisabled = QStringLiteral("Disabled");
const QString kDefaultVersion = QStringLiteral("1.0");

const QString kNTVersionHeader = QStringLiteral("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]");
const QString kProductOptionsHeader = QStringLiteral("[System\\\\CurrentControlSet\\\\Control\\\\ProductOptions]");
const QString kWindowsVersionHeader = QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]");
const QString kProgramFilesVariable = QStringLiteral("%ProgramFiles%");

QString text(const QVariant &value)
{
    return NSWineskinPortData::stringWithObject(value);
}

// The registry reloaded from its file; null when the port has none or it
// can't be read.
NSWineRegistry *reloaded(NSWineRegistry *registry)
{
    return registry && registry->reloadContents() ? registry : nullptr;
}

QString sectionEntries(NSWineRegistry *registry, const QString &header)
{
    return registry ? registry->registryEntriesWithHeader(header) : QString();
}

QString withoutDoubleSlashes(QString path)
{
    while (path.contains(QStringLiteral("//")))
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

// The run path of a stored program (its path after "C:") and flags. The
// writer starts a program off drive C through a batch file at the top of
// drive C; such a launcher reads as what it starts, so that a description
// read back names the program and not a file only this wrapper has.
QString runPathOf(const QString &storedProgram, const QString &flags, const QString &wrapperPath)
{
    static const QRegularExpression launcherName(QStringLiteral("\\AC:/exec[^/]+\\.bat\\z"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString program = withoutDoubleSlashes(QStringLiteral("C:/") + storedProgram);
    QString programFlags = flags;
    if (launcherName.match(program).hasMatch()) {
        const QString file = NSPathUtilities::getMacPathForWindowsPath(program, wrapperPath);
        const auto line = file.isEmpty() ? std::nullopt : QRXFileManager::asciiTextAtPath(file);
        if (const auto started = line ? BatchLine::programAndFlags(*line) : std::nullopt) {
            program = started->first;
            programFlags = started->second;
        }
    }
    return QLatin1Char('"') + program + QStringLiteral("\" ") + programFlags;
}

QString placeholderRunPath()
{
    return QLatin1Char('"') + nothingExe + QStringLiteral("\" ");
}

// The run path an Info.plist names, by the keys of the wrapper's kind.
QString runPathOfPlist(const NSPortManager &port, int type)
{
    const bool crossOver = isCXPortType(type);
    const QString program = text(port.plistObjectForKey(crossOver ? crossOverCommandLine : programNameAndPath));
    if (program.isNull())
        return placeholderRunPath();
    const QString flags = text(port.plistObjectForKey(crossOver ? crossOverCommandLineFlags : programFlags));
    return runPathOf(program, flags.isNull() ? QStringLiteral("") : flags, port.mainPortPath());
}

QString versionOf(const NSPortManager &port)
{
    const QString version = text(port.plistObjectForKey(bundleShortVersion));
    return version.isEmpty() ? kDefaultVersion : version;
}

QByteArray framedPng(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    NSImageOthers::imageByFramingImageResizing(image, true).image.save(&buffer, "PNG");
    return bytes;
}

// Whether a Windows path, whose "*" stand for any part of a name, leads to
// something in the wrapper. Names are matched without regard to case, as on
// the Mac's disk and for Windows programs.
bool windowsPathPatternExists(const QString &pattern, const QString &wrapperPath)
{
    const QString path = QString(pattern).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.size() < 2 || path.at(1) != QLatin1Char(':') || !path.at(0).isLetter())
        return false;
    const QString drive = path.at(0) == QLatin1Char('Z') ? QStringLiteral("/")
                                                         : NSPathUtilities::getMacPathForWindowsDrive(path.at(0), wrapperPath);
    if (drive.isEmpty() || !QRXFileManager::directoryExistsAtPath(drive))
        return false;
    QString rest = path.mid(2);
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    return rest.isEmpty() || !NSPathUtilities::filesCompatibleWithStructure(rest, drive).isEmpty();
}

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

QString NSPortDataLoader::getMenubarItemFunctionFromFile(const QString &file, const QString &portPath)
{
    return WrapperMenuScripts::commandOfScript(
        QRXFileManager::asciiTextAtPath(portPath + menuScriptsFolder + QLatin1Char('/') + file));
}

QVariantList NSPortDataLoader::menubarForPortAtPath(const QString &path, int type)
{
    // Only the newest Wineskin wrappers run the scripts as their menus.
    const QString folder = path + menuScriptsFolder;
    if (type != PortKindWineskinNew || !QRXFileManager::directoryExistsAtPath(folder))
        return {};
    return WrapperMenuScripts::readMenuScripts(folder);
}

QVariantList NSPortDataLoader::drivesFromPort(const NSPortManager &port, int type)
{
    Q_UNUSED(type);
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(port.mainPortPath());
    if (prefix.isEmpty())
        return {};
    return WrapperDriveLinks::drivesOfPrefix(prefix, sectionEntries(reloaded(port.prefix().systemRegistry()), drivesHeader));
}

QString NSPortDataLoader::windowsVersionFromPort(const NSPortManager &port)
{
    // As loaded: the caller decides when the file is read again.
    const NSWineRegistry *registry = port.prefix().systemRegistry();
    if (!registry || registry->registryContents().isNull())
        return {};
    const QString current = registry->getStringValueForKey(QStringLiteral("CurrentVersion"), kNTVersionHeader);
    if (!current.isNull())
        return WindowsVersionNames::codeForNTVersion(
            current, registry->getStringValueForKey(QStringLiteral("ProductType"), kProductOptionsHeader));
    const QString number = registry->getStringValueForKey(QStringLiteral("VersionNumber"), kWindowsVersionHeader);
    if (!number.isNull())
        return WindowsVersionNames::codeForWindows9xVersion(number);
    return QStringLiteral("win31");
}

QVariantList NSPortDataLoader::supportedExtensionsFromPort(const NSPortManager &port)
{
    const QString associated = text(port.plistObjectForKey(associations));
    if (associated.isEmpty())
        return {};
    NSWineRegistry *registry = reloaded(port.prefix().systemRegistry());
    QStringList seen;
    QVariantList extensions;
    for (const QString &extension : associated.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (seen.contains(extension))
            continue;
        seen.append(extension);
        // The writer makes the command the section's default value, a quoted text.
        const QString value = NSWineRegistry::getStringValueForKeyFromRegistryEntries(
            QString(), sectionEntries(registry, extensionCommandHeader(extension)));
        if (value.isNull())
            continue;
        extensions.append(QVariantMap{{extensionName, extension},
                                      {extensionCommand, WrapperAssociationCommand::commandForRegistryText(value)}});
    }
    std::stable_sort(extensions.begin(), extensions.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(extensionName).toString() < b.toMap().value(extensionName).toString();
    });
    return extensions;
}

bool NSPortDataLoader::macDriverIsEnabledAtPort(const NSPortManager &port, const std::optional<NSWineskinEngine> &engine)
{
    if (engine && !engine->isCompatibleWithMacDriver())
        return false;
    NSWineRegistry *registry = reloaded(port.prefix().userRegistry());
    const QString driver = registry ? registry->getStringValueForKey(graphicsDriver, driversHeader) : QString();
    if (!driver.isNull())
        return driver == macGraphicsDriver;
    return engine && engine->isMacDriverDefaultGraphics();
}

bool NSPortDataLoader::decorateWindowIsEnabledAtPort(const NSPortManager &port)
{
    const QString entries = sectionEntries(reloaded(port.prefix().userRegistry()), x11DriverHeader);
    auto isOn = [&](const QString &key) {
        const QString value = NSWineRegistry::getStringValueForKeyFromRegistryEntries(key, entries);
        return !value.isNull() && value != QLatin1String("N");
    };
    return isOn(windowManaged) || isOn(windowDecorated);
}

bool NSPortDataLoader::direct3DBoostIsEnabledAtPort(const NSPortManager &port, const std::optional<NSWineskinEngine> &engine)
{
    if (!engine || !engine->isCompatibleWithCsmt())
        return false;
    const QString entries = sectionEntries(reloaded(port.prefix().userRegistry()), direct3DHeader);
    if (engine->csmtUsesNewRegistry())
        return NSWineRegistry::getValueForKeyFromRegistryEntries(csmtKey, entries) == csmtOn;
    return NSWineRegistry::getStringValueForKeyFromRegistryEntries(oldCsmtKey, entries) == oldCsmtOn;
}

std::optional<QStringList> NSPortDataLoader::installedWinetricksListAtPort(const QString &path)
{
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(path);
    if (prefix.isEmpty())
        return QStringList();
    const QString log = prefix + QStringLiteral("winetricks.log");
    if (!QRXFileManager::regularFileExistsAtPath(log))
        return QStringList();
    const auto contents = QRXFileManager::asciiTextAtPath(log);
    if (!contents)
        return std::nullopt;
    QStringList verbs;
    for (QString line : contents->split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Winetricks logs a verb again each time it is installed again.
        if (!line.isEmpty() && (verbs.isEmpty() || verbs.last() != line))
            verbs.append(line);
    }
    return verbs;
}

QVariantMap NSPortDataLoader::dictionaryByLoadingScreenOptionsForDictionary(QVariantMap &dictionary, const NSPortManager &port,
                                                                            int type)
{
    // CrossOver-derived wrappers follow the screen, always.
    if (isCXPortType(type)) {
        dictionary.insert(exeColours, ResolutionString::trueColours);
        dictionary.insert(exeAutomatic, true);
        dictionary.insert(exeFullscreen, false);
        dictionary.insert(exeVirtualDesktop, false);
        dictionary.insert(exeResolution, ResolutionString::currentResolution);
        return dictionary;
    }
    const ResolutionString screen = ResolutionString::parse(text(port.plistObjectForKey(resolution)), false);
    const QString colours = ResolutionString::coloursForDepth(screen.depth);
    if (!colours.isEmpty())
        dictionary.insert(exeColours, colours);
    if (NSWineskinPortData::boolWithObject(port.plistObjectForKey(useRandR))) {
        dictionary.insert(exeAutomatic, true);
        dictionary.insert(exeFullscreen, false);
        dictionary.insert(exeVirtualDesktop, false);
        dictionary.insert(exeResolution, ResolutionString::currentResolution);
        return dictionary;
    }
    dictionary.insert(exeAutomatic, false);
    dictionary.insert(exeFullscreen, NSWineskinPortData::boolWithObject(port.plistObjectForKey(fullscreen)));
    dictionary.insert(exeVirtualDesktop, screen.virtualDesktop);
    dictionary.insert(exeResolution, screen.virtualDesktop ? screen.resolution : ResolutionString::currentResolution);
    return dictionary;
}

QString NSPortDataLoader::getCompatibilityModeForFile(const QString &runPath, const NSPortManager &port, int type)
{
    Q_UNUSED(type);
    const QString fileName = NSPathUtilities::getFileNameOfWindowsPath(runPath).section(QLatin1Char('/'), -1);
    NSWineRegistry *registry = reloaded(port.prefix().userRegistry());
    if (fileName.isEmpty() || !registry)
        return kDisabled;
    const QString name = windowsSystemNameFromSystemCode(registry->getStringValueForKey(appVersion, appDefaultsHeader(fileName)));
    return name.isEmpty() ? kDisabled : name;
}

bool NSPortDataLoader::isImage(const QImage &image, const QImage &equalsToImage)
{
    if (image.isNull() || equalsToImage.isNull())
        return image.isNull() && equalsToImage.isNull();
    return framedPng(image) == framedPng(equalsToImage);
}

QImage NSPortDataLoader::getIconImageAtPort(const QString &path)
{
    const auto port = NSPortManager::managerForPortAtPath(path);
    const QString iconFile = port ? port->icon().iconFilePath() : QString();
    const QImage bundleIcon = iconFile.isEmpty() ? QImage() : QImage(iconFile);

    // The file manager shows a custom icon given to the wrapper, else its icon for an application.
    const QImage genericIcon = NSImageOthers::applicationGenericIcon();
    const QImage customIcon = QRXFileManager::customIconForPath(path);
    const QImage fileManagerIcon = customIcon.isNull() ? genericIcon : customIcon;
    const auto framed = [](const QImage &image) { return NSImageOthers::imageByFramingImageResizing(image, true).image; };

    if (bundleIcon.isNull())
        return framed(fileManagerIcon);
    if (!isImage(fileManagerIcon, bundleIcon) && !isImage(fileManagerIcon, genericIcon))
        return framed(fileManagerIcon);
    return bundleIcon;
}

QString NSPortDataLoader::getIcon64BaseAtPort(const QString &path)
{
    return NSImageOthers::base64EncodedStringOptimizingImage(getIconImageAtPort(path), false);
}

QString NSPortDataLoader::pathForMainExeAtPort(const NSPortManager &port, int type)
{
    return runPathOfPlist(port, type);
}

QString NSPortDataLoader::pathForCustomEXE(const NSPortManager &customExe, const QString &wrapperPath, int type)
{
    Q_UNUSED(wrapperPath);
    return runPathOfPlist(customExe, type);
}

std::optional<QVariantMap> NSPortDataLoader::customEXEAtPort(const NSPortManager &port, const QString &named, int type)
{
    if (!named.endsWith(QStringLiteral(".app")) || named.size() <= 4)
        return std::nullopt;
    const QString bundle = port.path() + QLatin1Char('/') + named;
    const auto customExe = NSPortManager::managerForCustomExeAtPath(bundle);
    if (!customExe || !customExe->plist())
        return std::nullopt;
    const QString path = pathForCustomEXE(*customExe, port.path(), type);
    QVariantMap exe{
        {exeMain, false},
        {exeName, named.chopped(4)},
        {exeVersion, versionOf(*customExe)},
        {exePath, path},
        {exeCompatibility, getCompatibilityModeForFile(path, port, type)},
        {exeFnToggle, NSWineskinPortData::boolWithObject(customExe->plistObjectForKey(fnToggleEnabled))},
    };
    const QString icon = getIcon64BaseAtPort(bundle);
    if (!icon.isEmpty())
        exe.insert(exeIcon, icon);
    return dictionaryByLoadingScreenOptionsForDictionary(exe, *customExe, type);
}

QVariantMap NSPortDataLoader::mainEXEAtPort(const NSPortManager &port, int type)
{
    // A wrapper without a name of its own is named like its bundle.
    QString name = text(port.plistObjectForKey(bundleName));
    if (name.isEmpty())
        name = QFileInfo(port.path()).completeBaseName();
    const QString path = pathForMainExeAtPort(port, type);
    QVariantMap exe{
        {exeMain, true},
        {exeName, name},
        {exeVersion, versionOf(port)},
        {exePath, path},
        {exeCompatibility, getCompatibilityModeForFile(path, port, type)},
        {exeFnToggle, NSWineskinPortData::boolWithObject(port.plistObjectForKey(fnToggleEnabled))},
    };
    // An icon that can't be made is left out, not given as an empty text.
    const QString icon = getIcon64BaseAtPort(port.path());
    if (!icon.isEmpty())
        exe.insert(exeIcon, icon);
    return dictionaryByLoadingScreenOptionsForDictionary(exe, port, type);
}

QVariantList NSPortDataLoader::mainExesAtPort(const NSPortManager &port, int type)
{
    QVariantList exes{mainEXEAtPort(port, type)};
    for (const QString &entry : QDir(port.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (const auto exe = customEXEAtPort(port, entry, type))
            exes.append(*exe);
    }
    return exes;
}

bool NSPortDataLoader::isCloseNicelyEnabledAtPort(const NSPortManager &port, int type)
{
    if (type == PortKindWineskinOld)
        return NSWineskinPortData::boolWithObject(port.x11PlistObjectForKey(x11NoQuitAlert));
    const auto script = QRXFileManager::asciiTextAtPath(port.path() + quitScript);
    return script && WrapperQuitScript::closesNicely(*script);
}

bool NSPortDataLoader::shouldRemoveVideoCardDetailsFromDirect3dOverride(const QString &entries)
{
    const QString device = NSWineRegistry::getValueForKeyFromRegistryEntries(videoDeviceID, entries);
    const QString vendor = NSWineRegistry::getValueForKeyFromRegistryEntries(videoVendorID, entries);
    if (device.isNull() && vendor.isNull())
        return false;
    auto registryId = [](const QString &id) { return QStringLiteral("dword:0000") + id.mid(2); };
    for (const QRXVideoCard &card : QRXVideoCardManager::videoCards()) {
        if (card.deviceID().isNull() || card.vendorID().isNull() || !card.hasRealVendorID())
            continue;
        // Written for this computer: they go without a word.
        if (device.compare(registryId(card.deviceID()), Qt::CaseInsensitive) == 0
            && vendor.compare(registryId(card.vendorID()), Qt::CaseInsensitive) == 0)
            return true;
    }
    const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setAlertType(AlertTypeWarning);
        alert.setMessageText(MGLocalized("Video card IDs"));
        alert.setInformativeText(MGLocalized("That port contains the device and vendor IDs of a video card which doesn't match with yours. If they aren't needed to make that port work, you should remove them before exporting to avoid bugs when installing it in other computers."));
        alert.addButtonWithTitle(MGLocalized("Remove IDs"));
        alert.addButtonWithTitle(MGLocalized("Keep IDs"));
    });
    return answer == ModalResponseFirstButton;
}

QStringList NSPortDataLoader::mainOverridesAtPort(const NSPortManager &port, bool removingVideoCardDetails)
{
    NSWineRegistry *registry = reloaded(port.prefix().userRegistry());
    if (!registry)
        return {};
    QStringList overrides = registry->registriesWhichHeaderMatchesWithGramar(appDllOverridesPattern);
    for (const QString &header : {dllOverridesHeader, openGLHeader})
        overrides.append(header + QLatin1Char('\n') + registry->registryEntriesWithHeader(header));

    QString direct3D = registry->registryEntriesWithHeader(direct3DHeader);
    if (removingVideoCardDetails) {
        // Removing a value by one of the format's own names is never refused.
        auto remove = [&direct3D](const QString &key) {
            [[maybe_unused]] const bool removed = NSWineRegistry::setValueForKeyAtRegistryEntries(QString(), key, direct3D);
            Q_ASSERT(removed);
        };
        remove(videoMemorySize);
        if (shouldRemoveVideoCardDetailsFromDirect3dOverride(direct3D)) {
            remove(videoDeviceID);
            remove(videoVendorID);
        }
    }
    // A value taken off the end leaves its line break behind.
    while (direct3D.endsWith(QLatin1Char('\n')))
        direct3D.chop(1);
    overrides.append(direct3DHeader + QLatin1Char('\n') + direct3D);
    return overrides;
}

bool NSPortDataLoader::isDRMInstalledAtPath(const QString &pattern, const NSPortManager &port)
{
    if (pattern.isEmpty())
        return false;
    QStringList candidates{pattern};
    if (pattern.contains(kProgramFilesVariable)) {
        candidates = {QString(pattern).replace(kProgramFilesVariable, port.prefix().programFilesPathFor64bitsApplication(false)),
                      QString(pattern).replace(kProgramFilesVariable, port.prefix().programFilesPathFor64bitsApplication(true))};
    }
    return std::any_of(candidates.cbegin(), candidates.cend(),
                       [&](const QString &candidate) { return windowsPathPatternExists(candidate, port.mainPortPath()); });
}
