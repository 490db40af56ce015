#include "tests/support/Eventually.h"
#include "tests/support/JoystickFixtures.h"

#include "joysticks/NSJoystickComponentsManager.h"
#include "joysticks/NSJoystickMappingManager.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXJoystickObserver.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

namespace {

const QString padIdentifier = QStringLiteral("1118 - 654 - ? - ? - ?");
// Rows of the recorded pad: 11 buttons, then X, Y, Z (lever), RX, RY, RZ (lever), the hat.
constexpr int firstButtonRow = 0;
constexpr int leverRow = 13;
constexpr int axisRow = 11;
constexpr int hatRow = 17;

class JoystickTablesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
        observer.loadJoystickNames();
        pad = observer.joystickWithDeviceRef(controllers.connect(QStringLiteral("xbox360-pad.json")));
        ASSERT_TRUE(pad);
        mappingFile = folder.path() + QStringLiteral("/Game.app/Contents/Resources/MGJoysticksMapping.plist");
        QDir().mkpath(QFileInfo(mappingFile).absolutePath());
    }
    void TearDown() override
    {
        QFile::remove(QRXJoystickObserver::joystickNamesFilePath());
        observer.loadJoystickNames();
    }
    QVariantMap namesFile() const
    {
        return PropertyList::readDictionaryFromFile(QRXJoystickObserver::joystickNamesFilePath()).valueOr(QVariantMap());
    }
    QVariantMap mappingOnDisk() const { return PropertyList::readDictionaryFromFile(mappingFile).valueOr(QVariantMap()); }
    QVariantList padList() const { return mappingOnDisk().value(padIdentifier).toList(); }

    QRXJoystickObserver &observer = QRXJoystickObserver::sharedObserver();
    ConnectedControllers controllers;
    QRXJoystickPtr pad;
    QTemporaryDir folder;
    QString mappingFile;
};

} // namespace

TEST_F(JoystickTablesTest, ComponentsShowDefaultNamesInMemoryUntilOneIsEdited)
{
    NSJoystickComponentsManager table;
    EXPECT_EQ(table.numberOfRows(), 0);
    table.loadComponentsOfJoystick(pad);
    ASSERT_EQ(table.rowCount(), 18);
    EXPECT_EQ(table.item(0, 0)->text(), QStringLiteral("304"));
    EXPECT_EQ(table.item(0, 1)->text(), QStringLiteral("Button 1"));
    EXPECT_EQ(table.item(hatRow, 1)->text(), QStringLiteral("Arrows 1"));
    EXPECT_FALSE(table.shouldEditColumn(0, 0));
    EXPECT_TRUE(table.shouldEditColumn(1, 0));
    // An entry without "Keys" gets them; nothing is written yet.
    EXPECT_FALSE(QFileInfo::exists(QRXJoystickObserver::joystickNamesFilePath()));
    const QVariantMap keys = observer.joystickNamesEntry(padIdentifier).value(QStringLiteral("Keys")).toMap();
    EXPECT_EQ(keys.size(), 18);

    table.setObjectValue(QStringLiteral("Jump"), 1, 0);
    const QVariantMap written = namesFile().value(padIdentifier).toMap();
    EXPECT_EQ(written.value(QStringLiteral("Keys")).toMap().value(QStringLiteral("304")), QStringLiteral("Jump"));
    EXPECT_EQ(written.value(QStringLiteral("Keys")).toMap().value(QStringLiteral("305")), QStringLiteral("Button 2"));
    ASSERT_EVENTUALLY_EQ(table.item(0, 1)->text(), QStringLiteral("Jump"), 5000);
    // None keeps the rows shown.
    table.loadComponentsOfJoystick(nullptr);
    EXPECT_EQ(table.rowCount(), 18);
}

TEST_F(JoystickTablesTest, ComponentsSelectTheMovedControlOnly)
{
    NSJoystickComponentsManager table;
    table.loadComponentsOfJoystick(pad);
    table.clearSelection();
    const auto selectedRows = [&table] {
        QList<int> rows;
        for (const QModelIndex &index : table.selectionModel()->selectedRows())
            rows << index.row();
        return rows;
    };
    table.performActionWithJoystick(pad, BTN_EAST, 1);
    ASSERT_EVENTUALLY_EQ(selectedRows(), QList<int>{1}, 5000);
    table.performActionWithJoystick(pad, BTN_EAST, 0); // back at rest
    QTest::qWait(10);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    // A centred axis moved by 2 is at rest, by 3 not.
    const std::uint32_t axis = QRXHIDDevice::cookieOfAxis(ABS_X);
    table.performActionWithJoystick(pad, axis, 2);
    QTest::qWait(10);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    table.performActionWithJoystick(pad, axis, -3);
    ASSERT_EVENTUALLY_EQ(selectedRows(), QList<int>{axisRow}, 5000);
    // Another device changes nothing.
    const QRXJoystickPtr other = observer.joystickWithDeviceRef(controllers.connectPlaystation4());
    table.performActionWithJoystick(other, BTN_SOUTH, 1);
    QTest::qWait(10);
    EXPECT_EQ(selectedRows(), QList<int>{axisRow});
}

TEST_F(JoystickTablesTest, MappingKindsWriteTheirEncodingsAtOnce)
{
    NSJoystickMappingManager table;
    table.loadComponentsOfJoystick(pad, mappingFile);
    ASSERT_EQ(table.rowCount(), 18);
    struct Case
    {
        const char *what;
        int row;
        QString kind;
        QVariant replacer; // invalid: no entry
        QString shown;
    };
    const Case cases[] = {
        {"a keyboard axis", axisRow, QStringLiteral("Keyboard"), QVariantList{126, 125}, QStringLiteral("Up Arrow, Down Arrow")},
        {"a keyboard hat", hatRow, QStringLiteral("Keyboard"), QVariantList{13, 2, 1, 0}, QStringLiteral("W, D, S, A")},
        {"a cursor axis", axisRow, QStringLiteral("Cursor"), 2, QStringLiteral("Axis Y")},
        {"a cursor hat", hatRow, QStringLiteral("Cursor"), 0, QString()},
        {"a keyboard button", firstButtonRow, QStringLiteral("Keyboard"), NSJoystickMappingManager::defaultButtonKeycode,
         QStringLiteral("Space")},
        {"a keyboard lever", leverRow, QStringLiteral("Keyboard"), NSJoystickMappingManager::defaultButtonKeycode,
         QStringLiteral("Space")},
        {"no mapping for an axis", axisRow, QStringLiteral("None"), QVariant(), QString()},
    };
    for (const Case &test : cases) {
        table.setObjectValue(test.kind, NSJoystickMappingManager::KindColumn, test.row);
        QVariant onDisk;
        for (const QVariant &entry : padList()) {
            if (entry.toMap().value(QStringLiteral("ID")).toUInt() == pad->elements().at(test.row)->identifier())
                onDisk = entry.toMap().value(QStringLiteral("Replacer"));
        }
        if (test.replacer.isValid()) {
            EXPECT_EQ(onDisk.toString(), test.replacer.toString()) << test.what;
            EXPECT_EQ(onDisk.toList(), test.replacer.toList()) << test.what;
        } else {
            EXPECT_FALSE(onDisk.isValid()) << test.what;
        }
        EXPECT_EQ(table.objectValueForColumn(NSJoystickMappingManager::KindColumn, test.row), test.kind) << test.what;
        EXPECT_EQ(table.objectValueForColumn(NSJoystickMappingManager::ReplacerColumn, test.row), test.shown) << test.what;
    }
    // A button can't drive the cursor.
    table.setObjectValue(QStringLiteral("None"), NSJoystickMappingManager::KindColumn, firstButtonRow);
    table.setObjectValue(QStringLiteral("Cursor"), NSJoystickMappingManager::KindColumn, firstButtonRow);
    EXPECT_EQ(table.objectValueForColumn(NSJoystickMappingManager::KindColumn, firstButtonRow), QStringLiteral("None"));
    // The order of the file is the order of first mapping.
    QList<uint> order;
    for (const QVariant &entry : padList())
        order << entry.toMap().value(QStringLiteral("ID")).toUInt();
    EXPECT_EQ(order, (QList<uint>{pad->elements().at(hatRow)->identifier(), pad->elements().at(leverRow)->identifier()}));
    // The table's cells are lists to choose from.
    ASSERT_EVENTUALLY(qobject_cast<QComboBox *>(table.cellWidget(leverRow, NSJoystickMappingManager::ReplacerColumn)), 5000);
}

TEST_F(JoystickTablesTest, MappingEditsKeepInvertOtherDevicesAndUnchangedFiles)
{
    const QVariantMap otherDevice{{QStringLiteral("9 - 9 - ? - ? - ?"),
                                   QVariantList{QVariantMap{{QStringLiteral("ID"), 5}, {QStringLiteral("Replacer"), 3}}}}};
    QVariantMap file = otherDevice;
    file.insert(padIdentifier,
                QVariantList{QVariantMap{{QStringLiteral("ID"), int(pad->elements().at(leverRow)->identifier())},
                                         {QStringLiteral("Replacer"), 0},
                                         {QStringLiteral("Invert"), true}}});
    ASSERT_TRUE(PropertyList::writeToFile(mappingFile, file));
    NSJoystickMappingManager table;
    table.loadComponentsOfJoystick(pad, mappingFile);
    EXPECT_EQ(table.objectValueForColumn(NSJoystickMappingManager::ReplacerColumn, leverRow), QStringLiteral("A"));

    // The kind already shown changes nothing, not even the file's time.
    QFile::remove(mappingFile);
    table.setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, leverRow);
    EXPECT_FALSE(QFileInfo::exists(mappingFile));

    table.setObjectValue(QStringLiteral("Escape"), NSJoystickMappingManager::ReplacerColumn, leverRow);
    const QVariantMap entry = padList().value(0).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("Replacer")).toInt(), 0x35);
    EXPECT_EQ(entry.value(QStringLiteral("Invert")), QVariant(true));
    EXPECT_EQ(mappingOnDisk().value(QStringLiteral("9 - 9 - ? - ? - ?")), otherDevice.value(QStringLiteral("9 - 9 - ? - ? - ?")));
    // A name that is no key removes the mapping.
    table.setObjectValue(QStringLiteral("No such key"), NSJoystickMappingManager::ReplacerColumn, leverRow);
    EXPECT_TRUE(padList().isEmpty());
    EXPECT_EQ(NSJoystickMappingManager::keycodeForString(QStringLiteral("Left Arrow")), 0x7B);
    EXPECT_FALSE(NSJoystickMappingManager::keycodeForString(QStringLiteral("Nothing")));
}

TEST_F(JoystickTablesTest, AxisAndHatDialogsSetTheirKeys)
{
    NSJoystickMappingManager table;
    table.loadComponentsOfJoystick(pad, mappingFile);
    table.setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, axisRow);
    table.setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, hatRow);
    QString shownLower;
    QTimer::singleShot(0, &table, [&] {
        shownLower = table.axisControlFieldLeft()->currentText();
        table.axisControlFieldLeft()->setCurrentText(QStringLiteral("Left Arrow"));
        table.axisControlFieldRight()->setCurrentText(QStringLiteral("Right Arrow"));
        table.closeControlsWindow(table.axisControlsWindow());
    });
    EXPECT_FALSE(table.shouldEditColumn(NSJoystickMappingManager::ReplacerColumn, axisRow));
    EXPECT_EQ(shownLower, QStringLiteral("Up Arrow"));
    EXPECT_EQ(padList().value(0).toMap().value(QStringLiteral("Replacer")).toList(), (QVariantList{0x7B, 0x7C}));

    // A field that names no key leaves the hat as it was.
    QTimer::singleShot(0, &table, [&] {
        table.arrowsControlFieldUp()->setCurrentText(QStringLiteral("Nothing"));
        table.closeControlsWindow(table.arrowsControlsWindow());
    });
    EXPECT_FALSE(table.shouldEditColumn(NSJoystickMappingManager::ReplacerColumn, hatRow));
    EXPECT_EQ(padList().value(1).toMap().value(QStringLiteral("Replacer")).toList(), (QVariantList{13, 2, 1, 0}));
    // Three codes are no axis's keys: the fields show what they showed last.
    QVariantMap file = mappingOnDisk();
    QVariantList list = file.value(padIdentifier).toList();
    QVariantMap axisEntry = list.value(0).toMap();
    axisEntry.insert(QStringLiteral("Replacer"), QVariantList{1, 2, 3});
    list[0] = axisEntry;
    file.insert(padIdentifier, list);
    ASSERT_TRUE(PropertyList::writeToFile(mappingFile, file));
    table.loadComponentsOfJoystick(pad, mappingFile);
    QStringList shown;
    QTimer::singleShot(0, &table, [&] {
        shown = QStringList{table.axisControlFieldLeft()->currentText(), table.axisControlFieldRight()->currentText()};
        table.closeControlsWindow(table.axisControlsWindow());
    });
    table.shouldEditColumn(NSJoystickMappingManager::ReplacerColumn, axisRow);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Left Arrow"), QStringLiteral("Right Arrow")}));

    // Buttons edit in their cell, the name column never.
    table.setObjectValue(QStringLiteral("Keyboard"), NSJoystickMappingManager::KindColumn, firstButtonRow);
    EXPECT_TRUE(table.shouldEditColumn(NSJoystickMappingManager::ReplacerColumn, firstButtonRow));
    EXPECT_FALSE(table.shouldEditColumn(NSJoystickMappingManager::NameColumn, firstButtonRow));
    EXPECT_TRUE(table.shouldEditColumn(NSJoystickMappingManager::KindColumn, firstButtonRow));
}

TEST_F(JoystickTablesTest, MappingShowsAndTakesTheKeysByTheNamesOfTheKeyboardInUse)
{
    const auto entry = [this](int row, const QVariant &replacer) {
        return QVariantMap{{QStringLiteral("ID"), int(pad->elements().at(row)->identifier())},
                           {QStringLiteral("Replacer"), replacer}};
    };
    // Codes as a Mac writes them: Forward Delete, Command, and Delete with Help.
    ASSERT_TRUE(PropertyList::writeToFile(
        mappingFile, QVariantMap{{padIdentifier, QVariantList{entry(firstButtonRow, 0x75), entry(leverRow, 0x37),
                                                              entry(axisRow, QVariantList{0x33, 0x72})}}}));
    NSJoystickMappingManager table;
    table.loadComponentsOfJoystick(pad, mappingFile);
    const auto cell = [&table](int row) {
        return qobject_cast<QComboBox *>(table.cellWidget(row, NSJoystickMappingManager::ReplacerColumn));
    };
    ASSERT_TRUE(cell(firstButtonRow));
    ASSERT_TRUE(cell(leverRow));
#ifndef Q_OS_MACOS
    EXPECT_EQ(cell(firstButtonRow)->currentText(), QStringLiteral("Delete"));
    EXPECT_EQ(cell(leverRow)->currentText(), QStringLiteral("Super"));
    EXPECT_EQ(table.item(axisRow, NSJoystickMappingManager::ReplacerColumn)->text(), QStringLiteral("Backspace, Insert"));
    for (const char *macName : {"Forward Delete", "Command", "Option", "Help"})
        EXPECT_EQ(cell(leverRow)->findText(QString::fromLatin1(macName)), -1) << macName;

    // Chosen in the cell by the name shown, the key is written by its code.
    QLineEdit *field = cell(firstButtonRow)->lineEdit();
    ASSERT_TRUE(field);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("Backspace"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([this] { return padList().value(0).toMap().value(QStringLiteral("Replacer")).toInt() == 0x33; }, 5000));
    // The Mac's names, typed or kept, still mean the keys they named.
    EXPECT_EQ(NSJoystickMappingManager::keycodeForString(QStringLiteral("Forward Delete")), 0x75);
    EXPECT_EQ(NSJoystickMappingManager::keycodeForString(QStringLiteral("Command")), 0x37);
    EXPECT_EQ(NSJoystickMappingManager::keycodeForString(QStringLiteral("Delete")), 0x75);
#endif

    // On a Mac the table speaks the Mac's names.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.13.6"));
    table.reloadData();
    EXPECT_EQ(cell(leverRow)->currentText(), QStringLiteral("Command"));
    EXPECT_EQ(table.item(axisRow, NSJoystickMappingManager::ReplacerColumn)->text(), QStringLiteral("Delete, Help"));
}
