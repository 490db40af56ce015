#include "model/NSPortManager.h"

#include "model/ModelServices.h"
#include "model/DescriptionFile.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSWineskinEngine.h"
#include "model/PortKind.h"
#include "model/WinetricksScript.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/OpenFilePath.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/QRXURLFetch.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/WinetricksVerbs.h"
#include "platform/launcher/BatchLine.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cmath>

namespace {

const QString kMarkerName = QStringLiteral(".mg_manager");

std::optional<QVariantMap> readPlistIfFile(const QString &path)
{
    if (!QRXFileManager::regularFileExistsAtPath(path))
        return std::nullopt;
    return PropertyList::readDictionaryFromFile(path);
}

// The marker where it stands, never through a link, and only when it is a
// regular file; -1 otherwise. Not blocking, so that a pipe there can't stall.
int openMarker(const QByteArray &marker, int creation)
{
    const int descriptor = ::open(marker.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | creation, 0644);
    if (descriptor < 0)
        return -1;
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

}

NSPortManager::~NSPortManager()
{
    closeMarker();
}

void NSPortManager::closeMarker()
{
    if (m_markerDescriptor >= 0)
        ::close(m_markerDescriptor);
    m_markerDescriptor = -1;
}

std::unique_ptr<NSPortManager> NSPortManager::managerForPortAtPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    QString portPath;
    switch (typeOfPortAtPath(path, &portPath)) {
    case PortManagerTypeBoxer:
        return managerForBoxerAtPath(portPath);
    case PortManagerTypeCustomExe:
        return managerForCustomExeAtPath(portPath);
    default:
        return managerForWrapperAtPath(portPath);
    }
}

int NSPortManager::typeOfPortAtPath(const QString &path, QString *portPath)
{
    if (portPath)
        *portPath = path;
    if (path.endsWith(QStringLiteral(".boxer")))
        return PortManagerTypeBoxer;
    if (QRXFileManager::regularFileExistsAtPath(path + QStringLiteral("/Contents/Info.plist.cexe")))
        return PortManagerTypeCustomExe;
    // A link inside "game" may lead back to the bundle itself: look only a few wrappers deep.
    static thread_local int nesting = 0;
    const QString game = path + QStringLiteral("/Contents/Resources/game");
    if (nesting < 4 && QRXFileManager::directoryExistsAtPath(game)) {
        ++nesting;
        struct Leave { ~Leave() { --nesting; } } leave;
        for (const QString &entry : QDir(game).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            const int kind = NSPortDataLoader::portTypeForWrapper(game + QLatin1Char('/') + entry);
            if (kind == PortKindWineskinNew || kind == PortKindWineskin) {
                if (portPath)
                    *portPath = game + QLatin1Char('/') + entry;
                return PortManagerTypeWrapper;
            }
        }
    }
    return PortManagerTypeWrapper;
}

std::unique_ptr<NSPortManager> NSPortManager::managerForWrapperAtPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<NSPortManager> manager(new NSPortManager);
    manager->setPath(path);
    manager->m_type = PortManagerTypeWrapper;
    manager->m_plist = readPlistIfFile(path + QStringLiteral("/Contents/Info.plist"));
    const QString x11 = NSPathUtilities::x11PreferencesPlistForPortAtPath(path);
    if (!x11.isEmpty())
        manager->m_x11Plist = readPlistIfFile(x11);
    manager->m_userRegistry = manager->registryNamed(QStringLiteral("user"));
    manager->m_systemRegistry = manager->registryNamed(QStringLiteral("system"));
    return manager;
}

std::unique_ptr<NSPortManager> NSPortManager::managerForCustomExeAtPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<NSPortManager> manager(new NSPortManager);
    manager->setPath(path);
    manager->m_type = PortManagerTypeCustomExe;
    manager->m_plist = readPlistIfFile(manager->plistFilePath());
    manager->m_userRegistry = manager->registryNamed(QStringLiteral("user"));
    manager->m_systemRegistry = manager->registryNamed(QStringLiteral("system"));
    return manager;
}

std::unique_ptr<NSPortManager> NSPortManager::managerForBoxerAtPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    std::unique_ptr<NSPortManager> manager(new NSPortManager);
    manager->setPath(path);
    manager->m_type = PortManagerTypeBoxer;
    manager->m_plist = readPlistIfFile(manager->plistFilePath());
    return manager;
}

void NSPortManager::setPath(const QString &path)
{
    closeMarker();
    m_portPathBackup = path;
    if (!path.endsWith(QStringLiteral(".app")))
        return;
    const QString marker = path + QLatin1Char('/') + kMarkerName;
    const QByteArray markerName = QFile::encodeName(marker);
    m_markerDescriptor = openMarker(markerName, 0);
    if (m_markerDescriptor >= 0)
        return;
    // Whatever else stands there (a link, a folder, a pipe) would make the
    // handle follow something that isn't this bundle: a fresh marker takes its place.
    struct stat status;
    if (::lstat(markerName.constData(), &status) == 0 && !QRXFileManager::removeItemAtPath(marker))
        return;
    m_markerDescriptor = openMarker(markerName, O_CREAT | O_EXCL);
}

QString NSPortManager::path() const
{
    if (m_markerDescriptor >= 0) {
        const QString marker = OpenFilePath::ofDescriptor(m_markerDescriptor);
        if (!marker.isEmpty())
            return QFileInfo(marker).path();
    }
    return m_portPathBackup;
}

QString NSPortManager::mainPortPath() const
{
    return m_type == PortManagerTypeCustomExe ? QFileInfo(path()).path() : path();
}

QString NSPortManager::plistFilePath() const
{
    switch (m_type) {
    case PortManagerTypeWrapper:
        return path() + QStringLiteral("/Contents/Info.plist");
    case PortManagerTypeCustomExe:
        // A custom-EXE bundle of a CrossOver-derived wrapper keeps the plain name, and
        // is written back where it was read, so its changes land where they're read.
        return isCXPortType(NSPortDataLoader::portTypeForWrapper(mainPortPath()))
            ? path() + QStringLiteral("/Contents/Info.plist")
            : path() + QStringLiteral("/Contents/Info.plist.cexe");
    case PortManagerTypeBoxer:
        return path() + QStringLiteral("/Game Info.plist");
    default:
        return {};
    }
}

QVariant NSPortManager::plistObjectForKey(const QString &key) const
{
    return m_plist ? m_plist->value(key) : QVariant();
}

void NSPortManager::setPlistObject(const QVariant &value, const QString &key)
{
    if (!m_plist)
        return;
    if (value.isValid())
        m_plist->insert(key, value);
    else
        m_plist->remove(key);
}

bool NSPortManager::synchronizePlist()
{
    const QString file = plistFilePath();
    return m_plist && !file.isEmpty() && PropertyList::writeToFile(file, *m_plist);
}

QVariant NSPortManager::x11PlistObjectForKey(const QString &key) const
{
    return m_x11Plist ? m_x11Plist->value(key) : QVariant();
}

void NSPortManager::setX11PlistObject(const QVariant &value, const QString &key)
{
    if (!m_x11Plist)
        return;
    if (value.isValid())
        m_x11Plist->insert(key, value);
    else
        m_x11Plist->remove(key);
}

bool NSPortManager::synchronizeX11Plist()
{
    const QString file = NSPathUtilities::x11PreferencesPlistForPortAtPath(path());
    return m_x11Plist && !file.isEmpty() && PropertyList::writeToFile(file, *m_x11Plist);
}

QString NSPortManager::wineskinWrapperVersion() const
{
    const QVariant version = plistObjectForKey(QStringLiteral("CFBundleVersion"));
    if (version.typeId() != QMetaType::QString)
        return {};
    return version.toString().trimmed().replace(QLatin1Char(' '), QLatin1Char('-'));
}

QVariantMap NSPortManager::descriptionOfPortAtPath(const QString &wrapperPath)
{
    if (auto json = DescriptionFile::jsonDictionaryAtPath(wrapperPath + QLatin1Char('/') + WrapperFileNames::catalogueDescription))
        return *json;
    if (auto archived = DescriptionFile::archivedDictionaryAtPath(wrapperPath + QLatin1Char('/') + WrapperFileNames::legacyCatalogueDescription))
        return *archived;
    return {};
}

bool NSPortManager::setDescription(const QVariantMap &description, const QString &wrapperPath)
{
    return AtomicFile::writeData(wrapperPath + QLatin1Char('/') + WrapperFileNames::catalogueDescription,
                                 QJsonDocument::fromVariant(description).toJson(QJsonDocument::Indented));
}

namespace {

const QString kPlaceholderProgram = QStringLiteral("C:/nothing.exe");

QString readAsciiFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

}

QString NSPortManager::runWithArguments(const QStringList &arguments, bool forcingLogReturn, bool *succeeded)
{
    if (succeeded)
        *succeeded = false;
    const QString wrapper = path();
    if (wrapper.isEmpty())
        return {};
    if (forcingLogReturn) {
        setPlistObject(1, QStringLiteral("Debug Mode"));
        // Without the switch on disk there would be no log to answer.
        if (!synchronizePlist())
            return {};
    }
    const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(wrapper);
    QRXTaskResult result = QRXTask::run(QStringList{launcher} + arguments);
    if (succeeded)
        *succeeded = result.succeeded();
    QString output = result.started ? result.output : QString();
    if (forcingLogReturn) {
        setPlistObject(QVariant(), QStringLiteral("Debug Mode"));
        // A wrapper left in debug mode would log every later run: that is a failure too.
        if (!synchronizePlist())
            return {};
        const QString log = path() + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log");
        if (output.size() <= 9 && QRXFileManager::regularFileExistsAtPath(log))
            output = readAsciiFile(log);
    }
    return output;
}

namespace {

// A program that wasn't started says why; nothing of it ran.
void reportUnstartedRun(const QString &program, const QString &reason)
{
    QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("\"%1\" couldn't be started: %2").arg(program, reason));
}

}

std::optional<QString> NSPortManager::batchQuotedProgram(const QString &windowsPath)
{
    return BatchLine::quotedProgram(windowsPath);
}

std::optional<QString> NSPortManager::batchEscapedFlags(const QString &flags)
{
    return BatchLine::escapedFlags(flags);
}

std::optional<std::pair<QString, QString>> NSPortManager::batchProgramAndFlags(const QString &line)
{
    return BatchLine::programAndFlags(line);
}

std::optional<QString> NSPortManager::batchLineForProgram(const QString &windowsPath, const QString &flags)
{
    return BatchLine::startLine(windowsPath, flags);
}

QString NSPortManager::runEXE(const QString &programPath, const std::optional<QString> &flags, bool forcingAutomaticWindows,
                              bool *succeeded)
{
    if (succeeded)
        *succeeded = false;
    const QString wrapper = path();
    if (wrapper.isEmpty())
        return {};
    QString windowsPath = programPath.startsWith(QLatin1Char('/'))
        ? NSPathUtilities::getWindowsPathForMacPath(programPath, wrapper)
        : programPath;
    windowsPath.replace(QLatin1Char('/'), QLatin1Char('\\'));

    QString runPath;
    QString batchFile;
    if (flags) {
        const auto line = batchLineForProgram(windowsPath, *flags);
        if (!line)
            return {};
        // Numbers are tried upwards until one is free; the drive holds finitely many files.
        for (int number = 0; batchFile.isEmpty() && number < 100000; ++number) {
            const QString candidate = NSPathUtilities::getMacPathForWindowsPath(
                QStringLiteral("C:/marrowgateTemp%1.bat").arg(number), wrapper);
            if (candidate.isEmpty())
                return {}; // no C: drive to put it on
            if (!QRXFileManager::regularFileExistsAtPath(candidate))
                batchFile = candidate;
        }
        if (batchFile.isEmpty())
            return {};
        QString error;
        if (!AtomicFile::writeData(batchFile, BatchLine::fileContents(*line), &error)) {
            reportUnstartedRun(windowsPath, error);
            return {};
        }
        runPath = batchFile;
    } else {
        runPath = NSPathUtilities::getMacPathForWindowsPath(windowsPath, wrapper);
        if (runPath.isEmpty())
            runPath = windowsPath;
    }

    QStringList arguments{runPath};
    if (forcingAutomaticWindows) {
        setPlistObject(1, QStringLiteral("force Installer to normal windows"));
        if (!synchronizePlist()) {
            if (!batchFile.isEmpty())
                QFile::remove(batchFile);
            reportUnstartedRun(windowsPath, MGLocalized("the wrapper's settings couldn't be written"));
            return {};
        }
        arguments.prepend(QStringLiteral("WSS-installer"));
    }
    const QString output = runWithArguments(arguments, false, succeeded);
    if (!batchFile.isEmpty())
        QFile::remove(batchFile);
    return output;
}

bool NSPortManager::mainExeHasInvalidPath() const
{
    const QVariant value = plistObjectForKey(QStringLiteral("Program Name and Path"));
    if (!value.isValid())
        return true;
    QString program = QStringLiteral("C:/") + value.toString();
    while (program.contains(QStringLiteral("//")))
        program.replace(QStringLiteral("//"), QStringLiteral("/"));
    return program == kPlaceholderProgram;
}

QStringList NSPortManager::runEXEInstaller(const QString &programPath, const std::optional<QString> &flags,
                                          bool forcingAutomaticWindows, bool *succeeded)
{
    if (succeeded)
        *succeeded = false;
    const QString wrapper = path();
    if (wrapper.isEmpty())
        return {};
    // A prefix whose drives don't reach the user's folders (no Z:) would be
    // handed a path Wine can't open: the installer runs from a copy on C:.
    QString program = programPath;
    std::unique_ptr<QTemporaryDir> copyFolder;
    const QString windowsPath = NSPathUtilities::getWindowsPathForMacPath(programPath, wrapper);
    const QString drive = NSPathUtilities::getMacPathForWindowsDrive(windowsPath.at(0), wrapper);
    if (programPath.startsWith(QLatin1Char('/')) && (drive.isEmpty() || !programPath.startsWith(drive))) {
        const QString temporary = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/windows/temp"), wrapper);
        if (!temporary.isEmpty() && QDir().mkpath(temporary))
            copyFolder = std::make_unique<QTemporaryDir>(temporary + QStringLiteral("/marrowgate-installer-XXXXXX"));
        if (copyFolder)
            program = copyFolder->path() + QLatin1Char('/') + QFileInfo(programPath).fileName();
        if (!copyFolder || !copyFolder->isValid() || !QFile::copy(programPath, program)) {
            reportUnstartedRun(programPath, MGLocalized("it couldn't be copied into the wrapper"));
            return {};
        }
    }
    const auto paths = removeUselessDesktopFilesCreatedOnBlock(
        [&] { runEXE(program, flags, forcingAutomaticWindows, succeeded); }, wrapper);
    return paths.value_or(QStringList());
}

namespace {

const QStringList kShortcutSuffixes = {QStringLiteral(".desktop"), QStringLiteral(".lnk"), QStringLiteral(".appref-ms")};

QStringList entriesOfFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isShortcutName(const QString &name)
{
    for (const QString &suffix : kShortcutSuffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

}

QStringList NSPortManager::desktopFolderBeforeExtraction() const
{
    return entriesOfFolder(SystemPaths::desktopFolder());
}

std::optional<QStringList> NSPortManager::removeUselessFilesFromDesktopFolderReturningTheirPathsExcept(
    const QStringList &namesBefore, const QString &portPath)
{
    return harvestDesktopFolder(SystemPaths::desktopFolder(), namesBefore, portPath);
}

std::optional<QStringList> NSPortManager::harvestDesktopFolder(const QString &folder, const QStringList &namesBefore,
                                                               const QString &portPath, bool removingFiles)
{
    QStringList paths;
    for (const QString &name : entriesOfFolder(folder)) {
        if (namesBefore.contains(name) || !isShortcutName(name))
            continue;
        const QString file = folder + QLatin1Char('/') + name;
        // A folder is no shortcut, whatever its name: never read or removed.
        if (QFileInfo(file).isDir())
            continue;
        if (!portPath.isNull()) {
            const QString runPath = NSExeSelection::selectAsMainExe(file, portPath);
            // A shortcut whose program wasn't found would offer an empty run path.
            if (!NSPathUtilities::getFileNameOfWindowsPath(runPath).isEmpty())
                paths.append(runPath);
        }
        if (removingFiles)
            QFile::remove(file);
    }
    if (portPath.isNull())
        return std::nullopt;
    return paths;
}

std::optional<QStringList> NSPortManager::removeUselessDesktopFilesCreatedOnBlock(const std::function<void()> &block,
                                                                                 const QString &portPath)
{
    // The folder is settled before the work: a Desktop made meanwhile must
    // not make every file of the home folder look new.
    const QString folder = SystemPaths::desktopFolder();
    const QStringList before = entriesOfFolder(folder);
    // Wine's menu builder is off in a port, so no entry on the user's Desktop
    // names what an installer put on the shared one: it is read in the prefix.
    const QString driveC = portPath.isNull() ? QString() : NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), portPath);
    const QString sharedFolder = driveC.isEmpty() ? QString() : driveC + QStringLiteral("users/Public/Desktop");
    const QStringList sharedBefore = sharedFolder.isNull() ? QStringList() : entriesOfFolder(sharedFolder);
    if (block)
        block();
    auto paths = harvestDesktopFolder(folder, before, portPath);
    if (paths && !sharedFolder.isNull())
        paths->append(harvestDesktopFolder(sharedFolder, sharedBefore, portPath, false).value_or(QStringList()));
    if (paths)
        paths->removeDuplicates(); // the first of equal ones stays
    return paths;
}

QString NSPortManager::chooseNewMainExePathFromList(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    const QString question = paths.size() == 1
        ? MGLocalized("The installed application produced a shortcut with the following path:\n\n%1\n\n"
                      "Do you want to use it as your \"Run path\"?").arg(paths.first())
        : MGLocalized("The installed application produced some shortcuts which has the following paths:\n\n%1\n\n"
                      "Do you want to use any of them as your \"Run path\"?").arg(paths.join(QLatin1Char('\n')));
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, question, true))
        return {};
    if (paths.size() == 1)
        return paths.first();

    return ModelServices::chooseRunPath(paths);
}

bool NSPortManager::addToPortCreationLog(const QString &text)
{
    if (text.isNull())
        return false;
    const QString log = path() + QStringLiteral("/Contents/Resources/install.log");
    QFile file(log);
    QString content;
    if (file.open(QIODevice::ReadOnly)) {
        content = QString::fromUtf8(file.readAll());
        file.close();
    }
    content = content.isEmpty() ? text : content + QStringLiteral("\n\n\n\n\n") + text;
    return AtomicFile::writeText(log, content);
}

QString NSPortManager::joysticksMappingPlistFilePath() const
{
    return path() + QStringLiteral("/Contents/Resources/MGJoysticksMapping.plist");
}

std::unique_ptr<NSWineRegistry> NSPortManager::registryNamed(const QString &name) const
{
    if (NSPathUtilities::winePrefixForPortAtPath(mainPortPath()).isEmpty())
        return nullptr;
    return NSWineRegistry::registriesFromFileNamed(name, mainPortPath());
}

QString NSPortManager::programFilesPathFor64bitsApplication(bool is64Bit) const
{
    const QString header = QStringLiteral("[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]");
    QString entries;
    if (m_systemRegistry && m_systemRegistry->reloadContents())
        entries = m_systemRegistry->registryEntriesWithHeader(header);
    auto value = [&](const QString &key) {
        return NSWineRegistry::getStringValueForKeyFromRegistryEntries(key, entries)
            .replace(QStringLiteral("\\\\"), QStringLiteral("/"));
    };
    if (!is64Bit) {
        const QString x86 = value(QStringLiteral("ProgramFilesDir (x86)"));
        if (!x86.isEmpty())
            return x86;
    }
    const QString plain = value(QStringLiteral("ProgramFilesDir"));
    if (!plain.isEmpty())
        return plain;
    if (is64Bit)
        return QStringLiteral("C:/Program Files");
    const auto engine = NSWineskinEngine::wineskinEngineWithString(
        NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(mainPortPath()));
    return engine && engine->is64Bit() ? QStringLiteral("C:/Program Files (x86)") : QStringLiteral("C:/Program Files");
}

QString NSPortManager::completeWindowsPath(const QString &windowsPath) const
{
    QString path = windowsPath;
    if (path.startsWith(QStringLiteral("%ProgramFiles%")))
        path.replace(QStringLiteral("%ProgramFiles%"), QStringLiteral("C:/*"));
    path = path.mid(3).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString drive = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), mainPortPath());
    if (drive.isEmpty())
        return {};
    const QStringList matches = NSPathUtilities::filesCompatibleWithStructure(path, drive);
    return matches.isEmpty() ? QString() : NSPathUtilities::getWindowsPathForMacPath(matches.first(), mainPortPath());
}

QString NSPortManager::iconFilePath() const
{
    const QVariant value = plistObjectForKey(QStringLiteral("CFBundleIconFile"));
    const QString iconFile = value.typeId() == QMetaType::QString ? value.toString() : QString();
    // The icon file is named by the bundle itself: one file name, nothing more.
    if (iconFile.isEmpty() || iconFile.contains(QLatin1Char('/')) || iconFile.startsWith(QLatin1Char('.')))
        return {};
    const QString name = iconFile.endsWith(QStringLiteral(".icns")) ? iconFile : iconFile + QStringLiteral(".icns");
    return path() + QStringLiteral("/Contents/Resources/") + name;
}

bool NSPortManager::setIconWithImage(const QImage &image)
{
    const QString iconFile = iconFilePath();
    if (image.isNull() || iconFile.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "icns");
    if (!writer.write(image.scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation)))
        return false;
    QDir().mkpath(path() + QStringLiteral("/Contents/Resources"));
    return AtomicFile::writeData(iconFile, bytes);
}

namespace {

// A successful fetch's data, or nothing; the failure is told through `failed`.
QByteArray fetchScript(const QUrl &url, const std::function<void(const QString &, int)> &failed = {})
{
    if (!WinetricksScript::isAcceptableScriptAddress(url)) {
        if (failed)
            failed(MGLocalized("The address isn't https."), 0);
        return {};
    }
    QByteArray result;
    QRXURLFetch::dataWithContentsOfURL(url, 5.0, [&](int status, const QByteArray &data, const QString &error) {
        if (status >= 200 && status <= 299 && error.isEmpty() && !data.isEmpty())
            result = data;
        else if (failed)
            failed(error, status);
    });
    return result;
}

QString readUtf8File(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

QString NSPortManager::winetricksCachePath()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/winetricks");
}

bool NSPortManager::isWinetrickFileContentValid(const QByteArray &data)
{
    return WinetricksScript::isWinetrickFileContentValid(data);
}

bool NSPortManager::updateWinetricksList()
{
    const QString cache = winetricksCachePath();
    const QUrl scriptURL(ServiceSettings::winetricksScriptURL());
    const QString catalogue = ServiceSettings::catalogueServerURL();
    const bool scriptReachable = !scriptURL.host().isEmpty() && ModelServices::isWebsiteAvailable(scriptURL.host());
    const bool catalogueReachable = !catalogue.isEmpty() && ModelServices::isWebsiteAvailable(QUrl(catalogue).host());
    const bool cached = QRXFileManager::regularFileExistsAtPath(cache);
    if (!scriptReachable && !catalogueReachable && !cached)
        return false;
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(path());
    if (copy.isEmpty())
        return false;

    QByteArray data;
    if (scriptReachable) {
        // A new number each time, so that no proxy or cache answers with an old script.
        QUrl address = scriptURL;
        const QString random = QString::number(QRandomGenerator::global()->bounded(std::numeric_limits<int>::max()));
        address.setQuery(address.hasQuery() ? address.query() + QLatin1Char('&') + random : random);
        data = fetchScript(address);
    }
    if (!isWinetrickFileContentValid(data) && catalogueReachable) {
        const QString mirror = catalogue + QStringLiteral("wineskin/") + QStringLiteral("winetricks/") + QStringLiteral("winetricks");
        data = fetchScript(QUrl(mirror), [&](const QString &error, int status) {
            ModelServices::reportCatalogueFailure(error, mirror, status);
        });
    }
    if (!isWinetrickFileContentValid(data) && cached) {
        QFile file(cache);
        data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    if (!isWinetrickFileContentValid(data))
        return false;

    const QString script = WinetricksScript::patched(QString::fromUtf8(data));
    m_legacyWinetricks = WinetricksScript::legacyAliases(script);
    // The settings application lists the verbs of the copy it came with.
    QFile::remove(path() + QStringLiteral("/Wineskin.app/Contents/Resources/winetricksHelpList.plist"));
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QDir().mkpath(QFileInfo(cache).absolutePath());
    if (!AtomicFile::writeText(copy, script) || !AtomicFile::writeText(cache, script))
        return false;
    return WinetricksScript::makeExecutable(copy);
}

QVariantList NSPortManager::getAvailableWinetricksList() const
{
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(mainPortPath());
    // The real script holds UTF-8 text (names of people and places), so it is
    // read as UTF-8 rather than refused as not ASCII.
    return copy.isEmpty() ? QVariantList() : WinetricksScript::verbList(readUtf8File(copy));
}

bool NSPortManager::isWinetrickAvailableForInstalling(const QString &verb) const
{
    const QString wanted = verb.toLower();
    const QVariantList verbs = getAvailableWinetricksList();
    return std::any_of(verbs.cbegin(), verbs.cend(), [&](const QVariant &entry) {
        return entry.toMap().value(QStringLiteral("Name")).toString().toLower() == wanted;
    });
}

QStringList NSPortManager::undeclaredWinetricks(const QStringList &verbs) const
{
    const QString copy = NSPathUtilities::winetricksBinaryForPortAtPath(mainPortPath());
    return WinetricksVerbs::undeclaredWords(copy.isEmpty() ? QString() : readUtf8File(copy), verbs);
}

QString NSPortManager::installWinetrick(const QString &verb, bool *succeeded)
{
    if (succeeded)
        *succeeded = false;
    if (verb.isNull())
        return {};
    // Verbs come from port descriptions and from the user: a word winetricks
    // takes besides its verbs ("prefix=NAME", "annihilate", an option) acts on
    // other prefixes or outside Wine and must never reach it.
    const QStringList verbs = verb.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (verbs.isEmpty() || !undeclaredWinetricks(verbs).isEmpty())
        return {};
    runWithArguments(QStringList{QStringLiteral("WSS-winetricks")} + verbs, false, succeeded);
    return readAsciiFile(path() + QStringLiteral("/Contents/Resources/Logs/Winetricks.log"));
}

QString NSPortManager::getFieldValue(const QString &field, const QString &description)
{
    return WinetricksScript::getFieldValue(field, description);
}

QVariantMap NSPortManager::getFunctionFromDescription(const QString &description)
{
    return WinetricksScript::getFunctionFromDescription(description);
}
