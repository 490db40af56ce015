#pragma once

#include <QString>

#include <functional>
#include <memory>

class NSAppData;
class NSAppsArray;
class NSDescriptionView;
class NSLibraryTabView;
class NSSegmentedControl;
class WrapperCreation;

// What the library tab controller asks of each of its two interchangeable
// views, the classic list and the grid. The controller owns the model and
// decides what is loaded; a view shows the model's current list and its own
// port page.
class NSLibraryView
{
public:
    virtual ~NSLibraryView() = default;

    // Makes the view current after a layout switch: its local/server switch
    // shows the model's tab and it shows the model's current list.
    virtual void start() = 0;
    virtual bool isGridView() const = 0;
    // Redraws from the model's filtered list.
    virtual void reloadTableContents() = 0;
    // Shows the entry on the view's port page; none, or an invalid one, shows
    // the empty page.
    virtual void showInformationAboutGame(const std::shared_ptr<NSAppData> &entry) = 0;
    virtual void showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry,
                                               const std::function<void()> &blockInTheEnd) = 0;
    virtual void showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry,
                                                const std::function<void()> &blockInTheEnd) = 0;
    // Empties what is shown as the view needs, then has the controller load
    // the server list (1) or the local list (any other type).
    virtual void reloadTableWithType(qint64 type) = 0;
    virtual void refreshRightClickMenu() = 0;
    // The port's bundle changed on the disk: what the view shows of it
    // beyond its record (a tile's icon) is read again.
    virtual void reloadPortAtPath(const QString &path) { (void)path; }

    // The grid's way back from its port page to the tiles.
    virtual void backToList() {}
    // The classic list's memory of the entry its page showed, and its empty page.
    virtual void setLastSelectedAppID(qint64 appID) { (void)appID; }
    virtual void showNullApp() {}

    virtual NSDescriptionView *gameDescriptionView() const = 0;
    virtual NSSegmentedControl *localServerSwitch() const = 0;
    virtual QString searchText() const = 0;

    NSLibraryTabView *libraryTabView() const { return m_libraryTabView; }
    void setLibraryTabView(NSLibraryTabView *controller) { m_libraryTabView = controller; }
    NSAppsArray *appsArray() const { return m_appsArray; }
    // The views follow the model's change signals from here on.
    virtual void setAppsArray(NSAppsArray *model) { m_appsArray = model; }
    WrapperCreation *wrapperCreation() const { return m_wrapperCreation; }
    void setWrapperCreation(WrapperCreation *creator) { m_wrapperCreation = creator; }

private:
    NSLibraryTabView *m_libraryTabView = nullptr;
    NSAppsArray *m_appsArray = nullptr;
    WrapperCreation *m_wrapperCreation = nullptr;
};
