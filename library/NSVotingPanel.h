#pragma once

#include "platform/QRXVideoCardManager.h"
#include "server/NSGoogleAnalytics.h"

#include <QDialog>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

class NSAppData;
class NSMarrowgateClient;
class NSMGUserClient;
class NSMGUserLoginWindow;
class NSVotingStarPicker;
class QPushButton;

// The panel in which the user rates the shown entry with five stars for the
// video card the game was tested on. The vote is posted away from the main
// thread, and its password only in the body, only over https or to this
// machine.
class NSVotingPanel : public QDialog
{
    Q_OBJECT

public:
    static constexpr double VoteTimeout = 10.0;

    // The requirements are `client`'s.
    explicit NSVotingPanel(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent = nullptr);
    ~NSVotingPanel() override;

    NSVotingStarPicker *picker() const { return m_picker; }
    QPushButton *voteButton() const { return m_voteButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    qint64 vote() const;

    // The one user-account client and its login window; without them the
    // panel keeps a client of its own.
    NSMGUserClient *mgUserClient() const;
    void setMgUserClient(NSMGUserClient *client, NSMGUserLoginWindow *loginWindow);
    // Where a card a vote can't name is told; nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    std::optional<QRXVideoCard> videoCard() const { return m_videoCard; }
    void setVideoCard(const std::optional<QRXVideoCard> &card) { m_videoCard = card; }
    qint64 appID() const { return m_appID; }
    void setAppID(qint64 appID) { m_appID = appID; }

    // The checks and the card question before a vote; shows the panel.
    void rateGame(const std::shared_ptr<NSAppData> &entry);
    void rateGameWithCards(const std::shared_ptr<NSAppData> &entry, const std::optional<QRXVideoCard> &bestCard,
                           const QList<QRXVideoCard> &cardsWithKext);

    void applyVote(QObject *sender = nullptr);
    void cancelVote(QObject *sender = nullptr);
    void closeWindow();

    // The vote's address (the query holds the vote and the card) and its body
    // (the account).
    static QUrl voteAddress(qint64 appID, qint64 vote, const QRXVideoCard &card);
    static QVariantMap voteBody(const QString &user, const QString &password);
    // The service's reply; nothing when none came, or when the address isn't
    // one a password may be sent to. Blocks for up to the time-out.
    static std::optional<QString> sendVote(qint64 appID, qint64 vote, const QRXVideoCard &card, const QString &user,
                                           const QString &password);

signals:
    // The service's reply to a vote has been handled (null when none came).
    void voteAnswered(const QString &reply);

private:
    // Tells the user when the requirements say the card's problem is worth
    // it. The requirements may have to be fetched: they are asked away from
    // the main thread, the Vote button off until they answer.
    void alertWhenRequired(const QString &requirementMessage, const QString &alertText);

    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    NSVotingStarPicker *m_picker;
    QPushButton *m_voteButton;
    QPushButton *m_cancelButton;
    NSMGUserClient *m_mgUserClient = nullptr;
    NSMGUserLoginWindow *m_loginWindow = nullptr;
    std::unique_ptr<NSMGUserClient> m_ownClient;
    std::unique_ptr<NSMGUserLoginWindow> m_ownLoginWindow;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    std::optional<QRXVideoCard> m_videoCard;
    qint64 m_appID = 0;
    int m_requirementChecks = 0;
};
