#include "installation/InstallerWindowKeeper.h"

#include "model/NSWorkspaceWineskin.h"
#include "platform/QRXDeviceSimulator.h"
#include "platform/RunningProcesses.h"
#include "platform/X11WineWindows.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

#include <unistd.h>

namespace {

QSize sizeOfDictionary(const QVariant &value)
{
    const QVariantMap size = value.toMap();
    if (!size.contains(QStringLiteral("width")) || !size.contains(QStringLiteral("height")))
        return {};
    return {size.value(QStringLiteral("width")).toInt(), size.value(QStringLiteral("height")).toInt()};
}

}

InstallerWindowKeeper::InstallerWindowKeeper() = default;

InstallerWindowKeeper::~InstallerWindowKeeper()
{
    stop();
}

QVariantMap InstallerWindowKeeper::userInfo(const QString &portPath, const std::optional<QVariantMap> &appWindowSize,
                                            const QString &portSource)
{
    return {{PortPathKey, portPath},
            {AppWindowSizeKey, appWindowSize ? QVariant(*appWindowSize) : QVariant()},
            {PortSourceKey, portSource.isEmpty() ? QVariant() : QVariant(portSource)}};
}

void InstallerWindowKeeper::start(const QVariantMap &userInfo, int intervalMs)
{
    stop();
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_stopping = false;
    }
    m_thread = std::thread([this, userInfo, intervalMs] {
        std::unique_lock<std::mutex> locker(m_mutex);
        while (!m_wake.wait_for(locker, std::chrono::milliseconds(intervalMs), [this] { return m_stopping; })) {
            locker.unlock();
            keepWindowInFrontForAppOfTimer(userInfo);
            locker.lock();
            ++m_firings;
        }
    });
}

void InstallerWindowKeeper::stop()
{
    {
        std::lock_guard<std::mutex> locker(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

int InstallerWindowKeeper::firings() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return m_firings;
}

X11WineWindows &InstallerWindowKeeper::windows()
{
    // Made on first use, on the thread that fires.
    if (!m_windows)
        m_windows = std::make_unique<X11WineWindows>();
    return *m_windows;
}

QList<qint64> InstallerWindowKeeper::processesInsideBundle(const QString &wrapperPath)
{
    QList<qint64> processes;
    if (wrapperPath.isEmpty())
        return processes;
    const QFileInfo info(wrapperPath);
    const QString wrapper = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(wrapperPath);
    const qint64 self = qint64(::getpid());
    for (const RunningProcess &process : RunningProcesses::list()) {
        if (process.pid == self)
            continue;
        const QString bundle = NSWorkspaceWineskin::bundleOfProcess(process);
        if (bundle == wrapper || bundle.startsWith(wrapper + QLatin1Char('/')))
            processes.append(process.pid);
    }
    return processes;
}

void InstallerWindowKeeper::keepWindowInFrontForAppOfTimer(const QVariantMap &userInfo)
{
    X11WineWindows &shown = windows();
    if (!shown.isAvailable())
        return;
    const QSize closingSize = sizeOfDictionary(userInfo.value(AppWindowSizeKey));
    const bool gog = userInfo.value(PortSourceKey).toString().toUpper() == QLatin1String("GOG");
    for (const qint64 app : processesInsideBundle(userInfo.value(PortPathKey).toString())) {
        // An application without a shown window is hidden.
        if (shown.windowsOfProcess(app).isEmpty() || !shown.windowOfProcessWithSize(app, LeftAloneWindowSize).isEmpty())
            continue;
        shown.raiseWindowsOfProcess(app);
        if (closingSize.isValid() && shown.closeApplicationWithWindowSize(app, closingSize))
            continue;
        if (gog) {
            clickOnWindowWithSize(GogSetupWindowSize, GogSetupClickPoint, app);
            clickOnWindowWithSize(GogSetupOtherWindowSize, GogSetupOtherClickPoint, app);
        }
    }
}

QPoint InstallerWindowKeeper::locationOfWindow(const QVariantMap &window)
{
    const QVariantMap bounds = window.value(X11WineWindows::WindowBoundsKey).toMap();
    return {bounds.value(QStringLiteral("X")).toInt(), bounds.value(QStringLiteral("Y")).toInt()};
}

void InstallerWindowKeeper::clickOnWindowWithSize(QSize size, QPointF atPoint, qint64 fromApp)
{
    X11WineWindows &shown = windows();
    const QVariantMap window = shown.windowOfProcessWithSize(fromApp, size);
    if (window.isEmpty())
        return;
    const QPoint origin = locationOfWindow(window);
    shown.raiseWindowsOfProcess(fromApp);
    QRXDeviceSimulator::simulateCursorClickAtScreenPoint(
        QPoint(int(std::trunc(origin.x() + atPoint.x())), int(std::trunc(origin.y() + atPoint.y()))));
}
