#include "library/NSVotingPanel.h"

#include "library/NSAppData.h"
#include "library/NSVotingStarPicker.h"
#include "model/ui/QRXVideoCardsRadioMatrix.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMGUserClient.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "server/ui/NSMGUserLoginWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {

const QString kVoteSuccess = QStringLiteral("Success!");

} // namespace

NSVotingPanel::NSVotingPanel(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : QDialog(parent)
    , m_catalogue(std::move(client))
    , m_picker(new NSVotingStarPicker(this))
    , m_voteButton(new QPushButton(MGLocalized("Vote"), this))
    , m_cancelButton(new QPushButton(MGLocalized("Cancel"), this))
{
    auto *layout = new QVBoxLayout(this);
    auto *stars = new QHBoxLayout;
    stars->addStretch();
    stars->addWidget(m_picker);
    stars->addStretch();
    layout->addLayout(stars);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_voteButton);
    layout->addLayout(buttons);
    m_voteButton->setDefault(true);
    setMinimumWidth(280);
    connect(m_voteButton, &QPushButton::clicked, this, [this] { applyVote(m_voteButton); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { cancelVote(m_cancelButton); });
}

NSVotingPanel::~NSVotingPanel() = default;

qint64 NSVotingPanel::vote() const
{
    return m_picker->vote();
}

NSMGUserClient *NSVotingPanel::mgUserClient() const
{
    return m_mgUserClient;
}

void NSVotingPanel::setMgUserClient(NSMGUserClient *client, NSMGUserLoginWindow *loginWindow)
{
    m_mgUserClient = client;
    m_loginWindow = loginWindow;
}

void NSVotingPanel::rateGame(const std::shared_ptr<NSAppData> &entry)
{
    rateGameWithCards(entry, QRXVideoCardManager::bestVideoCard(), QRXVideoCardManager::videoCardsWithKext());
}

void NSVotingPanel::rateGameWithCards(const std::shared_ptr<NSAppData> &entry,
                                      const std::optional<QRXVideoCard> &bestCard,
                                      const QList<QRXVideoCard> &cardsWithKext)
{
    if (!entry || !entry->hasValidAppID())
        return;
    if (!QRXComputerInformation::isComputerMacDriverCompatible()) {
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            QStringLiteral("You are using a macOS version inferior to 10.7.5, so your port might not be working due to "
                           "absense of Mac Driver, and would be working normally with it. Since that would lead to "
                           "unreal results, voting in your macOS version was disabled."));
        return;
    }
    std::optional<QRXVideoCard> card = bestCard;
    if (cardsWithKext.size() >= 2) {
        QString chosen;
        const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setMessageText(MGLocalized("Video card"));
            alert.setInformativeText(MGLocalized("Select with which video card did you tested \"%1\".").arg(entry->appName()));
            alert.addButtonWithTitle(MGLocalized("Confirm"));
            alert.addButtonWithTitle(MGLocalized("Cancel"));
            auto *matrix = new QRXVideoCardsRadioMatrix(cardsWithKext);
            matrix->setGeometry(0, 0, int(matrix->checkBoxMinWidth()), int(matrix->checkBoxHeight() * cardsWithKext.size()));
            matrix->reloadButtonsMatrix();
            chosen = matrix->selectedCheckBoxesItems().value(0);
            for (QAbstractButton *button : matrix->checkBoxes())
                connect(button, &QAbstractButton::toggled, matrix,
                        [matrix, &chosen] { chosen = matrix->selectedCheckBoxesItems().value(0); });
            alert.setAccessoryView(matrix);
        });
        if (answer != ModalResponseFirstButton)
            return;
        for (const QRXVideoCard &candidate : cardsWithKext) {
            if (candidate.veryDescriptiveName() == chosen)
                card = candidate;
        }
    }
    if (card && card->hasRealVendorID()) {
        setAppID(entry->appID());
        setVideoCard(card);
        setWindowTitle(MGLocalized("Rating \"%1\" on %2").arg(entry->appName(), card->type()));
        // Modal to the whole program, without blocking the caller: the vote's
        // reply comes back to the panel on the main thread.
        setWindowModality(Qt::ApplicationModal);
        show();
        raise();
        activateWindow();
        return;
    }
    if (card && card->isVirtualMachineVideoCard()) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("We couldn't detect your video card type from inside your virtual machine. "
                                              "Considering that, we can't add your vote to a proper category."));
        return;
    }
    if (card && card->type() == QLatin1String("Microsoft Remote Desktop")) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("We couldn't detect your video card type from inside Microsoft Remote "
                                              "Desktop. Considering that, we can't add your vote to a proper category."));
        return;
    }
    const QString message = MGLocalized("Your video card type could not be detected. Considering that, we can't add "
                                        "your vote to a proper category.");
    alertWhenRequired(message, message);
}

QUrl NSVotingPanel::voteAddress(qint64 appID, qint64 vote, const QRXVideoCard &card)
{
    const QVariantMap query{{QStringLiteral("app_id"), QString::number(appID)},
                            {QStringLiteral("app_rate"), QString::number(vote)},
                            {QStringLiteral("vc_type"), card.type()},
                            {QStringLiteral("vc_device_id"), card.deviceID()},
                            {QStringLiteral("vc_vendor_id"), card.vendorID()}};
    return QUrl(ServiceSettings::catalogueServerURL() + QStringLiteral("api/rateApp.php?")
                + NSWebUtilities::encodeToStringGetOrPostValues(query));
}

QVariantMap NSVotingPanel::voteBody(const QString &user, const QString &password)
{
    return {{QStringLiteral("user"), user}, {QStringLiteral("password"), password}};
}

std::optional<QString> NSVotingPanel::sendVote(qint64 appID, qint64 vote, const QRXVideoCard &card,
                                               const QString &user, const QString &password)
{
    const QUrl address = voteAddress(appID, vote, card);
    if (!address.isValid() || !NSWebUtilities::isSecureForCredentials(address))
        return std::nullopt;
    // A redirect could carry the password somewhere else.
    return NSWebUtilities::launchURL(address, voteBody(user, password), VoteTimeout, false).value();
}

void NSVotingPanel::applyVote(QObject *)
{
    const std::optional<QRXVideoCard> card = m_videoCard;
    if (!card || card->type().isEmpty()) {
        m_analytics.sendVideoCardTypeErrorForVideoCard(card);
        alertWhenRequired(MGLocalized("Your video card type could not be detected."),
                          MGLocalized("We couldn't detect your video card type."));
        return;
    }
    const bool noDevice = card->deviceID().isEmpty();
    const bool noVendor = card->vendorID().isEmpty();
    if (noDevice || noVendor) {
        if (noDevice && noVendor)
            m_analytics.sendVideoCardVendorAndDeviceIDErrorForVideoCard(card);
        else if (noDevice)
            m_analytics.sendVideoCardDeviceIDErrorForVideoCard(card);
        else
            m_analytics.sendVideoCardVendorIDErrorForVideoCard(card);
        alertWhenRequired(MGLocalized("Your video card vendor and/or device ID could not be detected."),
                          MGLocalized("We couldn't detect your video card vendor and/or device ID."));
        return;
    }
    if (!m_mgUserClient) {
        m_ownClient = std::make_unique<NSMGUserClient>();
        m_ownLoginWindow = std::make_unique<NSMGUserLoginWindow>(*m_ownClient);
        setMgUserClient(m_ownClient.get(), m_ownLoginWindow.get());
    }
    if (!m_mgUserClient->isConnected() && m_loginWindow)
        m_loginWindow->performUserLogin();
    if (!m_mgUserClient->isConnected()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("You must be logged in to vote!"));
        return;
    }

    m_voteButton->setEnabled(false);
    const qint64 appID = m_appID;
    const qint64 stars = vote();
    const QString user = m_mgUserClient->username();
    const QString password = m_mgUserClient->password();
    QPointer<NSVotingPanel> panel = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("votingPanelSendVote")), DispatchQueue::PriorityNormal, false,
        [panel, appID, stars, card, user, password] {
            const std::optional<QString> reply = sendVote(appID, stars, *card, user, password);
            DispatchQueue::dispatchBlockInMainQueue([panel, reply] {
                if (!panel)
                    return;
                panel->m_voteButton->setEnabled(true);
                if (!reply) {
                    QRXAlert::showAlertOfType(AlertTypeError,
                                              MGLocalized("An unknown error has happened. Please, check your internet connection."));
                } else if (*reply == kVoteSuccess) {
                    QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("Your vote has been computed!"));
                    panel->closeWindow();
                } else {
                    QRXAlert::showAlertOfType(AlertTypeError, *reply);
                }
                emit panel->voteAnswered(reply.value_or(QString()));
            });
        });
}

void NSVotingPanel::alertWhenRequired(const QString &requirementMessage, const QString &alertText)
{
    ++m_requirementChecks;
    m_voteButton->setEnabled(false);
    QPointer<NSVotingPanel> panel = this;
    // The alerts wait for the user on the main thread; this queue waits for them.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("votingPanelCheckRequirement")), DispatchQueue::PriorityNormal, false,
        [panel, requirementMessage, alertText, catalogue = m_catalogue] {
            if (catalogue->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(requirementMessage))
                QRXAlert::showAlertOfType(AlertTypeError, alertText);
            DispatchQueue::dispatchBlockInMainQueue([panel] {
                if (panel && --panel->m_requirementChecks == 0)
                    panel->m_voteButton->setEnabled(true);
            });
        });
}

void NSVotingPanel::cancelVote(QObject *)
{
    closeWindow();
}

void NSVotingPanel::closeWindow()
{
    hide();
}
