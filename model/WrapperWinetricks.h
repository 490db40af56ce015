#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class NSPortManager;

// A wrapper's copy of the winetricks script: refreshing it, the verbs it
// declares, and runs of those verbs through the wrapper's launcher.
class WrapperWinetricks
{
public:
    explicit WrapperWinetricks(NSPortManager &port) : m_port(port) {}
    WrapperWinetricks(const WrapperWinetricks &) = delete;
    WrapperWinetricks &operator=(const WrapperWinetricks &) = delete;

    // Refreshes the wrapper's copy of the winetricks script from its address,
    // else the catalogue server's mirror, else the shared cache, patched for
    // unattended use, and reads the legacy verb names from it. YES when a valid
    // script was written to the copy and the cache.
    [[nodiscard]] bool updateWinetricksList();
    // Legacy verb name to the verb it calls now; filled by the refresh.
    const QVariantMap &legacyWinetricks() const { return m_legacyWinetricks; }
    // The verbs the wrapper's copy offers ("Name", "Type", "Description" and
    // "DLLs"), by type and name; empty without a copy.
    QVariantList getAvailableWinetricksList() const;
    bool isWinetrickAvailableForInstalling(const QString &verb) const;
    // The words that the wrapper's copy of the script doesn't declare as
    // verbs or legacy names (all of them without a copy), in order, each once.
    QStringList undeclaredWinetricks(const QStringList &verbs) const;
    // Runs the verbs (blank-separated) through the launcher and answers the
    // whole winetricks log, earlier runs included; null for no verb or for a
    // word the copy doesn't declare, which is never run. It fails, without
    // words, unless the run succeeded; the log is kept either way.
    Outcome<QString> installWinetrick(const QString &verb);
    // The shared cache of the script, in the wrapper tool's support folder.
    static QString winetricksCachePath();

private:
    NSPortManager &m_port;
    QVariantMap m_legacyWinetricks;
};
