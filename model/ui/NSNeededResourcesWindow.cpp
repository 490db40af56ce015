#include "model/ui/NSNeededResourcesWindow.h"

#include "model/ModelServices.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXWorkspace.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "widgets/NSProgressView.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const char *const kMasterWrapperText = "Wineskin Master Wrapper is Updated";
const char *const kHomeFolderText = "Home Folder is Writable";
const char *const kFixText = "Double-click to Fix";
const char *const kNothingText = "Nothing to do";

} // namespace

NSNeededResourcesWindow::NSNeededResourcesWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_table(new QTableWidget(0, 3, this))
{
    setWindowTitle(MGLocalized("Needed Resources"));
    m_table->setHorizontalHeaderLabels({MGLocalized("Resource"), MGLocalized("State"), MGLocalized("Action")});
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_table->horizontalHeader()->setSectionResizeMode(TextColumn, QHeaderView::Stretch);
    // Fixed widths: the columns keep their place whatever the states say.
    const QFontMetrics metrics(m_table->font());
    const int actionWidth = std::max(metrics.horizontalAdvance(MGLocalized(kFixText)),
                                     metrics.horizontalAdvance(MGLocalized(kNothingText)))
                            + 24;
    m_table->horizontalHeader()->setSectionResizeMode(SymbolColumn, QHeaderView::Fixed);
    m_table->horizontalHeader()->setSectionResizeMode(ActionColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(SymbolColumn, 60);
    m_table->setColumnWidth(ActionColumn, actionWidth);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { shouldEditTableColumn(column, row); });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    resize(480, m_table->horizontalHeader()->sizeHint().height() + 2 * RowHeight + 2 * m_table->frameWidth()
                    + layout->contentsMargins().top() + layout->contentsMargins().bottom());
}

NSNeededResourcesWindow::~NSNeededResourcesWindow() = default;

void NSNeededResourcesWindow::launchWindow()
{
    show();
    raise();
    activateWindow();
    reloadContents();
}

void NSNeededResourcesWindow::reloadContents()
{
    const int generation = ++m_reloadGeneration;
    QPointer<NSNeededResourcesWindow> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("neededResourcesReload")), DispatchQueue::PriorityNormal, false,
        [self, generation, creator = m_creator] {
            const QList<ResourceValue> values{
                {MGLocalized(kMasterWrapperText), wineskinWrapperStateWithCreator(creator)},
                {MGLocalized(kHomeFolderText), isHomeFolderWritable() ? ResourceInOrder : ResourceMissing}};
            DispatchQueue::dispatchBlockInMainQueue([self, generation, values] {
                if (!self || generation != self->m_reloadGeneration)
                    return;
                self->m_resourcesValues = values;
                self->fillTable();
                emit self->contentsReloaded();
            });
        });
}

int NSNeededResourcesWindow::wineskinWrapperStateWithCreator(const Creator &creator)
{
    const QString newest = ModelServices::newestWineskinWrapperVersion();
    if (newest.isEmpty())
        return ResourceUnknown;
    const QString installed = creator.currentWineskinWrapperVersion ? creator.currentWineskinWrapperVersion() : QString();
    return !installed.isEmpty() && installed == newest ? ResourceInOrder : ResourceMissing;
}

bool NSNeededResourcesWindow::isHomeFolderWritable()
{
    return QRXFileManager::isWritableFileAtPath(SystemPaths::homeFolder() + QLatin1Char('/'));
}

QString NSNeededResourcesWindow::symbolForNumber(int state)
{
    switch (state) {
    case ResourceMissing:
        return QStringLiteral("✕");
    case ResourceInOrder:
        return QStringLiteral("✓");
    default:
        return QStringLiteral("?");
    }
}

int NSNeededResourcesWindow::numberOfRowsInTableView() const
{
    return int(m_resourcesValues.size());
}

QVariant NSNeededResourcesWindow::objectValueForTableColumn(int column, int row) const
{
    if (row < 0 || row >= m_resourcesValues.size())
        return {};
    const ResourceValue &value = m_resourcesValues.at(row);
    switch (column) {
    case TextColumn:
        return value.first;
    case SymbolColumn:
        return symbolForNumber(value.second);
    case ActionColumn:
        return value.second == ResourceMissing ? MGLocalized(kFixText) : MGLocalized(kNothingText);
    default:
        return {};
    }
}

int NSNeededResourcesWindow::heightOfRow(int row) const
{
    Q_UNUSED(row);
    return RowHeight;
}

bool NSNeededResourcesWindow::shouldEditTableColumn(int column, int row)
{
    Q_UNUSED(column);
    if (row < 0 || row >= m_resourcesValues.size() || m_resourcesValues.at(row).second != ResourceMissing)
        return false;
    if (row == HomeFolderRow)
        openHomeFolderHelp();
    else if (row == MasterWrapperRow)
        fixMasterWrapper();
    return false;
}

void NSNeededResourcesWindow::fillTable()
{
    m_table->setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < numberOfRowsInTableView(); ++row) {
        for (int column = TextColumn; column <= ActionColumn; ++column) {
            auto *item = new QTableWidgetItem(objectValueForTableColumn(column, row).toString());
            if (column != TextColumn)
                item->setTextAlignment(Qt::AlignCenter);
            if (column == SymbolColumn) {
                const int state = m_resourcesValues.at(row).second;
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
                if (state != ResourceUnknown)
                    item->setForeground(state == ResourceInOrder ? QColor(0x2e, 0x8b, 0x3a) : QColor(0xc6, 0x28, 0x28));
            }
            m_table->setItem(row, column, item);
        }
        m_table->setRowHeight(row, heightOfRow(row));
    }
}

void NSNeededResourcesWindow::fixMasterWrapper()
{
    // A second double-click while the download runs would start a second
    // update of the same folder.
    if (m_fixing || !m_creator.updateWineskin)
        return;
    m_fixing = true;
    if (NSProgressView *panel = NSProgressView::sharedInstance()) {
        panel->setMessage(MGLocalized("Updating Wineskin..."), ProgressPriorityNeededResources);
        panel->showWithPriority(ProgressPriorityNeededResources);
    }
    QPointer<NSNeededResourcesWindow> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("neededResourcesUpdateWineskin")), DispatchQueue::PriorityNormal, false,
        [self, update = m_creator.updateWineskin] {
            // The row shows what the update left; its own failure text belongs
            // to the installation's summary.
            update();
            DispatchQueue::dispatchBlockInMainQueue([self] {
                if (NSProgressView *panel = NSProgressView::sharedInstance())
                    panel->closeWithPriority(ProgressPriorityNeededResources);
                if (!self)
                    return;
                self->m_fixing = false;
                self->reloadContents();
                emit self->fixFinished();
            });
        });
}

void NSNeededResourcesWindow::openHomeFolderHelp()
{
    const QString address = ServiceSettings::homeFolderHelpURL();
    if (address.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(ServiceSettings::kHomeFolderHelpURL));
        return;
    }
    QRXWorkspace::openWebAddress(QUrl(address));
}
