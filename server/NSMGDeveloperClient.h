#pragma once

#include "platform/FtpTransfer.h"
#include "platform/QRXLoginManager.h"

#include <functional>
#include <optional>

// The developer's account on the catalogue server, one for the program, made
// on first use: the credentials of the catalogue's upload host, checked by an
// FTP login over TLS, and the four FTP operations publishing needs. Every FTP
// call blocks: never on the main thread.
class NSMGDeveloperClient : public QRXLoginManager
{
public:
    static NSMGDeveloperClient &sharedInstance();

    QString keychainServiceName() const override;
    QString userDefaultsUsernameKey() const override;

    // Connected only once the FTP server has accepted the held credentials.
    // A server without TLS is refused with an error alert.
    bool loginWithStoredUsernameAndPassword() override;
    // At launch: the remembered credentials, checked on a worker; `done` gets
    // the answer on the main thread (false at once when none are remembered).
    void loginWithStoredCredentialsInBackground(const std::function<void(bool connected)> &done = {});
    // Logs off and forgets the remembered credentials: the keychain item and
    // the user default. False when the keychain item couldn't be removed.
    bool logoffRemovingStoredCredentials();

    FtpServer serverAtPath(const QString &path) const;
    FtpServer serverAtRootFolder() const { return serverAtPath(QString()); }
    FtpServer serverAtFolder(const QString &folder) const { return serverAtPath(folder); }

    bool createDirectoryAtRootWithName(const QString &folder) const;
    bool deleteFile(const QString &fileName, const QString &folder) const;
    bool uploadFileAtPath(const QString &path, const QString &folder) const;
    std::optional<QStringList> contentsOfDirectory(const QString &folder) const;

    // Certificates to trust besides the system's, for a catalogue server of
    // one's own with a private certificate authority.
    static void setTrustedCertificatesFile(const QString &path);
    // The host of the upload setting, without a port.
    static QString ftpHostName();

    static inline const QString kKeychainServiceName = QStringLiteral("Marrowgate Developer Login");
    static inline const QString kUsernameKey = QStringLiteral("Developer Login");
};
