#include "shell/TabsManager.h"

#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/ServiceSettings.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSMGWebView.h"
#include "shell/NSRankingList.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStackedWidget>

TabsManager::TabsManager(QStackedWidget *mainTabView, QList<QAbstractButton *> toolbarButtons,
                         std::shared_ptr<NSMarrowgateClient> catalogue, QObject *parent)
    : QObject(parent)
    , m_mainTabView(mainTabView)
    , m_toolbarButtons(std::move(toolbarButtons))
    , m_catalogue(std::move(catalogue))
{
    for (QAbstractButton *button : m_toolbarButtons)
        connect(button, &QAbstractButton::clicked, this, [this, button] { toolbarButtonClick(button); });
    selectToolbarTabOfIndex(1);
}

int TabsManager::tagOfButton(const QAbstractButton *button)
{
    const QVariant tag = button->property("tag");
    return tag.isValid() ? tag.toInt() : -1;
}

void TabsManager::selectToolbarTabOfIndex(qint64 index)
{
    for (QAbstractButton *button : std::as_const(m_toolbarButtons))
        button->setChecked(tagOfButton(button) == index);
}

QString TabsManager::labelOfTab(qint64 index) const
{
    const QWidget *page = m_mainTabView->widget(int(index));
    return page ? page->property("label").toString() : QString();
}

void TabsManager::setRankingLists(NSRankingList *latest, NSRankingList *popular, NSRankingList *highrated)
{
    m_rankingListLatest = latest;
    m_rankingListPopular = popular;
    m_rankingListHighrated = highrated;
}

void TabsManager::openTab(qint64 index)
{
    selectToolbarTabOfIndex(index);
    m_mainTabView->setCurrentIndex(int(index));
    m_analytics.sendEventOfTabChange(labelOfTab(index));
    if (index == RankingsTab)
        loadRankings();
    if (index == CommunityTab && m_communityView)
        m_communityView->loadURLWithString(ServiceSettings::catalogueServerURL() + QStringLiteral("smf/index.php?action=forum"));
}

void TabsManager::toolbarButtonClick(QAbstractButton *sender)
{
    const int tag = tagOfButton(sender);
    if (tag == -1)
        return;
    openTab(tag);
}

void TabsManager::loadRankings()
{
    QPointer<TabsManager> self = this;
    // The reachability check, the card's detection and the question that may
    // follow it all wait on the network: kept off the main thread.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("loadRankings")), DispatchQueue::PriorityNormal, false, [self, catalogue = m_catalogue, analytics = m_analytics] {
            QString type;
            if (NSRankingList::isCatalogueServerReachable()) {
                const std::optional<QRXVideoCard> card = QRXVideoCardManager::bestVideoCard();
                type = card ? card->type() : QString();
                if (type.isEmpty()) {
                    analytics.sendVideoCardTypeErrorForVideoCard(card);
                    catalogue->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(
                        MGLocalized("Your video card type could not be detected."));
                    type = unknownVideoCardType();
                }
            }
            DispatchQueue::dispatchBlockInMainQueue([self, type] {
                if (!self)
                    return;
                if (!type.isNull()) {
                    for (NSRankingList *list :
                         {self->m_rankingListLatest, self->m_rankingListPopular, self->m_rankingListHighrated}) {
                        if (list)
                            list->loadRankingListForVideoCard(type);
                    }
                }
                emit self->rankingsRequested(type);
            });
        });
}
