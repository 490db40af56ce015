#pragma once

#include "platform/ui/QRXKeyCaptureField.h"

#include <QMainWindow>

class NSHomePreferencesTableView;
class NSPreferencesToolbar;
class NSThemeManager;
class QCheckBox;
class QPushButton;
class QRXUpdater;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

// The preferences window: a toolbar over six pages. Each control shows its
// setting as it was when the window was made and stores a change at once.
class NSPreferencesView : public QMainWindow, public QRXKeyCaptureFieldDelegate
{
    Q_OBJECT

public:
    // A home table given is the one its Home Tab page shows (the window takes
    // it); without one the window makes its own.
    explicit NSPreferencesView(QWidget *parent = nullptr, NSHomePreferencesTableView *homePreferencesTable = nullptr);

    QCheckBox *developerModeButton() const { return m_developerModeButton; }
    QCheckBox *chooseVideoCardOnInstallButton() const { return m_chooseVideoCardOnInstallButton; }
    QCheckBox *automaticCrashLogsButton() const { return m_automaticCrashLogsButton; }
    QCheckBox *disableMasterWrapperCheckButton() const { return m_disableMasterWrapperCheckButton; }
    QCheckBox *automaticallyCheckForUpdatesButton() const { return m_automaticallyCheckForUpdatesButton; }
    // Each is the number field and its stepper in one.
    QSpinBox *descriptionFontSizeStepper() const { return m_descriptionFontSizeStepper; }
    QSpinBox *webviewFontSizeStepper() const { return m_webviewFontSizeStepper; }
    QRXKeyCaptureField *screenshotKeyField() const { return m_screenshotKeyField; }
    QRXKeyCaptureField *recordScreenKeyField() const { return m_recordScreenKeyField; }
    QCheckBox *darkStyleMenusButton() const;
    NSPreferencesToolbar *toolbar() const { return m_toolbar; }
    QStackedWidget *tabView() const { return m_tabView; }
    NSThemeManager *themeManager() const { return m_themeManager; }
    NSHomePreferencesTableView *homePreferencesTable() const { return m_homePreferencesTable; }

    QRXUpdater *updater() const { return m_updater; }
    void setUpdater(QRXUpdater *updater) { m_updater = updater; }

    // The library's list of the folders scanned for ports, shown on the
    // "Apps Folders" page in place of what was there.
    void setAppsFoldersView(QWidget *view);
    QWidget *appsFoldersView() const { return m_appsFoldersView; }

    // Shows every stored value.
    void awakeFromNib();

    void selectedDeveloperMode();
    void chooseVideoCardOnInstallAction();
    void selectedAutomaticCrashLog();
    void disableMasterWrapperCheck();
    void atomaticallyCheckForUpdates();
    void changeFontSizeValue();
    void changeWebViewZoom();
    void keyCaptureField(QRXKeyCaptureField *field, std::uint32_t didChangedKeyUsageKeycode) override;

    // Whether the system's web view zooms text of its own, so that ours is off.
    static bool webViewHasOwnTextZoom();

private:
    QWidget *makeAccessibilityPage();
    QWidget *makeAppsFoldersPage();
    QWidget *makeCustomizePage();
    QWidget *makeDeveloperPage();
    QWidget *makeScreenCapturePage();
    QWidget *makeHomeTabPage();
    QCheckBox *makeCheckBox(const QString &title, void (NSPreferencesView::*action)());
    static void storeCheckBox(const QCheckBox *box, const QString &key);

    QCheckBox *m_developerModeButton = nullptr;
    QCheckBox *m_chooseVideoCardOnInstallButton = nullptr;
    QCheckBox *m_automaticCrashLogsButton = nullptr;
    QCheckBox *m_disableMasterWrapperCheckButton = nullptr;
    QCheckBox *m_automaticallyCheckForUpdatesButton = nullptr;
    QSpinBox *m_descriptionFontSizeStepper = nullptr;
    QSpinBox *m_webviewFontSizeStepper = nullptr;
    QRXKeyCaptureField *m_screenshotKeyField = nullptr;
    QRXKeyCaptureField *m_recordScreenKeyField = nullptr;
    NSPreferencesToolbar *m_toolbar = nullptr;
    QStackedWidget *m_tabView = nullptr;
    NSThemeManager *m_themeManager = nullptr;
    NSHomePreferencesTableView *m_homePreferencesTable = nullptr;
    QVBoxLayout *m_appsFoldersLayout = nullptr;
    QWidget *m_appsFoldersView = nullptr;
    QRXUpdater *m_updater = nullptr;
};
