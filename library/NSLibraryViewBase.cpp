#include "library/NSLibraryViewBase.h"

#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "shell/widgets/NSSegmentedControl.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

NSLibraryViewBase::NSLibraryViewBase(NSLibraryTabView *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_localServerSwitch(new NSSegmentedControl({MGLocalized("Local"), MGLocalized("Server")}, this))
    , m_searchField(new QLineEdit(this))
    , m_entries(new QListWidget(this))
    , m_descriptionView(new NSDescriptionView)
    , m_header(new QHBoxLayout)
    , m_sharedSlot(new QHBoxLayout)
{
    m_searchField->setPlaceholderText(MGLocalized("Search"));
    m_searchField->setClearButtonEnabled(true);
    m_header->addWidget(m_localServerSwitch);
    m_header->addStretch(1);
    m_header->addLayout(m_sharedSlot);
    m_header->addWidget(m_searchField);
    connect(m_localServerSwitch, &NSSegmentedControl::segmentActivated, this,
            [this](int segment) { m_controller->localServerSwitchAction(segment); });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) { m_controller->searchBar(text); });
    connect(m_entries, &QListWidget::itemActivated, this, &NSLibraryViewBase::loadEntryOfItem);
    connect(m_entries, &QListWidget::itemClicked, this, &NSLibraryViewBase::loadEntryOfItem);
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

void NSLibraryViewBase::start()
{
    m_localServerSwitch->setSelectedSegment(int(appsArray()->tabType()));
    reloadTableContents();
}

void NSLibraryViewBase::reloadTableContents()
{
    m_entries->clear();
    if (!appsArray())
        return;
    const bool server = appsArray()->tabType() == NSAppsArray::TabServer;
    const QString nameKey = server ? NSAppsArray::serverNameKey : NSAppsArray::nameKey;
    // The entries' own icons are loaded when they are shown; until then each
    // has the platform's application icon.
    const QIcon placeholder(QPixmap::fromImage(NSImageOthers::applicationGenericIcon()));
    for (const QVariant &entry : appsArray()->array()) {
        const QVariantMap record = entry.toMap();
        auto *item = new QListWidgetItem(placeholder, record.value(nameKey).toString(), m_entries);
        item->setData(Qt::UserRole, record);
    }
}

void NSLibraryViewBase::showInformationAboutGame(const std::shared_ptr<NSAppData> &entry)
{
    const std::shared_ptr<NSAppData> shown = entry && entry->isValid() ? entry : placeholderEntry();
    m_descriptionView->setAppData(shown, {});
}

void NSLibraryViewBase::showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                                      const std::function<void()> &blockInTheEnd)
{
    m_descriptionView->setAppData(entry ? entry : placeholderEntry(), blockInTheEnd);
}

void NSLibraryViewBase::showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                                       const std::function<void()> &blockInTheEnd)
{
    m_descriptionView->setAppData(entry ? entry : placeholderEntry(), blockInTheEnd);
}

std::shared_ptr<NSAppData> NSLibraryViewBase::placeholderEntry() const
{
    auto placeholder = std::make_shared<NSAppData>();
    placeholder->setIsAppInTheServer(appsArray() && appsArray()->tabType() == NSAppsArray::TabServer);
    return placeholder;
}

void NSLibraryViewBase::reloadTableWithType(qint64 type)
{
    m_entries->clear();
    if (type == NSAppsArray::TabServer)
        m_controller->loadServerApps();
    else
        m_controller->loadLocalApps();
}

void NSLibraryViewBase::loadEntryOfItem(QListWidgetItem *item)
{
    if (!item || !appsArray())
        return;
    const QVariantMap record = item->data(Qt::UserRole).toMap();
    const bool server = appsArray()->tabType() == NSAppsArray::TabServer;
    QPointer<NSLibraryViewBase> self = this;
    // Building an entry reads the bundle or asks the catalogue: never on the
    // main thread.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("listViewItemLoadDescriptionOnClick")), DispatchQueue::PriorityNormal,
        false, [self, record, server] {
            std::shared_ptr<NSAppData> entry;
            if (server) {
                const QVariant appID = record.value(QStringLiteral("id"));
                entry = NSAppData::serverAppsBufferObjectForKey(appID);
                if (!entry) {
                    entry = NSAppData::initServerAppWithID(appID.toLongLong());
                    if (entry)
                        NSAppData::serverAppsBufferSetObject(entry, appID);
                }
            } else {
                entry = NSAppData::initLocalAppWithPath(record.value(NSAppsArray::pathKey).toString());
            }
            DispatchQueue::dispatchBlockInMainQueue([self, entry, server] {
                if (!self)
                    return;
                const auto shown = [self] {
                    if (self)
                        self->entryShown();
                };
                if (server)
                    self->showInformationAboutServerGame(entry, shown);
                else
                    self->showInformationAboutLocalGame(entry, shown);
            });
        });
}
