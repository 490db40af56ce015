#pragma once

// What the port-building tests share: the fixture catalogue, a controller
// whose preparation can be held, and the wizard driven from a test.

#include "install/EngineArchive.h"
#include "install/NSInstallerWindow.h"
#include "install/WrapperCreation.h"
#include "install/tests/CatalogueFixture.h"
#include "install/tests/WizardDriver.h"
#include "install/tests/WizardScreenshots.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXFileManager.h"
#include "platform/RunningProcesses.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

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

// An environment variable set for one test, put back as it was.
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    QByteArray m_previous;
    bool m_wasSet;
};

// Holds the Wrapper Preparation step at one point, so that a test can press
// Cancel right there; the work itself is the controller's own.
class HeldPreparation : public WrapperCreation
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

    bool updateWineskin() override
    {
        const bool updated = WrapperCreation::updateWineskin();
        holdAt(AfterUpdate);
        return updated;
    }
    bool prepareEngine(const std::optional<NSWineskinEngine> &engine, const QString &link, const QString &name) override
    {
        holdAt(BeforeEngine);
        const bool prepared = WrapperCreation::prepareEngine(engine, link, name);
        holdAt(AfterEngine);
        return prepared;
    }
    std::shared_ptr<NSPortManager> createPortAtPath(const QString &path, const QString &engine, const QString &name) override
    {
        ++portCreations;
        return WrapperCreation::createPortAtPath(path, engine, name);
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

class PortBuildingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(catalogue.ready());
        QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"))).removeRecursively();
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::applicationsFolder());
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        QDir().mkpath(WrapperCreation::masterWrapperFolder());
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
        ASSERT_TRUE(makeMasterWrapper(WrapperCreation::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion
                                          + QStringLiteral(".app"),
                                      kWrapperVersion, withLauncher));
        ASSERT_TRUE(QFile::copy(archives().engine, WrapperCreation::localPathForOfficialEngine(kEngine)));
    }
    QString destination() const { return SystemPaths::applicationsFolder() + QStringLiteral("/Fixture Game.app"); }

    Catalogue catalogue;
    AlertRecorder alerts;
    WrapperCreation creator;
    WizardDriver driver{creator};
};

} // namespace PortBuilding
