#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryListModel.h"
#include "library/NSLibraryListView.h"
#include "library/NSLibraryTabView.h"
#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSSegmentedControl.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPalette>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

QString dayText(int daysFromToday)
{
    return QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("dd/MM/yyyy"));
}

QString makeWrapper(const QString &folder, const QString &name)
{
    const QString wrapper = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), name}}));
    return wrapper;
}

QVariantMap localRecord(const QString &name, const QString &path)
{
    return {{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, path}};
}

// A classic library tab on a stored local list of wrappers.
struct ClassicLibrary
{
    QString root = TestEnvironment::makeScratchFolder(QStringLiteral("classic"));
    AlertRecorder alerts;
    std::unique_ptr<NSLibraryTabView> tab;
    NSLibraryListView *list = nullptr;

    explicit ClassicLibrary(const QStringList &names)
    {
        QVariantList records;
        for (const QString &name : names)
            records.append(localRecord(name, makeWrapper(root, name)));
        UserDefaults::setObject(records, NSAppsArray::appListKey);
        UserDefaults::setObject(true, NSLibraryTabView::useOldLibraryKey);
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        tab->resize(900, 600);
        list = dynamic_cast<NSLibraryListView *>(tab->libraryListView());
        tab->show();
        EXPECT_TRUE(processEventsUntil([&] { return list->listModel()->rowCount() == names.size(); }));
        // The start's walk of the library folders ends first: a click then
        // lands on the list as the user sees it, not on one still loading.
        EXPECT_TRUE(processEventsUntil([] { return DispatchQueue::runningWork().isEmpty(); }))
            << DispatchQueue::runningWork().join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(list->listModel()->rowCount(), names.size());
        // And the table is laid out: a click at a row's middle lands on it.
        EXPECT_TRUE(processEventsUntil([&] {
            for (int row = 0; row < list->listModel()->rowCount(); ++row) {
                if (list->appsListTable()->indexAt(pointOfRow(row)) != list->listModel()->index(row))
                    return false;
            }
            return true;
        }));
    }

    QStringList rows() const
    {
        QStringList texts;
        for (int row = 0; row < list->listModel()->rowCount(); ++row)
            texts.append(list->listModel()->index(row).data().toString());
        return texts;
    }
    QPoint pointOfRow(int row) const
    {
        return list->appsListTable()->visualRect(list->listModel()->index(row)).center();
    }
    // Where a drop lands before the row.
    QPoint topOfRow(int row) const
    {
        const QRect rect = list->appsListTable()->visualRect(list->listModel()->index(row));
        return QPoint(rect.center().x(), rect.top() + 1);
    }
    // A drag and drop as the window system delivers it to the table: enter,
    // move, drop. Answers whether the drop was taken.
    bool dropOnTable(const QMimeData &data, const QPoint &point, Qt::DropActions actions)
    {
        QWidget *viewport = list->appsListTable()->viewport();
        // Each arrives unanswered, as the window system hands it on.
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(viewport, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        move.ignore();
        QCoreApplication::sendEvent(viewport, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(viewport, &drop);
        return drop.isAccepted();
    }
    std::unique_ptr<QMimeData> rowDrag(int row) const
    {
        return std::unique_ptr<QMimeData>(list->listModel()->mimeData({list->listModel()->index(row)}));
    }
};

} // namespace

// The first rule that holds colours a catalogue row; local rows are white.
TEST(ListView, RowColourPrecedence)
{
    const QColor white(Qt::white);
    const QColor selectedTextBackground = QPalette().color(QPalette::Active, QPalette::Highlight);
    struct Case
    {
        const char *what;
        QVariantMap record;
        QColor colour;
    };
    const Case cases[] = {
        {"created two days ago, updated yesterday",
         {{"created", dayText(-2)}, {"updated", dayText(-1)}, {"vip", true}}, QColor(255, 165, 0)},
        {"created in the future", {{"created", dayText(5)}}, QColor(255, 165, 0)},
        {"updated yesterday, vip", {{"created", dayText(-30)}, {"updated", dayText(-1)}, {"vip", true}}, Qt::red},
        {"vip and free", {{"vip", true}, {"free", true}}, QColor(238, 203, 87)},
        {"an add-on that is free", {{"dependency", 12}, {"free", true}, {"native", true}}, Qt::green},
        {"free and native", {{"free", true}, {"native", true}}, selectedTextBackground},
        {"native", {{"native", true}}, QColor(189, 122, 255)},
        {"unreadable dates, no flags", {{"created", "soon"}, {"updated", "31/02/2020"}}, white},
        {"eight days old", {{"created", dayText(-8)}, {"updated", dayText(-8)}}, white},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSLibraryListModel::rowColor(c.record, true), c.colour) << c.what;
    EXPECT_EQ(NSLibraryListModel::rowColor(cases[0].record, false), white);
}

TEST(ListView, RowTexts)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("row-texts"));
    const QString here = makeWrapper(root, QStringLiteral("Here"));
    EXPECT_EQ(NSLibraryListModel::rowText(localRecord(QStringLiteral("Here"), here), false), QStringLiteral("Here"));
    EXPECT_EQ(NSLibraryListModel::rowText(localRecord(QStringLiteral("Gone"), root + QStringLiteral("/Gone.app")), false),
              QStringLiteral("\u26A0\uFE0F Gone"));
    EXPECT_EQ(NSLibraryListModel::rowText(localRecord(QString(), here), false), QStringLiteral("<no name>"));
    EXPECT_EQ(NSLibraryListModel::rowText({{QStringLiteral("name"), QStringLiteral("Listed")}}, true),
              QStringLiteral("Listed"));
    EXPECT_EQ(NSLibraryListModel::rowText({}, true), QStringLiteral("<no name>"));
}

// Files dropped from the file manager join the local list; the server list
// refuses them.
TEST(ListView, FilesDroppedFromTheFileManager)
{
    ClassicLibrary library({QStringLiteral("Alpha")});
    const QString dropped = makeWrapper(library.root, QStringLiteral("Beta"));
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(dropped)});
    ASSERT_TRUE(library.dropOnTable(files, library.pointOfRow(0), Qt::CopyAction | Qt::LinkAction));
    ASSERT_TRUE(processEventsUntil([&] { return library.list->listModel()->rowCount() == 2; }));
    EXPECT_TRUE(library.rows().contains(QStringLiteral("Beta")));

    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries(CatalogueServiceFixture::generatedEntries(3));
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    library.list->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return library.list->listModel()->isServerList(); }));
    files.setUrls({QUrl::fromLocalFile(makeWrapper(library.root, QStringLiteral("Gamma")))});
    EXPECT_FALSE(library.dropOnTable(files, library.pointOfRow(0), Qt::CopyAction | Qt::LinkAction));
    EXPECT_EQ(library.tab->appsArray().localAppsArray().size(), 2);
    NSWebUtilities::setHostResolver({});
}

// A row dragged within the table moves in the stored list; a drag while a
// search is on, or rows of another table, change nothing.
TEST(ListView, RowsReorderedByDragging)
{
    ClassicLibrary library({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    ASSERT_EQ(library.rows(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
    // Gamma, dropped at the top of the first row, goes before it.
    const auto gamma = library.rowDrag(2);
    ASSERT_TRUE(library.dropOnTable(*gamma, library.topOfRow(0), Qt::MoveAction));
    ASSERT_TRUE(processEventsUntil([&] { return library.rows().first() == QLatin1String("Gamma"); }));
    EXPECT_EQ(library.rows(), (QStringList{QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    const QVariantList stored = UserDefaults::arrayForKey(NSAppsArray::appListKey);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.first().toMap().value(NSAppsArray::nameKey).toString(), QStringLiteral("Gamma"));

    // Rows of another list's table are no reorder of this one.
    NSLibraryListModel otherModel;
    std::unique_ptr<QMimeData> foreign(otherModel.mimeData({}));
    library.dropOnTable(*foreign, library.topOfRow(0), Qt::MoveAction);
    QTest::qWait(50);
    EXPECT_EQ(library.rows().first(), QStringLiteral("Gamma"));

    library.list->searchField()->setText(QStringLiteral("a"));
    ASSERT_TRUE(processEventsUntil([&] { return library.list->listModel()->rowCount() == 3; }));
    const auto beta = library.rowDrag(2);
    EXPECT_FALSE(library.dropOnTable(*beta, library.topOfRow(0), Qt::MoveAction));
    QTest::qWait(50);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey).first().toMap().value(NSAppsArray::nameKey).toString(),
              QStringLiteral("Gamma"));
}

// A right click on another row shows that entry first and then opens its
// menu; one below the last row with no entry remembered empties the page and
// opens the organise menu.
TEST(ListView, RightClickShowsTheEntryThenItsMenu)
{
    ClassicLibrary library({QStringLiteral("Alpha"), QStringLiteral("Beta")});
    NSLibraryListView *list = library.list;
    list->rightMouseDown(library.pointOfRow(1));
    ASSERT_TRUE(processEventsUntil([&] { return list->menu() && list->menu()->isVisible(); }));
    EXPECT_EQ(list->selectedRow(), 1);
    ASSERT_TRUE(list->gameDescriptionView()->appData());
    EXPECT_EQ(list->gameDescriptionView()->appData()->appName(), QStringLiteral("Beta"));
    EXPECT_EQ(list->menu()->actions().first()->text(), QStringLiteral("Play"));
    list->menu()->hide();

    // The selected row's menu opens at once.
    QPointer<QMenu> entryMenu = list->menu();
    list->rightMouseDown(library.pointOfRow(1));
    ASSERT_TRUE(entryMenu);
    EXPECT_TRUE(entryMenu->isVisible());
    entryMenu->hide();

    list->rightMouseDown(QPoint(5, list->appsListTable()->viewport()->height() - 5));
    ASSERT_TRUE(processEventsUntil([&] { return list->menu() && list->menu()->isVisible(); }));
    EXPECT_EQ(list->selectedRow(), -1);
    EXPECT_EQ(list->menu()->actions().first()->text(), QStringLiteral("Organize by"));
    ASSERT_TRUE(list->gameDescriptionView()->appData());
    EXPECT_FALSE(list->gameDescriptionView()->appData()->isValid());
    list->menu()->hide();

    // With an entry remembered, an empty click leaves the page as it is.
    list->setLastSelectedAppID(7);
    list->appsListTable()->selectionModel()->select(list->listModel()->index(0), QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(processEventsUntil([&] {
        return list->gameDescriptionView()->appData() && list->gameDescriptionView()->appData()->appName() == "Alpha";
    }));
    QPointer<QMenu> before = list->menu();
    list->rightMouseDown(QPoint(5, list->appsListTable()->viewport()->height() - 5));
    QTest::qWait(100);
    EXPECT_EQ(list->gameDescriptionView()->appData()->appName(), QStringLiteral("Alpha"));
    EXPECT_FALSE(before && before->isVisible());
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}

// "Organize by" sorts once; "Auto-organize by" keeps the order and marks it.
TEST(ListView, OrganiseByName)
{
    ClassicLibrary library({QStringLiteral("Gamma"), QStringLiteral("Alpha"), QStringLiteral("Beta")});
    UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
    library.list->organizeByName(0);
    ASSERT_TRUE(processEventsUntil([&] { return library.rows().first() == QLatin1String("Alpha"); }));
    EXPECT_FALSE(UserDefaults::hasKey(NSAppsArray::autoOrderKey));
    library.list->organizeByName(1);
    ASSERT_TRUE(processEventsUntil([&] { return UserDefaults::hasKey(NSAppsArray::autoOrderKey); }));
    ASSERT_TRUE(processEventsUntil([&] {
        QMenu *menu = library.list->menu();
        return menu && menu->actions().size() == 2 && menu->actions().at(1)->menu()->actions().last()->isChecked();
    }));
    library.list->organizeByNothing(0);
    EXPECT_FALSE(UserDefaults::hasKey(NSAppsArray::autoOrderKey));
    EXPECT_FALSE(library.list->menu()->actions().at(1)->menu()->actions().last()->isChecked());
}

// On a machine where no catalogue is set, the Server tab names the setting
// to set instead of blaming the connection.
TEST(ListView, ServerTabWithoutACatalogueNamesTheSetting)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    ClassicLibrary library({QStringLiteral("Alpha")});
    library.list->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return !library.alerts.requests.isEmpty(); }));
    EXPECT_EQ(library.alerts.messages(), QStringList{ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL)});
    EXPECT_TRUE(library.alerts.messages().first().contains(ServiceSettings::kCatalogueServerURL));
}

// A catalogue row whose id the server doesn't know: the error alert, and the
// page keeps what it showed.
TEST(ListView, UnknownCatalogueEntry)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries(CatalogueServiceFixture::generatedEntries(3));
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    ClassicLibrary library({QStringLiteral("Alpha")});
    library.list->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return library.list->listModel()->rowCount() == 3; }));
    library.list->appsListTable()->selectionModel()->select(library.list->listModel()->index(1),
                                                            QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(processEventsUntil([&] { return !library.alerts.requests.isEmpty(); }));
    EXPECT_EQ(library.alerts.messages(),
              QStringList{QStringLiteral("An error occurred while connecting to the database! Please, check your "
                                         "internet connection and try again later.")});
    EXPECT_EQ(library.list->gameDescriptionView()->appID(), 0);
    NSWebUtilities::setHostResolver({});
}

// A catalogue row chosen is loaded for the page, and the load is told to the
// analytics the library tab was handed.
TEST(ListView, AChosenCatalogueEntrysLoadIsToldToTheAnalyticsOfTheTab)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries(CatalogueServiceFixture::generatedEntries(3));
    catalogue.setDescription(3, {{QStringLiteral("name"), QStringLiteral("Game 3")}, {QStringLiteral("path"), QStringLiteral("game-3")}});
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    ClassicLibrary library({QStringLiteral("Alpha")});
    const AnalyticsEndpoint analytics(server);
    library.tab->setAnalytics(analytics.analytics());
    library.list->localServerSwitch()->segmentActivated(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([&] { return library.list->listModel()->rowCount() == 3; }));
    ASSERT_EQ(library.list->listModel()->index(1).data().toString(), QStringLiteral("Game 3"));
    library.list->appsListTable()->selectionModel()->select(library.list->listModel()->index(1),
                                                            QItemSelectionModel::ClearAndSelect);
    ASSERT_TRUE(processEventsUntil([&] { return library.list->gameDescriptionView()->appID() == 3; }));
    const auto loads = [&analytics] { return analytics.fieldOfAction(QStringLiteral("LoadServerLibraryApp"), QStringLiteral("ev")); };
    ASSERT_TRUE(processEventsUntil([&] { return !loads().isEmpty(); }));
    EXPECT_EQ(loads(), QStringList{QStringLiteral("3")});
    EXPECT_TRUE(library.alerts.requests.isEmpty());
    NSWebUtilities::setHostResolver({});
}

// A port changed or added shows in its row while the row chosen stays
// chosen, and its page stays shown.
TEST(ListView, AChangedOrAddedPortShowsInItsRowWithoutARebuild)
{
    UserDefaults::removeObjectForKey(NSAppsArray::autoOrderKey);
    ClassicLibrary library({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
    NSLibraryListView *list = library.list;
    QTest::mouseClick(list->appsListTable()->viewport(), Qt::LeftButton, Qt::NoModifier, library.pointOfRow(1));
    ASSERT_TRUE(processEventsUntil([&] {
        return list->gameDescriptionView()->appData()
               && list->gameDescriptionView()->appData()->appName() == QStringLiteral("Beta");
    }));
    ASSERT_EQ(list->selectedRow(), 1);

    // What Apply in the properties window hands the library.
    const QString gamma = library.root + QStringLiteral("/Gamma.app");
    ASSERT_TRUE(PropertyList::writeToFile(gamma + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Gamma Ray")}}));
    library.tab->portChanged(gamma, false);
    ASSERT_TRUE(processEventsUntil([&] { return library.rows().value(2) == QStringLiteral("Gamma Ray"); }));
    EXPECT_EQ(list->selectedRow(), 1);

    library.tab->addPort(makeWrapper(library.root, QStringLiteral("Delta")));
    ASSERT_TRUE(processEventsUntil([&] { return library.rows().size() == 4; }));
    EXPECT_EQ(library.rows(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma Ray"),
                                           QStringLiteral("Delta")}));
    EXPECT_EQ(list->selectedRow(), 1);
    ASSERT_TRUE(list->gameDescriptionView()->appData());
    EXPECT_EQ(list->gameDescriptionView()->appData()->appName(), QStringLiteral("Beta"));
    EXPECT_TRUE(library.alerts.requests.isEmpty());
}
