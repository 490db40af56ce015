#include "model/NSWineskinPortDataWriter.h"

#include "model/MGMutableArrayWrapperMenu.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWineskinPortData.h"
#include "model/ResolutionString.h"
#include "model/WindowsVersionNames.h"
#include "model/WrapperAssociationCommand.h"
#include "model/WrapperDriveLinks.h"
#include "model/WrapperInputCheck.h"
#include "model/WrapperLauncherRun.h"
#include "model/WrapperMenuScripts.h"
#include "model/WrapperQuitScript.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/QRXJson.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXString.h"
#include "platform/RegisteredHook.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "model/ModelServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QUuid>

#include <limits>
#include <memory>

using namespace WrapperSettingsKeys;

namespace {

const int kMinimumVideoMemory = 64;
// Wine reads the size as a C int of megabytes: anything larger it can't take.
const qint64 kMaximumVideoMemory = std::numeric_limits<int>::max();

const QString kBannerName = QStringLiteral("WineskinBanner.jpg");
const QString kSettingsApplication = QStringLiteral("Wineskin");
const QString kBrowserCommand = QStringLiteral("C:\\windows\\system32\\winebrowser.exe \"%1\"");

RegisteredHook<void(const QString &message)> videoCardFollowUp{"NSWineskinPortDataWriter::setVideoCardFollowUp"};

void followUpVideoCardProblem(const QString &message)
{
    if (const auto followUp = videoCardFollowUp.get())
        (*followUp)(message);
}

void addMessage(QString *message, const QString &line)
{
    if (!message)
        return;
    if (!message->isEmpty())
        message->append(QLatin1Char('\n'));
    message->append(line);
}

void addMessages(QString *message, const QStringList &lines)
{
    for (const QString &line : lines)
        addMessage(message, line);
}

QString stringValue(const QVariantMap &record, const QString &key)
{
    return NSWineskinPortData::stringWithObject(record.value(key));
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reload, edit, write back; false when the registry is missing or unreadable,
// when the edit is refused (nothing is written then), or when the write fails.
bool editRegistry(NSWineRegistry *registry, const std::function<bool(NSWineRegistry &)> &edit)
{
    if (!registry || !registry->reloadContents())
        return false;
    return edit(*registry) && registry->synchronize();
}

// A setting written into the wrapper's registry; the user is told when it
// couldn't be.
bool noteRegistryWrite(bool written, const QString &what, QString *message)
{
    if (!written)
        addMessage(message, MGLocalized("%1 couldn't be written into the wrapper's registry.").arg(what));
    return written;
}

QString readAsciiFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

bool makeEmptyFile(const QString &path)
{
    return !path.isEmpty() && AtomicFile::writeData(path, QByteArray()).ok();
}

// False only when an icon was given and couldn't be written; an icon that
// isn't an image, or a bundle that names no icon file, leaves the icon alone.
bool setIconOfExe(NSPortManager &port, const QVariantMap &exe, QString *message)
{
    const QVariant icon = exe.value(exeIcon);
    QImage image;
    if (icon.typeId() == QMetaType::QString)
        image = QImage::fromData(QByteArray::fromBase64(icon.toString().toLatin1()));
    else if (icon.typeId() == QMetaType::QImage)
        image = icon.value<QImage>();
    if (image.isNull() || port.icon().iconFilePath().isEmpty() || port.icon().setIconWithImage(image))
        return true;
    addMessage(message, MGLocalized("The icon of \"%1\" couldn't be written.").arg(stringValue(exe, exeName)));
    return false;
}

// What the main EXE and a custom EXE have in common: version, icon, program
// and screen options. False when something of it couldn't be written.
bool setExeSettings(NSPortManager &port, const QVariantMap &exe, bool allowNothingExe, QString *message)
{
    const QVariant version = exe.value(exeVersion);
    port.setPlistObject(version.isValid() && !version.isNull() ? QVariant(version.toString()) : QVariant(),
                        bundleShortVersion);
    const bool icon = setIconOfExe(port, exe, message);
    const bool data = NSWineskinPortDataWriter::setMainExeDataAtPort(port, exe, allowNothingExe, message);
    NSWineskinPortDataWriter::setScreenOptionsAtPort(port, exe);
    return icon && data;
}

bool notePlistWrite(bool written, const QString &bundlePath, QString *message)
{
    if (!written)
        addMessage(message, MGLocalized("The settings of \"%1\" couldn't be written.").arg(bundlePath));
    return written;
}

// The name of an EXE that becomes a file or bundle name; null, with the
// reason told, when it can't be one.
QString exeFileName(const QVariantMap &exe, QString *message)
{
    const QString name = stringValue(exe, exeName);
    if (!WrapperInputCheck::isSafeFileName(name)) {
        addMessage(message, MGLocalized("The EXE \"%1\" wasn't set up: its name can't be used as a file name inside the wrapper.").arg(name));
        return {};
    }
    return name;
}

std::optional<QString> programChosenInOpenPanel(const QVariantMap &exe, const QString &wrapperPath)
{
    QRXFilePanelRequest panel;
    panel.title = MGLocalized("Select the EXE of %1").arg(stringValue(exe, exeName));
    panel.allowsMultipleSelection = false;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.treatsPackagesAsDirectories = true;
    panel.allowedFileTypes = {QStringLiteral("exe"), QStringLiteral("EXE"), QStringLiteral("bat"),
                              QStringLiteral("BAT"), QStringLiteral("msi"), QStringLiteral("MSI")};
    panel.directory = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), wrapperPath);
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (chosen.isEmpty())
        return std::nullopt;
    return NSPathUtilities::getWindowsPathForMacPath(chosen.first(), wrapperPath);
}

// Flags that a dependency's program needs, put in front of the given ones.
QString flagsWithDependencyFlags(const QString &program, QString flags)
{
    for (const QVariant &recordValue : ModelServices::dependencyRecords()) {
        const QVariantMap record = recordValue.toMap();
        const QString pattern = stringValue(record, QStringLiteral("runnable-path"));
        if (pattern.isEmpty() || !NSPathUtilities::isPathCompatibleWithStruct(program, pattern))
            continue;
        for (const QVariant &flag : record.value(QStringLiteral("runnable-path-flags")).toList()) {
            if (flag.typeId() == QMetaType::QString && !flags.toLower().contains(flag.toString()))
                flags = flag.toString() + QLatin1Char(' ') + flags;
        }
    }
    return flags;
}

// A program off drive C runs through a batch file at the top of drive C.
// False when the batch file couldn't be written; the settings then stay as
// they were, so that the wrapper never names a launcher that isn't there.
bool setBatchLauncher(NSPortManager &port, const QVariantMap &exe, const QString &program, const QString &flags,
                      QString *message)
{
    const QString name = exeFileName(exe, message);
    if (name.isNull())
        return true;
    const QString launcher = QStringLiteral("/exec%1.bat").arg(name);
    const QString file = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:") + launcher, port.mainPortPath());
    const auto line = WrapperLauncherRun::batchLauncherLine(program, flags);
    if (!line) {
        addMessage(message, MGLocalized("The EXE \"%1\" wasn't set up: its path or flags would make the batch file run something else.").arg(name));
        return true;
    }
    // The port's own words say what failed; the file's reason adds nothing the user can act on.
    if (file.isEmpty() || !AtomicFile::writeAsciiText(file, *line).ok()) {
        addMessage(message, MGLocalized("The EXE \"%1\" wasn't set up: its batch file couldn't be written on drive C.").arg(name));
        return false;
    }
    port.setPlistObject(1, useStartExe);
    port.setPlistObject(launcher, programNameAndPath);
    return true;
}

bool setCompatibility(NSPortManager &port, const QVariantMap &exe, const QString &program, QString *message)
{
    const QString code = NSWineskinPortDataWriter::windowsSystemCodeFromSystemName(stringValue(exe, exeCompatibility));
    if (code.isNull())
        return true;
    const QString fileName = program.section(QLatin1Char('/'), -1);
    // The file name becomes a registry key: nothing in it may end the header.
    if (fileName.isEmpty() || !WrapperInputCheck::isPrintableAscii(fileName) || fileName.contains(QLatin1Char('['))
        || fileName.contains(QLatin1Char(']')) || fileName.contains(QLatin1Char('"'))) {
        addMessage(message, MGLocalized("The Windows version of \"%1\" wasn't set: its file name can't be a registry key.").arg(fileName));
        return true;
    }
    const bool written = editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        return registry.setValue(quoted(code), appVersion, appDefaultsHeader(fileName));
    });
    return noteRegistryWrite(written, MGLocalized("The Windows version of \"%1\"").arg(fileName), message);
}

bool isUnsafeExtension(const QString &extension)
{
    const QString lower = extension.toLower();
    return lower == QLatin1String("sh") || lower == QLatin1String("dmg");
}

bool saveExtension(const QString &extension, const QString &command, NSPortManager &port)
{
    return editRegistry(port.prefix().systemRegistry(), [&](NSWineRegistry &registry) {
        registry.deleteRegistryWithHeader(extensionHeader(extension));
        registry.deleteRegistryWithHeader(extensionCommandHeader(extension));
        return registry.addRegistry(extensionHeader(extension) + QStringLiteral("\n@=\"%1file\"\n\n").arg(extension))
            && registry.addRegistry(extensionCommandHeader(extension) + QStringLiteral("\n@=\"%1\"\n\n").arg(WrapperAssociationCommand::registryTextForCommand(command)));
    });
}

// Asks for the video memory until a usable size or Cancel.
std::optional<qint64> askedVideoMemorySize(const std::optional<QRXVideoCard> &card)
{
    const QString cardName = card ? card->name() : QString();
    const QString message = QStringList{
        MGLocalized("Your video memory size couldn't be detected. This is a very rare problem, but it can be solved easily. Just type your video memory size in the field below in Megabytes (eg. 2048)."),
        MGLocalized("Your video memory size is used to optimize the port, by letting it know how much video memory size it can use. A value inferior to the real one will likely make your port have a worse performance. A value superior to the real one may lead to bugs and glitches in the application."),
        cardName.isEmpty()
            ? MGLocalized("If you are not sure of the value, you can search your computer's video memory size on Google. Your video card couldn't be detected.")
            : MGLocalized("If you are not sure of the value, you can search the video memory size on Google. Your video card name is \"%1\".").arg(cardName),
        MGLocalized("You can also Cancel, but if you are trying to port a game, there is a high chance it isn't going to work. The minimum value is %1.").arg(kMinimumVideoMemory),
    }.join(QStringLiteral("\n\n"));
    QString refusal;
    QString typed = QStringLiteral("");
    for (;;) {
        const QString answer = QRXAlert::inputDialogWithTitle(MGLocalized("Invalid video memory size"),
                                                              refusal.isEmpty() ? message : refusal + QStringLiteral("\n\n") + message, typed);
        if (answer.isNull())
            return std::nullopt;
        const qint64 size = QRXString::integerValue(answer);
        if (size > kMaximumVideoMemory) {
            // Asked again with the answer still there, to be corrected.
            refusal = MGLocalized("\"%1\" is more video memory than Wine can use. The maximum value is %2.")
                          .arg(answer.trimmed())
                          .arg(kMaximumVideoMemory);
            typed = answer;
            continue;
        }
        if (size >= kMinimumVideoMemory)
            return size;
        refusal.clear();
        typed = QStringLiteral("");
    }
}

bool writeVideoMemorySize(NSPortManager &port, qint64 size)
{
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        return registry.setValue(quoted(QString::number(size)), videoMemorySize, direct3DHeader);
    });
}

}

void NSWineskinPortDataWriter::setVideoCardFollowUp(VideoCardFollowUp followUp)
{
    videoCardFollowUp.set(std::move(followUp));
}

bool NSWineskinPortDataWriter::saveUserOverrides(const QVariantList &overrides, NSPortManager &port)
{
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        for (const QVariant &element : overrides) {
            if (element.typeId() != QMetaType::QString)
                continue;
            const QString section = element.toString();
            const qsizetype open = section.indexOf(QLatin1Char('['));
            const qsizetype close = open < 0 ? -1 : section.indexOf(QLatin1Char(']'), open + 1);
            if (close <= open + 1)
                continue;
            registry.deleteRegistryWithHeader(section.mid(open, close - open + 1));
            if (!registry.addRegistry(section))
                return false;
        }
        return true;
    });
}

bool NSWineskinPortDataWriter::setVideoCardMemorySizeAtPort(NSPortManager &port, const std::optional<QRXVideoCard> &videoCard)
{
    NSWineRegistry *registry = port.prefix().userRegistry();
    const bool hadValue = registry && registry->reloadContents()
        && !registry->getStringValueForKey(videoMemorySize, direct3DHeader).isNull();
    std::optional<QRXVideoCard> card = videoCard;
    if (!card) {
        if (hadValue)
            return true;
        card = QRXVideoCardManager::bestVideoCard();
    }
    const QVariant memory = card ? card->memorySizeInMegabytes() : QVariant();
    const qint64 size = memory.isValid() ? memory.toLongLong() : -1;
    if (card && card->type() == QLatin1String("VirtualBox") && size < kMinimumVideoMemory)
        return false;
    if (size >= kMinimumVideoMemory)
        return writeVideoMemorySize(port, size);

    ModelServices::reportVideoCardProblem(ModelServices::VideoCardProblem::MemorySize, card);
    if (hadValue)
        return true;
    // The user's answer holds for this computer: the next port that can't
    // know the size takes it without asking again.
    const qint64 remembered = UserDefaults::integerForKey(UserDefaultsKeys::typedVideoMemorySize, 0);
    if (remembered >= kMinimumVideoMemory && remembered <= kMaximumVideoMemory)
        return writeVideoMemorySize(port, remembered);
    followUpVideoCardProblem(MGLocalized("Your video memory size couldn't be detected."));
    const auto asked = askedVideoMemorySize(card);
    if (!asked)
        return false;
    UserDefaults::setObject(*asked, UserDefaultsKeys::typedVideoMemorySize);
    return writeVideoMemorySize(port, *asked);
}

bool NSWineskinPortDataWriter::setVideoCardVendorAndModelAtPort(NSPortManager &port, const QRXVideoCard &videoCard)
{
    const QString device = videoCard.deviceID();
    const QString vendor = videoCard.vendorID();
    if (device.isNull() || vendor.isNull()) {
        if (device.isNull() && vendor.isNull())
            ModelServices::reportVideoCardProblem(ModelServices::VideoCardProblem::VendorAndDeviceID, videoCard);
        else if (device.isNull())
            ModelServices::reportVideoCardProblem(ModelServices::VideoCardProblem::DeviceID, videoCard);
        else
            ModelServices::reportVideoCardProblem(ModelServices::VideoCardProblem::VendorID, videoCard);
        followUpVideoCardProblem(MGLocalized("Your video card vendor and/or device ID could not be detected."));
        return false;
    }
    if (!videoCard.hasRealVendorID())
        return false;
    const QVariantMap ids{{videoDeviceID, QStringLiteral("dword:0000") + device.mid(2)},
                          {videoVendorID, QStringLiteral("dword:0000") + vendor.mid(2)}};
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        const QString entries = registry.registryEntriesWithHeader(direct3DHeader);
        // Ids already there were chosen for this port: they stay.
        if (!NSWineRegistry::getValueForKeyFromRegistryEntries(videoDeviceID, entries).isNull()
            && !NSWineRegistry::getValueForKeyFromRegistryEntries(videoVendorID, entries).isNull())
            return true;
        return registry.setValues(ids, direct3DHeader);
    });
}

bool NSWineskinPortDataWriter::removeFromRegistryAppsThatRunAutomaticallyOnWrapperStartupAtPort(NSPortManager &port)
{
    return editRegistry(port.prefix().userRegistry(), [](NSWineRegistry &registry) {
        registry.deleteRegistryWithHeader(startupHeader);
        return registry.addRegistry(startupHeader + QLatin1Char('\n'));
    });
}

bool NSWineskinPortDataWriter::addTarvelinBannerAtPort(NSPortManager &port)
{
    const QString banner = AppInfo::resourcesFolder() + QLatin1Char('/') + kBannerName;
    QFile source(banner);
    if (!QRXFileManager::regularFileExistsAtPath(banner))
        return true;
    const QString resources = port.path() + QStringLiteral("/Wineskin.app/Contents/Resources/");
    // A wrapper without the settings application has no banner to replace.
    if (!QRXFileManager::directoryExistsAtPath(resources))
        return true;
    // Written beside and renamed over the old banner, so that a failed copy keeps it.
    return source.open(QIODevice::ReadOnly) && AtomicFile::writeData(resources + kBannerName, source.readAll());
}

bool NSWineskinPortDataWriter::addThiefSecurityFilesAtPort(NSPortManager &port)
{
    const bool wrapperMarker = makeEmptyFile(port.path() + QStringLiteral("/.marrowgate"));
    const QString system32Marker = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/system32/.etagworram"),
                                                                             port.mainPortPath());
    // Both or the wrapper doesn't count as made here: each one is tried.
    const bool prefixMarker = makeEmptyFile(system32Marker);
    return wrapperMarker && prefixMarker;
}

bool NSWineskinPortDataWriter::saveCloseSafely(const QVariant &closeSafely, NSPortManager &port)
{
    if (!QRXFileManager::directoryExistsAtPath(port.path() + menuScriptsFolder))
        return true;
    const QString script = port.path() + quitScript;
    const bool nicely = NSWineskinPortData::integerWithObject(closeSafely) != 0;
    const QString text = readAsciiFile(script);
    // A script that can't be read can't take the choice either.
    if (text.isNull())
        return false;
    // A script without the choice is the wrapper tool's own business: it stays.
    const auto changed = WrapperQuitScript::scriptWithChoice(text, nicely);
    return !changed || AtomicFile::writeAsciiText(script, *changed).ok();
}

bool NSWineskinPortDataWriter::saveCopyrightsAtPort(NSPortManager &port)
{
    const QString folder = port.path() + QStringLiteral("/Contents/Resources/English.lproj");
    if (!QRXFileManager::directoryExistsAtPath(port.path() + QStringLiteral("/Contents/Resources")))
        return true;
    QDir().mkpath(folder);
    // The wrapper tool's own strings would show its name and copyright for the port.
    const QString line = QStringLiteral("Ported with %1").arg(AppInfo::applicationName());
    return AtomicFile::writeText(folder + QStringLiteral("/InfoPlist.strings"),
                                 QStringLiteral("/* Localized versions of Info.plist keys */\n\n"
                                                "CFBundleGetInfoString = \"%1\";\n"
                                                "NSHumanReadableCopyright = \"%1\";\n")
                                     .arg(line))
        .ok();
}

bool NSWineskinPortDataWriter::saveMacDriver(bool macDriver, NSPortManager &port)
{
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        return registry.setValue(quoted(macDriver ? macGraphicsDriver : QStringLiteral("x11")), graphicsDriver, driversHeader);
    });
}

bool NSWineskinPortDataWriter::saveDirect3DBoost(bool direct3DBoost, const std::optional<NSWineskinEngine> &engine,
                                                 NSPortManager &port)
{
    if (!engine || !engine->isCompatibleWithCsmt())
        return false;
    const bool newKey = engine->csmtUsesNewRegistry();
    const QString key = newKey ? csmtKey : oldCsmtKey;
    const QString value = newKey ? (direct3DBoost ? csmtOn : csmtOff) : quoted(direct3DBoost ? oldCsmtOn : oldCsmtOff);
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) { return registry.setValue(value, key, direct3DHeader); });
}

bool NSWineskinPortDataWriter::saveDecorateWindow(bool decorateWindow, NSPortManager &port)
{
    const QString value = decorateWindow ? QStringLiteral("\"Y\"") : QStringLiteral("\"N\"");
    return editRegistry(port.prefix().userRegistry(), [&](NSWineRegistry &registry) {
        return registry.setValues({{windowManaged, value}, {windowDecorated, value}}, x11DriverHeader);
    });
}

bool NSWineskinPortDataWriter::saveEXEs(const QVariantList &exes, NSPortManager &port, bool allowNothingExe, QString *message)
{
    bool written = true;
    for (const QVariant &value : exes) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap exe = value.toMap();
        const QVariant main = exe.value(exeMain);
        const bool isMain = (QRXJson::isNumber(main) && NSWineskinPortData::boolWithObject(main))
            || (main.typeId() == QMetaType::QString && main.toString() == QLatin1String("X"));
        if (isMain) {
            written = setMainExe(exe, port, allowNothingExe, message) && written;
        } else {
            bool customWritten = true;
            addCustomExe(exe, port.path(), allowNothingExe, message, &customWritten);
            written = customWritten && written;
        }
    }
    return written;
}

bool NSWineskinPortDataWriter::setMainExe(const QVariantMap &exe, NSPortManager &port, bool allowNothingExe, QString *message)
{
    const bool settings = setExeSettings(port, exe, allowNothingExe, message);
    const QString name = stringValue(exe, exeName);
    if (!name.isNull()) {
        port.setPlistObject(name, bundleName);
        port.setPlistObject(QStringLiteral("%1.Wineskin.prefs").arg(name), bundleIdentifier);
    }
    return notePlistWrite(port.synchronizePlist(), port.path(), message) && settings;
}

QString NSWineskinPortDataWriter::addCustomExe(const QVariantMap &exe, const QString &wrapperPath, bool allowNothingExe,
                                               QString *message, bool *written)
{
    auto failed = [&](const QString &line) {
        addMessage(message, line);
        if (written)
            *written = false;
    };
    if (written)
        *written = true;
    const QString name = exeFileName(exe, message);
    if (name.isNull())
        return {};
    if (name == kSettingsApplication) {
        addMessage(message, MGLocalized("The EXE \"%1\" wasn't set up: that is the name of the wrapper's settings application.").arg(name));
        return {};
    }
    const QString bundle = wrapperPath + QLatin1Char('/') + name + QStringLiteral(".app");
    const QString customExeTemplate = wrapperPath + QStringLiteral("/Wineskin.app/Contents/Resources/CustomEXE.app");
    if (!QRXFileManager::directoryExistsAtPath(customExeTemplate)) {
        failed(MGLocalized("The EXE \"%1\" wasn't set up: the wrapper has no custom-EXE template.").arg(name));
        return bundle;
    }

    // The new bundle is made beside and then takes the old one's place, so
    // that a failed copy leaves the old bundle as it was.
    const QString staging = wrapperPath + QStringLiteral("/.") + name + QStringLiteral(".app-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    const QString notMade = MGLocalized("The EXE \"%1\" wasn't set up: its bundle couldn't be made in the wrapper.").arg(name);
    // Where it fails, the failure told is the bundle's; a staging copy left
    // over is hidden and takes only room.
    if (!QRXFileManager::copyItemAtPath(customExeTemplate, staging)) {
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(staging);
        failed(notMade);
        return bundle;
    }
    if (QRXFileManager::itemExistsAtPath(bundle) && !QRXFileManager::removeItemAtPath(bundle)) {
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(staging);
        failed(notMade);
        return bundle;
    }
    if (!QRXFileManager::moveItemAtPath(staging, bundle)) {
        [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(staging);
        failed(notMade);
        return bundle;
    }

    const auto customExe = NSPortManager::managerForCustomExeAtPath(bundle);
    const bool settings = setExeSettings(*customExe, exe, allowNothingExe, message);
    if (!createAliasToCustomEXE(customExe->path(), wrapperPath))
        failed(MGLocalized("The link beside the wrapper to \"%1\" couldn't be made.").arg(name + QStringLiteral(".app")));
    if (!notePlistWrite(customExe->synchronizePlist(), customExe->path(), message) || !settings) {
        if (written)
            *written = false;
    }
    return bundle;
}

bool NSWineskinPortDataWriter::createAliasToCustomEXE(const QString &customExePath, const QString &wrapperPath)
{
    const QString bundleName = QFileInfo(customExePath).fileName();
    const QFileInfo wrapper(wrapperPath);
    if (!WrapperInputCheck::isSafeFileName(bundleName) || !WrapperInputCheck::isSafeFileName(wrapper.fileName()))
        return true; // no name a link could have: nothing to make
    const QString alias = wrapper.absolutePath() + QLatin1Char('/') + bundleName;
    const QString target = wrapper.fileName() + QLatin1Char('/') + bundleName;
    if (QRXFileManager::symbolicLinkExistsAtPath(alias)) {
        const QString existing = QRXFileManager::destinationOfSymbolicLinkAtPath(alias);
        if (existing == target)
            return true;
        // Only a link of the form this writes ("<wrapper>.app/<bundle>", left by
        // a wrapper since renamed, even one that leads nowhere any more) is an
        // old alias; the user's own link of that name is theirs.
        const QStringList parts = existing.split(QLatin1Char('/'));
        const bool oldAlias = parts.size() == 2 && parts.first().endsWith(QLatin1String(".app"))
                              && WrapperInputCheck::isSafeFileName(parts.first()) && parts.last() == bundleName;
        if (!oldAlias || !QFile::remove(alias))
            return false;
    } else if (QRXFileManager::itemExistsAtPath(alias)) {
        return true; // the user's own item of that name stays
    }
    return QRXFileManager::createSymbolicLinkAtPath(alias, target).ok();
}

bool NSWineskinPortDataWriter::setMainExeDataAtPort(NSPortManager &port, const QVariantMap &exe, bool allowNothingExe,
                                                    QString *message)
{
    bool written = true;
    const QString path = stringValue(exe, exePath);
    if (!path.isNull()) {
        const QString runPath = QString(path).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        QString program = NSPathUtilities::getFileNameOfWindowsPath(runPath);
        QString flags = NSPathUtilities::getFlagsOfWindowsPath(runPath);
        const QString wrapper = port.mainPortPath();

        if (!allowNothingExe && !DispatchQueue::isMainThread() && program == nothingExe) {
            if (const auto chosen = programChosenInOpenPanel(exe, wrapper))
                program = *chosen;
        }
        flags = flagsWithDependencyFlags(program, flags);
        if (program.contains(QLatin1Char('*'))) {
            const QString completed = port.prefix().completeWindowsPath(program);
            if (!completed.isNull())
                program = completed;
        }

        if (program.section(QLatin1Char(':'), 0, 0).toLower() == QLatin1String("c")) {
            port.setPlistObject(program.section(QLatin1Char(':'), 1, 1), programNameAndPath);
            port.setPlistObject(program.toLower().endsWith(QStringLiteral(".exe")) ? 0 : 1, useStartExe);
            port.setPlistObject(flags, programFlags);
        } else {
            written = setBatchLauncher(port, exe, program, flags, message);
        }
        written = setCompatibility(port, exe, program, message) && written;
    }
    if (exe.contains(exeFnToggle))
        port.setPlistObject(plistBoolean(NSWineskinPortData::boolWithObject(exe.value(exeFnToggle))), fnToggleEnabled);
    return written;
}

void NSWineskinPortDataWriter::setScreenOptionsAtPort(NSPortManager &port, const QVariantMap &exe)
{
    const int depth = ResolutionString::depthForColours(exe.value(exeColours));
    if (NSWineskinPortData::integerWithObject(exe.value(exeAutomatic)) != 0) {
        port.setPlistObject(1, useRandR);
        port.setPlistObject(plistBoolean(false), fullscreen);
        port.setPlistObject(getResolutionStringWithValuesVirtualDesktop(false, {}, depth, 0), resolution);
        return;
    }
    port.setPlistObject(0, useRandR);
    port.setPlistObject(plistBoolean(NSWineskinPortData::boolWithObject(exe.value(exeFullscreen))), fullscreen);
    // A virtual desktop without a size it can have is none.
    const bool virtualDesktop = NSWineskinPortData::integerWithObject(exe.value(exeVirtualDesktop)) != 0;
    port.setPlistObject(getResolutionStringWithValuesVirtualDesktop(virtualDesktop, stringValue(exe, exeResolution), depth, 0),
                        resolution);
}

QString NSWineskinPortDataWriter::windowsSystemCodeFromSystemName(const QString &name)
{
    return WindowsVersionNames::codeForName(name);
}

QString NSWineskinPortDataWriter::getResolutionStringWithValuesWithAutomaticAndFullscreen(
    bool withAutomaticAndFullscreen, bool automatic, bool fullscreen, bool virtualDesktop, const QString &resolution,
    int colors, int sleep)
{
    return ResolutionString::make(withAutomaticAndFullscreen, automatic, fullscreen, virtualDesktop, resolution, colors, sleep);
}

QString NSWineskinPortDataWriter::getResolutionStringWithValuesVirtualDesktop(bool virtualDesktop, const QString &resolution,
                                                                              int colors, int sleep)
{
    return ResolutionString::make(false, false, false, virtualDesktop, resolution, colors, sleep);
}

QString NSWineskinPortDataWriter::getResolutionStringWithValuesWithAutomatic(bool automatic, bool fullscreen,
                                                                             bool virtualDesktop, const QString &resolution,
                                                                             int colors, int sleep)
{
    return ResolutionString::make(true, automatic, fullscreen, virtualDesktop, resolution, colors, sleep);
}

bool NSWineskinPortDataWriter::saveWineskinWrapperMenuForPort(const NSWineskinPortData &portData, NSPortManager &port,
                                                              QString *message)
{
    const QString folder = port.path() + menuScriptsFolder;
    if (!QRXFileManager::directoryExistsAtPath(folder))
        return true;
    QStringList refusals;
    const bool written = WrapperMenuScripts::writeMenuScripts(WrapperMenuScripts::menuForPort(portData, port), folder, refusals);
    addMessages(message, refusals);
    return written;
}

bool NSWineskinPortDataWriter::saveDrives(const std::optional<QVariantList> &drives, NSPortManager &port, QString *message)
{
    if (!drives)
        return true;
    const QString wrapper = port.mainPortPath();
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(wrapper);
    if (prefix.isEmpty())
        return false;
    QDir().mkpath(prefix + QStringLiteral("dosdevices"));
    QStringList refusals;
    bool written = WrapperDriveLinks::clearDriveLinks(prefix, refusals);

    QVariantMap types;
    for (const QVariant &drive : *drives)
        written = WrapperDriveLinks::saveDrive(drive.toMap(), prefix, wrapper, types, refusals) && written;
    addMessages(message, refusals);
    if (!types.isEmpty()) {
        const bool typesWritten = editRegistry(port.prefix().systemRegistry(), [&](NSWineRegistry &registry) {
            return registry.setValues(types, drivesHeader);
        });
        written = noteRegistryWrite(typesWritten, MGLocalized("The types of the drives"), message) && written;
    }
    return written;
}

bool NSWineskinPortDataWriter::saveExtensions(const std::optional<QVariantList> &extensions, NSPortManager &port,
                                              QString *message)
{
    QVariantList list = extensions.value_or(QVariantList());
    for (const char *extension : {"htm", "html", "txt", "url", "zip"})
        MGMutableArrayWrapperMenu::addExtensionSupportDictionaryWithExtension(list, QString::fromLatin1(extension), kBrowserCommand);

    QStringList noted;
    bool written = true;
    for (const QVariant &value : list) {
        const QVariantMap entry = value.toMap();
        const QString extension = stringValue(entry, extensionName);
        const QString command = stringValue(entry, extensionCommand);
        if (!WrapperInputCheck::isSafeExtension(extension)) {
            addMessage(message, MGLocalized("The extension \"%1\" wasn't associated: an extension is made of letters, digits, \"_\", \"+\" and \"-\" only.").arg(extension));
            continue;
        }
        if (isUnsafeExtension(extension)
            && !QRXAlert::showBooleanAlertOfType(
                AlertTypeWarning,
                MGLocalized("That port is trying to support the %1 extension, which is considered unsafe. It may be trying to damage your computer. Do you want to add the %1 extension support anyway?").arg(extension),
                false))
            continue;
        if (!WrapperInputCheck::isPrintableAscii(command)) {
            addMessage(message, MGLocalized("The extension \"%1\" wasn't associated: its command holds a line break or a character the registry can't keep.").arg(extension));
            continue;
        }
        if (!noteRegistryWrite(saveExtension(extension, command, port),
                               MGLocalized("The association of the extension \"%1\"").arg(extension), message)) {
            written = false;
            continue;
        }
        noted.append(extension);
    }
    port.setPlistObject(noted.join(QLatin1Char(' ')), associations);
    return notePlistWrite(port.synchronizePlist(), port.path(), message) && written;
}
