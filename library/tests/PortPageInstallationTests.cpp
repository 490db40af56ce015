// Installing the entry a port page shows, against the fixture catalogue and
// the real installation controller (without building a prefix).
#include "library/CatalogueEntriesBuffer.h"
#include "library/PortPageInstallation.h"

#include "installation/WrapperCreation.h"
#include "installation/tests/WizardDriver.h"
#include "library/GogInstallersGate.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryGridItem.h"
#include "library/NSLibraryGridView.h"
#include "library/NSLibraryTabView.h"
#include "model/NSPortManager.h"
#include "model/WrapperCatalogueDescription.h"
#include "model/WrapperFileNames.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "widgets/NSSegmentedControl.h"
#include "widgets/NSUtilities.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/NewCatalogueClient.h"
#include "tests/support/OfflineWrapperCreation.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QBuffer>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

// Every address handed to the desktop, whatever its scheme.
class LinkCatcher : public QObject
{
    Q_OBJECT
public:
    static inline const QStringList schemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                            QStringLiteral("file"), QStringLiteral("com-codeweavers-crossover-crosstie")};
    LinkCatcher()
    {
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~LinkCatcher() override
    {
        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList links() const
    {
        QStringList texts;
        for (const QUrl &url : opened)
            texts << url.toString(QUrl::FullyEncoded);
        return texts;
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

const QByteArray kPortFile = R"({"WSI Version": "2.1", "Creator": "Porter", "Creator Mail": "porter@example.test",
    "Engine": "WS11WineCX64Bit19.0.1", "EXEs": [{"main": 1, "name": "Fixture Game", "path": "C:/game.exe"}]})";

// The controller's own wizard and steps; only the master wrapper, the engine,
// the wrapper's files and its configuration are left out, through the
// pieces' hooks.
class PrefixlessSteps
{
public:
    // Custom-EXE bundles put into each new wrapper.
    QStringList customExeBundles;
    std::atomic<int> portCreations{0};

    // The controller must not outlive this.
    void attachTo(WrapperCreation &creation)
    {
        runWrapperCreationOffline(creation, [this, &creation](const QString &path) { return createPort(creation, path); });
        creation.configuration().setConfigureHook(
            [](NSPortManager &, const QString &, NSWineskinPortData &, const std::function<bool()> &) {
                return true;
            });
    }

private:
    std::shared_ptr<NSPortManager> createPort(WrapperCreation &creation, const QString &path)
    {
        ++portCreations;
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(path + qs("/Contents/MacOS"));
            QFile launcher(path + qs("/Contents/MacOS/WineskinLauncher"));
            if (launcher.open(QIODevice::WriteOnly))
                launcher.write("#!/bin/sh\n");
            // The settings the master wrapper comes with, its icon file named.
            EXPECT_TRUE(PropertyList::writeToFile(path + qs("/Contents/Info.plist"),
                                                  QVariantMap{{qs("CFBundleExecutable"), qs("WineskinLauncher")},
                                                              {qs("CFBundleIconFile"), qs("Wineskin")}}));
            for (const QString &bundle : customExeBundles) {
                QDir().mkpath(path + QLatin1Char('/') + bundle + qs("/Contents/MacOS"));
                QFile exe(path + QLatin1Char('/') + bundle + qs("/Contents/MacOS/CustomEXE"));
                if (exe.open(QIODevice::WriteOnly))
                    exe.write("#!/bin/sh\n");
            }
            creation.session().rememberCreatedWrapper(path);
        }
        std::shared_ptr<NSPortManager> port = NSPortManager::managerForWrapperAtPath(path);
        creation.session().setPortManager(port);
        return port;
    }
};

QVariantMap source(const QString &name, const QString &url = {}, int troubleshooting = 0)
{
    return {{qs("name"), name}, {qs("url"), url}, {qs("troubleshooting"), troubleshooting}};
}

QVariantMap readJson(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).toVariant().toMap();
}

// The same picture whatever size it was stored or shown at: every pixel of
// `shown` within a few steps of the picture scaled to its size.
bool looksLike(const QImage &shown, const QImage &picture)
{
    if (shown.isNull())
        return false;
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = picture.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 12 || std::abs(qGreen(p) - qGreen(q)) > 12 || std::abs(qBlue(p) - qBlue(q)) > 12
                || std::abs(qAlpha(p) - qAlpha(q)) > 12)
                ++off;
        }
    // The seam between the two colours may blend differently when scaled.
    return off <= a.height() * 2;
}

bool isQuestion(const QRXAlertRequest &request)
{
    return request.message == qs("Install App");
}

// The countdown of the GOG gate, ticked by the test.
struct TestClock
{
    std::function<void()> tick;
    bool running = false;
    void install()
    {
        GogInstallersGate::sharedGate().setClock({[this](std::function<void()> next) {
                                                      tick = std::move(next);
                                                      running = true;
                                                  },
                                                  [this] { running = false; }});
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(running);
            tick();
            QCoreApplication::processEvents();
        }
    }
};

class PortPageInstallationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
        // The library's first scan would find the ports of earlier tests.
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
        QDir().mkpath(SystemPaths::applicationsFolder());
        library = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
        page = library->gameDescriptionView();
        creator = std::make_shared<WrapperCreation>(useNewCatalogueClient());
        prefixless.attachTo(*creator);
        page->portPageInstallation().setCreator(creator);
        clock.install();
        alerts.answerWith([this](const QRXAlertRequest &request) {
            if (isQuestion(request))
                return QRXAlertAnswer{questionAnswer};
            return QRXAlertAnswer{ModalResponseFirstButton};
        });
    }
    void TearDown() override
    {
        GogInstallersGate::sharedGate().setClock({});
        if (creator->installerWizard() || creator->session().isCreatingPort()) {
            WizardDriver driver(*creator);
            if (driver.waitUntilIdle(5000) && driver.selected() != WrapperCreation::ActionSummary)
                driver.pressCancel();
            if (driver.waitUntilIdle(5000))
                driver.pressNext();
            processEventsUntil([this] { return !creator->session().isCreatingPort() && !creator->installerWizard(); });
        }
        page = nullptr;
        library.reset();
    }

    std::shared_ptr<NSAppData> entry(qint64 id, const QVariantList &sources, bool free = false, qint32 dependency = 0)
    {
        std::shared_ptr<NSAppData> made = NSAppData::initServerAppWithDictionary(
            id, {{qs("name"), qs("Fixture Game")}, {qs("path"), qs("fixture-game")}, {qs("sources"), sources}});
        made->setIsFree(free);
        made->setAppDependencyID(dependency);
        return made;
    }
    std::shared_ptr<NSAppData> show(const std::shared_ptr<NSAppData> &shown)
    {
        bool done = false;
        page->setAppData(shown, [&] { done = true; });
        processEventsUntil([&] { return done; });
        return shown;
    }
    QList<QRXAlertRequest> questions() const
    {
        QList<QRXAlertRequest> found;
        std::copy_if(alerts.requests.cbegin(), alerts.requests.cend(), std::back_inserter(found), isQuestion);
        return found;
    }
    bool ask(const std::shared_ptr<NSAppData> &asked, const QVariantMap &chosen)
    {
        return offTheMainThread([&] { return page->portPageInstallation().shouldInstallGameOrOpenLinkOfGame(asked, chosen); });
    }
    // Presses Next to the Summary (choosing the host port where the wizard
    // asks for one) and closes the wizard; a wizard stuck elsewhere is
    // cancelled, so that the installing thread always ends.
    bool runWizardToTheEnd()
    {
        WizardDriver driver(*creator);
        bool reached = false;
        while (driver.waitUntilIdle(20000)) {
            if (driver.selected() == WrapperCreation::ActionSummary) {
                reached = true;
                break;
            }
            if (driver.selected() == WrapperCreation::ActionDestinationSelect && !driver.nextEnabled()) {
                driver.pressLocation();
                if (!processEventsUntil([&] { return driver.isIdle() && driver.nextEnabled(); }, 20000))
                    break;
                continue;
            }
            if (!driver.nextEnabled())
                break;
            driver.pressNext();
        }
        if (!reached && driver.isIdle()) {
            ADD_FAILURE() << "the wizard stopped at " << driver.selected();
            driver.pressCancel();
            driver.waitUntilIdle(20000);
        }
        if (creator->installerWizard())
            driver.pressNext();
        return reached;
    }
    // Installs the entry's source from the port page on a thread, as the page
    // does, while the wizard is run to its end here; the port's path, or
    // empty when none was made.
    QString installThroughThePage(int id, const QString &sourceName, const std::shared_ptr<NSAppData> &listed, bool advanced)
    {
        QString wrapper;
        std::atomic<bool> done{false};
        std::thread installer([&] {
            const std::shared_ptr<NSPortManager> port = page->portPageInstallation().installServerWsiAtUrl(
                QUrl(NSMarrowgateClient::downloadLinkForPortWithID(id, sourceName)), sourceName, listed, advanced);
            wrapper = port ? port->path() : QString();
            done = true;
        });
        runWizardToTheEnd();
        processEventsUntil([&] { return done.load(); });
        installer.join();
        return wrapper;
    }
    QStringList listedPaths() const
    {
        QStringList paths;
        for (const QVariant &record : library->appsArray().localAppsArray())
            paths << record.toMap().value(NSAppsArray::pathKey).toString();
        return paths;
    }

    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    AlertRecorder alerts;
    int questionAnswer = ModalResponseFirstButton;
    LinkCatcher links;
    TestClock clock;
    std::unique_ptr<NSLibraryTabView> library;
    NSDescriptionView *page = nullptr;
    PrefixlessSteps prefixless;
    std::shared_ptr<WrapperCreation> creator;
};

} // namespace

// --- The question -------------------------------------------------------------

TEST_F(PortPageInstallationTest, TheQuestionNamesTheKindTheOriginAndWhatToDoFirst)
{
    const QString prefix = qs("If you never installed ");
    const QString suffix = qs(" then install it now.");
    const QString free = qs(" visit the page to know more about it (or download the installer if requested in the "
                            "description; it will be installed in the meanwhile). If you already know it,");
    const QString buy = qs(" buy it before trying to install. If you already have it,");
    const QString disc = qs(" insert the disc in your reader before starting. If you already did that,");
    struct Case
    {
        const char *name;
        QVariantMap source;
        bool free;
        qint32 dependency;
        QString text;
        QStringList buttons;
    };
    const QString middle = qs("before, we recommend you to watch the instructions first. If you already know how to do it,");
    const QStringList withLink{qs("Install Now"), qs("Buy"), qs("Instructions"), qs("Cancel")};
    const QStringList withoutLink{qs("Install Now"), qs("Instructions"), qs("Cancel")};
    const QList<Case> cases{
        {"free GOG", source(qs("GOG"), qs("https://gog.example/game")), true, 0,
         prefix + qs("a game from GOG ") + middle + free + suffix,
         {qs("Install Now"), qs("Visit Page"), qs("Instructions"), qs("Cancel")}},
        {"bought GOG", source(qs("GOG"), qs("https://gog.example/game")), false, 0,
         prefix + qs("a game from GOG ") + middle + buy + suffix, withLink},
        {"CD with link", source(qs("CD"), qs("http://shop.example/disc")), false, 0,
         prefix + qs("a game from CD ") + middle + disc + suffix, withLink},
        {"CD without link", source(qs("CD")), false, 0, prefix + qs("a game from CD ") + middle + suffix, withoutLink},
        {"Other", PortPageInstallation::otherSource(), false, 0,
         prefix + qs("a game with the Marrowgate ") + middle + suffix, withoutLink},
        {"a link that is no web address", source(qs("Steam"), qs("javascript:alert(1)")), true, 0,
         prefix + qs("a game from Steam ") + middle + suffix, withoutLink},
        {"add-on", source(qs("Steam"), qs("https://store.example/dlc")), false, 12,
         prefix + qs("an add-on from Steam ") + middle + buy + suffix, withLink},
    };
    questionAnswer = ModalResponseFourthButton;
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        alerts.clear();
        EXPECT_FALSE(ask(entry(40, {test.source}, test.free, test.dependency), test.source));
        ASSERT_EQ(questions().size(), 1);
        EXPECT_EQ(questions()[0].informativeText, test.text);
        EXPECT_EQ(questions()[0].buttons, test.buttons);
        // The store's own image stands beside the question; "Other" has none.
        const QString store = test.source.value(qs("name")).toString();
        const bool withIcon = store == qs("GOG") || store == qs("Steam");
        ASSERT_EQ(questions()[0].icons.size(), withIcon ? 1 : 0);
        if (withIcon) {
            EXPECT_EQ(questions()[0].icons[0], NSUtilities::applicationImageNamed(store.toLower() + qs(".png")));
        }
    }
    EXPECT_TRUE(links.opened.isEmpty());
}

TEST_F(PortPageInstallationTest, EachAnswerGoesOnOrStopsAsItSays)
{
    const QVariantMap gog = source(qs("GOG"), qs("https://gog.example/game"));
    struct Case
    {
        const char *name;
        QVariantMap source;
        bool free;
        int answer;
        bool installs;
        QStringList opened;
    };
    const QList<Case> cases{
        {"Install Now", gog, false, ModalResponseFirstButton, true, {}},
        {"Visit Page of a free entry", gog, true, ModalResponseSecondButton, true, {qs("https://gog.example/game")}},
        {"Buy", gog, false, ModalResponseSecondButton, false, {qs("https://gog.example/game")}},
        {"Instructions", gog, false, ModalResponseThirdButton, false, {}},
        {"Cancel", gog, false, ModalResponseFourthButton, false, {}},
        {"Instructions without a link", source(qs("CD")), false, ModalResponseSecondButton, false, {}},
        {"Cancel without a link", source(qs("CD")), false, ModalResponseThirdButton, false, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        links.opened.clear();
        questionAnswer = test.answer;
        EXPECT_EQ(ask(entry(41, {test.source}, test.free), test.source), test.installs);
        EXPECT_EQ(links.links(), test.opened);
    }
}

TEST_F(PortPageInstallationTest, ABrokenPortIsRefusedUnlessADeveloperIsConnected)
{
    const QVariantMap broken = source(qs("Steam"), qs("https://store.example/1"), 1);
    const QString refusal = qs("That port isn't working properly at the moment. We are working hard to fix it. "
                               "Check back later if the port is available again.");
    EXPECT_FALSE(ask(entry(42, {broken}), broken));
    EXPECT_EQ(alerts.messages(), QStringList{refusal});

    alerts.clear();
    library->setDeveloperConnection([] { return true; });
    EXPECT_TRUE(ask(entry(42, {broken}), broken));
    EXPECT_EQ(alerts.messages(), (QStringList{refusal, qs("Install App")}));
}

TEST_F(PortPageInstallationTest, AnEntryWithoutSourcesInstallsFromOtherWithoutTheChooser)
{
    const std::shared_ptr<NSAppData> bare = show(entry(43, {}));
    const QVariantMap chosen = page->portPageInstallation().chooseDownloadSource();
    EXPECT_EQ(chosen, PortPageInstallation::otherSource());
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Two sources: the chooser asks; a cancelled chooser is no source.
    show(entry(44, {source(qs("GOG")), source(qs("Steam"))}));
    alerts.answerWith([](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Options ? QRXAlertAnswer{ModalResponseFirstButton, qs("Steam")}
                                                        : QRXAlertAnswer{};
    });
    EXPECT_EQ(offTheMainThread([&] { return page->portPageInstallation().chooseDownloadSource(); }).value(qs("name")).toString(), qs("Steam"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, qs("Press the game version you already own or want to buy."));
}

// --- The GOG gate ---------------------------------------------------------------

TEST_F(PortPageInstallationTest, TheGogGateOpensNextOnlyAfterItsCountdown)
{
    GogInstallersGate &gate = GogInstallersGate::sharedGate();
    std::atomic<int> answer{-1};
    std::thread installer([&] { answer = gate.passGate() ? 1 : 0; });
    ASSERT_TRUE(processEventsUntil([&] { return gate.gogInstallersWindow()->isVisible(); }));
    QPushButton *next = gate.gogInstallersWindowNextButton();
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(next->text(), qs("Next (10)"));
    clock.ticks(9);
    EXPECT_EQ(next->text(), qs("Next (1)"));
    next->click();
    gate.gogInstallersContinue();
    QCoreApplication::processEvents();
    EXPECT_EQ(answer.load(), -1) << "Next can't be had during the countdown";
    clock.ticks(1);
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(next->text(), qs("Next"));
    EXPECT_FALSE(clock.running);
    next->click();
    ASSERT_TRUE(processEventsUntil([&] { return answer.load() != -1; }));
    installer.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_FALSE(gate.gogInstallersWindow()->isVisible());
}

TEST_F(PortPageInstallationTest, TheGogGateIsCancelledAtOnceByItsButtonOrByClosingIt)
{
    GogInstallersGate &gate = GogInstallersGate::sharedGate();
    for (const bool byClosing : {false, true}) {
        SCOPED_TRACE(byClosing ? "closed" : "Cancel");
        std::atomic<int> answer{-1};
        std::thread installer([&] { answer = gate.passGate() ? 1 : 0; });
        ASSERT_TRUE(processEventsUntil([&] { return gate.gogInstallersWindow()->isVisible(); }));
        clock.ticks(2);
        if (byClosing)
            gate.gogInstallersWindow()->close();
        else
            gate.gogInstallersWindowCancelButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return answer.load() != -1; }));
        installer.join();
        EXPECT_EQ(answer.load(), 0);
        EXPECT_FALSE(gate.gogInstallersWindow()->isVisible());
        EXPECT_FALSE(clock.running);
        // The next gate counts from ten again.
        EXPECT_EQ(gate.gogInstallersWindowNextButton()->text(), qs("Next"));
    }
}

TEST_F(PortPageInstallationTest, ACancelledGogGateEndsTheInstallationBeforeTheController)
{
    catalogue->setPortFile(45, kPortFile);
    show(entry(45, {source(qs("GOG"), qs("https://gog.example/game"))}));
    GogInstallersGate &gate = GogInstallersGate::sharedGate();
    page->portPageInstallation().downloadWsiFromSourceNamed(qs("GOG"), false);
    ASSERT_TRUE(processEventsUntil([&] { return gate.gogInstallersWindow()->isVisible(); }));
    gate.gogInstallersWindowCancelButton()->click();
    EXPECT_FALSE(processEventsUntil([&] { return creator->installerWizard() != nullptr; }, 500));
    EXPECT_TRUE(server.requestsTo(CatalogueServiceFixture::kDownloadPath).isEmpty());
}

TEST_F(PortPageInstallationTest, VisitPageOfAFreeGogEntryOpensThePageAndStillInstallsAfterTheGate)
{
    catalogue->setPortFile(46, kPortFile);
    show(entry(46, {source(qs("GOG"), qs("https://gog.example/free"))}, true));
    questionAnswer = ModalResponseSecondButton;
    page->portPageInstallation().installGameCommand();
    GogInstallersGate &gate = GogInstallersGate::sharedGate();
    ASSERT_TRUE(processEventsUntil([&] { return gate.gogInstallersWindow()->isVisible(); }));
    EXPECT_EQ(links.links(), QStringList{qs("https://gog.example/free")});
    clock.ticks(GogInstallersGate::CountdownSeconds);
    gate.gogInstallersWindowNextButton()->click();
    EXPECT_TRUE(runWizardToTheEnd());
    const auto requests = server.requestsTo(CatalogueServiceFixture::kDownloadPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(qs("type")), qs("GOG"));
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(qs("id")), qs("46"));
}

TEST_F(PortPageInstallationTest, BuyOfAnEntryOpensItsPageAndInstallsNothing)
{
    catalogue->setPortFile(47, kPortFile);
    show(entry(47, {source(qs("Steam"), qs("https://store.example/47"))}));
    questionAnswer = ModalResponseSecondButton;
    page->portPageInstallation().installGame();
    ASSERT_TRUE(processEventsUntil([&] { return !links.opened.isEmpty(); }));
    EXPECT_EQ(links.links(), QStringList{qs("https://store.example/47")});
    EXPECT_FALSE(processEventsUntil([&] { return creator->installerWizard() != nullptr; }, 300));
    EXPECT_TRUE(server.requestsTo(CatalogueServiceFixture::kDownloadPath).isEmpty());
}

// --- Handing over to the controller ---------------------------------------------

TEST_F(PortPageInstallationTest, AnInstalledPortJoinsTheLibraryWithItsCatalogueDataInEveryBundle)
{
    catalogue->setPortFile(48, kPortFile);
    prefixless.customExeBundles = {qs("Launcher.app")};
    const std::shared_ptr<NSAppData> installed = entry(48, {source(qs("Steam"), qs("https://store.example/48"))});
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced" : "normal");
        const QString wrapper = installThroughThePage(48, qs("Steam"), installed, advanced);
        ASSERT_FALSE(wrapper.isEmpty());
        const QVariantMap kept = readJson(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription);
        EXPECT_EQ(kept.value(qs("ID")).isValid(), !advanced);
        QVariantMap expected = installed->descriptionDictionary();
        if (advanced)
            expected.remove(qs("ID"));
        EXPECT_EQ(kept.keys(), expected.keys());
        EXPECT_EQ(readJson(wrapper + qs("/Launcher.app/") + WrapperFileNames::catalogueDescription), kept);
        EXPECT_TRUE(processEventsUntil([&] { return listedPaths().contains(wrapper); }));
        EXPECT_TRUE(processEventsUntil([&] { return page->appData() && page->appData()->appPath() == wrapper; }));
    }
}

TEST_F(PortPageInstallationTest, AnInstalledPortKeepsTheIconOfItsCatalogueEntry)
{
    // Two colours, so that neither a turned nor a generic icon passes for it;
    // the description's main EXE brings no icon of its own.
    QImage served(128, 128, QImage::Format_ARGB32);
    served.fill(QColor(200, 40, 40));
    for (int y = 0; y < 128; ++y)
        for (int x = 64; x < 128; ++x)
            served.setPixel(x, y, qRgb(30, 60, 210));
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && served.save(&buffer, "PNG"));
    catalogue->setPortFile(50, kPortFile);
    catalogue->setIcon(qs("porter"), qs("fixture-game"), png);
    const std::shared_ptr<NSAppData> listed = NSAppData::initServerAppWithDictionary(
        50, {{qs("name"), qs("Fixture Game")}, {qs("creator"), qs("porter")}, {qs("path"), qs("fixture-game")},
             {qs("sources"), QVariantList{source(qs("Steam"), qs("https://store.example/50"))}}});
    ASSERT_TRUE(listed);
    // What the catalogue grid shows for the entry.
    ASSERT_TRUE(looksLike(listed->appIcon(*library->catalogueClient()), served));

    auto *grid = dynamic_cast<NSLibraryGridView *>(library->libraryGridView());
    ASSERT_TRUE(grid);
    grid->collectionView()->setFixedSize(800, 730);
    library->show();
    const QString wrapper = installThroughThePage(50, qs("Steam"), listed, false);
    ASSERT_FALSE(wrapper.isEmpty());

    // The library's entry for the installed port, and its tile in the grid.
    ASSERT_TRUE(processEventsUntil([&] { return page->appData() && page->appData()->appPath() == wrapper; }));
    EXPECT_TRUE(looksLike(page->appData()->appIcon(*library->catalogueClient()), served));
    grid->localServerSwitch()->segmentActivated(NSAppsArray::TabLocal);
    NSLibraryGridItem *tile = nullptr;
    ASSERT_TRUE(processEventsUntil([&] {
        for (NSLibraryGridItem *shown : grid->tiles())
            if (shown->representedDictionary().value(NSAppsArray::pathKey).toString() == wrapper && shown->hasIcon())
                tile = shown;
        return tile != nullptr;
    }));
    EXPECT_TRUE(looksLike(tile->itemImageView()->pixmap().toImage(), served));
}

TEST_F(PortPageInstallationTest, AnAddOnGoesIntoItsHostWhichKeepsItsPlaceAndData)
{
    catalogue->setPortFile(49, kPortFile);
    const QString host = SystemPaths::applicationsFolder() + qs("/Host.app");
    QDir().mkpath(host + qs("/Contents/MacOS"));
    const QVariantMap hostData{{qs("ID"), 30}, {qs("Name"), qs("Host Game")}};
    ASSERT_TRUE(WrapperCatalogueDescription::setDescription(hostData, host));
    const QRXFilePanel::ScopedResponder scopedPanelResponder([host](const QRXFilePanelRequest &) { return QStringList{host}; });
    const std::shared_ptr<NSAppData> addOn = entry(49, {source(qs("Steam"), qs("https://store.example/49"))}, false, 30);
    const QString wrapper = installThroughThePage(49, qs("Steam"), addOn, false);
    EXPECT_EQ(wrapper, host);
    EXPECT_EQ(WrapperCatalogueDescription::descriptionOfPortAtPath(host), hostData);
    QCoreApplication::processEvents();
    EXPECT_FALSE(listedPaths().contains(host));
}

// --- Neighbouring commands --------------------------------------------------------

TEST_F(PortPageInstallationTest, AMissingPortLeavesTheListWhateverTheAnswer)
{
    const QString gone = SystemPaths::applicationsFolder() + qs("/Gone.app");
    QStringList panels;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels << request.title;
        return QStringList{};
    });
    for (const int answer : {int(ModalResponseFirstButton), int(ModalResponseSecondButton)}) {
        SCOPED_TRACE(answer);
        QDir().mkpath(gone + qs("/Contents/MacOS"));
        library->addPort(gone);
        ASSERT_TRUE(processEventsUntil([&] { return listedPaths().contains(gone); }));
        QDir(gone).removeRecursively();
        alerts.clear();
        panels.clear();
        alerts.answerWith([answer](const QRXAlertRequest &) { return QRXAlertAnswer{answer}; });
        offTheMainThread([&] {
            page->portPageInstallation().askAboutMissingApp(gone);
            return true;
        });
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].message, qs("App Missing"));
        EXPECT_EQ(alerts.requests[0].buttons, (QStringList{qs("Locate the App"), qs("Remove it")}));
        EXPECT_TRUE(processEventsUntil([&] { return !listedPaths().contains(gone); }));
        EXPECT_EQ(panels, answer == ModalResponseFirstButton ? QStringList{qs("Select the new application")} : QStringList{});
    }
}

TEST_F(PortPageInstallationTest, SavingTheDescriptionReplacesAFileAndProposesANameWithoutColons)
{
    catalogue->setPortFile(50, kPortFile);
    std::shared_ptr<NSAppData> saved = entry(50, {source(qs("GOG")), source(qs("Steam"))});
    saved->setAppName(qs("Saga: Part II: End"));
    show(saved);
    const QString target = SystemPaths::applicationsFolder() + qs("/saved.wsi2");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    QRXFilePanelRequest seen;
    QStringList sources;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        seen = request;
        auto *combo = qobject_cast<QComboBox *>(request.accessoryView);
        for (int i = 0; combo && i < combo->count(); ++i)
            sources << combo->itemText(i);
        if (combo)
            combo->setCurrentIndex(1);
        return QStringList{target};
    });
    page->portPageInstallation().downloadGameWSI();
    EXPECT_EQ(seen.nameFieldValue, qs("Saga - Part II - End"));
    EXPECT_EQ(seen.title, qs("Save WSI2 at..."));
    EXPECT_EQ(seen.allowedFileTypes, QStringList{qs("wsi2")});
    EXPECT_EQ(sources, (QStringList{qs("GOG"), qs("Steam")}));
    ASSERT_TRUE(processEventsUntil([&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) && file.readAll() != "old contents";
    }));
    const auto requests = server.requestsTo(CatalogueServiceFixture::kDownloadPath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(requests[0].query).value(qs("type")), qs("Steam"));
    EXPECT_TRUE(NSWineskinPortData::initWithWsiAtPath(target, false, false).has_value());
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST_F(PortPageInstallationTest, ASaveThatCantTakeItsPlaceOrItsDescriptionWritesNothing)
{
    show(entry(54, {}));
    // A folder stands where the file should go and cannot be removed as a file.
    const QString occupied = SystemPaths::applicationsFolder() + qs("/occupied.wsi2");
    ASSERT_TRUE(QDir().mkpath(occupied + qs("/inside")));
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{occupied}; });
    page->portPageInstallation().downloadGameWSI();
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("There is already a WSI file in the followed location which couldn't be removed!")});
    EXPECT_TRUE(QFileInfo(occupied).isDir());

    // The catalogue has no description for the entry: nothing is written and
    // the page says nothing of it.
    alerts.clear();
    const QString target = SystemPaths::applicationsFolder() + qs("/missing.wsi2");
    QRXFilePanel::setResponder([&](const QRXFilePanelRequest &) { return QStringList{target}; });
    page->portPageInstallation().downloadGameWSI();
    ASSERT_TRUE(processEventsUntil([&] { return !server.requestsTo(CatalogueServiceFixture::kDownloadPath).isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(std::none_of(alerts.requests.cbegin(), alerts.requests.cend(), [](const QRXAlertRequest &request) {
        return request.message.contains(qs("saved"));
    }));
}

TEST_F(PortPageInstallationTest, OnlyWebAddressesFromTheServerAreOpened)
{
    struct Case
    {
        const char *link;
        bool opened;
    };
    const QList<Case> cases{{"https://store.example/1", true},   {"http://store.example/1", true},
                            {"ftp://store.example/file", false}, {"file:///etc/passwd", false},
                            {"javascript:alert(1)", false},      {"https:///no-host", false},
                            {"", false}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.link);
        links.opened.clear();
        EXPECT_EQ(PortPageInstallation::openWebLinkOutside(qs(test.link)), test.opened);
        EXPECT_EQ(links.opened.size(), test.opened ? 1 : 0);
    }
}

TEST_F(PortPageInstallationTest, TheBuyingLinkOfANativeTitleOrItsError)
{
    const AnalyticsEndpoint analytics(server);
    library->setAnalytics(analytics.analytics());
    std::shared_ptr<NSAppData> native = entry(51, {source(qs("Steam"), qs("https://store.example/51"))});
    native->setIsNative(true);
    show(native);
    page->portPageInstallation().installGameCommand();
    EXPECT_EQ(links.links(), QStringList{qs("https://store.example/51")});
    EXPECT_TRUE(alerts.requests.isEmpty());

    for (const QString &link : {QString(), qs("ftp://store.example/51")}) {
        SCOPED_TRACE(link.toStdString());
        links.opened.clear();
        alerts.clear();
        native->setSourcesList({source(qs("Steam"), link)});
        page->portPageInstallation().installGameCommand();
        EXPECT_TRUE(links.opened.isEmpty());
        EXPECT_EQ(alerts.messages(), QStringList{qs("There is no buying link for that game!")});
    }
    // Each missing link is told to the analytics the library was handed.
    const auto noLinkHits = [&analytics] {
        QStringList labels;
        for (const auto &hit : analytics.hits()) {
            if (hit.value(qs("ea")) == qs("Client -> No source link"))
                labels.append(hit.value(qs("el")));
        }
        return labels;
    };
    ASSERT_TRUE(processEventsUntil([&] { return noLinkHits().size() == 2; }));
    EXPECT_EQ(noLinkHits(), QStringList(2, qs("No valid buying link for \"Fixture Game\"")));
}

TEST_F(PortPageInstallationTest, TheCrossOverHandOffCarriesOnlyAnHttpsAddress)
{
    EXPECT_EQ(PortPageInstallation::crossTieLinkForFragment(qs("https://media.example/tie?x=1&y=2")),
              qs("com-codeweavers-crossover-crosstie:install?crosstie=https%3A%2F%2Fmedia.example%2Ftie%3Fx%3D1%26y%3D2"));
    for (const char *fragment : {"", "http://media.example/tie", "file:///etc/passwd", "https://", "not an address"})
        EXPECT_TRUE(PortPageInstallation::crossTieLinkForFragment(qs(fragment)).isEmpty()) << fragment;

    const QString marker = PortPageInstallation::kCrossTieMarker;
    const QString page1 = server.baseUrl() + qs("/crossover/good");
    const QString page2 = server.baseUrl() + qs("/crossover/bad");
    server.setReply("/crossover/good", FixtureHttpServer::Reply::text(
                                           (qs("<a ") + marker + qs("https://media.example/t.tie\">Install</a>")).toUtf8()));
    server.setReply("/crossover/bad", FixtureHttpServer::Reply::text(
                                          (qs("<a ") + marker + qs("file:///etc/passwd\">Install</a>")).toUtf8()));
    struct Case
    {
        QString page;
        QString opened;
    };
    // The fixture page is served over http, which the test lets through by
    // naming it as the alternative.
    for (const Case &test : {Case{page1, qs("com-codeweavers-crossover-crosstie:install?crosstie=https%3A%2F%2Fmedia.example%2Ft.tie")},
                             Case{page2, page2}}) {
        SCOPED_TRACE(test.page.toStdString());
        links.opened.clear();
        std::shared_ptr<NSAppData> alternative = entry(52, {});
        alternative->setCrossoverAlternative(test.page);
        show(alternative);
        page->portPageInstallation().showCrossOverAlternative();
        ASSERT_TRUE(processEventsUntil([&] { return !links.opened.isEmpty(); }));
        EXPECT_EQ(links.links(), QStringList{test.opened});
    }
}

TEST_F(PortPageInstallationTest, TheEntryPageIsTheCatalogueSitesGamePage)
{
    show(entry(53, {}));
    page->portPageInstallation().viewGamePageInBrowser();
    EXPECT_EQ(links.links(), QStringList{server.baseUrl() + qs("/game/53")});
}

// --- End to end -------------------------------------------------------------------

TEST_F(PortPageInstallationTest, ACatalogueEntryIsShownInstalledThroughTheWizardAndJoinsTheLibrary)
{
    catalogue->setEntries({CatalogueServiceFixture::listEntry(77, qs("Fixture Game"), qs("porter"), qs("fixture-game"))});
    catalogue->setDescription(77, {{qs("name"), qs("Fixture Game")}, {qs("path"), qs("fixture-game")},
                                   {qs("creator"), qs("porter")},
                                   {qs("sources"), QVariantList{source(qs("Steam"), qs("https://store.example/77"))}}});
    catalogue->setPortFile(77, kPortFile);
    library->loadServerApps();
    ASSERT_TRUE(processEventsUntil([&] {
        const auto list = library->appsArray().serverAppsArray();
        return list && !list->isEmpty();
    }));
    const qint64 listed = library->appsArray().serverAppsArray()->first().toMap().value(qs("id")).toLongLong();
    ASSERT_EQ(listed, 77);
    const std::shared_ptr<NSAppData> shown = offTheMainThread([&] { return NSAppData::initServerAppWithID(listed, NSGoogleAnalytics::silent()); });
    ASSERT_TRUE(shown);
    show(shown);
    const QString wrapper = WrapperCreation::defaultPathForGameNamed(qs("Fixture Game"), 0).toLocalFile();
    page->portPageInstallation().installGameCommand();
    EXPECT_TRUE(runWizardToTheEnd());
    ASSERT_TRUE(processEventsUntil([&] { return listedPaths().contains(wrapper); }));
    EXPECT_EQ(readJson(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription).value(qs("ID")).toLongLong(), 77);
    EXPECT_EQ(NSAppData::getIdentifierOfAppAtPath(wrapper), 77);
    ASSERT_TRUE(processEventsUntil([&] { return page->appData() && page->appData()->appPath() == wrapper; }));
    EXPECT_EQ(questions().size(), 1);

    // Installed now: the same entry is played, not installed again.
    show(shown);
    const int before = prefixless.portCreations.load();
    page->portPageInstallation().installGameCommand();
    EXPECT_EQ(questions().size(), 1);
    EXPECT_FALSE(processEventsUntil([&] { return creator->installerWizard() != nullptr; }, 300));
    EXPECT_EQ(prefixless.portCreations.load(), before);
}

// A description that names no program: the wizard and the wrapper take the
// catalogue entry's name.
TEST_F(PortPageInstallationTest, ADescriptionWithoutExesIsInstalledUnderTheEntrysName)
{
    catalogue->setDescription(78, {{qs("name"), qs("Space Ranger")}, {qs("path"), qs("space-ranger")},
                                   {qs("sources"), QVariantList{source(qs("Steam"), qs("https://store.example/78"))}}});
    catalogue->setPortFile(78, R"({"WSI Version": "2.1", "Creator": "Porter", "Engine": "WS11WineCX64Bit19.0.1"})");
    const std::shared_ptr<NSAppData> shown = offTheMainThread([&] { return NSAppData::initServerAppWithID(78, NSGoogleAnalytics::silent()); });
    ASSERT_TRUE(shown);
    show(shown);
    page->portPageInstallation().installGameCommand();
    WizardDriver driver(*creator);
    ASSERT_TRUE(driver.waitUntilIdle(20000));
    EXPECT_EQ(driver.window().windowTitle(), SystemTexts::installWindowTitle(qs("Space Ranger")));
    EXPECT_TRUE(runWizardToTheEnd());
    const QString wrapper = SystemPaths::applicationsFolder() + qs("/Space Ranger.app");
    EXPECT_TRUE(processEventsUntil([&] { return listedPaths().contains(wrapper); })) << listedPaths().join(qs("|")).toStdString();
}

#include "PortPageInstallationTests.moc"

// --- A description file dropped on the grid ----------------------------------------

// Dropped from the file manager, a description is installed through the
// controller's wizard while the drop returns at once: the main loop isn't run
// inside the drop, so the library can even be closed while the wizard runs.
TEST_F(PortPageInstallationTest, ADescriptionDroppedOnTheGridIsInstalledWithoutHoldingTheDrop)
{
    struct Case
    {
        const char *name;
        bool closeTheLibraryMeanwhile;
    } cases[] = {{"the library stays", false}, {"the library is closed while the wizard runs", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!library) {
            library = std::make_unique<NSLibraryTabView>(useNewCatalogueClient(), std::make_shared<CatalogueEntriesBuffer>());
            page = library->gameDescriptionView();
            page->portPageInstallation().setCreator(creator);
        }
        // The controller as the application delegate hands it to the library.
        QString built;
        library->setPortInstaller([this, &built](const NSWineskinPortData &description,
                                                 NSLibraryTabView::PortInstalled installed) {
            creator->installPortData(description, [&built, installed](const QString &wrapper) {
                built = wrapper;
                installed(wrapper);
            });
        });
        alerts.answerWith([](const QRXAlertRequest &request) {
            // "Install it anyway" for a description from outside the catalogue.
            if (request.message == qs("Warning"))
                return QRXAlertAnswer{ModalResponseSecondButton};
            return QRXAlertAnswer{ModalResponseFirstButton};
        });
        auto *grid = dynamic_cast<NSLibraryGridView *>(library->libraryGridView());
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(processEventsUntil([&] { return grid->appsArray()->tabType() == NSAppsArray::TabLocal; }));
        const QString folder = TestEnvironment::makeScratchFolder(qs("dropped-description"));
        const QString file = folder + qs("/Dropped Game.wsi2");
        QFile description(file);
        ASSERT_TRUE(description.open(QIODevice::WriteOnly));
        description.write(kPortFile);
        description.close();

        // Queued before the drop: the user closing the library, and then
        // working the wizard, whenever the main loop gets to it.
        bool dropReturned = false;
        bool deliveredInsideTheDrop = false;
        bool wizardRun = false;
        QMetaObject::invokeMethod(qApp, [&] {
            deliveredInsideTheDrop = !dropReturned;
            if (c.closeTheLibraryMeanwhile) {
                page = nullptr;
                library.reset();
            }
            runWizardToTheEnd();
            wizardRun = true;
        }, Qt::QueuedConnection);

        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(file)});
        const QPoint point(100, 100);
        QDragEnterEvent enter(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QCoreApplication::sendEvent(grid, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(point, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(grid, &drop);
        dropReturned = true;
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_FALSE(deliveredInsideTheDrop) << "the drop ran the main loop";

        ASSERT_TRUE(processEventsUntil([&] { return wizardRun && !built.isEmpty(); }, 60000));
        const QString wrapper = built;
        // The port keeps the description it came from, whether or not the
        // library is still there to list it.
        const QString kept = wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription;
        ASSERT_TRUE(processEventsUntil([&] { return QFileInfo::exists(kept); }));
        EXPECT_EQ(NSWineskinPortData::initWithWsiAtPath(kept, false, false)->creator(), qs("Porter"));
        if (!c.closeTheLibraryMeanwhile) {
            EXPECT_TRUE(processEventsUntil([&] { return listedPaths().contains(wrapper); }));
        }
        ASSERT_TRUE(processEventsUntil([this] { return !creator->session().isCreatingPort() && !creator->installerWizard(); }));
        QDir(wrapper).removeRecursively();
    }
}
