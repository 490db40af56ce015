#include "shell/NSComputerInformationView.h"

#include "platform/QRXComputerInformation.h"
#include "platform/QRXSizeFormatter.h"
#include "platform/QRXVideoCardManager.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

void link(const QString &target, const QString &linkPath)
{
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    ASSERT_TRUE(QFile::link(target, linkPath)) << qPrintable(linkPath);
}

QVariantMap card(const QString &vendorID, bool external)
{
    QVariantMap facts{{QStringLiteral("isExternalGpu"), external}};
    if (!vendorID.isNull())
        facts.insert(QStringLiteral("vendorID"), vendorID);
    return facts;
}

class ComputerInformationTest : public ::testing::Test
{
protected:
};

// A system tree with three video cards: an Intel one built in, an AMD one
// behind Thunderbolt and a VirtualBox adapter without a driver.
class FakeSystem
{
public:
    FakeSystem()
        : root(TestEnvironment::makeScratchFolder(QStringLiteral("system-root")))
    {
        const QString pci = root + QStringLiteral("/sys/devices/pci0000:00");
        addCard(0, pci + QStringLiteral("/0000:00:02.0"), "0x8086", "0x3e92", "i915",
                "0x00000000a0000000 0x00000000a0ffffff 0x0000000000140204\n"
                "0x0000000000000000 0x0000000000000000 0x0000000000000000\n"
                "0x00000000b0000000 0x00000000bfffffff 0x000000000014220c\n"
                "0x0000000000004000 0x000000000000403f 0x0000000000040101\n");
        addCard(1, pci + QStringLiteral("/0000:00:1c.0/0000:05:00.0"), "0x1002", "0x67df", "amdgpu",
                "0x00000000c0000000 0x00000000cfffffff 0x000000000014220c\n");
        writeFile(pci + QStringLiteral("/0000:00:1c.0/0000:05:00.0/mem_info_vram_total"), "8589934592\n");
        writeFile(pci + QStringLiteral("/0000:00:1c.0/0000:05:00.0/removable"), "removable\n");
        addCard(2, pci + QStringLiteral("/0000:00:0f.0"), "0x80EE", "0xbeef", nullptr,
                "0x00000000e0000000 0x00000000e0ffffff 0x0000000000042208\n");
        writeFile(pci + QStringLiteral("/0000:00:02.0/removable"), "fixed\n");
        // Mesa's Intel Vulkan driver is installed; none for the AMD card.
        writeFile(root + QStringLiteral("/usr/share/vulkan/icd.d/intel_icd.x86_64.json"),
                  R"({"file_format_version": "1.0.0", "ICD": {"library_path": "/usr/lib/x86_64-linux-gnu/libvulkan_intel.so", "api_version": "1.3.230"}})");
        // Connectors and render nodes are no cards of their own.
        QDir().mkpath(root + QStringLiteral("/sys/class/drm/card0-HDMI-A-1"));
        link(pci + QStringLiteral("/0000:00:02.0"), root + QStringLiteral("/sys/class/drm/renderD128/device"));
        link(pci + QStringLiteral("/0000:00:02.0"), root + QStringLiteral("/sys/class/drm/card0-HDMI-A-1/device"));
        writeFile(root + QStringLiteral("/usr/share/misc/pci.ids"),
                  "#\tList of PCI ID's (a few lines of it)\n"
                  "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                  "\t67df  Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]\n"
                  "\t\t1002 0b31  Radeon RX 580\n"
                  "8086  Intel Corporation\n"
                  "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                  "80ee  InnoTek Systemberatung GmbH\n"
                  "\tbeef  VirtualBox Graphics Adapter\n"
                  "C 03  Display controller\n"
                  "\t00  VGA compatible controller\n");
    }

    void addCard(int number, const QString &device, const char *vendor, const char *deviceID, const char *driver,
                 const QByteArray &resource)
    {
        writeFile(device + QStringLiteral("/vendor"), QByteArray(vendor) + '\n');
        writeFile(device + QStringLiteral("/device"), QByteArray(deviceID) + '\n');
        writeFile(device + QStringLiteral("/class"), "0x030000\n");
        writeFile(device + QStringLiteral("/resource"), resource);
        if (driver) {
            const QString driverFolder = root + QStringLiteral("/sys/bus/pci/drivers/") + QLatin1String(driver);
            QDir().mkpath(driverFolder);
            link(driverFolder, device + QStringLiteral("/driver"));
        }
        link(device, root + QStringLiteral("/sys/class/drm/card%1/device").arg(number));
    }

    QString root;
};

} // namespace

// ---- Rules by macOS version ------------------------------------------------------

TEST_F(ComputerInformationTest, GraphicsDriversByMacOsVersion)
{
    struct Case
    {
        const char *version;
        bool x11;
        bool macDriver;
    };
    const Case cases[] = {
        {"10.13.6", true, true}, {"10.14", false, true}, {"10.14.0", false, true}, {"10.7.4", true, false},
        {"10.7.5", true, true},  {"10.6.8", true, false}, {"10.15.7", false, true}, {"11.2", false, true},
    };
    for (const Case &c : cases) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QStringLiteral("X"));
        EXPECT_EQ(QRXComputerInformation::isComputerX11Compatible(), c.x11) << c.version;
        EXPECT_EQ(QRXComputerInformation::isComputerMacDriverCompatible(), c.macDriver) << c.version;
    }
}

TEST_F(ComputerInformationTest, TheIncompatibleHighSierraPreReleasesAreRecognisedByVersionAndBuild)
{
    struct Case
    {
        const char *version;
        const char *build;
        bool incompatible;
    };
    const Case cases[] = {
        {"10.13.2", "17C60c", true},  {"10.13.2", "17C67b", true},  {"10.13.2", "17C88", false},
        {"10.13.2", "17c60c", false}, {"10.13.3", "17C60c", false}, {"10.13.2.0", "17C60c", false},
        {"10.13", "17C67b", false},
    };
    for (const Case &c : cases) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QString::fromLatin1(c.build));
        EXPECT_EQ(QRXComputerInformation::isMacOsIncompatibleHighSierraBeta(), c.incompatible)
            << c.version << " " << c.build;
    }
}

TEST_F(ComputerInformationTest, AppearancesByMacOsVersion)
{
    struct Case
    {
        const char *version;
        bool dark;
        bool system;
    };
    const Case cases[] = {
        {"10.9.5", false, false}, {"10.10", true, false}, {"10.13.6", true, false},
        {"10.14", true, true},    {"12.0", true, true},
    };
    for (const Case &c : cases) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QStringLiteral("X"));
        EXPECT_EQ(QRXComputerInformation::isDarkAppearanceAvailable(), c.dark) << c.version;
        EXPECT_EQ(QRXComputerInformation::isSystemAppearanceAvailable(), c.system) << c.version;
    }
}

#ifndef Q_OS_MACOS
TEST_F(ComputerInformationTest, OffAMacEveryFeatureTheVersionGatesWorks)
{
    EXPECT_TRUE(QRXComputerInformation::isComputerX11Compatible());
    EXPECT_TRUE(QRXComputerInformation::isComputerMacDriverCompatible());
    EXPECT_FALSE(QRXComputerInformation::isMacOsIncompatibleHighSierraBeta());
    EXPECT_TRUE(QRXComputerInformation::isDarkAppearanceAvailable());
    EXPECT_TRUE(QRXComputerInformation::isSystemAppearanceAvailable());
}
#endif

// ---- Country and keys -------------------------------------------------------------

TEST_F(ComputerInformationTest, CountryCodeOfALocaleName)
{
    struct Case
    {
        const char *locale;
        const char *country;
    };
    const Case cases[] = {
        {"en_US.UTF-8", "US"}, {"pt_BR", "BR"},     {"de_DE@euro", "DE"}, {"sr_RS.UTF-8@latin", "RS"},
        {"en-GB", "GB"},       {"es_419", "419"},   {"zh_Hans_CN", "CN"}, {"fr_ca", "CA"},
        {"en", "--"},          {"C", "--"},         {"C.UTF-8", "--"},    {"POSIX", "--"},
        {"", "--"},            {"english", "--"},   {"en_", "--"},        {"en_USA", "--"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXComputerInformation::countryCodeForLocaleName(QString::fromLatin1(c.locale)),
                  QString::fromLatin1(c.country))
            << c.locale;
}

#ifndef Q_OS_MACOS
TEST_F(ComputerInformationTest, CountryCodeComesFromTheLocaleVariables)
{
    const QByteArray savedAll = qgetenv("LC_ALL"), savedNumeric = qgetenv("LC_NUMERIC"), savedLang = qgetenv("LANG");
    qunsetenv("LC_ALL");
    qunsetenv("LC_NUMERIC");
    qputenv("LANG", "nl_BE.UTF-8");
    EXPECT_EQ(QRXComputerInformation::countryCode(), QStringLiteral("BE"));
    qputenv("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(QRXComputerInformation::countryCode(), QStringLiteral("JP"));
    qputenv("LC_ALL", "C");
    EXPECT_EQ(QRXComputerInformation::countryCode(), QStringLiteral("--"));
    qunsetenv("LC_ALL");
    qunsetenv("LANG");
    EXPECT_EQ(QRXComputerInformation::countryCode(), QStringLiteral("--"));
    for (const auto &[name, value] : {std::pair{"LC_ALL", savedAll}, {"LC_NUMERIC", savedNumeric}, {"LANG", savedLang}}) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
}
#endif

TEST_F(ComputerInformationTest, BooleanReadingOfATasksOutput)
{
    struct Case
    {
        const char *text;
        bool value;
    };
    const Case cases[] = {
        {"1", true},      {"1\n", true},   {"  \t1", true},  {"9", true},     {"YES", true}, {"yes", true},
        {"true", true},   {"T", true},     {"0", false},     {"0\n", false},  {"", false},   {"  ", false},
        {"no", false},    {"NO", false},   {"false", false}, {"-1", false},   {"x1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXComputerInformation::booleanValueOfText(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

#ifndef Q_OS_MACOS
TEST_F(ComputerInformationTest, FnKeysFollowTheAppleKeyboardDriversMode)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("fn-root"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    EXPECT_FALSE(QRXComputerInformation::isUsingFnKeysFunctions()); // no such driver
    const QString mode = root + QStringLiteral("/sys/module/hid_apple/parameters/fnmode");
    for (const auto &[text, expected] : {std::pair{"2\n", true}, {"1\n", false}, {"0\n", false}, {"3\n", false}}) {
        writeFile(mode, text);
        EXPECT_EQ(QRXComputerInformation::isUsingFnKeysFunctions(), expected) << text;
    }
}
#endif

// ---- External GPUs -----------------------------------------------------------------

TEST_F(ComputerInformationTest, ExternalGpuPatchRules)
{
    const QVariantMap tb1{{QStringLiteral("Hardware Owner"), QStringLiteral("AppleThunderboltNHIType1")}};
    const QVariantMap tb2{{QStringLiteral("Hardware Owner"), QStringLiteral("AppleThunderboltNHIType2")}};
    const QVariantMap tb3{{QStringLiteral("Hardware Owner"), QStringLiteral("AppleThunderboltNHIType3")}};
    const QVariantMap ownerless{{QStringLiteral("Name"), QStringLiteral("Port 1")}};
    const QRXVideoCard externalAmd(card(QStringLiteral("0x1002"), true));
    const QRXVideoCard externalNvidia(card(QStringLiteral("0x10de"), true));
    const QRXVideoCard internalNvidia(card(QStringLiteral("0x10de"), false));
    const QRXVideoCard externalWithoutVendor(card(QString(), true));
    struct Case
    {
        const char *what;
        QVariantList ports;
        QList<QRXVideoCard> cards;
        bool needed;
    };
    const Case cases[] = {
        {"no ports", {}, {externalNvidia}, false},
        {"a port without owner", {QVariant(ownerless)}, {}, true},
        {"Thunderbolt 1", {QVariant(tb1)}, {}, true},
        {"Thunderbolt 2 after 3", {QVariant(tb3), QVariant(tb2)}, {}, true},
        {"Thunderbolt 3, external AMD", {QVariant(tb3)}, {externalAmd}, false},
        {"Thunderbolt 3, external NVIDIA", {QVariant(tb3)}, {externalAmd, externalNvidia}, true},
        {"Thunderbolt 3, internal NVIDIA", {QVariant(tb3)}, {internalNvidia}, false},
        {"Thunderbolt 3, external card without vendor", {QVariant(tb3)}, {externalWithoutVendor}, false},
        {"Thunderbolt 3, no cards", {QVariant(tb3)}, {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXComputerInformation::isPurgeWranglerNeeded(c.ports, c.cards), c.needed) << c.what;

    EXPECT_TRUE(QRXComputerInformation::isPurgeWranglerCompatible(3, true, {QVariant(tb3)}));
    EXPECT_FALSE(QRXComputerInformation::isPurgeWranglerCompatible(2, true, {QVariant(tb3)}));
    EXPECT_FALSE(QRXComputerInformation::isPurgeWranglerCompatible(3, false, {QVariant(tb3)}));
    EXPECT_FALSE(QRXComputerInformation::isPurgeWranglerCompatible(3, true, {}));
}

#ifndef Q_OS_MACOS
TEST_F(ComputerInformationTest, HereTheExternalGpuPatchIsNeverNeeded)
{
    FakeSystem system;
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(system.root);
    const QList<QRXVideoCard> cards = QRXVideoCardManager::videoCards();
    ASSERT_TRUE(std::any_of(cards.cbegin(), cards.cend(), [](const QRXVideoCard &c) { return c.isExternalGpu(); }));
    EXPECT_TRUE(QRXComputerInformation::thunderboltPorts().isEmpty());
    EXPECT_FALSE(QRXComputerInformation::isPurgeWranglerNeeded());
    EXPECT_FALSE(QRXComputerInformation::isPurgeWranglerCompatible());
    EXPECT_EQ(QRXComputerInformation::macOsCompatibilityWithExternalGPU(), 3);
}
#endif

// ---- Video cards ---------------------------------------------------------------------

TEST_F(ComputerInformationTest, VideoCardsComeFromTheDrmDevicesAndThePciIdList)
{
    FakeSystem system;
    const QList<QRXVideoCard> cards = QRXVideoCardManager::videoCardsUnderSystemRoot(system.root);
    ASSERT_EQ(cards.size(), 3);

    const QRXVideoCard &intel = cards[0];
    EXPECT_EQ(intel.name(), QStringLiteral("Intel UHD Graphics 630"));
    EXPECT_EQ(intel.vendor(), QStringLiteral("Intel Corporation"));
    EXPECT_EQ(intel.vendorID(), QStringLiteral("0x8086"));
    EXPECT_EQ(intel.deviceID(), QStringLiteral("0x3e92"));
    EXPECT_EQ(intel.type(), QStringLiteral("Intel HD"));
    EXPECT_EQ(intel.memorySizeInMegabytes(), QVariant(qint64(256))); // its largest memory window
    EXPECT_TRUE(intel.kextLoaded());
    EXPECT_FALSE(intel.isExternalGpu());
    EXPECT_FALSE(intel.isVirtualMachineVideoCard());
    EXPECT_TRUE(intel.supportsMetal());
    EXPECT_TRUE(intel.hasRealVendorID());
    EXPECT_EQ(intel.veryDescriptiveName(), QStringLiteral("Intel UHD Graphics 630 (256 MB)"));

    const QRXVideoCard &amd = cards[1];
    EXPECT_EQ(amd.name(), QStringLiteral("AMD Radeon RX 470/480/570/570X/580/580X/590"));
    EXPECT_EQ(amd.type(), QStringLiteral("ATI/AMD"));
    EXPECT_EQ(amd.memorySizeInMegabytes(), QVariant(qint64(8192))); // the driver's own count
    EXPECT_TRUE(amd.isExternalGpu());

    const QRXVideoCard &virtualBox = cards[2];
    EXPECT_EQ(virtualBox.vendorID(), QStringLiteral("0x80ee"));
    EXPECT_EQ(virtualBox.type(), QStringLiteral("VirtualBox"));
    EXPECT_EQ(virtualBox.name(), QStringLiteral("InnoTek Systemberatung GmbH VirtualBox Graphics Adapter"));
    EXPECT_FALSE(virtualBox.kextLoaded());
    EXPECT_FALSE(virtualBox.supportsMetal());
    EXPECT_TRUE(virtualBox.isVirtualMachineVideoCard());
    EXPECT_EQ(virtualBox.memorySizeInMegabytes(), QVariant(qint64(16)));
}

TEST_F(ComputerInformationTest, VulkanSupportIsADriverManifestForTheCardsKernelDriver)
{
    struct Case
    {
        const char *what;
        const char *folder;    // where the manifest lies, under the system root
        const char *manifest;  // its text; null for none
        bool intel;            // the Intel card (i915) supports it
        bool amd;              // the AMD card (amdgpu) supports it
    };
    const Case cases[] = {
        {"no manifest", nullptr, nullptr, false, false},
        {"Intel's", "/usr/share/vulkan/icd.d/intel_icd.json",
         R"({"ICD": {"library_path": "/usr/lib/x86_64-linux-gnu/libvulkan_intel.so"}})", true, false},
        {"RADV, in /etc", "/etc/vulkan/icd.d/radeon_icd.json", R"({"ICD": {"library_path": "libvulkan_radeon.so"}})", false, true},
        {"AMDVLK", "/usr/share/vulkan/icd.d/amd_icd64.json", R"({"ICD": {"library_path": "/usr/lib/x86_64-linux-gnu/amdvlk64.so"}})",
         false, true},
        {"NVIDIA's only", "/usr/share/vulkan/icd.d/nvidia_icd.json", R"({"ICD": {"library_path": "libGLX_nvidia.so.0"}})", false,
         false},
        {"a damaged manifest", "/usr/share/vulkan/icd.d/intel_icd.json", "{\"ICD\": {\"library_path\": \"libvulkan_int", false,
         false},
        {"a manifest elsewhere", "/opt/vulkan/icd.d/intel_icd.json", R"({"ICD": {"library_path": "libvulkan_intel.so"}})", false,
         false},
    };
    for (const Case &c : cases) {
        FakeSystem system;
        QDir(system.root + QStringLiteral("/usr/share/vulkan")).removeRecursively();
        if (c.manifest)
            writeFile(system.root + QLatin1String(c.folder), c.manifest);
        const QList<QRXVideoCard> cards = QRXVideoCardManager::videoCardsUnderSystemRoot(system.root);
        ASSERT_EQ(cards.size(), 3) << c.what;
        EXPECT_EQ(cards[0].driver(), QStringLiteral("i915"));
        EXPECT_EQ(cards[0].supportsMetal(), c.intel) << c.what;
        EXPECT_EQ(cards[1].supportsMetal(), c.amd) << c.what;
        // A card without a kernel driver has no Vulkan driver, whatever is installed.
        EXPECT_TRUE(cards[2].driver().isNull());
        EXPECT_FALSE(cards[2].supportsMetal()) << c.what;
    }
}

TEST_F(ComputerInformationTest, TheProcessorsNameAndSpeed)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("cpu-root"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    struct Case
    {
        const char *cpuinfo;
        const char *description;
    };
    const Case cases[] = {
        {"processor\t: 0\nmodel name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\ncpu MHz\t\t: 800.024\n",
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"processor\t: 0\nmodel name\t: AMD Ryzen 7 5800X 8-Core Processor\ncpu MHz\t\t: 3800.000\n",
         "AMD Ryzen 7 5800X 8-Core Processor @ 3.80 GHz"},
        {"processor\t: 0\nBogoMIPS\t: 48.00\n", ""},
    };
    for (const Case &c : cases) {
        writeFile(root + QStringLiteral("/proc/cpuinfo"), c.cpuinfo);
        EXPECT_EQ(QRXComputerInformation::processorDescription(), QString::fromLatin1(c.description)) << c.cpuinfo;
    }
}

TEST_F(ComputerInformationTest, TheStrongestCardAndTheDrivenOnes)
{
    FakeSystem system;
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(system.root);
    const QList<QRXVideoCard> driven = QRXVideoCardManager::videoCardsWithKext();
    ASSERT_EQ(driven.size(), 2);
    EXPECT_EQ(driven[0].vendorID(), QStringLiteral("0x8086"));
    EXPECT_EQ(driven[1].vendorID(), QStringLiteral("0x1002"));
    ASSERT_TRUE(QRXVideoCardManager::bestVideoCard().has_value());
    EXPECT_EQ(QRXVideoCardManager::bestVideoCard()->vendorID(), QStringLiteral("0x1002"));
    ASSERT_TRUE(QRXVideoCardManager::bestInternalVideoCard().has_value());
    EXPECT_EQ(QRXVideoCardManager::bestInternalVideoCard()->vendorID(), QStringLiteral("0x8086"));
}

TEST_F(ComputerInformationTest, WithoutThePciIdListADrivenCardIsStillNamed)
{
    FakeSystem system;
    QFile::remove(system.root + QStringLiteral("/usr/share/misc/pci.ids"));
    const QList<QRXVideoCard> cards = QRXVideoCardManager::videoCardsUnderSystemRoot(system.root);
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0].name(), QStringLiteral("Intel 0x3e92"));
    EXPECT_EQ(cards[0].type(), QStringLiteral("Intel HD"));
    EXPECT_TRUE(cards[0].vendor().isNull());
    // A card no driver uses, and that no list names, has no name.
    EXPECT_TRUE(cards[2].name().isNull());
    EXPECT_EQ(cards[2].descriptiveName(), QStringLiteral("Video card 0x80ee:0xbeef"));
}

TEST_F(ComputerInformationTest, NoDrmDevicesNoCards)
{
    const QString empty = TestEnvironment::makeScratchFolder(QStringLiteral("empty-root"));
    EXPECT_TRUE(QRXVideoCardManager::videoCardsUnderSystemRoot(empty).isEmpty());
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(empty);
    EXPECT_FALSE(QRXVideoCardManager::bestVideoCard().has_value());
}

TEST_F(ComputerInformationTest, CardFamilies)
{
    struct Case
    {
        const char *vendor;
        const char *name;
        const char *type;
    };
    const Case cases[] = {
        {"0x1002", "AMD Radeon Pro 560", "ATI/AMD"},   {"0x10de", "NVIDIA GeForce GT 750M", "NVIDIA"},
        {"0x8086", "Intel Iris Plus Graphics", "Intel Iris"}, {"0x8086", "Intel HD Graphics 4000", "Intel HD"},
        {"0x80ee", "", "VirtualBox"},                   {"0x15AD", "", "VMware"},
        {"0x1a03", "ASPEED Graphics Family", ""},       {"", "", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXVideoCardManager::typeForVendor(QString::fromLatin1(c.vendor), QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.type))
            << c.vendor << " " << c.name;
}

TEST_F(ComputerInformationTest, RealVendorIds)
{
    for (const auto &[id, real] : {std::pair{"0x10de", true}, {"0x0000", false}, {"0xffff", false}, {"", false},
                                   {"10de", false}, {"0x10DE", true}}) {
        const QRXVideoCard c(QVariantMap{{QStringLiteral("vendorID"), QString::fromLatin1(id)}});
        EXPECT_EQ(c.hasRealVendorID(), real) << id;
    }
}

// ---- The model and the gauges --------------------------------------------------------

TEST_F(ComputerInformationTest, TheModelIsTheFirmwaresProductName)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("dmi-root"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    writeFile(root + QStringLiteral("/sys/class/dmi/id/sys_vendor"), "LENOVO\n");
    writeFile(root + QStringLiteral("/sys/class/dmi/id/product_name"), "20QD\n");
    EXPECT_EQ(QRXComputerInformation::macModel(), QStringLiteral("LENOVO 20QD"));
    writeFile(root + QStringLiteral("/sys/class/dmi/id/sys_vendor"), "Dell Inc.\n");
    writeFile(root + QStringLiteral("/sys/class/dmi/id/product_name"), "Dell Inc. XPS 13 9360\n");
    EXPECT_EQ(QRXComputerInformation::macModel(), QStringLiteral("Dell Inc. XPS 13 9360"));
}

TEST_F(ComputerInformationTest, MemoryAndProcessorFromTheSystemsCounters)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("proc-root"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    {
        // A reading of another system's counters measures nothing of this one's.
        const QString other = TestEnvironment::makeScratchFolder(QStringLiteral("proc-other"));
        const QRXComputerInformation::ScopedSystemRoot otherRoot(other);
        writeFile(other + QStringLiteral("/proc/stat"), "cpu  1 0 1 8 0 0 0 0 0 0\n");
        QRXComputerInformation::processorUsage();
    }
    writeFile(root + QStringLiteral("/proc/meminfo"),
              "MemTotal:       16777216 kB\nMemFree:         1048576 kB\nMemAvailable:    4194304 kB\n");
    EXPECT_EQ(QRXComputerInformation::ramMemorySize(), qint64(16) * 1024 * 1024 * 1024);
    EXPECT_EQ(QRXComputerInformation::ramMemoryUsedSize(), qint64(12) * 1024 * 1024 * 1024);

    // user nice system idle iowait irq softirq steal: 25 of 200 busy.
    writeFile(root + QStringLiteral("/proc/stat"), "cpu  10 5 10 170 5 0 0 0 0 0\ncpu0 10 5 10 170 5 0 0 0 0 0\n");
    EXPECT_DOUBLE_EQ(QRXComputerInformation::processorUsage(), 0.125);
    // Since the previous reading: 100 more, of which 50 busy.
    writeFile(root + QStringLiteral("/proc/stat"), "cpu  40 5 30 220 5 0 0 0 0 0\n");
    EXPECT_DOUBLE_EQ(QRXComputerInformation::processorUsage(), 0.5);
    // No change: nothing to measure.
    EXPECT_DOUBLE_EQ(QRXComputerInformation::processorUsage(), 0.0);

    QFile::remove(root + QStringLiteral("/proc/meminfo"));
    EXPECT_EQ(QRXComputerInformation::ramMemorySize(), 0);
    EXPECT_EQ(QRXComputerInformation::ramMemoryUsedSize(), 0);
}

TEST_F(ComputerInformationTest, HumanReadableSizes)
{
    struct Case
    {
        qint64 bytes;
        bool decimal;
        const char *text;
    };
    const Case cases[] = {
        {0, true, "0 B"},
        {999, true, "999 B"},
        {1000, true, "1.0 KB"},
        {1000, false, "1000 B"},
        {1024, false, "1.0 KB"},
        {1536, false, "1.5 KB"},
        {500107862016, true, "500.1 GB"},
        {qint64(16) * 1024 * 1024 * 1024, false, "16.0 GB"},
        {qint64(2) * 1000 * 1000 * 1000 * 1000, true, "2.0 TB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXSizeFormatter::humanReadableSizeForBytes(c.bytes, c.decimal), QString::fromLatin1(c.text)) << c.bytes;
}

TEST_F(ComputerInformationTest, GaugeTexts)
{
    EXPECT_EQ(NSComputerInformationView::diskText(250000000000, 500000000000), QStringLiteral("250.0 GB / 500.0 GB"));
    EXPECT_EQ(NSComputerInformationView::ramText(qint64(3) << 30, qint64(8) << 30), QStringLiteral("3.0 GB / 8.0 GB"));
    EXPECT_EQ(NSComputerInformationView::cpuText(0.125), QStringLiteral("12.5%"));
    EXPECT_EQ(NSComputerInformationView::cpuText(0.0), QStringLiteral("0.0%"));
    EXPECT_EQ(NSComputerInformationView::cpuText(1.0), QStringLiteral("100.0%"));
}

TEST_F(ComputerInformationTest, TheGaugesRefreshOnlyWhileTheFirstTabIsShown)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("gauge-root"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    writeFile(root + QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemAvailable: 2097152 kB\n");
    writeFile(root + QStringLiteral("/proc/stat"), "cpu  0 0 0 0 0 0 0 0\n");
    QRXComputerInformation::processorUsage(); // start the processor's count here
    writeFile(root + QStringLiteral("/proc/stat"), "cpu  25 0 0 75 0 0 0 0\n");

    QTabWidget tabs;
    tabs.addTab(new QWidget, QStringLiteral("Home"));
    tabs.addTab(new QWidget, QStringLiteral("Library"));
    auto *view = new NSComputerInformationView(tabs.widget(0));
    view->setMainTabView(&tabs);
    EXPECT_TRUE(view->updaterTimer()->isActive());
    EXPECT_EQ(view->updaterTimer()->interval(), 2000);

    view->updateInformation();
    EXPECT_EQ(view->ramSizeLabel()->text(), QStringLiteral("6.0 GB / 8.0 GB"));
    EXPECT_EQ(view->ramSizeIndicator()->value(), 750);
    EXPECT_EQ(view->cpuUsageLabel()->text(), QStringLiteral("25.0%"));
    EXPECT_EQ(view->cpuUsageIndicator()->value(), 250);
    EXPECT_FALSE(view->diskSizeLabel()->text().isEmpty());

    tabs.setCurrentIndex(1);
    writeFile(root + QStringLiteral("/proc/meminfo"), "MemTotal: 8388608 kB\nMemAvailable: 8388608 kB\n");
    view->updateInformation();
    EXPECT_EQ(view->ramSizeLabel()->text(), QStringLiteral("6.0 GB / 8.0 GB"));
    EXPECT_EQ(view->ramSizeIndicator()->value(), 750);

    tabs.setCurrentIndex(0);
    view->updateInformation();
    EXPECT_EQ(view->ramSizeLabel()->text(), QStringLiteral("0 B / 8.0 GB"));
}
