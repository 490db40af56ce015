#include "platform/QRXComputerInformation.h"

#include "platform/QRXTask.h"
#include "platform/QRXVersion.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QSysInfo>

#include <utility>

namespace {
QMutex overrideMutex;
QString versionOverride;
QString buildOverride;
QString systemRootOverride;

bool hasSimulatedMacOsVersion()
{
    QMutexLocker locker(&overrideMutex);
    return !versionOverride.isEmpty();
}

QByteArray readSystemFile(const QString &absolutePath)
{
    QFile file(QRXComputerInformation::systemPath(absolutePath));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "MemTotal:  16318480 kB" -> bytes; -1 when the line is missing.
qint64 meminfoBytes(const QByteArray &meminfo, const QByteArray &field)
{
    for (const QByteArray &line : meminfo.split('\n')) {
        if (!line.startsWith(field + ':'))
            continue;
        const QList<QByteArray> parts = line.mid(field.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        if (!ok)
            return -1;
        const bool kilobytes = parts.value(1).toLower() == "kb";
        return kilobytes ? value * 1024 : value;
    }
    return -1;
}

struct CpuTimes
{
    quint64 busy = 0;
    quint64 total = 0;
    // The counters' file: those of another system root measure nothing here.
    QString file;
};

CpuTimes readCpuTimes()
{
    CpuTimes times;
    times.file = QRXComputerInformation::systemPath(QStringLiteral("/proc/stat"));
    const QByteArray stat = readSystemFile(QStringLiteral("/proc/stat"));
    const QByteArray first = stat.left(stat.indexOf('\n'));
    if (!first.startsWith("cpu "))
        return times;
    const QList<QByteArray> fields = first.mid(4).simplified().split(' ');
    // user nice system idle iowait irq softirq steal ...; idle and iowait are the rest.
    for (qsizetype i = 0; i < fields.size() && i < 8; ++i) {
        const quint64 value = fields[i].toULongLong();
        times.total += value;
        if (i != 3 && i != 4)
            times.busy += value;
    }
    return times;
}

QMutex cpuMutex;
CpuTimes previousCpuTimes;
}

QString QRXComputerInformation::completeMacOsVersion()
{
    // The version above already carries every component.
    return macOsVersion();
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

bool QRXComputerInformation::isMac()
{
#ifdef Q_OS_MACOS
    return true;
#else
    return hasSimulatedMacOsVersion();
#endif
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

bool QRXComputerInformation::hasMacOsVersionForTesting()
{
    return hasSimulatedMacOsVersion();
}

QRXComputerInformation::ScopedMacOsVersion::ScopedMacOsVersion(const QString &version, const QString &build)
{
    QMutexLocker locker(&overrideMutex);
    m_previousVersion = std::exchange(versionOverride, version);
    m_previousBuild = std::exchange(buildOverride, build);
}

QRXComputerInformation::ScopedMacOsVersion::~ScopedMacOsVersion()
{
    setMacOsVersionForTesting(m_previousVersion, m_previousBuild);
}

bool QRXComputerInformation::isMacOsIncompatibleHighSierraBeta()
{
    if (macOsVersion() != QStringLiteral("10.13.2"))
        return false;
    const QString build = macOsBuildVersion();
    return build == QStringLiteral("17C60c") || build == QStringLiteral("17C67b");
}

bool QRXComputerInformation::isDarkAppearanceAvailable()
{
    // The palette carries the appearance off a Mac, and any palette can be dark.
    if (!isMac())
        return true;
    return isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.10"));
}

bool QRXComputerInformation::isSystemAppearanceAvailable()
{
    // Following the desktop's own palette always works off a Mac.
    if (!isMac())
        return true;
    return isSystemMacOsEqualOrSuperiorTo(QStringLiteral("10.14"));
}

QString QRXComputerInformation::countryCode()
{
#ifdef Q_OS_MACOS
    return countryCodeForLocaleName(QLocale::system().name());
#else
    // The locale variables, in the order the C library and Qt read them for
    // regional formats.
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return countryCodeForLocaleName(value);
    }
    return countryCodeForLocaleName(QString());
#endif
}

QString QRXComputerInformation::countryCodeForLocaleName(const QString &localeName)
{
    QString name = localeName;
    for (const QChar cut : {QLatin1Char('.'), QLatin1Char('@')}) {
        const qsizetype at = name.indexOf(cut);
        if (at >= 0)
            name.truncate(at);
    }
    static const QRegularExpression region(QStringLiteral("^[A-Za-z]{2,3}(?:[_-][A-Za-z]{4})?[_-]([A-Za-z]{2}|[0-9]{3})$"));
    const QRegularExpressionMatch match = region.match(name);
    if (!match.hasMatch())
        return QStringLiteral("--");
    return match.captured(1).toUpper();
}

bool QRXComputerInformation::isUsingFnKeysFunctions()
{
#ifdef Q_OS_MACOS
    const QRXTaskResult result = QRXTask::run({QStringLiteral("defaults"), QStringLiteral("read"), QStringLiteral("-g"),
                                              QStringLiteral("com.apple.keyboard.fnState"), QStringLiteral("-bool")});
    // The output holds the error text too, which may begin with a date's digits.
    return result.succeeded() && booleanValueOfText(result.output);
#else
    // Apple keyboards keep their fn mode in the hid_apple driver: 2 puts the
    // function keys first, as the Mac's fnState does.
    const QByteArray mode = readSystemFile(QStringLiteral("/sys/module/hid_apple/parameters/fnmode")).trimmed();
    return booleanValueOfText(mode == "2" ? QStringLiteral("1") : QStringLiteral("0"));
#endif
}

bool QRXComputerInformation::booleanValueOfText(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9'))
            return true;
        return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t');
    }
    return false;
}

int QRXComputerInformation::macOsCompatibilityWithExternalGPU()
{
    // The Linux kernel drives GPUs behind Thunderbolt by itself.
    return ExternalGpuSupported;
}

bool QRXComputerInformation::isSystemIntegrityProtectionEnabled()
{
    // System Integrity Protection is a Mac's; nothing here stands in its place.
    return false;
}

QVariantList QRXComputerInformation::thunderboltPorts()
{
    // The ports' controller owners only matter to a Mac's external-GPU patch,
    // which this system never needs.
    return {};
}

bool QRXComputerInformation::isPurgeWranglerNeeded()
{
    return isPurgeWranglerNeeded(thunderboltPorts(), QRXVideoCardManager::videoCards());
}

bool QRXComputerInformation::isPurgeWranglerNeeded(const QVariantList &ports, const QList<QRXVideoCard> &videoCards)
{
    if (ports.isEmpty())
        return false;
    for (const QVariant &port : ports) {
        const QVariant owner = port.toMap().value(QStringLiteral("Hardware Owner"));
        if (!owner.isValid() || owner.isNull())
            return true;
        const QString text = owner.toString();
        // Thunderbolt 1 and 2 controllers.
        if (text == QStringLiteral("AppleThunderboltNHIType1") || text == QStringLiteral("AppleThunderboltNHIType2"))
            return true;
    }
    for (const QRXVideoCard &card : videoCards) {
        if (!card.isExternalGpu())
            continue;
        const QString vendor = card.vendorID();
        if (!vendor.isEmpty() && vendor != QStringLiteral("0x1002"))
            return true;
    }
    return false;
}

bool QRXComputerInformation::isPurgeWranglerCompatible()
{
    return isPurgeWranglerCompatible(macOsCompatibilityWithExternalGPU(), isSystemIntegrityProtectionEnabled(),
                                     thunderboltPorts());
}

bool QRXComputerInformation::isPurgeWranglerCompatible(int externalGpuCompatibility, bool systemIntegrityProtection,
                                                       const QVariantList &ports)
{
    return externalGpuCompatibility == ExternalGpuSupported && systemIntegrityProtection && !ports.isEmpty();
}

QString QRXComputerInformation::macModel()
{
    // The firmware's product name stands for the Mac's model identifier.
    const QString vendor = QString::fromUtf8(readSystemFile(QStringLiteral("/sys/class/dmi/id/sys_vendor"))).trimmed();
    const QString product = QString::fromUtf8(readSystemFile(QStringLiteral("/sys/class/dmi/id/product_name"))).trimmed();
    if (product.isEmpty())
        return vendor.isEmpty() ? QSysInfo::machineHostName() : vendor;
    if (vendor.isEmpty() || product.startsWith(vendor, Qt::CaseInsensitive))
        return product;
    return vendor + QLatin1Char(' ') + product;
}

qint64 QRXComputerInformation::hardDiskSize()
{
    // The disk of the home folder, where ports and games are kept.
    const QStorageInfo storage(SystemPaths::homeFolder());
    return storage.isValid() ? storage.bytesTotal() : 0;
}

qint64 QRXComputerInformation::hardDiskUsedSize()
{
    const QStorageInfo storage(SystemPaths::homeFolder());
    return storage.isValid() ? storage.bytesTotal() - storage.bytesFree() : 0;
}

qint64 QRXComputerInformation::hardDiskAvailableSize()
{
    const QStorageInfo storage(SystemPaths::homeFolder());
    return storage.isValid() ? storage.bytesAvailable() : 0;
}

QString QRXComputerInformation::processorDescription()
{
    QString name;
    QString megahertz;
    for (const QByteArray &line : readSystemFile(QStringLiteral("/proc/cpuinfo")).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        const QString value = QString::fromUtf8(line.mid(colon + 1)).simplified();
        if (name.isEmpty() && (key == "model name" || key == "Model" || key == "Hardware"))
            name = value;
        else if (megahertz.isEmpty() && key == "cpu MHz")
            megahertz = value;
        if (!name.isEmpty() && !megahertz.isEmpty())
            break;
    }
    // Intel's names carry their nominal speed already; the others get the current one.
    if (megahertz.isEmpty() || name.contains(QStringLiteral("Hz")))
        return name;
    bool ok = false;
    const double speed = megahertz.toDouble(&ok);
    if (!ok || speed <= 0)
        return name;
    const QString speedText = QStringLiteral("%1 GHz").arg(speed / 1000.0, 0, 'f', 2);
    return name.isEmpty() ? speedText : name + QStringLiteral(" @ ") + speedText;
}

qint64 QRXComputerInformation::ramMemorySize()
{
    return qMax<qint64>(0, meminfoBytes(readSystemFile(QStringLiteral("/proc/meminfo")), "MemTotal"));
}

qint64 QRXComputerInformation::ramMemoryUsedSize()
{
    const QByteArray meminfo = readSystemFile(QStringLiteral("/proc/meminfo"));
    const qint64 total = meminfoBytes(meminfo, "MemTotal");
    qint64 available = meminfoBytes(meminfo, "MemAvailable");
    if (available < 0)
        available = meminfoBytes(meminfo, "MemFree");
    if (total < 0 || available < 0)
        return 0;
    return qBound<qint64>(0, total - available, total);
}

double QRXComputerInformation::processorUsage()
{
    const CpuTimes now = readCpuTimes();
    QMutexLocker locker(&cpuMutex);
    CpuTimes before = previousCpuTimes;
    // A counter that went back belongs to a restart.
    if (now.file != before.file || now.total < before.total || now.busy < before.busy)
        before = {};
    previousCpuTimes = now;
    const quint64 total = now.total - before.total;
    if (total == 0)
        return 0.0;
    return qBound(0.0, double(now.busy - before.busy) / double(total), 1.0);
}

void QRXComputerInformation::setSystemRootForTesting(const QString &root)
{
    QMutexLocker locker(&overrideMutex);
    systemRootOverride = root;
}

bool QRXComputerInformation::hasSystemRootForTesting()
{
    QMutexLocker locker(&overrideMutex);
    return !systemRootOverride.isEmpty();
}

QRXComputerInformation::ScopedSystemRoot::ScopedSystemRoot(const QString &root)
{
    QMutexLocker locker(&overrideMutex);
    m_previousRoot = std::exchange(systemRootOverride, root);
}

QRXComputerInformation::ScopedSystemRoot::~ScopedSystemRoot()
{
    setSystemRootForTesting(m_previousRoot);
}

QString QRXComputerInformation::systemPath(const QString &absolutePath)
{
    QString root;
    {
        QMutexLocker locker(&overrideMutex);
        root = systemRootOverride;
    }
    if (root.isEmpty())
        return absolutePath;
    return QDir::cleanPath(root + QLatin1Char('/') + absolutePath);
}
