#include "editing/NSWSIWinetricksTable.h"

#include "editing/NSModalHandOver.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "server/NSMarrowgateClient.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

bool isDownloadAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

} // namespace

NSWSIWinetricksTable::NSWSIWinetricksTable(std::shared_ptr<NSMarrowgateClient> client, QWidget *parent)
    : NSEditableTableView(parent)
    , m_engines([client] { return client->wineskinEnginesAvailableForDownload(); })
{
    setEditableModel(&m_model);

    setVideoCardWindow = new QDialog(this);
    setVideoCardWindow->setWindowTitle(MGLocalized("Video Cards"));
    auto *layout = new QVBoxLayout(setVideoCardWindow);
    for (const QString &family : NSWSIWinetricksTableModel::videoCardFamilies()) {
        auto *box = new QCheckBox(family, setVideoCardWindow);
        videoCardCheckBoxes << box;
        layout->addWidget(box);
    }
    auto *confirm = new QPushButton(MGLocalized("OK"), setVideoCardWindow);
    layout->addWidget(confirm);
    connect(confirm, &QPushButton::clicked, this, &NSWSIWinetricksTable::setVideoCardsForActionConfirmation);
}

void NSWSIWinetricksTable::reloadTable()
{
    clearSelection();
    setArray(m_model.array());
}

void NSWSIWinetricksTable::addWinetrick()
{
    m_model.addItemAfterRow(selectedRow());
}

void NSWSIWinetricksTable::addEngineChange()
{
    // The engine lists come over the network: fetched on a queue of their own,
    // and the questions asked once they are there, if the table still is.
    QPointer<NSWSIWinetricksTable> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("winetricksTableEngines")), DispatchQueue::PriorityNormal, false,
        [self, engines = m_engines] {
            QMap<QString, QString> available = engines();
            DispatchQueue::dispatchBlockInMainQueue([self, available = std::move(available)] {
                if (self)
                    self->addEngineChangeAmong(available);
            });
        });
}

void NSWSIWinetricksTable::addEngineChangeAmong(const QMap<QString, QString> &engines)
{
    const QString name = QRXAlert::inputDialogWithTitle(MGLocalized("Add engine change"),
                                                        MGLocalized("Choose to which engine do you want to change:"),
                                                        QString());
    if (name.isNull())
        return;
    QString entry = NSWSIWinetricksTableModel::engineChangePrefix + name;
    if (!engines.contains(name)) {
        const QString link = QRXAlert::inputDialogWithTitle(MGLocalized("Custom engine URL"),
                                                            MGLocalized("Which is the download link of that custom engine?"),
                                                            QString());
        if (link.isNull())
            return;
        if (!isDownloadAddress(link)) {
            QRXAlert::showAlertOfType(2, MGLocalized("Invalid link! Inform a valid URL."));
            return;
        }
        entry = QStringLiteral("%1%2 (%3)").arg(NSWSIWinetricksTableModel::engineChangePrefix, name, link);
    }
    m_model.insertItemAfterRow(selectedRow(), entry);
}

void NSWSIWinetricksTable::moveItemUp()
{
    const int row = selectedRow();
    if (row <= 0)
        return;
    m_model.replaceItemAtIndex(row, row - 1);
    selectOnlyRow(row - 1);
}

void NSWSIWinetricksTable::moveItemDown()
{
    const int row = selectedRow();
    if (row < 0 || row >= m_model.rowCount() - 1)
        return;
    m_model.replaceItemAtIndex(row, row + 1);
    selectOnlyRow(row + 1);
}

void NSWSIWinetricksTable::setVideoCardsForAction()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const QList<bool> checked = NSWSIWinetricksTableModel::videoCardFamiliesOfEntry(m_model.array().at(row));
    for (int family = 0; family < videoCardCheckBoxes.size(); ++family)
        videoCardCheckBoxes.at(family)->setChecked(checked.at(family));
    NSModalHandOver::runModalInPlaceOfCurrent(*setVideoCardWindow);
}

void NSWSIWinetricksTable::setVideoCardsForActionConfirmation()
{
    const int row = selectedRow();
    if (row >= 0)
        m_model.setEntryAtRow(row, NSWSIWinetricksTableModel::entryWithVideoCardFamilies(m_model.array().at(row),
                                                                                          checkedFamilies()));
    setVideoCardWindow->hide();
    setVideoCardWindow->done(QDialog::Accepted);
}

QList<bool> NSWSIWinetricksTable::checkedFamilies() const
{
    QList<bool> checked;
    for (QCheckBox *box : videoCardCheckBoxes)
        checked << box->isChecked();
    return checked;
}

QString NSWSIWinetricksTable::stringWithSelectedVideoCards() const
{
    return NSWSIWinetricksTableModel::stringWithVideoCardFamilies(checkedFamilies());
}

bool NSWSIWinetricksTable::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.isValid() && (trigger & editTriggers()) && index.row() < m_model.rowCount()) {
        const QString entry = m_model.array().at(index.row());
        // The marker and engine changes are replaced, not typed over: the
        // new engine change takes the old one's place.
        if (entry == NSWSIWinetricksTableModel::installAppMarker || NSWSIWinetricksTableModel::isEngineChange(entry)) {
            removeItem();
            addEngineChange();
            return false;
        }
    }
    return NSEditableTableView::edit(index, trigger, event);
}
