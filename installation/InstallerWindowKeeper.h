#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class X11WineWindows;

// Keeps the windows of an installer running inside a wrapper in front while
// it runs, closes an application by the size of its window, and clicks
// through the known setup windows of GOG installers. It touches only the
// windows of the wrapper's own processes.
//
// Its 1.0 s timer runs on a thread of its own: the step that starts it waits
// for the installer meanwhile, and the main thread may be waiting too (for a
// question of another piece), so neither could give the timer its turn.
class InstallerWindowKeeper
{
public:
    static inline const QString PortPathKey = QStringLiteral("port_path");
    static inline const QString AppWindowSizeKey = QStringLiteral("app_window_size");
    static inline const QString PortSourceKey = QStringLiteral("port_source");
    static constexpr int IntervalMs = 1000;
    // An application with a window of this size is left alone.
    static constexpr QSize LeftAloneWindowSize{30, 22};
    // The GOG setup windows and where they are clicked, from their top-left corner.
    static constexpr QSize GogSetupWindowSize{208, 111};
    static constexpr QPointF GogSetupClickPoint{107, 90};
    static constexpr QSize GogSetupOtherWindowSize{214, 111};
    static constexpr QPointF GogSetupOtherClickPoint{109, 90};

    InstallerWindowKeeper();
    ~InstallerWindowKeeper();
    InstallerWindowKeeper(const InstallerWindowKeeper &) = delete;
    InstallerWindowKeeper &operator=(const InstallerWindowKeeper &) = delete;

    // The timer's user info: the wrapper, the size of the windows whose
    // application is closed ({"width", "height"}) and the source; a missing
    // size or source is a null value.
    static QVariantMap userInfo(const QString &portPath, const std::optional<QVariantMap> &appWindowSize,
                                const QString &portSource);

    // Fires every interval until stopped (or destroyed); the first time one
    // interval after the start.
    void start(const QVariantMap &userInfo, int intervalMs = IntervalMs);
    void stop();
    // How often it has fired since it was made.
    int firings() const;

    // One firing, on the calling thread.
    void keepWindowInFrontForAppOfTimer(const QVariantMap &userInfo);
    // The integer "X" and "Y" of a window description's "kCGWindowBounds".
    static QPoint locationOfWindow(const QVariantMap &window);
    // Clicks into that application's window of that size at the point from its
    // top-left corner; nothing when it has no such window.
    void clickOnWindowWithSize(QSize size, QPointF atPoint, qint64 fromApp);

    // The processes that run from inside the wrapper, this program never
    // among them.
    static QList<qint64> processesInsideBundle(const QString &wrapperPath);

private:
    X11WineWindows &windows();

    std::unique_ptr<X11WineWindows> m_windows;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_firings = 0;
};
