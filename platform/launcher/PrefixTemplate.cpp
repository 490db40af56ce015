#include "platform/launcher/PrefixTemplate.h"

#include "platform/AtomicFile.h"
#include "platform/FileCloning.h"
#include "platform/Localization.h"
#include "platform/SystemPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kMadeIn = QStringLiteral("Made in: ");
// The name of the wineserver's folder in the temporary folder, which Debian's
// Wine draws for each prefix at its first start and keeps in the prefix.
const QString kServerRecord = QStringLiteral("wineserver");
// Copied last, system.reg last of all: a prefix is taken as made once it has
// its system.reg.
const QStringList kRegistries{QStringLiteral("userdef.reg"), QStringLiteral("user.reg"), QStringLiteral("system.reg")};

// Held while the template of one engine is copied (shared) or made (alone).
class TemplateLock
{
public:
    TemplateLock(const QString &path, bool alone)
        : m_descriptor(::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        if (m_descriptor < 0)
            return;
        int status;
        do
            status = ::flock(m_descriptor, alone ? LOCK_EX : LOCK_SH);
        while (status != 0 && errno == EINTR);
        if (status != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~TemplateLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    TemplateLock(const TemplateLock &) = delete;
    TemplateLock &operator=(const TemplateLock &) = delete;
    bool held() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool existsOrIsLink(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isWholePrefix(const QString &prefix)
{
    return QFileInfo(prefix + QStringLiteral("/system.reg")).isFile()
           && QFileInfo(prefix + QStringLiteral("/drive_c/windows/system32")).isDir();
}

QString shortHash(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

// The Wine the prefixes run with: this system's Wine by its place, an engine
// of a wrapper by its name (every wrapper holds a copy of its engine).
QString engineKey(const WrapperEngine &engine, QString *readableName)
{
    if (engine.binFolder().isEmpty()) {
        *readableName = QFileInfo(engine.wine()).fileName();
        return QStringLiteral("system ") + engine.wine();
    }
    QFile file(engine.binFolder() + QStringLiteral("/../version"));
    const QString name = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readLine()).trimmed() : QString();
    if (WrapperEngine::isEngineName(name)) {
        *readableName = name;
        return QStringLiteral("engine ") + name;
    }
    *readableName = QStringLiteral("engine");
    return QStringLiteral("engine ") + engine.versionAnswer();
}

// What Wine's first boot reads besides the engine: the user's folders that
// the prefix's user folders link to, the locale its folder names and
// settings come from, and the Wine variables of the boot.
QString environmentLines(const QProcessEnvironment &environment)
{
    QStringList lines;
    lines << QStringLiteral("Home: ") + SystemPaths::homeFolder();
    lines << QStringLiteral("User: %1 %2").arg(::getuid()).arg(environment.value(QStringLiteral("USER")));
    lines << QStringLiteral("Desktop: ") + SystemPaths::desktopFolder();
    const QString userDirs = readAll(SystemPaths::configHome() + QStringLiteral("/user-dirs.dirs"));
    lines << QStringLiteral("User folders: ") + (userDirs.isEmpty() ? QStringLiteral("none") : shortHash(userDirs));
    QStringList locale;
    QStringList names = environment.keys();
    names.sort();
    for (const QString &name : std::as_const(names)) {
        if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") || name.startsWith(QLatin1String("LC_")))
            locale << name + QLatin1Char('=') + environment.value(name);
    }
    lines << QStringLiteral("Locale: ") + locale.join(QLatin1Char(' '));
    for (const char *name : {"WINEARCH", "WINEDLLOVERRIDES"})
        lines << QString::fromLatin1(name) + QStringLiteral(": ") + environment.value(QString::fromLatin1(name));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}

PrefixTemplate::PrefixTemplate(const WrapperEngine &engine, const QProcessEnvironment &bootEnvironment)
    : m_bootEnvironment(bootEnvironment)
{
    QString readable;
    m_engineKey = engineKey(engine, &readable);
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9._-]"));
    readable.replace(unsafe, QStringLiteral("_"));
    m_folderName = readable + QLatin1Char('-') + shortHash(m_engineKey);
    m_identity = QStringLiteral("Engine: ") + m_engineKey + QStringLiteral("\nWine: ") + engine.versionAnswer()
                 + QLatin1Char('\n') + environmentLines(bootEnvironment);
}

QString PrefixTemplate::templatesFolder()
{
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/PrefixTemplates");
}

QString PrefixTemplate::folder() const
{
    return templatesFolder() + QLatin1Char('/') + m_folderName;
}

QString PrefixTemplate::identity() const
{
    return m_identity;
}

QString PrefixTemplate::markerName()
{
    return QStringLiteral(".prefix-template");
}

bool PrefixTemplate::isComplete() const
{
    const QString marker = readAll(folder() + QLatin1Char('/') + markerName());
    return marker.startsWith(m_identity) && marker.mid(m_identity.size()).startsWith(kMadeIn) && isWholePrefix(folder());
}

PrefixTemplate::Result PrefixTemplate::copyInto(const QString &prefix, const Boot &boot) const
{
    Result result;
    if (!QDir().mkpath(templatesFolder())) {
        result.details = MGLocalized("The folder \"%1\" can't be made.").arg(templatesFolder());
        return result;
    }
    const QString lockPath = folder() + QStringLiteral(".lock");
    // Another installation may make the template again between the two locks
    // (for another locale): then it is looked at once more.
    for (int attempt = 0; attempt < 3; ++attempt) {
        {
            const TemplateLock shared(lockPath, false);
            if (!shared.held()) {
                result.details = MGLocalized("The lock \"%1\" can't be taken.").arg(lockPath);
                return result;
            }
            if (isComplete()) {
                const bool made = result.madeTemplate;
                result = copyTemplate(prefix);
                result.madeTemplate = made;
                return result;
            }
        }
        const TemplateLock alone(lockPath, true);
        if (!alone.held()) {
            result.details = MGLocalized("The lock \"%1\" can't be taken.").arg(lockPath);
            return result;
        }
        if (isComplete())
            continue;
        const Result made = make(boot);
        if (made.outcome != Outcome::Copied)
            return made;
        result.madeTemplate = true;
    }
    result.details = MGLocalized("The template \"%1\" was replaced while it was to be copied.").arg(folder());
    return result;
}

PrefixTemplate::Result PrefixTemplate::make(const Boot &boot) const
{
    Result result;
    const QString templates = templatesFolder();
    // What a maker that ended half-way left: never used, and gone now that
    // this one holds the lock.
    const QStringList leftovers = QDir(templates).entryList(
        {QStringLiteral(".making-%1-*").arg(m_folderName), QStringLiteral(".old-%1-*").arg(m_folderName)},
        QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &leftover : leftovers)
        QDir(templates + QLatin1Char('/') + leftover).removeRecursively();

    QTemporaryDir staging(templates + QStringLiteral("/.making-%1-XXXXXX").arg(m_folderName));
    if (!staging.isValid()) {
        result.details = MGLocalized("The template \"%1\" can't be made: %2").arg(folder(), staging.errorString());
        return result;
    }
    QProcessEnvironment environment = m_bootEnvironment;
    environment.insert(QStringLiteral("WINEPREFIX"), staging.path());
    if (!boot(staging.path(), environment) || !isWholePrefix(staging.path())) {
        result.outcome = Outcome::BootFailed;
        result.details = MGLocalized("Wine couldn't make the template prefix \"%1\".").arg(folder());
        return result;
    }
    if (const ::Result<void> marked = AtomicFile::writeText(staging.path() + QLatin1Char('/') + markerName(),
                                                            m_identity + kMadeIn + staging.path() + QLatin1Char('\n'));
        !marked) {
        result.details = marked.message();
        return result;
    }
    // The one it replaces goes aside first: a folder can't be renamed onto a
    // folder that holds files.
    const QString target = folder();
    QString aside;
    if (existsOrIsLink(target)) {
        aside = templates + QStringLiteral("/.old-%1-%2").arg(m_folderName, QUuid::createUuid().toString(QUuid::Id128));
        if (::rename(QFile::encodeName(target).constData(), QFile::encodeName(aside).constData()) != 0) {
            result.details = MGLocalized("The old template \"%1\" can't be moved aside.").arg(target);
            return result;
        }
    }
    if (::rename(QFile::encodeName(staging.path()).constData(), QFile::encodeName(target).constData()) != 0) {
        result.details = MGLocalized("The template \"%1\" can't be put in its place.").arg(target);
        return result;
    }
    staging.setAutoRemove(false);
    if (!aside.isEmpty())
        QDir(aside).removeRecursively();
    result.outcome = Outcome::Copied;
    return result;
}

PrefixTemplate::Result PrefixTemplate::copyTemplate(const QString &prefix) const
{
    Result result;
    const QString source = folder();
    const QString marker = readAll(source + QLatin1Char('/') + markerName());
    const QString madeIn = marker.mid(m_identity.size() + kMadeIn.size()).trimmed();
    const QStringList skipped{markerName(), kServerRecord};
    QStringList names = QDir(source).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : skipped)
        names.removeAll(name);
    // Where the folder already holds part of a prefix, Wine's own boot is
    // what adds the rest to it.
    for (const QString &name : std::as_const(names)) {
        if (existsOrIsLink(prefix + QLatin1Char('/') + name)) {
            result.details = MGLocalized("The folder \"%1\" already holds \"%2\".").arg(prefix, name);
            return result;
        }
    }
    // A link into the template (or where it was made) leads into the copy.
    const auto linkTarget = [&](const QString &target) {
        for (const QString &root : {source, madeIn}) {
            if (!root.isEmpty() && (target == root || target.startsWith(root + QLatin1Char('/'))))
                return prefix + target.mid(root.size());
        }
        return target;
    };
    QString error;
    bool copied = true;
    if (const ::Result<void> tree = FileCloning::copyTree(source, prefix, skipped + kRegistries, linkTarget); !tree) {
        error = tree.message();
        copied = false;
    }
    for (const QString &registry : kRegistries) {
        if (!copied)
            break;
        const QString from = source + QLatin1Char('/') + registry;
        const QString to = prefix + QLatin1Char('/') + registry;
        if (registry != QLatin1String("system.reg")) {
            if (const ::Result<void> file = FileCloning::copyFile(from, to); !file) {
                error = file.message();
                copied = false;
            }
            continue;
        }
        QFile file(from);
        if (!file.open(QIODevice::ReadOnly)) {
            error = MGLocalized("\"%1\" can't be read.").arg(from);
            copied = false;
            continue;
        }
        if (const ::Result<void> written = AtomicFile::writeData(to, withFreshIdentifiers(file.readAll())); !written) {
            error = written.message();
            copied = false;
        }
    }
    if (!copied) {
        for (const QString &name : std::as_const(names)) {
            const QString path = prefix + QLatin1Char('/') + name;
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        result.details = MGLocalized("The template \"%1\" couldn't be copied: %2").arg(source, error);
        return result;
    }
    result.outcome = Outcome::Copied;
    return result;
}

QByteArray PrefixTemplate::withFreshIdentifiers(const QByteArray &systemRegistry)
{
    static const QByteArray cryptography = QByteArrayLiteral("[Software\\\\Microsoft\\\\Cryptography]");
    static const QByteArray machineGuid = QByteArrayLiteral("\"MachineGuid\"=\"");
    static const QByteArray videoId = QByteArrayLiteral("\"VideoID\"=\"{");
    QList<QByteArray> lines = systemRegistry.split('\n');
    bool inCryptography = false;
    for (QByteArray &line : lines) {
        if (line.startsWith('[')) {
            inCryptography = line.startsWith(cryptography)
                             && (line.size() == cryptography.size() || line.at(cryptography.size()) == ' ');
            continue;
        }
        if (inCryptography && line.startsWith(machineGuid))
            line = machineGuid + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '"';
        else if (line.startsWith(videoId))
            line = "\"VideoID\"=\"" + QUuid::createUuid().toByteArray(QUuid::WithBraces) + '"';
    }
    return lines.join('\n');
}
