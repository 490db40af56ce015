#pragma once

#include "server/NSGoogleAnalytics.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class NSMarrowgateClient;
class NSMGWebView;
class NSRankingList;
class QAbstractButton;
class QStackedWidget;

// Keeps the main window's toolbar buttons and its pages in step. Each button's
// tag (the "tag" property) is the index of the page it opens; -1 opens none.
// The rankings and the community pages load their content when opened.
class TabsManager : public QObject
{
    Q_OBJECT

public:
    enum : int { LibraryTab = 2, RankingsTab = 3, CommunityTab = 4 };

    // A card the rankings can't name is followed up by `catalogue`'s rules.
    TabsManager(QStackedWidget *mainTabView, QList<QAbstractButton *> toolbarButtons,
                std::shared_ptr<NSMarrowgateClient> catalogue, QObject *parent = nullptr);

    static int tagOfButton(const QAbstractButton *button);

    void selectToolbarTabOfIndex(qint64 index);
    void openTab(qint64 index);
    void toolbarButtonClick(QAbstractButton *sender);

    QStackedWidget *mainTabView() const { return m_mainTabView; }
    QList<QAbstractButton *> toolbarButtons() const { return m_toolbarButtons; }
    // The label of the page at the index, as analytics reports it.
    QString labelOfTab(qint64 index) const;

    void setRankingLists(NSRankingList *latest, NSRankingList *popular, NSRankingList *highrated);
    void setCommunityView(NSMGWebView *communityView) { m_communityView = communityView; }
    NSRankingList *rankingListLatest() const { return m_rankingListLatest; }
    NSRankingList *rankingListPopular() const { return m_rankingListPopular; }
    NSRankingList *rankingListHighrated() const { return m_rankingListHighrated; }
    NSMGWebView *communityView() const { return m_communityView; }
    // Where an opened tab is told, and a card the rankings can't name; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    // The card type the rankings are asked for when the computer's can't be told.
    static QString unknownVideoCardType() { return QStringLiteral("Unknown"); }

signals:
    // After an opening of the rankings: the card type the lists were asked to
    // load, or a null text when the catalogue server can't be reached.
    void rankingsRequested(const QString &videoCardType);

private:
    void loadRankings();

    QStackedWidget *m_mainTabView;
    QList<QAbstractButton *> m_toolbarButtons;
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    // Pages of the same window: they live as long as this object.
    NSRankingList *m_rankingListLatest = nullptr;
    NSRankingList *m_rankingListPopular = nullptr;
    NSRankingList *m_rankingListHighrated = nullptr;
    NSMGWebView *m_communityView = nullptr;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
