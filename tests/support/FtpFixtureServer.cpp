#include "tests/support/FtpFixtureServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace {

// Two things of Debian 12's pyftpdlib are set right for libcurl, neither of
// them on the client's side. Its data handler takes any early byte on the
// data connection for a hang-up, but libcurl starts the data connection's
// TLS handshake before it sends the transfer command, so the handshake is let
// through. And over TLS 1.3 the server's session tickets arrive after the
// handshake; an upload never reads them, so its closing socket resets the
// connection and the server, which still counts that as a finished transfer,
// keeps a cut-off file. TLS 1.2 sends its ticket inside the handshake.
const char *const kServerScript = R"(
import logging, sys
logging.basicConfig(level=logging.WARNING)
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler, TLS_DTPHandler
from pyftpdlib.servers import FTPServer
port, root, user, password, tls, cert, key = sys.argv[1:8]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
handler = TLS_FTPHandler if tls == "1" else FTPHandler
if tls == "1":
    from OpenSSL import SSL
    class DataHandler(TLS_DTPHandler):
        def readable(self):
            return True if self._ssl_accepting else super().readable()
    context = SSL.Context(SSL.TLS_SERVER_METHOD)
    context.set_max_proto_version(SSL.TLS1_2_VERSION)
    context.use_certificate_chain_file(cert)
    context.use_privatekey_file(key)
    handler.ssl_context = context
    handler.dtp_handler = DataHandler
    handler.tls_control_required = True
    handler.tls_data_required = True
handler.authorizer = authorizer
# A refused login is answered at once: the tests refuse many, and a real
# server's wait against guessing only slows them.
handler.auth_failed_timeout = 0
handler.passive_ports = None
server = FTPServer(("127.0.0.1", int(port)), handler)
server.serve_forever()
)";

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

FtpFixtureServer::FtpFixtureServer(bool tls)
    : m_tls(tls)
{
}

FtpFixtureServer::~FtpFixtureServer()
{
    stop();
}

QString FtpFixtureServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool FtpFixtureServer::start(const QString &username, const QString &password, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!m_dir.isValid() || !QDir().mkpath(rootPath()))
        return fail(QStringLiteral("no folder for the FTP server"));
    const QString key = m_dir.path() + QStringLiteral("/key.pem");
    if (m_tls) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), certificatePath()});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
            return fail(QStringLiteral("openssl couldn't make a certificate: ") + QString::fromUtf8(openssl.readAllStandardError()));
    }
    m_port = freePort();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's own interpreter, which the package installs the server for.
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromUtf8(kServerScript), QString::number(m_port), rootPath(), username,
                     password, m_tls ? QStringLiteral("1") : QStringLiteral("0"), certificatePath(), key});
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("python3 didn't start"));
    // Ready once it takes connections.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (m_process.waitForFinished(0) || m_process.state() != QProcess::Running)
            return fail(QStringLiteral("the FTP server ended at once (is python3-pyftpdlib installed?)"));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return fail(QStringLiteral("the FTP server didn't come up"));
}

void FtpFixtureServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
