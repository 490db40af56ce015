#pragma once

#include <QString>
#include <QUrl>

// Whether what travels from or to an address can have been read or changed on
// the way. One rule for everything the program runs or trusts from the
// network: a program, an archive that will be unpacked and run, a script, or
// credentials go only over https, or over plain http to this machine (where
// the tests' server and a local catalogue live).
class AddressSecurity
{
public:
    // "localhost", 127.0.0.0/8 or ::1.
    static bool isLoopbackHost(const QString &host);
    // https to any host, or http to a loopback host; nothing else (ftp, file,
    // an address without host).
    static bool isEncryptedOrFromThisMachine(const QUrl &url);
    // What the user is told when a program or an archive that would run isn't
    // fetched from the address.
    static QString insecureProgramAddressMessage(const QString &address);
};
