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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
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
    layout->addWidget(m_appsFoldersTable, 1);
    connect(m_appsFoldersTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { shouldEditRow(row); });

    auto *buttons = new QHBoxLayout;
    const auto rowButton = [&](const QString &text, const QString &tip, void (NSAppsFoldersList::*action)(QObject *)) {
        auto *button = new QToolButton;
        button->setText(text);
        button->setToolTip(tip);
        connect(button, &QToolButton::clicked, this, [this, action] { (this->*action)(nullptr); });
        buttons->addWidget(button);
        return button;
    };
    m_addButton = rowButton(QStringLiteral("+"), MGLocalized("Add a folder"), &NSAppsFoldersList::addItem);
    m_removeButton = rowButton(QStringLiteral("\u2212"), MGLocalized("Remove the selected folders"),
                               &NSAppsFoldersList::removeItem);
    m_moveUpButton = rowButton(QStringLiteral("\u25B2"), MGLocalized("Move the folder up"), &NSAppsFoldersList::moveItemUp);
    m_moveDownButton =
        rowButton(QStringLiteral("\u25BC"), MGLocalized("Move the folder down"), &NSAppsFoldersList::moveItemDown);
    buttons->addStretch(1);
    auto *reset = new QPushButton(MGLocalized("Reset Local Apps List"));
    reset->setToolTip(MGLocalized("Forget the local list and build it anew from these folders"));
    connect(reset, &QPushButton::clicked, this, [this] { resetLocalLibrary(); });
    buttons->addWidget(reset);
    m_resetButton = reset;
    layout->addLayout(buttons);
}

NSLibraryTabView *NSAppsFoldersList::libraryTabView() const
{
    return m_libraryTabView;
}

void NSAppsFoldersList::setLibraryTabView(NSLibraryTabView *view)
{
    if (m_libraryTabView)
        disconnect(this, &NSAppsFoldersList::appsFoldersChanged, m_libraryTabView, nullptr);
    m_libraryTabView = view;
    if (view)
        connect(this, &NSAppsFoldersList::appsFoldersChanged, view, &NSLibraryTabView::rescanLibraryFolders);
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
    m_savedFolders = m_appsFoldersArray;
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
    const bool written = storeFolders(m_appsFoldersArray);
    // The folders hold for this run even when the file couldn't be written.
    const QStringList previous = m_savedFolders;
    m_savedFolders = m_appsFoldersArray;
    if (previous != m_savedFolders)
        emit appsFoldersChanged(previous);
    return written;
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
