#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class NSLibraryTabView;
class QAbstractButton;
class QTableWidget;

// The preferences' list of library folders, the user default "Main Folder"
// that the library walks, with the reset of the local list. Every change is
// saved at once, and the library tab given rescans its folders at once.
class NSAppsFoldersList : public QWidget
{
    Q_OBJECT

public:
    explicit NSAppsFoldersList(QWidget *parent = nullptr);

    QTableWidget *appsFoldersTable() const { return m_appsFoldersTable; }
    // The buttons under the table.
    QAbstractButton *addButton() const { return m_addButton; }
    QAbstractButton *removeButton() const { return m_removeButton; }
    QAbstractButton *moveUpButton() const { return m_moveUpButton; }
    QAbstractButton *moveDownButton() const { return m_moveDownButton; }
    QAbstractButton *resetButton() const { return m_resetButton; }
    NSLibraryTabView *libraryTabView() const;
    // The tab follows every change of the folders from now on.
    void setLibraryTabView(NSLibraryTabView *view);
    QStringList appsFoldersArray() const { return m_appsFoldersArray; }

    // Makes sure the stored folders are a list holding the games folder when
    // it exists, and shows them.
    void awakeFromNib();

    int numberOfRowsInTableView() const { return int(m_appsFoldersArray.size()); }
    QString objectValueForRow(int row) const;
    // Asks for a folder for the row; the cell is never edited in place.
    bool shouldEditRow(int row);

    void addItem(QObject *sender = nullptr);
    void removeItem(QObject *sender = nullptr);
    void moveItemUp(QObject *sender = nullptr);
    void moveItemDown(QObject *sender = nullptr);
    void resetLocalLibrary(QObject *sender = nullptr);

    // The table's keys: Delete removes, Ctrl (Command on a Mac) with "=" adds
    // and with "-" removes. YES when the key was taken.
    bool keyDown(int key, Qt::KeyboardModifiers modifiers);
    bool saveAppsFolderList();
    void replaceItemAtIndex(int index, int withIndex);

signals:
    // The folders stored are no longer `previousFolders`.
    void appsFoldersChanged(const QStringList &previousFolders);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadData();
    QList<int> selectedRows() const;
    void selectRow(int row);

    QTableWidget *m_appsFoldersTable;
    QAbstractButton *m_addButton = nullptr;
    QAbstractButton *m_removeButton = nullptr;
    QAbstractButton *m_moveUpButton = nullptr;
    QAbstractButton *m_moveDownButton = nullptr;
    QAbstractButton *m_resetButton = nullptr;
    QPointer<NSLibraryTabView> m_libraryTabView;
    QStringList m_appsFoldersArray;
    // What was stored last, to tell what a change replaced.
    QStringList m_savedFolders;
};
