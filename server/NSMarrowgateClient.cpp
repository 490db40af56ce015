#include "server/NSMarrowgateClient.h"
#include "server/ServerLog.h"

#include "platform/ArchiveTools.h"
#include "platform/AppInfo.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXUpdater.h"
#include "platform/QRXVersion.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/Localization.h"
#include "server/MailFormClient.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSWebUtilities.h"
#include "platform/AtomicFile.h"
#include "platform/BackgroundAnswer.h"
#include "platform/HttpTransfer.h"
#include "platform/QRXJson.h"
#include "platform/NSImageSuperImageClient.h"
#include "platform/QRXArray.h"
#include "platform/QRXURLFetch.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/ServiceSettings.h"
#include "platform/SharedFetch.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Every catalogue and listing request gives up after this long.
constexpr double kServiceTimeout = 10.0;


const QString kGenresPath = QStringLiteral("api/appGenres1.0.php");
const QString kListPath = QStringLiteral("api/listApps1.0.php");
const QString kDescriptionPath = QStringLiteral("api/appDescription1.0.php");
const QString kRatingPath = QStringLiteral("api/appRating1.0.php");
const QString kRankingPath = QStringLiteral("api/ranking1.0.php");
const QString kDownloadPath = QStringLiteral("api/download.php");
const QString &kDeveloperModeKey = UserDefaultsKeys::developerMode;

// Asked while windows are being built, so it must not hold them up long.
constexpr double kGenresTimeout = 2.0;
// Two days: an icon is fetched at most that often per entry.
constexpr qint64 kIconFreshness = 172800;
constexpr int kIconAttempts = 3;

// The body of a service reply. A failed fetch, or one that brought no data, is
// reported and gives nothing; `answered` tells whether the service answered at
// all. No address (no server set) gives nothing without a report.
std::optional<QByteArray> serviceData(const QString &link, double timeout, const NSGoogleAnalytics &analytics,
                                      bool *answered = nullptr)
{
    if (link.isEmpty())
        return std::nullopt;
    HttpRequest request;
    request.url = QUrl(link);
    request.timeoutSeconds = timeout;
    const HttpReply reply = HttpTransfer::perform(request);
    if (answered)
        *answered = reply.succeeded();
    if (!reply.succeeded() || reply.data.isEmpty()) {
        analytics.sendError(reply.failure, reply.error, link, reply.status);
        return std::nullopt;
    }
    return reply.data;
}

std::optional<QVariantMap> objectReply(const QString &urlPath, const QVariantMap &getValues,
                                       const NSGoogleAnalytics &analytics)
{
    const std::optional<QVariant> reply = NSMarrowgateClient::appsListFromURLPath(urlPath, getValues, analytics);
    if (!reply || reply->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return reply->toMap();
}

bool isDigits(const QString &text)
{
    return !text.isEmpty()
        && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// What the library reads of every list entry: an id and a name to show.
bool isListEntry(const QJsonValue &element)
{
    if (!element.isObject())
        return false;
    const QJsonObject entry = element.toObject();
    const QJsonValue id = entry.value(QLatin1String("id"));
    // A number past any id is as damaged as a missing one.
    const bool numberID = id.isDouble() && QRXJson::integerOfNumber<qint64>(id.toVariant());
    return (numberID || (id.isString() && isDigits(id.toString()))) && entry.value(QLatin1String("name")).isString();
}

QString unreadableListText()
{
    return MGLocalized("The catalogue's list of ports couldn't be read. Try again later.");
}

// An entry's id as a file name: only a whole number above zero, so that an id
// from the server can never name another file.
std::optional<qint64> positiveCatalogueID(const QVariant &value)
{
    std::optional<qint64> id;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        bool ok = false;
        const qint64 number = isDigits(value.toString()) ? value.toString().toLongLong(&ok) : 0;
        if (ok)
            id = number;
    } else if (value.typeId() != QMetaType::Bool) {
        id = QRXJson::integerOfNumber<qint64>(value, QRXJson::Fraction::Refused);
    }
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

QString randomNumber()
{
    return QString::number(QRandomGenerator::global()->generate());
}

// A listing's text with a cache-busting query; nothing when the fetch failed.
// An empty reply that succeeded is an empty listing.
std::optional<QString> fetchListing(const QString &address, const QString &query, HttpReply *failure = nullptr)
{
    if (address.isEmpty())
        return std::nullopt;
    HttpRequest request;
    request.url = QUrl(address + QLatin1Char('?') + query);
    request.timeoutSeconds = kServiceTimeout;
    const HttpReply reply = HttpTransfer::perform(request);
    if (!reply.succeeded()) {
        if (failure)
            *failure = reply;
        return std::nullopt;
    }
    return QString::fromUtf8(reply.data);
}

// A one-line listing's text, whatever line break a server ends it with.
QString listingText(const std::optional<QString> &text)
{
    return text ? QString(*text).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')) : QString();
}

// The lines of a listing, without the line breaks at its end, and without the
// carriage return of a line that ends with one.
QStringList listingLines(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString hostOf(const QString &address)
{
    return QUrl(address).host();
}

bool reachable(const QString &address)
{
    return !address.isEmpty() && NSWebUtilities::isWebsiteAvailable(hostOf(address));
}

QMap<QString, QString> engineListAt(const QString &siteAddress)
{
    QMap<QString, QString> table;
    if (siteAddress.isEmpty())
        return table;
    const QString folder = siteAddress + QStringLiteral("Engines/");
    const std::optional<QString> text = fetchListing(folder + QStringLiteral("EngineList.txt"), randomNumber());
    if (!text)
        return table;
    return NSMarrowgateClient::engineTableFromListing(*text, folder);
}

// One card of the video-card report: what support needs to tell cards apart.
QString videoCardReportLine(const QRXVideoCard &card)
{
    const QVariant memory = card.memorySizeInMegabytes();
    // The mail's comment is read as HTML, and a card's names come from the
    // system's files: they go in as text.
    return QStringLiteral("    { name = \"%1\"; type = \"%2\"; vendorID = %3; deviceID = %4; memory = %5; kextLoaded = %6; }")
        .arg(card.name().toHtmlEscaped(), card.type().toHtmlEscaped(), card.vendorID().toHtmlEscaped(),
             card.deviceID().toHtmlEscaped(),
             memory.isValid() ? memory.toString() + QStringLiteral(" MB") : QStringLiteral("unknown"),
             card.kextLoaded() ? QStringLiteral("YES") : QStringLiteral("NO"));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tries the sources in order; the bytes of the first catalogue become the new
// disk copy. A service that answers with something else is reported, and the
// disk copy stays as it was.
QVariantList loadDependencies(const NSGoogleAnalytics &analytics)
{
    QList<QByteArray> sources;
    const QString service = NSMarrowgateClient::dependencyServiceAddress();
    if (!service.isEmpty()) {
        bool answered = false;
        const QByteArray reply = QRXURLFetch::dataWithContentsOfURL(
            QUrl(service), kServiceTimeout,
            [&answered](int status, const QByteArray &, const QString &error) {
                answered = error.isEmpty() && status >= 200 && status < 300;
            });
        if (answered && !NSMarrowgateClient::portsDependenciesFromJsonData(reply))
            analytics.sendErrorDuringAction(service, QStringLiteral("Dependencies list - Not a list of dependencies"));
        sources.append(reply);
    }
    sources.append(fileBytes(NSMarrowgateClient::dependencyCachePath()));
    sources.append(fileBytes(AppInfo::resourcesFolder() + QStringLiteral("/dependencies.json")));
    for (const QByteArray &bytes : sources) {
        const std::optional<QVariantList> records = NSMarrowgateClient::portsDependenciesFromJsonData(bytes);
        if (!records)
            continue;
        const QString cache = NSMarrowgateClient::dependencyCachePath();
        QDir().mkpath(QFileInfo(cache).absolutePath());
        // A cache that can't be written only means the next run asks again.
        [[maybe_unused]] const Result<void> cached = AtomicFile::writeData(cache, bytes);
        return *records;
    }
    return {};
}

}

struct NSMarrowgateClient::State
{
    explicit State(const NSGoogleAnalytics &told)
        : analytics(told)
    {
    }

    // Where the client's failed requests and loaded entries are told.
    const NSGoogleAnalytics analytics;
    SharedFetch<QVariantList> dependencies;
    SharedFetch<QString> newestWrapper;
    SharedFetch<QVariantMap> requirementsDocument;
    SharedFetch<QMap<QString, QString>> engineTable;
    SharedFetch<QVariantMap> genres;
    // One icon download at a time for the client, so a grid asking for a page
    // of icons doesn't flood the server.
    QMutex iconMutex;
    QMutex clockMutex;
    QDateTime testingDate;

    QVariantList portsDependencies()
    {
        return dependencies.value([told = analytics] { return SharedFetch<QVariantList>::Answer{loadDependencies(told), true}; });
    }

    QDateTime currentDate()
    {
        QMutexLocker locker(&clockMutex);
        return testingDate.isValid() ? testingDate : QDateTime::currentDateTimeUtc();
    }
};

NSMarrowgateClient::NSMarrowgateClient(const NSGoogleAnalytics &analytics)
    : m_state(std::make_shared<State>(analytics))
{
}

NSMarrowgateClient::~NSMarrowgateClient() = default;

bool NSMarrowgateClient::useUnofficialWineskin()
{
    return true;
}

QString NSMarrowgateClient::newestWineskinWrapperVersion()
{
    return m_state->newestWrapper.value([]() -> SharedFetch<QString>::Answer {
        if (!reachable(ServiceSettings::wrapperToolSiteURL()) || ServiceSettings::listingMirrorURL().isEmpty())
            return {QString(), false};
        const QString text = listingText(
            fetchListing(ServiceSettings::listingMirrorURL() + QStringLiteral("Wrapper/NewestVersion.txt"), randomNumber()));
        // The version names the master wrapper's file in the wrapper tool's folder.
        if (text.size() >= 9 && text.startsWith(QStringLiteral("Wineskin")) && SystemPaths::isSingleFileName(text))
            return {text, true};
        return {QString(), false};
    });
}

QString NSMarrowgateClient::urlForNewestWineskinWrapperVersion()
{
    return ServiceSettings::listingMirrorURL() + QStringLiteral("Wrapper/") + newestWineskinWrapperVersion()
        + QStringLiteral(".app.tar.7z?") + randomNumber();
}

QMap<QString, QString> NSMarrowgateClient::wineskinEnginesAvailableForDownloadAtYorlenServer()
{
    return engineListAt(ServiceSettings::listingMirrorURL());
}

QMap<QString, QString> NSMarrowgateClient::wineskinEnginesAvailableForDownloadAtWineskinWebsite()
{
    return engineListAt(ServiceSettings::wrapperToolSiteURL());
}

QMap<QString, QString> NSMarrowgateClient::wineskinEnginesAvailableForDownloadAtMarrowgateWebsite(const NSGoogleAnalytics &analytics)
{
    QMap<QString, QString> table;
    const QString server = ServiceSettings::catalogueServerURL();
    if (server.isEmpty())
        return table;
    const QString address = server + QStringLiteral("api/enginesList1.0.php");
    const QString query = NSWebUtilities::encodeToStringGetOrPostValues(
        {{QStringLiteral("r"), randomNumber()}, {QStringLiteral("macos_version"), QRXComputerInformation::macOsVersion()}});
    HttpReply failure;
    const std::optional<QString> text = fetchListing(address, query, &failure);
    if (!text) {
        analytics.sendError(failure.failure, failure.error, address, failure.status);
        return table;
    }
    const QString folder = server + QStringLiteral("wineskin/engines/");
    for (const QString &line : listingLines(*text)) {
        const QString name = ArchiveTools::nameWithoutArchiveExtensions(
            line.contains(QLatin1Char('/')) ? line.section(QLatin1Char('/'), 1) : line, Qt::CaseSensitive);
        table.insert(name, folder + line);
    }
    return table;
}

QMap<QString, QString> NSMarrowgateClient::wineskinEnginesAvailableForDownload()
{
    return m_state->engineTable.value([analytics = m_state->analytics]() -> SharedFetch<QMap<QString, QString>>::Answer {
        const bool siteReachable = reachable(ServiceSettings::wrapperToolSiteURL());
        const bool catalogueReachable = reachable(ServiceSettings::catalogueServerURL());
        if (!siteReachable && !catalogueReachable)
            return {{}, false}; // tried again on the next call
        QMap<QString, QString> table;
        auto merge = [&table](const QMap<QString, QString> &source) {
            for (auto it = source.cbegin(); it != source.cend(); ++it)
                table.insert(it.key(), it.value());
        };
        if (reachable(ServiceSettings::listingMirrorURL()))
            merge(wineskinEnginesAvailableForDownloadAtYorlenServer());
        if (siteReachable)
            merge(wineskinEnginesAvailableForDownloadAtWineskinWebsite());
        if (catalogueReachable)
            merge(wineskinEnginesAvailableForDownloadAtMarrowgateWebsite(analytics));
        return {table, true};
    });
}

std::optional<QMap<QString, QString>> NSMarrowgateClient::loadedWineskinEnginesAvailableForDownload()
{
    return m_state->engineTable.kept();
}

QString NSMarrowgateClient::newestEngineBaseVersion()
{
    const QString site = ServiceSettings::wrapperToolSiteURL();
    if (site.isEmpty())
        return {};
    const QString text = listingText(fetchListing(site + QStringLiteral("EngineBase/NewestVersion.txt"), randomNumber()));
    return text.endsWith(QStringLiteral("EngineBase")) ? text : QString();
}

QString NSMarrowgateClient::currentEngineBaseVersion()
{
    const QStringList entries = QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/EngineBase"))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    return entries.isEmpty() ? QString() : entries.last();
}

QString NSMarrowgateClient::dependencyCachePath()
{
    return SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/mgDependencies1.0.json");
}

QString NSMarrowgateClient::dependencyServiceAddress()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return server.isEmpty() ? QString() : server + QStringLiteral("api/mgDependencies1.0.json");
}

QVariantList NSMarrowgateClient::portsDependencies()
{
    return m_state->portsDependencies();
}

std::optional<QVariantList> NSMarrowgateClient::loadedPortsDependencies()
{
    return m_state->dependencies.kept();
}

void NSMarrowgateClient::portsDependenciesThen(QObject *receiver, std::function<void(const QVariantList &)> then)
{
    if (const std::optional<QVariantList> loaded = m_state->dependencies.kept()) {
        then(*loaded);
        return;
    }
    // The state, not the client: the load may end after the client is gone.
    BackgroundAnswer::compute<QVariantList>(receiver, QStringLiteral("loadPortsDependencies"),
                                            [state = m_state] { return state->portsDependencies(); }, std::move(then));
}

std::optional<QVariantMap> NSMarrowgateClient::portsDependencyOfName(const QString &name)
{
    for (const QVariant &record : portsDependencies()) {
        if (record.toMap().value(QStringLiteral("name")).toString() == name)
            return record.toMap();
    }
    return std::nullopt;
}

// The records of a catalogue: an array of records that each have a name, at
// least one. Anything else a source holds (an error document, a bare object,
// an empty array) is no catalogue, and would otherwise empty the one the
// program has: the ports would then be installed without their dependencies.
std::optional<QVariantList> NSMarrowgateClient::portsDependenciesFromJsonData(const QByteArray &bytes)
{
    const QVariant parsed = QRXJson::objectWithJsonData(bytes).valueOr(QVariant());
    if (parsed.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList records = parsed.toList();
    if (records.isEmpty())
        return std::nullopt;
    for (const QVariant &record : records) {
        const QVariant name = record.toMap().value(QStringLiteral("name"));
        if (record.typeId() != QMetaType::QVariantMap || name.typeId() != QMetaType::QString || name.toString().isEmpty())
            return std::nullopt;
    }
    return records;
}

QMap<QString, QString> NSMarrowgateClient::engineTableFromListing(const QString &listing, const QString &folder)
{
    QMap<QString, QString> table;
    for (const QString &line : listingLines(listing))
        table.insert(line, folder + line + QStringLiteral(".tar.7z"));
    return table;
}

QStringList NSMarrowgateClient::portsDependencyNames()
{
    return portsDependencyNamesOf(portsDependencies());
}

QStringList NSMarrowgateClient::portsDependencyNamesOf(const QVariantList &catalogue)
{
    QStringList names;
    for (const QVariant &record : catalogue)
        names.append(record.toMap().value(QStringLiteral("name")).toString());
    return names;
}

QString NSMarrowgateClient::pathForURLPath(const QString &urlPath, const QVariantMap &getValues)
{
    const QString server = ServiceSettings::catalogueServerURL();
    if (server.isEmpty())
        return {};
    if (getValues.isEmpty())
        return server + urlPath;
    return server + urlPath + QLatin1Char('?') + NSWebUtilities::encodeToStringGetOrPostValues(getValues);
}

std::optional<QVariant> NSMarrowgateClient::appsListFromJsonLink(const QString &link, double timeout,
                                                                  const NSGoogleAnalytics &analytics)
{
    const std::optional<QByteArray> data = serviceData(link, timeout, analytics);
    if (!data)
        return std::nullopt;
    const Result<QVariant> parsed = QRXJson::objectWithJsonData(*data);
    if (!parsed)
        return std::nullopt;
    return parsed.value();
}

std::optional<QVariant> NSMarrowgateClient::appsListFromURLPath(const QString &urlPath, const QVariantMap &getValues,
                                                                 const NSGoogleAnalytics &analytics)
{
    return appsListFromJsonLink(pathForURLPath(urlPath, getValues), kServiceTimeout, analytics);
}

QVariantMap NSMarrowgateClient::appsGenres()
{
    // Windows built at once share one request.
    return m_state->genres.value([analytics = m_state->analytics]() -> SharedFetch<QVariantMap>::Answer {
        const std::optional<QVariant> reply = appsListFromJsonLink(pathForURLPath(kGenresPath, {}), kGenresTimeout, analytics);
        if (!reply || reply->typeId() != QMetaType::QVariantMap)
            return {{}, false};
        return {reply->toMap(), true};
    });
}

Result<QVariantList> NSMarrowgateClient::serverAppsList(const NSGoogleAnalytics &analytics)
{
    const QString link = pathForURLPath(
        kListPath, {{QStringLiteral("developer"), QString::number(UserDefaults::integerForKey(kDeveloperModeKey, 0))},
                    {QStringLiteral("country"), QRXComputerInformation::countryCode()}});
    bool answered = false;
    const std::optional<QByteArray> data = serviceData(link, kServiceTimeout, analytics, &answered);
    if (!data)
        return Failure(answered ? unreadableListText() : catalogueFailureText());
    Result<QVariantList> entries = serverAppsListFromJsonData(*data);
    if (entries)
        analytics.sendLoadServerAppsEvent();
    return entries;
}

Result<QVariantList> NSMarrowgateClient::serverAppsListFromJsonData(const QByteArray &data)
{
    // Checked and converted in one pass: the catalogue holds thousands of entries.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    const QJsonArray array = document.array();
    QVariantList entries;
    entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!isListEntry(element)) {
            entries.clear();
            break;
        }
        entries.append(element.toObject().toVariantMap());
    }
    // One damaged element makes the whole reply suspect: a partial catalogue
    // would silently hide entries from the user.
    if (entries.isEmpty())
        return Failure(unreadableListText());
    QRXArray::sortAlphabeticallyByKey(entries, QStringLiteral("name"), true);
    return entries;
}

std::optional<QVariantMap> NSMarrowgateClient::completeDictionaryForAppID(qint64 appID, const NSGoogleAnalytics &analytics)
{
    const std::optional<QVariantMap> record
        = objectReply(kDescriptionPath, {{QStringLiteral("id"), QString::number(appID)}}, analytics);
    if (record)
        analytics.sendLoadServerAppEventWithID(int(appID));
    return record;
}

std::optional<QVariantMap> NSMarrowgateClient::simpleDictionaryForAppID(qint64 appID, const NSGoogleAnalytics &analytics)
{
    return objectReply(kDescriptionPath, {{QStringLiteral("id"), QString::number(appID)}, {QStringLiteral("brief"), QStringLiteral("true")}},
                       analytics);
}

std::optional<QVariantMap> NSMarrowgateClient::ratingsForAppID(qint64 appID, const NSGoogleAnalytics &analytics)
{
    return objectReply(kRatingPath, {{QStringLiteral("game"), QString::number(appID)}}, analytics);
}

std::optional<QVariantList> NSMarrowgateClient::rankingOfType(const QString &type, int numberOfResults, const QString &forVideoCard,
                                                              const NSGoogleAnalytics &analytics)
{
    const std::optional<QVariant> reply = appsListFromURLPath(
        kRankingPath, {{QStringLiteral("type"), type}, {QStringLiteral("num"), QString::number(numberOfResults)},
                       {QStringLiteral("card"), forVideoCard}},
        analytics);
    if (!reply || reply->typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList entries = reply->toList();
    // A row that is no entry would show as a blank line of the ranking.
    const bool allEntries = std::all_of(entries.cbegin(), entries.cend(),
                                        [](const QVariant &entry) { return entry.typeId() == QMetaType::QVariantMap; });
    if (entries.isEmpty() || !allEntries)
        return std::nullopt;
    return entries;
}

QString NSMarrowgateClient::downloadLinkForPortWithID(qint64 appID, const QString &source)
{
    return pathForURLPath(kDownloadPath, {{QStringLiteral("id"), QString::number(appID)}, {QStringLiteral("type"), source}});
}

QString NSMarrowgateClient::iconCacheFolder()
{
    const QString folder = SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/IconCache");
    QDir().mkpath(folder);
    return folder;
}

namespace {

QString iconCachePath(qint64 appID)
{
    return NSMarrowgateClient::iconCacheFolder() + QLatin1Char('/') + QString::number(appID) + QStringLiteral(".png");
}

// The cached icon, and whether it is still fresh.
bool readCachedIcon(const QString &cachePath, QImage &cached, const QDateTime &now)
{
    const QFileInfo cacheFile(cachePath);
    if (!cacheFile.exists() || !cached.load(cachePath))
        return false;
    const QDateTime made = cacheFile.birthTime().isValid() ? cacheFile.birthTime() : cacheFile.lastModified();
    return made.secsTo(now) <= kIconFreshness;
}

} // namespace

QImage NSMarrowgateClient::cachedServerIconForAppWithID(const QVariant &appID)
{
    const std::optional<qint64> id = positiveCatalogueID(appID);
    QImage cached;
    if (!id || !readCachedIcon(iconCachePath(*id), cached, m_state->currentDate()))
        return {};
    return cached;
}

QImage NSMarrowgateClient::serverIconForAppWithID(const QVariant &appID, const QString &atPath)
{
    const std::optional<qint64> id = positiveCatalogueID(appID);
    if (!id)
        return {};
    const QString cachePath = iconCachePath(*id);
    const auto readCache = [this, &cachePath](QImage &cached) {
        return readCachedIcon(cachePath, cached, m_state->currentDate());
    };
    QImage cached;
    // A fresh icon never waits for another one's download.
    if (readCache(cached))
        return cached;

    QMutexLocker locker(&m_state->iconMutex);
    // Asked twice at once, the icon is downloaded by the first asker only.
    if (readCache(cached))
        return cached;

    for (int attempt = 1; attempt <= kIconAttempts; ++attempt) {
        HttpRequest request;
        request.url = QUrl(atPath);
        request.timeoutSeconds = kServiceTimeout;
        const HttpReply reply = HttpTransfer::perform(request);
        QImage image;
        if (!reply.succeeded() || reply.data.isEmpty() || !image.loadFromData(reply.data))
            continue;
        QList<int> rows;
        for (int k = 1; k <= 5; ++k)
            rows.append(image.height() * k / 6);
        if (!NSImageSuperImageClient::isImageTransparentAtOneOfHorizontalLines(image, rows)) {
            // The rename of an atomic write makes a new file, so its creation
            // time starts the two days afresh; a stale icon stays until then.
            // A cache that can't be written only means the next call downloads.
            [[maybe_unused]] const Result<void> cachedNow = AtomicFile::writeData(cachePath, reply.data);
            return image;
        }
        // A transparent row is mostly a download cut short on the server's
        // side; the last one is still better than no icon, but never kept.
        if (attempt == kIconAttempts)
            return image;
    }
    return cached;
}

QString NSMarrowgateClient::catalogueFailureText()
{
    if (ServiceSettings::catalogueServerURL().isEmpty())
        return ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL);
    return connectionFailureText();
}

QString NSMarrowgateClient::connectionFailureText()
{
    return MGLocalized("An error occurred while connecting to the database! Please, check your internet connection "
                       "and try again later.");
}

void NSMarrowgateClient::setCurrentDateForTesting(const QDateTime &date)
{
    QMutexLocker locker(&m_state->clockMutex);
    m_state->testingDate = date;
}

QString NSMarrowgateClient::requirementsDocumentAddress()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return server.isEmpty() ? QString() : server + QStringLiteral("api/mgRequirements.json");
}

QString NSMarrowgateClient::requirementKeyForKeyPath(const QStringList &keyPath)
{
    return (QStringList{QStringLiteral("Marrowgate")} + keyPath).join(QStringLiteral("::"));
}

QVariant NSMarrowgateClient::marrowgateRequirement(const QStringList &keyPath)
{
    // Concurrent first callers share the client's one fetch.
    const QVariantMap document = m_state->requirementsDocument.value([analytics = m_state->analytics]() -> SharedFetch<QVariantMap>::Answer {
        const QString address = requirementsDocumentAddress();
        if (address.isEmpty()) {
            qCInfo(serverLog, "No requirements document: %s isn't set, so every requirement gate passes in this run.",
                  qPrintable(ServiceSettings::kCatalogueServerURL));
            return {{}, true};
        }
        HttpRequest request;
        request.url = QUrl(address);
        request.timeoutSeconds = kServiceTimeout;
        const HttpReply reply = HttpTransfer::perform(request);
        QString why;
        QVariantMap read;
        if (!reply.succeeded() || reply.data.isEmpty()) {
            analytics.sendError(reply.failure, reply.error, address, reply.status);
            why = reply.succeeded()      ? QStringLiteral("an empty reply")
                : !reply.error.isEmpty() ? reply.error
                                         : QStringLiteral("status %1").arg(reply.status);
        } else if (const Result<QVariantMap> parsed = requirementsFromJsonData(reply.data)) {
            read = *parsed;
        } else {
            why = parsed.message();
            analytics.sendError(HttpFailure::Other, QStringLiteral("Invalid JSON"), address, reply.status);
        }
        // Every gate then passes: an unreadable document must never lock
        // anyone out of the program.
        if (!why.isNull())
            qCWarning(serverLog, "The requirements document %s couldn't be read (%s); every requirement gate passes in this run.",
                     qPrintable(address), qPrintable(why));
        return {read, true};
    });
    return document.value(requirementKeyForKeyPath(keyPath));
}

Result<QVariantMap> NSMarrowgateClient::requirementsFromJsonData(const QByteArray &bytes)
{
    const Result<QVariant> parsed = QRXJson::objectWithJsonData(bytes);
    if (parsed && parsed->typeId() == QMetaType::QVariantMap)
        return parsed->toMap();
    return Failure(parsed.message().isEmpty() ? QStringLiteral("not a JSON object") : parsed.message());
}

bool NSMarrowgateClient::marrowgateVersionMeetsRequirement(const QStringList &keyPath, const QString &message,
                                                           bool immediateUpdate)
{
    const QVariant requirement = marrowgateRequirement(keyPath);
    if (!requirement.isValid())
        return true;
    if (QRXVersion::compareVersionString(AppInfo::version(), requirement.toString()) != QRXVersion::FirstIsLower)
        return true;
    if (immediateUpdate)
        showUpdateDialogWithMessage(message);
    else
        QRXAlert::showAlertWithTitle(MGLocalized("Outdated Marrowgate"), message);
    return false;
}

void NSMarrowgateClient::showUpdateDialogWithMessage(const QString &message)
{
    if (QRXAlert::confirmationDialogWithTitle(MGLocalized("Outdated Marrowgate"), message, MGLocalized("Update")))
        QRXUpdater::sharedUpdater().checkForUpdates();
}

bool NSMarrowgateClient::macOsVersionMeetsRequirement(const QStringList &keyPath)
{
    const QVariant requirement = marrowgateRequirement(keyPath);
    if (!requirement.isValid())
        return true;
    return QRXVersion::compareVersionString(QRXComputerInformation::completeMacOsVersion(), requirement.toString())
        != QRXVersion::FirstIsLower;
}

bool NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(const QString &message)
{
    const QVariant requirement = marrowgateRequirement({QStringLiteral("VideoCardDetection")});
    if (!requirement.isValid())
        return true;
    const QString appName = AppInfo::applicationName();
    if (QRXVersion::compareVersionString(AppInfo::version(), requirement.toString()) == QRXVersion::FirstIsLower) {
        showUpdateDialogWithMessage(QStringLiteral("%1 %2").arg(
            message, MGLocalized("Newest %1 versions have a better detection of video card related informations. "
                                 "Update %1 to fix that.")
                         .arg(appName)));
        return false;
    }

    const QList<QRXVideoCard> cards = QRXVideoCardManager::videoCards();
    if (cards.size() == 1) {
        const QRXVideoCard &card = cards.first();
        const QVariant memory = card.memorySizeInMegabytes();
        const QString vendor = card.vendorID().toLower();
        // The display adapters of VirtualBox and VMware, which a virtual machine
        // gives without a driver and with little memory.
        if (!card.kextLoaded() && memory.isValid() && memory.toLongLong() <= 16
            && (vendor == QStringLiteral("0x80ee") || vendor == QStringLiteral("0x15ad"))) {
            QRXAlert::showAlertOfType(AlertTypeWarning,
                                      QStringLiteral("%1 %2").arg(message, MGLocalized("This is due to the fact that you "
                                                                                      "are using MG from a virtual machine.")));
            return true;
        }
    }

    const QString macModel = QRXComputerInformation::macModel();
    const QString question = SystemTexts::videoCardReportQuestion().arg(appName, macModel);
    if (QRXAlert::confirmationDialogWithTitle(MGLocalized("Help the Marrowgate"),
                                              QStringLiteral("%1 %2").arg(message, question))) {
        QStringList cardTexts;
        for (const QRXVideoCard &card : cards)
            cardTexts.append(videoCardReportLine(card));
        MailFormClient::sendMailWithPostValues(
            {{QStringLiteral("name"), QStringLiteral("Anonymous User")},
             {QStringLiteral("email"), ServiceSettings::noReplyMailAddress()},
             {QStringLiteral("subject"), QStringLiteral("Video card details")},
             {QStringLiteral("comment"), QStringList{QStringLiteral("MG version: %1").arg(AppInfo::version()),
                                                     QStringLiteral("Model: %1").arg(macModel.toHtmlEscaped()),
                                                     QStringLiteral("(\n%1\n)").arg(cardTexts.join(QStringLiteral(",\n")))}
                                             .join(QLatin1Char('\n'))}});
    }
    return true;
}
