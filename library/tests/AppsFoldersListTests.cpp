#include "library/NSAppsArray.h"
#include "library/NSAppsFoldersList.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"

#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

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

TEST_F(AppsFoldersListTest, AddingRemovingAndMovingAreSavedAtOnce)
{
    select(list, {1});
    list.addItem();
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), applications(), qs("/b/"), qs("/c/"), qs("/d/")}));

    select(list, {3, 4});
    list.removeItem();
    EXPECT_EQ(storedFolders(), (QStringList{qs("/a/"), applications(), qs("/b/")}));
    EXPECT_EQ(selectedRows(list), QList<int>{2});

    select(list, {0});
    list.removeItem();
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/b/")}));
    EXPECT_TRUE(selectedRows(list).isEmpty());

    list.addItem();
    EXPECT_EQ(storedFolders(), (QStringList{applications(), qs("/b/"), applications()}));

    select(list, {1});
    list.moveItemUp();
    EXPECT_EQ(storedFolders(), (QStringList{qs("/b/"), applications(), applications()}));
    EXPECT_EQ(selectedRows(list), QList<int>{0});
    list.moveItemUp();
    EXPECT_EQ(storedFolders(), (QStringList{qs("/b/"), applications(), applications()})) << "the first row stays";
    list.moveItemDown();
    list.moveItemDown();
    EXPECT_EQ(storedFolders(), (QStringList{applications(), applications(), qs("/b/")}));
    EXPECT_EQ(selectedRows(list), QList<int>{2});
    list.moveItemDown();
    EXPECT_EQ(storedFolders(), (QStringList{applications(), applications(), qs("/b/")})) << "the last row stays";
}

TEST_F(AppsFoldersListTest, ChoosingARowsFolder)
{
    QList<QRXFilePanelRequest> panels;
    QStringList answer{qs("/srv/games")};
    QRXFilePanel::setResponder([&](const QRXFilePanelRequest &request) {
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
    QRXFilePanel::setResponder({});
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
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    list.resetLocalLibrary();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, qs("Do you want to reset your Local apps list?"));
    EXPECT_FALSE(alerts.requests.first().highlighting);
    EXPECT_TRUE(UserDefaults::hasKey(qs("App List")));
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });
    list.resetLocalLibrary();
    EXPECT_FALSE(UserDefaults::hasKey(qs("App List")));
    EXPECT_EQ(storedFolders().size(), 4) << "the folders stay";
}

} // namespace
