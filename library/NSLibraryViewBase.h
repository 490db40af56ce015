#pragma once

#include "library/NSLibraryView.h"

#include <QWidget>

class QBoxLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

// What the two library layouts share: the local/server switch, the search
// field, the list of the model's entries and the loading of a chosen entry
// for the port page. The layouts differ in how they lay the entries out and
// where their port page stands.
class NSLibraryViewBase : public QWidget, public NSLibraryView
{
    Q_OBJECT

public:
    explicit NSLibraryViewBase(NSLibraryTabView *controller, QWidget *parent = nullptr);

    void start() override;
    void reloadTableContents() override;
    void showInformationAboutGame(const std::shared_ptr<NSAppData> &entry) override;
    void showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                       const std::function<void()> &blockInTheEnd) override;
    void showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                        const std::function<void()> &blockInTheEnd) override;
    void reloadTableWithType(qint64 type) override;
    void refreshRightClickMenu() override {}

    NSDescriptionView *gameDescriptionView() const override { return m_descriptionView; }
    NSSegmentedControl *localServerSwitch() const override { return m_localServerSwitch; }
    QString searchText() const override;

    QListWidget *entriesList() const { return m_entries; }
    QLineEdit *searchField() const { return m_searchField; }
    // The controls of the tab controller that stand in the layout in use.
    void takeSharedControls(const QList<QWidget *> &controls);

protected:
    QBoxLayout *headerLayout() const { return m_header; }
    // What the empty page shows for the tab in use: no entry, only the tab.
    std::shared_ptr<NSAppData> placeholderEntry() const;
    // The chosen entry is on the port page; the grid then turns to it.
    virtual void entryShown() {}

private:
    void loadEntryOfItem(QListWidgetItem *item);

    NSLibraryTabView *m_controller;
    NSSegmentedControl *m_localServerSwitch;
    QLineEdit *m_searchField;
    QListWidget *m_entries;
    NSDescriptionView *m_descriptionView;
    QBoxLayout *m_header;
    QBoxLayout *m_sharedSlot;
};
