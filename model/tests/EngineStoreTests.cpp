#include "model/ModelServices.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class EngineStoreTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
        QDir().mkpath(NSWineskinEngine::enginesFolder());
    }
    void TearDown() override
    {
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
    }
    void store(const QString &entry)
    {
        ASSERT_TRUE(AtomicFile::writeData(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + entry, "x"));
    }
};

}

TEST_F(EngineStoreTest, TheLocalListTakesWhatLooksLikeAnEngine)
{
    for (const char *entry : {"Wine.tar.7z", "WS9Wine2.0.tar.7z", "WineData.zip", "ab", "notes.txt", "WS9Wine2.0.zip"})
        store(QString::fromLatin1(entry));
    QDir().mkpath(NSWineskinEngine::enginesFolder() + QStringLiteral("/WS11Wine5.0"));
    QStringList offline = NSWineskinEngine::getListOfAvailableEnginesOffline();
    offline.sort();
    EXPECT_EQ(offline, (QStringList{QStringLiteral("WS11Wine5.0"), QStringLiteral("WS9Wine2.0"), QStringLiteral("WineData")}));
    EXPECT_EQ(NSWineskinEngine::localPathForEngine(QStringLiteral("WS9Wine2.0")).section(QLatin1Char('/'), -1), QStringLiteral("WS9Wine2.0.tar.7z"));
    // An unpacked folder with the bare name is not an archive.
    EXPECT_TRUE(NSWineskinEngine::localPathForEngine(QStringLiteral("WS11Wine5.0")).isNull());
    EXPECT_TRUE(NSWineskinEngine::localPathForEngine(QStringLiteral("WS1Wine1.0")).isNull());
}

TEST_F(EngineStoreTest, OfferedAndStoredEnginesAreListedOnceBestFirst)
{
    EXPECT_TRUE(NSWineskinEngine::getListOfAvailableEngines().isEmpty());

    // What the listings offer, as the catalogue client answers.
    ModelServices::setDownloadableEngines(
        [] { return QStringList{QStringLiteral("WS11WineCX64Bit19.0.1"), QStringLiteral("WS8Wine1.8")}; });
    store(QStringLiteral("WS11WineCX64Bit19.0.1.tar.7z"));
    store(QStringLiteral("WS10Wine4.0.tar.7z"));
    EXPECT_EQ(NSWineskinEngine::getListOfAvailableEngines(),
              (QStringList{QStringLiteral("WS11WineCX64Bit19.0.1"), QStringLiteral("WS10Wine4.0"), QStringLiteral("WS8Wine1.8")}));
}

TEST_F(EngineStoreTest, WineHQBuilds)
{
    UserDefaults::setObject(QStringLiteral("https://builds.test/"), QStringLiteral("wineBuildsURL"));
    struct Case { const char *name; bool required; const char *link; };
    const Case cases[] = {
        {"WS11WineStaging64Bit3.0", true, "https://builds.test/wine-builds/macosx/pool/portable-winehq-staging-3.0-osx64.tar.gz"},
        {"WS11Wine4.0-rc2", true, "https://builds.test/wine-builds/macosx/pool/portable-winehq-devel-4.0-rc2-osx.tar.gz"},
        {"WS11Wine4.0", true, "https://builds.test/wine-builds/macosx/pool/portable-winehq-stable-4.0-osx.tar.gz"},
        {"WS11Wine3.20", true, "https://builds.test/wine-builds/macosx/pool/portable-winehq-devel-3.20-osx.tar.gz"},
        {"WS11Wine1.9", false, nullptr},
        {"WS11Wine4.0-2", true, nullptr},
        {"WS11WineStaging2.2", false, nullptr},
        {"WS11WineCX64Bit19.0.1", false, nullptr},
        {"WS11WineVulkan5.0", false, nullptr},
    };
    for (const Case &c : cases) {
        const auto engine = NSWineskinEngine::wineskinEngineWithString(QString::fromLatin1(c.name));
        ASSERT_TRUE(engine) << c.name;
        EXPECT_EQ(engine->requiresWineHQDownload(), c.required) << c.name;
        if (c.link) {
            EXPECT_EQ(engine->winehHQDirectLink(), QString::fromLatin1(c.link)) << c.name;
        }
    }
}
