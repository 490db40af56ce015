#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QTableWidget;

// What the system needs in order to make ports, whether each is in order,
// and a fix for what isn't: the master wrapper must be the newest one and the
// home folder writable. The states are worked out and the fixes run on a
// worker; the table follows on the main thread.
class NSNeededResourcesWindow : public QWidget
{
    Q_OBJECT

public:
    enum ResourceState : int { ResourceMissing = 0, ResourceInOrder = 1, ResourceUnknown = 2 };
    enum Row : int { MasterWrapperRow = 0, HomeFolderRow = 1 };
    enum Column : int { TextColumn = 0, SymbolColumn = 1, ActionColumn = 2 };
    static constexpr int RowHeight = 24;

    // What the window asks of the installation controller, which lives in a
    // layer above it. Both are called off the main thread.
    struct Creator
    {
        // The installed master wrapper's version; empty when none is.
        std::function<QString()> currentWineskinWrapperVersion;
        // Downloads and unpacks the newest master wrapper; blocks.
        std::function<bool()> updateWineskin;
    };

    // A row: the resource's text, then its state.
    using ResourceValue = QPair<QString, int>;

    explicit NSNeededResourcesWindow(QWidget *parent = nullptr);
    ~NSNeededResourcesWindow() override;

    Creator creator() const { return m_creator; }
    void setCreator(Creator creator) { m_creator = std::move(creator); }
    QTableWidget *table() const { return m_table; }
    QList<ResourceValue> resourcesValues() const { return m_resourcesValues; }

    // Brings the window to the front and works the states out anew.
    void launchWindow();
    // Works both states out on a worker; the rows change when it is done
    // (contentsReloaded).
    void reloadContents();

    // Blocking, as the first ask of a run waits for the listings: a worker's
    // call, or a test's.
    int wineskinWrapperIsUpdated() const { return wineskinWrapperStateWithCreator(m_creator); }
    static int wineskinWrapperStateWithCreator(const Creator &creator);
    static bool isHomeFolderWritable();
    static QString symbolForNumber(int state);

    int numberOfRowsInTableView() const;
    QVariant objectValueForTableColumn(int column, int row) const;
    int heightOfRow(int row) const;
    // A double-click: starts the row's fix when it isn't in order. Never
    // lets a cell be edited.
    bool shouldEditTableColumn(int column, int row);

    // A master-wrapper update runs.
    bool isFixing() const { return m_fixing; }

signals:
    void contentsReloaded();
    void fixFinished();

private:
    void fillTable();
    void fixMasterWrapper();
    static void openHomeFolderHelp();

    Creator m_creator;
    QTableWidget *m_table = nullptr;
    QList<ResourceValue> m_resourcesValues;
    bool m_fixing = false;
    // Only the newest reload's answer is shown.
    int m_reloadGeneration = 0;
};
