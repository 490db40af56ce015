#include "library/NSAppsFoldersList.h"

#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kAppListKey = QStringLiteral("App List");

QStringList storedFolders()
{
    QStringList folders;
    for (const QVariant &folder : UserDefaults::arrayForKey(NSAppsArray::mainFolderKey))
        folders.append(folder.toString());
    return folders;
}

bool storeFolders(const QStringList &folders)
{
    UserDefaults::setObject(QVariant(folders), NSAppsArray::mainFolderKey);
    return UserDefaults::synchronize();
}

bool isTextBeingEdited()
{
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
        || qobject_cast<QPlainTextEdit *>(focus);
}

} // namespace

NSAppsFoldersList::NSAppsFoldersList(QWidget *parent) : QWidget(parent), m_appsFoldersTable(new QTableWidget(this))
{
    m_appsFoldersTable->setColumnCount(1);
    m_appsFoldersTable->horizontalHeader()->hide();
    m_appsFoldersTable->horizontalHeader()->setStretchLastSection(true);
    m_appsFoldersTable->verticalHeader()->hide();
    m_appsFoldersTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_appsFoldersTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_appsFoldersTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_appsFoldersTable->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_appsFoldersTable);
    connect(m_appsFoldersTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { shouldEditRow(row); });
}

void NSAppsFoldersList::awakeFromNib()
{
    const QVariant stored = UserDefaults::objectForKey(NSAppsArray::mainFolderKey);
    if (!stored.isValid() || stored.typeId() == QMetaType::QString)
        storeFolders({SystemPaths::applicationsFolder() + QLatin1Char('/')});
    // Every launch: a removed games folder comes back while it exists.
    const QString games = SystemPaths::gamesFolder() + QLatin1Char('/');
    QStringList folders = storedFolders();
    if (QRXFileManager::directoryExistsAtPath(SystemPaths::gamesFolder()) && !folders.contains(games)) {
        folders.prepend(games);
        storeFolders(folders);
    }
    m_appsFoldersArray = storedFolders();
    reloadData();
}

QString NSAppsFoldersList::objectValueForRow(int row) const
{
    if (row < 0 || row >= m_appsFoldersArray.size())
        return {};
    return QRXFileManager::userReadablePathForItemAtPath(m_appsFoldersArray.at(row), QString());
}

bool NSAppsFoldersList::shouldEditRow(int row)
{
    if (row < 0 || row >= m_appsFoldersArray.size())
        return false;
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the Apps Folder");
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.allowsMultipleSelection = false;
    request.directory = m_appsFoldersArray.at(row);
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
    if (!chosen.isEmpty() && row < m_appsFoldersArray.size()) {
        QString folder = chosen.first();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        m_appsFoldersArray[row] = folder;
        reloadData();
        saveAppsFolderList();
    }
    return false;
}

void NSAppsFoldersList::addItem(QObject *)
{
    const QList<int> selected = selectedRows();
    const QString folder = SystemPaths::applicationsFolder() + QLatin1Char('/');
    if (selected.isEmpty())
        m_appsFoldersArray.append(folder);
    else
        m_appsFoldersArray.insert(selected.first(), folder);
    reloadData();
    saveAppsFolderList();
}

void NSAppsFoldersList::removeItem(QObject *)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty())
        return;
    for (auto row = selected.crbegin(); row != selected.crend(); ++row)
        m_appsFoldersArray.removeAt(*row);
    reloadData();
    selectRow(selected.first() - 1);
    saveAppsFolderList();
}

void NSAppsFoldersList::moveItemUp(QObject *)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty() || selected.first() == 0)
        return;
    replaceItemAtIndex(selected.first(), selected.first() - 1);
    reloadData();
    selectRow(selected.first() - 1);
    saveAppsFolderList();
}

void NSAppsFoldersList::moveItemDown(QObject *)
{
    const QList<int> selected = selectedRows();
    if (selected.isEmpty() || selected.first() >= m_appsFoldersArray.size() - 1)
        return;
    replaceItemAtIndex(selected.first(), selected.first() + 1);
    reloadData();
    selectRow(selected.first() + 1);
    saveAppsFolderList();
}

void NSAppsFoldersList::resetLocalLibrary(QObject *)
{
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, MGLocalized("Do you want to reset your Local apps list?"),
                                          false))
        return;
    UserDefaults::removeObjectForKey(kAppListKey);
    UserDefaults::synchronize();
    if (m_libraryTabView)
        m_libraryTabView->loadLocalApps();
}

bool NSAppsFoldersList::keyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (selectedRows().isEmpty())
            QApplication::beep();
        else if (!isTextBeingEdited()) {
            removeItem();
            return true;
        }
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (key == Qt::Key_Equal || key == Qt::Key_Plus) {
            addItem();
            return true;
        }
        if (key == Qt::Key_Minus) {
            removeItem();
            return true;
        }
    }
    return false;
}

bool NSAppsFoldersList::saveAppsFolderList()
{
    return storeFolders(m_appsFoldersArray);
}

void NSAppsFoldersList::replaceItemAtIndex(int index, int withIndex)
{
    if (index < 0 || withIndex < 0 || index >= m_appsFoldersArray.size() || withIndex >= m_appsFoldersArray.size())
        return;
    m_appsFoldersArray.swapItemsAt(index, withIndex);
}

bool NSAppsFoldersList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_appsFoldersTable && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (keyDown(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NSAppsFoldersList::reloadData()
{
    m_appsFoldersTable->clearSelection();
    m_appsFoldersTable->setRowCount(numberOfRowsInTableView());
    for (int row = 0; row < numberOfRowsInTableView(); ++row)
        m_appsFoldersTable->setItem(row, 0, new QTableWidgetItem(objectValueForRow(row)));
}

QList<int> NSAppsFoldersList::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_appsFoldersTable->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void NSAppsFoldersList::selectRow(int row)
{
    m_appsFoldersTable->clearSelection();
    if (row >= 0 && row < m_appsFoldersTable->rowCount())
        m_appsFoldersTable->selectRow(row);
}
