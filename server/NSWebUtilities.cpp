#include "server/NSWebUtilities.h"

#include "platform/AddressSecurity.h"
#include "platform/HttpTransfer.h"
#include "platform/Localization.h"
#include "platform/RegisteredHook.h"
#include "platform/ServiceSettings.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>

#include <netdb.h>
#include <sys/socket.h>

namespace {

RegisteredHook<bool(const QString &host)> hostResolver{"NSWebUtilities::setHostResolver"};

bool lookUp(const QString &host)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int result = ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    return result == 0;
}

bool wholeMatch(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

QString storePattern(const QString &host, const QString &tail)
{
    return QStringLiteral("https?:\\/\\/(www\\.)?") + QRegularExpression::escape(host) + tail;
}

}

bool NSWebUtilities::isWebsiteAvailable(const QString &host)
{
    if (host.isEmpty())
        return true;
    const auto resolver = hostResolver.get();
    return resolver ? (*resolver)(host) : lookUp(host);
}

bool NSWebUtilities::isWebAvailable()
{
    return isWebsiteAvailable(ServiceSettings::webTestHost());
}

void NSWebUtilities::setHostResolver(std::function<bool(const QString &)> resolver)
{
    hostResolver.set(std::move(resolver));
}

QString NSWebUtilities::encodeToStringGetOrPostValues(const QVariantMap &values)
{
    QStringList pairs;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        pairs.append(QString::fromLatin1(QUrl::toPercentEncoding(it.key())) + QLatin1Char('=')
                     + QString::fromLatin1(QUrl::toPercentEncoding(it.value().toString())));
    }
    return pairs.join(QLatin1Char('&'));
}

Outcome<std::optional<QString>> NSWebUtilities::launchURL(const QUrl &url, const QString &postString, double timeout,
                                                          bool followRedirects)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    HttpRequest request;
    request.url = QUrl(address + (address.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?"))
                       + QStringLiteral("random=") + QString::number(QRandomGenerator::global()->generate()));
    request.method = "POST";
    // UTF-8 keeps every character of the form (a password with accents arrives intact).
    request.body = postString.toUtf8();
    request.timeoutSeconds = timeout;
    request.followRedirects = followRedirects;
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
    request.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-cache")));

    const HttpReply reply = HttpTransfer::perform(request);
    if (reply.succeeded()) {
        // Stateless: bytes cut off at the end count as an error, not as pending.
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(reply.data);
        if (decoder.hasError())
            return {std::nullopt, Failure(QString())};
        return std::optional<QString>(text);
    }
    // The error text is the reply too: callers read it as they read a body.
    const QString error = reply.transferCode != 0 || reply.status == 0
        ? reply.error
        : MGLocalized("Received invalid status code: %1.").arg(reply.status);
    return {error, Failure(error)};
}

Outcome<std::optional<QString>> NSWebUtilities::launchURL(const QUrl &url, const QVariantMap &postValues, double timeout,
                                                          bool followRedirects)
{
    return launchURL(url, encodeToStringGetOrPostValues(postValues), timeout, followRedirects);
}

bool NSWebUtilities::isSecureForCredentials(const QUrl &url)
{
    return AddressSecurity::isEncryptedOrFromThisMachine(url);
}

QString NSWebUtilities::timeNeededToDownload(qint64 bytes, qint64 speed)
{
    QString duration;
    if (speed <= 0) {
        duration = QStringLiteral(" \u221E");
    } else {
        const qint64 s = bytes / speed;
        if (s >= 0) {
            if (s >= 86400)
                duration += QStringLiteral(" %1d").arg(s / 86400);
            if (s >= 3600 && (s / 3600) % 24 != 0)
                duration += QStringLiteral(" %1h").arg((s / 3600) % 24);
            if (s >= 60 && (s / 60) % 60 != 0)
                duration += QStringLiteral(" %1m").arg((s / 60) % 60);
            if (s % 60 != 0 || s == 0)
                duration += QStringLiteral(" %1s").arg(s % 60);
        }
    }
    return MGLocalized("Time left:%1").arg(duration);
}

std::optional<QString> NSWebUtilities::prepareUrl(const std::optional<QString> &givenLink)
{
    if (!givenLink)
        return std::nullopt;
    QString link = QString(*givenLink).remove(QLatin1Char('\n'));
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return std::nullopt;

    QString base = link.section(QLatin1Char('?'), 0, 0);
    const QList<ServiceSettings::StoreReferral> rows = ServiceSettings::storeReferralTable();
    for (qsizetype i = 0; i < std::min<qsizetype>(2, rows.size()); ++i) {
        if (!rows[i].host.isEmpty() && wholeMatch(storePattern(rows[i].host, QStringLiteral("\\/.*")), base))
            return base + rows[i].referral;
    }
    if (rows.size() >= 4 && !rows[3].host.isEmpty()
        && wholeMatch(storePattern(rows[3].host, QStringLiteral("\\/links\\/[0-9]+\\/type\\/dlg\\/.*")), base)) {
        const QString marker = QStringLiteral("/type/dlg/");
        link = link.mid(link.indexOf(marker) + marker.size());
        base = base.mid(base.indexOf(marker) + marker.size());
    }
    if (rows.size() >= 3 && !rows[2].host.isEmpty() && wholeMatch(storePattern(rows[2].host, QStringLiteral("\\/.*")), base))
        return base + rows[2].referral;
    return link;
}

QString NSWebUtilities::errorHTMLWithMessage(const QString &message)
{
    // The message is text, not markup: whatever a server put in it stays text.
    return QStringLiteral(
        "<html><head></head>"
        "<body bgcolor=\"black\" style=\"height:100%; width:100%; margin:0; padding:0;\" oncontextmenu=\"return false;\">"
        "<div style=\"position:absolute; left:50%; top:50%; transform:translate(-50%,-50%); "
        "-webkit-transform:translate(-50%,-50%); -moz-transform:translate(-50%,-50%); -ms-transform:translate(-50%,-50%); "
        "-o-transform:translate(-50%,-50%); "
        "-webkit-touch-callout: none; -webkit-user-select: none; -khtml-user-select: none; -moz-user-select: none; "
        "-ms-user-select: none; user-select: none; "
        "color:#FFFFFF; font-family: 'Helvetica Neue', Helvetica;\">%1</div>"
        "</body></html>").arg(message.toHtmlEscaped());
}
