#include "shell/PreferencesWindowOpener.h"

#include "library/NSAppsFoldersList.h"
#include "shell/MainWindow.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSPreferencesView.h"
#include "shell/WindowPlacement.h"

PreferencesWindowOpener::PreferencesWindowOpener(MainWindow *window)
    : m_window(window)
{
}

PreferencesWindowOpener::~PreferencesWindowOpener() = default;

NSHomePreferencesTableView *PreferencesWindowOpener::homePreferencesTable()
{
    if (!m_homePreferencesTable) {
        m_unplacedHomeTable = std::make_unique<NSHomePreferencesTableView>();
        m_homePreferencesTable = m_unplacedHomeTable.get();
        m_homePreferencesTable->setHomeView(m_window->homeView());
    }
    return m_homePreferencesTable;
}

NSPreferencesView *PreferencesWindowOpener::preferencesWindow()
{
    if (m_preferencesWindow)
        return m_preferencesWindow;
    homePreferencesTable();
    m_preferencesWindow = new NSPreferencesView(m_window, m_unplacedHomeTable.release());
    auto *foldersList = new NSAppsFoldersList;
    foldersList->setLibraryTabView(m_window->libraryTabSelector());
    foldersList->awakeFromNib();
    m_preferencesWindow->setAppsFoldersView(foldersList);
    return m_preferencesWindow;
}

void PreferencesWindowOpener::showPreferencesWindow()
{
    WindowPlacement::showInFront(preferencesWindow(), m_window);
}
