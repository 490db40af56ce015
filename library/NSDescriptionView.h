#pragma once

#include "library/NSAppData.h"
#include "server/NSGoogleAnalytics.h"
#include "widgets/NSColoredBox.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class NSColoredButton;
class NSLibraryView;
class NSJoysticksManager;
class NSMarrowgateClient;
class NSMGWebView;
class NSWineLogView;
class NSWineLogWindow;
class NSVotingPanel;
class NSWinetricksWindow;
class NSPropertiesWindow;
class PortPageCommands;
class PortPageDeveloperActions;
class PortPageInstallation;
class PortRunner;
class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class QTextBrowser;

// The port page: shows one catalogue entry or installed port and starts
// every action on it.
class NSDescriptionView : public NSColoredBox
{
    Q_OBJECT

public:
    // The page and its commands ask `client` of the catalogue.
    explicit NSDescriptionView(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);
    ~NSDescriptionView() override;

    // The local commands on the shown port; nothing without one.
    void playGame(QObject *sender);
    void debugGame(QObject *sender);
    // The port a click on the action button plays: the shown port, or the
    // installed port of the shown catalogue entry; null when it plays none.
    QString playedPortPath() const;
    void installModPatch(QObject *sender);
    // Running the shown port: what Play, Stop, Force Close and a run from
    // outside the page go through.
    PortRunner &portRunner();
    // The joystick mapping of the ports this page runs, made on first use.
    NSJoysticksManager *joystickManager();
    // The window that follows a debug run's Wine log, made on first use.
    QWidget *debugWindow() const;
    NSWineLogView *debugTextView() const;
    void showDebugLog(const QString &logPath);
    // The winetricks window of this page, made on first use.
    NSWinetricksWindow *winetricksWindow();
    // The properties window of this page, made on first use; a save
    // refreshes the library.
    NSPropertiesWindow *propertiesWindow();

    std::shared_ptr<NSAppData> appData() const { return m_appData; }
    // Shows the entry (or the empty page), then runs the block on the main
    // thread. Callable from any thread.
    void setAppData(const std::shared_ptr<NSAppData> &appData, const std::function<void()> &blockInTheEnd);

    // The owning library view; the page lays itself out for it.
    NSLibraryView *libraryView() const { return m_libraryView; }
    void setLibraryView(NSLibraryView *libraryView);
    bool isUsingGridView() const;

    void setNullAppData();
    // The shown entry's catalogue id; 0 without an entry.
    qint64 appID() const;
    // The shown entry's bundle; null without an entry.
    QString selectedGamePath() const;

    // A plain or HTML text; a null text shows nothing.
    void setDescriptionText(const QString &text);
    void setSourceIcons(const QStringList &sourceNames);
    void openLinkForSourceButton(QAbstractButton *sender);
    // Star rows of the four video-card families; nothing hides them.
    void setRatingVotesTo(const std::shared_ptr<NSAppData> &entry);

    QString actionButtonInstallStringForAppData(const std::shared_ptr<NSAppData> &entry) const;
    QString actionButtonInstallStringForAppWithID(qint64 appID, qint32 dependencyID) const;
    // A modifier key went down or up: the action button's title follows.
    void flagsChanged();
    // The installed port with that catalogue id; null when none is listed.
    QString validPortWithAppID(qint32 appID) const;
    static QStringList pathsOfCustomEXEsInWrapper(const QString &wrapperPath);
    static QString defaultGamesFolder();
    QVariantList availableSources() const;

    void playVideo(const QString &videoURL, const QString &windowName);
    void playTrailer();
    void watchInstructions();
    void watchInstructionsForSource(const QString &sourceName);
    void trailerWindowWillClose(QWidget *window);

    NSColoredButton *trailerButton() const { return m_trailerButton; }
    NSColoredButton *appActionButton() const { return m_appActionButton; }
    NSColoredButton *moreButton() const { return m_moreButton; }
    NSMGWebView *myCollectionTrailerView() const { return m_myCollectionTrailerView; }

    static inline const QString descriptionFontSizeKey = QStringLiteral("Description Font Size");
    // The address of the video that shows how mods and patches are installed.
    static inline const QString modInstructionsVideoURLKey = QStringLiteral("modInstructionsVideoURL");

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class PageAction { None, Install, Play, Stop };

    void buildInterface();
    void applyLayoutMode();
    void showEntry(const std::shared_ptr<NSAppData> &entry, const std::function<void()> &blockInTheEnd);
    // The empty page, with the texts of the server tab or of the local one.
    void fillNullPage(bool serverTab);
    // The empty page's picture.
    void showProgramIcon();
    void showEntryIcon(const std::shared_ptr<NSAppData> &entry);
    void setActionTitle(const QString &title);
    QString playedPortPathOf(const std::shared_ptr<NSAppData> &entry) const;
    // The action of a shown entry: Stop while the port it plays runs.
    void showPageAction(const std::shared_ptr<NSAppData> &entry);
    // Whether the entry has a trailer to play; a page without one offers none.
    static bool hasTrailer(const std::shared_ptr<NSAppData> &entry);
    void performPageAction();
    void positionSourceIcons();
    // True when the key event is a change of a modifier key.
    static bool isModifierKeyEvent(const QKeyEvent *event);
    static QImage sourceIconImage(const QString &sourceName);
    static qreal descriptionFontSize();
    void prepareTrailerView(NSMGWebView *view, const QString &videoURL);

    std::shared_ptr<NSAppData> m_appData;
    NSLibraryView *m_libraryView = nullptr;
    PageAction m_pageAction = PageAction::None;
    QStringList m_sourceNames;
    bool m_observingTrailerWindow = false;

    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QLabel *m_gameName;
    QTextBrowser *m_gameDescription;
    QLabel *m_gameImage;
    QLabel *m_gameID;
    QWidget *m_sourceIconsView;
    QWidget *m_ratingsBox;
    QLabel *m_atiAmdRankingIndicator;
    QLabel *m_nvidiaRankingIndicator;
    QLabel *m_intelIrisRankingIndicator;
    QLabel *m_intelHdRankingIndicator;
    // In the ratings box, so that it shows and hides with the ratings.
    QPushButton *m_votingButton;
    NSVotingPanel *m_votingPanel;
    NSColoredButton *m_trailerButton;
    NSColoredButton *m_appActionButton;
    NSColoredButton *m_moreButton;
    NSMGWebView *m_myCollectionTrailerView;
    // A window of its own, with no parent: it outlives no page.
    QPointer<QWidget> m_trailerWindow;
    NSMGWebView *m_myWindowTrailerView;

    // --- The page's command objects: callers reach the work through them ---
public:
    // Installing the shown entry, and the library the new ports join.
    PortPageInstallation &portPageInstallation();
    NSMarrowgateClient &catalogue() const { return *m_catalogue; }
    const std::shared_ptr<NSMarrowgateClient> &catalogueClient() const { return m_catalogue; }
    // The menus' other commands on the shown entry: files, drives, the
    // launcher's tools, engines, the WSI2 export, the developer commands.
    PortPageCommands &portPageCommands();

    // The entry's context menu (the caller owns it): the catalogue entry's on
    // the server list, else the installed port's. The "more" button's menu
    // has no action item; only the classic layout offers the trailer in it.
    QMenu *menuForGame(const std::shared_ptr<NSAppData> &entry, bool forMoreButton);
    // The menus' commands on the shown entry that use the page's own windows;
    // each takes the item chosen.
    void gameProperties(QObject *sender);
    void configureJoystickRemapping(QObject *sender);
    void installWinetricks(QObject *sender);
    // The developer uploader the developer commands go to; not owned.
    void setDeveloperActions(PortPageDeveloperActions *actions) { m_developerActions = actions; }
    PortPageDeveloperActions *developerActions() const { return m_developerActions; }
    // What the page's installation, its voting panel and the fetches of the
    // entries it shows tell; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics);
    const NSGoogleAnalytics &analytics() const { return m_analytics; }

private:
    // Made on first use; shared with the tasks it starts.
    std::shared_ptr<PortPageInstallation> m_installation;
    std::shared_ptr<PortPageCommands> m_commands;
    std::shared_ptr<PortRunner> m_runner;
    NSJoysticksManager *m_joystickManager = nullptr;
    // Windows of their own, with no parent: the page deletes them.
    mutable QPointer<NSWineLogWindow> m_debugWindow;
    QPointer<NSWinetricksWindow> m_winetricksWindow;
    QPointer<NSPropertiesWindow> m_propertiesWindow;
    PortPageDeveloperActions *m_developerActions = nullptr;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
