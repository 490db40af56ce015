#include "platform/QRXFileViewer.h"

#include "platform/DispatchQueue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

const QString kConnectionName = QStringLiteral("file-viewer");
// A file manager answers at once; one that hangs must not hold the caller long.
constexpr int kCallTimeoutMs = 5000;

// The address is read each time: the bus library keeps the first one it saw,
// and a test's private bus comes after the program started.
QDBusConnection sessionBus()
{
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    QDBusConnection bus = address.isEmpty() ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)
                                            : QDBusConnection::connectToBus(address, kConnectionName);
    if (!bus.isConnected())
        QDBusConnection::disconnectFromBus(kConnectionName);
    return bus;
}

bool askFileManager(const QString &method, const QStringList &paths)
{
    QDBusConnection bus = sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(QRXFileViewer::serviceName))
        return false;
    QStringList uris;
    for (const QString &path : paths)
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(QRXFileViewer::serviceName, QRXFileViewer::servicePath,
                                                       QRXFileViewer::serviceName, method);
    call << uris << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// xdg-open ends at once with a failure when no program opens folders, and
// otherwise either hands the folder on and ends, or runs the file manager in
// its place and ends with it. Past this wait it is showing the folder.
constexpr int kXdgOpenAnswerMs = 5000;
constexpr int kXdgOpenPollMs = 100;

bool openWithXdgOpen(const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    auto *process = new QProcess;
    process->setProgram(program);
    // The folder is one argument whatever it holds; a leading "-" would read as an option.
    process->setArguments({QFileInfo(folder).absoluteFilePath()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (!process->waitForFinished(kXdgOpenPollMs)) {
        if (process->state() == QProcess::NotRunning)
            break;
        if (waited.elapsed() >= kXdgOpenAnswerMs || DispatchQueue::stopRequested()) {
            // The file manager it runs is the user's now: it lives on, and the
            // main thread looks for its end now and then to collect it. The
            // process's own notifiers were never watched on this thread, which
            // has no event loop, so its end is polled for.
            if (QCoreApplication *application = QCoreApplication::instance()) {
                process->moveToThread(application->thread());
                QMetaObject::invokeMethod(application, [process] {
                    auto *poll = new QTimer(process);
                    QObject::connect(poll, &QTimer::timeout, process, [process] {
                        if (process->waitForFinished(0) || process->state() == QProcess::NotRunning)
                            process->deleteLater();
                    });
                    poll->start(kXdgOpenPollMs * 5);
                });
            }
            return true;
        }
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    delete process;
    return opened;
}

} // namespace

bool QRXFileViewer::activateFileViewerSelectingPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return false;
    if (askFileManager(QStringLiteral("ShowItems"), paths))
        return true;
    // Without the service nothing can be selected: the folder that holds the first item is shown.
    return openWithXdgOpen(QFileInfo(QFileInfo(paths.first()).absoluteFilePath()).absolutePath());
}

bool QRXFileViewer::openFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    return askFileManager(QStringLiteral("ShowFolders"), {path}) || openWithXdgOpen(path);
}
