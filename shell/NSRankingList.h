#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QFont>
#include <QScrollArea>
#include <QString>
#include <QVariantList>

#include <optional>

class NSLibraryTabView;
class QTableWidget;
class TabsManager;

// One list of the rankings page: a catalogue ranking ("latest", "popular" or
// "highrated") for the computer's video card, fetched once per run, with rows
// and text scaled to the list's own size. A double click opens the entry's
// port page in the library.
class NSRankingList : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int numberOfResults = 25;

    explicit NSRankingList(QWidget *parent = nullptr);

    // Read and written on the main thread only; the fetch takes a copy.
    QString tableType() const { return m_tableType; }
    void setTableType(const QString &tableType);

    void setTabsManager(TabsManager *tabsManager) { m_tabsManager = tabsManager; }
    void setLibraryTabManager(NSLibraryTabView *libraryTabManager) { m_libraryTabManager = libraryTabManager; }
    // Where the ranking's fetch and that of an entry opened from it are told;
    // nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    // Fetches the ranking on a queue of its own while none is held and the
    // catalogue server can be reached, then reloads the table on the main
    // thread. Returns at once; `reloaded` follows.
    void loadRankingListForVideoCard(const QString &videoCardType);

    // The row geometry of a list of that height: never below one point, so
    // that a list too small for its rows still has rows to draw.
    static double cellHeightForListHeight(double listHeight);
    // The text's size and horizontal stretch (QFont's 1 to 4000, 100 being
    // the font's own width) for rows of that height in a table that wide.
    static double fontSizeForCellHeight(double cellHeight);
    static int stretchForTableWidth(double tableWidth, double cellHeight);

    double tableViewCellHeight() const;
    int numberOfRowsInTableView() const;
    // The font every row's text carries at the list's present size.
    QFont rowFont() const;

    QString valueForLatestPortAtRow(int row) const;
    QString valueForPopularPortAtRow(int row) const;
    QString valueForHighratedPortAtRow(int row) const;
    // The row's text for this list's type; the name alone for another type.
    QString textForRow(int row) const;

    // Opens the selected entry's port page; nothing without a selection.
    void doubleAction();

    QTableWidget *rankingTable() const { return m_rankingTable; }
    std::optional<QVariantList> appsMenuArray() const { return m_appsMenuArray; }
    // Rankings without the catalogue server, for the tests of rows and texts.
    void setAppsMenuArrayForTesting(const std::optional<QVariantList> &entries);

    void reloadData();

    // Whether the catalogue server's host can be looked up. Blocks: never on
    // the main thread.
    static bool isCatalogueServerReachable();

signals:
    void reloaded();
    // The library shows the port page of an opened entry (or an empty one).
    void entryShown();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QVariantMap entryAtRow(int row) const;
    void openEntryWithID(qint64 appID);

    QTableWidget *m_rankingTable = nullptr;
    QString m_tableType;
    std::optional<QVariantList> m_appsMenuArray;
    bool m_fetching = false;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    // Of the same window: they live as long as the list.
    TabsManager *m_tabsManager = nullptr;
    NSLibraryTabView *m_libraryTabManager = nullptr;
};
