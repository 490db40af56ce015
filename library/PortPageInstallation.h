#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class NSAppData;
class NSDescriptionView;
class NSMarrowgateClient;
class NSLibraryTabView;
class NSPortManager;
class QComboBox;
class WrapperCreation;

// Installing the entry a port page shows: the source, the checks and the
// "Install App" question, the hand-over to the installation controller on a
// queue of its own, and the filing of the new port in the library; with the
// commands next to it on a server entry (saving its description, its buying
// link, its CrossOver alternative, its page) and the question about a port
// that has gone missing.
//
// Everything that may wait for the network (the requirement check, the
// instructions' address, the downloads, the CrossOver page) runs off the main
// thread; questions reach the user through the thread-safe alerts. A task
// keeps the installation alive, never the page: a page closed meanwhile is
// simply not shown the result.
class PortPageInstallation : public std::enable_shared_from_this<PortPageInstallation>
{
public:
    static inline const QString kOtherSource = QStringLiteral("Other");
    static inline const QString kGogSource = QStringLiteral("GOG");
    static inline const QString kCdSource = QStringLiteral("CD");
    // The source keys of a SourceRecord.
    static inline const QString kSourceNameKey = QStringLiteral("name");
    static inline const QString kSourceUrlKey = QStringLiteral("url");
    static inline const QString kSourceTroubleshootingKey = QStringLiteral("troubleshooting");

    explicit PortPageInstallation(NSDescriptionView *page);
    ~PortPageInstallation();
    PortPageInstallation(const PortPageInstallation &) = delete;
    PortPageInstallation &operator=(const PortPageInstallation &) = delete;

    std::shared_ptr<WrapperCreation> creator() const { return m_creator; }
    void setCreator(std::shared_ptr<WrapperCreation> creator) { m_creator = std::move(creator); }
    NSLibraryTabView *libraryTabView() const;
    void setLibraryTabView(NSLibraryTabView *library);
    // Where a game without a buying link is told; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    // The commands, main thread. The action button's: a native title opens
    // its buying link, anything else is played or installed.
    void installGameCommand();
    // Plays the installed port of the entry's catalogue id, else installs.
    void runOrInstallGame();
    // The normal installation, with its checks and its question; returns at
    // once, the work goes on in the background.
    void installGame();
    // The installation without checks and without question.
    void advancedInstallation();
    void downloadGameWSI();
    void openBuyingLinkForNativeGame();
    void showCrossOverAlternative();
    void viewGamePageInBrowser();

    // Any thread. The source record to install from; an empty record when the
    // user chose none. An entry without sources installs from the "Other"
    // placeholder without asking.
    QVariantMap chooseDownloadSource() const;
    static QVariantMap chooseDownloadSourceOfEntry(const NSAppData &entry);
    // Any thread but the main one (it may fetch the requirements): whether to
    // go on installing, after the checks and the question.
    bool shouldInstallGameOrOpenLinkOfGame(const std::shared_ptr<NSAppData> &entry, const QVariantMap &source) const;
    // Starts the installation of the shown entry from that source on the
    // install queue and returns at once.
    void downloadWsiFromSourceNamed(const QString &source, bool advancedInstall);
    // Install queue: the controller's installation, then the new port joins
    // the library with its catalogue data. The new port, or nothing.
    std::shared_ptr<NSPortManager> installServerWsiAtUrl(const QUrl &url, const QString &source,
                                                         const std::shared_ptr<NSAppData> &entry,
                                                         bool advancedInstall);
    // Any thread: asks whether to locate a port whose bundle has gone, and
    // takes it out of the list whatever the answer.
    void askAboutMissingApp(const QString &wrapperPath);

    // Main thread: the combo of the save panel, filled with the entry's sources.
    void setSaveOptionsForWSIDownloadWithAppData(const std::shared_ptr<NSAppData> &entry);
    QComboBox *downloadSaveCombo();

    // Any thread. The installed port carrying that catalogue id, from the
    // library's local list; empty when there is none.
    QString validPortWithAppID(qint64 appID) const;
    // The source of an entry that names none.
    static QVariantMap otherSource();
    // Plays the instructions of that source of the entry; nothing without.
    static void watchInstructionsForSource(const NSAppData &entry, const QString &source);

    // Opens a web address outside the program; only http and https addresses
    // with a host are opened (NO otherwise). Any thread.
    static bool openWebLinkOutside(const QString &link);
    // The hand-off to CrossOver for a fragment of its page: only an https
    // address is handed over, percent-encoded; empty otherwise.
    static QString crossTieLinkForFragment(const QString &fragment);
    // What the CrossOver page's install button points at.
    static inline const QString kCrossTieMarker = QStringLiteral("class=\"app_view_button button_tie\" data-url=\"");

private:
    std::shared_ptr<NSAppData> shownEntry() const;
    void startInstallation(const std::shared_ptr<NSAppData> &entry, const QString &source, bool advancedInstall);
    void showEntry(const std::shared_ptr<NSAppData> &entry);

    QPointer<NSDescriptionView> m_page;
    // The page's catalogue client; asked off the main thread.
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QPointer<NSLibraryTabView> m_library;
    std::shared_ptr<WrapperCreation> m_creator;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    // Main thread; made on first use.
    std::unique_ptr<QComboBox> m_downloadSaveCombo;
};
