#pragma once

#include <QString>

// The program's self-update facility: a switch for automatic checks and a
// check started by the user. The program is installed and updated by the
// system's package manager here, so a check only says so.
class QRXUpdater
{
public:
    static QRXUpdater &sharedUpdater();

    // The facility keeps its switch under a key of its own.
    static inline const QString automaticChecksKey = QStringLiteral("SUEnableAutomaticChecks");

    // Whether the facility looks for updates by itself, so that its switch
    // means anything. Never here: the package manager does.
    bool checksAutomatically() const;

    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool automatic);

    void checkForUpdates();

private:
    QRXUpdater() = default;
    bool m_automaticChecks = true;
};
