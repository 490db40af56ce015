#include "shell/NSPreferencesView.h"

#include "library/NSAppsArray.h"
#include "library/NSAppsFoldersList.h"

#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXUpdater.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/ui/QRXAppearance.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSPreferencesToolbar.h"
#include "shell/NSThemeManager.h"
#include "widgets/NSMGWebView.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/WidgetLayout.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What the settings file holds for the key, as another start would read it.
QVariant storedValue(const QString &key)
{
    const auto stored = PropertyList::readDictionaryFromFile(SystemPaths::userDefaultsFile());
    return stored ? stored->value(key) : QVariant();
}

bool isInteger(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

class PreferencesWindowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        QRXUpdater::sharedUpdater().setAutomaticallyChecksForUpdates(true);
    }
};

} // namespace

TEST_F(PreferencesWindowTest, FirstRunShowsTheDefaultsAndNoHotKeys)
{
    NSPreferencesView window;
    EXPECT_FALSE(window.developerModeButton()->isChecked());
    EXPECT_FALSE(window.chooseVideoCardOnInstallButton()->isChecked());
    EXPECT_TRUE(window.automaticCrashLogsButton()->isChecked());
    EXPECT_FALSE(window.disableMasterWrapperCheckButton()->isChecked());
    EXPECT_TRUE(window.automaticallyCheckForUpdatesButton()->isChecked());
    EXPECT_EQ(window.descriptionFontSizeStepper()->value(), 12);
    EXPECT_EQ(window.screenshotKeyField()->keyUsage(), UserDefaultsKeys::noHotKey);
    EXPECT_EQ(window.recordScreenKeyField()->keyUsage(), UserDefaultsKeys::noHotKey);
    EXPECT_TRUE(window.screenshotKeyField()->text().isEmpty());
    // Loading shows values; it writes none of them.
    for (const QString &key : {UserDefaultsKeys::developerMode, UserDefaultsKeys::descriptionFontSize,
                               UserDefaultsKeys::screenshotHotKey, UserDefaultsKeys::recordScreenHotKey})
        EXPECT_FALSE(UserDefaults::hasKey(key)) << key.toStdString();
    EXPECT_EQ(window.toolbar()->selectedItemIdentifier(), NSPreferencesToolbar::accessibilityIdentifier);
    EXPECT_EQ(window.tabView()->currentIndex(), 0);
    EXPECT_EQ(window.darkStyleMenusButton(), window.themeManager()->darkMenusButton());
}

TEST_F(PreferencesWindowTest, StoredValuesAreShownWhenTheWindowIsMade)
{
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.9.5"));
    UserDefaults::setObject(1, UserDefaultsKeys::developerMode);
    UserDefaults::setObject(1, UserDefaultsKeys::chooseVideoCardOnInstall);
    UserDefaults::setObject(0, UserDefaultsKeys::automaticallySendCrashLogs);
    UserDefaults::setObject(1, UserDefaultsKeys::disableMasterWrapperIntegrityCheck);
    UserDefaults::setObject(false, UserDefaultsKeys::automaticallyCheckForUpdates);
    UserDefaults::setObject(18, UserDefaultsKeys::descriptionFontSize);
    UserDefaults::setObject(3, UserDefaultsKeys::webViewIncreaseTextSize);
    UserDefaults::setObject(0x3A, UserDefaultsKeys::screenshotHotKey);
    UserDefaults::setObject(0, UserDefaultsKeys::recordScreenHotKey);

    NSPreferencesView window;
    EXPECT_TRUE(window.developerModeButton()->isChecked());
    EXPECT_TRUE(window.chooseVideoCardOnInstallButton()->isChecked());
    EXPECT_FALSE(window.automaticCrashLogsButton()->isChecked());
    EXPECT_TRUE(window.disableMasterWrapperCheckButton()->isChecked());
    EXPECT_FALSE(window.automaticallyCheckForUpdatesButton()->isChecked());
    EXPECT_EQ(window.descriptionFontSizeStepper()->value(), 18);
    EXPECT_TRUE(window.webviewFontSizeStepper()->isEnabled());
    EXPECT_EQ(window.webviewFontSizeStepper()->value(), 3);
    EXPECT_EQ(window.screenshotKeyField()->keyUsage(), 0x3Au);
    EXPECT_EQ(window.screenshotKeyField()->text(), QStringLiteral("F1"));
    // 0 is a key of its own, not "no key".
    EXPECT_EQ(window.recordScreenKeyField()->keyUsage(), 0u);
}

TEST_F(PreferencesWindowTest, EachCheckBoxStoresAnIntegerUnderItsKey)
{
    AlertRecorder alerts;
    NSPreferencesView window;
    const QList<std::pair<QCheckBox *, QString>> boxes = {
        {window.developerModeButton(), UserDefaultsKeys::developerMode},
        {window.chooseVideoCardOnInstallButton(), UserDefaultsKeys::chooseVideoCardOnInstall},
        {window.automaticCrashLogsButton(), UserDefaultsKeys::automaticallySendCrashLogs},
        {window.disableMasterWrapperCheckButton(), UserDefaultsKeys::disableMasterWrapperIntegrityCheck},
    };
    for (const auto &[box, key] : boxes) {
        const int before = box->isChecked() ? 1 : 0;
        box->click();
        EXPECT_TRUE(isInteger(storedValue(key))) << key.toStdString();
        EXPECT_EQ(storedValue(key).toInt(), 1 - before) << key.toStdString();
        box->click();
        EXPECT_EQ(storedValue(key).toInt(), before) << key.toStdString();
    }
    // Only developer mode asks for a restart, once a click.
    EXPECT_EQ(alerts.messages(), QStringList(2, QStringLiteral("Restart Marrowgate so the changes will take effect")));
    EXPECT_EQ(alerts.requests.first().alertType, int(AlertTypeWarning));
}

TEST_F(PreferencesWindowTest, DeveloperModeIsStoredBeforeTheRestartWarning)
{
    AlertRecorder alerts;
    QVariant storedWhenWarned;
    alerts.answerWith([&](const QRXAlertRequest &) {
        storedWhenWarned = storedValue(UserDefaultsKeys::developerMode);
        return QRXAlertAnswer{};
    });
    NSPreferencesView window;
    window.developerModeButton()->click();
    EXPECT_EQ(storedWhenWarned.toInt(), 1);
    window.developerModeButton()->click();
    EXPECT_EQ(storedWhenWarned.toInt(), 0);
}

TEST_F(PreferencesWindowTest, AutomaticUpdatesAreStoredAsABooleanAndHandedToTheUpdater)
{
    NSPreferencesView window;
    QRXUpdater::sharedUpdater().setAutomaticallyChecksForUpdates(true);
    window.automaticallyCheckForUpdatesButton()->click();
    EXPECT_EQ(storedValue(UserDefaultsKeys::automaticallyCheckForUpdates).typeId(), QMetaType::Bool);
    EXPECT_FALSE(storedValue(UserDefaultsKeys::automaticallyCheckForUpdates).toBool());
    EXPECT_FALSE(QRXUpdater::sharedUpdater().automaticallyChecksForUpdates());
    window.automaticallyCheckForUpdatesButton()->click();
    EXPECT_TRUE(storedValue(UserDefaultsKeys::automaticallyCheckForUpdates).toBool());
    EXPECT_TRUE(QRXUpdater::sharedUpdater().automaticallyChecksForUpdates());
    EXPECT_EQ(UserDefaultsKeys::automaticallyCheckForUpdates, QRXUpdater::automaticChecksKey);
}

// Nothing here checks for updates by itself (the package manager updates the
// program), so the switch isn't offered; its key stays for when something does.
TEST_F(PreferencesWindowTest, TheAutomaticUpdatesSwitchIsHiddenWhileNothingChecksByItself)
{
    NSPreferencesView window;
    window.show();
    window.tabView()->setCurrentWidget(window.developerModeButton()->parentWidget());
    ASSERT_TRUE(window.developerModeButton()->isVisible());
    EXPECT_FALSE(window.automaticallyCheckForUpdatesButton()->isVisible());
    EXPECT_FALSE(UserDefaults::hasKey(UserDefaultsKeys::automaticallyCheckForUpdates));
    EXPECT_EQ(UserDefaultsKeys::automaticallyCheckForUpdates, QStringLiteral("SUEnableAutomaticChecks"));
}

TEST_F(PreferencesWindowTest, TheSteppersStoreTheirIntegers)
{
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.9.5"));
    NSPreferencesView window;
    window.descriptionFontSizeStepper()->setValue(16);
    EXPECT_TRUE(isInteger(storedValue(UserDefaultsKeys::descriptionFontSize)));
    EXPECT_EQ(storedValue(UserDefaultsKeys::descriptionFontSize).toInt(), 16);
    EXPECT_EQ(window.descriptionFontSizeStepper()->text(), QStringLiteral("16 pt"));
    window.webviewFontSizeStepper()->setValue(2);
    EXPECT_TRUE(isInteger(storedValue(UserDefaultsKeys::webViewIncreaseTextSize)));
    EXPECT_EQ(storedValue(UserDefaultsKeys::webViewIncreaseTextSize).toInt(), 2);
    EXPECT_EQ(UserDefaultsKeys::webViewIncreaseTextSize, NSMGWebView::kIncreaseTextSizeKey);
}

TEST_F(PreferencesWindowTest, WhereTheWebViewZoomsOfItsOwnItsStepperIsOffAtZero)
{
    UserDefaults::setObject(5, UserDefaultsKeys::webViewIncreaseTextSize);
    for (const QString &version : {QStringLiteral("10.10"), QStringLiteral("10.13.6")}) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(version);
        NSPreferencesView window;
        EXPECT_FALSE(window.webviewFontSizeStepper()->isEnabled()) << version.toStdString();
        EXPECT_EQ(window.webviewFontSizeStepper()->value(), 0) << version.toStdString();
        window.webviewFontSizeStepper()->setValue(4);
        EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::webViewIncreaseTextSize, 0), 5);
    }
}

TEST_F(PreferencesWindowTest, KeyFieldsRecordAKeyAsItsUsageUnderTheirKeys)
{
    NSPreferencesView window;
    window.show();
    QTest::keyClick(window.screenshotKeyField(), Qt::Key_F5);
    EXPECT_EQ(storedValue(UserDefaultsKeys::screenshotHotKey).toLongLong(), 0x3E);
    EXPECT_EQ(window.screenshotKeyField()->text(), QStringLiteral("F5"));
    EXPECT_FALSE(UserDefaults::hasKey(UserDefaultsKeys::recordScreenHotKey));
    QTest::keyClick(window.recordScreenKeyField(), Qt::Key_Tab);
    EXPECT_EQ(storedValue(UserDefaultsKeys::recordScreenHotKey).toLongLong(), 0x2B);
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::recordScreenHotKey), 0x2Bu);
    // The clear button stores no key, all bits set, as the hot keys read it.
    window.recordScreenKeyField()->actions().first()->trigger();
    EXPECT_EQ(storedValue(UserDefaultsKeys::recordScreenHotKey).toLongLong(), 0xFFFFFFFFLL);
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::recordScreenHotKey), UserDefaultsKeys::noHotKey);
    EXPECT_TRUE(window.recordScreenKeyField()->text().isEmpty());
}

TEST(HotKeyUsage, AnAbsentOrMinusOneKeyIsNoKeyAndZeroIsAKey)
{
    const QString key = UserDefaultsKeys::screenshotHotKey;
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(key), UserDefaultsKeys::noHotKey);
    UserDefaults::setObject(-1, key);
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(key), UserDefaultsKeys::noHotKey);
    UserDefaults::setObject(0, key);
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(key), 0u);
    UserDefaults::setObject(qint64(0xE1), key);
    EXPECT_EQ(UserDefaultsKeys::hotKeyUsageForKey(key), 0xE1u);
}

TEST(KeyCaptureField, QtKeysBecomeKeyboardUsages)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t usage;
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, 0x04},      {Qt::Key_Z, Qt::ShiftModifier, 0x1D},
        {Qt::Key_1, Qt::NoModifier, 0x1E},      {Qt::Key_9, Qt::NoModifier, 0x26},
        {Qt::Key_0, Qt::NoModifier, 0x27},      {Qt::Key_Exclam, Qt::ShiftModifier, 0x1E},
        {Qt::Key_Return, Qt::NoModifier, 0x28}, {Qt::Key_Escape, Qt::NoModifier, 0x29},
        {Qt::Key_Space, Qt::NoModifier, 0x2C},  {Qt::Key_F1, Qt::NoModifier, 0x3A},
        {Qt::Key_F12, Qt::NoModifier, 0x45},    {Qt::Key_F13, Qt::NoModifier, 0x68},
        {Qt::Key_Print, Qt::NoModifier, 0x46},  {Qt::Key_Up, Qt::NoModifier, 0x52},
        {Qt::Key_1, Qt::KeypadModifier, 0x59},  {Qt::Key_0, Qt::KeypadModifier, 0x62},
        {Qt::Key_Enter, Qt::KeypadModifier, 0x58}, {Qt::Key_Plus, Qt::KeypadModifier, 0x57},
        {Qt::Key_Shift, Qt::ShiftModifier, 0xE1}, {Qt::Key_unknown, Qt::NoModifier, QRXKeyCaptureField::noKeyUsage},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QRXKeyCaptureField::keyUsageForQtKey(c.key, c.modifiers), c.usage) << std::hex << c.key;
    EXPECT_EQ(QRXKeyCaptureField::nameOfKeyUsage(0x04), QStringLiteral("A"));
    EXPECT_EQ(QRXKeyCaptureField::nameOfKeyUsage(0x59), QStringLiteral("Keypad 1"));
    EXPECT_EQ(QRXKeyCaptureField::nameOfKeyUsage(0), QStringLiteral("Key 0"));
    EXPECT_TRUE(QRXKeyCaptureField::nameOfKeyUsage(QRXKeyCaptureField::noKeyUsage).isEmpty());
}

TEST_F(PreferencesWindowTest, EachToolbarItemShowsItsPageAndIsMarked)
{
    NSPreferencesView window;
    NSPreferencesToolbar *toolbar = window.toolbar();
    const QList<std::pair<QAction *, QString>> items = {
        {toolbar->accessibilityItem(), NSPreferencesToolbar::accessibilityIdentifier},
        {toolbar->appsFoldersItem(), NSPreferencesToolbar::appsFoldersIdentifier},
        {toolbar->customizeItem(), NSPreferencesToolbar::customizeIdentifier},
        {toolbar->developerItem(), NSPreferencesToolbar::developerIdentifier},
        {toolbar->screenCaptureItem(), NSPreferencesToolbar::screenCaptureIdentifier},
        {toolbar->homeTabItem(), NSPreferencesToolbar::homeTabIdentifier},
    };
    EXPECT_EQ(window.tabView()->count(), 6);
    for (int index = int(items.size()) - 1; index >= 0; --index) {
        items.at(index).first->trigger();
        EXPECT_EQ(window.tabView()->currentIndex(), index);
        EXPECT_EQ(toolbar->selectedItemIdentifier(), items.at(index).second);
        for (const auto &[item, identifier] : items)
            EXPECT_EQ(item->isChecked(), identifier == items.at(index).second);
    }
    toolbar->screenCaptureItem()->trigger();
    EXPECT_EQ(window.tabView()->currentIndex(), 4);
    EXPECT_EQ(window.tabView()->currentWidget()->findChild<QRXKeyCaptureField *>(), window.screenshotKeyField());
    // An index past the pages marks the item but keeps the page.
    toolbar->selectTabWithIndex(9, NSPreferencesToolbar::developerIdentifier);
    EXPECT_EQ(window.tabView()->currentIndex(), 4);
    EXPECT_EQ(toolbar->selectedItemIdentifier(), NSPreferencesToolbar::developerIdentifier);
}

TEST_F(PreferencesWindowTest, TheAppsFoldersPageTakesTheLibrarysList)
{
    NSPreferencesView window;
    auto *list = new QLabel(QStringLiteral("folders"));
    window.setAppsFoldersView(list);
    EXPECT_EQ(list->parentWidget(), window.tabView()->widget(NSPreferencesToolbar::AppsFoldersPage));
}

TEST_F(PreferencesWindowTest, Screenshots)
{
    for (const QString &mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        const QRXAppearance::ScopedAppearance scopedAppearance(mode == QLatin1String("dark") ? QRXAppearance::NSAppearanceNameDarkAqua
                                                                              : QRXAppearance::NSAppearanceNameAqua);
        UserDefaults::setObject(qint64(0x46), UserDefaultsKeys::screenshotHotKey);
        UserDefaults::setObject(QStringList{SystemPaths::gamesFolder() + QLatin1Char('/'),
                                            SystemPaths::applicationsFolder() + QLatin1Char('/')},
                                NSAppsArray::mainFolderKey);
        NSPreferencesView window;
        window.homePreferencesTable()->reloadHomeView();
        // The library's folder list, as the program puts it on its page.
        auto *folders = new NSAppsFoldersList;
        folders->awakeFromNib();
        window.setAppsFoldersView(folders);
        window.show();
        const QList<QAction *> items = {window.toolbar()->accessibilityItem(), window.toolbar()->appsFoldersItem(),
                                        window.toolbar()->customizeItem(), window.toolbar()->developerItem(),
                                        window.toolbar()->screenCaptureItem(), window.toolbar()->homeTabItem()};
        for (QAction *item : items) {
            item->trigger();
            const QString name = QStringLiteral("preferences-%1-%2")
                                     .arg(item->data().toString().toLower().replace(QLatin1Char(' '), QLatin1Char('-')), mode);
            // The item's page, and everything on it, whole on the window.
            QWidget *page = window.tabView()->currentWidget();
            ASSERT_TRUE(page);
            QList<const QWidget *> shown{page};
            for (const QWidget *child : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(page))
                    shown.append(child);
            EXPECT_GT(shown.size(), 1) << name.toStdString() << ": an empty page";
            EXPECT_TRUE(shownWholeAndApart(window, shown, name.toStdString()));
            saveWizardScreenshot(window, name);
        }
    }
}
