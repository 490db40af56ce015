#include "shell/NSVideoCardsWindow.h"

#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "installation/tests/WizardScreenshots.h"
#include "server/tests/AnalyticsEndpoint.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebLinkCatcher.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Facts = NSVideoCardsWindow::ComputerFacts;
using Help = NSVideoCardsWindow::HelpAction;

// A card that has every fact a good card has; each case takes some away.
QVariantMap goodCard()
{
    return {{QStringLiteral("name"), QStringLiteral("AMD Radeon RX 580")},
            {QStringLiteral("vendor"), QStringLiteral("Advanced Micro Devices, Inc. [AMD/ATI]")},
            {QStringLiteral("vendorID"), QStringLiteral("0x1002")},
            {QStringLiteral("deviceID"), QStringLiteral("0x67df")},
            {QStringLiteral("type"), QStringLiteral("ATI/AMD")},
            {QStringLiteral("memorySizeInMegabytes"), 1536},
            {QStringLiteral("kextLoaded"), true},
            {QStringLiteral("isExternalGpu"), false},
            {QStringLiteral("isVirtualMachineVideoCard"), false},
            {QStringLiteral("supportsMetal"), true}};
}

QRXVideoCard cardWith(const QVariantMap &changes, const QStringList &removed = {})
{
    QVariantMap facts = goodCard();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        facts.insert(it.key(), it.value());
    for (const QString &key : removed)
        facts.remove(key);
    return QRXVideoCard(facts);
}

const QString kMemory = QStringLiteral("memorySizeInMegabytes");
const QString kExternal = QStringLiteral("isExternalGpu");
const Facts kInternalOnly{QRXComputerInformation::ExternalGpuSupported, false, QStringLiteral("MacBookPro15,1")};

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// A system with a driven card whose device id can't be read, and a good one.
QString systemWithAnUndetectedCard()
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("cards-system"));
    const auto addCard = [&](int number, const QString &slot, const QByteArray &vendor, const QByteArray &device) {
        const QString path = root + QStringLiteral("/sys/devices/pci0000:00/") + slot;
        writeFile(path + QStringLiteral("/vendor"), vendor);
        writeFile(path + QStringLiteral("/device"), device);
        writeFile(path + QStringLiteral("/resource"), "0x00000000c0000000 0x00000000cfffffff 0x000000000014220c\n");
        QDir().mkpath(root + QStringLiteral("/sys/bus/pci/drivers/amdgpu"));
        QFile::link(root + QStringLiteral("/sys/bus/pci/drivers/amdgpu"), path + QStringLiteral("/driver"));
        QDir().mkpath(root + QStringLiteral("/sys/class/drm/card%1").arg(number));
        QFile::link(path, root + QStringLiteral("/sys/class/drm/card%1/device").arg(number));
    };
    addCard(0, QStringLiteral("0000:01:00.0"), "0x1002\n", "garbage\n");
    addCard(1, QStringLiteral("0000:02:00.0"), "0x1002\n", "0x67df\n");
    writeFile(root + QStringLiteral("/usr/share/misc/pci.ids"),
              "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t67df  Ellesmere [Radeon RX 470/480/570/570X/580/580X/590]\n");
    writeFile(root + QStringLiteral("/usr/share/vulkan/icd.d/radeon_icd.json"), R"({"ICD": {"library_path": "libvulkan_radeon.so"}})");
    return root;
}


} // namespace

TEST(VideoCardsWindow, TheDiagnosisRules)
{
    struct Case
    {
        const char *what;
        QRXVideoCard card;
        Facts facts;
        QString diagnosis; // null: no issue
    };
    const Facts noEgpu{QRXComputerInformation::ExternalGpuUnsupported, false, {}};
    const Facts hack1{QRXComputerInformation::ExternalGpuHackV1, false, {}};
    const Facts hack2{QRXComputerInformation::ExternalGpuHackV2, false, {}};
    const Facts patchNeeded{QRXComputerInformation::ExternalGpuSupported, true, {}};
    const QVariantMap external{{kExternal, true}};
    const Case cases[] = {
        {"a good card", cardWith({}), kInternalOnly, {}},
        {"external, no support", cardWith(external), noEgpu, QStringLiteral("Error: No support to eGPUs")},
        {"external, first hack", cardWith(external), hack1, QStringLiteral("Warning: You will need a hack to use it")},
        {"external, second hack", cardWith(external), hack2, QStringLiteral("Warning: You will need a hack to use it")},
        {"external, patch needed", cardWith(external), patchNeeded, QStringLiteral("Warning: You need purge-wrangler to use it")},
        {"external, supported: judged as internal", cardWith(external), kInternalOnly, {}},
        {"external, supported, without memory", cardWith(external, {kMemory}), kInternalOnly,
         QStringLiteral("Error: Memory size not found")},
        {"an internal card ignores the eGPU support", cardWith({}), noEgpu, {}},
        {"no driver", cardWith({{QStringLiteral("kextLoaded"), false}}), kInternalOnly, QStringLiteral("Error: Kernel driver not loaded")},
        {"no driver beats no vendor", cardWith({{QStringLiteral("kextLoaded"), false}}, {QStringLiteral("vendorID")}), kInternalOnly,
         QStringLiteral("Error: Kernel driver not loaded")},
        {"no vendor id", cardWith({}, {QStringLiteral("vendorID")}), kInternalOnly, QStringLiteral("Error: Invalid Vendor ID")},
        {"no name", cardWith({}, {QStringLiteral("name")}), kInternalOnly,
         QStringLiteral("Error: The system found it, but is not using it")},
        {"a virtual machine's", cardWith({{QStringLiteral("isVirtualMachineVideoCard"), true}}), kInternalOnly,
         QStringLiteral("Warning: Virtual machines have a worse performance")},
        {"no memory size", cardWith({}, {kMemory}), kInternalOnly, QStringLiteral("Error: Memory size not found")},
        {"32 MB", cardWith({{kMemory, 32}}), kInternalOnly, QStringLiteral("Error: Invalid memory size (32 MB)")},
        {"63 MB", cardWith({{kMemory, 63}}), kInternalOnly, QStringLiteral("Error: Invalid memory size (63 MB)")},
        {"64 MB without Metal", cardWith({{kMemory, 64}, {QStringLiteral("supportsMetal"), false}}), kInternalOnly,
         QStringLiteral("Warning: Does not support Vulkan")},
        {"64 MB", cardWith({{kMemory, 64}}), kInternalOnly, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSVideoCardsWindow::errorInVideoCard(c.card, c.facts), c.diagnosis) << c.what;
}

TEST(VideoCardsWindow, TheDetectionProblems)
{
    using Problem = NSVideoCardsWindow::DetectionProblem;
    struct Case
    {
        QStringList removed;
        std::optional<Problem::Kind> kind;
        const char *message;
    };
    const Case cases[] = {
        {{}, std::nullopt, ""},
        {{QStringLiteral("deviceID")}, Problem::DeviceID, "Your video card device ID could not be detected."},
        {{QStringLiteral("deviceID"), QStringLiteral("vendorID")}, Problem::VendorAndDeviceID,
         "Your video card vendor and device ID could not be detected."},
        {{QStringLiteral("vendorID")}, Problem::VendorID, "Your video card vendor ID could not be detected."},
        {{QStringLiteral("type")}, Problem::Type, "Your video card type could not be detected."},
        {{QStringLiteral("type"), kMemory}, Problem::Type, "Your video card type could not be detected."},
        {{kMemory}, Problem::MemorySize, "Your video card memory size could not be detected."},
    };
    for (const Case &c : cases) {
        const auto problem = NSVideoCardsWindow::detectionProblemOfVideoCard(cardWith({}, c.removed));
        ASSERT_EQ(problem.has_value(), c.kind.has_value()) << qPrintable(c.removed.join(QLatin1Char(',')));
        if (problem) {
            EXPECT_EQ(problem->kind, *c.kind);
            EXPECT_EQ(problem->message, QString::fromLatin1(c.message));
        }
    }
}

TEST(VideoCardsWindow, WhatAClickDoes)
{
    UserDefaults::setObject(QStringLiteral("https://guide.example.org/egpu"), ServiceSettings::kExternalGpuSetupGuideURL);
    UserDefaults::setObject(QStringLiteral("https://support.example.org/egpu"), ServiceSettings::kExternalGpuSupportArticleURL);
    UserDefaults::setObject(QStringLiteral("https://forum.example.org/patch"), ServiceSettings::kExternalGpuPatchForumURL);
    UserDefaults::setObject(QStringLiteral("support.example.com"), ServiceSettings::kPlatformSupportHost);
    struct Case
    {
        const char *what;
        QRXVideoCard card;
        Facts facts;
        Help::Kind kind;
        QString text;
        int alertType = 0;
    };
    const QVariantMap external{{kExternal, true}};
    const Case cases[] = {
        {"a good card", cardWith({}), kInternalOnly, Help::Nothing, {}},
        {"eGPU, first hack", cardWith(external), {1, false, {}}, Help::OpenPage, QStringLiteral("https://guide.example.org/egpu")},
        {"eGPU, second hack", cardWith(external), {2, false, {}}, Help::OpenPage, QStringLiteral("https://support.example.org/egpu")},
        {"eGPU, patch needed", cardWith(external), {3, true, {}}, Help::OpenPage, QStringLiteral("https://forum.example.org/patch")},
        {"eGPU, supported", cardWith(external, {kMemory}), {3, false, {}}, Help::Nothing, {}},
        {"eGPU, no support", cardWith(external), {0, false, {}}, Help::Alert,
         QStringLiteral("Your computer has no support to eGPUs, even unofficially."), AlertTypeError},
        {"no device id", cardWith({}, {QStringLiteral("deviceID")}), kInternalOnly, Help::Search,
         QStringLiteral("MacBookPro15,1 site:support.example.com")},
        {"no vendor id", cardWith({{QStringLiteral("kextLoaded"), false}}, {QStringLiteral("vendorID")}), kInternalOnly, Help::Search,
         QStringLiteral("MacBookPro15,1 site:support.example.com")},
        {"no driver", cardWith({{QStringLiteral("kextLoaded"), false}}), kInternalOnly, Help::Search,
         QStringLiteral("\"0x67df\" \"0x1002\" kext")},
        {"no name", cardWith({}, {QStringLiteral("name")}), kInternalOnly, Help::Search, QStringLiteral("\"0x67df\" \"0x1002\"")},
        {"a virtual machine's", cardWith({{QStringLiteral("isVirtualMachineVideoCard"), true}}), kInternalOnly, Help::Search,
         QStringLiteral("\"Advanced Micro Devices, Inc. [AMD/ATI]\" gaming")},
        {"no memory size", cardWith({}, {kMemory}), kInternalOnly, Help::Search, QStringLiteral("\"AMD Radeon RX 580\" memory size")},
        {"32 MB", cardWith({{kMemory, 32}}), kInternalOnly, Help::Search, QStringLiteral("\"AMD Radeon RX 580\" memory size")},
        {"no Vulkan", cardWith({{kMemory, 64}, {QStringLiteral("supportsMetal"), false}}), kInternalOnly, Help::Alert,
         QStringLiteral("Since your video card has no Vulkan driver, it won't be capable of running Wine ports that draw "
                        "with Vulkan (DXVK and VKD3D)."),
         AlertTypeInformation},
    };
    for (const Case &c : cases) {
        const Help help = NSVideoCardsWindow::helpForVideoCard(c.card, c.facts);
        EXPECT_EQ(help.kind, c.kind) << c.what;
        EXPECT_EQ(help.text, c.text) << c.what;
        if (c.kind == Help::Alert) {
            EXPECT_EQ(help.alertType, c.alertType) << c.what;
        }
    }
}

TEST(VideoCardsWindow, TheSearchAddressCarriesTheQueryAsOneValue)
{
    EXPECT_TRUE(NSVideoCardsWindow::searchAddressForQuery(QStringLiteral("x")).isNull());
    UserDefaults::setObject(QStringLiteral("https://search.example.org/?q="), ServiceSettings::kWebSearchURL);
    EXPECT_EQ(NSVideoCardsWindow::searchAddressForQuery(QStringLiteral("\"R&D #1\" memory size?&x=/")),
              QStringLiteral("https://search.example.org/?q=%22R%26D%20%231%22%20memory%20size%3F%26x%3D%2F"));
}

TEST(VideoCardsWindow, TheFirstShowReportsUndetectedCardsOnce)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    AnalyticsEndpoint analytics(server);
    catalogue.setRequirements({{QStringLiteral("Marrowgate::VideoCardDetection"), QStringLiteral("0.0.1")}});
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(systemWithAnUndetectedCard());
    AlertRecorder alerts;
    // Declines to send the card's facts.
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });

    NSVideoCardsWindow window(std::make_shared<NSMarrowgateClient>());
    window.setAnalytics(analytics.analytics());
    EXPECT_EQ(window.numberOfRowsInTableView(), 0);
    QSignalSpy reported(&window, &NSVideoCardsWindow::detectionProblemsReported);
    window.launchWindow();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(window.numberOfRowsInTableView(), 2);
    EXPECT_EQ(window.table()->rowCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 15000));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Help the Marrowgate"));
    EXPECT_TRUE(alerts.requests[0].informativeText.startsWith(QStringLiteral("Your video card device ID could not be detected. ")));
    EXPECT_TRUE(catalogue.mailFormPosts().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return analytics.actions().contains(QStringLiteral("Video card information -> Device ID")); }, 10000))
        << qPrintable(analytics.actions().join(QLatin1Char(',')));

    // Again: brought forward, nothing read or reported again.
    window.hide();
    window.launchWindow();
    EXPECT_TRUE(window.isVisible());
    QTest::qWait(200);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(analytics.actions().count(QStringLiteral("Video card information -> Device ID")), 1);
}

TEST(VideoCardsWindow, TheCellsAndTheClicks)
{
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(systemWithAnUndetectedCard());
    UserDefaults::setObject(QStringLiteral("https://search.example.org/?q="), ServiceSettings::kWebSearchURL);
    UserDefaults::setObject(QStringLiteral("support.example.com"), ServiceSettings::kPlatformSupportHost);
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    WebLinkCatcher links;
    NSVideoCardsWindow window(std::make_shared<NSMarrowgateClient>());
    window.setComputerFactsProvider([] { return Facts{QRXComputerInformation::ExternalGpuSupported, false, QStringLiteral("Box <1>")}; });
    QSignalSpy reported(&window, &NSVideoCardsWindow::detectionProblemsReported);
    window.launchWindow();
    ASSERT_EQ(window.numberOfRowsInTableView(), 2);
    EXPECT_EQ(window.tableViewObjectValue(0, 0), QStringLiteral("Video card 0x1002:?"));
    EXPECT_EQ(window.tableViewObjectValue(1, 0),
              QStringLiteral("<span style=\"color: #d62b2b;\">\u2715</span> Error: The system found it, but is not using it"));
    EXPECT_EQ(window.tableViewObjectValue(0, 1), QStringLiteral("AMD Radeon RX 470/480/570/570X/580/580X/590"));
    EXPECT_EQ(window.tableViewObjectValue(1, 1), QStringLiteral("<span style=\"color: #2e9d36;\">\u2713</span> No issues"));
    auto *label = qobject_cast<QLabel *>(window.table()->cellWidget(1, 1));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), window.tableViewObjectValue(1, 1));

    // The card without a device id: a search for the computer's model on the support site.
    EXPECT_FALSE(window.tableViewShouldEditTableColumnRow(1, 0));
    EXPECT_EQ(links.opened, QStringList{QStringLiteral("https://search.example.org/?q=Box%20%3C1%3E%20site%3Asupport.example.com")});
    // A click on the good card does nothing; out of range rows neither.
    EXPECT_FALSE(window.tableViewShouldEditTableColumnRow(0, 1));
    EXPECT_FALSE(window.tableViewShouldEditTableColumnRow(0, 7));
    EXPECT_EQ(links.opened.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 15000));
}

TEST(VideoCardsWindow, AsItIsShown)
{
    // Three cards: a good one, one whose device id can't be read and a virtual machine's without a driver.
    const QString root = systemWithAnUndetectedCard();
    const QString vm = root + QStringLiteral("/sys/devices/pci0000:00/0000:00:0f.0");
    writeFile(vm + QStringLiteral("/vendor"), "0x80ee\n");
    writeFile(vm + QStringLiteral("/device"), "0xbeef\n");
    writeFile(vm + QStringLiteral("/resource"), "0x00000000e0000000 0x00000000e0ffffff 0x0000000000042208\n");
    QDir().mkpath(root + QStringLiteral("/sys/class/drm/card2"));
    QFile::link(vm, root + QStringLiteral("/sys/class/drm/card2/device"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    AlertRecorder alerts;
    NSVideoCardsWindow window(std::make_shared<NSMarrowgateClient>());
    QSignalSpy reported(&window, &NSVideoCardsWindow::detectionProblemsReported);
    window.launchWindow();
    ASSERT_EQ(window.numberOfRowsInTableView(), 3);
    EXPECT_EQ(window.tableViewObjectValue(1, 2), QStringLiteral("<span style=\"color: #d62b2b;\">\u2715</span> Error: Kernel driver not loaded"));
    saveWizardScreenshot(window, QStringLiteral("video-cards-window"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 15000));
}

