#pragma once

#include "library/NSLibraryViewBase.h"

#include <QMenu>
#include <QPointer>

class NSLibraryListModel;
class QListView;
class QMimeData;

// The classic layout: the list of names beside the port page. Choosing a row
// loads its entry in the background for the page; a right click opens the
// entry's menu; on the local list, files dropped from the file manager join
// the library and rows can be dragged into a new order.
class NSLibraryListView : public NSLibraryViewBase
{
    Q_OBJECT

public:
    explicit NSLibraryListView(NSLibraryTabView *controller, QWidget *parent = nullptr);
    ~NSLibraryListView() override;

    void start() override;
    bool isGridView() const override { return false; }
    void reloadTableContents() override;
    void reloadTableWithType(qint64 type) override;
    void showInformationAboutGame(const std::shared_ptr<NSAppData> &entry) override;
    void showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                       const std::function<void()> &blockInTheEnd) override;
    void showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                        const std::function<void()> &blockInTheEnd) override;
    void refreshRightClickMenu() override;
    void setLastSelectedAppID(qint64 appID) override { m_lastSelectedAppID = appID; }
    qint64 lastSelectedAppID() const { return m_lastSelectedAppID; }
    void showNullApp() override;
    void setAppsArray(NSAppsArray *model) override;

    void changeTableTypeTo(qint64 type);
    void showSelectedAppWithBlockInTheEnd(const std::function<void()> &blockInTheEnd);
    void showNullAppWithBlockInTheEnd(const std::function<void()> &blockInTheEnd);
    void setTableMenuHasLocalAppsMenu();

    // The organise menu's actions; tag 1 keeps the order as the automatic one.
    void organizeByNothing(int tag);
    void organizeByName(int tag);
    void organizeBySize(int tag);

    // The right click at a point of the table's viewport.
    void rightMouseDown(const QPoint &position);

    QListView *appsListTable() const { return m_table; }
    NSLibraryListModel *listModel() const { return m_model; }
    // The view's menu now: the shown entry's, the organise menu, or none.
    QMenu *menu() const { return m_menu; }
    // The selected row, -1 when none.
    int selectedRow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setMenu(QMenu *menu);
    void openMenuAt(const QPoint &globalPosition);
    void selectRowOnly(int row);
    // Answers whether the drag carries files the local list takes.
    bool acceptsFileDrag(const QMimeData *data) const;
    // Hands the dropped files to the library; false when it doesn't take them.
    bool takeFileDrop(const QMimeData *data);
    void answerFileDrag(QDragMoveEvent *event) const;
    void answerFileDrop(QDropEvent *event);
    void reorderRow(int from, int to);
    // The filtered list again, then the rows and the organise menu.
    void refilterThenReload(const std::function<void()> &beforeReload);

    QListView *m_table;
    NSLibraryListModel *m_model;
    QPointer<QMenu> m_menu;
    qint64 m_lastSelectedAppID = 0;
    // Each selection's load counts; the page takes only the latest.
    quint64 m_selectionGeneration = 0;
    bool m_selectingForMenu = false;
};
