#include "platform/FtpTransfer.h"

#include "platform/Localization.h"
#include "platform/MainThreadCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace {

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

QByteArray component(const QString &name)
{
    return QUrl::toPercentEncoding(name);
}

// The address of the root, or of a folder at the root, ending in "/" so that
// it names a directory.
QByteArray addressOf(const FtpServer &server, const QString &folder = QString(), const QString &file = QString())
{
    QByteArray address = "ftp://" + server.host.toUtf8() + '/';
    if (!folder.isEmpty())
        address += component(folder) + '/';
    if (!file.isEmpty())
        address += component(file);
    return address;
}

size_t appendToBuffer(char *data, size_t size, size_t count, void *buffer)
{
    static_cast<QByteArray *>(buffer)->append(data, qsizetype(size * count));
    return size * count;
}

size_t readFromFile(char *data, size_t size, size_t count, void *file)
{
    const qint64 read = static_cast<QFile *>(file)->read(data, qint64(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : size_t(read);
}

CurlHandle newHandle(const FtpServer &server, const QByteArray &address)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return curl;
    CURL *handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.constData());
    // Credentials travel only inside TLS; a server without it gets none.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!server.certificatesFile.isEmpty())
        curl_easy_setopt(handle, CURLOPT_CAINFO, QFile::encodeName(server.certificatesFile).constData());
    curl_easy_setopt(handle, CURLOPT_USERNAME, server.username.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, server.password.toUtf8().constData());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, long(std::min(server.timeoutSeconds, 10.0) * 1000));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, long(server.timeoutSeconds * 1000));
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
    return curl;
}

FtpResult resultOf(CURLcode code, const FtpServer &server)
{
    switch (code) {
    case CURLE_OK:
        return {};
    case CURLE_USE_SSL_FAILED:
        return {FtpResult::NoTls, MGLocalized("The FTP server doesn't offer an encrypted (TLS) connection, so the "
                                              "developer account isn't sent to it.")};
    case CURLE_PEER_FAILED_VERIFICATION:
        // Checked in the handshake, before the account is sent.
        return {FtpResult::Untrusted, MGLocalized("The certificate of the FTP server %1 isn't trusted, so the developer "
                                                  "account isn't sent to it.")
                                          .arg(server.host)};
    case CURLE_LOGIN_DENIED:
        return {FtpResult::Refused, MGLocalized("The FTP server refused the developer name or password.")};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return {FtpResult::Unreachable, MGLocalized("The FTP server %1 couldn't be reached.").arg(server.host)};
    default:
        return {FtpResult::Other, MGLocalized("The FTP server refused the request (%1).")
                                      .arg(QString::fromUtf8(curl_easy_strerror(code)))};
    }
}

FtpResult badName()
{
    return {FtpResult::BadName, MGLocalized("The name isn't a plain file or folder name.")};
}

FtpResult perform(CURL *curl, const FtpServer &server)
{
    MainThreadCheck::assertNotOnMainThread("FtpTransfer");
    if (!curl)
        return {FtpResult::Other, MGLocalized("The FTP connection couldn't be made.")};
    return resultOf(curl_easy_perform(curl), server);
}

// Logs in and sends one command at the root, without a transfer.
FtpResult command(const FtpServer &server, const QByteArray &line)
{
    CurlHandle curl = newHandle(server, addressOf(server));
    if (!curl)
        return perform(nullptr, server);
    Slist commands(curl_slist_append(nullptr, line.constData()));
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
    return perform(curl.get(), server);
}

} // namespace

bool FtpTransfer::isPlainName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar character : name) {
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character.unicode() < 0x20
            || character.unicode() == 0x7f)
            return false;
    }
    return true;
}

FtpResult FtpTransfer::checkLogin(const FtpServer &server)
{
    CurlHandle curl = newHandle(server, addressOf(server));
    if (curl)
        curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
    return perform(curl.get(), server);
}

FtpResult FtpTransfer::createDirectory(const FtpServer &server, const QString &folder)
{
    if (!isPlainName(folder))
        return badName();
    return command(server, "MKD " + folder.toUtf8());
}

FtpResult FtpTransfer::deleteFile(const FtpServer &server, const QString &folder, const QString &fileName)
{
    if (!isPlainName(folder) || !isPlainName(fileName))
        return badName();
    return command(server, "DELE " + folder.toUtf8() + '/' + fileName.toUtf8());
}

FtpResult FtpTransfer::uploadFile(const FtpServer &server, const QString &localPath, const QString &folder)
{
    const QString fileName = QFileInfo(localPath).fileName();
    if (!isPlainName(folder) || !isPlainName(fileName))
        return badName();
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return {FtpResult::Other, MGLocalized("The file %1 couldn't be read.").arg(localPath)};
    CurlHandle curl = newHandle(server, addressOf(server, folder, fileName));
    if (!curl)
        return perform(nullptr, server);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, readFromFile);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &file);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    return perform(curl.get(), server);
}

std::optional<QStringList> FtpTransfer::contentsOfDirectory(const FtpServer &server, const QString &folder,
                                                            FtpResult *result)
{
    FtpResult outcome;
    QByteArray listing;
    if (!folder.isEmpty() && !isPlainName(folder)) {
        outcome = badName();
    } else {
        CurlHandle curl = newHandle(server, addressOf(server, folder));
        if (curl) {
            curl_easy_setopt(curl.get(), CURLOPT_DIRLISTONLY, 1L);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendToBuffer);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &listing);
        }
        outcome = perform(curl.get(), server);
    }
    if (result)
        *result = outcome;
    if (!outcome.ok())
        return std::nullopt;
    QStringList names;
    for (const QByteArray &line : listing.split('\n')) {
        const QString name = QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
        if (!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."))
            names << name.section(QLatin1Char('/'), -1);
    }
    return names;
}
