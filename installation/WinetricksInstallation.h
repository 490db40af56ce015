#pragma once

#include "platform/QRXVideoCardManager.h"
#include "platform/RegisteredHook.h"
#include "server/NSGoogleAnalytics.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Installs a port's winetricks: first every file a winetrick (and what it
// calls) downloads goes into winetricks' own cache, checked against the
// script's checksum, from its address or else the web archive; then the
// wrapper's launcher runs it. Downloads and questions go through the
// controller, so they show in the installation's window.
class WinetricksInstallation
{
public:
    // A failed file makes a scan start again at most this many times.
    static constexpr int ScanRestarts = 1;
    // Rounds of the direct download and then the archive's, for one file.
    static constexpr int DownloadRounds = 3;

    WinetricksInstallation(WrapperCreation &controller, InstallationSession &session);

    struct ScriptDownload
    {
        QString address;
        QString checksum;
        QString name;
    };
    // The "w_download" lines of a section, comments left out, in order, up to
    // one whose address is only known when the script runs. A file name made
    // of the section's own variables is read from its assignments; one only
    // the running script knows is passed over, for winetricks to fetch.
    static QList<ScriptDownload> downloadsOfSection(const QString &section);
    // The first "w_download_manual" line of a section outside comments, its
    // file name read as in downloadsOfSection; nullopt when there is none or
    // its file name isn't known.
    static std::optional<ScriptDownload> manualDownloadOfSection(const QString &section);

    // NO only when the installation was cancelled in between; a winetrick
    // that fails is named in the status details.
    bool installWinetricks(const QStringList &entries, NSPortManager &port, const QString &portName,
                           const std::optional<QRXVideoCard> &videoCard);
    // Stands in for a port's winetricks (tests): the hook is given the piece's own
    // work to run if it wants. Set between installations.
    using InstallSignature = bool(
        const QStringList &entries, NSPortManager &port, const QString &portName,
        const std::optional<QRXVideoCard> &videoCard, const std::function<bool()> &own);
    using InstallHook = std::function<InstallSignature>;
    void setInstallHook(InstallHook hook) { m_installHook.set(std::move(hook)); }

    void manuallyDownloadWinetrick(const QString &winetrick, const QString &wrapperPath);
    void downloadWDownloadWinetrick(const QString &winetrick, const QString &section);
    void downloadWDownloadManualWinetrick(const QString &winetrick, const QString &section);
    void downloadHelperWinetrick(const QString &helper, const QString &script);

    // YES when the file is in the cache folder and matches the checksum.
    // A round that fails waits before the next (a second: a server that
    // refused a burst of requests may take the next).
    bool downloadFileAtURL(const QString &url, const QString &name, const QString &checksum, const QString &winetrick);
    // Tests of downloads that can't succeed don't wait between the rounds.
    void setDownloadRoundPause(std::chrono::milliseconds pause) { m_downloadRoundPause = pause; }
    void downloadFileFromMarrowgateWebsiteToWinetrick(const QString &file, const QString &winetrick);
    // YES for a file that matches, or a checksum that isn't one (empty, or of
    // a length other than SHA-1's or SHA-256's); a file that doesn't match,
    // or can't be read, is deleted.
    static bool doesSHAChecksum(const QString &checksum, const QString &filePath, const QString &winetrick);
    // The cache folder of a winetrick (or of a "w_download_to" folder name),
    // ending in "/"; null for a name that isn't a single plain path component.
    static QString localFolderForWinetrick(const QString &winetrick);
    // The word (1-based) of a line, a double-quoted word as one; null when
    // there is none.
    static QString getFromString(const QString &line, int wordNumber);
    // The section of a verb in the script: from its declaration to the next
    // one, or to the script's statistics; null when the script lacks it.
    static QString sectionOfWinetrick(const QString &winetrick, const QString &script);

    void verifyingWinetrickThatChangesEngine(const QStringList &words, const QString &portName);
    void changeEngineTo(const QString &engineName, const QString &wrapperPath);
    [[nodiscard]] static bool setWinetricksSilent(bool silent, const QString &wrapperPath);

    // The winetricks whose unattended mode is turned off while they run.
    static const QStringList &attendedWinetricks();

    // What the installation tells; nothing until the controller hands it one.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

private:
    bool install(const QStringList &entries, NSPortManager &port, const QString &portName,
                 const std::optional<QRXVideoCard> &videoCard);
    QString scriptOf(const QString &wrapperPath) const;
    void addFailure(const QString &message);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    std::chrono::milliseconds m_downloadRoundPause = std::chrono::seconds(1);
    // What is being walked now, so a cycle of calls ends.
    QSet<QString> m_walkedWinetricks;
    QSet<QString> m_walkedHelpers;
    RegisteredHook<InstallSignature> m_installHook;
};
