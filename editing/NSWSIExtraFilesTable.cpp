#include "editing/NSWSIExtraFilesTable.h"

#include "editing/NSChoiceItemDelegate.h"
#include "model/NSPathUtilities.h"
#include "platform/Localization.h"
#include "platform/QRXFilePanel.h"

NSWSIExtraFilesTable::NSWSIExtraFilesTable(QWidget *parent)
    : NSEditableTableView(parent)
{
    setEditableModel(&m_model);
    setItemDelegateForColumn(NSWSIExtraFilesTableModel::OrderColumn,
                             new NSChoiceItemDelegate({QStringLiteral("Before"), QStringLiteral("After")}, this));
}

bool NSWSIExtraFilesTable::chooseDestinyAtRow(int row)
{
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the destination place");
    request.canChooseFiles = true;
    request.canChooseDirectories = true;
    request.treatsPackagesAsDirectories = true;
    request.directory = m_portPath + QStringLiteral("/Contents");
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
    if (chosen.isEmpty())
        return false;
    m_model.setDestinyAtRow(row, NSPathUtilities::getWindowsPathForMacPath(chosen.first(), m_portPath));
    return true;
}

bool NSWSIExtraFilesTable::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (index.column() == NSWSIExtraFilesTableModel::DestinyColumn && !m_portPath.isEmpty()
        && (trigger & editTriggers()) && m_model.canEditDestinyAtRow(index.row())) {
        chooseDestinyAtRow(index.row());
        return false;
    }
    return NSEditableTableView::edit(index, trigger, event);
}
