#include "library/NSLibraryViewBase.h"

#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "widgets/NSProgressView.h"
#include "widgets/NSSegmentedControl.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>

namespace {

constexpr qint64 kRecentSeconds = 604800;

} // namespace

NSLibraryViewBase::NSLibraryViewBase(NSLibraryTabView *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_localServerSwitch(new NSSegmentedControl({MGLocalized("Local"), MGLocalized("Server")}, this))
    , m_searchField(new QLineEdit(this))
    , m_header(new QHBoxLayout)
    , m_sharedSlot(new QHBoxLayout)
{
    m_searchField->setPlaceholderText(MGLocalized("Search"));
    m_header->addWidget(m_localServerSwitch);
    m_header->addStretch(1);
    m_header->addLayout(m_sharedSlot);
    m_header->addWidget(m_searchField);
    connect(m_localServerSwitch, &NSSegmentedControl::segmentActivated, this,
            [this](int segment) { m_controller->localServerSwitchAction(segment); });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The clear button shows only over a text. Its icon is the first the
        // program looks up in the desktop's icon theme, a search through
        // folders: not before the first window is up.
        if (!text.isEmpty() && !m_searchField->isClearButtonEnabled())
            m_searchField->setClearButtonEnabled(true);
        m_controller->searchBar(text);
    });
}

NSDescriptionView *NSLibraryViewBase::gameDescriptionView() const
{
    if (!m_descriptionView) {
        auto *self = const_cast<NSLibraryViewBase *>(this);
        DispatchQueue::returnThreadSafeBlock<NSDescriptionView *>([self] { return self->buildDescriptionView(); });
    }
    return m_descriptionView;
}

NSDescriptionView *NSLibraryViewBase::buildDescriptionView()
{
    if (m_descriptionView)
        return m_descriptionView;
    m_descriptionView = new NSDescriptionView(m_controller->catalogueClient());
    placeDescriptionView(m_descriptionView);
    if (m_descriptionViewWiring)
        m_descriptionViewWiring(m_descriptionView);
    return m_descriptionView;
}

void NSLibraryViewBase::whenDescriptionViewBuilt(std::function<void(NSDescriptionView *)> wiring)
{
    m_descriptionViewWiring = std::move(wiring);
    if (m_descriptionView)
        m_descriptionViewWiring(m_descriptionView);
}

void NSLibraryViewBase::takeSharedControls(const QList<QWidget *> &controls)
{
    for (QWidget *control : controls)
        m_sharedSlot->addWidget(control);
}

QString NSLibraryViewBase::searchText() const
{
    return m_searchField->text();
}

bool NSLibraryViewBase::isShowingServerList() const
{
    return appsArray() && appsArray()->tabType() == NSAppsArray::TabServer;
}

std::shared_ptr<NSAppData> NSLibraryViewBase::placeholderEntry() const
{
    auto placeholder = std::make_shared<NSAppData>();
    placeholder->setIsAppInTheServer(isShowingServerList());
    return placeholder;
}

const std::shared_ptr<CatalogueEntriesBuffer> &NSLibraryViewBase::catalogueEntries() const
{
    return m_controller->catalogueEntries();
}

std::shared_ptr<NSAppData> NSLibraryViewBase::bufferedServerEntry(CatalogueEntriesBuffer &entries, const QVariant &appID,
                                                                  const NSGoogleAnalytics &analytics)
{
    if (!appID.isValid())
        return nullptr;
    if (auto entry = entries.entryForID(appID))
        return entry;
    auto entry = NSAppData::initServerAppWithID(NSAppData::integerOfCatalogueValue(appID).value_or(0), analytics);
    if (entry)
        entries.setEntry(entry, appID);
    return entries.entryForID(appID);
}

QString NSLibraryViewBase::noNamePlaceholder()
{
    return QStringLiteral("<") + MGLocalized("No name").toLower() + QStringLiteral(">");
}

bool NSLibraryViewBase::isRecentDate(const QVariant &date)
{
    const QDate day = QDate::fromString(date.toString(), QStringLiteral("dd/MM/yyyy"));
    if (!day.isValid())
        return false;
    return QDateTime(day, QTime(0, 0)).secsTo(QDateTime::currentDateTime()) < kRecentSeconds;
}

void NSLibraryViewBase::showProgressMessage(const QString &message, qint32 priority)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance()) {
        panel->setMessage(message, priority);
        panel->showWithPriority(priority);
    }
}

void NSLibraryViewBase::closeProgress(qint32 priority)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->closeWithPriority(priority);
}

void NSLibraryViewBase::showDescriptionProgress()
{
    showProgressMessage(MGLocalized("Loading app description..."), ProgressPriorityDescription);
}

void NSLibraryViewBase::closeDescriptionProgress()
{
    closeProgress(ProgressPriorityDescription);
}
