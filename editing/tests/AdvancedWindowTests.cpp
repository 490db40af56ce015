// The advanced description window: its run in place of the description
// editor, what Finish writes and what Cancel leaves, and its picture.
#include "editing/NSAdvancedDrivesTableView.h"
#include "editing/NSAdvancedEXEsTableView.h"
#include "editing/NSAdvancedExtensionsTableView.h"
#include "editing/NSAdvancedMenubarTableView.h"
#include "editing/NSAdvancedWSIConfiguration.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

NSWineskinPortData filledDescription()
{
    NSWineskinPortData data;
    QVariantMap main = NSAdvancedEXEsTableModel::newExe();
    main[qs("name")] = qs("Game");
    main[qs("main")] = 1;
    main[qs("path")] = qs("\"C:/Games/Game/game.exe\" -windowed");
    QVariantMap setup = NSAdvancedEXEsTableModel::newExe();
    setup[qs("name")] = qs("Setup");
    setup[qs("path")] = qs("not a path");
    data.setExes({main, setup});
    data.setDrives({QVariantMap{{qs("name"), qs("C")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("../drive_c")}},
                    QVariantMap{{qs("name"), qs("D")}, {qs("typeName"), qs("cdrom")}, {qs("place"), qs("/media/cdrom")}},
                    QVariantMap{{qs("name"), qs("Z")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("/")}}});
    data.setSupportedExtensions({NSAdvancedExtensionsTableModel::extensionItemForType(qs("sav")),
                                 NSAdvancedExtensionsTableModel::extensionItemForType(qs("dem"))});
    data.setPortMenu({NSAdvancedMenubarTableModel::menubarItemWithName(qs("Forum"), qs("Help"), qs("open \"https://example.org/\"")),
                      NSAdvancedMenubarTableModel::menubarItemWithName(qs("Task Manager"), qs("App"), qs("wine taskmgr")),
                      NSAdvancedMenubarTableModel::menubarItemWithName(qs("New Item"), qs("App"), qs("(Wine function here)"))});
    data.setUseMacDriver(true);
    data.setClosePortNicely(false);
    data.setMaxFiles10240(true);
    return data;
}

// Runs the window from inside a modal editor window, doing `inWindow` while
// the window is modal; whether the editor was modal again afterwards.
bool runFromModalEditor(NSAdvancedWSIConfiguration &window, NSWineskinPortData &data,
                        const std::function<void()> &inWindow)
{
    QDialog editor;
    bool editorModalAgain = false;
    QTimer::singleShot(0, &editor, [&] {
        QTimer::singleShot(0, &window, [&] {
            EXPECT_EQ(QApplication::activeModalWidget(), &window);
            inWindow();
        });
        window.configurePortData(data, QString());
        editorModalAgain = QApplication::activeModalWidget() == &editor && !window.isVisible();
        editor.accept();
    });
    editor.exec();
    return editorModalAgain;
}

TEST(AdvancedWindow, FinishWritesAndCancelLeavesTheDescription)
{
    struct Case
    {
        const char *name;
        bool finish;
    } cases[] = {{"Finish", true}, {"Cancel", false}, {"Finish after a cancelled run", true}};
    NSAdvancedWSIConfiguration window;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertRecorder alerts;
        NSWineskinPortData data = filledDescription();
        const NSWineskinPortData before = data;
        const bool editorModalAgain = runFromModalEditor(window, data, [&] {
            // No engine: the Mac driver switch keeps its flag and can't be changed.
            EXPECT_FALSE(window.useMacDriverButton->isEnabled());
            EXPECT_TRUE(window.useMacDriverButton->isChecked());
            EXPECT_FALSE(window.useDirect3DBoostButton->isEnabled());
            window.closePortNicelyButton->setChecked(true);
            window.drivesTableView->addItem();
            window.extensionsTableView->setDefaultExtensions();
            (c.finish ? window.finishButton : window.cancelButton)->click();
        });
        EXPECT_TRUE(editorModalAgain);
        EXPECT_EQ(window.cancelled(), !c.finish);
        if (c.finish) {
            EXPECT_TRUE(data.closePortNicely());
            EXPECT_TRUE(data.useMacDriver());
            EXPECT_TRUE(data.maxFiles10240());
            EXPECT_EQ(data.drives().size(), 4);
            EXPECT_EQ(data.supportedExtensions().size(), 39);
            // Menu entries come back grouped, the unwritable one kept as typed.
            ASSERT_EQ(data.portMenu().size(), 3);
            EXPECT_EQ(data.portMenu().at(1).toMap().value(qs("desc")), qs("(Wine function here)"));
            EXPECT_EQ(data.portMenu().at(2).toMap().value(qs("type")), qs("Help"));
            ASSERT_EQ(data.exes().size(), 2);
            EXPECT_EQ(data.exes().at(1).toMap().value(qs("path")), qs("not a path"));
            EXPECT_EQ(alerts.messages(), QStringList({qs("The run path of \"Setup\" seems to be invalid. Please, check "
                                                         "it before proceeding.")}));
        } else {
            EXPECT_EQ(data.closePortNicely(), before.closePortNicely());
            EXPECT_EQ(data.drives(), before.drives());
            EXPECT_EQ(data.supportedExtensions(), before.supportedExtensions());
            EXPECT_EQ(data.portMenu(), before.portMenu());
            EXPECT_EQ(data.exes(), before.exes());
            EXPECT_TRUE(alerts.messages().isEmpty());
        }
    }
}

// The Mac driver, XQuartz and Option-as-Alt switches only do something on a
// Mac: elsewhere they show the description's values, can't be changed, say
// why, and Finish leaves those values as they were for a Mac to use.
TEST(AdvancedWindow, TheMacsOwnSwitchesChangeOnlyOnAMac)
{
    struct Case
    {
        const char *name;
        QString macOsVersion; // empty: not a Mac
        bool enabled;
        QString toolTip;
        bool after; // each switch's value once turned off and finished
    };
    const QList<Case> cases = {
        {"on a Mac", qs("10.13.6"), true, QString(), false},
        {"off a Mac", QString(), false, qs("Only on a Mac"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(c.macOsVersion);
        AlertRecorder alerts;
        NSAdvancedWSIConfiguration window;
        NSWineskinPortData data = filledDescription();
        data.setEngine(NSWineskinEngine::wineskinEngineWithString(qs("WS11Wine5.0")));
        data.setOptionKeyWorksAsAlt(true);
        data.setDecorateWindowWithQuartz(true);
        data.setUseXQuartz(true);
        const QList<QCheckBox *> boxes = {window.useMacDriverButton, window.optionKeyWorksAsAltButton,
                                          window.decorateWindowWithQuartzButton, window.useXQuartzButton};
        runFromModalEditor(window, data, [&] {
            for (QCheckBox *box : boxes) {
                SCOPED_TRACE(box->text().toStdString());
                EXPECT_EQ(box->isEnabled(), c.enabled);
                EXPECT_TRUE(box->isChecked());
                EXPECT_EQ(box->toolTip(), c.toolTip);
                if (box->isEnabled())
                    box->click();
                else
                    box->setChecked(false);
            }
            EXPECT_TRUE(window.closePortNicelyButton->isEnabled());
            window.finishButton->click();
        });
        EXPECT_FALSE(window.cancelled());
        EXPECT_EQ(data.useMacDriver(), c.after);
        EXPECT_EQ(data.optionKeyWorksAsAlt(), c.after);
        EXPECT_EQ(data.decorateWindowWithQuartz(), c.after);
        EXPECT_EQ(data.useXQuartz(), c.after);
    }
}

TEST(AdvancedWindow, EscapeEndsTheRunAsCancel)
{
    NSAdvancedWSIConfiguration window;
    NSWineskinPortData data = filledDescription();
    runFromModalEditor(window, data, [&] {
        window.closePortNicelyButton->setChecked(true);
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_TRUE(window.cancelled());
    EXPECT_FALSE(data.closePortNicely());
}

TEST(AdvancedWindow, PictureWithEveryTableFilled)
{
    if (qEnvironmentVariable("MG_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "no screenshot folder";
    AlertRecorder alerts;
    UserDefaults::setObject(qs("https://wrapper-tool.example/"), ServiceSettings::kWrapperToolSiteURL);
    UserDefaults::setObject(qs("https://catalogue.example/"), ServiceSettings::kCatalogueServerURL);
    NSAdvancedWSIConfiguration window;
    NSWineskinPortData data = filledDescription();
    window.loadInfoFromPortData(data, QString());
    window.drivesTableView->addItem();
    window.extensionsTableView->setDefaultExtensions();
    window.menubarTableView->setDefaultMenubarItems();
    window.menubarTableView->addItem();
    window.show();
    auto *tabs = window.findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    window.exesTableView->selectOnlyRow(0);
    const char *names[] = {"advanced-exes", "advanced-drives", "advanced-extensions", "advanced-menubar",
                           "advanced-options"};
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        saveWizardScreenshot(window, qs(names[tab]));
    }
}

} // namespace
