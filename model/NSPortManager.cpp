#include "model/NSPortManager.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/PortKind.h"
#include "platform/AtomicFile.h"
#include "platform/OpenFilePath.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMarkerName = QStringLiteral(".mg_manager");

std::optional<QVariantMap> readPlistIfFile(const QString &path)
{
    if (!QRXFileManager::regularFileExistsAtPath(path))
        return std::nullopt;
    if (Result<QVariantMap> plist = PropertyList::readDictionaryFromFile(path))
        return std::move(plist).value();
    return std::nullopt;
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

NSPortManager::NSPortManager()
    : m_launcherRun(*this)
    , m_prefix(*this)
    , m_icon(*this)
    , m_winetricks(*this)
{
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
    manager->m_prefix.readRegistries();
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
    manager->m_prefix.readRegistries();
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
    return m_plist && !file.isEmpty() && PropertyList::writeToFile(file, *m_plist).ok();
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
    return m_x11Plist && !file.isEmpty() && PropertyList::writeToFile(file, *m_x11Plist).ok();
}

QString NSPortManager::wineskinWrapperVersion() const
{
    const QVariant version = plistObjectForKey(QStringLiteral("CFBundleVersion"));
    if (version.typeId() != QMetaType::QString)
        return {};
    return version.toString().trimmed().replace(QLatin1Char(' '), QLatin1Char('-'));
}

namespace {

const QString kPlaceholderProgram = QStringLiteral("C:/nothing.exe");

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
    return AtomicFile::writeText(log, content).ok();
}

QString NSPortManager::joysticksMappingPlistFilePath() const
{
    return path() + QStringLiteral("/Contents/Resources/MGJoysticksMapping.plist");
}
