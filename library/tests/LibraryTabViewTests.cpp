#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryView.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSSegmentedControl.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/NewCatalogueClient.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A library view that does what the protocol asks in the simplest way and
// keeps a log, so the tests see what the controller asked of it.
class RecordingLibraryView : public NSLibraryView
{
public:
    explicit RecordingLibraryView(bool grid)
        : m_grid(grid)
        , m_switch({QStringLiteral("Local"), QStringLiteral("Server")})
    {
    }

    void start() override { log.append(QStringLiteral("start")); }
    bool isGridView() const override { return m_grid; }
    void reloadTableContents() override
    {
        ++reloads;
        takeShownNames();
    }
    // A view follows the model's changes as they are announced.
    void setAppsArray(NSAppsArray *model) override
    {
        NSLibraryView::setAppsArray(model);
        const auto follow = [this] {
            ++changesFollowed;
            takeShownNames();
        };
        QObject::connect(model, &NSAppsArray::entriesInserted, &m_follower, follow);
        QObject::connect(model, &NSAppsArray::entriesRemoved, &m_follower, follow);
        QObject::connect(model, &NSAppsArray::entriesChanged, &m_follower, follow);
        QObject::connect(model, &NSAppsArray::entriesReset, &m_follower, follow);
    }
    void takeShownNames()
    {
        shownNames.clear();
        const QString key = appsArray()->tabType() == NSAppsArray::TabServer ? NSAppsArray::serverNameKey
                                                                              : NSAppsArray::nameKey;
        for (const QVariant &record : appsArray()->array())
            shownNames.append(record.toMap().value(key).toString());
    }
    void showInformationAboutGame(const std::shared_ptr<NSAppData> &entry) override
    {
        log.append(QStringLiteral("show"));
        shownEntry = entry;
        m_page.setAppData(entry, {});
    }
    void showInformationAboutLocalGame(const std::shared_ptr<NSAppData> &entry, const std::function<void()> &block) override
    {
        m_page.setAppData(entry, block);
    }
    void showInformationAboutServerGame(const std::shared_ptr<NSAppData> &entry, const std::function<void()> &block) override
    {
        m_page.setAppData(entry, block);
    }
    void reloadTableWithType(qint64 type) override
    {
        log.append(QStringLiteral("reloadTableWithType %1").arg(type));
        if (type == NSAppsArray::TabServer)
            libraryTabView()->loadServerApps();
        else
            libraryTabView()->loadLocalApps();
    }
    void refreshRightClickMenu() override { log.append(QStringLiteral("refreshRightClickMenu")); }
    void backToList() override { log.append(QStringLiteral("backToList")); }
    void setLastSelectedAppID(qint64 appID) override { lastSelectedAppID = appID; }
    void showNullApp() override { log.append(QStringLiteral("showNullApp")); }
    NSDescriptionView *gameDescriptionView() const override { return &m_page; }
    NSSegmentedControl *localServerSwitch() const override { return &m_switch; }
    QString searchText() const override { return search; }

    QStringList log;
    int reloads = 0;
    int changesFollowed = 0;
    QStringList shownNames;
    QString search;
    std::shared_ptr<NSAppData> shownEntry;
    qint64 lastSelectedAppID = -1;

private:
    bool m_grid;
    mutable NSSegmentedControl m_switch;
    mutable NSDescriptionView m_page{useNewCatalogueClient()};
    QObject m_follower;
};

void writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

// A wrapper of the kind Windows programs run in: a launcher, a name, a C: drive.
QString makeWrapper(const QString &folder, const QString &fileName, const QString &bundleName)
{
    const QString wrapper = folder + QLatin1Char('/') + fileName;
    writeFile(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n");
    writeFile(wrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n");
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleName"), bundleName},
                                                      {QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1.1")}}));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources/drive_c/Games"));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources/dosdevices"));
    QFile::link(QStringLiteral("../drive_c"), wrapper + QStringLiteral("/Contents/Resources/dosdevices/c:"));
    // The template the shortcuts to Windows programs are made from.
    const QString customExe = wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/CustomEXE.app/Contents");
    writeFile(customExe + QStringLiteral("/MacOS/CustomEXE"), "#!/bin/sh\n");
    EXPECT_TRUE(PropertyList::writeToFile(customExe + QStringLiteral("/Info.plist.cexe"),
                                          QVariantMap{{QStringLiteral("Program Name and Path"), QStringLiteral("/nothing.exe")}}));
    return wrapper;
}

QVariantMap record(const QString &name, const QString &path)
{
    return {{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, path}};
}

class LibraryTabTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        // An empty stored list: the tab's own first load scans nothing.
        UserDefaults::setObject(QVariantList(), NSAppsArray::appListKey);
        root = TestEnvironment::makeScratchFolder(QStringLiteral("library-tab"));
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        tab->setLibraryViews(&list, &grid);
        // The first load posted by the tab's own views lands in the grid.
        ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
        grid.reloads = 0;
        alerts.rule = [this](const QRXAlertRequest &request) { return answer(request); };
    }
    void TearDown() override
    {
        tab.reset();
    }

    QRXAlertAnswer answer(const QRXAlertRequest &request)
    {
        QRXAlertAnswer reply(nextResponse);
        if (request.kind == QRXAlertRequest::Modal && request.alert) {
            if (auto *box = qobject_cast<QComboBox *>(request.alert->accessoryView()); box && !chosenPort.isEmpty())
                box->setCurrentText(chosenPort);
        }
        return reply;
    }
    void setLocalList(const QVariantList &records)
    {
        UserDefaults::setObject(records, NSAppsArray::appListKey);
        tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        tab->setLibraryViews(&list, &grid);
        RecordingLibraryView &inUse = NSLibraryTabView::isUsingClassicLibraryLayout() ? list : grid;
        ASSERT_TRUE(processEventsUntil([&inUse] { return inUse.reloads > 0; }));
        inUse.reloads = 0;
    }
    QStringList errorMessages() const
    {
        QStringList texts;
        for (const QRXAlertRequest &request : alerts.requests) {
            if (request.alertType == AlertTypeError)
                texts.append(request.message);
        }
        return texts;
    }

    QString root;
    RecordingLibraryView list{false};
    RecordingLibraryView grid{true};
    AlertRecorder alerts;
    int nextResponse = ModalResponseFirstButton;
    QString chosenPort;
    std::unique_ptr<NSLibraryTabView> tab;
};

} // namespace

TEST_F(LibraryTabTest, TheLayoutFollowsUseOldLibraryAndItsSwitchCarriesTheShownEntry)
{
    // Absent: the grid.
    EXPECT_FALSE(NSLibraryTabView::isUsingClassicLibraryLayout());
    EXPECT_EQ(tab->libraryViewInUse(), &grid);
    EXPECT_EQ(tab->oldNewLibrarySwitch()->selectedSegment(), NSLibraryTabView::GridSegment);
    tab->showPortDescriptionTab();
    EXPECT_EQ(tab->currentIndex(), NSLibraryTabView::GridDescriptionItem);
    tab->showPortsListTab();
    EXPECT_EQ(tab->currentIndex(), NSLibraryTabView::GridItem);

    const QString wrapper = makeWrapper(root, QStringLiteral("Shown.app"), QStringLiteral("Shown"));
    const std::shared_ptr<NSAppData> entry = NSAppData::initLocalAppWithPath(wrapper);
    ASSERT_TRUE(entry);
    entry->setAppID(77);
    grid.gameDescriptionView()->setAppData(entry, {});

    tab->oldNewLibrarySwitchAction(NSLibraryTabView::ClassicSegment);
    EXPECT_TRUE(UserDefaults::boolForKey(NSLibraryTabView::useOldLibraryKey, false));
    EXPECT_EQ(tab->libraryViewInUse(), &list);
    EXPECT_EQ(list.lastSelectedAppID, 77);
    EXPECT_EQ(list.log, (QStringList{QStringLiteral("start"), QStringLiteral("show"), QStringLiteral("refreshRightClickMenu")}));
    EXPECT_EQ(list.shownEntry, entry);
    EXPECT_EQ(tab->currentIndex(), NSLibraryTabView::ClassicLayoutItem);
    tab->showPortDescriptionTab();
    EXPECT_EQ(tab->currentIndex(), NSLibraryTabView::ClassicLayoutItem);

    // The same layout again only rebuilds the menu.
    list.log.clear();
    tab->oldNewLibrarySwitchAction(NSLibraryTabView::ClassicSegment);
    EXPECT_EQ(list.log, QStringList{QStringLiteral("refreshRightClickMenu")});

    // Back to the grid: an entry that isn't valid isn't carried.
    entry->setIsValid(false);
    list.gameDescriptionView()->setAppData(entry, {});
    tab->oldNewLibrarySwitchAction(NSLibraryTabView::GridSegment);
    EXPECT_FALSE(UserDefaults::boolForKey(NSLibraryTabView::useOldLibraryKey, true));
    EXPECT_EQ(grid.log.mid(0, 2), (QStringList{QStringLiteral("start"), QStringLiteral("show")}));
    EXPECT_EQ(grid.shownEntry, nullptr);
    EXPECT_EQ(tab->currentIndex(), NSLibraryTabView::GridItem);
}

TEST_F(LibraryTabTest, TheLocalListIsShownFromTheStoredListWithTheSearchText)
{
    const QString alpha = makeWrapper(root, QStringLiteral("Alpha.app"), QStringLiteral("Alpha"));
    const QString beta = makeWrapper(root, QStringLiteral("Beta.app"), QStringLiteral("Beta Quest"));
    setLocalList({record(QStringLiteral("Alpha"), alpha), record(QStringLiteral("Beta Quest"), beta)});

    grid.search = QStringLiteral("quest");
    grid.localServerSwitch()->setSelectedSegment(NSAppsArray::TabServer);
    tab->loadLocalApps();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(grid.localServerSwitch()->selectedSegment(), NSAppsArray::TabLocal);
    EXPECT_EQ(grid.shownNames, QStringList{QStringLiteral("Beta Quest")});

    // A search refilters the list shown, and a refresh of the local list
    // doesn't scan again: a wrapper made since stays unlisted.
    grid.reloads = 0;
    tab->searchBar(QString());
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(grid.shownNames, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta Quest")}));
    makeWrapper(root, QStringLiteral("Gamma.app"), QStringLiteral("Gamma"));
    grid.search.clear();
    grid.reloads = 0;
    tab->refreshList();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(grid.shownNames.size(), 2);
}

TEST_F(LibraryTabTest, TheServerListComesFromTheCatalogueAndARefreshForgetsEveryBufferedEntry)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries({CatalogueServiceFixture::listEntry(12, QStringLiteral("Zork")),
                          CatalogueServiceFixture::listEntry(13, QStringLiteral("Abe"))});
    NSWebUtilities::setHostResolver([](const QString &) { return true; });

    tab->localServerSwitchAction(NSAppsArray::TabServer);
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(grid.localServerSwitch()->selectedSegment(), NSAppsArray::TabServer);
    EXPECT_EQ(grid.shownNames, (QStringList{QStringLiteral("Abe"), QStringLiteral("Zork")}));
    EXPECT_TRUE(errorMessages().isEmpty());
    // Without a developer account, nothing is added to the catalogue from here.
    EXPECT_FALSE(tab->addApplicationButton()->isVisibleTo(tab.get()));
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), 1);

    // Loading again shows the list held; a refresh fetches it anew and drops
    // the buffered entries.
    tab->catalogueEntries()->setEntry(std::make_shared<NSAppData>(), qint64(12));
    grid.reloads = 0;
    tab->loadServerApps();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), 1);
    EXPECT_TRUE(tab->catalogueEntries()->entryForID(qint64(12)));
    grid.reloads = 0;
    tab->refreshList();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), 2);
    EXPECT_FALSE(tab->catalogueEntries()->entryForID(qint64(12)));

    // Back on the local list, the add button is there again.
    tab->localServerSwitchAction(NSAppsArray::TabLocal);
    EXPECT_TRUE(tab->addApplicationButton()->isVisibleTo(tab.get()));
}

TEST_F(LibraryTabTest, AnUnreadableOrMissingCatalogueListIsReportedAndShowsNothing)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setRawReply(CatalogueServiceFixture::kListPath, FixtureHttpServer::Reply::text(R"([{"id": 2, "name": "A"}, 7])"));
    NSWebUtilities::setHostResolver([](const QString &) { return true; });

    tab->loadServerApps();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    ASSERT_EQ(errorMessages().size(), 1);
    EXPECT_TRUE(errorMessages().first().startsWith(QStringLiteral("An error occurred while connecting to the database!")));
    EXPECT_TRUE(errorMessages().first().contains(QStringLiteral("couldn't be read")));
    EXPECT_TRUE(grid.shownNames.isEmpty());
}

TEST_F(LibraryTabTest, AProgramTooOldForTheCatalogueShowsAnEmptyServerListWithoutFetchingIt)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setEntries({CatalogueServiceFixture::listEntry(12, QStringLiteral("Zork"))});
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::Server": "999.0"})"));
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    nextResponse = ModalResponseSecondButton; // not now

    tab->loadServerApps();
    ASSERT_TRUE(processEventsUntil([this] { return grid.reloads > 0; }));
    EXPECT_EQ(grid.localServerSwitch()->selectedSegment(), NSAppsArray::TabServer);
    EXPECT_TRUE(grid.shownNames.isEmpty());
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kListPath).size(), 0);
    ASSERT_FALSE(alerts.requests.isEmpty());
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_TRUE(alerts.requests.first().informativeText.startsWith(QStringLiteral("Your Marrowgate version is too outdated")));
}

TEST_F(LibraryTabTest, FilesAreDispatchedByTheExtensionOfWhatTheirLinksName)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    AnalyticsEndpoint analytics(server);
    tab->setAnalytics(analytics.analytics());
    const QString wrapper = makeWrapper(root, QStringLiteral("Port.app"), QStringLiteral("Port"));
    const QString boxer = root + QStringLiteral("/Dos Game.boxer");
    QDir().mkpath(boxer);
    writeFile(root + QStringLiteral("/README"));
    writeFile(root + QStringLiteral("/notes.txt"));

    tab->addFileToLocalAppsList(wrapper);
    tab->addFileToLocalAppsList(boxer);
    EXPECT_EQ(tab->appsArray().localAppsArray().size(), 2);

    struct Case
    {
        const char *file;
        const char *refusal;
    } const refused[] = {
        {"README", "Tried to add file named \"README\""},
        {"notes.txt", "Tried to add file of type txt"},
    };
    for (const Case &c : refused) {
        alerts.requests.clear();
        tab->addFileToLocalAppsList(root + QLatin1Char('/') + QString::fromUtf8(c.file));
        ASSERT_EQ(errorMessages().size(), 1) << c.file;
        EXPECT_EQ(errorMessages().first(),
                  QStringLiteral("Couldn't add %1 to the library. Incompatible application type.").arg(QString::fromUtf8(c.file)));
        const QString label = QString::fromUtf8(c.refusal);
        EXPECT_TRUE(processEventsUntil([&] {
            for (const auto &hit : analytics.hits()) {
                if (hit.value(QStringLiteral("el")) == label)
                    return hit.value(QStringLiteral("ea")) == QStringLiteral("App -> Library invalid action");
            }
            return false;
        })) << c.file;
    }

    // A relative link: "../shortcuts/Game.lnk" from the link's folder; the
    // target's extension decides.
    writeFile(root + QStringLiteral("/shortcuts/Game.lnk"), "not a shortcut");
    QDir().mkpath(root + QStringLiteral("/links"));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/links/Starter"),
                                                         QStringLiteral("../shortcuts/Game.lnk")));
    EXPECT_EQ(NSLibraryTabView::resolvedLibraryFilePath(root + QStringLiteral("/links/Starter")),
              root + QStringLiteral("/shortcuts/Game.lnk"));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/links/Absolute.app"), wrapper));
    EXPECT_EQ(NSLibraryTabView::resolvedLibraryFilePath(root + QStringLiteral("/links/Absolute.app")), wrapper);
    EXPECT_EQ(NSLibraryTabView::resolvedLibraryFilePath(wrapper), wrapper);

    // A loop is refused with a message, not followed.
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/links/a.exe"), QStringLiteral("b.exe")));
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(root + QStringLiteral("/links/b.exe"), QStringLiteral("./a.exe")));
    alerts.requests.clear();
    tab->addFileToLocalAppsList(root + QStringLiteral("/links/a.exe"));
    ASSERT_EQ(errorMessages().size(), 1);
    EXPECT_EQ(errorMessages().first(), QStringLiteral("Couldn't add a.exe to the library. Its link leads back to itself."));
    EXPECT_EQ(tab->appsArray().localAppsArray().size(), 2);
}

TEST_F(LibraryTabTest, AWindowsProgramGetsAShortcutInThePortChosenByName)
{
    const QString first = makeWrapper(root + QStringLiteral("/one"), QStringLiteral("Twin.app"), QStringLiteral("Twin"));
    const QString second = makeWrapper(root + QStringLiteral("/two"), QStringLiteral("Twin.app"), QStringLiteral("Twin"));
    const QString other = makeWrapper(root, QStringLiteral("Other.app"), QStringLiteral("Other"));
    setLocalList({record(QStringLiteral("Twin"), first), record(QStringLiteral("Twin"), second),
                  record(QStringLiteral("Other"), other)});
    const QString program = root + QStringLiteral("/Setup/GAME.EXE");
    writeFile(program, "MZ");

    // Inside a wrapper: that wrapper, no question.
    const QString inside = other + QStringLiteral("/Contents/Resources/drive_c/Games/play.exe");
    writeFile(inside, "MZ");
    EXPECT_EQ(tab->portToRunExecutableFile(inside), other);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Two ports of one name: the first in list order.
    chosenPort = QStringLiteral("Twin");
    EXPECT_EQ(tab->portToRunExecutableFile(program), first);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Running executable"));
    EXPECT_EQ(alerts.requests.first().informativeText, QStringLiteral("Inside which port do you want to run GAME.EXE?"));
    chosenPort = QStringLiteral("Other");
    EXPECT_EQ(tab->portToRunExecutableFile(program), other);
    nextResponse = ModalResponseSecondButton;
    EXPECT_TRUE(tab->portToRunExecutableFile(program).isEmpty());

    // Added to the library: the question, then a shortcut bundle in the port.
    nextResponse = ModalResponseFirstButton;
    alerts.requests.clear();
    tab->addFileToLocalAppsList(program);
    ASSERT_EQ(alerts.requests.size(), 2) << qPrintable(alerts.messages().join(QLatin1Char('|')));
    EXPECT_EQ(alerts.requests.at(1).message, QStringLiteral("Local library"));
    EXPECT_TRUE(alerts.requests.at(1).informativeText.startsWith(QStringLiteral("Files with the exe extension can't be directly added")));
    const QString shortcut = other + QStringLiteral("/GAME.EXE.app");
    EXPECT_TRUE(QFileInfo(shortcut).isDir());
    EXPECT_TRUE(tab->appsArray().localAppsArray().contains(record(QStringLiteral("GAME.EXE"), shortcut)));

    // "No" adds nothing.
    const int before = int(tab->appsArray().localAppsArray().size());
    nextResponse = ModalResponseFirstButton;
    alerts.rule = [this](const QRXAlertRequest &request) {
        QRXAlertAnswer reply = answer(request);
        if (request.message == QStringLiteral("Local library"))
            reply.button = ModalResponseSecondButton;
        return reply;
    };
    writeFile(root + QStringLiteral("/Setup/other.msi"), "MZ");
    tab->addFileToLocalAppsList(root + QStringLiteral("/Setup/other.msi"));
    EXPECT_EQ(tab->appsArray().localAppsArray().size(), before);
    EXPECT_FALSE(QFileInfo::exists(other + QStringLiteral("/other.msi.app")));
}

TEST_F(LibraryTabTest, WithoutAWineskinPortAProgramOrShortcutIsOnlyWarnedAbout)
{
    writeFile(root + QStringLiteral("/setup.exe"), "MZ");
    writeFile(root + QStringLiteral("/Game.lnk"), "L");
    EXPECT_TRUE(tab->portToRunExecutableFile(root + QStringLiteral("/setup.exe")).isEmpty());
    EXPECT_TRUE(tab->portToRunShortcutFile(root + QStringLiteral("/Game.lnk")).isEmpty());
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_TRUE(alerts.requests.at(0).message.startsWith(QStringLiteral("In order to run an executable or installer you need to create a port first.")));
    EXPECT_TRUE(alerts.requests.at(1).message.startsWith(QStringLiteral("In order to run a shortcut, you need to create a port compatible with it first.")));
    EXPECT_EQ(alerts.requests.at(1).alertType, AlertTypeWarning);
}

TEST_F(LibraryTabTest, AnInstalledDescriptionIsKeptInItsOwnPortOnly)
{
    const QString description = fixturePath(QStringLiteral("wsi/full-description.wsi2"));
    const std::optional<NSWineskinPortData> data = NSWineskinPortData::initWithWsiAtPath(description, false, false);
    ASSERT_TRUE(data);
    nextResponse = ModalResponseSecondButton; // install it anyway

    for (const quint64 dependency : {quint64(0), quint64(5)}) {
        const QString wrapper = makeWrapper(root + QStringLiteral("/dep%1").arg(dependency), QStringLiteral("Built.app"),
                                            QStringLiteral("Built"));
        writeFile(wrapper + QStringLiteral("/Tool.app/Contents/MacOS/CustomEXE"), "#!/bin/sh\n");
        tab->setPortInstaller([&](const NSWineskinPortData &portData, NSLibraryTabView::PortInstalled installed) {
            NSWineskinPortData copy = portData;
            copy.setDependencyID(dependency);
            // The file's own dependency id is what decides; this one stands in.
            installed(wrapper);
        });
        QString path = description;
        if (dependency != 0) {
            NSWineskinPortData dependent = *data;
            dependent.setDependencyID(dependency);
            path = root + QStringLiteral("/dependent.wsi2");
            ASSERT_TRUE(AtomicFile::writeData(path, dependent.wsi2()));
        }
        alerts.requests.clear();
        tab->installWsiFile(path);
        ASSERT_EQ(alerts.requests.size(), 1) << alerts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(alerts.requests.first().message, QStringLiteral("Warning"));
        EXPECT_TRUE(tab->appsArray().localAppsArray().contains(record(QStringLiteral("Built"), wrapper)));
        const bool kept = dependency == 0;
        EXPECT_EQ(QFileInfo::exists(wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription), kept) << dependency;
        EXPECT_EQ(QFileInfo::exists(wrapper + QStringLiteral("/Tool.app/") + WrapperFileNames::installedDescription), kept)
            << dependency;
    }

    // Cancel at the warning installs nothing.
    int installs = 0;
    tab->setPortInstaller([&](const NSWineskinPortData &, NSLibraryTabView::PortInstalled installed) {
        ++installs;
        installed(QString());
    });
    nextResponse = ModalResponseFirstButton;
    tab->installWsiFile(description);
    EXPECT_EQ(installs, 0);
}

TEST_F(LibraryTabTest, RemovingAPortLeavesItsBundleAndEmptiesTheClassicPage)
{
    const QString wrapper = makeWrapper(root, QStringLiteral("Gone.app"), QStringLiteral("Gone"));
    UserDefaults::setObject(true, NSLibraryTabView::useOldLibraryKey);
    setLocalList({record(QStringLiteral("Gone"), wrapper)});
    tab->removeLocalApp(wrapper);
    EXPECT_TRUE(tab->appsArray().localAppsArray().isEmpty());
    EXPECT_TRUE(list.log.contains(QStringLiteral("showNullApp")));
    EXPECT_TRUE(QFileInfo(wrapper).isDir());
    ASSERT_TRUE(processEventsUntil([this] { return list.changesFollowed > 0 && list.shownNames.isEmpty(); }));
}

TEST_F(LibraryTabTest, TheAddButtonsPanelTakesPortsBundlesAndDescriptionsTogether)
{
    const QString wrapper = makeWrapper(root, QStringLiteral("Port.app"), QStringLiteral("Port"));
    QDir().mkpath(root + QStringLiteral("/Dos Game.boxer"));
    writeFile(root + QStringLiteral("/Broken.wsi2"), "not a description");
    writeFile(root + QStringLiteral("/notes.txt"));
    QStringList listed;
    bool openEnabled = false;
    FileDialogDriver driver([&](FileDialogDriver &user) {
        // The panel opens where the last one was left: the user goes to the folder first.
        user.typeName(root);
        user.clickOpen();
        ASSERT_TRUE(user.waitForFolder(root));
        listed = user.listedNames();
        user.clickEntries({QStringLiteral("Port.app"), QStringLiteral("Dos Game.boxer"), QStringLiteral("Broken.wsi2")});
        openEnabled = user.isOpenEnabled();
        user.clickOpen();
    });
    tab->addApplicationButton()->click();
    ASSERT_EQ(driver.dialogsWorked(), 1);
    EXPECT_EQ(listed, QStringList({QStringLiteral("Broken.wsi2"), QStringLiteral("Dos Game.boxer"), QStringLiteral("Port.app")}));
    EXPECT_TRUE(openEnabled);
    EXPECT_EQ(tab->appsArray().localAppsArray().size(), 2);
    // The description was taken too, and found unreadable.
    EXPECT_EQ(errorMessages(), QStringList({QStringLiteral("That WSI file is corrupted or the format is invalid!")}));
}

TEST_F(LibraryTabTest, OnTheServerListTheAddButtonPublishesOnlyForAConnectedDeveloper)
{
    int publishings = 0;
    tab->setCatalogueEntryAdder([&] { ++publishings; });
    grid.localServerSwitch()->setSelectedSegment(NSAppsArray::TabServer);
    bool connected = false;
    tab->setDeveloperConnection([&] { return connected; });
    tab->addApplication();
    EXPECT_EQ(publishings, 0);
    connected = true;
    tab->addApplication();
    EXPECT_EQ(publishings, 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// The library notices the bundles that appear in its folders: at its start
// the ones copied in while it didn't run, and while it runs each one once its
// copy is complete, each in its place of the name order the list is in. A
// port taken off the list alone stays off it.
TEST_F(LibraryTabTest, BundlesCopiedIntoALibraryFolderJoinTheListInItsOrder)
{
    const QString library = root + QStringLiteral("/Library");
    const QString elsewhere = root + QStringLiteral("/Elsewhere");
    const QString alpha = makeWrapper(library, QStringLiteral("Alpha.app"), QStringLiteral("Alpha"));
    const QString zulu = makeWrapper(library, QStringLiteral("Zulu.app"), QStringLiteral("Zulu"));
    // Copied in while the program didn't run.
    const QString beta = makeWrapper(library, QStringLiteral("Beta.app"), QStringLiteral("Beta"));
    const QString delta = makeWrapper(elsewhere, QStringLiteral("Delta.app"), QStringLiteral("Delta"));
    const QString echo = makeWrapper(elsewhere, QStringLiteral("Echo.app"), QStringLiteral("Echo"));
    const QString foxtrot = makeWrapper(elsewhere, QStringLiteral("Foxtrot.app"), QStringLiteral("Foxtrot"));
    // A folder of the user's own inside the library folder.
    ASSERT_TRUE(QDir().mkpath(library + QStringLiteral("/Shooters")));
    UserDefaults::setObject(QStringList{library + QLatin1Char('/')}, NSAppsArray::mainFolderKey);
    setLocalList({record(QStringLiteral("Alpha"), alpha), record(QStringLiteral("Zulu"), zulu)});
    const RecordingLibraryView &inUse = NSLibraryTabView::isUsingClassicLibraryLayout() ? list : grid;
    const auto names = [&] { return inUse.shownNames; };
    // The list is stored just after it is shown.
    const auto stored = [] {
        QStringList paths;
        for (const QVariant &entry : UserDefaults::arrayForKey(NSAppsArray::appListKey))
            paths.append(entry.toMap().value(NSAppsArray::pathKey).toString());
        return paths;
    };
    const auto copyIn = [&](const QString &bundle, const QString &folder) {
        // A copy as a file manager makes it: the bundle's folder first, its
        // files after, by a program of its own.
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-R"), bundle, folder + QLatin1Char('/')});
        ASSERT_TRUE(copy.waitForStarted());
        ASSERT_TRUE(processEventsUntil([&] { return copy.state() == QProcess::NotRunning; }));
        ASSERT_EQ(copy.exitCode(), 0);
    };

    ASSERT_TRUE(processEventsUntil([&] {
        return names() == QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Zulu")};
    })) << names().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return stored() == QStringList({alpha, beta, zulu}); }))
        << stored().join(QLatin1Char('|')).toStdString();

    copyIn(delta, library);
    const QString copied = library + QStringLiteral("/Delta.app");
    ASSERT_TRUE(processEventsUntil([&] {
        return names() == QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Delta"),
                                      QStringLiteral("Zulu")};
    })) << names().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return stored() == QStringList({alpha, beta, copied, zulu}); }))
        << stored().join(QLatin1Char('|')).toStdString();

    // Into a folder inside the library folder.
    copyIn(foxtrot, library + QStringLiteral("/Shooters"));
    const QString inside = library + QStringLiteral("/Shooters/Foxtrot.app");
    ASSERT_TRUE(processEventsUntil([&] { return names().contains(QStringLiteral("Foxtrot")); }))
        << names().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(processEventsUntil([&] { return stored() == QStringList({alpha, beta, copied, inside, zulu}); }))
        << stored().join(QLatin1Char('|')).toStdString();

    // Taken off the list only, then a restart: Echo, copied in meanwhile,
    // shows the folder was walked, and Beta stays off.
    tab->removeLocalApp(beta);
    ASSERT_EQ(stored(), QStringList({alpha, copied, inside, zulu}));
    tab.reset();
    copyIn(echo, library);
    tab = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
    tab->setLibraryViews(&list, &grid);
    ASSERT_TRUE(processEventsUntil([&] { return names().contains(QStringLiteral("Echo")); }))
        << names().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(names(), QStringList({QStringLiteral("Alpha"), QStringLiteral("Delta"), QStringLiteral("Echo"),
                                    QStringLiteral("Foxtrot"), QStringLiteral("Zulu")}));
    EXPECT_TRUE(errorMessages().isEmpty()) << errorMessages().join(QLatin1Char('\n')).toStdString();
}
