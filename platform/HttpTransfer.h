#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

struct HttpRequest
{
    QUrl url;
    double timeoutSeconds = 10.0;
    QByteArray method = "GET";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Off for requests that carry secrets: a redirect then comes back as its
    // own 3xx reply instead of taking the body to another address.
    bool followRedirects = true;
    // Told the bytes received and the bytes expected (0 when unknown); false stops the transfer.
    std::function<bool(qint64 received, qint64 expected)> progress;
};

// Why a transfer failed, in the terms the program reports.
enum class HttpFailure { None, TimedOut, HostNotFound, NotConnected, UntrustedCertificate, Other };

struct HttpReply
{
    int status = 0;        // the HTTP status of the last response; 0 when none came
    QByteArray data;
    QString error;         // empty when the transfer itself went well
    int transferCode = 0;  // libcurl's result code
    bool timedOut = false;
    HttpFailure failure = HttpFailure::None; // of the transfer itself, not of the status

    // A reply counts when the transfer went well and its status is 2xx.
    bool succeeded() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// One blocking HTTP(S) transfer on libcurl: TLS peers verified, redirects
// followed only to http and https, at most five of them. Safe on any thread.
class HttpTransfer
{
public:
    static HttpReply perform(const HttpRequest &request);
};
