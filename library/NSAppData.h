#pragma once

#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

class NSGoogleAnalytics;
class NSMarrowgateClient;

// One entry the library shows: a catalogue entry of the catalogue service (a
// server entry) or a port installed here (a local entry). Shared by the views
// and the port page; a null pointer is no entry.
//
// An entry is filled by one task and then handed on. Only the icon and the
// four ranking indicators are filled later, on first use, possibly from a
// background thread while the main thread reads the rest: those fields are
// guarded by a lock of the record.
class NSAppData
{
public:
    NSAppData() = default;
    NSAppData(const NSAppData &) = delete;
    NSAppData &operator=(const NSAppData &) = delete;

    // The catalogue entry of that id, from the catalogue service (blocks until
    // it answers), told to the analytics. Nothing for ids below 2 (no request
    // is made), when the service gives no dictionary, or for a reply without
    // a usable "path".
    static std::shared_ptr<NSAppData> initServerAppWithID(qint64 appID, const NSGoogleAnalytics &analytics);
    // The same, built from a complete description already at hand.
    static std::shared_ptr<NSAppData> initServerAppWithDictionary(qint64 appID, const QVariantMap &dictionary);
    // The installed port at the path; nothing when nothing is there.
    static std::shared_ptr<NSAppData> initLocalAppWithPath(const QString &path);

    // The catalogue id the installed port's description names under "ID";
    // 1 when it names none.
    static qint64 getIdentifierOfAppAtPath(const QString &path);
    // The address of an embeddable player for a video page; the address as
    // it is when no provider matches; null for a null address or while the
    // web is not available.
    static QString embedPlayerURLForVideoURL(const QString &videoURL);
    // A catalogue number, given as a number or as a numeric text; 0 for none,
    // and nothing for one past what qint64 holds, which is as good as none.
    static std::optional<qint64> integerOfCatalogueValue(const QVariant &value);

    // HTML text, a legacy attributed text, or anything else (empty text),
    // restyled for the port page: Helvetica at the user's description size,
    // bold and italic kept, justified, white on a clear background. HTML out.
    static QString getRepairedDescription(const QVariant &description);

    // A ratings dictionary ("ATI/AMD", "Intel HD", "Intel Iris", "NVIDIA");
    // an indicator it gives no number for becomes 0.
    void setRatingsWithDictionary(const QVariant &ratings);
    // Asks the catalogue service for the ratings of this entry (blocks), when
    // the entry has a catalogue id and the catalogue server can be reached; a
    // failed request is told to the analytics.
    void loadRankingIndicatorValues(const NSGoogleAnalytics &analytics);
    // The address the port page shows for the trailer; null when there is
    // none or the web is not available.
    QString trailerURL() const;
    // The catalogue description written into a wrapper installed from it.
    QVariantMap descriptionDictionary() const;
    bool hasValidAppID() const { return m_appID > 1; }

    bool isValid() const { return m_isValid; }
    void setIsValid(bool isValid) { m_isValid = isValid; }
    QString appPath() const { return m_appPath; }
    void setAppPath(const QString &appPath) { m_appPath = appPath; }
    QString trailer() const { return m_trailer; }
    void setTrailer(const QString &trailer) { m_trailer = trailer; }
    QString crossoverAlternative() const { return m_crossoverAlternative; }
    void setCrossoverAlternative(const QString &link) { m_crossoverAlternative = link; }
    qint64 appID() const { return m_appID; }
    void setAppID(qint64 appID) { m_appID = appID; }
    QString appName() const { return m_appName; }
    void setAppName(const QString &appName) { m_appName = appName; }
    QString appDescription() const { return m_appDescription; }
    void setAppDescription(const QString &html) { m_appDescription = html; }
    // Loaded on the first request (a server entry's from the catalogue
    // service, so never ask on the main thread); a null image is tried again.
    QImage appIcon(NSMarrowgateClient &catalogue);
    // The icon as far as it has been loaded, without loading it: null while it
    // hasn't been, or couldn't be.
    QImage loadedAppIcon() const;
    void setAppIcon(const QImage &icon);
    QString creator() const { return m_creator; }
    void setCreator(const QString &creator) { m_creator = creator; }
    QString country() const { return m_country; }
    void setCountry(const QString &country) { m_country = country; }

    // A number each, an invalid value while unknown; asking for an unknown
    // one loads the ratings first, telling the analytics as that load does.
    QVariant atiAmdRankingIndicator(const NSGoogleAnalytics &analytics);
    QVariant nvidiaRankingIndicator(const NSGoogleAnalytics &analytics);
    QVariant intelIrisRankingIndicator(const NSGoogleAnalytics &analytics);
    QVariant intelHdRankingIndicator(const NSGoogleAnalytics &analytics);
    void setAtiAmdRankingIndicator(const QVariant &value);
    void setNvidiaRankingIndicator(const QVariant &value);
    void setIntelIrisRankingIndicator(const QVariant &value);
    void setIntelHdRankingIndicator(const QVariant &value);

    // SourceRecord dictionaries: "name", "url", "troubleshooting".
    QVariantList sourcesList() const { return m_sourcesList; }
    void setSourcesList(const QVariantList &sources) { m_sourcesList = sources; }
    // The records as the catalogue service is sent them: each "troubleshooting"
    // the number 1 or 0, whatever type the catalogue or an edit left there,
    // so that one list never mixes two types for the flag.
    static QVariantList sourcesListForSending(const QVariantList &sources);
    // Source name -> address of its instructions video.
    QVariantMap instructionsList() const { return m_instructionsList; }
    void setInstructionsList(const QVariantMap &instructions) { m_instructionsList = instructions; }
    // Nothing when the entry names no genres.
    std::optional<QStringList> genresList() const { return m_genresList; }
    void setGenresList(const std::optional<QStringList> &genres) { m_genresList = genres; }
    bool isAppInTheServer() const { return m_isAppInTheServer; }
    void setIsAppInTheServer(bool value) { m_isAppInTheServer = value; }
    bool isFree() const { return m_isFree; }
    void setIsFree(bool value) { m_isFree = value; }
    bool isNative() const { return m_isNative; }
    void setIsNative(bool value) { m_isNative = value; }
    qint32 appDependencyID() const { return m_appDependencyID; }
    void setAppDependencyID(qint32 dependencyID) { m_appDependencyID = dependencyID; }
    bool isVIP() const { return m_isVIP; }
    void setIsVIP(bool value) { m_isVIP = value; }
    bool isWineskinCustomEXE() const { return m_isWineskinCustomEXE; }
    void setIsWineskinCustomEXE(bool value) { m_isWineskinCustomEXE = value; }
    bool isBoxerWrapper() const { return m_isBoxerWrapper; }
    void setIsBoxerWrapper(bool value) { m_isBoxerWrapper = value; }

    // Where the players live, for the addresses made from video pages.
    static inline const QString kVimeoPageHost = QStringLiteral("vimeo.com");
    static inline const QString kVimeoPlayerHost = QStringLiteral("player.vimeo.com");
    static inline const QString kVubeEmbedPlayerAddress = QStringLiteral("https://vube.com/embed/video/");

private:
    QVariant rankingIndicator(QVariant NSAppData::*indicator, const NSGoogleAnalytics &analytics);
    void setRankingIndicator(QVariant NSAppData::*indicator, const QVariant &value);

    bool m_isValid = false;
    QString m_appPath;
    QString m_trailer;
    QString m_crossoverAlternative;
    qint64 m_appID = 0;
    QString m_appName;
    QString m_appDescription;
    QString m_creator;
    QString m_country;
    QVariantList m_sourcesList;
    QVariantMap m_instructionsList;
    std::optional<QStringList> m_genresList;
    bool m_isAppInTheServer = false;
    bool m_isFree = false;
    // Also set while the icon of a Boxer bundle is loaded.
    std::atomic<bool> m_isNative = false;
    qint32 m_appDependencyID = 0;
    bool m_isVIP = false;
    bool m_isWineskinCustomEXE = false;
    bool m_isBoxerWrapper = false;

    mutable QMutex m_lazyMutex;
    QImage m_appIcon;
    QVariant m_atiAmdRankingIndicator;
    QVariant m_nvidiaRankingIndicator;
    QVariant m_intelIrisRankingIndicator;
    QVariant m_intelHdRankingIndicator;
};
