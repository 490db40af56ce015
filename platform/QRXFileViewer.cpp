#include "platform/QRXFileViewer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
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

bool openWithXdgOpen(const QString &folder)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return false;
    // The folder is one argument whatever it holds; a leading "-" would read as an option.
    return QProcess::startDetached(program, {QFileInfo(folder).absoluteFilePath()});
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
