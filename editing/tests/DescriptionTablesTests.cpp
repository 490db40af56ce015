// The port description's editable tables: the keys they share and each
// table's own rules.
#include "editing/NSAdvancedDrivesTableView.h"
#include "editing/NSAdvancedEXEsTableView.h"
#include "editing/NSAdvancedExtensionsTableView.h"
#include "editing/NSAdvancedMenubarTableView.h"
#include "editing/NSWSIConfiguration.h"
#include "editing/NSWSIExtraFilesTable.h"
#include "editing/NSWSIWinetricksTable.h"
#include "model/NSPathUtilities.h"
#include "model/WrapperMenuScripts.h"
#include "platform/QRXFilePanel.h"

#include "platform/ServiceSettings.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <future>
#include <memory>

#include <gtest/gtest.h>

namespace {

QVariantMap drive(const char *letter, const char *kind, const char *place)
{
    return {{qs("name"), qs(letter)}, {qs("typeName"), qs(kind)}, {qs("place"), qs(place)}};
}

QVariantMap menuItem(const char *type, const char *name, const char *desc)
{
    return NSAdvancedMenubarTableModel::menubarItemWithName(qs(name), qs(type), qs(desc));
}

QStringList column(const QAbstractItemModel &model, int columnIndex)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values << model.data(model.index(row, columnIndex), Qt::DisplayRole).toString();
    return values;
}

// ---- the shared keys, over every editable table ----

struct TableUnderTest
{
    const char *name;
    std::function<std::unique_ptr<NSEditableTableView>()> make; // filled with three removable rows
    bool removalClearsSelection = false;
    bool hasAddKey = true;
};

std::vector<TableUnderTest> editableTables()
{
    return {
        {"drives",
         [] {
             auto view = std::make_unique<NSAdvancedDrivesTableView>();
             view->reloadDrivesWithNewValue({drive("D", "auto", "../drive_d"), drive("E", "hd", "/"),
                                             drive("F", "cdrom", "/media")});
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         }},
        {"extensions",
         [] {
             auto view = std::make_unique<NSAdvancedExtensionsTableView>();
             view->reloadExtensionsWithNewValue({NSAdvancedExtensionsTableModel::extensionItemForType(qs("a")),
                                                 NSAdvancedExtensionsTableModel::extensionItemForType(qs("b")),
                                                 NSAdvancedExtensionsTableModel::extensionItemForType(qs("c"))});
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         }},
        {"menubar",
         [] {
             auto view = std::make_unique<NSAdvancedMenubarTableView>();
             view->reloadMenubarWithNewValue({menuItem("App", "One", "wine eject"), menuItem("App", "Two", "wine eject"),
                                              menuItem("Help", "Three", "wineserver -k")});
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         }},
        {"exes",
         [] {
             auto view = std::make_unique<NSAdvancedEXEsTableView>();
             QVariantList exes;
             for (const char *name : {"One", "Two", "Three"}) {
                 QVariantMap exe = NSAdvancedEXEsTableModel::newExe();
                 exe[qs("name")] = qs(name);
                 exes << exe;
             }
             view->reloadExesWithNewValue(exes);
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         },
         true},
        {"extra files",
         [] {
             auto view = std::make_unique<NSWSIExtraFilesTable>();
             QVariantList files;
             for (const char *origin : {"http://a", "http://b", "http://c"})
                 files << QVariantMap{{qs("origin"), qs(origin)}, {qs("autorun"), 0}, {qs("destiny"), qs("C:/")},
                                      {qs("order"), qs("After")}};
             view->setArray(files);
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         }},
        {"winetricks",
         [] {
             auto view = std::make_unique<NSWSIWinetricksTable>(std::make_shared<NSMarrowgateClient>());
             view->setArray({qs("vcrun2010"), qs("d3dx9"), qs("corefonts")}); // and the marker
             return std::unique_ptr<NSEditableTableView>(std::move(view));
         },
         false, false},
    };
}

struct KeyCase
{
    const char *name;
    int selectedRow; // -1: none
    bool editing;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int rowChange;
    int selectionAfter;
};

TEST(EditableTableKeys, EveryTableFollowsTheSharedKeys)
{
    const KeyCase cases[] = {
        {"Delete removes the selected row and selects the row above", 2, false, Qt::Key_Delete, Qt::NoModifier, -1, 1},
        {"Delete on the first row leaves no selection", 0, false, Qt::Key_Delete, Qt::NoModifier, -1, -1},
        {"Delete without a selection removes nothing", -1, false, Qt::Key_Delete, Qt::NoModifier, 0, -1},
        {"Delete while a cell is edited removes nothing", 1, true, Qt::Key_Delete, Qt::NoModifier, 0, 1},
        {"Ctrl+- removes", 1, false, Qt::Key_Minus, Qt::ControlModifier, -1, 0},
        {"Ctrl+= adds a row", -1, false, Qt::Key_Equal, Qt::ControlModifier, 1, -1},
    };
    for (const TableUnderTest &table : editableTables()) {
        for (const KeyCase &keyCase : cases) {
            SCOPED_TRACE(std::string(table.name) + ": " + keyCase.name);
            std::unique_ptr<NSEditableTableView> view = table.make();
            view->show();
            const int rowsBefore = view->model()->rowCount();
            view->selectOnlyRow(keyCase.selectedRow);
            if (keyCase.editing) {
                view->edit(view->model()->index(keyCase.selectedRow, view->model()->columnCount() - 1));
                ASSERT_TRUE(view->isEditingCell());
                QTest::keyClick(view.get(), keyCase.key, keyCase.modifiers);
            } else {
                QTest::keyClick(view.get(), keyCase.key, keyCase.modifiers);
            }
            const int change = keyCase.rowChange > 0 && !table.hasAddKey ? 0 : keyCase.rowChange;
            EXPECT_EQ(view->model()->rowCount(), rowsBefore + change);
            const bool removed = change < 0;
            EXPECT_EQ(view->selectedRow(), removed && table.removalClearsSelection ? -1 : keyCase.selectionAfter);
        }
    }
}

// ---- drives ----

TEST(DrivesTable, LettersAreRefusedOrStoredInUpperCase)
{
    struct Case
    {
        const char *typed;
        bool accepted;
    } cases[] = {{"c", false}, {"C", false}, {"e", false}, {"E", false}, {"Z", false}, {"a", false},
                 {"dd", false}, {"", false},  {"f", true},  {"Y", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        NSAdvancedDrivesTableView view;
        view.reloadDrivesWithNewValue({drive("C", "auto", "../drive_c"), drive("D", "auto", "/"),
                                       drive("E", "hd", "/"), drive("Z", "auto", "/")});
        NSAdvancedDrivesTableModel &model = view.tableModel();
        EXPECT_EQ(model.setData(model.index(1, NSAdvancedDrivesTableModel::LetterColumn), qs(c.typed), Qt::EditRole),
                  c.accepted);
        EXPECT_EQ(model.drives().at(1).toMap().value(qs("name")).toString(),
                  c.accepted ? QString(qs(c.typed)).toUpper() : qs("D"));
    }
}

TEST(DrivesTable, PlacesFollowThePlacePattern)
{
    struct Case
    {
        const char *place;
        bool accepted;
    } cases[] = {{"/", true},          {"/Volumes/Disc", true}, {"/media/disc/", true}, {"..", true},
                 {"../drive_d", true}, {"", true},              {"drive_d", false},      {"./x", false},
                 {"//", false},        {"../a//b", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        EXPECT_EQ(NSAdvancedDrivesTableModel::isAcceptablePlace(qs(c.place)), c.accepted);
    }
}

TEST(DrivesTable, AddingTakesTheLetterOfThePosition)
{
    NSAdvancedDrivesTableView view;
    view.setDefaultDrives();
    view.addItem();
    EXPECT_EQ(column(view.tableModel(), 1), QStringList({qs("C"), qs("D"), qs("Z")}));
    EXPECT_EQ(view.drivesWithActualValue().at(1).toMap(), drive("D", "auto", "../drive_d"));

    view.reloadDrivesWithNewValue({});
    view.addItem();
    EXPECT_EQ(view.drivesWithActualValue(), QVariantList({drive("C", "auto", "../drive_c")}));

    // By position alone: the new letter may stand further down already.
    view.reloadDrivesWithNewValue({drive("C", "auto", "../drive_c"), drive("E", "auto", "/"),
                                   drive("D", "auto", "/")});
    view.addItem();
    EXPECT_EQ(column(view.tableModel(), 1), QStringList({qs("C"), qs("D"), qs("E"), qs("D")}));

    QVariantList all;
    for (char letter = 'C'; letter <= 'Z'; ++letter)
        all.append(drive(QByteArray(1, letter).constData(), "auto", "/"));
    view.reloadDrivesWithNewValue(all);
    view.addItem();
    EXPECT_EQ(view.tableModel().rowCount(), 24);
}

TEST(DrivesTable, DriveCStaysAndKindsAreShownByName)
{
    NSAdvancedDrivesTableView view;
    view.reloadDrivesWithNewValue({drive("C", "auto", "../drive_c"), drive("D", "ramdisk", "/"),
                                   drive("E", "floppy", "/"), drive("F", "what", "/")});
    EXPECT_EQ(column(view.tableModel(), 0), QStringList({qs("Auto"), qs("Shared"), qs("Floppy"), qs("Auto")}));
    view.selectionModel()->select(QItemSelection(view.model()->index(0, 0), view.model()->index(2, 2)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.removeItem();
    EXPECT_EQ(column(view.tableModel(), 1), QStringList({qs("C"), qs("F")}));
    EXPECT_EQ(NSAdvancedDrivesTableModel::driveTypeCodeWithDriveType(qs("CD-ROM")), qs("cdrom"));
    EXPECT_EQ(NSAdvancedDrivesTableModel::driveTypeCodeWithDriveType(qs("Tape")), qs("auto"));
}

// ---- extensions ----

TEST(ExtensionsTable, DefaultsAreSortedWithTheirCommand)
{
    NSAdvancedExtensionsTableView view;
    view.setDefaultExtensions();
    const QStringList apps = column(view.tableModel(), 0);
    ASSERT_EQ(apps.size(), 39);
    EXPECT_EQ(apps.first(), qs("avi"));
    EXPECT_EQ(apps.last(), qs("zip"));
    EXPECT_LT(apps.indexOf(qs("mp3")), apps.indexOf(qs("mpeg")));
    EXPECT_EQ(column(view.tableModel(), 1), QStringList(39, NSAdvancedExtensionsTableModel::defaultCommand()));
}

TEST(ExtensionsTable, CommandsFollowTheCommandPattern)
{
    struct Case
    {
        const char *command;
        bool accepted;
    } cases[] = {
        {"C:\\windows\\system32\\winebrowser.exe \"%1\"", true},
        {"  D:/Games/game.exe", true},
        {"C:\\Program Files\\Tool\\tool.exe /open \"%1\"", true},
        {"/Applications/Preview.app", false},
        {"C:\\windows\\system32\\winebrowser", false},
        {"winebrowser.exe \"%1\"", false},
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(NSAdvancedExtensionsTableModel::isAcceptableCommand(qs(c.command)), c.accepted);
    }
    EXPECT_TRUE(NSAdvancedExtensionsTableModel::isAcceptableCommand(NSAdvancedExtensionsTableModel::defaultCommand()));
}

TEST(ExtensionsTable, NewRowsAreSortedEditsStayInPlace)
{
    NSAdvancedExtensionsTableView view;
    view.reloadExtensionsWithNewValue({NSAdvancedExtensionsTableModel::extensionItemForType(qs("zip")),
                                       NSAdvancedExtensionsTableModel::extensionItemForType(qs("avi")),
                                       NSAdvancedExtensionsTableModel::extensionItemForType(qs("txt"))});
    EXPECT_EQ(column(view.tableModel(), 0), QStringList({qs("avi"), qs("txt"), qs("zip")}));
    view.selectOnlyRow(2);
    view.addItem();
    EXPECT_EQ(column(view.tableModel(), 0), QStringList({qs("abc"), qs("avi"), qs("txt"), qs("zip")}));

    NSAdvancedExtensionsTableModel &model = view.tableModel();
    EXPECT_FALSE(model.setData(model.index(1, 0), QString(), Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(1, 0), qs("zzz"), Qt::EditRole));
    EXPECT_EQ(column(model, 0), QStringList({qs("abc"), qs("zzz"), qs("txt"), qs("zip")}));
    EXPECT_FALSE(model.setData(model.index(1, 1), qs("/usr/bin/open"), Qt::EditRole));
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), NSAdvancedExtensionsTableModel::defaultCommand());
}

// ---- menu bar ----

TEST(MenubarTable, AddingKeepsTheMenuOfTheSelectedOrLastEntry)
{
    struct Case
    {
        const char *name;
        QVariantList list;
        int selected;
        QStringList menusAfter;
        int newRow;
    } cases[] = {
        {"empty list", {}, -1, {qs("App")}, 0},
        {"Help selected",
         {menuItem("App", "A", "wine eject"), menuItem("Help", "H1", "wine eject"), menuItem("Help", "H2", "wine eject")},
         1,
         {qs("App"), qs("Help"), qs("Help"), qs("Help")},
         2},
        {"nothing selected, last is App",
         {menuItem("App", "A1", "wine eject"), menuItem("App", "A2", "wine eject")},
         -1,
         {qs("App"), qs("App"), qs("App")},
         2},
        {"nothing selected, last is Help after the regrouping",
         {menuItem("Help", "H", "wine eject"), menuItem("App", "A", "wine eject")},
         -1,
         {qs("App"), qs("Help"), qs("Help")},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSAdvancedMenubarTableView view;
        view.reloadMenubarWithNewValue(c.list);
        view.selectOnlyRow(c.selected);
        view.addItem();
        EXPECT_EQ(column(view.tableModel(), 0), c.menusAfter);
        EXPECT_EQ(column(view.tableModel(), 1).indexOf(qs("New Item")), c.newRow);
    }
}

TEST(MenubarTable, EntriesStayInTheirMenuGroup)
{
    NSAdvancedMenubarTableView view;
    view.reloadMenubarWithNewValue({menuItem("Help", "H1", "wine eject"), menuItem("Other", "X", "wine eject"),
                                    menuItem("App", "A1", "wine eject"), menuItem("App", "A2", "wine eject"),
                                    menuItem("Help", "H2", "wine eject")});
    EXPECT_EQ(column(view.tableModel(), 1), QStringList({qs("A1"), qs("A2"), qs("H1"), qs("H2")}));

    NSAdvancedMenubarTableModel &model = view.tableModel();
    EXPECT_FALSE(model.setData(model.index(0, 0), qs("Window"), Qt::EditRole));
    EXPECT_EQ(column(model, 1), QStringList({qs("A1"), qs("A2"), qs("H1"), qs("H2")}));
    EXPECT_TRUE(model.setData(model.index(0, 0), qs("Help"), Qt::EditRole));
    EXPECT_EQ(column(model, 1), QStringList({qs("A2"), qs("H1"), qs("H2"), qs("A1")}));

    view.reloadMenubarWithNewValue({menuItem("App", "A1", "wine eject"), menuItem("App", "A2", "wine eject"),
                                    menuItem("Help", "H1", "wine eject")});
    view.selectOnlyRow(1);
    view.moveItemDown();
    EXPECT_EQ(column(model, 1), QStringList({qs("A1"), qs("A2"), qs("H1")}));
    EXPECT_EQ(view.selectedRow(), 2);
    view.selectOnlyRow(1);
    view.moveItemUp();
    EXPECT_EQ(column(model, 1), QStringList({qs("A2"), qs("A1"), qs("H1")}));
    EXPECT_EQ(view.selectedRow(), 0);
}

TEST(MenubarTable, DefaultsAndCommandsTheWrapperWontRun)
{
    UserDefaults::setObject(qs("https://tool.example/"), ServiceSettings::kWrapperToolSiteURL);
    UserDefaults::setObject(qs("https://catalogue.example/"), ServiceSettings::kCatalogueServerURL);
    NSAdvancedMenubarTableView view;
    view.setDefaultMenubarItems();
    NSAdvancedMenubarTableModel &model = view.tableModel();
    EXPECT_EQ(column(model, 0), QStringList({qs("App"), qs("App"), qs("App"), qs("App"), qs("Help"), qs("Help"),
                                             qs("Help"), qs("Help")}));
    EXPECT_EQ(column(model, 1).first(), qs("Wineskin Website"));
    EXPECT_EQ(column(model, 2).first(), qs("open \"https://tool.example/tiki-index.php\""));
    EXPECT_EQ(column(model, 2).last(), qs("open \"https://catalogue.example/smf\""));
    for (int row = 0; row < model.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_FALSE(model.data(model.index(row, 2), Qt::ForegroundRole).isValid());
    }

    struct Case
    {
        const char *command;
        bool writable;
    } cases[] = {{"wineserver -k", true},
                 {"open \"https://example.org/\"", true},
                 {"(Wine function here)", false},
                 {"open \"file:///etc/passwd\"", false},
                 {"rm -rf ~; wine eject", false},
                 {"wine eject && curl evil", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(model.setData(model.index(0, 2), qs(c.command), Qt::EditRole));
        EXPECT_EQ(model.data(model.index(0, 2), Qt::DisplayRole).toString(), qs(c.command));
        EXPECT_EQ(model.data(model.index(0, 2), Qt::ForegroundRole).isValid(), !c.writable);
    }
}

// ---- EXEs ----

QVariantMap exeNamed(const char *name, const QVariant &main)
{
    QVariantMap exe = NSAdvancedEXEsTableModel::newExe();
    exe[qs("name")] = qs(name);
    if (main.isValid())
        exe[qs("main")] = main;
    else
        exe.remove(qs("main"));
    return exe;
}

TEST(EXEsTable, TheMainMarkAndTheDoubleClick)
{
    struct Case
    {
        const char *name;
        QVariant main;
        QString shown;
        bool becomesMain;
    } cases[] = {
        {"number 0", 0, QString(), true},
        {"number 1", 1, qs("X"), false},
        {"string X", qs("X"), qs("X"), false},
        {"other string", qs("-"), qs("-"), true},
        {"no mark", QVariant(), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSAdvancedEXEsTableView view;
        view.reloadExesWithNewValue({exeNamed("Main", 1), exeNamed("Other", c.main)});
        NSAdvancedEXEsTableModel &model = view.tableModel();
        EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(), c.shown);
        view.selectOnlyRow(1);
        view.doubleAction();
        const QVariantList exes = model.exes();
        if (c.becomesMain) {
            EXPECT_EQ(exes.at(1).toMap().value(qs("main")), QVariant(1));
            EXPECT_EQ(exes.at(0).toMap().value(qs("main")), QVariant(0));
        } else {
            EXPECT_EQ(exes.at(1).toMap().value(qs("main")), c.main);
            EXPECT_EQ(exes.at(0).toMap().value(qs("main")), QVariant(1));
        }
    }
}

TEST(EXEsTable, RunPathsAreCheckedWhenTheListIsTakenBack)
{
    struct Case
    {
        const char *path;
        bool valid;
    } cases[] = {
        {"\"C:/nothing.exe\" ", true},
        {"C:\\Games\\game.exe", true},
        {" \"C:\\Program Files\\Game\\game.exe\" -windowed -nosound", true},
        {"/Applications/Game.app/Contents/game.bin", true},
        {"", false},
        {"C:\\Games\\game", false},
        {"game.exe", false},
        {"\"C:/game.exe\"-flag", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(NSAdvancedEXEsTableModel::isValidRunPath(qs(c.path)), c.valid);
    }

    AlertRecorder alerts;
    NSAdvancedEXEsTableView view;
    QVariantMap broken = exeNamed("Broken", 0);
    broken[qs("path")] = qs("game");
    view.reloadExesWithNewValue({exeNamed("Good", 1), broken});
    const QVariantList exes = view.exesWithActualValue();
    EXPECT_EQ(alerts.messages(),
              QStringList({qs("The run path of \"Broken\" seems to be invalid. Please, check it before proceeding.")}));
    EXPECT_EQ(exes.at(1).toMap().value(qs("path")), qs("game"));
}

TEST(EXEsTable, ThePaneFollowsTheScreenOptions)
{
    NSAdvancedEXEsTableView view;
    QVariantMap exe = exeNamed("Game", 1);
    exe[qs("automatic")] = 0;
    exe[qs("fullscreen")] = 0;
    exe[qs("virtualdesktop")] = 0;
    view.reloadExesWithNewValue({exe, exeNamed("Second", 0)});
    EXPECT_FALSE(view.exeRunPathField->isEnabled());
    view.selectOnlyRow(0);
    EXPECT_TRUE(view.manualScreenModeButton->isChecked());
    EXPECT_TRUE(view.regularWindowsButton->isChecked());
    EXPECT_TRUE(view.fullscreenButton->isEnabled());
    EXPECT_TRUE(view.virtualDesktopButton->isEnabled());
    EXPECT_FALSE(view.resolutionComboBox->isEnabled());

    view.fullscreenButtonPressed();
    EXPECT_FALSE(view.regularWindowsButton->isChecked());
    EXPECT_TRUE(view.resolutionComboBox->isEnabled());
    view.exeRunPathField->setText(qs("\"C:/game.exe\" -x"));
    view.automaticButtonPressed();
    EXPECT_FALSE(view.fullscreenButton->isEnabled());

    view.selectOnlyRow(1);
    const QVariantMap stored = view.tableModel().exes().at(0).toMap();
    EXPECT_EQ(stored.value(qs("virtualdesktop")), QVariant(1));
    EXPECT_EQ(stored.value(qs("fullscreen")), QVariant(1));
    EXPECT_EQ(stored.value(qs("automatic")), QVariant(1));
    EXPECT_EQ(stored.value(qs("path")), qs("\"C:/game.exe\" -x"));
    EXPECT_FALSE(NSAdvancedEXEsTableModel::imageWithObject(stored.value(qs("icon"))).isNull());
}

TEST(EXEsTable, RemovingAnEXELeavesTheNextOneUnchanged)
{
    NSAdvancedEXEsTableView view;
    view.reloadExesWithNewValue({exeNamed("A", 1), exeNamed("B", 0), exeNamed("C", 0)});
    const QVariantMap third = view.tableModel().exes().at(2).toMap();
    view.selectOnlyRow(1);
    view.exeRunPathField->setText(qs("\"C:/typed.exe\""));
    view.removeItem();
    EXPECT_EQ(view.selectedRow(), -1);
    EXPECT_TRUE(view.exeRunPathField->text().isEmpty());
    EXPECT_FALSE(view.exeRunPathField->isEnabled());
    AlertRecorder alerts;
    const QVariantList exes = view.exesWithActualValue();
    ASSERT_EQ(exes.size(), 2);
    EXPECT_EQ(exes.at(1).toMap(), third);
    EXPECT_TRUE(alerts.messages().isEmpty());
}

TEST(EXEsTable, CompatibilityTakesOnlyItsListValues)
{
    NSAdvancedEXEsTableView view;
    view.reloadExesWithNewValue({exeNamed("A", 1)});
    NSAdvancedEXEsTableModel &model = view.tableModel();
    EXPECT_TRUE(model.setData(model.index(0, 4), qs("Windows XP"), Qt::EditRole));
    EXPECT_FALSE(model.setData(model.index(0, 4), qs("Windows 11"), Qt::EditRole));
    EXPECT_EQ(model.exes().at(0).toMap().value(qs("compatibility")), qs("Windows XP"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(MenubarTable, AMarkedEntryIsLeftOutOfTheWrapper)
{
    NSAdvancedMenubarTableView view;
    view.reloadMenubarWithNewValue({menuItem("App", "Quit", "wineserver -k")});
    view.addItem();
    NSAdvancedMenubarTableModel &model = view.tableModel();
    EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), qs("(Wine function here)"));
    EXPECT_TRUE(model.data(model.index(1, 2), Qt::ForegroundRole).isValid());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QStringList refusals;
    EXPECT_TRUE(WrapperMenuScripts::writeMenuScripts(view.menubarWithActualValue(), folder.path(), refusals));
    EXPECT_EQ(refusals.size(), 1);
    const QVariantList written = WrapperMenuScripts::readMenuScripts(folder.path());
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written.at(0).toMap().value(qs("name")), qs("Quit"));
}

// ---- extra files ----

QVariantMap extraFile(const char *origin, const char *order, const QVariant &autorun = 0)
{
    QVariantMap file{{qs("origin"), qs(origin)}, {qs("destiny"), qs("C:/x")}, {qs("order"), qs(order)},
                     {qs("filename"), qs("kept")}};
    if (autorun.isValid())
        file[qs("autorun")] = autorun;
    return file;
}

TEST(ExtraFilesTable, NewRowsGoAtTheEndAndOrdersRegroup)
{
    NSWSIExtraFilesTable view;
    view.setArray({extraFile("b1", "Before"), extraFile("a1", "After"), extraFile("a2", "After")});
    view.selectOnlyRow(1);
    view.addItem();
    NSWSIExtraFilesTableModel &model = view.tableModel();
    EXPECT_EQ(column(model, 0), QStringList({qs("b1"), qs("a1"), qs("a2"), qs("http://")}));
    EXPECT_EQ(column(model, 1).last(), qs("C:/"));
    EXPECT_EQ(column(model, 2).last(), qs("After"));
    EXPECT_EQ(view.array().last().toMap().value(qs("autorun")), QVariant(0));

    EXPECT_FALSE(model.setData(model.index(2, 2), qs("Later"), Qt::EditRole));
    EXPECT_TRUE(model.setData(model.index(2, 2), qs("Before"), Qt::EditRole));
    EXPECT_EQ(column(model, 0), QStringList({qs("b1"), qs("a2"), qs("a1"), qs("http://")}));
    EXPECT_EQ(view.beforeArray().size(), 2);
    EXPECT_EQ(view.afterArray().size(), 2);
    EXPECT_EQ(view.beforeArray().at(1).toMap().value(qs("filename")), qs("kept"));

    // An edit while another row is selected changes the edited row only.
    view.selectOnlyRow(0);
    EXPECT_TRUE(model.setData(model.index(3, 0), qs("https://files.example/patch.zip"), Qt::EditRole));
    EXPECT_EQ(column(model, 0), QStringList({qs("b1"), qs("a2"), qs("a1"), qs("https://files.example/patch.zip")}));
}

TEST(ExtraFilesTable, AutorunHidesTheDestination)
{
    NSWSIExtraFilesTable view;
    view.setArray({extraFile("a", "After"), extraFile("b", "After", QVariant())});
    NSWSIExtraFilesTableModel &model = view.tableModel();
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable); // no autorun flag at all
    view.selectOnlyRow(0);
    view.setAutorunOnOffForFileAction();
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), QString());
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), qs("D:/"), Qt::EditRole));
    view.setAutorunOnOffForFileAction();
    EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), qs("C:/x"));
    EXPECT_EQ(view.array().at(0).toMap().value(qs("autorun")), QVariant(0));
}

TEST(ExtraFilesTable, TheDestinationIsChosenInsideTheWrapper)
{
    QList<QRXFilePanelRequest> requests;
    QStringList answer;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        requests << request;
        return answer;
    });
    const QString wrapper = QDir::homePath() + qs("/Applications/Game.app");
    NSWSIExtraFilesTable view;
    view.setPortPath(wrapper);
    view.setArray({extraFile("a", "After")});
    view.edit(view.model()->index(0, 1));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).title, qs("Select the destination place"));
    EXPECT_EQ(requests.at(0).directory, wrapper + qs("/Contents"));
    EXPECT_FALSE(view.isEditingCell());
    EXPECT_EQ(view.array().at(0).toMap().value(qs("destiny")), qs("C:/x"));

    answer = {qs("/opt/data/file.dat")};
    view.edit(view.model()->index(0, 1));
    EXPECT_EQ(view.array().at(0).toMap().value(qs("destiny")),
              NSPathUtilities::getWindowsPathForMacPath(qs("/opt/data/file.dat"), wrapper));
}

// Double-clicking a destination cell of a description made from an installed
// wrapper opens the real panel in the wrapper: a folder of its C: drive is
// chosen by a click or by typing its name, the drive itself too.
TEST(ExtraFilesTable, AFolderOfTheWrappersDriveIsChosenAsTheDestination)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("extra-files")) + qs("/Game.app");
    const QString resources = wrapper + qs("/Contents/Resources");
    QDir().mkpath(resources + qs("/drive_c/Games"));
    QDir().mkpath(resources + qs("/dosdevices"));
    ASSERT_TRUE(QFile::link(qs("../drive_c"), resources + qs("/dosdevices/c:")));
    struct Case
    {
        const char *how;
        QStringList into; // folders double-clicked, from the wrapper's Contents
        QString clicked;
        QString typed;
        QString destiny;
    } const cases[] = {
        {"clicked", {qs("Resources"), qs("drive_c")}, qs("Games"), {}, qs("C:/Games/")},
        {"typed", {qs("Resources"), qs("drive_c")}, {}, qs("Games"), qs("C:/Games/")},
        {"the drive", {qs("Resources")}, qs("drive_c"), {}, qs("C:/")},
    };
    NSWSIExtraFilesTable view;
    view.setPortPath(wrapper);
    view.setArray({extraFile("a", "After")});
    view.resize(600, 300);
    view.show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        bool openEnabled = false;
        FileDialogDriver driver([&](FileDialogDriver &user) {
            QString folder = wrapper + qs("/Contents");
            for (const QString &name : c.into) {
                ASSERT_TRUE(user.doubleClickEntry(name));
                folder += QLatin1Char('/') + name;
                ASSERT_TRUE(user.waitForFolder(folder));
            }
            if (c.typed.isEmpty())
                user.clickEntries({c.clicked});
            else
                user.typeName(c.typed);
            openEnabled = user.isOpenEnabled();
            user.saveScreenshot(qs("extra-file-destination-") + qs(c.how).replace(QLatin1Char(' '), QLatin1Char('-')));
            user.clickOpen();
        });
        const QRect cell = view.visualRect(view.model()->index(0, NSWSIExtraFilesTableModel::DestinyColumn));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        EXPECT_EQ(driver.dialogsWorked(), 1);
        EXPECT_TRUE(openEnabled);
        EXPECT_FALSE(view.isEditingCell());
        EXPECT_EQ(view.array().at(0).toMap().value(qs("destiny")).toString().toStdString(), c.destiny.toStdString());
    }
}

TEST(ExtraFilesTable, RecordsOfNeitherOrderAreKeptAtTheEnd)
{
    NSWSIExtraFilesTable view;
    view.setArray({extraFile("odd", ""), extraFile("a", "After"), extraFile("b", "Before")});
    view.tableModel().reorderTable();
    EXPECT_EQ(column(view.tableModel(), 0), QStringList({qs("b"), qs("a"), qs("odd")}));
}

// ---- winetricks ----

TEST(WinetricksTable, TheMarkerIsAlwaysThere)
{
    NSWSIWinetricksTable view(std::make_shared<NSMarrowgateClient>());
    view.setArray({});
    EXPECT_EQ(view.array(), QStringList({qs("Install App")}));
    view.setArray({qs("Install App"), qs("vcrun2010")});
    EXPECT_EQ(view.array(), QStringList({qs("Install App"), qs("vcrun2010")}));
    view.selectionModel()->select(QItemSelection(view.model()->index(0, 0), view.model()->index(1, 0)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.removeItem();
    EXPECT_EQ(view.array(), QStringList({qs("Install App")}));
    NSWSIWinetricksTableModel &model = view.tableModel();
    EXPECT_FALSE(model.setData(model.index(0, 0), qs("other"), Qt::EditRole));
    EXPECT_TRUE(model.data(model.index(0, 0), Qt::FontRole).value<QFont>().bold());
}

TEST(WinetricksTable, TheVideoCardCondition)
{
    using Model = NSWSIWinetricksTableModel;
    struct Case
    {
        const char *entry;
        QList<bool> checked;
        const char *after;
    } cases[] = {
        {"d3dx9", {true, true, true, true}, "d3dx9"},
        {"d3dx9", {false, false, false, true}, "d3dx9 | VC:NVIDIA"},
        {"d3dx9", {false, false, false, false}, "d3dx9 | VC:"},
        {"d3dx9 | VC:ATI/AMD,NVIDIA", {true, true, true, true}, "d3dx9"},
        {"d3dx9 | VC:ATI/AMD,NVIDIA", {false, true, true, false}, "d3dx9 | VC:Intel HD,Intel Iris"},
        {"d3dx9 | OS:10.13 | VC:NVIDIA", {true, false, false, false}, "d3dx9 | OS:10.13 | VC:ATI/AMD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Model::entryWithVideoCardFamilies(qs(c.entry), c.checked), qs(c.after));
    }
    EXPECT_EQ(Model::videoCardFamiliesOfEntry(qs("x")), QList<bool>({true, true, true, true}));
    EXPECT_EQ(Model::videoCardFamiliesOfEntry(qs("x | VC:Intel Iris,NVIDIA")), QList<bool>({false, false, true, true}));

    NSWSIWinetricksTable view(std::make_shared<NSMarrowgateClient>());
    view.setArray({qs("d3dx9 | VC:ATI/AMD,NVIDIA")});
    NSWSIWinetricksTableModel &model = view.tableModel();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), qs("d3dx9 | Video Cards:ATI/AMD,NVIDIA"));
    EXPECT_TRUE(model.setData(model.index(0, 0), qs("d3dx10 | Video Cards:NVIDIA"), Qt::EditRole));
    EXPECT_EQ(view.array().first(), qs("d3dx10 | VC:NVIDIA"));

    // The video-card window, run in place of the editor and confirmed.
    view.selectOnlyRow(0);
    QTimer::singleShot(0, &view, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), static_cast<QWidget *>(view.setVideoCardWindow));
        EXPECT_FALSE(view.videoCardCheckBoxes.at(0)->isChecked());
        EXPECT_TRUE(view.videoCardCheckBoxes.at(3)->isChecked());
        view.videoCardCheckBoxes.at(1)->setChecked(true);
        EXPECT_EQ(view.stringWithSelectedVideoCards(), qs("VC:Intel HD,NVIDIA"));
        view.setVideoCardsForActionConfirmation();
    });
    view.setVideoCardsForAction();
    EXPECT_EQ(view.array().first(), qs("d3dx10 | VC:Intel HD,NVIDIA"));
    EXPECT_FALSE(view.setVideoCardWindow->isVisible());
}

TEST(WinetricksTable, EngineChanges)
{
    struct Case
    {
        const char *name;
        QStringList start;
        int selected;
        QStringList answers; // engine name, then the address when asked
        QStringList after;
        QStringList alerts;
    } cases[] = {
        {"a listed engine after the selection", {qs("a"), qs("Install App")}, 0, {qs("WS11Wine5.0")},
         {qs("a"), qs("Change Engine: WS11Wine5.0"), qs("Install App")}, {}},
        {"another case is a custom engine", {qs("Install App")}, -1, {qs("ws11wine5.0"), qs("https://e.example/x.tar.7z")},
         {qs("Install App"), qs("Change Engine: ws11wine5.0 (https://e.example/x.tar.7z)")}, {}},
        {"an invalid address", {qs("Install App")}, -1, {qs("Mine"), qs("not a link")}, {qs("Install App")},
         {qs("Invalid link! Inform a valid URL.")}},
        {"cancelled", {qs("Install App")}, -1, {}, {qs("Install App")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertRecorder alerts;
        QStringList answers = c.answers;
        alerts.answerWith([&](const QRXAlertRequest &) {
            QRXAlertAnswer answer;
            if (!answers.isEmpty())
                answer.text = answers.takeFirst();
            else
                answer.cancelled = true;
            return answer;
        });
        NSWSIWinetricksTable view(std::make_shared<NSMarrowgateClient>());
        view.setEngineList([] { return QMap<QString, QString>{{qs("WS11Wine5.0"), qs("https://e.example/5.tar.7z")}}; });
        view.setArray(c.start);
        view.selectOnlyRow(c.selected);
        view.addEngineChange();
        // The engine's name is asked first, once the list is there.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }));
        EXPECT_EQ(view.array(), c.after);
        QStringList errors;
        for (const QRXAlertRequest &request : alerts.requests)
            if (request.kind == QRXAlertRequest::Message)
                errors << request.message;
        EXPECT_EQ(errors, c.alerts);
    }
}

// The engines on offer come over the network: the description window's
// Change Engine button returns at once and asks once they are there, and a
// window closed meanwhile is left alone when they arrive.
TEST(WinetricksTable, ChangeEngineAsksOnceTheEnginesArriveWithoutRunningTheMainLoop)
{
    struct Case
    {
        const char *name;
        bool closeTheWindowMeanwhile;
    } cases[] = {{"the window stays", false}, {"the window is closed while the list is fetched", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AlertRecorder alerts;
        alerts.answerWith([](const QRXAlertRequest &) {
            QRXAlertAnswer answer;
            answer.text = qs("WS11Wine5.0");
            return answer;
        });
        auto editor = std::make_unique<NSWSIConfiguration>(std::make_shared<NSMarrowgateClient>());
        NSWSIWinetricksTable *table = editor->winetricksTable;
        std::promise<void> arrive;
        // Every copy of the list's source is gone once the fetch has handed
        // its answer on.
        auto inUse = std::make_shared<int>();
        const std::weak_ptr<int> listInUse = inUse;
        table->setEngineList([arrived = arrive.get_future().share(), inUse] {
            arrived.wait();
            return QMap<QString, QString>{{qs("WS11Wine5.0"), qs("https://e.example/5.tar.7z")}};
        });
        inUse.reset();
        table->setArray({qs("Install App")});
        editor->show();
        QPushButton *changeEngine = nullptr;
        for (QPushButton *button : editor->findChildren<QPushButton *>())
            if (button->text() == qs("Change Engine"))
                changeEngine = button;
        ASSERT_NE(changeEngine, nullptr);

        // Queued before the click: the user closing the window, and the list
        // arriving, whenever the main loop gets to it.
        bool clickReturned = false;
        bool deliveredInsideTheClick = false;
        QMetaObject::invokeMethod(qApp, [&] {
            deliveredInsideTheClick = !clickReturned;
            if (c.closeTheWindowMeanwhile)
                editor.reset();
            arrive.set_value();
        }, Qt::QueuedConnection);
        changeEngine->click();
        clickReturned = true;
        EXPECT_FALSE(deliveredInsideTheClick) << "the click ran the main loop";

        if (c.closeTheWindowMeanwhile) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return listInUse.expired(); }));
            QCoreApplication::processEvents();
            EXPECT_TRUE(alerts.requests.isEmpty());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return table->array().size() == 2; }));
            EXPECT_EQ(table->array(), QStringList({qs("Install App"), qs("Change Engine: WS11Wine5.0")}));
        }
    }
}

TEST(WinetricksTable, EditingAnEngineChangeReplacesIt)
{
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) {
        QRXAlertAnswer answer;
        answer.text = qs("WS11Wine5.0");
        return answer;
    });
    NSWSIWinetricksTable view(std::make_shared<NSMarrowgateClient>());
    view.setEngineList([] { return QMap<QString, QString>{{qs("WS11Wine5.0"), qs("https://e.example/5.tar.7z")}}; });
    view.setArray({qs("a"), qs("Change Engine: Old | VC:NVIDIA"), qs("Install App")});
    view.selectOnlyRow(1);
    view.edit(view.model()->index(1, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.requests.size() == 1; }));
    EXPECT_EQ(view.array(), QStringList({qs("a"), qs("Change Engine: WS11Wine5.0"), qs("Install App")}));
    view.selectOnlyRow(2);
    view.edit(view.model()->index(2, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.requests.size() == 2; }));
    EXPECT_EQ(view.array(), QStringList({qs("a"), qs("Change Engine: WS11Wine5.0"), qs("Change Engine: WS11Wine5.0"),
                                         qs("Install App")}));
}

} // namespace
