#include "editing/NSWSIExtraFilesTable.h"

#include "editing/NSChoiceItemDelegate.h"
#include "model/NSPathUtilities.h"
#include "platform/Localization.h"
#include "platform/QRXFilePanel.h"

#include <QFileInfo>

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
    // A folder is named with its closing slash, as the drives are: so the
    // drive's own folder becomes "C:/", and the file keeps its name inside.
    QString place = chosen.first();
    if (QFileInfo(place).isDir() && !place.endsWith(QLatin1Char('/')))
        place += QLatin1Char('/');
    m_model.setDestinyAtRow(row, NSPathUtilities::getWindowsPathForMacPath(place, m_portPath));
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
