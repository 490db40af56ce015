#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// One account on an FTP server, always over TLS: a server that doesn't offer
// TLS is refused before the credentials are sent.
struct FtpServer
{
    QString host; // a host name or address, optionally with ":port"
    QString username;
    QString password;
    // Trusted certificates beyond the system's, for a server of one's own.
    QString certificatesFile;
    double timeoutSeconds = 30.0;
};

struct FtpResult
{
    enum Failure { None, NoTls, Refused, Unreachable, Untrusted, BadName, Other };
    Failure failure = None;
    QString message; // the user's words; empty on success

    bool ok() const { return failure == None; }
};

// The four operations publishing needs, and the login check. Each is one
// connection and blocks the calling thread: never call it on the main thread.
// Folder and file names are single path components: a name with a slash, a
// line break or that is "." or ".." is refused without a connection.
class FtpTransfer
{
public:
    static FtpResult checkLogin(const FtpServer &server);
    static FtpResult createDirectory(const FtpServer &server, const QString &folder);
    static FtpResult deleteFile(const FtpServer &server, const QString &folder, const QString &fileName);
    static FtpResult uploadFile(const FtpServer &server, const QString &localPath, const QString &folder);
    // The folder's entries without "." and ".."; nothing when it can't be listed.
    static std::optional<QStringList> contentsOfDirectory(const FtpServer &server, const QString &folder,
                                                          FtpResult *result = nullptr);

    static bool isPlainName(const QString &name);
};
