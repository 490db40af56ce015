#include "library/CatalogueEntriesBuffer.h"
#include "library/NSDescriptionView.h"

#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextView.h"
#include "editing/NSPropertiesWindow.h"
#include "editing/NSWineLogView.h"
#include "editing/NSWineLogWindow.h"
#include "joysticks/NSJoysticksManager.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryView.h"
#include "library/NSVotingPanel.h"
#include "library/RunningPorts.h"
#include "model/NSPortManager.h"
#include "model/WrapperFileNames.h"
#include "platform/DispatchQueue.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "server/NSWebUtilities.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSMGWebView.h"
#include "widgets/NSUtilities.h"

#include "installation/tests/WizardScreenshots.h"
#include "library/tests/PortPageParts.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

// An entry handed to the port page from a background queue reaches the page
// on the main thread later; a page closed meanwhile must not be touched.
TEST(DescriptionView, AnEntryArrivingAfterThePageIsGoneIsDropped)
{
    auto page = std::make_unique<NSDescriptionView>(useNewCatalogueClient());
    bool ended = false;
    const std::shared_ptr<NSAppData> entry
        = NSAppData::initServerAppWithDictionary(
            42, {{QStringLiteral("name"), QStringLiteral("Space Game")}, {QStringLiteral("path"), QStringLiteral("space-game")}});
    ASSERT_TRUE(entry);

    page->setAppData(entry, [&] { ended = true; });
    page.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ended) << "the block of a page that is gone doesn't run";

    auto shown = std::make_unique<NSDescriptionView>(useNewCatalogueClient());
    shown->setAppData(entry, [&] { ended = true; });
    EXPECT_TRUE(processEventsUntil([&] { return ended; }));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Space Game"));
}

// The page loads a catalogue entry's icon in the background; closed while a
// server that never answers holds the icon, the program still ends at once:
// the fetch is told to stop and waited for, and its answer, posted to a page
// that is gone, is dropped.
TEST(DescriptionView, APageClosedWhileItsIconLoadsLetsTheProgramEnd)
{
    SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    UserDefaults::setObject(silent.url(), ServiceSettings::kCatalogueServerURL);
    const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(
        45, {{QStringLiteral("name"), QStringLiteral("Slow Icon")}, {QStringLiteral("path"), QStringLiteral("slow-icon")}});
    ASSERT_TRUE(entry);

    auto page = std::make_unique<NSDescriptionView>(useNewCatalogueClient());
    page->show();
    bool ended = false;
    page->setAppData(entry, [&] { ended = true; });
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
    const QString iconWork = DispatchQueue::queueLabel(QStringLiteral("descriptionViewLoadIcon"));
    ASSERT_TRUE(DispatchQueue::runningWork().contains(iconWork));

    page->close();
    page.reset();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(DispatchQueue::runningWork().contains(iconWork)) << "the icon's fetch has ended with the program";
    QCoreApplication::processEvents();
}

namespace {

const QString kInstalledTrailer = QStringLiteral("https://media.example.com/trailers/space-pilot.png");

QString makeWrapper(const QString &folder, const QString &fileName, const QVariant &catalogueID = {})
{
    const QString wrapper = folder + QLatin1Char('/') + fileName;
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QFile launcher(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_TRUE(launcher.open(QIODevice::WriteOnly));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), QFileInfo(fileName).baseName()}}));
    if (catalogueID.isValid()) {
        QFile description(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription);
        EXPECT_TRUE(description.open(QIODevice::WriteOnly));
        description.write(QJsonDocument(QJsonObject{{QStringLiteral("ID"), catalogueID.toInt()}}).toJson());
    }
    return wrapper;
}

std::shared_ptr<NSAppData> serverEntry(qint64 appID, const QVariantMap &extra = {})
{
    QVariantMap dictionary{{QStringLiteral("name"), QStringLiteral("Space Pilot")},
                           {QStringLiteral("path"), QStringLiteral("space-pilot")}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(appID, dictionary);
    EXPECT_TRUE(entry);
    // Nothing of it is asked of a catalogue server.
    entry->setAppIcon(NSUtilities::applicationImageNamed(QStringLiteral("steam.png")));
    entry->setRatingsWithDictionary(QVariantMap{{QStringLiteral("ATI/AMD"), 3.5},
                                                {QStringLiteral("Intel HD"), 2},
                                                {QStringLiteral("Intel Iris"), 4},
                                                {QStringLiteral("NVIDIA"), 5}});
    return entry;
}

std::shared_ptr<NSAppData> placeholder(bool server)
{
    auto entry = std::make_shared<NSAppData>();
    entry->setIsAppInTheServer(server);
    return entry;
}

// Shows the entry and waits for the page to have it on screen.
void show(NSDescriptionView *page, const std::shared_ptr<NSAppData> &entry)
{
    bool ended = false;
    page->setAppData(entry, [&] { ended = true; });
    ASSERT_TRUE(processEventsUntil([&] { return ended; }));
}

// A library tab whose local list holds one port with catalogue id 42.
struct LibraryWithInstalledPort
{
    LibraryWithInstalledPort()
    {
        const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("page-library"));
        installed = makeWrapper(root, QStringLiteral("Space Pilot.app"), 42);
        UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Space Pilot")},
                                                         {NSAppsArray::pathKey, installed}}},
                                NSAppsArray::appListKey);
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        EXPECT_TRUE(processEventsUntil([&] { return tab->appsArray().localAppsArray().size() == 1; }));
    }
    NSDescriptionView *listPage() const { return tab->libraryListView()->gameDescriptionView(); }
    NSDescriptionView *gridPage() const { return tab->libraryGridView()->gameDescriptionView(); }

    QString installed;
    std::unique_ptr<NSLibraryTabView> tab;
};

QList<QToolButton *> sourceButtons(const NSDescriptionView *page)
{
    return pagePart<QWidget>(page, "sourceIconsView")->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
}

QString shownText(const NSMGWebView *view)
{
    return view->errorMessage();
}

// Records what the desktop is asked to open for one scheme.
class OpenedLinks : public QObject
{
    Q_OBJECT

public:
    explicit OpenedLinks(const QStringList &schemes)
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedLinks() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }

private:
    QStringList m_schemes;
};

} // namespace

// The empty page names the tab it stands for, and whoever waits for it still
// hears that it is done.
TEST(DescriptionView, TheEmptyPageExplainsTheTabOfItsPlaceholder)
{
    const QString welcome = QStringLiteral("With Marrowgate, you can install your favorite Windows apps in your home folder easily.");
    struct Case
    {
        const char *name;
        std::shared_ptr<NSAppData> entry;
        QString ending;
        bool serverTexts;
    };
    const Case cases[] = {
        {"server placeholder", placeholder(true), QStringLiteral("6. Now go to the \"Local\" library tab, select your installed game and click \"Play\"! \n7. Have fun!"), true},
        {"local placeholder", placeholder(false), QStringLiteral("Apps downloaded from our server will also contain its description."), false},
        {"no entry at all", nullptr, QStringLiteral("Apps downloaded from our server will also contain its description."), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        NSDescriptionView page{useNewCatalogueClient()};
        show(&page, serverEntry(42, {{QStringLiteral("sources"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Steam")}}}}}));
        ASSERT_EQ(sourceButtons(&page).size(), 1);
        show(&page, c.entry);
        EXPECT_EQ(pagePart<QLabel>(&page, "gameName")->text(), QStringLiteral("Marrowgate"));
        EXPECT_TRUE(pagePart<QLabel>(&page, "gameID")->text().isEmpty());
        // Read when first seen.
        EXPECT_TRUE(pagePart<QLabel>(&page, "gameImage")->pixmap().isNull());
        page.show();
        EXPECT_FALSE(pagePart<QLabel>(&page, "gameImage")->pixmap().isNull()) << "the program's own icon";
        page.hide();
        const QString text = pagePart<QTextBrowser>(&page, "gameDescription")->toPlainText();
        EXPECT_TRUE(text.startsWith(welcome)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("You can also send us a mail through our website.\n\nIn that tab, you can ")));
        EXPECT_TRUE(text.endsWith(c.ending)) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Sudden Strike 2")), c.serverTexts);
        EXPECT_EQ(text.contains(QStringLiteral("\n\nUnless the notes say something else")), c.serverTexts);
        EXPECT_TRUE(sourceButtons(&page).isEmpty());
        EXPECT_TRUE(page.appActionButton()->isHidden());
        EXPECT_TRUE(page.trailerButton()->isHidden());
        EXPECT_TRUE(pagePart<QWidget>(&page, "ratingsBox")->isHidden());
    }
}

// The action button says what a click will do for the entry, and a modifier
// key only changes what it says.
TEST(DescriptionView, TheActionTitleFollowsTheInstalledPortsAndTheModifierKeys)
{
    LibraryWithInstalledPort library;
    NSDescriptionView *page = library.listPage();
    // A click on a server entry that isn't installed leads to the install
    // question; it is declined.
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &request) {
        return QRXAlertAnswer(ModalResponseFirstButton + qMax(0, int(request.buttons.size()) - 1));
    };
    const auto askedToInstall = [&alerts] {
        return processEventsUntil([&alerts] { return alerts.messages().contains(QStringLiteral("Install App")); }, 5000);
    };

    struct Case
    {
        const char *name;
        qint64 appID;
        int dependency;
        bool native;
        QString title;
        QString titleAfterModifier;
        QString installTitle;
    };
    const QString play = QStringLiteral("Play");
    const QString install = QStringLiteral("Install");
    const Case cases[] = {
        {"installed, own port", 42, 0, false, QStringLiteral("PLAY"), QStringLiteral("PLAY"), play},
        {"installed, lives in another port", 42, 7, false, QStringLiteral("INSTALL"), QStringLiteral("PLAY"), install},
        {"not installed", 43, 0, false, QStringLiteral("INSTALL"), QStringLiteral("INSTALL"), install},
        {"not installed, in another port", 43, 7, false, QStringLiteral("INSTALL"), QStringLiteral("INSTALL"), install},
        {"native", 43, 0, true, QStringLiteral("BUY"), QStringLiteral("BUY"), install},
        {"native, installed", 42, 0, true, QStringLiteral("BUY"), QStringLiteral("PLAY"), play},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<NSAppData> entry = serverEntry(c.appID);
        entry->setAppDependencyID(c.dependency);
        entry->setIsNative(c.native);
        show(page, entry);
        EXPECT_FALSE(page->appActionButton()->isHidden());
        EXPECT_EQ(page->appActionButton()->title(), c.title);
        EXPECT_EQ(page->actionButtonInstallStringForAppWithID(c.appID, c.dependency), c.installTitle);
        EXPECT_EQ(page->actionButtonInstallStringForAppData(entry), c.installTitle);

        // Any modifier, down or up; other keys leave the title alone.
        for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta}) {
            show(page, entry);
            QTest::keyPress(page, key);
            EXPECT_EQ(page->appActionButton()->title(), c.titleAfterModifier) << key;
            show(page, entry);
            QTest::keyRelease(page, key);
            EXPECT_EQ(page->appActionButton()->title(), c.titleAfterModifier) << key;
        }
        show(page, entry);
        QTest::keyClick(page, Qt::Key_A);
        EXPECT_EQ(page->appActionButton()->title(), c.title);

        // What the button does stays the entry's: a server entry that isn't
        // installed is installed, whatever the title says while a key is down.
        QTest::keyPress(page, Qt::Key_Shift);
        if (c.appID == 43 && !c.native) {
            alerts.requests.clear();
            page->appActionButton()->click();
            EXPECT_TRUE(askedToInstall());
        }
        QTest::keyRelease(page, Qt::Key_Shift);
    }

    // An installed port plays; it is the page's path that is run.
    std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(library.installed);
    ASSERT_TRUE(local && local->isValid());
    show(page, local);
    EXPECT_EQ(page->appActionButton()->title(), QStringLiteral("PLAY"));
    EXPECT_EQ(page->selectedGamePath(), library.installed);
    EXPECT_EQ(page->appID(), 42);
    EXPECT_EQ(pagePart<QLabel>(page, "gameID")->text(), QStringLiteral("App ID: 42"));
    EXPECT_EQ(page->validPortWithAppID(42), library.installed);
    EXPECT_TRUE(page->validPortWithAppID(43).isNull());
}

// A catalogue entry whose installed port runs offers to stop that port, on
// its button and in its menu, and to play it again once it ends.
TEST(DescriptionView, ACatalogueEntryWhosePortRunsOffersToStopIt)
{
    LibraryWithInstalledPort library;
    NSDescriptionView *page = library.listPage();
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); };
    const std::shared_ptr<NSAppData> entry = serverEntry(42);
    show(page, entry);
    const auto actionItem = [&] {
        std::unique_ptr<QMenu> menu(page->menuForGame(entry, false));
        return menu->actions().first()->text();
    };
    ASSERT_EQ(page->appActionButton()->title(), QStringLiteral("PLAY"));
    ASSERT_EQ(actionItem(), QStringLiteral("Play"));
    {
        const RunningPorts::Run run(library.installed);
        EXPECT_TRUE(processEventsUntil([&] { return page->appActionButton()->title() == QStringLiteral("STOP"); }));
        EXPECT_EQ(actionItem(), QStringLiteral("Stop"));
        page->appActionButton()->click();
        EXPECT_EQ(alerts.messages(),
                  QStringList{QStringLiteral("This will kill every process related with that app. Do you really want to do it?")});
    }
    EXPECT_TRUE(processEventsUntil([&] { return page->appActionButton()->title() == QStringLiteral("PLAY"); }));
    EXPECT_EQ(actionItem(), QStringLiteral("Play"));
}

// The page's buttons are the ones the theme dresses.
TEST(DescriptionView, TheLibraryTabHandsOutThePagesOwnButtonsForTheTheme)
{
    LibraryWithInstalledPort library;
    EXPECT_EQ(library.tab->actionButton(), library.listPage()->appActionButton());
    EXPECT_EQ(library.tab->trailerButton(), library.listPage()->trailerButton());
    EXPECT_EQ(library.tab->collectionActionButton(), library.gridPage()->appActionButton());
    EXPECT_EQ(library.tab->collectionTrailerButton(), library.gridPage()->trailerButton());
    EXPECT_EQ(library.tab->moreButton(), library.listPage()->moreButton());
    EXPECT_EQ(library.tab->collectionMoreButton(), library.gridPage()->moreButton());
    EXPECT_FALSE(library.listPage()->isUsingGridView());
    EXPECT_TRUE(library.gridPage()->isUsingGridView());
    EXPECT_EQ(library.listPage()->libraryView(), library.tab->libraryListView());
}

// A row of source icons, first source rightmost: against the right edge in
// the list, centred in the grid.
TEST(DescriptionView, SourceIconsLineUpFromTheRightOrAroundTheMiddle)
{
    LibraryWithInstalledPort library;
    const QStringList names{QStringLiteral("Steam"), QStringLiteral("GOG"), QStringLiteral("Local")};
    struct Case
    {
        const char *name;
        NSDescriptionView *page;
        QList<int> xs;
    };
    const Case cases[] = {{"list", library.listPage(), {244, 205, 166}}, {"grid", library.gridPage(), {170, 131, 92}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pagePart<QWidget>(c.page, "sourceIconsView")->setFixedWidth(300);
        c.page->setSourceIcons(names);
        const QList<QToolButton *> buttons = sourceButtons(c.page);
        ASSERT_EQ(buttons.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(buttons[i]->geometry(), QRect(c.xs[i], 10, 36, 36)) << i;
            EXPECT_EQ(buttons[i]->toolTip(), names[i]);
            EXPECT_FALSE(buttons[i]->icon().isNull());
        }
        c.page->setSourceIcons({QStringLiteral("Steam")});
        EXPECT_EQ(sourceButtons(c.page).size(), 1) << "the earlier icons are gone";
    }

    // A source without a picture of its own, or a name that points elsewhere,
    // shows the general one.
    QImage expected(36, 36, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(2, 2, 32, 32), NSUtilities::applicationImageNamed(QStringLiteral("other.png")));
    }
    for (const QString &name : {QStringLiteral("Humble"), QStringLiteral("../steam")}) {
        library.listPage()->setSourceIcons({name});
        const QImage shown = sourceButtons(library.listPage()).first()->icon().pixmap(36, 36).toImage().convertToFormat(
            QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, expected) << name.toStdString();
    }
}

// Catalogue notes name a "Download" button; the button says "Install".
TEST(DescriptionView, QuotedDownloadBecomesInstallAndTheTextTakesTheUsersSize)
{
    NSDescriptionView page{useNewCatalogueClient()};
    const QString quotes[] = {QStringLiteral("\u201CDownload\u201D"), QStringLiteral("\u201EDownload\u201D"),
                              QStringLiteral("\u2018Download\u2019"), QStringLiteral("\"Download\"")};
    for (const QString &quoted : quotes) {
        SCOPED_TRACE(quoted.toStdString());
        page.setDescriptionText(QStringLiteral("Click %1, then %1 again.").arg(quoted));
        EXPECT_EQ(pagePart<QTextBrowser>(&page, "gameDescription")->toPlainText(), QStringLiteral("Click \"Install\", then \"Install\" again."));
        page.setDescriptionText(QStringLiteral("<p>Press <b>%1</b> now.</p>").arg(quoted.toHtmlEscaped()));
        EXPECT_EQ(pagePart<QTextBrowser>(&page, "gameDescription")->toPlainText(), QStringLiteral("Press \"Install\" now."));
    }
    page.setDescriptionText(QStringLiteral("Download it, then press \u201Cdownload\u201D or \u2018DOWNLOAD\u2019."));
    EXPECT_EQ(pagePart<QTextBrowser>(&page, "gameDescription")->toPlainText(),
              QStringLiteral("Download it, then press \u201Cdownload\u201D or \u2018DOWNLOAD\u2019."));
    page.setDescriptionText(QString());
    EXPECT_TRUE(pagePart<QTextBrowser>(&page, "gameDescription")->toPlainText().isEmpty());

    struct Size
    {
        QVariant stored;
        double points;
    };
    for (const Size &size : {Size{QVariant(), 12.0}, Size{0, 12.0}, Size{16, 16.0}, Size{QStringLiteral("14.5"), 14.5}}) {
        SCOPED_TRACE(size.stored.toString().toStdString());
        if (size.stored.isValid())
            UserDefaults::setObject(size.stored, NSDescriptionView::descriptionFontSizeKey);
        else
            UserDefaults::removeObjectForKey(NSDescriptionView::descriptionFontSizeKey);
        page.setDescriptionText(QStringLiteral("<p>Plain <a href=\"https://example.com\">link</a></p><p>Second</p>"));
        QTextDocument *document = pagePart<QTextBrowser>(&page, "gameDescription")->document();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                EXPECT_DOUBLE_EQ(format.fontPointSize(), size.points) << it.fragment().text().toStdString();
                EXPECT_EQ(format.foreground().color(), format.isAnchor() ? QColor(73, 138, 182) : QColor(Qt::white))
                    << it.fragment().text().toStdString();
            }
        }
        EXPECT_TRUE(pagePart<QTextBrowser>(&page, "gameDescription")->isReadOnly());
    }
}

// An entry arrives on the page: its name, its id, its description or a
// word that it has none, its sources and its ratings.
TEST(DescriptionView, AServerEntryFillsThePageInEitherLayout)
{
    const RegisteredHooks::Scope hooks;
    LibraryWithInstalledPort library;
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    const QVariantList sources{QVariantMap{{QStringLiteral("name"), QStringLiteral("Steam")}},
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("GOG")}}};
    std::shared_ptr<NSAppData> entry
        = serverEntry(43, {{QStringLiteral("sources"), sources},
                           {QStringLiteral("description"), QStringLiteral("<p>Fly <b>far</b>.</p>")}});

    show(library.listPage(), entry);
    EXPECT_EQ(pagePart<QLabel>(library.listPage(), "gameName")->text(), QStringLiteral("Space Pilot"));
    EXPECT_EQ(pagePart<QLabel>(library.listPage(), "gameID")->text(), QStringLiteral("App ID: 43"));
    EXPECT_EQ(pagePart<QTextBrowser>(library.listPage(), "gameDescription")->toPlainText(), QStringLiteral("Fly far."));
    EXPECT_TRUE(library.listPage()->trailerButton()->isHidden()) << "the entry has no trailer";
    EXPECT_EQ(sourceButtons(library.listPage()).size(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return !pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden(); }));
    EXPECT_DOUBLE_EQ(pagePart<QLabel>(library.listPage(), "atiAmdRankingIndicator")->property("starsValue").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(pagePart<QLabel>(library.listPage(), "nvidiaRankingIndicator")->property("starsValue").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(pagePart<QLabel>(library.listPage(), "intelIrisRankingIndicator")->property("starsValue").toDouble(), 4.0);
    EXPECT_DOUBLE_EQ(pagePart<QLabel>(library.listPage(), "intelHdRankingIndicator")->property("starsValue").toDouble(), 2.0);
    EXPECT_TRUE(processEventsUntil([&] {
        // Through a pixmap as the page shows it: a pixmap may keep its pixels
        // premultiplied, which rounds the half-transparent ones.
        return pagePart<QLabel>(library.listPage(), "gameImage")->pixmap().toImage().convertToFormat(QImage::Format_ARGB32)
            == QPixmap::fromImage(NSUtilities::applicationImageNamed(QStringLiteral("steam.png")))
                   .toImage()
                   .convertToFormat(QImage::Format_ARGB32);
    })) << "the entry's own icon";

    show(library.gridPage(), entry);
    EXPECT_EQ(pagePart<QLabel>(library.gridPage(), "gameName")->text(), QStringLiteral("SPACE PILOT (ID: 43)"));
    EXPECT_TRUE(library.gridPage()->trailerButton()->isHidden());
    EXPECT_FALSE(library.gridPage()->moreButton()->isChecked());

    // No description; no NVIDIA value (the catalogue can't be reached) hides
    // the ratings, with full rows.
    UserDefaults::setObject(QStringLiteral("https://catalogue.example.invalid/"), ServiceSettings::kCatalogueServerURL);
    std::shared_ptr<NSAppData> bare = NSAppData::initServerAppWithDictionary(
        44, {{QStringLiteral("name"), QStringLiteral("Bare")}, {QStringLiteral("path"), QStringLiteral("bare")}});
    bare->setAppIcon(NSUtilities::applicationImageNamed(QStringLiteral("gog.png")));
    bare->setRatingsWithDictionary(QVariantMap{{QStringLiteral("ATI/AMD"), 1}});
    bare->setNvidiaRankingIndicator(QVariant());
    show(library.listPage(), bare);
    EXPECT_EQ(pagePart<QTextBrowser>(library.listPage(), "gameDescription")->toPlainText(), QStringLiteral("No description available."));
    EXPECT_TRUE(processEventsUntil([&] {
        return pagePart<QLabel>(library.listPage(), "atiAmdRankingIndicator")->property("starsValue").toDouble() == 5.0;
    }));
    EXPECT_TRUE(pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden());
    show(library.listPage(), entry);
    ASSERT_TRUE(processEventsUntil([&] { return !pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden(); }));
    EXPECT_DOUBLE_EQ(pagePart<QLabel>(library.listPage(), "atiAmdRankingIndicator")->property("starsValue").toDouble(), 3.5)
        << "the next entry shows its own values";
    library.listPage()->setRatingVotesTo(nullptr);
    EXPECT_TRUE(pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden());

    // A local port without a catalogue id shows no ratings, whatever it holds.
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("page-no-id"));
    std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(makeWrapper(root, QStringLiteral("Mine.app")));
    ASSERT_TRUE(local && local->isValid());
    local->setNvidiaRankingIndicator(4);
    show(library.listPage(), local);
    EXPECT_TRUE(pagePart<QLabel>(library.listPage(), "gameID")->text().isEmpty());
    QTest::qWait(100);
    EXPECT_TRUE(pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden());
}

// An installed port with a catalogue id asks the catalogue for its ratings
// when its page shows it; a request that fails is told to the analytics the
// library tab was handed, from the queue that asked.
TEST(DescriptionView, AFailedRatingsRequestIsToldToTheAnalyticsOfTheLibrary)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    LibraryWithInstalledPort library;
    const AnalyticsEndpoint analytics(server);
    library.tab->setAnalytics(analytics.analytics());
    const auto ratingsFailures = [&analytics] {
        return analytics.fieldOfAction(QStringLiteral("Access error - Status Code 404"), QStringLiteral("el"))
            .filter(QString::fromLatin1(CatalogueServiceFixture::kRatingPath));
    };

    for (NSDescriptionView *page : {library.listPage(), library.gridPage()}) {
        SCOPED_TRACE(page == library.listPage() ? "list" : "grid");
        const qsizetype before = ratingsFailures().size();
        // A fresh entry each time: one whose ratings are known asks nothing.
        const std::shared_ptr<NSAppData> installed = NSAppData::initLocalAppWithPath(library.installed);
        ASSERT_TRUE(installed);
        ASSERT_EQ(installed->appID(), 42);
        show(page, installed);
        ASSERT_TRUE(processEventsUntil([&] { return ratingsFailures().size() > before; }));
        EXPECT_TRUE(ratingsFailures().last().contains(QStringLiteral("game=42")));
    }
    NSWebUtilities::setHostResolver({});
}

// The Vote button under the ratings starts a vote on the entry shown: its
// panel opens for that entry, or the user is told why this machine can't vote.
TEST(DescriptionView, TheVoteButtonStartsAVoteOnTheShownEntry)
{
    const RegisteredHooks::Scope hooks;
    LibraryWithInstalledPort library;
    AlertRecorder alerts;
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    NSDescriptionView *page = library.listPage();
    show(page, serverEntry(43));
    auto *button = pagePart<QPushButton>(page, "votingButton");
    ASSERT_TRUE(processEventsUntil([&] { return !pagePart<QWidget>(page, "ratingsBox")->isHidden(); }));
    auto *panel = pagePart<NSVotingPanel>(page, "votingPanel");
    ASSERT_FALSE(panel->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return panel->isVisible() || !alerts.requests.isEmpty(); }));
    if (panel->isVisible()) {
        EXPECT_EQ(panel->appID(), 43);
        panel->closeWindow();
    }
}

// The default destination is the first folder that can take a port.
TEST(DescriptionView, TheDefaultGamesFolderIsTheFirstWritableMainFolderElseTheDesktop)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("main-folders"));
    const QString missing = root + QStringLiteral("/not-there");
    const QString writable = root + QStringLiteral("/Games");
    ASSERT_TRUE(QDir().mkpath(writable));

    UserDefaults::setObject(QVariantList{missing, root + QStringLiteral("/also-missing")}, NSAppsArray::mainFolderKey);
    const QString desktop = NSDescriptionView::defaultGamesFolder();
    EXPECT_TRUE(desktop.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QDir::cleanPath(desktop), QDir::cleanPath(SystemPaths::desktopFolder()));

    UserDefaults::setObject(QVariantList{missing, writable, root}, NSAppsArray::mainFolderKey);
    EXPECT_EQ(NSDescriptionView::defaultGamesFolder(), writable);
    UserDefaults::removeObjectForKey(NSAppsArray::mainFolderKey);
    EXPECT_TRUE(NSDescriptionView::defaultGamesFolder().endsWith(QLatin1Char('/')));
}

// Only the bundles right inside the wrapper are its custom EXEs.
TEST(DescriptionView, CustomExeBundlesAreLookedForOnlyDirectlyInsideTheWrapper)
{
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("custom-exes"));
    const QString wrapper = makeWrapper(root, QStringLiteral("Host.app"));
    const auto makeBundle = [](const QString &bundle) {
        ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS")));
        QFile exe(bundle + QStringLiteral("/Contents/MacOS/CustomEXE"));
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    };
    makeBundle(wrapper + QStringLiteral("/deep/Nested.app"));
    EXPECT_TRUE(NSDescriptionView::pathsOfCustomEXEsInWrapper(wrapper).isEmpty());

    makeBundle(wrapper + QStringLiteral("/Editor.app"));
    ASSERT_TRUE(QDir().mkpath(wrapper + QStringLiteral("/NotABundle.app/Contents/MacOS/CustomEXE")));
    EXPECT_EQ(NSDescriptionView::pathsOfCustomEXEsInWrapper(wrapper), QStringList{wrapper + QStringLiteral("/Editor.app")});
}

// Links named by the server leave the program only as web pages.
TEST(DescriptionView, SourceLinksOpenOutsideOnlyWhenTheyAreWebPages)
{
    OpenedLinks links({QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("ftp"), QStringLiteral("file"),
                       QStringLiteral("smb")});
    NSDescriptionView page{useNewCatalogueClient()};
    const QVariantList sources{
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Shady")}, {QStringLiteral("url"), QStringLiteral("ftp://files.example.com/setup.exe")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Share")}, {QStringLiteral("url"), QStringLiteral("smb://server.example.com/share")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Disk")}, {QStringLiteral("url"), QStringLiteral("file://localhost/etc/passwd")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Empty")}, {QStringLiteral("url"), QString()}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Store")}, {QStringLiteral("url"), QStringLiteral("https://store.example.com/app/7")}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Store")}, {QStringLiteral("url"), QStringLiteral("https://second.example.com/")}},
    };
    show(&page, serverEntry(43, {{QStringLiteral("sources"), sources}}));
    const QList<QToolButton *> buttons = sourceButtons(&page);
    ASSERT_EQ(buttons.size(), 6);
    for (int i = 0; i < 4; ++i)
        buttons[i]->click();
    EXPECT_TRUE(links.opened.isEmpty()) << links.opened.first().toString().toStdString();

    buttons[4]->click();
    ASSERT_EQ(links.opened.size(), 1);
    EXPECT_EQ(links.opened.first(), QUrl(QStringLiteral("https://store.example.com/app/7")));
    buttons[5]->click();
    EXPECT_EQ(links.opened.last(), QUrl(QStringLiteral("https://store.example.com/app/7"))) << "the first source of that name";

    // A link inside the description follows the same rule.
    links.opened.clear();
    emit pagePart<QTextBrowser>(&page, "gameDescription")->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(links.opened.isEmpty());
    emit pagePart<QTextBrowser>(&page, "gameDescription")->anchorClicked(QUrl(QStringLiteral("http://news.example.com/")));
    EXPECT_EQ(links.opened.size(), 1);
}

// The grid plays trailers on the page; the list, and every instructions
// video, in a window of its own, emptied when it closes.
TEST(DescriptionView, TrailersPlayOnTheGridPageOrInTheTrailerWindow)
{
    const RegisteredHooks::Scope hooks;
    LibraryWithInstalledPort library;
    AlertRecorder alerts;
    NSDescriptionView *grid = library.gridPage();
    NSDescriptionView *list = library.listPage();
    const QString video = QStringLiteral("https://player.example.com/video/7");

    grid->playVideo(video, QStringLiteral("Trailer"));
    EXPECT_EQ(grid->myCollectionTrailerView()->currentAddress(), video);
    EXPECT_TRUE(grid->myCollectionTrailerView()->allowEverything());
    EXPECT_EQ(shownTrailerWindow(), nullptr);
    grid->playVideo(QString(), QStringLiteral("Trailer"));
    EXPECT_EQ(shownText(grid->myCollectionTrailerView()), QStringLiteral("Couldn't load trailer."));
    EXPECT_TRUE(alerts.requests.isEmpty());

    grid->playVideo(video, QStringLiteral("Instructions"));
    QWidget *window = shownTrailerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(trailerWindowAddress(window), video);
    window->close();

    list->playVideo(video, QStringLiteral("Trailer"));
    window = shownTrailerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Trailer"));
    EXPECT_EQ(trailerWindowAddress(window), video);
    EXPECT_TRUE(pagePart<NSMGWebView>(window, "myWindowTrailerView")->allowEverything());
    window->close();
    EXPECT_TRUE(trailerWindowAddress(window).isEmpty()) << "the sound stops with the window";

    list->playVideo(QString(), QStringLiteral("Trailer"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Couldn't load trailer."));
    EXPECT_EQ(shownTrailerWindow(), nullptr);

    // The menu's trailer: none, or the entry's own.
    alerts.clear();
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    show(list, serverEntry(43));
    list->playTrailer();
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("There is no trailer available.")});
    std::shared_ptr<NSAppData> withTrailer = serverEntry(43);
    withTrailer->setTrailer(kInstalledTrailer);
    show(list, withTrailer);
    list->trailerButton()->click();
    EXPECT_TRUE(processEventsUntil([&] { return trailerWindowAddress(shownTrailerWindow()) == kInstalledTrailer; }));
    if (QWidget *shown = shownTrailerWindow())
        shown->close();

    // The grid plays an entry's trailer as soon as it shows it.
    show(grid, withTrailer);
    EXPECT_TRUE(processEventsUntil([&] { return grid->myCollectionTrailerView()->currentAddress() == kInstalledTrailer; }));
    library.tab->stopGridTrailerView();
    EXPECT_TRUE(grid->myCollectionTrailerView()->currentAddress().isEmpty());

    // Instructions come from the entry's list, through the embeddable player.
    std::shared_ptr<NSAppData> instructed = serverEntry(
        43, {{QStringLiteral("instructions"), QVariantMap{{QStringLiteral("Steam"), QStringLiteral("https://vimeo.com/1234")}}}});
    show(grid, instructed);
    grid->watchInstructionsForSource(QStringLiteral("Steam"));
    EXPECT_TRUE(processEventsUntil(
        [&] { return trailerWindowAddress(shownTrailerWindow()) == QStringLiteral("https://player.vimeo.com/video/1234"); }));
    window = shownTrailerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Instructions"));
    window->close();
    alerts.clear();
    grid->watchInstructionsForSource(QStringLiteral("GOG"));
    EXPECT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 1; }));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Couldn't load trailer.")});

    // Without sources the chooser is offered the placeholder only.
    EXPECT_EQ(grid->availableSources(),
              (QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("Other")},
                                        {QStringLiteral("url"), QString()},
                                        {QStringLiteral("troubleshooting"), 0}}}));
}

// Pictures of the page for a person to look at.
TEST(DescriptionView, ScreenshotsOfBothLayouts)
{
    const RegisteredHooks::Scope hooks;
    LibraryWithInstalledPort library;
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    // The trailer is a picture from a server of the test's own, so that a
    // picture taken on a display shows it played in the page.
    FixtureHttpServer media;
    ASSERT_TRUE(media.start());
    FixtureHttpServer::Reply picture;
    picture.body = CatalogueServiceFixture::iconPng(QColor(40, 90, 160), 480);
    picture.contentType = "image/png";
    media.setReply("/trailers/space-pilot.png", picture);
    const QString trailer = media.urlFor(QStringLiteral("/trailers/space-pilot.png"));
    const QVariantList sources{QVariantMap{{QStringLiteral("name"), QStringLiteral("Steam")}},
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("GOG")}},
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("Local")}},
                               QVariantMap{{QStringLiteral("name"), QStringLiteral("Humble")}}};
    std::shared_ptr<NSAppData> entry = serverEntry(
        43, {{QStringLiteral("sources"), sources},
             {QStringLiteral("trailer"), QStringLiteral("'%1'").arg(trailer)},
             {QStringLiteral("description"),
              QStringLiteral("<p>Take the controls of the last starfighter of the fleet and fly through twelve sectors of "
                             "hostile space. Upgrade your ship between missions, recruit wingmen and decide the fate of "
                             "the colonies.</p><p>Buy the game on Steam or GOG, then press \u2018Download\u2019 and "
                             "follow the installer. More at <a href=\"https://example.com/space-pilot\">the game's "
                             "page</a>.</p><p><b>Notes:</b> the intro videos need the codecs that the installer offers.</p>")}});

    library.tab->resize(1000, 640);
    library.tab->show();
    library.tab->selectTabViewItemAtIndex(NSLibraryTabView::GridDescriptionItem);
    NSMGWebView *player = library.gridPage()->myCollectionTrailerView();
    QSignalSpy loaded(player, &NSMGWebView::pageLoadFinished);
    show(library.gridPage(), entry);
    ASSERT_TRUE(processEventsUntil([&] { return !pagePart<QWidget>(library.gridPage(), "ratingsBox")->isHidden(); }));
    EXPECT_TRUE(processEventsUntil([&] { return player->currentAddress() == trailer; }));
    // On a display the engine plays it: the picture waits for the page.
    if (player->engineView()) {
        EXPECT_TRUE(processEventsUntil([&] { return !loaded.isEmpty(); }, 20000));
        // A loaded picture is drawn a few frames later: its blue in the middle.
        const QPoint centre = player->mapToGlobal(player->rect().center());
        EXPECT_TRUE(processEventsUntil([&] {
            const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0, centre.x(), centre.y(), 1, 1).toImage();
            return !screen.isNull() && screen.pixelColor(0, 0).blue() > screen.pixelColor(0, 0).red() + 60;
        }, 10000));
    }
    saveWizardScreenshot(*library.tab, QStringLiteral("port-page-grid"));
    EXPECT_EQ(sourceButtons(library.gridPage()).size(), 4);

    library.tab->libraryListView()->start();
    library.tab->selectTabViewItemAtIndex(NSLibraryTabView::ClassicLayoutItem);
    show(library.listPage(), entry);
    ASSERT_TRUE(processEventsUntil([&] { return !pagePart<QWidget>(library.listPage(), "ratingsBox")->isHidden(); }));
    saveWizardScreenshot(*library.tab, QStringLiteral("port-page-list"));
    show(library.listPage(), placeholder(true));
    saveWizardScreenshot(*library.tab, QStringLiteral("port-page-empty-server"));
}

// An entry without a trailer offers none: no Trailer button in the list, no
// player and no word that a trailer couldn't be loaded in the grid.
TEST(DescriptionView, AnEntryWithoutATrailerOffersNone)
{
    const RegisteredHooks::Scope hooks;
    LibraryWithInstalledPort library;
    AlertRecorder alerts;
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    std::shared_ptr<NSAppData> installed = NSAppData::initLocalAppWithPath(library.installed);
    ASSERT_TRUE(installed && installed->isValid());
    const struct
    {
        const char *name;
        std::shared_ptr<NSAppData> entry;
        bool trailer;
    } cases[] = {
        {"a catalogue entry without one", serverEntry(43), false},
        {"a catalogue entry with an empty one", serverEntry(43, {{QStringLiteral("trailer"), QStringLiteral("''")}}), false},
        {"an installed port without one", installed, false},
        {"a catalogue entry with one", serverEntry(43, {{QStringLiteral("trailer"), QStringLiteral("'%1'").arg(kInstalledTrailer)}}), true},
    };
    const auto trailerButtonOf = [](NSDescriptionView *page) -> QPushButton * {
        for (QPushButton *button : page->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("Trailer"))
                return button;
        }
        return nullptr;
    };
    library.tab->resize(1000, 640);
    library.tab->show();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        library.tab->libraryListView()->start();
        library.tab->selectTabViewItemAtIndex(NSLibraryTabView::ClassicLayoutItem);
        show(library.listPage(), c.entry);
        QPushButton *button = trailerButtonOf(library.listPage());
        ASSERT_TRUE(button);
        EXPECT_TRUE(library.listPage()->appActionButton()->isVisible());
        EXPECT_EQ(button->isVisible(), c.trailer);
        saveWizardScreenshot(*library.tab, QStringLiteral("port-page-list-trailer-%1").arg(c.trailer ? 1 : 0));

        library.tab->selectTabViewItemAtIndex(NSLibraryTabView::GridDescriptionItem);
        NSDescriptionView *grid = library.gridPage();
        show(grid, c.entry);
        ASSERT_TRUE(grid->appActionButton()->isVisible());
        EXPECT_FALSE(trailerButtonOf(grid)->isVisible());
        EXPECT_EQ(grid->myCollectionTrailerView()->isVisible(), c.trailer);
        if (c.trailer) {
            EXPECT_TRUE(processEventsUntil([&] { return grid->myCollectionTrailerView()->currentAddress() == kInstalledTrailer; }));
        }
        EXPECT_NE(shownText(grid->myCollectionTrailerView()), QStringLiteral("Couldn't load trailer."));
        saveWizardScreenshot(*library.tab, QStringLiteral("port-page-grid-trailer-%1").arg(c.trailer ? 1 : 0));
        grid->myCollectionTrailerView()->loadEmptyPage();
    }
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QStringLiteral("|")).toStdString();
}

#include "DescriptionViewTests.moc"

// The page's Properties command opens the shown port in the properties
// window, whose save lands in the port.
TEST(DescriptionView, PropertiesOfTheShownPortAreEditedThere)
{
    AlertRecorder alerts;
    LibraryWithInstalledPort library;
    NSDescriptionView *page = library.listPage();
    std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(library.installed);
    ASSERT_TRUE(local && local->isValid());
    show(page, local);

    page->gameProperties(page);
    NSPropertiesWindow *window = page->propertiesWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->nameField()->text(), QStringLiteral("Space Pilot"));

    window->nameField()->setText(QStringLiteral("Star Pilot"));
    ASSERT_TRUE(window->saveDataToWrapper());
    EXPECT_EQ(PropertyList::readDictionaryFromFile(library.installed + QStringLiteral("/Contents/Info.plist"))
                  .valueOr(QVariantMap())
                  .value(QStringLiteral("CFBundleName"))
                  .toString(),
              QStringLiteral("Star Pilot"));
    EXPECT_TRUE(alerts.messages().isEmpty()) << qPrintable(alerts.messages().join(QLatin1Char('\n')));
    window->hide();
}

namespace {

QImage filledImage(Qt::GlobalColor color)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

QColor middleColor(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// What Apply in the properties window changed shows at once, in either
// layout: the page reads the port's new description (and, in the list, its
// new icon), and the grid's tile shows the new icon.
TEST(DescriptionView, WhatApplyChangedInThePropertiesWindowShowsAtOnce)
{
    for (const bool classic : {true, false}) {
        SCOPED_TRACE(classic ? "the list" : "the grid");
        AlertRecorder alerts;
        UserDefaults::setObject(classic, NSLibraryTabView::useOldLibraryKey);
        const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("applied-port"));
        const QString wrapper = makeWrapper(root, QStringLiteral("Space Pilot.app"));
        ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                              QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Space Pilot")},
                                                          {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")}}));
        const auto port = NSPortManager::managerForWrapperAtPath(wrapper);
        ASSERT_TRUE(port && port->icon().setIconWithImage(filledImage(Qt::red)));
        UserDefaults::setObject(QVariantList{QVariantMap{{NSAppsArray::nameKey, QStringLiteral("Space Pilot")},
                                                         {NSAppsArray::pathKey, wrapper}}},
                                NSAppsArray::appListKey);
        NSLibraryTabView tab{useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>()};
        auto *grid = dynamic_cast<NSLibraryGridView *>(tab.libraryGridView());
        ASSERT_TRUE(grid);
        grid->collectionView()->setFixedSize(800, 730);
        tab.show();
        NSDescriptionView *page = tab.gameDescriptionView();
        const auto tileColor = [&] {
            return grid->tiles().isEmpty() ? QColor() : middleColor(grid->tiles().first()->itemImageView()->pixmap());
        };
        if (!classic) {
            ASSERT_TRUE(processEventsUntil([&] { return tileColor() == QColor(Qt::red); }));
        }
        show(page, NSAppData::initLocalAppWithPath(wrapper));
        ASSERT_EQ(pagePart<QTextBrowser>(page, "gameDescription")->toPlainText(), QStringLiteral("No description available."));
        if (classic) {
            ASSERT_TRUE(processEventsUntil([&] { return middleColor(pagePart<QLabel>(page, "gameImage")->pixmap()) == QColor(Qt::red); }));
        }

        page->gameProperties(page);
        NSPropertiesWindow *window = page->propertiesWindow();
        ASSERT_TRUE(window->isVisible());
        window->nameField()->setText(QStringLiteral("Star Pilot"));
        window->descriptionField()->setPlainText(QStringLiteral("Fly through the asteroid belt."));
        window->imageField()->loadImageIcon(filledImage(Qt::blue));
        QPushButton *apply = nullptr;
        for (QPushButton *button : window->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Apply"))
                apply = button;
        ASSERT_TRUE(apply);
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_FALSE(window->isVisible());

        EXPECT_TRUE(processEventsUntil([&] {
            return pagePart<QTextBrowser>(page, "gameDescription")->toPlainText() == QStringLiteral("Fly through the asteroid belt.");
        })) << pagePart<QTextBrowser>(page, "gameDescription")->toPlainText().toStdString();
        if (classic)
            EXPECT_TRUE(processEventsUntil([&] { return middleColor(pagePart<QLabel>(page, "gameImage")->pixmap()) == QColor(Qt::blue); }));
        else
            EXPECT_TRUE(processEventsUntil([&] { return tileColor() == QColor(Qt::blue); }));
        // The new name, on the page and in the library's list.
        EXPECT_TRUE(pagePart<QLabel>(page, "gameName")->text().startsWith(QStringLiteral("Star Pilot"), Qt::CaseInsensitive))
            << pagePart<QLabel>(page, "gameName")->text().toStdString();
        EXPECT_TRUE(processEventsUntil([&] {
            const QVariantList shown = tab.appsArray().array();
            return shown.size() == 1 && shown.first().toMap().value(NSAppsArray::nameKey) == QStringLiteral("Star Pilot");
        }));
        if (!classic) {
            EXPECT_TRUE(processEventsUntil([&] {
                return !grid->tiles().isEmpty() && grid->tiles().first()->itemNameField()->text() == QStringLiteral("Star Pilot");
            }));
        }
        EXPECT_TRUE(alerts.messages().isEmpty()) << qPrintable(alerts.messages().join(QLatin1Char('\n')));
    }
}

// The joysticks window costs the start more than the rest of the page: it is
// made when the port's mapping is first opened, through the page's menu.
TEST(DescriptionView, TheJoysticksWindowIsMadeWhenThePortsMappingIsFirstOpened)
{
    AlertRecorder alerts;
    LibraryWithInstalledPort library;
    NSDescriptionView *page = library.listPage();
    std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(library.installed);
    ASSERT_TRUE(local && local->isValid());
    show(page, local);
    EXPECT_TRUE(page->findChildren<NSJoysticksManager *>().isEmpty());

    std::unique_ptr<QMenu> menu(page->menuForGame(local, false));
    ASSERT_NE(menu, nullptr);
    QAction *mapping = nullptr;
    for (QAction *item : menu->actions()) {
        if (item->text() == QStringLiteral("Configure Joystick Remapping"))
            mapping = item;
    }
    ASSERT_NE(mapping, nullptr);
    mapping->trigger();
    const QList<NSJoysticksManager *> managers = page->findChildren<NSJoysticksManager *>();
    ASSERT_EQ(managers.size(), 1);
    EXPECT_EQ(managers.first(), page->joystickManager());
    ASSERT_TRUE(managers.first()->joysticksManagerWindow()->isVisible());
    managers.first()->hideJoysticksManager();
    EXPECT_TRUE(alerts.messages().isEmpty()) << qPrintable(alerts.messages().join(QLatin1Char('\n')));
}

// The debug log's window is made by the first debug run that shows it.
TEST(DescriptionView, TheDebugLogWindowIsMadeWhenFirstShown)
{
    const auto logWindows = [] {
        qsizetype count = 0;
        for (QWidget *window : QApplication::topLevelWidgets())
            count += qobject_cast<NSWineLogWindow *>(window) ? 1 : 0;
        return count;
    };
    const qsizetype before = logWindows();
    NSDescriptionView page{useNewCatalogueClient()};
    EXPECT_EQ(logWindows(), before);
    const QString log = TestEnvironment::makeScratchFolder(QStringLiteral("page-debug-log")) + QStringLiteral("/LastRunWine.log");
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("err:module:first line\n");
    file.close();
    page.showDebugLog(log);
    EXPECT_EQ(logWindows(), before + 1);
    ASSERT_TRUE(page.debugWindow()->isVisible());
    EXPECT_TRUE(page.debugTextView() == qobject_cast<NSWineLogWindow *>(page.debugWindow())->logView());
    page.debugTextView()->stopRefreshing();
    page.debugWindow()->hide();
}
