#pragma once

#include "platform/Result.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

// HTTP helpers for every network-facing part of the program. All block the
// calling thread; callers that must not block the interface use a queue.
class NSWebUtilities
{
public:
    // Whether the host name can be looked up; no request is sent. An empty
    // name counts as reachable, so the request that follows fails on its own.
    static bool isWebsiteAvailable(const QString &host);
    static bool isWebAvailable();
    // Answers reachability instead of the name look-up; tests set it.
    static void setHostResolver(std::function<bool(const QString &host)> resolver);

    // Keys and values percent-encoded as UTF-8, "key=value" joined by "&".
    static QString encodeToStringGetOrPostValues(const QVariantMap &values);

    // A form post with a cache-busting "random" field. The reply body for a
    // 2xx status (nothing when it isn't UTF-8); otherwise the transfer's error
    // text or "Received invalid status code: %d.". Posts that carry secrets
    // don't follow redirects: a redirect answers with its own status.
    // Anything but a 2xx body fails, with the error text as its message
    // (none for a body that isn't UTF-8).
    static Outcome<std::optional<QString>> launchURL(const QUrl &url, const QString &postString, double timeout,
                                                     bool followRedirects = true);
    static Outcome<std::optional<QString>> launchURL(const QUrl &url, const QVariantMap &postValues, double timeout,
                                                     bool followRedirects = true);

    // Whether credentials may be sent to the address: https anywhere, plain
    // http only to this machine (localhost or a loopback address).
    static bool isSecureForCredentials(const QUrl &url);

    // "Time left:" followed by the duration (" 1h 2m 5s"; " ∞" without speed).
    static QString timeNeededToDownload(qint64 bytes, qint64 speed);
    // A store link with its referral query; nothing for a missing or invalid link.
    static std::optional<QString> prepareUrl(const std::optional<QString> &link);
    // A black page that shows the message centred.
    static QString errorHTMLWithMessage(const QString &message);
};
