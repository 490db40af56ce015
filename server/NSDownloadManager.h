#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class HttpCancellation;
class QFile;
class NSDownloadProgressReceiver;

// Downloads one file from a web address to a path while the calling thread
// waits. The transfer runs on the calling thread's own event loop (libcurl's),
// so a download must never be started on the main thread: the questions it
// asks are shown there. Progress in thousandths and a text refreshed every
// second go to the installer window when one is set.
//
// The body is streamed into "<destination>.part" and renamed into place only
// when it is complete and accepted, so a destination never holds half a file,
// and a reply that is not 2xx is a failed download whose body (an error page)
// is never written. A rejected file is deleted, never left for a later
// question to accept.
//
// One object runs one download at a time; its owners serialise their
// downloads. terminateDownload() may come from any thread.
class NSDownloadManager
{
public:
    using IntegrityTest = std::function<bool(const QString &path)>;

    // A transfer that moves no byte for this long fails.
    static constexpr double DefaultTimeoutInterval = 120.0;
    // A persistent download gives up after this many rejected files.
    static constexpr int PersistentAttempts = 4;

    NSDownloadManager();
    virtual ~NSDownloadManager();
    NSDownloadManager(const NSDownloadManager &) = delete;
    NSDownloadManager &operator=(const NSDownloadManager &) = delete;

    // True when the destination holds a file: downloaded now, or one that was
    // already there and is kept. With a date the request is conditional: a
    // file already at the destination is not deleted first (when prompting,
    // the user is asked about it as usual) but stays until a newer one
    // replaces it, and "not modified" keeps it (true when there is one).
    bool downloadFile(const QUrl &url, const QString &to, bool inSilence, bool promptingErrors,
                      const QDateTime &ifModifiedSince, int withDialogPriority);
    bool downloadFile(const QUrl &url, const QString &to, bool inSilence, bool promptingErrors, int withDialogPriority);

    // Downloads again, without questions, until the integrity test accepts
    // the file, at most PersistentAttempts times.
    bool downloadFile(const QString &url, const QString &withPersistenceTo, bool inSilence, int withDialogPriority,
                      const IntegrityTest &checkingIntegrityWith);
    // The same from the given attempt on (1 is the first).
    bool downloadFile(const QString &url, const QString &to, bool inSilence, int withDialogPriority, int tryNumber,
                      const IntegrityTest &checkingIntegrityWith);

    // Ends the running download at once; it then answers false without a
    // question. Any thread. Between downloads it marks the object finished,
    // silent and not prompting. Either way every later download answers false
    // at once until clearTermination().
    void terminateDownload();
    // Lets downloads run again after terminateDownload(): the owner's next
    // job starts with this.
    void clearTermination();
    bool connectionDidFinishLoading() const { return m_connectionDidFinishLoading.load(); }

    // The owner keeps the window alive for as long as it is set here and a
    // download may run; nothing is shown while it is null.
    NSDownloadProgressReceiver *installerWindow() const { return m_installerWindow.load(); }
    void setInstallerWindow(NSDownloadProgressReceiver *installerWindow) { m_installerWindow.store(installerWindow); }

    bool isSilence() const { return m_isSilence.load(); }
    bool promptingErrors() const { return m_promptingErrors.load(); }
    // Kept for the download and handed on to the downloads its questions start.
    int downloadDialogPriority() const { return m_downloadDialogPriority.load(); }

    double timeoutInterval() const { return m_timeoutInterval; }
    void setTimeoutInterval(double seconds) { m_timeoutInterval = seconds; }

protected:
    // Refuses a bad link when there is no file to fall back on.
    virtual bool shouldCancelDownloadOfFile(const QUrl &url, const QString &to, bool inSilence);
    // Whether to download, or to use the file already at the destination.
    virtual bool shouldDownloadFile(const QUrl &url, const QString &to, bool inSilence);
    // Judges what arrived, asks about empty or damaged downloads, and puts an
    // accepted file in place.
    virtual bool saveDownloadedFile(const QUrl &url, const QString &atPath);
    virtual void finishDownload();
    // Once a second while a download shows progress.
    virtual void timerFireMethod();
    virtual void updateUI();
    // The reply announced no usable size.
    bool invalidFullSize() const { return m_fullSize == -1 || m_fullSize == 0; }

private:
    class DownloadScope;

    void transfer(const QUrl &url, const QString &to);
    bool receiveData(QFile &part, qint64 announcedLength, const char *bytes, qsizetype size);
    bool moveIntoPlace(const QString &path);
    void discardPartFile();
    bool isTerminated() const;
    QString fileName() const;

    void showIndeterminate(bool indeterminate);
    void showValue(int thousandths);
    void showSubtitle(const QString &subtitle);

    // Touched by the downloading thread only.
    QString m_downloadPath;
    QString m_partPath;
    QString m_error;
    QDateTime m_ifModifiedSince;
    qint64 m_receivedBytes = 0;
    qint64 m_percentage = 0;
    qint64 m_fullSize = 0;
    qint64 m_downloadedAtSecond = 0;
    int m_replyStatus = 0;
    bool m_notModified = false;
    bool m_writeFailed = false;
    std::chrono::steady_clock::time_point m_downloadStartMoment;
    double m_timeoutInterval = DefaultTimeoutInterval;

    // Also reached from other threads: terminateDownload(), the owner, the getters.
    std::atomic<bool> m_isSilence{false};
    std::atomic<bool> m_promptingErrors{false};
    std::atomic<bool> m_connectionDidFinishLoading{false};
    std::atomic<int> m_downloadDialogPriority{0};
    std::atomic<NSDownloadProgressReceiver *> m_installerWindow{nullptr};

    mutable std::mutex m_stateMutex; // guards the three below
    int m_depth = 0;          // downloads in progress, nested ones included
    bool m_terminated = false; // until clearTermination()
    std::shared_ptr<HttpCancellation> m_cancellation;
};
