#pragma once

#include "platform/QRXVideoCardManager.h"
#include "server/NSGoogleAnalytics.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NSMarrowgateClient;
class QTableWidget;

// Every video card of the computer with a one-line diagnosis. A click on a
// card opens a page or a web search that helps with its problem. The cards are
// read at the first show and kept for the run.
class NSVideoCardsWindow : public QWidget
{
    Q_OBJECT

public:
    // The cards it can't describe are followed up by `client`'s rules.
    explicit NSVideoCardsWindow(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);
    // Where the cards that can't be described are reported; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    // What the rules ask of the computer besides the card's own facts.
    struct ComputerFacts
    {
        int externalGpuCompatibility = 0;
        bool purgeWranglerNeeded = false;
        QString macModel;
    };
    static ComputerFacts currentComputerFacts();
    // Tests give facts of their own; an empty provider restores the computer's.
    void setComputerFactsProvider(std::function<ComputerFacts()> provider);

    // A fact the program couldn't detect about a card, reported at the first show.
    struct DetectionProblem
    {
        enum Kind { DeviceID, VendorAndDeviceID, VendorID, Type, MemorySize };
        Kind kind;
        QString message;
    };
    static std::optional<DetectionProblem> detectionProblemOfVideoCard(const QRXVideoCard &card);

    // The diagnosis of a card, or a null text when it has no issue.
    QString errorInVideoCard(const QRXVideoCard &card) const;
    static QString errorInVideoCard(const QRXVideoCard &card, const ComputerFacts &facts);

    // What a click on a card does.
    struct HelpAction
    {
        enum Kind { Nothing, OpenPage, Search, Alert };
        Kind kind = Nothing;
        QString text;        // the page's address, the search's query or the alert's message
        QString settingName; // for a page: the setting that holds its address
        int alertType = 0;
    };
    static HelpAction helpForVideoCard(const QRXVideoCard &card, const ComputerFacts &facts);

    // Opens the web search for the query in the desktop's browser.
    static bool searchInGoogleFor(const QString &query);
    // The search's address: `webSearchURL` followed by the encoded query;
    // null while the setting is empty.
    static QString searchAddressForQuery(const QString &query);

    // Brings the window forward; the first time, reads the cards and reports
    // the ones whose facts couldn't be detected (off the main thread, since
    // the report may ask the catalogue server).
    void launchWindow();
    QList<QRXVideoCard> videoCards() const { return m_videoCards; }
    bool hasLoadedVideoCards() const { return m_loaded; }

    int numberOfRowsInTableView() const;
    // The first column's card name, else the diagnosis as rich text with its mark.
    QString tableViewObjectValue(int column, int row) const;
    // A click on any cell of a row: helps with that card; never edits (NO).
    bool tableViewShouldEditTableColumnRow(int column, int row);
    QTableWidget *table() const { return m_table; }

signals:
    // The detection problems of the first show have all been reported.
    void detectionProblemsReported();

private:
    void reloadTable();
    ComputerFacts computerFacts() const;
    static void reportDetectionProblems(const QList<QRXVideoCard> &cards, NSMarrowgateClient &catalogue,
                                        const NSGoogleAnalytics &analytics);

    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    QTableWidget *m_table = nullptr;
    QList<QRXVideoCard> m_videoCards;
    bool m_loaded = false;
    std::function<ComputerFacts()> m_factsProvider;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
