#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real FTP server (Debian's pyftpdlib) on 127.0.0.1 for one test: one
// account over a folder of its own, with TLS required on the control and data
// connections and a throwaway certificate for 127.0.0.1, or without TLS at
// all. Stopped when it goes.
class FtpFixtureServer
{
public:
    explicit FtpFixtureServer(bool tls = true);
    ~FtpFixtureServer();
    FtpFixtureServer(const FtpFixtureServer &) = delete;
    FtpFixtureServer &operator=(const FtpFixtureServer &) = delete;

    // Starts the server for that account; false, with the reason, when it
    // didn't come up.
    bool start(const QString &username, const QString &password, QString *error = nullptr);
    void stop();

    QString host() const; // "127.0.0.1:port"
    int port() const { return m_port; }
    // The folder the account sees as its root.
    QString rootPath() const { return m_dir.path() + QStringLiteral("/root"); }
    // The server's certificate, to trust it.
    QString certificatePath() const { return m_dir.path() + QStringLiteral("/cert.pem"); }

private:
    bool m_tls;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};
