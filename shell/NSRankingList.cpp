#include "shell/NSRankingList.h"

#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/ServiceSettings.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "shell/TabsManager.h"

#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The rows share the list with its margins: 80 points of it are not rows.
constexpr double kListMargin = 80;
constexpr double kTextToRowHeight = 0.8;
// A row's text fits the table's width at this many characters of a row's height.
constexpr double kCharactersPerRowHeight = 21;

}

NSRankingList::NSRankingList(QWidget *parent)
    : QScrollArea(parent)
    , m_rankingTable(new QTableWidget(0, 1))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_rankingTable->horizontalHeader()->hide();
    m_rankingTable->horizontalHeader()->setStretchLastSection(true);
    m_rankingTable->verticalHeader()->hide();
    m_rankingTable->verticalHeader()->setMinimumSectionSize(1);
    m_rankingTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_rankingTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rankingTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_rankingTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_rankingTable->setShowGrid(false);
    m_rankingTable->setAlternatingRowColors(true);
    m_rankingTable->setWordWrap(false);
    m_rankingTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(m_rankingTable);
    connect(m_rankingTable, &QAbstractItemView::doubleClicked, this, [this] { doubleAction(); });
}

void NSRankingList::setTableType(const QString &tableType)
{
    m_tableType = tableType;
    reloadData();
}

bool NSRankingList::isCatalogueServerReachable()
{
    return NSWebUtilities::isWebsiteAvailable(QUrl(ServiceSettings::catalogueServerURL()).host());
}

void NSRankingList::loadRankingListForVideoCard(const QString &videoCardType)
{
    // A fetch already under way answers this call too: one fetch per list.
    const bool fetch = !m_appsMenuArray && !m_fetching;
    if (fetch)
        m_fetching = true;
    const QString type = m_tableType;
    QPointer<NSRankingList> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("loadRankingList")), DispatchQueue::PriorityNormal, false,
        [self, fetch, type, videoCardType, analytics = m_analytics] {
            std::optional<QVariantList> entries;
            if (fetch && isCatalogueServerReachable())
                entries = NSMarrowgateClient::rankingOfType(type, numberOfResults, videoCardType, analytics);
            DispatchQueue::dispatchBlockInMainQueue([self, fetch, entries] {
                if (!self)
                    return;
                if (fetch) {
                    self->m_fetching = false;
                    if (!self->m_appsMenuArray)
                        self->m_appsMenuArray = entries;
                }
                self->reloadData();
            });
        });
}

double NSRankingList::cellHeightForListHeight(double listHeight)
{
    return std::max(1.0, (listHeight - kListMargin) / numberOfResults);
}

double NSRankingList::fontSizeForCellHeight(double cellHeight)
{
    return kTextToRowHeight * std::max(1.0, cellHeight);
}

int NSRankingList::stretchForTableWidth(double tableWidth, double cellHeight)
{
    // Qt's stretch is 100 × (1 + expansion), the expansion being the width
    // the text may take over its natural width.
    const double stretch = 100.0 * std::max(0.0, tableWidth) / (std::max(1.0, cellHeight) * kCharactersPerRowHeight);
    return int(std::clamp(std::lround(stretch), 1L, 4000L));
}

double NSRankingList::tableViewCellHeight() const
{
    return cellHeightForListHeight(height());
}

int NSRankingList::numberOfRowsInTableView() const
{
    return m_appsMenuArray ? int(m_appsMenuArray->size()) : 0;
}

QFont NSRankingList::rowFont() const
{
    const double cellHeight = tableViewCellHeight();
    QFont font = QApplication::font();
    // A point of the layout is one logical pixel, as on a Mac.
    font.setPixelSize(std::max(1, int(std::lround(fontSizeForCellHeight(cellHeight)))));
    font.setStretch(stretchForTableWidth(m_rankingTable->width(), cellHeight));
    return font;
}

QVariantMap NSRankingList::entryAtRow(int row) const
{
    if (!m_appsMenuArray || row < 0 || row >= m_appsMenuArray->size())
        return {};
    return m_appsMenuArray->at(row).toMap();
}

QString NSRankingList::valueForLatestPortAtRow(int row) const
{
    const QVariantMap entry = entryAtRow(row);
    return QStringLiteral("(%1) %2").arg(entry.value(QStringLiteral("date")).toString(),
                                         entry.value(QStringLiteral("name")).toString());
}

QString NSRankingList::valueForPopularPortAtRow(int row) const
{
    const QVariantMap entry = entryAtRow(row);
    const QString downloads = QLocale().toString(entry.value(QStringLiteral("downloads")).toDouble(), 'f',
                                                 QLocale::FloatingPointShortest);
    return MGLocalized("(%1 down.) %2").arg(downloads, entry.value(QStringLiteral("name")).toString());
}

QString NSRankingList::valueForHighratedPortAtRow(int row) const
{
    const QVariantMap entry = entryAtRow(row);
    const float rate = entry.value(QStringLiteral("rate")).toFloat();
    return QStringLiteral("%1 - %2").arg(QLocale().toString(rate, 'f', 1), entry.value(QStringLiteral("name")).toString());
}

QString NSRankingList::textForRow(int row) const
{
    if (m_tableType == QStringLiteral("latest"))
        return valueForLatestPortAtRow(row);
    if (m_tableType == QStringLiteral("popular"))
        return valueForPopularPortAtRow(row);
    if (m_tableType == QStringLiteral("highrated"))
        return valueForHighratedPortAtRow(row);
    return entryAtRow(row).value(QStringLiteral("name")).toString();
}

void NSRankingList::reloadData()
{
    const int rows = numberOfRowsInTableView();
    const int cellHeight = std::max(1, int(std::lround(tableViewCellHeight())));
    const QFont font = rowFont();
    m_rankingTable->verticalHeader()->setDefaultSectionSize(cellHeight);
    m_rankingTable->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *item = m_rankingTable->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_rankingTable->setItem(row, 0, item);
        }
        item->setText(textForRow(row));
        item->setFont(font);
        m_rankingTable->setRowHeight(row, cellHeight);
    }
    emit reloaded();
}

void NSRankingList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    reloadData();
}

void NSRankingList::setAppsMenuArrayForTesting(const std::optional<QVariantList> &entries)
{
    m_appsMenuArray = entries;
    reloadData();
}

void NSRankingList::doubleAction()
{
    const QModelIndexList selected = m_rankingTable->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    if (row < 0 || row >= numberOfRowsInTableView())
        return;
    openEntryWithID(NSAppData::integerOfCatalogueValue(entryAtRow(row).value(QStringLiteral("id"))).value_or(0));
}

void NSRankingList::openEntryWithID(qint64 appID)
{
    QPointer<NSRankingList> self = this;
    // The entry's details come from the catalogue server: never on the main thread.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("rankingListOpenEntry")), DispatchQueue::PriorityNormal, false,
        [self, appID, analytics = m_analytics] {
            const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(appID, analytics);
            DispatchQueue::dispatchBlockInMainQueue([self, entry] {
                if (!self || !self->m_tabsManager || !self->m_libraryTabManager)
                    return;
                self->m_tabsManager->openTab(TabsManager::LibraryTab);
                QPointer<NSLibraryTabView> library = self->m_libraryTabManager;
                library->gameDescriptionView()->setAppData(entry, [self, library] {
                    if (library)
                        library->showPortDescriptionTab();
                    if (self)
                        emit self->entryShown();
                });
            });
        });
}
