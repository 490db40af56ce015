#pragma once

#include <QStringList>
#include <QWidget>

class NSLibraryTabView;
class QTableWidget;

// The preferences' list of library folders, the user default "Main Folder"
// that a first scan of the library walks, with the reset of the local list.
// Every change is saved at once; the local list follows only after a reset.
class NSAppsFoldersList : public QWidget
{
    Q_OBJECT

public:
    explicit NSAppsFoldersList(QWidget *parent = nullptr);

    QTableWidget *appsFoldersTable() const { return m_appsFoldersTable; }
    NSLibraryTabView *libraryTabView() const { return m_libraryTabView; }
    void setLibraryTabView(NSLibraryTabView *view) { m_libraryTabView = view; }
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reloadData();
    QList<int> selectedRows() const;
    void selectRow(int row);

    QTableWidget *m_appsFoldersTable;
    NSLibraryTabView *m_libraryTabView = nullptr;
    QStringList m_appsFoldersArray;
};
