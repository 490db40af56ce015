#include "library/NSAppData.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "platform/QRXJson.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXAttributedString.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXString.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace {

const QString kDescriptionFontSizeKey = QStringLiteral("Description Font Size");
const QString kLinkSuffix = QStringLiteral(" Link");
const QString kLocalSourceName = QStringLiteral("Local");

// A text is true when it begins with "Y", "T" or a number other than zero.
bool boolValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive) || text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            return true;
        return QRXString::integerValue(text) != 0;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble() != 0.0;
    return QRXJson::isNumber(value) && value.toLongLong() != 0;
}

// A quoted link ("'…'" or "\"…\""): the text inside, nothing when empty.
QString unquotedLink(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return {};
    const QString text = value.toString();
    return text.size() > 2 ? text.mid(1, text.size() - 2) : QString();
}

std::optional<QStringList> stringListValue(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return value.toStringList();
}

// One folder name of the entry's address on the catalogue server. The
// encoding keeps a "/" or "?" from naming another folder; a name that is
// only dots would still climb out of the folder, so it is no name.
std::optional<QString> addressPart(const QString &name)
{
    if (name == QStringLiteral(".") || name == QStringLiteral(".."))
        return std::nullopt;
    return QRXString::stringToWebStructure(name);
}

QVariantMap sourceRecord(const QString &name, const QString &url)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("url"), url}, {QStringLiteral("troubleshooting"), 0}};
}

QString fileNameWithoutExtension(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).completeBaseName();
}

// The icon the file manager shows for the bundle.
QImage workspaceIconForFile(const QString &path)
{
    const QImage custom = QRXFileManager::customIconForPath(path);
    return custom.isNull() ? NSImageOthers::applicationGenericIcon() : custom;
}

// "1h2m3s" (each part optional) in seconds; nothing for a time past what
// qint64 holds.
std::optional<qint64> secondsOfTimeText(QString text)
{
    qint64 seconds = 0;
    const struct
    {
        QChar unit;
        qint64 factor;
    } units[] = {{QLatin1Char('h'), 3600}, {QLatin1Char('m'), 60}, {QLatin1Char('s'), 1}};
    for (const auto &unit : units) {
        const qsizetype at = text.indexOf(unit.unit);
        if (at < 0)
            continue;
        const std::optional<qint64> count = QRXString::integerValueInRange(text.left(at));
        qint64 part = 0;
        if (!count || __builtin_mul_overflow(*count, unit.factor, &part) || __builtin_add_overflow(seconds, part, &seconds))
            return std::nullopt;
        text = text.mid(at + 1);
    }
    return seconds;
}

QString youTubePlayerURL(const QString &videoURL)
{
    const QString replaced = QString(videoURL).replace(QStringLiteral("watch?v="), QStringLiteral("embed/"));
    QString base = replaced.section(QLatin1Char('?'), 0, 0) + QStringLiteral("?version=3");
    const QString timeMarker = QStringLiteral("?t=");
    const qsizetype time = replaced.indexOf(timeMarker);
    if (time >= 0) {
        const QString text = replaced.mid(time + timeMarker.size()).section(QLatin1Char('&'), 0, 0);
        if (const std::optional<qint64> start = secondsOfTimeText(text))
            base = QStringLiteral("%1&start=%2").arg(base).arg(*start);
    }
    return base + QStringLiteral("&rel=0");
}

} // namespace

QVariantList NSAppData::sourcesListForSending(const QVariantList &sources)
{
    const QString flag = QStringLiteral("troubleshooting");
    QVariantList sent;
    for (const QVariant &source : sources) {
        QVariantMap record = source.toMap();
        const QVariant value = record.value(flag);
        // Read as the port page reads it: true, or a number other than zero.
        record[flag] = (value.toBool() || value.toLongLong() != 0) ? 1 : 0;
        sent << record;
    }
    return sent;
}

std::shared_ptr<NSAppData> NSAppData::initServerAppWithID(qint64 appID, const NSGoogleAnalytics &analytics)
{
    if (appID < 2)
        return nullptr;
    const std::optional<QVariantMap> dictionary = NSMarrowgateClient::completeDictionaryForAppID(appID, analytics);
    return dictionary ? initServerAppWithDictionary(appID, *dictionary) : nullptr;
}

std::shared_ptr<NSAppData> NSAppData::initServerAppWithDictionary(qint64 appID, const QVariantMap &dictionary)
{
    if (appID < 2)
        return nullptr;
    const QVariant path = dictionary.value(QStringLiteral("path"));
    if (path.typeId() != QMetaType::QString || path.toString().isEmpty())
        return nullptr;
    auto entry = std::make_shared<NSAppData>();
    entry->m_isValid = true;
    entry->m_isAppInTheServer = true;
    entry->m_appID = appID;
    entry->m_creator = dictionary.value(QStringLiteral("creator")).toString();
    entry->m_appName = dictionary.value(QStringLiteral("name")).toString();
    entry->m_country = dictionary.value(QStringLiteral("country")).toString();

    const std::optional<QString> creatorPart = addressPart(entry->m_creator);
    const std::optional<QString> pathPart = addressPart(path.toString());
    if (!creatorPart || !pathPart)
        return nullptr;
    entry->m_appPath = QStringLiteral("%1wsis/%2/%3/").arg(ServiceSettings::catalogueServerURL(), *creatorPart, *pathPart);

    // A dependency past what an id holds names no entry, and this one can't be shown right.
    const std::optional<qint64> dependency = integerOfCatalogueValue(dictionary.value(QStringLiteral("dependency")));
    if (!dependency || !std::in_range<qint32>(*dependency))
        return nullptr;
    entry->m_appDependencyID = static_cast<qint32>(*dependency);
    entry->m_isVIP = boolValue(dictionary.value(QStringLiteral("vip")));
    entry->m_isNative = boolValue(dictionary.value(QStringLiteral("native")));
    entry->m_isFree = boolValue(dictionary.value(QStringLiteral("free")));
    entry->m_appDescription = getRepairedDescription(dictionary.value(QStringLiteral("description")));
    entry->m_trailer = unquotedLink(dictionary.value(QStringLiteral("trailer")));
    entry->m_crossoverAlternative = unquotedLink(dictionary.value(QStringLiteral("crossover")));
    entry->m_sourcesList = dictionary.value(QStringLiteral("sources")).toList();
    entry->m_instructionsList = dictionary.value(QStringLiteral("instructions")).toMap();
    entry->m_genresList = stringListValue(dictionary.value(QStringLiteral("genres")));
    entry->setRatingsWithDictionary(dictionary.value(QStringLiteral("ratings")));
    return entry;
}

std::shared_ptr<NSAppData> NSAppData::initLocalAppWithPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return nullptr;
    auto entry = std::make_shared<NSAppData>();
    entry->m_isVIP = false;
    entry->m_isValid = true;
    entry->m_isAppInTheServer = false;
    entry->m_appID = 1;
    entry->m_appPath = path;
    entry->m_country = QStringLiteral("--");

    const std::unique_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(path);
    entry->m_isWineskinCustomEXE = port && port->isWineskinCustomEXE();
    entry->m_isBoxerWrapper = port && port->isBoxerWrapper();
    if (entry->m_isBoxerWrapper) {
        entry->m_isNative = false;
        entry->m_appName = fileNameWithoutExtension(path);
    } else {
        // A bundle with nothing of a wrapper in it is a program of this system.
        if (QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path)))
            entry->m_isNative = false;
        else
            entry->m_isNative = !entry->m_isWineskinCustomEXE;
        entry->m_appName = port ? port->plistObjectForKey(QStringLiteral("CFBundleName")).toString() : QString();
        if (entry->m_appName.isEmpty())
            entry->m_appName = fileNameWithoutExtension(path);
    }

    const QVariantMap description = NSWineskinPortData::descriptionOfPortAtPath(path);
    if (description.contains(QStringLiteral("Description")))
        entry->m_appDescription = getRepairedDescription(description.value(QStringLiteral("Description")));
    if (description.contains(QStringLiteral("Trailer")))
        entry->m_trailer = description.value(QStringLiteral("Trailer")).toString();
    if (description.contains(QStringLiteral("ID")))
        entry->m_appID = integerOfCatalogueValue(description.value(QStringLiteral("ID"))).value_or(entry->m_appID);

    if (description.contains(QStringLiteral("Source"))) {
        const QString source = description.value(QStringLiteral("Source")).toString();
        QString link = description.value(source + kLinkSuffix).toString();
        if (link.isNull())
            link = QStringLiteral("");
        entry->m_sourcesList = {sourceRecord(source, link)};
    } else {
        entry->m_sourcesList = {sourceRecord(kLocalSourceName, QStringLiteral(""))};
    }
    entry->m_genresList = stringListValue(description.value(QStringLiteral("Genres"))).value_or(QStringList{});
    return entry;
}

qint64 NSAppData::getIdentifierOfAppAtPath(const QString &path)
{
    const QVariantMap description = NSWineskinPortData::descriptionOfPortAtPath(path);
    // An id out of range is taken as none.
    return description.contains(QStringLiteral("ID")) ? integerOfCatalogueValue(description.value(QStringLiteral("ID"))).value_or(1) : 1;
}

std::optional<qint64> NSAppData::integerOfCatalogueValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return QRXString::integerValueInRange(value.toString());
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (!QRXJson::isNumber(value))
        return 0;
    return QRXJson::integerOfNumber<qint64>(value);
}

QString NSAppData::embedPlayerURLForVideoURL(const QString &videoURL)
{
    if (videoURL.isNull() || !NSWebUtilities::isWebAvailable())
        return {};
    QString address = videoURL;
    if (address.contains(QStringLiteral("youtube")))
        return youTubePlayerURL(address);
    if (address.contains(QStringLiteral("vimeo")))
        return address.replace(kVimeoPageHost + QLatin1Char('/'), kVimeoPlayerHost + QStringLiteral("/video/"));
    if (address.contains(QStringLiteral("yahoo")))
        return address.replace(QStringLiteral(".html"), QStringLiteral(".html?format=embed"));
    if (address.contains(QStringLiteral("dailymotion")))
        return address.replace(QStringLiteral("video"), QStringLiteral("embed/video")).section(QLatin1Char('_'), 0, 0);
    if (address.contains(QStringLiteral("vube"))) {
        const QString videoID = address.section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0);
        return kVubeEmbedPlayerAddress + videoID + QStringLiteral("?autoplay=false&fit=true");
    }
    return address;
}

QString NSAppData::getRepairedDescription(const QVariant &description)
{
    QRXAttributedString text = QRXAttributedString::initWithHTMLString(NSWineskinPortData::descriptionWithObject(description));
    text.setRegularFont(QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-Oblique"),
                        QStringLiteral("Helvetica-BoldOblique"), UserDefaults::doubleForKey(kDescriptionFontSizeKey, 0.0));
    text.setTextJustified();
    text.setFontColor(Qt::white);
    text.setBackgroundColor(Qt::transparent);
    return text.htmlString();
}

void NSAppData::setRatingsWithDictionary(const QVariant &ratings)
{
    const QVariantMap dictionary = ratings.toMap();
    const auto number = [&dictionary](const QString &family) {
        const QVariant value = dictionary.value(family);
        if (QRXJson::isNumber(value))
            return value;
        bool ok = false;
        const double parsed = value.typeId() == QMetaType::QString ? value.toString().toDouble(&ok) : 0.0;
        return ok ? QVariant(parsed) : QVariant(0);
    };
    QMutexLocker locker(&m_lazyMutex);
    m_atiAmdRankingIndicator = number(QStringLiteral("ATI/AMD"));
    m_intelHdRankingIndicator = number(QStringLiteral("Intel HD"));
    m_intelIrisRankingIndicator = number(QStringLiteral("Intel Iris"));
    m_nvidiaRankingIndicator = number(QStringLiteral("NVIDIA"));
}

void NSAppData::loadRankingIndicatorValues(const NSGoogleAnalytics &analytics)
{
    // Ids 0 and 1 name no catalogue entry: there is nothing to ask for.
    if (!hasValidAppID())
        return;
    if (!NSWebUtilities::isWebsiteAvailable(QUrl(ServiceSettings::catalogueServerURL()).host()))
        return;
    const std::optional<QVariantMap> ratings = NSMarrowgateClient::ratingsForAppID(m_appID, analytics);
    setRatingsWithDictionary(ratings ? QVariant(*ratings) : QVariant());
}

QVariant NSAppData::rankingIndicator(QVariant NSAppData::*indicator, const NSGoogleAnalytics &analytics)
{
    {
        QMutexLocker locker(&m_lazyMutex);
        if ((this->*indicator).isValid())
            return this->*indicator;
    }
    loadRankingIndicatorValues(analytics);
    QMutexLocker locker(&m_lazyMutex);
    return this->*indicator;
}

void NSAppData::setRankingIndicator(QVariant NSAppData::*indicator, const QVariant &value)
{
    QMutexLocker locker(&m_lazyMutex);
    this->*indicator = value;
}

QVariant NSAppData::atiAmdRankingIndicator(const NSGoogleAnalytics &analytics) { return rankingIndicator(&NSAppData::m_atiAmdRankingIndicator, analytics); }
QVariant NSAppData::nvidiaRankingIndicator(const NSGoogleAnalytics &analytics) { return rankingIndicator(&NSAppData::m_nvidiaRankingIndicator, analytics); }
QVariant NSAppData::intelIrisRankingIndicator(const NSGoogleAnalytics &analytics) { return rankingIndicator(&NSAppData::m_intelIrisRankingIndicator, analytics); }
QVariant NSAppData::intelHdRankingIndicator(const NSGoogleAnalytics &analytics) { return rankingIndicator(&NSAppData::m_intelHdRankingIndicator, analytics); }
void NSAppData::setAtiAmdRankingIndicator(const QVariant &value) { setRankingIndicator(&NSAppData::m_atiAmdRankingIndicator, value); }
void NSAppData::setNvidiaRankingIndicator(const QVariant &value) { setRankingIndicator(&NSAppData::m_nvidiaRankingIndicator, value); }
void NSAppData::setIntelIrisRankingIndicator(const QVariant &value) { setRankingIndicator(&NSAppData::m_intelIrisRankingIndicator, value); }
void NSAppData::setIntelHdRankingIndicator(const QVariant &value) { setRankingIndicator(&NSAppData::m_intelHdRankingIndicator, value); }

QImage NSAppData::appIcon(NSMarrowgateClient &catalogue)
{
    {
        QMutexLocker locker(&m_lazyMutex);
        if (!m_appIcon.isNull())
            return m_appIcon;
    }
    QImage icon;
    if (m_isAppInTheServer) {
        icon = catalogue.serverIconForAppWithID(QVariant(m_appID),
                                                m_appPath + QStringLiteral("Icon.png"));
    } else if (m_isBoxerWrapper) {
        m_isNative = false;
        icon = workspaceIconForFile(m_appPath);
    } else {
        icon = NSPortDataLoader::getIconImageAtPort(m_appPath);
    }
    setAppIcon(icon);
    return icon;
}

QImage NSAppData::loadedAppIcon() const
{
    QMutexLocker locker(&m_lazyMutex);
    return m_appIcon;
}

void NSAppData::setAppIcon(const QImage &icon)
{
    QMutexLocker locker(&m_lazyMutex);
    m_appIcon = icon;
}

QString NSAppData::trailerURL() const
{
    if (m_trailer.isEmpty() || !NSWebUtilities::isWebAvailable())
        return {};
    static const QString pictureExtensions[] = {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".bmp"),
                                                QStringLiteral(".gif")};
    for (const QString &extension : pictureExtensions) {
        if (m_trailer.endsWith(extension))
            return m_trailer;
    }
    return embedPlayerURLForVideoURL(m_trailer);
}

QVariantMap NSAppData::descriptionDictionary() const
{
    QVariantMap description{{QStringLiteral("Description"), m_appDescription.isNull() ? QString(QStringLiteral("")) : m_appDescription},
                            {QStringLiteral("ID"), m_appID}};
    if (!m_trailer.isNull())
        description.insert(QStringLiteral("Trailer"), m_trailer);
    if (m_genresList)
        description.insert(QStringLiteral("Genres"), *m_genresList);
    for (const QVariant &source : m_sourcesList) {
        const QVariantMap record = source.toMap();
        const QString name = record.value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            description.insert(name + kLinkSuffix, record.value(QStringLiteral("url")).toString());
    }
    return description;
}
