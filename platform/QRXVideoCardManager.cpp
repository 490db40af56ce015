#include "platform/QRXVideoCardManager.h"

#include "platform/QRXComputerInformation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

const QString keyName = QStringLiteral("name");
const QString keyVendor = QStringLiteral("vendor");
const QString keyVendorID = QStringLiteral("vendorID");
const QString keyDeviceID = QStringLiteral("deviceID");
const QString keyType = QStringLiteral("type");
const QString keyMemory = QStringLiteral("memorySizeInMegabytes");
const QString keyKext = QStringLiteral("kextLoaded");
const QString keyExternal = QStringLiteral("isExternalGpu");
const QString keyVirtual = QStringLiteral("isVirtualMachineVideoCard");
const QString keyMetal = QStringLiteral("supportsMetal");
const QString keyDriver = QStringLiteral("driver");
const QString keyDevicePath = QStringLiteral("devicePath");

// PCI vendors of the display adapters of virtual machines: VirtualBox,
// VMware, Red Hat (virtio, QXL), QEMU's standard VGA and Hyper-V.
const QSet<QString> virtualMachineVendors = {
    QStringLiteral("0x80ee"), QStringLiteral("0x15ad"), QStringLiteral("0x1af4"),
    QStringLiteral("0x1b36"), QStringLiteral("0x1234"), QStringLiteral("0x1414"),
};

QString text(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    return value.isValid() ? value.toString() : QString();
}

QString readTrimmed(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

// "0x10DE" -> "0x10de"; anything that isn't a 16-bit hexadecimal id -> null.
QString normalisedId(const QString &raw)
{
    static const QRegularExpression id(QStringLiteral("^0x[0-9a-f]{4}$"));
    const QString lower = raw.trimmed().toLower();
    return id.match(lower).hasMatch() ? lower : QString();
}

struct PciNames
{
    QHash<QString, QString> vendors; // "10de" -> "NVIDIA Corporation"
    QHash<QString, QString> devices; // "10de:1c03" -> "GP106 [GeForce GTX 1060 6GB]"
};

// Reads the names of the wanted vendors and their devices from a pci.ids file.
PciNames readPciNames(const QString &root, const QSet<QString> &wantedVendors)
{
    PciNames names;
    if (wantedVendors.isEmpty())
        return names;
    QFile file;
    for (const char *place : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids", "/usr/share/pci.ids"}) {
        file.setFileName(QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(place)));
        if (file.open(QIODevice::ReadOnly))
            break;
    }
    if (!file.isOpen())
        return names;
    QString vendor;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.isEmpty() || line.startsWith('#') || line.trimmed().isEmpty())
            continue;
        if (line.startsWith("C "))
            break; // the device classes follow the vendors
        if (line.startsWith("\t\t"))
            continue; // subsystems
        if (line.startsWith('\t')) {
            if (vendor.isEmpty() || line.size() < 7)
                continue;
            const QString device = QString::fromLatin1(line.mid(1, 4)).toLower();
            names.devices.insert(vendor + QLatin1Char(':') + device, QString::fromUtf8(line.mid(5)).trimmed());
            continue;
        }
        const QString id = QString::fromLatin1(line.left(4)).toLower();
        if (wantedVendors.contains(id)) {
            vendor = id;
            names.vendors.insert(id, QString::fromUtf8(line.mid(4)).trimmed());
        } else {
            vendor.clear();
        }
    }
    return names;
}

// The short maker's name cards are known by.
QString shortVendorName(const QString &vendorID, const QString &listedName)
{
    if (vendorID == QStringLiteral("0x10de"))
        return QStringLiteral("NVIDIA");
    if (vendorID == QStringLiteral("0x1002"))
        return QStringLiteral("AMD");
    if (vendorID == QStringLiteral("0x8086"))
        return QStringLiteral("Intel");
    return listedName;
}

// A pci.ids device name often ends in the marketing name in brackets:
// "GP106 [GeForce GTX 1060 6GB]" -> "GeForce GTX 1060 6GB".
QString marketingName(const QString &deviceName)
{
    const qsizetype open = deviceName.lastIndexOf(QLatin1Char('['));
    const qsizetype close = deviceName.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open + 1)
        return deviceName.mid(open + 1, close - open - 1).trimmed();
    return deviceName;
}

// The largest memory window the card decodes, in bytes: the video memory, or
// the aperture of an integrated card that shares the computer's memory.
qint64 largestMemoryBar(const QString &devicePath)
{
    QFile file(devicePath + QStringLiteral("/resource"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 largest = 0;
    int index = 0;
    while (!file.atEnd() && index < 6) {
        const QList<QByteArray> fields = file.readLine().simplified().split(' ');
        ++index;
        if (fields.size() < 3)
            continue;
        bool ok1 = false, ok2 = false, ok3 = false;
        const quint64 start = fields[0].toULongLong(&ok1, 16);
        const quint64 end = fields[1].toULongLong(&ok2, 16);
        const quint64 flags = fields[2].toULongLong(&ok3, 16);
        const quint64 memoryResource = 0x200;
        if (!ok1 || !ok2 || !ok3 || !(flags & memoryResource) || end <= start)
            continue;
        largest = std::max<qint64>(largest, qint64(end - start + 1));
    }
    return largest;
}

QVariant memoryInMegabytes(const QString &devicePath)
{
    // amdgpu and radeon tell the video memory itself.
    bool ok = false;
    const qint64 vram = readTrimmed(devicePath + QStringLiteral("/mem_info_vram_total")).toLongLong(&ok);
    if (ok && vram > 0)
        return qint64(vram / (1024 * 1024));
    const qint64 bar = largestMemoryBar(devicePath);
    if (bar > 0)
        return qint64(bar / (1024 * 1024));
    return {};
}

// The Vulkan libraries each kernel driver's cards are driven by.
const QHash<QString, QStringList> &vulkanLibrariesByDriver()
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("amdgpu"), {QStringLiteral("libvulkan_radeon.so"), QStringLiteral("amdvlk64.so"), QStringLiteral("amdvlk.so")}},
        {QStringLiteral("i915"), {QStringLiteral("libvulkan_intel.so"), QStringLiteral("libvulkan_intel_hasvk.so")}},
        {QStringLiteral("xe"), {QStringLiteral("libvulkan_intel.so")}},
        {QStringLiteral("nouveau"), {QStringLiteral("libvulkan_nouveau.so")}},
        {QStringLiteral("nvidia"), {QStringLiteral("libGLX_nvidia.so"), QStringLiteral("libnvidia-vulkan.so")}},
        {QStringLiteral("virtio-pci"), {QStringLiteral("libvulkan_virtio.so")}},
        {QStringLiteral("virtio_gpu"), {QStringLiteral("libvulkan_virtio.so")}},
        {QStringLiteral("msm"), {QStringLiteral("libvulkan_freedreno.so")}},
        {QStringLiteral("panfrost"), {QStringLiteral("libvulkan_panfrost.so")}},
        {QStringLiteral("v3d"), {QStringLiteral("libvulkan_broadcom.so")}},
    };
    return table;
}

// The file names of the libraries the system's Vulkan driver manifests name
// ("libvulkan_radeon.so"), from the loader's system folders under the root.
QSet<QString> installedVulkanLibraries(const QString &root)
{
    QSet<QString> libraries;
    for (const char *place : {"/usr/share/vulkan/icd.d", "/usr/local/share/vulkan/icd.d", "/etc/vulkan/icd.d"}) {
        const QDir folder(QDir::cleanPath(root + QLatin1Char('/') + QLatin1String(place)));
        for (const QFileInfo &manifest : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable)) {
            QFile file(manifest.filePath());
            // A manifest is a few hundred bytes; anything far larger is no manifest.
            if (manifest.size() > 65536 || !file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject icd = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("ICD")).toObject();
            const QString library = QFileInfo(icd.value(QStringLiteral("library_path")).toString()).fileName();
            if (!library.isEmpty())
                libraries.insert(library);
        }
    }
    return libraries;
}

// Whether a Vulkan driver for the card's kernel driver is installed: a manifest
// naming one of its libraries, with or without a version after ".so".
bool vulkanDriverInstalled(const QString &driver, const QSet<QString> &installed)
{
    for (const QString &library : vulkanLibrariesByDriver().value(driver)) {
        for (const QString &name : installed)
            if (name == library || name.startsWith(library + QLatin1Char('.')))
                return true;
    }
    return false;
}

int strength(const QRXVideoCard &card)
{
    int score = 0;
    if (card.kextLoaded())
        score += 4;
    if (!card.isVirtualMachineVideoCard())
        score += 2;
    // A card of its own beats the one built into the processor.
    if (card.vendorID() == QStringLiteral("0x10de") || card.vendorID() == QStringLiteral("0x1002"))
        score += 1;
    return score;
}

std::optional<QRXVideoCard> strongest(const QList<QRXVideoCard> &cards)
{
    if (cards.isEmpty())
        return std::nullopt;
    const auto best = std::max_element(cards.cbegin(), cards.cend(), [](const QRXVideoCard &a, const QRXVideoCard &b) {
        const int sa = strength(a), sb = strength(b);
        if (sa != sb)
            return sa < sb;
        return a.memorySizeInMegabytes().toLongLong() < b.memorySizeInMegabytes().toLongLong();
    });
    return *best;
}

}

QString QRXVideoCard::name() const { return text(m_dictionary, keyName); }
QString QRXVideoCard::vendor() const { return text(m_dictionary, keyVendor); }
QString QRXVideoCard::vendorID() const { return text(m_dictionary, keyVendorID); }
QString QRXVideoCard::deviceID() const { return text(m_dictionary, keyDeviceID); }
QString QRXVideoCard::type() const { return text(m_dictionary, keyType); }
QVariant QRXVideoCard::memorySizeInMegabytes() const { return m_dictionary.value(keyMemory); }
bool QRXVideoCard::kextLoaded() const { return m_dictionary.value(keyKext).toBool(); }
QString QRXVideoCard::driver() const { return text(m_dictionary, keyDriver); }
bool QRXVideoCard::isExternalGpu() const { return m_dictionary.value(keyExternal).toBool(); }
bool QRXVideoCard::isVirtualMachineVideoCard() const { return m_dictionary.value(keyVirtual).toBool(); }
bool QRXVideoCard::supportsMetal() const { return m_dictionary.value(keyMetal).toBool(); }

bool QRXVideoCard::hasRealVendorID() const
{
    const QString id = normalisedId(vendorID());
    return !id.isEmpty() && id != QStringLiteral("0x0000") && id != QStringLiteral("0xffff");
}

QString QRXVideoCard::descriptiveName() const
{
    if (!name().isEmpty())
        return name();
    return QStringLiteral("Video card %1:%2")
        .arg(vendorID().isEmpty() ? QStringLiteral("?") : vendorID(),
             deviceID().isEmpty() ? QStringLiteral("?") : deviceID());
}

QString QRXVideoCard::veryDescriptiveName() const
{
    const QVariant memory = memorySizeInMegabytes();
    if (!memory.isValid())
        return descriptiveName();
    return QStringLiteral("%1 (%2 MB)").arg(descriptiveName()).arg(memory.toLongLong());
}

QString QRXVideoCardManager::typeForVendor(const QString &vendorID, const QString &name)
{
    const QString id = normalisedId(vendorID);
    if (id == QStringLiteral("0x1002"))
        return QStringLiteral("ATI/AMD");
    if (id == QStringLiteral("0x10de"))
        return QStringLiteral("NVIDIA");
    if (id == QStringLiteral("0x8086"))
        return name.contains(QStringLiteral("Iris"), Qt::CaseInsensitive) ? QStringLiteral("Intel Iris")
                                                                           : QStringLiteral("Intel HD");
    if (id == QStringLiteral("0x80ee"))
        return QStringLiteral("VirtualBox");
    if (id == QStringLiteral("0x15ad"))
        return QStringLiteral("VMware");
    return {};
}

QList<QRXVideoCard> QRXVideoCardManager::videoCardsUnderSystemRoot(const QString &root)
{
    const QString drm = QDir::cleanPath(root + QStringLiteral("/sys/class/drm"));
    static const QRegularExpression cardEntry(QStringLiteral("^card([0-9]+)$"));
    QStringList entries = QDir(drm).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const QString &entry) { return !cardEntry.match(entry).hasMatch(); }),
                  entries.end());
    std::sort(entries.begin(), entries.end(), [](const QString &a, const QString &b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });

    struct Found
    {
        QString devicePath;
        QString vendorID;
        QString deviceID;
    };
    QList<Found> found;
    QSet<QString> seenDevices;
    QSet<QString> wantedVendors;
    for (const QString &entry : entries) {
        const QString link = drm + QLatin1Char('/') + entry + QStringLiteral("/device");
        const QString devicePath = QFileInfo(link).canonicalFilePath();
        if (devicePath.isEmpty() || seenDevices.contains(devicePath))
            continue;
        seenDevices.insert(devicePath);
        Found card{devicePath, normalisedId(readTrimmed(devicePath + QStringLiteral("/vendor"))),
                   normalisedId(readTrimmed(devicePath + QStringLiteral("/device")))};
        if (!card.vendorID.isEmpty())
            wantedVendors.insert(card.vendorID.mid(2));
        found.append(card);
    }

    const PciNames names = readPciNames(root, wantedVendors);
    const QSet<QString> vulkanLibraries = installedVulkanLibraries(root);
    QList<QRXVideoCard> cards;
    for (const Found &card : found) {
        QVariantMap facts;
        const QString driverLink = card.devicePath + QStringLiteral("/driver");
        const QString driver = QFileInfo(driverLink).exists() ? QFileInfo(QFileInfo(driverLink).canonicalFilePath()).fileName()
                                                               : QString();
        const bool driven = !driver.isEmpty();
        QString vendorName;
        QString name;
        if (!card.vendorID.isEmpty()) {
            facts.insert(keyVendorID, card.vendorID);
            vendorName = names.vendors.value(card.vendorID.mid(2));
            const QString shortVendor = shortVendorName(card.vendorID, vendorName);
            if (!vendorName.isEmpty())
                facts.insert(keyVendor, vendorName);
            if (!card.deviceID.isEmpty()) {
                const QString deviceName = names.devices.value(card.vendorID.mid(2) + QLatin1Char(':') + card.deviceID.mid(2));
                if (!deviceName.isEmpty())
                    name = shortVendor.isEmpty() ? marketingName(deviceName) : shortVendor + QLatin1Char(' ') + marketingName(deviceName);
                else if (driven)
                    // Not in the id list (or no list installed): a card in use still gets a name.
                    name = QStringLiteral("%1 %2").arg(shortVendor.isEmpty() ? card.vendorID : shortVendor, card.deviceID);
            }
        }
        if (!card.deviceID.isEmpty())
            facts.insert(keyDeviceID, card.deviceID);
        if (!name.isEmpty())
            facts.insert(keyName, name);
        const QString type = typeForVendor(card.vendorID, name);
        if (!type.isEmpty())
            facts.insert(keyType, type);
        const QVariant memory = memoryInMegabytes(card.devicePath);
        if (memory.isValid())
            facts.insert(keyMemory, memory);
        // A driver extension is a Mac's; here it is a kernel driver bound to the card.
        facts.insert(keyKext, driven);
        if (driven)
            facts.insert(keyDriver, driver);
        // The kernel marks devices behind an external-facing (Thunderbolt) port as removable.
        facts.insert(keyExternal, readTrimmed(card.devicePath + QStringLiteral("/removable")) == QStringLiteral("removable"));
        facts.insert(keyVirtual, virtualMachineVendors.contains(card.vendorID));
        // Metal is a Mac's; its counterpart here is a Vulkan driver for the card's kernel driver.
        facts.insert(keyMetal, driven && vulkanDriverInstalled(driver, vulkanLibraries));
        facts.insert(keyDevicePath, card.devicePath);
        cards.append(QRXVideoCard(facts));
    }
    return cards;
}

QList<QRXVideoCard> QRXVideoCardManager::videoCards()
{
    return videoCardsUnderSystemRoot(QRXComputerInformation::systemPath(QStringLiteral("/")));
}

QList<QRXVideoCard> QRXVideoCardManager::videoCardsWithKext()
{
    QList<QRXVideoCard> driven;
    for (const QRXVideoCard &card : videoCards())
        if (card.kextLoaded())
            driven.append(card);
    return driven;
}

std::optional<QRXVideoCard> QRXVideoCardManager::bestVideoCard()
{
    return strongest(videoCards());
}

std::optional<QRXVideoCard> QRXVideoCardManager::bestInternalVideoCard()
{
    QList<QRXVideoCard> internal;
    for (const QRXVideoCard &card : videoCards())
        if (!card.isExternalGpu())
            internal.append(card);
    return strongest(internal);
}
