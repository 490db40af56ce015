#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <mutex>

// The desktop's file-manager service (org.freedesktop.FileManager1) as a
// test plays it: on the session bus, over a connection of its own, it keeps
// every request to show items or folders. Start the session bus first
// (FakeNotificationService::ensureSessionBus).
class FakeFileManagerService : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    struct Request
    {
        QString method;
        QStringList uris;
    };

    FakeFileManagerService();
    ~FakeFileManagerService() override;
    // Whether it holds the service's name on the bus.
    bool isRegistered() const { return m_registered; }
    QList<Request> requests() const;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId);
    void ShowFolders(const QStringList &uris, const QString &startupId);
    void ShowItemProperties(const QStringList &uris, const QString &startupId);

private:
    void record(const QString &method, const QStringList &uris);

    QDBusConnection m_connection;
    bool m_registered = false;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};
