// One download as an installation makes it: on a background thread, not
// silent, with its progress going to a window that forwards every call to the
// main thread. Timed from inside, from the call to its return, and printed as
// "<seconds> <bytes> <progress values> <texts>" for download-bench.sh, which
// compares it with the curl program on the same file.
//
//   download-bench <url> <destination>

#include "server/NSDownloadManager.h"
#include "server/NSDownloadProgressReceiver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Stands in for the installer window: each call crosses to the main thread,
// as the window's setters do.
class ForwardingReceiver : public NSDownloadProgressReceiver
{
public:
    void setActionProgressIndicatorIndeterminate(bool) override { forward([] {}); }
    void setActionProgressIndicatorValue(int thousandths) override
    {
        forward([this, thousandths] {
            m_lastValue = thousandths;
            ++m_values;
        });
    }
    void setActionProgressIndicatorSubtitle(const QString &subtitle) override
    {
        forward([this, subtitle] {
            m_lastSubtitle = subtitle;
            ++m_subtitles;
        });
    }

    int values() const { return m_values; }
    int subtitles() const { return m_subtitles; }
    int lastValue() const { return m_lastValue; }

private:
    template <typename Change>
    void forward(Change change)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), change, Qt::QueuedConnection);
    }

    // Main thread only.
    int m_values = 0;
    int m_subtitles = 0;
    int m_lastValue = 0;
    QString m_lastSubtitle;
};

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: download-bench <url> <destination>\n");
        return 2;
    }
    const QUrl url(QString::fromLocal8Bit(argv[1]));
    const QString destination = QString::fromLocal8Bit(argv[2]);

    ForwardingReceiver window;
    NSDownloadManager manager;
    manager.setInstallerWindow(&window);

    bool downloaded = false;
    double seconds = 0;
    std::thread worker([&] {
        const auto start = std::chrono::steady_clock::now();
        downloaded = manager.downloadFile(url, destination, false, false, 256);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        QMetaObject::invokeMethod(&app, [&app] { app.quit(); }, Qt::QueuedConnection);
    });
    app.exec();
    worker.join();
    // What the worker forwarded last has arrived before the quit.
    QCoreApplication::processEvents();

    if (!downloaded || window.lastValue() != 1000) {
        std::fprintf(stderr, "download-bench: the download of %s failed\n", argv[1]);
        return 1;
    }
    std::printf("%.6f %lld %d %d\n", seconds, static_cast<long long>(QFileInfo(destination).size()), window.values(),
                window.subtitles());
    return 0;
}
