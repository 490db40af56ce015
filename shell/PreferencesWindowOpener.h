#pragma once

#include <memory>

class MainWindow;
class NSHomePreferencesTableView;
class NSPreferencesView;

// The preferences window, made when first asked for (the Preferences
// command, or a test): its six pages cost the start more than the first
// window's own. Its home-tab table is made when first asked for too (it fills
// the home tab once the main window is on the screen); the window takes it
// when it is made.
class PreferencesWindowOpener
{
public:
    explicit PreferencesWindowOpener(MainWindow *window);
    ~PreferencesWindowOpener();

    NSPreferencesView *preferencesWindow();
    // The Preferences command.
    void showPreferencesWindow();
    NSHomePreferencesTableView *homePreferencesTable();

private:
    MainWindow *m_window;
    std::unique_ptr<NSHomePreferencesTableView> m_unplacedHomeTable;
    NSHomePreferencesTableView *m_homePreferencesTable = nullptr;
    NSPreferencesView *m_preferencesWindow = nullptr;
};
