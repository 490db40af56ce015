#include "library/CatalogueEntriesBuffer.h"
#include "shell/HomeWebView.h"
#include "shell/NSComputerInformationView.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSHomeView.h"

#include "platform/QRXFilePanel.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "platform/ui/QRXAppearance.h"
#include "platform/ui/QRXView.h"
#include "shell/MGThemeResources.h"
#include "shell/MainWindow.h"
#include "shell/TabsManager.h"
#include "widgets/NSColoredBox.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QVariantMap block(const QString &type, const QVariant &x, const QVariant &y, const QVariant &width,
                  const QVariant &height, const QString &name = QString())
{
    QVariantMap record{{NSHomeView::typeKey, type}, {NSHomeView::xKey, x}, {NSHomeView::yKey, y},
                       {NSHomeView::widthKey, width}, {NSHomeView::heightKey, height}};
    if (!name.isNull())
        record.insert(NSHomeView::nameKey, name);
    return record;
}

// A home view of a size whose cells are round numbers for the grid.
struct HomeFixture
{
    explicit HomeFixture(int columns = 2, int rows = 4)
    {
        view.resize(columns * 100 + 10, rows * 50 + 40);
        table.setHomeView(&view);
    }

    NSHomeView view;
    NSHomePreferencesTableView table;
};

void storeHome(const QVariantList &records, const QString &size)
{
    UserDefaults::setObject(records, UserDefaultsKeys::homeComponents);
    UserDefaults::setObject(size, UserDefaultsKeys::homeSize);
}

QString writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(text);
    return path;
}

} // namespace

TEST(HomeTab, FirstRunWritesTheDefaultCompositionAndLaysItOut)
{
    UserDefaults::setObject(QStringLiteral("https://news.example.org/"), ServiceSettings::kNewsPageURL);
    HomeFixture home;
    home.view.resize(810, 440);
    home.table.reloadHomeView();

    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::homeSize), QStringLiteral("2-4"));
    const QVariantList stored = UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored, NSHomePreferencesTableView::defaultHomeComponents());
    const QVariantMap news = stored.at(2).toMap();
    EXPECT_EQ(news.value(NSHomeView::contentsKey).toString(), QStringLiteral("https://news.example.org/#page-content-title"));
    EXPECT_FALSE(stored.at(0).toMap().contains(NSHomeView::contentsKey));
    EXPECT_TRUE(stored.at(1).toMap().value(NSHomeView::contentsKey).toString().startsWith(QStringLiteral("<HTML><BODY><CENTER>")));

    EXPECT_EQ(home.view.countX(), 2);
    EXPECT_EQ(home.view.countY(), 4);
    EXPECT_EQ(home.table.componentsInXAxisStepper()->value(), 2);
    EXPECT_EQ(home.table.componentsInYAxisStepper()->value(), 4);
    EXPECT_EQ(home.table.rowCount(), 3);

    // Cells of 400 by 100 points: the gauges top left, the message top
    // right, the news across the three lower rows.
    const QList<QWidget *> blocks = home.view.blockViews();
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks.at(0)->geometry(), QRect(5, 20, 400, 100));
    EXPECT_EQ(blocks.at(1)->geometry(), QRect(405, 20, 400, 100));
    EXPECT_EQ(blocks.at(2)->geometry(), QRect(5, 120, 800, 300));
    const QList<QWidget *> inner = home.view.blockInnerViews();
    auto *box = qobject_cast<NSColoredBox *>(inner.at(0));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->fillColor(), QColor(200, 200, 200, 200));
    EXPECT_EQ(box->geometry(), NSHomeView::rectByRemovingMargin(10, QRectF(0, 0, 400, 100)).toRect());
    EXPECT_EQ(home.view.computerSpecsView()->parentWidget(), box);
    EXPECT_TRUE(home.view.computerSpecsView()->isVisibleTo(&home.view));
    auto *message = qobject_cast<HomeWebView *>(inner.at(1));
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->drawsBackground());
    EXPECT_TRUE(message->hidesNavigationBar());
    EXPECT_EQ(message->geometry(), NSHomeView::rectByRemovingMargin(5, QRectF(0, 0, 400, 100)).toRect());
    auto *newsView = qobject_cast<HomeWebView *>(inner.at(2));
    ASSERT_NE(newsView, nullptr);
    EXPECT_EQ(newsView->currentAddress(), QStringLiteral("https://news.example.org/#page-content-title"));

    // A later start keeps what is stored.
    storeHome({block(NSHomeView::userType, 0, 0, 1, 1)}, QStringLiteral("3-3"));
    home.table.reloadHomeView();
    EXPECT_EQ(home.view.blockViews().size(), 1);
    EXPECT_EQ(home.view.countX(), 3);
}

TEST(HomeTab, HomeSizeIsReadAsColumnsAndRows)
{
    const struct
    {
        const char *text;
        int columns;
        int rows;
    } cases[] = {{"2-4", 2, 4}, {"3-5", 3, 5}, {"3", 2, 4},   {"0-0", 2, 4},  {"0-6", 2, 6}, {"5-0", 5, 4},
                 {"a-b", 2, 4}, {"", 2, 4},    {"1-2-3", 2, 4}, {"-1-2", 2, 4}, {"4-", 4, 4},  {"999999-1", 2, 1}};
    for (const auto &c : cases) {
        HomeFixture home;
        storeHome({}, QString::fromLatin1(c.text));
        home.table.reloadHomeView();
        EXPECT_EQ(home.view.countX(), c.columns) << c.text;
        EXPECT_EQ(home.view.countY(), c.rows) << c.text;
        EXPECT_EQ(home.table.componentsInXAxisStepper()->value(), c.columns) << c.text;
        EXPECT_EQ(home.table.componentsInYAxisStepper()->value(), c.rows) << c.text;
        // What was stored stays as it is.
        EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::homeSize), QString::fromLatin1(c.text));
    }
}

TEST(HomeTab, BlocksArePlacedOnTheGridFromTheTop)
{
    const struct
    {
        const char *what;
        QString size;
        QSize viewSize;
        QVariantMap record;
        QRect frame;
    } cases[] = {
        {"one cell", QStringLiteral("2-4"), {210, 240}, block(NSHomeView::userType, 0, 0, 1, 1), {5, 20, 100, 50}},
        {"lower right", QStringLiteral("2-4"), {210, 240}, block(NSHomeView::userType, 1, 3, 1, 1), {105, 170, 100, 50}},
        {"three by five", QStringLiteral("3-5"), {610, 540}, block(NSHomeView::contactsType, 1, 2, 2, 1), {205, 220, 400, 100}},
        {"numbers as text", QStringLiteral("2-4"), {210, 240}, block(NSHomeView::userType, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2")), {105, 120, 100, 100}},
        {"missing numbers", QStringLiteral("2-4"), {210, 240}, QVariantMap{{NSHomeView::typeKey, NSHomeView::userType}}, {5, 20, 0, 0}},
        {"far outside", QStringLiteral("2-4"), {210, 240}, block(NSHomeView::userType, 2147483647, -2147483647, 1e300, QStringLiteral("99999999999")), {1000005, -499980, 0, 0}},
        {"below the grid", QStringLiteral("2-4"), {810, 440}, block(NSHomeView::userType, 0, 3, 2, 3), {5, 320, 800, 300}},
    };
    for (const auto &c : cases) {
        HomeFixture home;
        home.view.resize(c.viewSize);
        storeHome({c.record}, c.size);
        home.table.reloadHomeView();
        ASSERT_EQ(home.view.blockViews().size(), 1) << c.what;
        EXPECT_EQ(home.view.blockViews().first()->geometry(), c.frame) << c.what;
    }
    // A block reaching below the last row lies partly outside the view.
    HomeFixture tall;
    tall.view.resize(810, 440);
    storeHome({block(NSHomeView::userType, 0, 3, 1, 3)}, QStringLiteral("2-4"));
    tall.table.reloadHomeView();
    EXPECT_GT(tall.view.blockViews().first()->geometry().bottom(), tall.view.height());
    // The grid item keeps the row counted from the bottom.
    EXPECT_EQ(tall.view.homeGrid().first().frame(), QRectF(0, -2, 1, 3));
}

TEST(HomeTab, BlocksFollowTheViewsSize)
{
    HomeFixture home;
    home.view.resize(210, 240);
    storeHome({block(NSHomeView::userType, 1, 1, 1, 2), block(NSHomeView::htmlType, 0, 0, 1, 1)}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    home.view.show();
    home.view.resize(410, 440);
    const QList<QWidget *> blocks = home.view.blockViews();
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks.at(0)->geometry(), QRect(205, 120, 200, 200));
    EXPECT_EQ(home.view.blockInnerViews().at(0)->geometry(),
              NSHomeView::rectByRemovingMargin(10, QRectF(0, 0, 200, 200)).toRect());
    EXPECT_EQ(home.view.blockInnerViews().at(1)->geometry(),
              NSHomeView::rectByRemovingMargin(5, QRectF(0, 0, 200, 100)).toRect());
}

TEST(HomeTab, MarginsShrinkARectangleAroundItsCentre)
{
    EXPECT_EQ(NSHomeView::rectByRemovingMargin(10, QRectF(50, 70, 200, 100)), QRectF(10, 5, 180, 90));
    EXPECT_EQ(NSHomeView::rectByRemovingMargin(5, QRectF(0, 0, 400, 100)), QRectF(10, 2.5, 380, 95));
    EXPECT_EQ(NSHomeView::rectByRemovingMargin(0, QRectF(0, 0, 30, 40)), QRectF(0, 0, 30, 40));
}

TEST(HomeTab, EachTypeGetsItsBlockAndAnUnknownTypeNone)
{
    HomeFixture home;
    storeHome({block(NSHomeView::computerType, 0, 0, 1, 1), block(QStringLiteral("Calendar"), 1, 0, 1, 1, QStringLiteral("Dates")),
               block(NSHomeView::userType, 0, 1, 1, 1), block(NSHomeView::contactsType, 1, 1, 1, 1),
               QVariantMap{{NSHomeView::typeKey, NSHomeView::htmlType}, {NSHomeView::contentsKey, QStringLiteral("<b>hi</b>")}},
               QVariantMap{{NSHomeView::typeKey, NSHomeView::urlType}, {NSHomeView::contentsKey, QStringLiteral("https://example.org/")}},
               QVariantMap{{NSHomeView::typeKey, NSHomeView::urlType}, {NSHomeView::contentsKey, QStringLiteral("file:///etc/passwd")}},
               QStringLiteral("not a record")},
              QStringLiteral("2-4"));
    home.table.reloadHomeView();
    // The table lists every record; the home tab draws what it knows.
    EXPECT_EQ(home.table.rowCount(), 8);
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::nameKey, 1), QStringLiteral("Dates"));
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::typeKey, 1), QStringLiteral("Calendar"));
    const QList<QWidget *> inner = home.view.blockInnerViews();
    ASSERT_EQ(inner.size(), 6);
    EXPECT_NE(qobject_cast<NSColoredBox *>(inner.at(0)), nullptr);
    for (int index : {1, 2})
        EXPECT_TRUE(qobject_cast<NSColoredBox *>(inner.at(index))->children().isEmpty()) << index;
    for (int index : {3, 4, 5})
        EXPECT_NE(qobject_cast<HomeWebView *>(inner.at(index)), nullptr) << index;
    EXPECT_EQ(qobject_cast<HomeWebView *>(inner.at(4))->currentAddress(), QStringLiteral("https://example.org/"));
    // A stored address the web view can't show loads nothing.
    EXPECT_TRUE(qobject_cast<HomeWebView *>(inner.at(5))->currentAddress().isEmpty());
}

TEST(HomeTab, NoComponentsLaysNothingOutAndRemovesEveryEarlierBlock)
{
    HomeFixture home;
    home.table.reloadHomeView();
    ASSERT_EQ(home.view.blockViews().size(), 3);
    QPointer<QWidget> earlier = home.view.blockViews().first();
    storeHome({}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    EXPECT_TRUE(home.view.blockViews().isEmpty());
    EXPECT_TRUE(home.view.homeGrid().isEmpty());
    EXPECT_TRUE(earlier.isNull());
    // The gauges outlive their block.
    ASSERT_NE(home.view.computerSpecsView(), nullptr);
    EXPECT_EQ(home.view.computerSpecsView()->parentWidget(), &home.view);
    EXPECT_FALSE(home.view.computerSpecsView()->isVisibleTo(&home.view));
}

TEST(HomeTab, TheGaugesGoToTheLastComputerBlock)
{
    HomeFixture home;
    storeHome({block(NSHomeView::computerType, 0, 0, 1, 1), block(NSHomeView::computerType, 1, 0, 1, 1)}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    EXPECT_EQ(home.view.computerSpecsView()->parentWidget(), home.view.blockInnerViews().at(1));
    EXPECT_TRUE(home.view.blockInnerViews().at(0)->children().isEmpty());
}

TEST(HomeTab, TheTableShowsEachValueAsText)
{
    HomeFixture home;
    storeHome({QVariantMap{{NSHomeView::typeKey, NSHomeView::urlType}, {NSHomeView::xKey, 3}, {NSHomeView::yKey, QStringLiteral("2")},
                           {NSHomeView::widthKey, QVariantList{1}}, {NSHomeView::heightKey, 2.7}}},
              QStringLiteral("2-4"));
    home.table.reloadHomeView();
    EXPECT_EQ(home.table.numberOfRowsInTableView(), 1);
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::nameKey, 0), QStringLiteral("URL"));
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::xKey, 0), QStringLiteral("3"));
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::yKey, 0), QStringLiteral("2"));
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::widthKey, 0), QString());
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::heightKey, 0), QStringLiteral("2"));
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::xKey, 1), QString());
    EXPECT_EQ(home.table.tableViewObjectValue(NSHomeView::xKey, -1), QString());
    // Every column is titled with the record key it shows.
    QStringList titles;
    for (int column = 0; column < home.table.columnCount(); ++column)
        titles << home.table.horizontalHeaderItem(column)->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("X"),
                                   QStringLiteral("Y"), QStringLiteral("Width"), QStringLiteral("Height")}));
    EXPECT_EQ(home.table.item(0, 0)->text(), QStringLiteral("URL"));
}

TEST(HomeTab, EditingACellStoresItsTextAndMovesTheBlock)
{
    HomeFixture home;
    storeHome({block(NSHomeView::userType, 0, 0, 1, 1, QStringLiteral("Box"))}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    ASSERT_EQ(home.view.blockViews().first()->geometry(), QRect(5, 20, 100, 50));
    home.table.item(0, 2)->setText(QStringLiteral("1"));
    ASSERT_TRUE(processEventsUntil([&] {
        return UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).first().toMap().value(NSHomeView::xKey)
            == QVariant(QStringLiteral("1"));
    }));
    EXPECT_EQ(home.view.blockViews().first()->geometry(), QRect(105, 20, 100, 50));
    home.table.tableViewSetObjectValue(QStringLiteral("2"), NSHomeView::yKey, 0);
    EXPECT_EQ(home.view.blockViews().first()->geometry(), QRect(105, 120, 100, 50));
    home.table.tableViewSetObjectValue(QStringLiteral("Contacts"), NSHomeView::typeKey, 0);
    EXPECT_EQ(UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).first().toMap().value(NSHomeView::typeKey),
              QVariant(QStringLiteral("Contacts")));
    // Only a column's own key is written.
    home.table.tableViewSetObjectValue(QStringLiteral("x"), QStringLiteral("Contents"), 0);
    home.table.tableViewSetObjectValue(QStringLiteral("x"), NSHomeView::nameKey, 4);
    const QVariantMap stored = UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).first().toMap();
    EXPECT_FALSE(stored.contains(NSHomeView::contentsKey));
    EXPECT_EQ(stored.value(NSHomeView::nameKey).toString(), QStringLiteral("Box"));
    EXPECT_EQ(UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).size(), 1);
}

TEST(HomeTab, BlocksAreAddedMovedAndRemoved)
{
    HomeFixture home;
    storeHome({}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    home.table.addHomeComponentOfType(NSHomeView::userType);
    home.table.addHomeComponentOfType(NSHomeView::htmlType);
    home.table.addHomeComponentOfType(NSHomeView::computerType);
    const auto storedTypes = [] {
        QStringList types;
        for (const QVariant &record : UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents))
            types << record.toMap().value(NSHomeView::typeKey).toString();
        return types;
    };
    EXPECT_EQ(storedTypes(), (QStringList{QStringLiteral("User"), QStringLiteral("HTML"), QStringLiteral("Computer")}));
    EXPECT_EQ(home.table.currentRow(), 2);
    EXPECT_EQ(home.view.blockViews().size(), 3);
    EXPECT_EQ(home.view.blockViews().first()->geometry(), QRect(5, 20, 100, 50));

    home.table.moveHomeComponentAtRow(2, -1);
    EXPECT_EQ(storedTypes(), (QStringList{QStringLiteral("User"), QStringLiteral("Computer"), QStringLiteral("HTML")}));
    EXPECT_EQ(home.table.currentRow(), 1);
    EXPECT_NE(qobject_cast<HomeWebView *>(home.view.blockInnerViews().at(2)), nullptr);
    home.table.moveHomeComponentAtRow(0, -1);
    home.table.moveHomeComponentAtRow(2, 1);
    EXPECT_EQ(storedTypes(), (QStringList{QStringLiteral("User"), QStringLiteral("Computer"), QStringLiteral("HTML")}));

    home.table.removeHomeComponentAtRow(0);
    EXPECT_EQ(storedTypes(), (QStringList{QStringLiteral("Computer"), QStringLiteral("HTML")}));
    EXPECT_EQ(home.view.blockViews().size(), 2);
    home.table.removeHomeComponentAtRow(5);
    home.table.removeHomeComponentAtRow(-1);
    EXPECT_EQ(storedTypes().size(), 2);
    home.table.removeHomeComponentAtRow(0);
    home.table.removeHomeComponentAtRow(0);
    EXPECT_TRUE(storedTypes().isEmpty());
    EXPECT_TRUE(UserDefaults::hasKey(UserDefaultsKeys::homeComponents));
    EXPECT_TRUE(home.view.blockViews().isEmpty());
}

TEST(HomeTab, TheGridSteppersStoreHomeSizeAndRelayTheTab)
{
    HomeFixture home;
    storeHome({block(NSHomeView::userType, 1, 0, 1, 1)}, QStringLiteral("2-4"));
    home.table.reloadHomeView();
    home.table.componentsInXAxisStepper()->setValue(3);
    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::homeSize), QStringLiteral("3-4"));
    EXPECT_EQ(home.view.countX(), 3);
    // 200 points across three columns.
    EXPECT_EQ(home.view.blockViews().first()->geometry().x(), qRound(5 + 200.0 / 3));
    home.table.componentsInYAxisStepper()->setValue(2);
    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::homeSize), QStringLiteral("3-2"));
    EXPECT_EQ(home.view.countY(), 2);
    EXPECT_EQ(home.view.blockViews().first()->geometry().height(), 100);
}

TEST(HomeTab, DoubleClickOnAnHtmlBlockTakesAFilesText)
{
    QTemporaryDir folder;
    const QString page = writeText(folder.filePath(QStringLiteral("block.html")), "<p>caf\xC3\xA9</p>");
    HomeFixture home;
    storeHome({block(NSHomeView::htmlType, 0, 0, 1, 1, QStringLiteral("Note")), block(NSHomeView::userType, 1, 0, 1, 1)},
              QStringLiteral("2-4"));
    home.table.reloadHomeView();
    QList<QRXFilePanelRequest> panels;
    QStringList answer;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return answer;
    });
    const auto contents = [] {
        return UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).first().toMap().value(NSHomeView::contentsKey);
    };

    // Nothing selected: nothing asked.
    home.table.setCurrentCell(-1, -1);
    home.table.doubleAction();
    EXPECT_TRUE(panels.isEmpty());

    home.table.selectRow(0);
    home.table.doubleAction();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().title, QStringLiteral("Select the HTML file that should be shown"));
    EXPECT_EQ(panels.first().allowedFileTypes, QStringList{QStringLiteral("html")});
    EXPECT_TRUE(panels.first().canChooseFiles);
    EXPECT_FALSE(panels.first().canChooseDirectories);
    EXPECT_FALSE(panels.first().allowsMultipleSelection);
    EXPECT_FALSE(contents().isValid());

    answer = {page};
    home.table.doubleAction();
    EXPECT_EQ(contents().toString(), QStringLiteral("<p>café</p>"));

    // A file that can't be read keeps the block's HTML.
    AlertRecorder alerts;
    answer = {folder.filePath(QStringLiteral("gone.html"))};
    home.table.doubleAction();
    EXPECT_EQ(contents().toString(), QStringLiteral("<p>café</p>"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().alertType, int(AlertTypeError));

    // Other types ask nothing.
    home.table.selectRow(1);
    home.table.doubleAction();
    EXPECT_EQ(panels.size(), 3);
}

TEST(HomeTab, DoubleClickOnAUrlBlockAsksForAValidAddress)
{
    HomeFixture home;
    storeHome({QVariantMap{{NSHomeView::typeKey, NSHomeView::urlType}, {NSHomeView::nameKey, QStringLiteral("News")},
                           {NSHomeView::contentsKey, QStringLiteral("https://old.example.org/")}, {NSHomeView::xKey, 0},
                           {NSHomeView::yKey, 0}, {NSHomeView::widthKey, 2}, {NSHomeView::heightKey, 4}}},
              QStringLiteral("2-4"));
    home.table.reloadHomeView();
    home.table.selectRow(0);
    AlertRecorder alerts;
    const auto contents = [] {
        return UserDefaults::arrayForKey(UserDefaultsKeys::homeComponents).first().toMap().value(NSHomeView::contentsKey).toString();
    };
    alerts.answerWith([](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Input ? QRXAlertAnswer{ModalResponseFirstButton, {}, true} : QRXAlertAnswer{};
    });
    home.table.doubleAction();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().kind, QRXAlertRequest::Input);
    EXPECT_EQ(alerts.requests.first().title, QStringLiteral("Set block URL"));
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Which would be the new URL of \"News\"?"));
    EXPECT_EQ(alerts.requests.first().defaultValue, QStringLiteral("https://old.example.org/"));
    EXPECT_EQ(contents(), QStringLiteral("https://old.example.org/"));

    for (const QString &invalid : {QStringLiteral("not an address"), QStringLiteral("javascript:alert(1)"), QString("")}) {
        alerts.clear();
        alerts.answerWith([invalid](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton, invalid}; });
        home.table.doubleAction();
        ASSERT_EQ(alerts.requests.size(), 2) << invalid.toStdString();
        EXPECT_EQ(alerts.requests.at(1).message, QStringLiteral("Invalid URL provided! The new URL couldn't be saved."));
        EXPECT_EQ(alerts.requests.at(1).alertType, int(AlertTypeError));
        EXPECT_EQ(contents(), QStringLiteral("https://old.example.org/"));
    }

    alerts.clear();
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton, QStringLiteral("https://new.example.org/page")}; });
    home.table.doubleAction();
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(contents(), QStringLiteral("https://new.example.org/page"));
    EXPECT_EQ(qobject_cast<HomeWebView *>(home.view.blockInnerViews().first())->currentAddress(),
              QStringLiteral("https://new.example.org/page"));
}

TEST(HomeTab, MainWindowShowsTheHomeViewAsItsFirstPage)
{
    MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
    EXPECT_EQ(window.mainTabView()->widget(MainWindow::HomeTab), window.homeView());
    // The gauges refresh while the home page is shown, and only then.
    NSComputerInformationView *gauges = window.homeView()->computerSpecsView();
    window.tabManager()->openTab(MainWindow::LibraryTab);
    gauges->updateInformation();
    EXPECT_TRUE(gauges->cpuUsageLabel()->text().isEmpty());
    window.tabManager()->openTab(MainWindow::HomeTab);
    gauges->updateInformation();
    EXPECT_FALSE(gauges->cpuUsageLabel()->text().isEmpty());
}

TEST(HomeTab, Screenshots)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    FixtureHttpServer::Reply page = FixtureHttpServer::Reply::text(
        "<html><body style=\"font-family:sans-serif;color:white\">"
        "<h1 id=\"page-content-title\">News</h1><p>Three new ports this week.</p></body></html>");
    page.contentType = "text/html; charset=utf-8";
    server.setReply("/news", page);
    UserDefaults::setObject(server.urlFor(QStringLiteral("/news")), ServiceSettings::kNewsPageURL);
    for (const QString &mode : {QStringLiteral("light"), QStringLiteral("dark")}) {
        const QRXAppearance::ScopedAppearance scopedAppearance(mode == QLatin1String("dark") ? QRXAppearance::NSAppearanceNameDarkAqua
                                                                              : QRXAppearance::NSAppearanceNameAqua);
        UserDefaults::removeObjectForKey(UserDefaultsKeys::homeComponents);
        MainWindow window{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
        const QImage background = MGThemeResources::themeImageNamed(MGThemeResources::windowImageFileName);
        if (!background.isNull())
            window.windowView()->setBackgroundImage(background);
        NSHomePreferencesTableView table;
        table.setHomeView(window.homeView());
        window.tabManager()->openTab(MainWindow::HomeTab);
        window.show();
        table.reloadHomeView();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            auto *news = qobject_cast<HomeWebView *>(window.homeView()->blockInnerViews().at(2));
            QSignalSpy loaded(news, &QRXWebView::pageLoadFinished);
            loaded.wait(10000);
            QTest::qWait(500);
        }
        saveWizardScreenshot(window, QStringLiteral("home-tab-%1").arg(mode));
    }
}
