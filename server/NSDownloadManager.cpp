#include "server/NSDownloadManager.h"

#include "platform/HttpTransfer.h"
#include "platform/Localization.h"
#include "platform/MainThreadCheck.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXSizeFormatter.h"
#include "server/NSDownloadProgressReceiver.h"
#include "server/NSWebUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const char kPartSuffix[] = ".part";

// A link is usable only with a host and a path, as a file address needs both.
bool isValidLink(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() && !url.path().isEmpty();
}

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

}

// Marks one download (or one persistent series) in progress. A termination
// that came before it stays pending, so that a Cancel pressed just before a
// download starts still stops it; nested downloads, started by the questions
// of an outer one, share its termination.
class NSDownloadManager::DownloadScope
{
public:
    explicit DownloadScope(NSDownloadManager &manager)
        : m_manager(manager)
    {
        std::lock_guard lock(m_manager.m_stateMutex);
        ++m_manager.m_depth;
    }
    ~DownloadScope()
    {
        std::lock_guard lock(m_manager.m_stateMutex);
        --m_manager.m_depth;
    }
    DownloadScope(const DownloadScope &) = delete;
    DownloadScope &operator=(const DownloadScope &) = delete;

private:
    NSDownloadManager &m_manager;
};

NSDownloadManager::NSDownloadManager() = default;

NSDownloadManager::~NSDownloadManager() = default;

bool NSDownloadManager::downloadFile(const QUrl &url, const QString &to, bool inSilence, bool promptingErrors,
                                     int withDialogPriority)
{
    return downloadFile(url, to, inSilence, promptingErrors, QDateTime(), withDialogPriority);
}

bool NSDownloadManager::downloadFile(const QUrl &url, const QString &to, bool inSilence, bool promptingErrors,
                                     const QDateTime &ifModifiedSince, int withDialogPriority)
{
    // The transfer runs on this thread and its questions wait for the main one.
    MainThreadCheck::assertNotOnMainThread("NSDownloadManager::downloadFile");
    const DownloadScope scope(*this);
    {
        std::lock_guard lock(m_stateMutex);
        if (m_terminated)
            return false;
        m_isSilence = inSilence;
        m_promptingErrors = promptingErrors;
    }
    m_downloadPath = to;
    m_downloadDialogPriority = withDialogPriority;
    m_ifModifiedSince = ifModifiedSince;
    m_error.clear();

    if (shouldCancelDownloadOfFile(url, to, inSilence))
        return false;
    const bool download = shouldDownloadFile(url, to, inSilence);
    if (isTerminated())
        return false;
    if (!download)
        return true;

    if (!m_isSilence) {
        showIndeterminate(false);
        showValue(0);
    }
    m_percentage = 0;
    m_fullSize = 0;
    m_downloadedAtSecond = 0;
    m_receivedBytes = 0;
    m_downloadStartMoment = std::chrono::steady_clock::now();
    m_connectionDidFinishLoading = false;

    transfer(url, to);
    finishDownload();
    return saveDownloadedFile(url, to);
}

bool NSDownloadManager::downloadFile(const QString &url, const QString &withPersistenceTo, bool inSilence,
                                     int withDialogPriority, const IntegrityTest &checkingIntegrityWith)
{
    return downloadFile(url, withPersistenceTo, inSilence, withDialogPriority, 1, checkingIntegrityWith);
}

bool NSDownloadManager::downloadFile(const QString &url, const QString &to, bool inSilence, int withDialogPriority,
                                     int tryNumber, const IntegrityTest &checkingIntegrityWith)
{
    const DownloadScope scope(*this);
    for (int attempt = tryNumber; attempt <= PersistentAttempts; ++attempt) {
        if (isTerminated())
            return false;
        if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(to);
        }
        downloadFile(QUrl(url), to, inSilence, false, withDialogPriority);
        if (QRXFileManager::regularFileExistsAtPath(to)) {
            if (checkingIntegrityWith && checkingIntegrityWith(to))
                return true;
            // A rejected file never stays where someone could take it for the real one.
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(to);
        }
    }
    return false;
}

void NSDownloadManager::terminateDownload()
{
    std::lock_guard lock(m_stateMutex);
    m_isSilence = true;
    m_promptingErrors = false;
    m_terminated = true;
    if (m_cancellation)
        m_cancellation->cancel();
    m_connectionDidFinishLoading = true;
}

void NSDownloadManager::clearTermination()
{
    std::lock_guard lock(m_stateMutex);
    m_terminated = false;
}

bool NSDownloadManager::isTerminated() const
{
    std::lock_guard lock(m_stateMutex);
    return m_terminated;
}

QString NSDownloadManager::fileName() const
{
    return QFileInfo(m_downloadPath).fileName();
}

bool NSDownloadManager::shouldCancelDownloadOfFile(const QUrl &url, const QString &to, bool inSilence)
{
    Q_UNUSED(inSilence);
    if (isValidLink(url) || QRXFileManager::regularFileExistsAtPath(to))
        return false;
    if (m_promptingErrors)
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The download link of %1 seems to be invalid.").arg(fileName()));
    return true;
}

bool NSDownloadManager::shouldDownloadFile(const QUrl &url, const QString &to, bool inSilence)
{
    Q_UNUSED(inSilence);
    if (!isValidLink(url)) {
        // The cancel test let it through, so a file is there.
        if (!m_promptingErrors)
            return false;
        return !QRXAlert::showBooleanAlertOfType(AlertTypeWarning,
            MGLocalized("The link seems to be invalid, but there is already a file called \"%1\" in the specified folder. "
                        "Do you want to use it instead?").arg(fileName()), true);
    }
    if (!QRXFileManager::regularFileExistsAtPath(to))
        return true;
    if (!m_promptingErrors) {
        // A conditional request needs the file it asks about: it stays until a newer one replaces it.
        if (m_ifModifiedSince.isValid())
            return true;
        QFile::remove(to);
        return !QRXFileManager::regularFileExistsAtPath(to);
    }
    while (QRXFileManager::regularFileExistsAtPath(to)) {
        if (isTerminated())
            return false;
        if (QRXAlert::showBooleanAlertOfType(AlertTypeWarning,
                MGLocalized("There is already a file called \"%1\" in the specified folder. Do you want to use it instead?").arg(fileName()), true))
            return false;
        if (QRXAlert::showBooleanAlertOfType(AlertTypeWarning, MGLocalized("Do you want to override it?"), false))
            QFile::remove(to);
        else
            QRXAlert::showAlertOfType(AlertTypeWarning, MGLocalized("Move that file to a different folder and then press Ok."));
    }
    return true;
}

void NSDownloadManager::transfer(const QUrl &url, const QString &to)
{
    m_partPath = to + QLatin1String(kPartSuffix);
    m_replyStatus = 0;
    m_notModified = false;
    m_writeFailed = false;

    // Where the file can't be kept, nothing is fetched.
    QFile part(m_partPath);
    if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !part.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_writeFailed = true;
        return;
    }

    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 0; // a large file may take hours; a stalled one fails by the idle limit
    request.idleTimeoutSeconds = m_timeoutInterval;
    request.ifModifiedSince = m_ifModifiedSince;
    request.acceptCompressed = false; // the announced length must be the length that arrives
    request.bodySink = [this, &part](const HttpResponseHead &head, const char *bytes, qsizetype size) {
        return receiveData(part, head.contentLength, bytes, size);
    };
    if (!m_isSilence)
        request.tick = [this] { timerFireMethod(); };
    {
        std::lock_guard lock(m_stateMutex);
        if (m_terminated)
            return;
        m_cancellation = std::make_shared<HttpCancellation>();
        request.cancellation = m_cancellation;
    }

    const HttpReply reply = HttpTransfer::perform(request);

    {
        std::lock_guard lock(m_stateMutex);
        m_cancellation.reset();
    }
    part.close();
    m_replyStatus = reply.status;
    m_notModified = reply.notModified;
    // Only a failure of the transfer itself; a status that isn't 2xx is judged apart.
    if (reply.transferCode != 0 && !m_writeFailed)
        m_error = reply.error;
    if (m_writeFailed)
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("An unknown error happened during the download."));
}

bool NSDownloadManager::receiveData(QFile &part, qint64 announcedLength, const char *bytes, qsizetype size)
{
    if (m_receivedBytes == 0)
        m_fullSize = announcedLength;
    if (part.write(bytes, size) != size) {
        m_writeFailed = true;
        return false;
    }
    m_receivedBytes += size;
    if (m_isSilence)
        return true;
    m_downloadedAtSecond += size;
    if (!invalidFullSize()) {
        const qint64 value = m_receivedBytes * 1000 / m_fullSize;
        if (value != m_percentage) {
            m_percentage = value;
            showValue(static_cast<int>(value));
        }
    }
    return true;
}

void NSDownloadManager::finishDownload()
{
    m_connectionDidFinishLoading = true;
    if (!m_isSilence) {
        showIndeterminate(true);
        showSubtitle(QStringLiteral(""));
    }
}

void NSDownloadManager::timerFireMethod()
{
    if (!m_isSilence)
        updateUI();
    m_downloadedAtSecond = 0;
}

void NSDownloadManager::updateUI()
{
    const QString received = QRXSizeFormatter::humanReadableSizeForBytes(m_receivedBytes, false);
    const QString speed = QRXSizeFormatter::humanReadableSizeForBytes(m_downloadedAtSecond, false);
    if (invalidFullSize()) {
        showSubtitle(MGLocalized("%1 (%2/s)").arg(received, speed));
        return;
    }
    if (m_receivedBytes == m_fullSize)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_downloadStartMoment).count();
    // The text in parentheses is the last second's rate; the time left uses the average since the start.
    const qint64 average = elapsed > 0 ? static_cast<qint64>(m_receivedBytes / elapsed) : 0;
    const QString timeLeft = NSWebUtilities::timeNeededToDownload(m_fullSize - m_receivedBytes, average);
    showSubtitle(MGLocalized("%1 of %2 (%3/s) - %4")
                     .arg(received, QRXSizeFormatter::humanReadableSizeForBytes(m_fullSize, false), speed, timeLeft));
}

bool NSDownloadManager::saveDownloadedFile(const QUrl &url, const QString &atPath)
{
    const bool silent = m_isSilence;
    const bool prompting = m_promptingErrors;
    const int priority = m_downloadDialogPriority;
    const QDateTime since = m_ifModifiedSince;

    if (isTerminated() || m_writeFailed) {
        discardPartFile();
        return false;
    }
    if (m_notModified) {
        // Nothing newer: whatever stands at the destination is still current.
        discardPartFile();
        return QRXFileManager::regularFileExistsAtPath(atPath);
    }
    // The body of any other status is an error page and was never written.
    const qint64 received = isSuccessStatus(m_replyStatus) ? m_receivedBytes : 0;
    const bool truncated = !invalidFullSize() && received < m_fullSize;
    const QString name = fileName();

    if (prompting) {
        if (received == 0) {
            discardPartFile();
            if (!QRXAlert::showBooleanAlertOfType(AlertTypeError,
                    MGLocalized("The %1 file isn't available. Do you want to inform an updated link?").arg(name), true))
                return false;
            const QString link = QRXAlert::inputDialogWithTitle(MGLocalized("%1 URL").arg(name), MGLocalized("Inform the updated link:"), QStringLiteral(""));
            if (isTerminated())
                return false;
            return downloadFile(QUrl(link), atPath, silent, prompting, QDateTime(), priority);
        }
        if (truncated || !m_error.isEmpty()) {
            if (!QRXAlert::showBooleanAlertOfType(AlertTypeError,
                    MGLocalized("The download of %1 seems to have been corrupted. %2 Do you want save that file anyway?").arg(name, m_error), true)) {
                discardPartFile();
                if (isTerminated())
                    return false;
                return downloadFile(url, atPath, silent, prompting, since, priority);
            }
        }
    } else if (received == 0 || truncated || !m_error.isEmpty()) {
        discardPartFile();
        return false;
    }

    if (isTerminated()) {
        discardPartFile();
        return false;
    }
    return moveIntoPlace(atPath);
}

bool NSDownloadManager::moveIntoPlace(const QString &path)
{
    // One rename replaces whatever file was there, so no moment shows half a file.
    if (std::rename(QFile::encodeName(m_partPath).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    discardPartFile();
    return false;
}

void NSDownloadManager::discardPartFile()
{
    if (!m_partPath.isEmpty())
        QFile::remove(m_partPath);
}

void NSDownloadManager::showIndeterminate(bool indeterminate)
{
    if (NSDownloadProgressReceiver *window = installerWindow())
        window->setActionProgressIndicatorIndeterminate(indeterminate);
}

void NSDownloadManager::showValue(int thousandths)
{
    if (NSDownloadProgressReceiver *window = installerWindow())
        window->setActionProgressIndicatorValue(thousandths);
}

void NSDownloadManager::showSubtitle(const QString &subtitle)
{
    if (NSDownloadProgressReceiver *window = installerWindow())
        window->setActionProgressIndicatorSubtitle(subtitle);
}
