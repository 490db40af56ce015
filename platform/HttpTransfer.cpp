#include "platform/HttpTransfer.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/MainThreadCheck.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

constexpr long kMaximumRedirects = 5;

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A sink takes bytes in pieces this large: fewer calls and writes per file.
constexpr long kSinkBufferSize = 256 * 1024;
// The longest the loop sleeps between looks at the transfer when nothing wakes it.
constexpr int kLongestPollMs = 1000;

using Clock = std::chrono::steady_clock;

struct Transfer
{
    const HttpRequest *request = nullptr;
    CURL *curl = nullptr;
    QByteArray data;
    HttpResponseHead head;
    bool headKnown = false;
    bool stoppedByCaller = false;
    // When a byte last moved either way, for the idle limit.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;
    curl_off_t lastSent = 0;
};

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

HttpFailure failureOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK:
        return HttpFailure::None;
    case CURLE_OPERATION_TIMEDOUT:
        return HttpFailure::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
        return HttpFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpFailure::NotConnected;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return HttpFailure::UntrustedCertificate;
    default:
        return HttpFailure::Other;
    }
}

size_t writeBody(char *bytes, size_t size, size_t count, void *context)
{
    auto *transfer = static_cast<Transfer *>(context);
    const size_t length = size * count;
    const auto &sink = transfer->request->bodySink;
    if (!sink) {
        transfer->data.append(bytes, static_cast<qsizetype>(length));
        return length;
    }
    // Bodies of followed redirects never come here, so the first piece
    // belongs to the reply that ends the transfer.
    if (!transfer->headKnown) {
        long status = 0;
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        transfer->head = HttpResponseHead{static_cast<int>(status), announced < 0 ? -1 : static_cast<qint64>(announced)};
        transfer->headKnown = true;
    }
    if (length == 0 || !isSuccessStatus(transfer->head.status))
        return length;
    if (!sink(transfer->head, bytes, static_cast<qsizetype>(length))) {
        transfer->stoppedByCaller = true;
        return 0;
    }
    return length;
}

int reportProgress(void *context, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t sent)
{
    auto *transfer = static_cast<Transfer *>(context);
    if (received != transfer->lastReceived || sent != transfer->lastSent) {
        transfer->lastReceived = received;
        transfer->lastSent = sent;
        transfer->lastActivity = Clock::now();
    }
    if (transfer->request->progress && !transfer->request->progress(received, expected)) {
        transfer->stoppedByCaller = true;
        return 1;
    }
    return 0;
}

}

void HttpCancellation::cancel()
{
    m_cancelled = true;
    std::lock_guard lock(m_mutex);
    if (m_multi)
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
}

void HttpCancellation::attach(void *multi)
{
    std::lock_guard lock(m_mutex);
    m_multi = multi;
}

void HttpCancellation::detach()
{
    std::lock_guard lock(m_mutex);
    m_multi = nullptr;
}

// curl_easy_perform's own loop, with what it can't do: a cancellation from
// another thread wakes it at once, the request's tick runs on time while no
// byte moves, and the idle limit counts from the last byte that moved (curl's
// low-speed test averages over several seconds and would end late).
int HttpTransfer::run(void *handle, void *state, bool &cancelled)
{
    CURL *curl = static_cast<CURL *>(handle);
    Transfer &transfer = *static_cast<Transfer *>(state);
    const HttpRequest &request = *transfer.request;
    CURLM *multi = curl_multi_init();
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl_multi_add_handle(multi, curl);
    if (request.cancellation)
        request.cancellation->attach(multi);
    // A transfer of work the program's end tells to stop ends as one cancelled.
    DispatchQueue::setStopWaker([multi] { curl_multi_wakeup(multi); });

    const auto tickInterval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(request.tickIntervalSeconds > 0 ? request.tickIntervalSeconds : 1.0));
    Clock::time_point nextTick = Clock::now() + tickInterval;
    const auto idleLimit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(request.idleTimeoutSeconds));
    transfer.lastActivity = Clock::now();
    CURLcode code = CURLE_OK;
    int running = 1;
    for (;;) {
        if ((request.cancellation && request.cancellation->isCancelled()) || DispatchQueue::stopRequested()) {
            cancelled = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (CURLMsg *message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                    code = message->data.result;
            break;
        }
        const Clock::time_point now = Clock::now();
        if (request.idleTimeoutSeconds > 0 && now - transfer.lastActivity >= idleLimit) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        Clock::time_point wakeUp = now + std::chrono::milliseconds(kLongestPollMs);
        if (request.tick)
            wakeUp = std::min(wakeUp, nextTick);
        if (request.idleTimeoutSeconds > 0)
            wakeUp = std::min(wakeUp, transfer.lastActivity + idleLimit);
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wakeUp - now).count();
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::clamp<long long>(waitMs, 0, kLongestPollMs)), nullptr);
        if (request.tick && Clock::now() >= nextTick) {
            request.tick();
            // A late tick doesn't bring the next one forward.
            nextTick += tickInterval;
            if (nextTick <= Clock::now())
                nextTick = Clock::now() + tickInterval;
        }
    }

    if (request.cancellation)
        request.cancellation->detach();
    DispatchQueue::setStopWaker({});
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    return code;
}

HttpReply HttpTransfer::perform(const HttpRequest &request)
{
    MainThreadCheck::assertNotOnMainThread("HttpTransfer::perform");
    HttpReply reply;
    const QString scheme = request.url.scheme().toLower();
    if (!request.url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        reply.error = MGLocalized("The address \"%1\" isn't a web address.").arg(request.url.toString());
        return reply;
    }

    initialiseCurlOnce();
    CURL *curl = curl_easy_init();
    if (!curl) {
        reply.error = MGLocalized("The network library couldn't be started.");
        return reply;
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.curl = curl;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toEncoded();

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaximumRedirects);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutSeconds * 1000));
    if (request.acceptCompressed)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    if (request.ifModifiedSince.isValid()) {
        curl_easy_setopt(curl, CURLOPT_TIMECONDITION, static_cast<long>(CURL_TIMECOND_IFMODSINCE));
        curl_easy_setopt(curl, CURLOPT_TIMEVALUE_LARGE, static_cast<curl_off_t>(request.ifModifiedSince.toSecsSinceEpoch()));
    }
    if (request.bodySink)
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kSinkBufferSize);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, reportProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }

    curl_slist *headers = nullptr;
    for (const auto &[name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    if (headers)
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    bool cancelled = false;
    const CURLcode code = static_cast<CURLcode>(run(curl, &transfer, cancelled));
    long status = 0;
    long conditionUnmet = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_CONDITION_UNMET, &conditionUnmet);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    reply.status = static_cast<int>(status);
    reply.data = std::move(transfer.data);
    reply.transferCode = code;
    reply.failure = failureOf(code);
    reply.cancelled = cancelled || transfer.stoppedByCaller;
    // A server that ignores the condition and sends an older file counts as unchanged too.
    reply.notModified = request.ifModifiedSince.isValid() && code == CURLE_OK && (status == 304 || conditionUnmet != 0);
    if (code != CURLE_OK) {
        reply.timedOut = code == CURLE_OPERATION_TIMEDOUT;
        if (reply.cancelled)
            reply.error = MGLocalized("The transfer was cancelled.");
        else if (reply.timedOut)
            reply.error = MGLocalized("The request timed out.");
        else
            reply.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    } else if (status < 200 || status >= 300) {
        reply.error = MGLocalized("The server answered with status %1.").arg(status);
    }
    return reply;
}
