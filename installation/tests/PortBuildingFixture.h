#pragma once

// What the port-building tests share: the fixture catalogue, a controller
// whose preparation can be held, and the wizard driven from a test.

#include "installation/EngineArchive.h"
#include "installation/NSInstallerWindow.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/CatalogueFixture.h"
#include "installation/tests/WizardDriver.h"
#include "installation/tests/WizardScreenshots.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXFileManager.h"
#include "platform/RunningProcesses.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"

#include "tests/support/ScopedVariable.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

namespace PortBuilding {

using namespace CatalogueFixture;

constexpr int kWineTimeoutMs = 300000;

inline QStringList entriesOf(const QString &folder, QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
{
    return QDir(folder).entryList(filters, QDir::Name);
}

// A blocking operation of the controller runs off the main thread, as the
// wizard's steps do, for as long as Wine may take.
template <typename Operation>
auto offTheMainThreadWithWine(Operation operation)
{
    return offTheMainThread(operation, kWineTimeoutMs);
}

// Holds the Wrapper Preparation step at one point, so that a test can press
// Cancel right there; the work itself is the controller's own.
class HeldPreparation
{
public:
    enum Point { AfterUpdate, BeforeEngine, AfterEngine };
    explicit HeldPreparation(Point point)
        : m_point(point)
    {
    }
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    std::atomic<int> portCreations{0};

    // The controller must not outlive this.
    void attachTo(WrapperCreation &creation)
    {
        creation.masterWrapperUpdate().setUpdateHook([this](const std::function<bool()> &own) {
            const bool updated = own();
            holdAt(AfterUpdate);
            return updated;
        });
        creation.enginePreparation().setPrepareHook(
            [this](const std::optional<NSWineskinEngine> &, const QString &, const QString &,
                   const std::function<bool()> &own) {
                holdAt(BeforeEngine);
                const bool prepared = own();
                holdAt(AfterEngine);
                return prepared;
            });
        creation.builder().setCreatePortHook([this](const QString &, const QString &, const QString &,
                                                    const std::function<std::shared_ptr<NSPortManager>()> &own) {
            ++portCreations;
            return own();
        });
    }

private:
    void holdAt(Point point)
    {
        if (point != m_point)
            return;
        held = true;
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Point m_point;
};

// A Wine prefix's files as the settings writer reads them, without Wine:
// the two registries, the C: drive and its link, and the files named.
inline bool makePrefixFiles(const QString &wrapper, const QStringList &filesOnC = {})
{
    const QString resources = wrapper + QStringLiteral("/Contents/Resources");
    const QByteArray registry = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n";
    if (!QDir().mkpath(resources + QStringLiteral("/dosdevices")) || !QDir().mkpath(resources + QStringLiteral("/drive_c/windows/system32"))
        || !AtomicFile::writeData(resources + QStringLiteral("/user.reg"), registry)
        || !AtomicFile::writeData(resources + QStringLiteral("/system.reg"), registry))
        return false;
    if (!QFileInfo(resources + QStringLiteral("/dosdevices/c:")).isSymLink()
        && !QFile::link(QStringLiteral("../drive_c"), resources + QStringLiteral("/dosdevices/c:")))
        return false;
    for (const QString &file : filesOnC) {
        const QString path = resources + QStringLiteral("/drive_c/") + file;
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !AtomicFile::writeData(path, "MZ"))
            return false;
    }
    return true;
}

// A system tree with these video cards, each driven, with its memory.
struct Card
{
    QByteArray vendor;
    QByteArray device;
};
inline QString systemWithCards(const QList<Card> &cards)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("cards"));
    QDir().mkpath(root + QStringLiteral("/sys/bus/pci/drivers/gpu"));
    for (int index = 0; index < cards.size(); ++index) {
        const QString device = root + QStringLiteral("/sys/devices/pci0000:00/0000:0%1:00.0").arg(index + 1);
        QDir().mkpath(device);
        const QString card = root + QStringLiteral("/sys/class/drm/card%1").arg(index);
        QDir().mkpath(card);
        EXPECT_TRUE(AtomicFile::writeData(device + QStringLiteral("/vendor"), cards[index].vendor + '\n'));
        EXPECT_TRUE(AtomicFile::writeData(device + QStringLiteral("/device"), cards[index].device + '\n'));
        EXPECT_TRUE(AtomicFile::writeData(device + QStringLiteral("/mem_info_vram_total"), QByteArray::number(2048LL << 20) + '\n'));
        QFile::link(root + QStringLiteral("/sys/bus/pci/drivers/gpu"), device + QStringLiteral("/driver"));
        QFile::link(device, card + QStringLiteral("/device"));
    }
    return root;
}

inline const Card kNvidia{"0x10de", "0x1c03"};
inline const Card kIntel{"0x8086", "0x5912"};

// The fixture's description with a main EXE every Wine prefix has, for
// installations that run no installer of their own.
inline QVariantMap descriptionOfAProgramEveryPrefixHas()
{
    QVariantMap description = descriptionDictionary();
    description.insert(QStringLiteral("EXEs"),
                       QVariantList{QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("name"), QStringLiteral("Fixture Game")},
                                                {QStringLiteral("path"), QStringLiteral("\"C:/windows/notepad.exe\"")}}});
    return description;
}

class PortBuildingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.ready());
        // A card whose facts are known: the configuration asks nothing about it.
        systemRoot.emplace(systemWithCards({kNvidia}));
        QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))).removeRecursively();
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::applicationsFolder());
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        QDir().mkpath(MasterWrapperUpdate::masterWrapperFolder());
        UserDefaults::setObject(QVariantList{SystemPaths::applicationsFolder() + QLatin1Char('/')},
                                QStringLiteral("Main Folder"));
    }

    std::unique_ptr<InstallationRun> startInstallation()
    {
        return std::make_unique<InstallationRun>([this] {
            return creator.installServerWsiAtUrl(Catalogue::descriptionAddress(), QStringLiteral("Fixture Game"),
                                                 QImage(), 0, QStringLiteral("Other"), false);
        });
    }
    // Presses Next up to the given action.
    bool advanceTo(quint64 action)
    {
        while (driver.waitUntilIdle(kWineTimeoutMs)) {
            if (driver.selected() == action)
                return true;
            if (driver.selected() == WrapperCreation::ActionSummary || !driver.nextEnabled())
                return false;
            driver.pressNext();
        }
        return false;
    }
    void closeAndWait(InstallationRun &run)
    {
        ASSERT_TRUE(driver.waitUntilIdle(kWineTimeoutMs));
        ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionSummary));
        driver.pressNext();
        ASSERT_TRUE(run.waitUntilFinished(kWineTimeoutMs));
    }
    // The master wrapper and the engine in place, as an earlier installation left them.
    void stockTheStore(bool withLauncher = true)
    {
        ASSERT_TRUE(makeMasterWrapper(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion
                                          + QStringLiteral(".app"),
                                      kWrapperVersion, withLauncher));
        ASSERT_TRUE(QFile::copy(archives().engine, EnginePreparation::localPathForOfficialEngine(kEngine)));
    }
    QString destination() const { return SystemPaths::applicationsFolder() + QStringLiteral("/Fixture Game.app"); }

    // First, so that it goes last.
    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
    Catalogue catalogue;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    WizardDriver driver{creator};
};

} // namespace PortBuilding
