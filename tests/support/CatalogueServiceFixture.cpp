#include "tests/support/CatalogueServiceFixture.h"

#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include <QBuffer>
#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QMap>
#include <QUrl>

#include <mutex>

struct CatalogueServiceFixture::State
{
    std::mutex mutex;
    std::optional<QByteArray> entries;
    std::optional<QByteArray> genres;
    QMap<qint64, QVariantMap> descriptions;
    QMap<qint64, QVariantMap> briefDescriptions;
    QMap<qint64, QVariantMap> ratings;
    QMap<QString, QVariantList> rankings;
    QMap<qint64, QByteArray> portFiles;
    QMap<QString, QByteArray> icons; // by decoded path
    QMap<QByteArray, FixtureHttpServer::Reply> rawReplies;
    std::optional<QByteArray> requirements;
    QByteArray mailFailurePage;
    QMap<QString, QString> voters;

    std::optional<FixtureHttpServer::Reply> replyFor(const FixtureHttpServer::Request &request);
};

namespace {

QByteArray json(const QVariant &value)
{
    return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact);
}

FixtureHttpServer::Reply jsonReply(const QByteArray &body)
{
    FixtureHttpServer::Reply reply = FixtureHttpServer::Reply::text(body);
    reply.contentType = "application/json";
    return reply;
}

FixtureHttpServer::Reply htmlReply(const QByteArray &body)
{
    FixtureHttpServer::Reply reply = FixtureHttpServer::Reply::text(body);
    reply.contentType = "text/html; charset=UTF-8";
    return reply;
}

FixtureHttpServer::Reply notSet()
{
    return FixtureHttpServer::Reply::text("not set", 404);
}

// The id field of a query as the service reads it; 0 when it isn't a number.
qint64 idField(const QMap<QString, QString> &fields, const QString &name)
{
    return fields.value(name).toLongLong();
}

QString iconPath(const QString &creator, const QString &path)
{
    return QStringLiteral("/wsis/%1/%2/Icon.png").arg(creator, path);
}

} // namespace

std::optional<FixtureHttpServer::Reply> CatalogueServiceFixture::State::replyFor(const FixtureHttpServer::Request &request)
{
    std::lock_guard lock(mutex);
    if (const auto raw = rawReplies.constFind(request.path); raw != rawReplies.cend())
        return *raw;
    const QMap<QString, QString> fields = FixtureHttpServer::formFields(request.query);
    const QByteArray &path = request.path;
    if (path == kListPath)
        return entries ? jsonReply(*entries) : notSet();
    if (path == kGenresPath)
        return genres ? jsonReply(*genres) : notSet();
    if (path == kDescriptionPath) {
        const qint64 id = idField(fields, QStringLiteral("id"));
        if (!descriptions.contains(id))
            return notSet();
        const bool brief = fields.value(QStringLiteral("brief")) == QStringLiteral("true");
        return jsonReply(json(brief && briefDescriptions.contains(id) ? briefDescriptions.value(id) : descriptions.value(id)));
    }
    if (path == kRatingPath) {
        const qint64 id = idField(fields, QStringLiteral("game"));
        if (ratings.contains(id))
            return jsonReply(json(ratings.value(id)));
        const QVariant described = descriptions.value(id).value(QStringLiteral("ratings"));
        return described.isValid() ? jsonReply(json(described)) : notSet();
    }
    if (path == kRankingPath) {
        const QString type = fields.value(QStringLiteral("type"));
        if (!rankings.contains(type))
            return notSet();
        const int count = qMax(0, fields.value(QStringLiteral("num")).toInt());
        return jsonReply(json(rankings.value(type).mid(0, count)));
    }
    // Unset, it stays with the server's own scripted replies.
    if (path == kRequirementsPath && requirements)
        return jsonReply(*requirements);
    if (path == kMailFormPath) {
        if (!mailFailurePage.isEmpty())
            return htmlReply(mailFailurePage);
        if (request.method != "POST")
            return htmlReply(mailFormErrorPage(QStringLiteral("The form must be posted.")));
        const QMap<QString, QString> posted = FixtureHttpServer::formFields(request.body);
        for (const char *field : {"name", "email", "subject", "comment"})
            if (posted.value(QLatin1String(field)).isEmpty())
                return htmlReply(mailFormErrorPage(QStringLiteral("The field \"%1\" is missing.").arg(QLatin1String(field))));
        return htmlReply(kMailFormSuccess);
    }
    if (path == kRateAppPath) {
        if (request.method != "POST")
            return FixtureHttpServer::Reply::text(kVoteInvalid);
        const QMap<QString, QString> posted = FixtureHttpServer::formFields(request.body);
        const auto voter = voters.constFind(posted.value(QStringLiteral("user")));
        if (voter == voters.cend() || *voter != posted.value(QStringLiteral("password")))
            return FixtureHttpServer::Reply::text(kVoteWrongAccount);
        const int rate = fields.value(QStringLiteral("app_rate")).toInt();
        if (idField(fields, QStringLiteral("app_id")) <= 1 || rate < 1 || rate > 5
            || fields.value(QStringLiteral("vc_type")).isEmpty() || fields.value(QStringLiteral("vc_device_id")).isEmpty()
            || fields.value(QStringLiteral("vc_vendor_id")).isEmpty())
            return FixtureHttpServer::Reply::text(kVoteInvalid);
        return FixtureHttpServer::Reply::text(kVoteSuccess);
    }
    if (path == kDownloadPath) {
        const qint64 id = idField(fields, QStringLiteral("id"));
        return portFiles.contains(id) ? FixtureHttpServer::Reply::text(portFiles.value(id)) : notSet();
    }
    const QString decoded = QUrl::fromPercentEncoding(path);
    if (decoded.startsWith(QStringLiteral("/wsis/"))) {
        const auto icon = icons.constFind(decoded);
        if (icon == icons.cend())
            return notSet();
        FixtureHttpServer::Reply reply;
        reply.body = *icon;
        reply.contentType = "image/png";
        return reply;
    }
    return std::nullopt;
}

CatalogueServiceFixture::CatalogueServiceFixture(FixtureHttpServer &server)
    : m_server(server)
    , m_state(std::make_shared<State>())
{
    m_server.setHandler([state = m_state](const FixtureHttpServer::Request &request) { return state->replyFor(request); });
    UserDefaults::setObject(m_server.baseUrl() + QLatin1Char('/'), ServiceSettings::kCatalogueServerURL);
}

CatalogueServiceFixture::~CatalogueServiceFixture()
{
    m_server.setHandler({});
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    UserDefaults::removeObjectForKey(ServiceSettings::kWinetricksScriptURL);
}

QByteArray CatalogueServiceFixture::debianWinetricksScript()
{
    QFile file(QStringLiteral("/usr/bin/winetricks"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CatalogueServiceFixture::setWinetricksScript(const QByteArray &script)
{
    setRawReply(kWinetricksPath, FixtureHttpServer::Reply::text(script));
    setRawReply(kWinetricksMirrorPath, FixtureHttpServer::Reply::text(script));
    UserDefaults::setObject(m_server.baseUrl() + QLatin1String(kWinetricksPath), ServiceSettings::kWinetricksScriptURL);
}

QVariantMap CatalogueServiceFixture::listEntry(qint64 id, const QString &name, const QString &creator, const QString &path)
{
    const QString date = QDate(2020, 1, 1).addDays(id % 1000).toString(QStringLiteral("dd/MM/yyyy"));
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("creator"), creator},
            {QStringLiteral("path"), path.isEmpty() ? QStringLiteral("game-%1").arg(id) : path},
            {QStringLiteral("created"), date},
            {QStringLiteral("updated"), date},
            {QStringLiteral("free"), id % 2 == 0},
            {QStringLiteral("vip"), id % 5 == 0},
            {QStringLiteral("dependency"), 0},
            {QStringLiteral("native"), false}};
}

QVariantList CatalogueServiceFixture::generatedEntries(int count, qint64 firstID)
{
    QVariantList entries;
    entries.reserve(count);
    // Highest id first. The numbers in the names have one width, so that
    // sorted by name in any order of reading the entries come out in the
    // order of their ids.
    const qint64 lastID = firstID + count - 1;
    const int width = int(QString::number(lastID).size());
    for (qint64 id = lastID; id >= firstID; --id) {
        QVariantMap entry = listEntry(id, QStringLiteral("Game %1").arg(id, width, 10, QLatin1Char('0')));
        // Every seventh entry goes into the port of the one before it.
        if (id % 7 == 0 && id > firstID)
            entry.insert(QStringLiteral("dependency"), id - 1);
        entries.append(entry);
    }
    return entries;
}

QByteArray CatalogueServiceFixture::iconPng(const QColor &color, int size, int transparentRow)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    if (transparentRow >= 0 && transparentRow < size) {
        for (int x = 0; x < size; ++x)
            image.setPixel(x, transparentRow, qRgba(0, 0, 0, 0));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void CatalogueServiceFixture::setEntries(const QVariantList &entries)
{
    const QByteArray body = json(entries);
    std::lock_guard lock(m_state->mutex);
    m_state->entries = body;
}

void CatalogueServiceFixture::setGenres(const QVariantMap &genres)
{
    const QByteArray body = json(genres);
    std::lock_guard lock(m_state->mutex);
    m_state->genres = body;
}

void CatalogueServiceFixture::setDescription(qint64 id, const QVariantMap &record, const QVariantMap &brief)
{
    std::lock_guard lock(m_state->mutex);
    m_state->descriptions.insert(id, record);
    if (brief.isEmpty())
        m_state->briefDescriptions.remove(id);
    else
        m_state->briefDescriptions.insert(id, brief);
}

void CatalogueServiceFixture::setRatings(qint64 id, const QVariantMap &ratings)
{
    std::lock_guard lock(m_state->mutex);
    m_state->ratings.insert(id, ratings);
}

void CatalogueServiceFixture::setRanking(const QString &type, const QVariantList &entries)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rankings.insert(type, entries);
}

void CatalogueServiceFixture::setPortFile(qint64 id, const QByteArray &bytes)
{
    std::lock_guard lock(m_state->mutex);
    m_state->portFiles.insert(id, bytes);
}

void CatalogueServiceFixture::setIcon(const QString &creator, const QString &path, const QByteArray &png)
{
    std::lock_guard lock(m_state->mutex);
    m_state->icons.insert(iconPath(creator, path), png);
}

QByteArray CatalogueServiceFixture::mailFormErrorPage(const QString &reason)
{
    return "<!DOCTYPE html>\n<html><head><title>Mail error</title><style>p { color: red; }</style></head>\n"
           "<body><h1>The message was not sent</h1><p>"
        + reason.toHtmlEscaped().toUtf8() + "</p></body></html>\n";
}

void CatalogueServiceFixture::setRequirements(const QVariantMap &document)
{
    const QByteArray body = json(document);
    std::lock_guard lock(m_state->mutex);
    m_state->requirements = body;
}

void CatalogueServiceFixture::setMailFormFailurePage(const QByteArray &page)
{
    std::lock_guard lock(m_state->mutex);
    m_state->mailFailurePage = page;
}

QList<QMap<QString, QString>> CatalogueServiceFixture::mailFormPosts() const
{
    QList<QMap<QString, QString>> posts;
    for (const FixtureHttpServer::Request &request : m_server.requestsTo(kMailFormPath))
        if (request.method == "POST")
            posts.append(FixtureHttpServer::formFields(request.body));
    return posts;
}

void CatalogueServiceFixture::addVoter(const QString &user, const QString &password)
{
    std::lock_guard lock(m_state->mutex);
    m_state->voters.insert(user, password);
}

QList<FixtureHttpServer::Request> CatalogueServiceFixture::voteRequests() const
{
    return m_server.requestsTo(kRateAppPath);
}

void CatalogueServiceFixture::setRawReply(const QByteArray &path, const FixtureHttpServer::Reply &reply)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rawReplies.insert(path, reply);
}

void CatalogueServiceFixture::removeRawReply(const QByteArray &path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->rawReplies.remove(path);
}

QString CatalogueServiceFixture::iconAddress(const QString &creator, const QString &path) const
{
    return m_server.baseUrl() + QStringLiteral("/wsis/") + QString::fromLatin1(QUrl::toPercentEncoding(creator)) + QLatin1Char('/')
        + QString::fromLatin1(QUrl::toPercentEncoding(path)) + QStringLiteral("/Icon.png");
}
