#include "tests/support/FakeFileManagerService.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");
const QString kConnectionName = QStringLiteral("fake-file-manager");

}

FakeFileManagerService::FakeFileManagerService()
    : m_connection(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), kConnectionName))
{
    m_registered = m_connection.isConnected() && m_connection.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
                   && m_connection.registerService(kService);
}

FakeFileManagerService::~FakeFileManagerService()
{
    m_connection.unregisterService(kService);
    m_connection.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

QList<FakeFileManagerService::Request> FakeFileManagerService::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void FakeFileManagerService::record(const QString &method, const QStringList &uris)
{
    std::lock_guard lock(m_mutex);
    m_requests.append(Request{method, uris});
}

void FakeFileManagerService::ShowItems(const QStringList &uris, const QString &)
{
    record(QStringLiteral("ShowItems"), uris);
}

void FakeFileManagerService::ShowFolders(const QStringList &uris, const QString &)
{
    record(QStringLiteral("ShowFolders"), uris);
}

void FakeFileManagerService::ShowItemProperties(const QStringList &uris, const QString &)
{
    record(QStringLiteral("ShowItemProperties"), uris);
}
