#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// What a transfer knows of the reply whose body is arriving.
struct HttpResponseHead
{
    int status = 0;
    qint64 contentLength = -1; // -1 when the reply announces none
};

// Ends a running transfer from any thread, at once: the transfer's thread is
// woken rather than left to notice on its next round.
class HttpCancellation
{
public:
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }

private:
    friend class HttpTransfer;
    void attach(void *multi);
    void detach();

    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    void *m_multi = nullptr;
};

struct HttpRequest
{
    QUrl url;
    // The limit on the whole transfer; 0 sets none.
    double timeoutSeconds = 10.0;
    // Gives up when nothing arrives for this long (connecting included); 0 sets none.
    double idleTimeoutSeconds = 0;
    QByteArray method = "GET";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Sent as the If-Modified-Since condition when valid.
    QDateTime ifModifiedSince;
    // Off for files whose announced length must be the length that arrives.
    bool acceptCompressed = true;
    // Off for requests that carry secrets: a redirect then comes back as its
    // own 3xx reply instead of taking the body to another address.
    bool followRedirects = true;
    // Told the bytes received and the bytes expected (0 when unknown); false stops the transfer.
    std::function<bool(qint64 received, qint64 expected)> progress;
    // When set, the body of a 2xx reply goes here as it arrives, on the
    // transfer's thread, instead of into the reply's data; false stops the
    // transfer. Bodies of other replies are dropped: they are error pages.
    std::function<bool(const HttpResponseHead &head, const char *bytes, qsizetype size)> bodySink;
    // Called on the transfer's thread every tickIntervalSeconds while it runs,
    // also while no byte moves.
    std::function<void()> tick;
    double tickIntervalSeconds = 1.0;
    std::shared_ptr<HttpCancellation> cancellation;
};

// Why a transfer failed, in the terms the program reports.
enum class HttpFailure { None, TimedOut, HostNotFound, NotConnected, UntrustedCertificate, Other };

struct HttpReply
{
    int status = 0;        // the HTTP status of the last response; 0 when none came
    QByteArray data;       // empty when a body sink took the body
    QString error;         // empty when the transfer itself went well
    int transferCode = 0;  // libcurl's result code
    bool timedOut = false;
    bool cancelled = false;   // by the cancellation or a callback's false
    bool notModified = false; // the If-Modified-Since condition held: nothing newer
    HttpFailure failure = HttpFailure::None; // of the transfer itself, not of the status

    // A reply counts when the transfer went well and its status is 2xx.
    bool succeeded() const { return error.isEmpty() && status >= 200 && status < 300; }
};

// One blocking HTTP(S) transfer on libcurl, run on the calling thread: TLS
// peers verified, redirects followed only to http and https, at most five of
// them. Safe on any thread.
class HttpTransfer
{
public:
    static HttpReply perform(const HttpRequest &request);

private:
    // Runs the prepared easy handle to its end; libcurl's types stay in the source.
    static int run(void *curl, void *transfer, bool &cancelled);
};
