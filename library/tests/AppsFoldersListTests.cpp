#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppsArray.h"
#include "library/NSAppsFoldersList.h"
#include "library/NSLibraryListModel.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QStringList storedFolders()
{
    QStringList folders;
    for (const QVariant &folder : UserDefaults::arrayForKey(NSAppsArray::mainFolderKey))
        folders.append(folder.toString());
    return folders;
}

QString applications()
{
    return SystemPaths::applicationsFolder() + QLatin1Char('/');
}

QString games()
{
    return SystemPaths::gamesFolder() + QLatin1Char('/');
}

QList<int> selectedRows(const NSAppsFoldersList &list)
{
    QList<int> rows;
    for (const QModelIndex &index : list.appsFoldersTable()->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void select(NSAppsFoldersList &list, const QList<int> &rows)
{
    list.appsFoldersTable()->clearSelection();
    for (int row : rows)
        list.appsFoldersTable()->selectionModel()->select(list.appsFoldersTable()->model()->index(row, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void storeFolders(const QStringList &folders)
{
    UserDefaults::setObject(QVariant(folders), NSAppsArray::mainFolderKey);
}

void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton);
}

void doubleClickRow(QTableWidget *table, int row)
{
    const QPoint centre = table->visualItemRect(table->item(row, 0)).center();
    // The press of a double click comes first, as the window system sends it.
    QTest::mousePress(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

// A wrapper as a first scan finds it: a bundle with the launcher and a name.
QString makeWrapper(const QString &folder, const QString &fileName, const QString &bundleName)
{
    const QString wrapper = folder + fileName;
    QDir().mkpath(wrapper + qs("/Contents/MacOS"));
    QFile launcher(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleName"), bundleName}}));
    return wrapper;
}

QVariantMap record(const QString &name, const QString &path)
{
    return {{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, path}};
}

QStringList rowTexts(const NSLibraryListView *view)
{
    QStringList texts;
    for (int row = 0; row < view->listModel()->rowCount(); ++row)
        texts.append(view->listModel()->index(row).data().toString());
    return texts;
}

QStringList storedNames()
{
    QStringList names;
    for (const QVariant &entry : UserDefaults::arrayForKey(NSAppsArray::appListKey))
        names.append(entry.toMap().value(NSAppsArray::nameKey).toString());
    return names;
}

TEST(AppsFoldersList, PreparingMakesAListWithTheGamesFolderFirst)
{
    struct Case
    {
        const char *name;
        QVariant stored;
        bool gamesFolderExists;
        QStringList expected;
    };
    const Case cases[] = {
        {"absent, no games folder", QVariant(), false, {applications()}},
        {"absent, with the games folder", QVariant(), true, {games(), applications()}},
        {"a single text", qs("/Volumes/Games/"), false, {applications()}},
        {"a single text, with the games folder", qs("/Volumes/Games/"), true, {games(), applications()}},
        {"a list without the games folder", QStringList{qs("/srv/ports/")}, true, {games(), qs("/srv/ports/")}},
        {"a list with it", QStringList{qs("/srv/ports/"), games()}, true, {qs("/srv/ports/"), games()}},
        {"an emptied list", QStringList{}, false, {}},
    };
    for (const Case &c : cases) {
        UserDefaults::removeObjectForKey(NSAppsArray::mainFolderKey);
        if (c.stored.isValid())
            UserDefaults::setObject(c.stored, NSAppsArray::mainFolderKey);
        if (c.gamesFolderExists)
            QDir().mkpath(SystemPaths::gamesFolder());
        else
            QDir(SystemPaths::gamesFolder()).removeRecursively();
        NSAppsFoldersList list;
        list.awakeFromNib();
        EXPECT_EQ(storedFolders(), c.expected) << c.name;
        EXPECT_EQ(list.appsFoldersArray(), c.expected) << c.name;
        EXPECT_EQ(list.appsFoldersTable()->rowCount(), c.expected.size()) << c.name;
    }
}

class AppsFoldersListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        storeFolders({qs("/a/"), qs("/b/"), qs("/c/"), qs("/d/")});
        list.awakeFromNib();
    }

    NSAppsFoldersList list;
    AlertRecorder alerts;
};

TEST_F(AppsFoldersListTest, TheButtonsAddRemoveAndMoveAndEachChangeIsSavedAtOnce)
{
    list.show();
    EXPECT_EQ(list.addButton()->toolTip(), qs("Add a folder"));
    EXPECT_EQ(list.removeButton()->toolTip(), qs("Remove the selected folders"));
    EXPECT_EQ(list.moveUpButton()->toolTip(), qs("Move the folder up"));
    EXPECT_EQ(list.moveDownButton()->toolTip(), qs("Move the folder down"));
    for (QAbstractButton *button : {list.addButton(), list.removeButton(), list.moveUpButton(), list.moveDownButton(),
                                    list.resetButton()})
        EXPECT_TRUE(button->isVisible()) << button->toolTip().toStdString();

    select(list, {1});
    click(list.addButton());
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), applications(), qs("/b/"), qs("/c/"), qs("/d/")}));

    select(list, {3, 4});
    click(list.removeButton());
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), applications(), qs("/b/")}));
    EXPECT_EQ(selectedRows(list), QList<int>{2});

    select(list, {0});
    click(list.removeButton());
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/b/")}));
    EXPECT_TRUE(selectedRows(list).isEmpty());

    click(list.addButton());
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/b/"), applications()}));

    select(list, {1});
    click(list.moveUpButton());
    EXPECT_EQ(storedFolders(), (QStringList{qs("/b/"), applications(), applications()}));
    EXPECT_EQ(selectedRows(list), QList<int>{0});
    click(list.moveUpButton());
    EXPECT_EQ(storedFolders(), (QStringList{qs("/b/"), applications(), applications()})) << "the first row stays";
    click(list.moveDownButton());
    click(list.moveDownButton());
    EXPECT_EQ(storedFolders(), (QStringList{applications(), applications(), qs("/b/")}));
    EXPECT_EQ(selectedRows(list), QList<int>{2});
    click(list.moveDownButton());
    EXPECT_EQ(storedFolders(), (QStringList{applications(), applications(), qs("/b/")})) << "the last row stays";
}

TEST_F(AppsFoldersListTest, ChoosingARowsFolder)
{
    QList<QRXFilePanelRequest> panels;
    QStringList answer{qs("/srv/games")};
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return answer;
    });
    EXPECT_FALSE(list.shouldEditRow(2));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().title, qs("Select the Apps Folder"));
    EXPECT_TRUE(panels.first().canChooseDirectories);
    EXPECT_FALSE(panels.first().canChooseFiles);
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), qs("/b/"), qs("/srv/games/"), qs("/d/")}));
    answer.clear();
    list.shouldEditRow(0);
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), qs("/b/"), qs("/srv/games/"), qs("/d/")})) << "cancelled";
}

TEST_F(AppsFoldersListTest, KeysOfTheTable)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    list.setParent(&window);
    layout->addWidget(&list);
    auto *field = new QLineEdit(&window);
    layout->addWidget(field);
    window.show();
    QTableWidget *table = list.appsFoldersTable();

    table->clearSelection();
    EXPECT_FALSE(list.keyDown(Qt::Key_Delete, Qt::NoModifier)) << "nothing selected: a beep";
    EXPECT_EQ(storedFolders().size(), 4);

    select(list, {1});
    field->setFocus();
    QApplication::setActiveWindow(&window);
    if (QApplication::focusWidget() == field) {
        EXPECT_FALSE(list.keyDown(Qt::Key_Delete, Qt::NoModifier)) << "a text is being edited";
        EXPECT_EQ(storedFolders().size(), 4);
    }
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), qs("/c/"), qs("/d/")}));

    select(list, {0});
    QTest::keyClick(table, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/a/"), qs("/c/"), qs("/d/")}));
    select(list, {2, 3});
    QTest::keyClick(table, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/a/")}));
    list.setParent(nullptr);
}

TEST_F(AppsFoldersListTest, ResettingTheLocalList)
{
    UserDefaults::setObject(QVariantList{QVariantMap{{qs("Name"), qs("Game")}, {qs("Path"), qs("/a/Game.app")}}},
                            qs("App List"));
    list.show();
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    click(list.resetButton());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, qs("Do you want to reset your Local apps list?"));
    EXPECT_FALSE(alerts.requests.first().highlighting);
    EXPECT_TRUE(UserDefaults::hasKey(qs("App List")));
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });
    click(list.resetButton());
    EXPECT_FALSE(UserDefaults::hasKey(qs("App List")));
    EXPECT_EQ(storedFolders().size(), 4) << "the folders stay";
}

// The folders edited in the preferences are the library's at once: what the
// new folders hold joins the local list shown, what only a removed folder
// held leaves it, and a port added from elsewhere stays.
TEST(AppsFoldersListLibrary, EveryChangeOfTheFoldersRescansTheLocalList)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("folders")) + QLatin1Char('/');
    const QString first = root + qs("first/");
    const QString second = root + qs("second/");
    const QString alpha = makeWrapper(first, qs("Alpha.app"), qs("Alpha"));
    makeWrapper(second, qs("Beta.app"), qs("Beta"));
    const QString hand = makeWrapper(root + qs("elsewhere/"), qs("Hand.app"), qs("Hand"));
    storeFolders({first});
    UserDefaults::setObject(QVariantList{record(qs("Alpha"), alpha), record(qs("Hand"), hand)}, NSAppsArray::appListKey);
    UserDefaults::setObject(true, NSLibraryTabView::useOldLibraryKey);
    AlertRecorder alerts;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{second}; });

    NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    auto *view = dynamic_cast<NSLibraryListView *>(tab.libraryListView());
    ASSERT_TRUE(view);
    tab.show();
    NSAppsFoldersList folders;
    folders.setLibraryTabView(&tab);
    folders.awakeFromNib();
    folders.show();
    ASSERT_TRUE(processEventsUntil([&] { return rowTexts(view).size() == 2; }));

    // A new row, then the folder chosen for it.
    click(folders.addButton());
    ASSERT_EQ(folders.appsFoldersTable()->rowCount(), 2);
    doubleClickRow(folders.appsFoldersTable(), 1);
    EXPECT_EQ(storedFolders(), (QStringList{first, second}));
    ASSERT_TRUE(processEventsUntil([&] { return rowTexts(view).contains(qs("Beta")); }));
    EXPECT_EQ(rowTexts(view), (QStringList{qs("Alpha"), qs("Hand"), qs("Beta")}));
    EXPECT_EQ(storedNames(), rowTexts(view));

    // Moving changes the order of the folders only.
    select(folders, {1});
    click(folders.moveUpButton());
    EXPECT_EQ(storedFolders(), (QStringList{second, first}));

    select(folders, {1});
    click(folders.removeButton());
    EXPECT_EQ(storedFolders(), QStringList{second});
    ASSERT_TRUE(processEventsUntil([&] { return !rowTexts(view).contains(qs("Alpha")); }));
    EXPECT_EQ(rowTexts(view), (QStringList{qs("Hand"), qs("Beta")}));
    EXPECT_EQ(storedNames(), rowTexts(view));
    EXPECT_TRUE(QFileInfo::exists(alpha)) << "the bundle stays on disk";
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('\n')).toStdString();
}

} // namespace
