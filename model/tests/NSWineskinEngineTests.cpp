#include "model/NSWineskinEngine.h"

#include "platform/QRXAlert.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

QString qs(const char *text)
{
    return text ? QString::fromLatin1(text) : QString();
}

NSWineskinEngine parsed(const char *name)
{
    const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineWithString(qs(name));
    EXPECT_TRUE(engine.has_value()) << name;
    return engine.value_or(NSWineskinEngine());
}

bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

TEST(NSWineskinEngine, ParsesNamesIntoTheirParts)
{
    struct Case {
        const char *name;
        const char *identifier; // nullptr: absent
        int engineVersion;
        const char *wineVersion; // nullptr: absent
        const char *complement;
        int type;
        bool is64Bit, vulkan, gnutls;
    };
    const Case cases[] = {
        {"WS11WineCX64Bit19.0.1", "WS", 11, "19.0.1", "", EngineTypeCrossOver, true, false, false},
        {"WS9WineStaging2.21", "WS", 9, "2.21", "", EngineTypeWineStaging, false, false, false},
        {"WS11WineVulkan64Bit5.0", "WS", 11, "5.0", "", EngineTypeWine, true, true, false},
        {"WS10WineGnutls64Bit4.0", "WS", 10, "4.0", "", EngineTypeWine, true, false, true},
        {"WS11WineProton5.0", "WS", 11, "5.0", "", EngineTypeWineProton, false, false, false},
        {"WS9Wine1.7.55-rc1-2Custom", "WS", 9, "1.7.55-rc1-2", "Custom", EngineTypeWine, false, false, false},
        {"WS11WineCXG64Bit19.0", "WS", 11, "19.0", "", EngineTypeCrossOverGames, true, false, false},
        {"WS8WineCXG9.0.0", "WS", 8, "9.0.0", "", EngineTypeCrossOverGames, false, false, false},
        {"WS9WineStagingVulkan64Bit5.0-rc3 Steam", "WS", 9, "5.0-rc3", " Steam", EngineTypeWineStaging, true, true, false},
        {"WS11WineProtonGnutls64Bit6.3-1", "WS", 11, "6.3-1", "", EngineTypeWineProton, true, false, true},
        {"AB123Wine4.0.rc2", "AB", 123, "4.0.rc2", "", EngineTypeWine, false, false, false},
        // Fits the general grammar but no kind: CrossOver names never carry Vulkan.
        {"WS11WineCXVulkan5.0", "WS", 11, "", "CXVulkan5.0", EngineTypeOther, false, false, false},
        // The remainder opens with a dot, so no Wine version can be read.
        {"WS9Wine.5abc", "WS", 9, "", ".5abc", EngineTypeWine, false, false, false},
        {"MyEngine", nullptr, 0, nullptr, "MyEngine", EngineTypeOther, false, false, false},
        {"WS9W", nullptr, 0, nullptr, "WS9W", EngineTypeOther, false, false, false},
        {"WS9Wine", nullptr, 0, nullptr, "WS9Wine", EngineTypeOther, false, false, false},
        {"ws9Wine1.0", nullptr, 0, nullptr, "ws9Wine1.0", EngineTypeOther, false, false, false},
        {"WSWine1.0", nullptr, 0, nullptr, "WSWine1.0", EngineTypeOther, false, false, false},
        {"WS9Wine1.0\nmore", nullptr, 0, nullptr, "WS9Wine1.0\nmore", EngineTypeOther, false, false, false},
        {"WS9WineGnutlsVulkan1.0", nullptr, 0, nullptr, "WS9WineGnutlsVulkan1.0", EngineTypeOther, false, false, false},
        // A build number beyond 32 bits is kept whole rather than cut short.
        {"WS99999999999Wine1.0", nullptr, 0, nullptr, "WS99999999999Wine1.0", EngineTypeOther, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NSWineskinEngine engine = parsed(c.name);
        EXPECT_EQ(engine.engineIdentifier().isNull(), c.identifier == nullptr);
        EXPECT_EQ(engine.engineIdentifier(), qs(c.identifier));
        EXPECT_EQ(engine.engineVersion(), c.engineVersion);
        EXPECT_EQ(engine.wineVersion().isNull(), c.wineVersion == nullptr);
        EXPECT_EQ(engine.wineVersion(), qs(c.wineVersion));
        EXPECT_EQ(engine.complement(), qs(c.complement));
        EXPECT_EQ(engine.engineType(), c.type);
        EXPECT_EQ(engine.is64Bit(), c.is64Bit);
        EXPECT_EQ(engine.vulkanEnabled(), c.vulkan);
        EXPECT_EQ(engine.gnutlsEnabled(), c.gnutls);
        // Every name longer than 3 characters prints back unchanged.
        EXPECT_EQ(engine.engineName(), qs(c.name));
    }
}

TEST(NSWineskinEngine, GivesNothingForNoTextThreeCharactersOrFewerOrANameThatLeavesItsFolder)
{
    const QString names[] = {
        QString(), QString(QLatin1String("")), qs("a"), qs("abc"), qs("WS9"),
        // Engine names are joined into the engine store's paths.
        qs("../../../../.config/autostart/evil"),
        qs("WS11Wine5.0/../../x"),
        qs("/tmp/WS11Wine5.0"),
        qs("WS11Wine5.0\\..\\x"),
        qs("WS11Wine5.0") + QChar(0) + qs("x"),
        qs(".."),
        qs(".WS11Wine5.0"),
        qs("WS11Wine5..0"),
    };
    for (const QString &text : names)
        EXPECT_FALSE(NSWineskinEngine::wineskinEngineWithString(text).has_value()) << text.toStdString();
}

TEST(NSWineskinEngine, KeepsALongBrokenNameWhole)
{
    // Names come from files inside wrappers; a broken one must not stall the parser.
    const QString name = qs("WS9Wine") + QString(200000, QLatin1Char('1')) + qs("\nx");
    const NSWineskinEngine engine = parsed(name.toLatin1().constData());
    EXPECT_EQ(engine.engineType(), EngineTypeOther);
    EXPECT_EQ(engine.complement(), name);
}

TEST(NSWineskinEngine, ReadsTheWineVersionThatOpensAText)
{
    struct Case { const char *text; const char *version; };
    const Case cases[] = {
        {"1.7.55-rc1-2Custom", "1.7.55-rc1-2"},
        {"5.0-rc3", "5.0-rc3"},
        {"4.0.rc1x", "4.0.rc1"},
        {"19.0.1", "19.0.1"},
        {"1.2-3-4", "1.2-3"},
        {"5.-rc1", "5"},
        {"2.21 Steam", "2.21"},
        {"7rc1", "7"},
        {"abc1.0", nullptr},
        {".5", nullptr},
        {"", nullptr},
    };
    for (const Case &c : cases) {
        const QString version = NSWineskinEngine::wineskinVersionFromWineskinEngineNameFinal(qs(c.text));
        EXPECT_EQ(version.isNull(), c.version == nullptr) << c.text;
        EXPECT_EQ(version, qs(c.version)) << c.text;
    }
}

TEST(NSWineskinEngine, PrintedNamesParseBackToTheSameValues)
{
    struct Case { int type; bool gnutls, vulkan; };
    const Case kinds[] = {
        {EngineTypeWine, false, false},        {EngineTypeWine, true, false},
        {EngineTypeWine, false, true},         {EngineTypeWineStaging, false, false},
        {EngineTypeWineStaging, true, false},  {EngineTypeWineStaging, false, true},
        {EngineTypeWineProton, false, false},  {EngineTypeWineProton, false, true},
        {EngineTypeCrossOver, false, false},   {EngineTypeCrossOverGames, false, false},
    };
    for (const Case &kind : kinds) {
        for (const bool is64Bit : {false, true}) {
            for (const char *complement : {"", "-steam", " Custom"}) {
                NSWineskinEngine engine;
                engine.setEngineIdentifier(qs("XY"));
                engine.setEngineVersion(12);
                engine.setWineVersion(qs("5.0-rc3-1"));
                engine.setComplement(qs(complement));
                engine.setEngineType(kind.type);
                engine.setIs64Bit(is64Bit);
                engine.setGnutlsEnabled(kind.gnutls);
                engine.setVulkanEnabled(kind.vulkan);
                SCOPED_TRACE(engine.engineName().toStdString());
                const std::optional<NSWineskinEngine> back = NSWineskinEngine::wineskinEngineWithString(engine.engineName());
                ASSERT_TRUE(back.has_value());
                EXPECT_EQ(*back, engine);
                EXPECT_EQ(back->description(), engine.description());
            }
        }
    }
}

TEST(NSWineskinEngine, PrintsTheNameFromItsParts)
{
    NSWineskinEngine engine;
    engine.setEngineIdentifier(qs("WS"));
    engine.setEngineVersion(11);
    engine.setWineVersion(qs("6.0"));
    engine.setEngineType(EngineTypeWineStaging);
    engine.setGnutlsEnabled(true);
    engine.setIs64Bit(true);
    engine.setComplement(qs("Steam"));
    EXPECT_EQ(engine.engineName(), qs("WS11WineStagingGnutls64Bit6.0Steam"));

    // Without a Wine version only the complement is left to print.
    engine.setWineVersion(QString());
    EXPECT_EQ(engine.engineName(), qs("Steam"));
}

TEST(NSWineskinEngine, DescribesItselfOnOneLine)
{
    EXPECT_EQ(parsed("WS11WineCX64Bit19.0.1").description(),
              qs("{engineIdentifier: \"WS\", engineVersion: 11, wineVersion: \"19.0.1\", complement: \"\", "
                 "engineType: \"CrossOver\", 64bit: true, vulkanEnabled: false, gnutlsEnabled: false}"));
    EXPECT_EQ(parsed("WS9WineProtonVulkan5.0x").description(),
              qs("{engineIdentifier: \"WS\", engineVersion: 9, wineVersion: \"5.0\", complement: \"x\", "
                 "engineType: \"Wine Proton\", 64bit: false, vulkanEnabled: true, gnutlsEnabled: false}"));
    EXPECT_EQ(parsed("MyEngine").description(),
              qs("{engineIdentifier: \"\", engineVersion: 0, wineVersion: \"\", complement: \"MyEngine\", "
                 "engineType: \"Unknown\", 64bit: false, vulkanEnabled: false, gnutlsEnabled: false}"));

    const struct { int type; const char *name; } names[] = {
        {EngineTypeWine, "\"Wine\""},       {EngineTypeWineStaging, "\"Wine Staging\""},
        {EngineTypeCrossOverGames, "\"CrossOver Games\""}, {42, "\"Unknown\""},
    };
    for (const auto &n : names) {
        NSWineskinEngine engine;
        engine.setEngineType(n.type);
        EXPECT_TRUE(engine.description().contains(qs("engineType: ") + qs(n.name))) << n.type;
    }
}

TEST(NSWineskinEngine, OrdersEnginesBestFirst)
{
    struct Case { const char *first, *second; int expected; };
    const Case cases[] = {
        // A newer engine build wins over any kind or Wine version.
        {"WS11Wine1.0", "WS9WineStaging9.0", -1},
        {"WS9WineCX19.0", "WS11WineCXG1.0", 1},
        {"WS11MyEngine", "WS9Wine1.0", 1}, // outside the grammar: build 0
        // At the same build, other engines come last.
        {"WS9WineCXVulkan5.0", "WS9WineCXG1.0", 1},
        {"WS9Wine1.0", "WS9WineCXVulkan5.0", -1},
        // Wine and Staging before Proton and CrossOver.
        {"WS9Wine1.0", "WS9WineProton9.0", -1},
        {"WS9WineCX19.0", "WS9WineStaging1.0", 1},
        // Between Wine and Staging the Wine version decides first.
        {"WS9Wine5.0", "WS9WineStaging4.0", -1},
        {"WS9Wine4.10", "WS9Wine4.9", -1},
        {"WS9WineStaging5.0", "WS9Wine5.0", -1},
        {"WS9Wine5.0", "WS9WineStaging5.0", 1},
        // Then Vulkan, 64-bit and the complement; Gnutls counts for nothing.
        {"WS9Wine64Bit5.0", "WS9WineVulkan5.0", 1},
        {"WS9WineVulkan5.0", "WS9Wine64Bit5.0", -1},
        {"WS9Wine64Bit5.0", "WS9Wine5.0", -1},
        {"WS9WineGnutls5.0", "WS9Wine64Bit5.0", 1},
        {"WS9WineGnutls5.0a", "WS9Wine5.0a", 0},
        {"WS9Wine5.0a", "WS9Wine5.0b", -1},
        {"WS9Wine5.0", "WS9Wine5.0a", 1},
        // Proton, then CrossOver, then CrossOver Games, whatever their versions.
        {"WS9WineProton1.0", "WS9WineCX19.0", -1},
        {"WS9WineCXG19.0", "WS9WineCX1.0", 1},
        {"WS9WineProton1.0", "WS9WineCXG19.0", -1},
        {"WS9WineCX19.0", "WS9WineCX18.0", -1},
        {"WS9WineCX18.0", "WS9WineCX64Bit18.0", 1},
        {"WS9WineProtonVulkan5.0", "WS9WineProton5.0", -1},
        // Two other engines go by their complements alone.
        {"b-engine", "a-engine", 1},
        {"a-engine", "b-engine", -1},
        {"a-engine", "a-engine", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSWineskinEngine::orderOfFirstWineskinEngine(parsed(c.first), parsed(c.second)), c.expected)
            << c.first << " vs " << c.second;
    }
}

TEST(NSWineskinEngine, OtherEnginesGoByComplementAlone)
{
    NSWineskinEngine a, b, empty;
    a.setComplement(qs("a"));
    b.setComplement(qs("b"));
    // Fields other than the complement must not be compared for other engines.
    a.setVulkanEnabled(false);
    b.setVulkanEnabled(true);
    b.setIs64Bit(true);
    b.setWineVersion(qs("9.0"));
    EXPECT_EQ(NSWineskinEngine::orderOfFirstWineskinEngine(b, a), 1);
    EXPECT_EQ(NSWineskinEngine::orderOfFirstWineskinEngine(a, b), -1);
    EXPECT_EQ(NSWineskinEngine::orderOfFirstWineskinEngine(empty, a), 1);
    EXPECT_EQ(NSWineskinEngine::orderOfFirstWineskinEngine(a, empty), -1);
}

TEST(NSWineskinEngine, SortsAListOfEnginesBestFirst)
{
    const QStringList best = {
        qs("WS11WineStaging5.0"), qs("WS11Wine5.0"),       qs("WS11WineCX64Bit19.0.1"),
        qs("WS11WineCXVulkan5.0"), qs("WS10WineVulkan64Bit6.0"), qs("WS10Wine64Bit6.0"),
        qs("WS10Wine6.0Steam"),    qs("WS10Wine6.0"),       qs("WS10WineProton7.0"),
        qs("WS10WineCXG20.0"),     qs("WS9Wine1.0"),        qs("AnotherEngine"),
        qs("MyEngine"),
    };
    std::vector<NSWineskinEngine> engines;
    for (auto it = best.crbegin(); it != best.crend(); ++it)
        engines.push_back(parsed(it->toLatin1().constData()));
    std::sort(engines.begin(), engines.end(), [](const NSWineskinEngine &x, const NSWineskinEngine &y) {
        return NSWineskinEngine::orderOfFirstWineskinEngine(x, y) < 0;
    });
    QStringList sorted;
    for (const NSWineskinEngine &engine : engines)
        sorted << engine.engineName();
    EXPECT_EQ(sorted, best);
}

TEST(NSWineskinEngine, OrdersTextsAlphabetically)
{
    struct Case { const char *first, *second; int expected; };
    const Case cases[] = {
        {"a", "b", -1},
        {"b", "a", 1},
        {"abc", "abc", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"B", "a", -1}, // by character code: capitals first
        {"", "a", 1},
        {"a", "", -1},
        {nullptr, "a", 1},
        {"a", nullptr, -1},
        // An empty first text comes after even when the second is empty too.
        {"", "", 1},
        {nullptr, nullptr, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSWineskinEngine::alphabeticalOrderOfFirstString(qs(c.first), qs(c.second)), c.expected)
            << (c.first ? c.first : "(null)") << " vs " << (c.second ? c.second : "(null)");
    }
    // 16-bit code units, not locale order: é (U+00E9) after z.
    EXPECT_EQ(NSWineskinEngine::alphabeticalOrderOfFirstString(QString(QChar(0xE9)), qs("z")), 1);
}

TEST(NSWineskinEngine, ComparesItsWineVersion)
{
    const NSWineskinEngine engine = parsed("WS9Wine4.10");
    EXPECT_TRUE(engine.isWineVersionAtLeast(qs("4.10")));
    EXPECT_TRUE(engine.isWineVersionAtLeast(qs("4.9")));
    EXPECT_TRUE(engine.isWineVersionAtLeast(qs("4.10.0")));
    EXPECT_FALSE(engine.isWineVersionAtLeast(qs("4.10.1")));
    EXPECT_FALSE(engine.isWineVersionAtLeast(qs("5")));
}

TEST(NSWineskinEngine, AnswersWhichFeaturesItSupports)
{
    using Predicate = bool (NSWineskinEngine::*)() const;
    struct Case { const char *name; Predicate predicate; const char *predicateName; bool expected; };
#define P(f) &NSWineskinEngine::f, #f
    const Case cases[] = {
        {"WS9Wine1.5.22", P(isCompatibleWithMacDriver), true},
        {"WS9Wine1.5.21", P(isCompatibleWithMacDriver), false},
        {"WS9WineStaging1.0", P(isCompatibleWithMacDriver), true},
        {"WS9WineProton1.0", P(isCompatibleWithMacDriver), true},
        {"WS9WineCX12.0.0", P(isCompatibleWithMacDriver), true},
        {"WS9WineCX11.9", P(isCompatibleWithMacDriver), false},
        {"WS9WineCXG19.0", P(isCompatibleWithMacDriver), false},
        {"MyEngine", P(isCompatibleWithMacDriver), true},

        {"WS9Wine1.5.28", P(isMacDriverDefaultGraphics), true},
        {"WS9Wine1.5.27", P(isMacDriverDefaultGraphics), false},
        {"WS9WineCX11.0", P(isMacDriverDefaultGraphics), false},
        {"WS9WineCXG19.0", P(isMacDriverDefaultGraphics), false},

        {"WS9Wine2.6", P(isCompatibleWithCsmt), true},
        {"WS9Wine2.5", P(isCompatibleWithCsmt), false},
        {"WS9WineStaging1.7.32", P(isCompatibleWithCsmt), false},
        {"WS9WineStaging1.7.33", P(isCompatibleWithCsmt), true},
        {"WS9WineStaging1.9.5", P(isCompatibleWithCsmt), true},
        {"WS9WineStaging1.9.6", P(isCompatibleWithCsmt), false},
        {"WS9WineStaging1.9.9", P(isCompatibleWithCsmt), false},
        {"WS9WineStaging1.9.10", P(isCompatibleWithCsmt), true},
        {"WS9WineCX13.0.0", P(isCompatibleWithCsmt), true},
        {"WS9WineCX12.9", P(isCompatibleWithCsmt), false},
        {"WS9WineCXG19.0", P(isCompatibleWithCsmt), false},
        {"WS9WineProton1.0", P(isCompatibleWithCsmt), true},

        {"WS9Wine2.6", P(csmtUsesNewRegistry), true},
        {"WS9Wine2.5", P(csmtUsesNewRegistry), false},
        {"WS9WineStaging1.9.10", P(csmtUsesNewRegistry), true},
        {"WS9WineStaging1.9.9", P(csmtUsesNewRegistry), false},
        {"WS9WineCX19.0", P(csmtUsesNewRegistry), false},
        {"WS9WineProton1.0", P(csmtUsesNewRegistry), true},

        {"WS9Wine1.9.10", P(isCompatibleWithHighQualityMode), true},
        {"WS9WineStaging1.9.9", P(isCompatibleWithHighQualityMode), false},
        {"WS9WineCX15.0.0", P(isCompatibleWithHighQualityMode), true},
        {"WS9WineCX14.9", P(isCompatibleWithHighQualityMode), false},
        {"WS9WineCXG19.0", P(isCompatibleWithHighQualityMode), false},

        {"WS9Wine1.5.20", P(isCompatibleWith16Bit), true},
        {"WS9Wine1.5.21", P(isCompatibleWith16Bit), false},
        {"WS9WineStaging1.0", P(isCompatibleWith16Bit), false},
        {"WS9WineCX12.4", P(isCompatibleWith16Bit), true},
        {"WS9WineCX12.5.0", P(isCompatibleWith16Bit), false},
        {"WS9WineCXG19.0", P(isCompatibleWith16Bit), true},
        {"WS9WineProton5.0", P(isCompatibleWith16Bit), true},

        {"WS9Wine2.13", P(isCompatibleWithSteam), true},
        {"WS9Wine2.12", P(isCompatibleWithSteam), false},
        {"WS9Wine2.12-SteamFix", P(isCompatibleWithSteam), true},
        {"WS9WineStaging2.12", P(isCompatibleWithSteam), true},
        {"WS9WineStaging2.11", P(isCompatibleWithSteam), false},
        {"WS9WineProton5.0", P(isCompatibleWithSteam), false},
        {"WS9WineProton5.0 STEAM", P(isCompatibleWithSteam), true},
        {"WS9WineCX16.2.5", P(isCompatibleWithSteam), true},
        {"WS9WineCX16.2.4", P(isCompatibleWithSteam), false},
        {"WS9WineCXG19.0", P(isCompatibleWithSteam), false},
        {"WS9WineCXG19.0steam", P(isCompatibleWithSteam), true},
        {"MyEngine", P(isCompatibleWithSteam), true},

        {"WS9WineStaging2.6", P(isCompatibleWithOrigin), true},
        {"WS9WineStaging2.5", P(isCompatibleWithOrigin), false},
        {"WS9Wine9.0", P(isCompatibleWithOrigin), false},
        {"MyEngine", P(isCompatibleWithOrigin), false},
        {"WS9WineStaging2.6", P(isCompatibleWithUplay), true},
        {"WS9WineStaging2.5", P(isCompatibleWithUplay), false},
        {"WS9WineProton9.0", P(isCompatibleWithUplay), false},

        {"WS9Wine2.16", P(isCompatibleWithGOGGalaxy), true},
        {"WS9Wine2.15", P(isCompatibleWithGOGGalaxy), false},
        {"WS9WineStaging2.16", P(isCompatibleWithGOGGalaxy), true},
        {"WS9WineCX19.0", P(isCompatibleWithGOGGalaxy), false},
        {"MyEngine", P(isCompatibleWithGOGGalaxy), false},

        {"WS10WineCXG1.0", P(isCompatibleWithNewWineskinOnly), true},
        {"WS9Wine9.0", P(isCompatibleWithNewWineskinOnly), false},
        {"MyEngine", P(isCompatibleWithNewWineskinOnly), false},
    };
#undef P
    for (const Case &c : cases)
        EXPECT_EQ((parsed(c.name).*c.predicate)(), c.expected) << c.predicateName << " of " << c.name;
}

TEST(NSWineskinEngine, MakesTheEngineOfAWineVersionFromTheEngineList)
{
    const QStringList available = {
        qs("WS11WineCX64Bit19.0.1"), qs("WS11WineStaging5.0"), qs("WS10WineStaging5.0"),
        qs("WS0Wine6.0"),  // build 0 tells nothing
        qs("WSxWine6.0"),  // nor does a build that is no number
        qs("ine6.0"),      // shorter than the tail
        qs("XY12Wine6.0"), qs("WS11Wine5.0Steam"),
    };
    struct Case {
        int type; bool is64Bit, gnutls, vulkan; const char *version, *complement;
        const char *expectedName; // nullptr: no engine
    };
    const Case cases[] = {
        {EngineTypeCrossOver, true, false, false, "19.0.1", nullptr, "WS11WineCX64Bit19.0.1"},
        {EngineTypeWineStaging, false, false, false, "5.0", nullptr, "WS11WineStaging5.0"},
        {EngineTypeWine, false, false, false, "6.0", nullptr, "XY12Wine6.0"},
        {EngineTypeWine, false, false, false, "5.0", "Steam", "WS11Wine5.0Steam"},
        // Not listed: engine build 9.
        {EngineTypeWine, false, false, false, "5.0", nullptr, "WS9Wine5.0"},
        {EngineTypeWineStaging, true, false, true, "7.0-rc2", "", "WS9WineStagingVulkan64Bit7.0-rc2"},
        {EngineTypeWineProton, false, true, false, "6.3-1", nullptr, "WS9WineProtonGnutls6.3-1"},
        // Not a whole Wine version.
        {EngineTypeWine, false, false, false, nullptr, nullptr, nullptr},
        {EngineTypeWine, false, false, false, "", nullptr, nullptr},
        {EngineTypeWine, false, false, false, "5.0 beta", nullptr, nullptr},
        {EngineTypeWine, false, false, false, "v5.0", nullptr, nullptr},
        {EngineTypeWine, false, false, false, "5.0-rc", nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedName ? c.expectedName : (c.version ? c.version : "(null)"));
        const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineOfType(
            c.type, c.is64Bit, c.gnutls, c.vulkan, qs(c.version), qs(c.complement), available);
        ASSERT_EQ(engine.has_value(), c.expectedName != nullptr);
        if (!engine)
            continue;
        EXPECT_EQ(engine->engineName(), qs(c.expectedName));
        EXPECT_FALSE(engine->complement().isNull());
        EXPECT_EQ(engine->engineType(), c.type);
        EXPECT_EQ(engine->wineVersion(), qs(c.version));
    }
}

class OldPortTypeEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        alertResponder.emplace([this](const QRXAlertRequest &request) {
            alerts.append(request);
            return QRXAlertAnswer();
        });
    }

    QList<QRXAlertRequest> alerts;
    std::optional<QRXAlert::ScopedResponder> alertResponder;
};

TEST_F(OldPortTypeEngineTest, ReadsTheEngineFromTheInfoPlist)
{
    struct Case { int kind; const char *key, *requirement, *wineVersion, *expectedName; };
    const Case cases[] = {
        {3, "CXZ Engine Requirement", "CrossOver Jade", nullptr, "WS8WineCX9.1.0"},
        {4, "CXZ Engine Requirement", "Platinum", nullptr, "WS8WineCX11.0.0"},
        {5, "CXEx Engine Requirement", "cxgames Carbon", nullptr, "WS8WineCXG10.0.0"},
        {6, "CXEx Engine Requirement", "Engine CXRuby ", nullptr, "WS8WineCXG7.2.0"},
        {3, "CXZ Engine Requirement", "Emerald", "ignored", "WS8Wine1.1.5"},
        // The requirement key belongs to the kind: the other one is not read.
        {5, "CXZ Engine Requirement", "Jade", "WS8WineCX8.0.0", "WS8WineCX8.0.0"},
        // No row for the word: the Wine Version, less the word.
        {3, "CXZ Engine Requirement", "Engine Opal", "WS8WineOpalCXG6.5.0", "WS8WineCXG6.5.0"},
        {4, "CXZ Engine Requirement", nullptr, "WS8WineCX7.1.0", "WS8WineCX7.1.0"},
        {4, "CXZ Engine Requirement", nullptr, "Custom engine", "Custom engine"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expectedName);
        QVariantMap plist;
        if (c.requirement)
            plist.insert(qs(c.key), qs(c.requirement));
        if (c.wineVersion)
            plist.insert(qs("Wine Version"), qs(c.wineVersion));
        const std::optional<NSWineskinEngine> engine = NSWineskinEngine::oldPortTypeEngineWithInfoPlist(plist, c.kind);
        ASSERT_TRUE(engine.has_value());
        EXPECT_EQ(engine->engineName(), qs(c.expectedName));
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(OldPortTypeEngineTest, TellsTheUserWhenThePlistNamesNoEngine)
{
    QVariantMap plist;
    plist.insert(qs("CXZ Engine Requirement"), qs("Engine Opal"));
    EXPECT_FALSE(NSWineskinEngine::oldPortTypeEngineWithInfoPlist(plist, 3).has_value());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().alertType, AlertTypeError);
    EXPECT_EQ(alerts.first().message,
              qs("Port engine couldn't be detected! There is no Engine Requirement or Wine Version variables!"));

    // Kinds that are not CrossOver-derived have no engine requirement to read.
    alerts.clear();
    EXPECT_FALSE(NSWineskinEngine::oldPortTypeEngineWithInfoPlist(plist, 0).has_value());
    EXPECT_FALSE(NSWineskinEngine::oldPortTypeEngineWithInfoPlist(plist, 7).has_value());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST(NSWineskinEngine, ReadsTheEngineNameFromAWrappersVersionFile)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("engine-version-file"));

    const QString withFile = root + qs("/WithFile.app");
    ASSERT_TRUE(writeFile(withFile + qs("/Contents/Frameworks/wswine.bundle/version"),
                          "WS11WineCX64Bit19.0.1\r\nsecond line\n"));
    // The version file wins over the engine bundle link.
    ASSERT_TRUE(QDir().mkpath(root + qs("/Engines/WS9Wine2.21.bundle")));
    ASSERT_TRUE(QDir().mkpath(withFile + qs("/Contents/Resources")));
    ASSERT_TRUE(QFile::link(root + qs("/Engines/WS9Wine2.21.bundle"),
                            withFile + qs("/Contents/Resources/WineskinEngine.bundle")));
    EXPECT_EQ(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(withFile),
              qs("WS11WineCX64Bit19.0.1"));

    const QString withLink = root + qs("/WithLink.app");
    ASSERT_TRUE(QDir().mkpath(withLink + qs("/Contents/Resources")));
    // A folder named like the file is not the version file.
    ASSERT_TRUE(QDir().mkpath(withLink + qs("/Contents/Frameworks/wswine.bundle/version")));
    ASSERT_TRUE(QFile::link(root + qs("/Engines/WS9Wine2.21.bundle"),
                            withLink + qs("/Contents/Resources/WineskinEngine.bundle")));
    EXPECT_EQ(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(withLink), qs("WS9Wine2.21"));

    const QString withFolder = root + qs("/WithFolder.app");
    ASSERT_TRUE(QDir().mkpath(withFolder + qs("/Contents/Resources/WineskinEngine.bundle")));
    EXPECT_TRUE(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(withFolder).isNull());

    const QString withBrokenLink = root + qs("/WithBrokenLink.app");
    ASSERT_TRUE(QDir().mkpath(withBrokenLink + qs("/Contents/Resources")));
    ASSERT_TRUE(QFile::link(root + qs("/Engines/Gone.bundle"),
                            withBrokenLink + qs("/Contents/Resources/WineskinEngine.bundle")));
    EXPECT_TRUE(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(withBrokenLink).isNull());

    const QString withEmptyFile = root + qs("/WithEmptyFile.app");
    ASSERT_TRUE(writeFile(withEmptyFile + qs("/Contents/Frameworks/wswine.bundle/version"), ""));
    EXPECT_TRUE(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(withEmptyFile).isNull());

    EXPECT_TRUE(NSWineskinEngine::getWineskinWrapperEngineFromVersionFileOfPortAtPath(root + qs("/Missing.app")).isNull());
}

TEST_F(OldPortTypeEngineTest, FindsTheEngineInstalledInAWrapper)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("engine-of-wrapper"));
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // A wine program that answers "--version" as a build of that kind does.
    auto wineProgram = [&](const QString &wrapper, const char *answer) {
        const QString wine = wrapper + qs("/Contents/Frameworks/wswine.bundle/bin/wine");
        EXPECT_TRUE(writeFile(wine, QByteArray("#!/bin/sh\n[ \"$1\" = --version ] && printf '%s\\n' '") + answer + "'\n"));
        QFile::setPermissions(wine, executable);
    };
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *engine; // null: none
    };
    const Case cases[] = {
        {"VersionFile", [](const QString &w) { writeFile(w + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11WineCX64Bit19.0.1\n"); },
         "WS11WineCX64Bit19.0.1"},
        {"EngineLink", [&](const QString &w) {
             QDir().mkpath(root + qs("/Engines/WS9Wine2.21.bundle"));
             QDir().mkpath(w + qs("/Contents/Resources"));
             QFile::link(root + qs("/Engines/WS9Wine2.21.bundle"), w + qs("/Contents/Resources/WineskinEngine.bundle"));
         }, "WS9Wine2.21"},
        // A version file outside the name grammar gives way to the engine's own configuration...
        {"Configuration", [](const QString &w) {
             writeFile(w + qs("/Contents/Frameworks/wswine.bundle/version"), "my own build\n");
             writeFile(w + qs("/Contents/Resources/WineskinEngine.bundle/X11/WSConfig.txt"), "WS8Wine1.5.2\nmore\n");
         }, "WS8Wine1.5.2"},
        // ...to what its wine program reports...
        {"StagingProgram", [&](const QString &w) { wineProgram(w, "wine-5.0 (Staging)"); }, "WS9WineStaging5.0"},
        {"DistributionProgram", [&](const QString &w) { wineProgram(w, "wine-8.0 (Debian 8.0~repack-4)"); }, "WS9Wine8.0"},
        // ...to its wine.inf...
        {"InfFile", [&](const QString &w) {
             wineProgram(w, "no version here");
             writeFile(w + qs("/Contents/Frameworks/wswine.bundle/share/wine/wine.inf"), "; wine.inf\r\n;; Generated for Wine 6.0.1\r\n");
         }, "WS9Wine6.0.1"},
        // ...and is taken as it stands when nothing else names one.
        {"OnlyTheVersionFile", [](const QString &w) { writeFile(w + qs("/Contents/Frameworks/wswine.bundle/version"), "my own build\n"); },
         "my own build"},
        {"Nothing", [](const QString &w) { QDir().mkpath(w + qs("/Contents/Resources")); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString wrapper = root + QLatin1Char('/') + qs(c.name) + qs(".app");
        c.make(wrapper);
        const auto engine = NSWineskinEngine::wineskinEngineOfPortAtPath(wrapper);
        ASSERT_EQ(engine.has_value(), c.engine != nullptr);
        if (engine) {
            EXPECT_EQ(engine->engineName(), qs(c.engine));
        }
        // By kind: the Wineskin kinds read the same.
        for (const int kind : {0, 1, 2}) {
            const auto byKind = NSWineskinEngine::wineskinEngineOfPortAtPath(wrapper, kind);
            EXPECT_EQ(byKind.has_value(), c.engine != nullptr);
        }
    }

    // The CrossOver-derived kinds read their Info.plist; nothing else is a port.
    const QString crossOver = root + qs("/CrossOver.app");
    ASSERT_TRUE(QDir().mkpath(crossOver + qs("/Contents")));
    ASSERT_TRUE(writeFile(crossOver + qs("/Contents/Info.plist"),
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>CXZ Engine Requirement</key><string>CrossOver Jade</string></dict></plist>\n"));
    ASSERT_TRUE(writeFile(crossOver + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n"));
    EXPECT_EQ(NSWineskinEngine::wineskinEngineOfPortAtPath(crossOver, 4)->engineName(), qs("WS8WineCX9.1.0"));
    EXPECT_EQ(NSWineskinEngine::oldPortTypeEngineOfPortAtPath(crossOver, 3)->engineName(), qs("WS8WineCX9.1.0"));
    EXPECT_EQ(NSWineskinEngine::wineskinEngineOfPortAtPath(crossOver, 0)->engineName(), qs("WS11Wine5.0"));
    EXPECT_FALSE(NSWineskinEngine::wineskinEngineOfPortAtPath(crossOver, 7));
    EXPECT_TRUE(alerts.isEmpty());
    // A CrossOver-derived wrapper that names no engine is told of.
    EXPECT_FALSE(NSWineskinEngine::wineskinEngineOfPortAtPath(root + qs("/Nothing.app"), 6));
    EXPECT_EQ(alerts.size(), 1);
}
