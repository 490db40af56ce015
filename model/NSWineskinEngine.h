#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The kind of Wine an engine carries; the values are stored and compared as
// plain integers, so they must not be renumbered.
enum EngineType : int {
    EngineTypeWine = 0,
    EngineTypeWineStaging = 1,
    EngineTypeWineProton = 2,
    EngineTypeCrossOver = 3,
    EngineTypeCrossOverGames = 4,
    EngineTypeOther = 5,
};

// A Wine engine as a value, known by its name (WS11WineCX64Bit19.0.1): the
// identifier, the engine build, the kind of Wine, the build flags, the Wine
// version and whatever follows it.
class NSWineskinEngine
{
public:
    NSWineskinEngine() = default;

    // Nothing for a null text, one of 3 characters or fewer, or one that is
    // not a single file name (a "/", "\", NUL or "..", or a leading "."), as
    // every engine name is joined into the engine store's paths. Any other
    // text gives an engine; one outside the name grammar is an
    // EngineTypeOther engine that prints back unchanged.
    static std::optional<NSWineskinEngine> wineskinEngineWithString(const QString &string);

    // The Wine version ("1.7.55-rc1-2", "5.0") that opens `string`, or a null
    // string.
    static QString wineskinVersionFromWineskinEngineNameFinal(const QString &string);

    // The engine of that kind and Wine version as the engine list
    // `availableEngines` (best first) knows it: the first listed name with the
    // same tail gives the identifier and the engine build, else WS and build 9.
    // Nothing when `version` is not a whole Wine version.
    static std::optional<NSWineskinEngine> wineskinEngineOfType(int type, bool is64Bit, bool gnutlsEnabled,
                                                                bool vulkanEnabled, const QString &version,
                                                                const QString &complement,
                                                                const QStringList &availableEngines);

    // -1 when `first` is the better engine, 1 when `second` is, 0 only when the
    // two agree in every part compared.
    // The engines that can be used, best first: those offered for download
    // and those in the local store.
    static QStringList getListOfAvailableEngines();
    // The engine names in the local store, in folder-listing order.
    static QStringList getListOfAvailableEnginesOffline();
    // The engine store of the wrapper tool's support folder.
    static QString enginesFolder();
    // The archive of an engine in the store; null when it isn't there.
    static QString localPathForEngine(const QString &engineName);
    QString localPath() const;
    // Whether the engine is built from a WineHQ portable build, and its address.
    bool requiresWineHQDownload() const;
    QString winehHQDirectLink() const;

    static int orderOfFirstWineskinEngine(const NSWineskinEngine &first, const NSWineskinEngine &second);

    // -1, 0 or 1 as for engines; an empty or null text sorts last, and an empty
    // first text sorts after even an empty second one.
    static int alphabeticalOrderOfFirstString(const QString &first, const QString &second);

    // The engine of a CrossOver-derived wrapper of port kind 3 to 6, read from
    // the values of its Info.plist. Tells the user when the plist names
    // neither an engine requirement nor a Wine version.
    static std::optional<NSWineskinEngine> oldPortTypeEngineWithInfoPlist(const QVariantMap &infoPlist,
                                                                          int portKind);

    // The engine name a Wineskin wrapper's version file (or its engine bundle
    // link) gives, unchecked; a null string when there is neither.
    static QString getWineskinWrapperEngineFromVersionFileOfPortAtPath(const QString &portPath);
    // The name of the engine a wine program reports with "--version"; null
    // when it reports no Wine version.
    static QString getWineskinWrapperEngineFromWineBinaryAtPath(const QString &winePath);
    // The name of the engine whose "wine.inf" names its Wine version on its
    // second line; null otherwise.
    static QString getWineskinWrapperEngineFromInfFileAtPath(const QString &infPath);

    // The engine installed in a Wineskin wrapper: its version file or engine
    // link, its engine's configuration file, what its wine program reports,
    // its wine.inf, and last the version file's text as it stands. Runs the
    // wrapper's wine program and waits for it.
    static std::optional<NSWineskinEngine> wineskinEngineOfPortAtPath(const QString &portPath);
    // The engine of a CrossOver-derived wrapper, from its Info.plist.
    static std::optional<NSWineskinEngine> oldPortTypeEngineOfPortAtPath(const QString &portPath, int portKind);
    // By the wrapper's kind: the first for kinds 0 to 2, the second for 3 to
    // 6, nothing for anything else.
    static std::optional<NSWineskinEngine> wineskinEngineOfPortAtPath(const QString &portPath, int portKind);

    // The Wine that runs a wrapper's programs on this system, which need not
    // be the engine it names: its own engine when that runs here, else this
    // system's Wine. Asks that Wine its version and waits for it.
    struct RunningWine
    {
        bool found = false;        // no Wine at all when false
        bool wrappersOwn = false;  // the wrapper's engine rather than this system's Wine
        QString version;           // what it says of its version, else its program's path
    };
    static RunningWine wineRunningPortAtPath(const QString &portPath);

    QString engineName() const;
    QString description() const;

    bool isWineVersionAtLeast(const QString &version) const;

    bool isCompatibleWithMacDriver() const;
    bool isMacDriverDefaultGraphics() const;
    bool isCompatibleWithCsmt() const;
    bool csmtUsesNewRegistry() const;
    bool isCompatibleWithHighQualityMode() const;
    bool isCompatibleWith16Bit() const;
    bool isCompatibleWithSteam() const;
    bool isCompatibleWithOrigin() const;
    bool isCompatibleWithUplay() const;
    bool isCompatibleWithGOGGalaxy() const;
    bool isCompatibleWithNewWineskinOnly() const;

    QString engineIdentifier() const { return m_engineIdentifier; }
    void setEngineIdentifier(const QString &engineIdentifier) { m_engineIdentifier = engineIdentifier; }
    int engineVersion() const { return m_engineVersion; }
    void setEngineVersion(int engineVersion) { m_engineVersion = engineVersion; }
    QString wineVersion() const { return m_wineVersion; }
    void setWineVersion(const QString &wineVersion) { m_wineVersion = wineVersion; }
    QString complement() const { return m_complement; }
    void setComplement(const QString &complement) { m_complement = complement; }
    int engineType() const { return m_engineType; }
    void setEngineType(int engineType) { m_engineType = engineType; }
    bool is64Bit() const { return m_is64Bit; }
    void setIs64Bit(bool is64Bit) { m_is64Bit = is64Bit; }
    bool vulkanEnabled() const { return m_vulkanEnabled; }
    void setVulkanEnabled(bool vulkanEnabled) { m_vulkanEnabled = vulkanEnabled; }
    bool gnutlsEnabled() const { return m_gnutlsEnabled; }
    void setGnutlsEnabled(bool gnutlsEnabled) { m_gnutlsEnabled = gnutlsEnabled; }

    bool operator==(const NSWineskinEngine &other) const = default;

private:
    QString m_engineIdentifier;
    int m_engineVersion = 0;
    QString m_wineVersion;
    QString m_complement;
    int m_engineType = EngineTypeOther;
    bool m_is64Bit = false;
    bool m_vulkanEnabled = false;
    bool m_gnutlsEnabled = false;
};
