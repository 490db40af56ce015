#pragma once

#include "platform/FtpTransfer.h"
#include "platform/QRXLoginManager.h"

#include <QMutex>

#include <functional>
#include <optional>

// The developer's account on the catalogue server: the credentials of the
// catalogue's upload host, checked by an FTP login over TLS, and the four FTP
// operations publishing needs. The program's wiring makes one and hands it to
// what logs in and publishes. Every FTP call blocks: never on the main thread.
class NSMGDeveloperClient : public QRXLoginManager
{
public:
    QString keychainServiceName() const override;
    QString userDefaultsUsernameKey() const override;

    // Connected only once the FTP server has accepted the held credentials.
    // A server without TLS is refused with an error alert.
    bool loginWithStoredUsernameAndPassword() override;
    // At launch: the remembered credentials, read from the keychain and
    // checked on a worker; `done` gets the answer on the main thread (false at
    // once when no name is remembered).
    void loginWithStoredCredentialsInBackground(const std::function<void(bool connected)> &done = {});
    // The login window's check: the typed credentials go to the FTP server on
    // a worker and are held only once it accepted them; a refused or failed
    // check leaves the account as it was. `done` gets the answer on the main
    // thread, after an alert saying why when the check failed (a refused account,
    // an untrusted certificate, an unreachable host, an empty text, or no upload
    // host set). Call on the main thread.
    void loginWithUsernameInBackground(const QString &username, const QString &password,
                                       const std::function<void(bool accepted)> &done = {});
    // Logs off and forgets the remembered credentials: the user default at
    // once, the keychain items when the keychain answers; `done` gets false,
    // on the main thread and after an alert, when an item couldn't be removed.
    void logoffRemovingStoredCredentials(const std::function<void(bool removed)> &done = {});

    FtpServer serverAtPath(const QString &path) const;
    // The record of any credentials, for a check before they are held.
    FtpServer serverForCredentials(const QString &username, const QString &password) const;
    FtpServer serverAtRootFolder() const { return serverAtPath(QString()); }
    FtpServer serverAtFolder(const QString &folder) const { return serverAtPath(folder); }

    bool createDirectoryAtRootWithName(const QString &folder) const;
    // `result`, when given, gets the outcome with its words.
    bool deleteFile(const QString &fileName, const QString &folder, FtpResult *result = nullptr) const;
    bool uploadFileAtPath(const QString &path, const QString &folder) const;
    std::optional<QStringList> contentsOfDirectory(const QString &folder, FtpResult *result = nullptr) const;

    // Certificates to trust besides the system's, for a catalogue server of
    // one's own with a private certificate authority; none until set.
    void setTrustedCertificatesFile(const QString &path);
    // The host of the upload setting, without a port.
    static QString ftpHostName();

    static inline const QString kKeychainServiceName = QStringLiteral("Marrowgate Developer Login");
    static inline const QString kUsernameKey = QStringLiteral("Developer Login");

private:
    // The certificates file, read by the upload queue's operations while
    // the main thread may set it.
    QString trustedCertificatesFile() const;

    // The FTP login of `server` on a worker; `answered` gets its result on the
    // main thread, after a refusal for want of TLS has been told, and any other
    // failure too when `tellingEveryRefusal`.
    static void checkLoginInBackground(const FtpServer &server, bool tellingEveryRefusal,
                                       const std::function<void(bool accepted)> &answered);

    mutable QMutex m_certificatesMutex;
    QString m_trustedCertificatesFile;
};
