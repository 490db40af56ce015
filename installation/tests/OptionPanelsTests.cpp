#include "installation/NSCustomPortView.h"
#include "server/ui/NSDependenciesMatrix.h"
#include "installation/NSInstallerWindow.h"
#include "installation/NSInstallerWindowDelegate.h"
#include "installation/tests/WizardScreenshots.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/ui/QRXAppearance.h"
#include "platform/QRXComputerInformation.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "tests/support/NewCatalogueClient.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

QByteArray catalogueOf(const QStringList &names)
{
    QJsonArray records;
    for (const QString &name : names)
        records.append(QJsonObject{{QStringLiteral("name"), name}});
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("Runtime %1").arg(i, 2, 10, QLatin1Char('0')));
    return names;
}

// The dependency catalogue and the engine lists come from the real catalogue
// server's replies (a local one) and the real engine store folder.
class OptionPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        QDir().mkpath(QFileInfo(NSMarrowgateClient::dependencyCachePath()).absolutePath());
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        server.setReply("/api/enginesList1.0.php", FixtureHttpServer::Reply::text(""));
        setCatalogue({});
    }
    void TearDown() override
    {
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
    }
    void setCatalogue(const QStringList &names)
    {
        server.setReply("/api/mgDependencies1.0.json", FixtureHttpServer::Reply::text(catalogueOf(names)));
        QFile::remove(NSMarrowgateClient::dependencyCachePath());
        client = useNewCatalogueClient();
    }
    void storeEngine(const QString &name)
    {
        ASSERT_TRUE(AtomicFile::writeData(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + name + QStringLiteral(".tar.7z"), "x"));
    }
    static QStringList titlesOf(const NSButtonsMatrix &matrix)
    {
        QStringList titles;
        for (const QAbstractButton *button : matrix.checkBoxes())
            titles.append(button->text());
        return titles;
    }
    // A matrix sized as the options panel shows it, once its catalogue is there.
    std::unique_ptr<NSDependenciesMatrix> builtMatrix()
    {
        auto matrix = std::make_unique<NSDependenciesMatrix>(*client);
        matrix->resize(380, 200);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !matrix->isLoading(); }, 20000));
        matrix->reloadButtonsMatrix();
        return matrix;
    }
    // The panel's reload, once the engines and the catalogue it fetches are in.
    static void reloaded(NSCustomPortView &panel)
    {
        panel.reload();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !panel.isLoadingEngines() && !panel.dependenciesCheckBoxes()->isLoading(); }, 20000));
    }

    FixtureHttpServer server;
    // The panels' client, new with each change of the catalogue.
    std::shared_ptr<NSMarrowgateClient> client = useNewCatalogueClient();
};

} // namespace

TEST_F(OptionPanelsTest, TheMatrixListsTheCatalogueSortedInRowsOfTwenty)
{
    setCatalogue({"Steam", "Origin", "DirectX 9", "Uplay"});
    auto matrix = builtMatrix();
    EXPECT_EQ(matrix->checkBoxesItems(), (QStringList{"Steam", "Origin", "DirectX 9", "Uplay"}));
    EXPECT_EQ(titlesOf(*matrix), (QStringList{"DirectX 9", "Origin", "Steam", "Uplay"}));
    EXPECT_DOUBLE_EQ(matrix->checkBoxHeight(), 20.0);
    EXPECT_DOUBLE_EQ(matrix->checkBoxMinWidth(), 100.0);
    // Three columns of at least 100 points: the fourth box starts the second row.
    EXPECT_EQ(matrix->checkBoxes().at(3)->geometry().topLeft(), QPoint(0, 20));
}

TEST_F(OptionPanelsTest, TheMaskSetsTheCatalogueBitsOfTheCheckedBoxes)
{
    setCatalogue({"A", "B", "C"});
    auto matrix = builtMatrix();
    matrix->setSelectedCheckBoxes({"C", "B"});
    EXPECT_EQ(matrix->intValue(), 6u);
    EXPECT_EQ(matrix->selectedCheckBoxes(), (QStringList{"B", "C"}));

    // A name the catalogue lacks turns nothing on; the others follow the list.
    matrix->setSelectedCheckBoxes({"A", "Not in the catalogue"});
    EXPECT_EQ(matrix->selectedCheckBoxes(), QStringList{"A"});
    EXPECT_EQ(matrix->intValue(), 1u);

    matrix->unselectAll();
    EXPECT_TRUE(matrix->selectedCheckBoxes().isEmpty());
    EXPECT_EQ(matrix->intValue(), 0u);
}

TEST_F(OptionPanelsTest, AnEmptyCatalogueFromTheServiceLeavesTheBoxesOfTheCachedOne)
{
    // An empty list names no dependency: it is no catalogue, and the boxes
    // are those of the catalogue the program had.
    setCatalogue({});
    ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), catalogueOf({"Steam", "Origin"})));
    auto matrix = builtMatrix();
    EXPECT_EQ(matrix->checkBoxesItems(), (QStringList{"Steam", "Origin"}));
    EXPECT_EQ(matrix->checkBoxes().size(), 2);
    EXPECT_EQ(matrix->intValue(), 0u);
    EXPECT_TRUE(matrix->selectedCheckBoxes().isEmpty());
    matrix->setSelectedCheckBoxes({"Steam"});
    EXPECT_EQ(matrix->selectedCheckBoxes(), QStringList{"Steam"});
    EXPECT_EQ(matrix->intValue(), 1u);
}

TEST_F(OptionPanelsTest, TheMaskHoldsEveryPlaceUpToTheSixtyFourth)
{
    // Past the 31st place a signed 32-bit mask would turn negative or lose
    // the bit: here every place up to 63 keeps its own bit.
    const QStringList names = numberedNames(70);
    setCatalogue(names);
    auto matrix = builtMatrix();
    struct Case
    {
        QStringList checked;
        quint64 mask;
    };
    const Case cases[] = {
        {{names.at(30)}, quint64(1) << 30},
        {{names.at(31)}, quint64(1) << 31},
        {{names.at(32)}, quint64(1) << 32},
        {{names.at(0), names.at(40)}, (quint64(1) << 40) | 1u},
        {{names.at(63)}, quint64(1) << 63},
        // Places from 64 on cannot be told apart in the mask.
        {{names.at(64), names.at(69)}, 0},
        {{names.at(2), names.at(64)}, 4},
    };
    for (const Case &c : cases) {
        matrix->setSelectedCheckBoxes(c.checked);
        EXPECT_EQ(matrix->intValue(), c.mask) << c.checked.join(',').toStdString();
    }
}

TEST(DependencyMask, NamesAgainstTheCatalogue)
{
    const QStringList catalogue = {"Steam", "Origin", "Steam", "GOG Galaxy"};
    struct Case
    {
        QStringList checked;
        quint64 mask;
    };
    const Case cases[] = {
        {{}, 0},
        {{"Origin"}, 2},
        {{"GOG Galaxy", "Origin"}, 10},
        // A name stands for its first place; twice is still one bit.
        {{"Steam"}, 1},
        {{"Steam", "Steam"}, 1},
        {{"Uplay"}, 0},
        {{""}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSDependenciesMatrix::dependencyMaskOfNames(c.checked, catalogue), c.mask)
            << c.checked.join(',').toStdString();

    EXPECT_EQ(NSDependenciesMatrix::dependencyBitAtIndex(0), 1u);
    EXPECT_EQ(NSDependenciesMatrix::dependencyBitAtIndex(63), quint64(1) << 63);
    EXPECT_EQ(NSDependenciesMatrix::dependencyBitAtIndex(64), 0u);
    EXPECT_EQ(NSDependenciesMatrix::dependencyBitAtIndex(-1), 0u);
}

TEST_F(OptionPanelsTest, ReloadOffersTheEnginesBestFirstAndClearsTheChoices)
{
    server.setReply("/api/enginesList1.0.php", FixtureHttpServer::Reply::text("WS10Wine4.0.tar.7z\n"));
    storeEngine(QStringLiteral("WS11WineCX64Bit19.0.1"));
    storeEngine(QStringLiteral("WS8Wine1.8"));
    setCatalogue({"Steam", "Origin"});
    const QStringList engines = NSWineskinEngine::getListOfAvailableEngines();
    ASSERT_EQ(engines.size(), 3);

    NSCustomPortView panel(*client);
    panel.engineBox()->addItem(QStringLiteral("WS1Wine0.9"));
    reloaded(panel);
    QStringList offered;
    for (int i = 0; i < panel.engineBox()->count(); ++i)
        offered.append(panel.engineBox()->itemText(i));
    EXPECT_EQ(offered, engines);
    EXPECT_EQ(panel.engineBox()->currentText(), engines.first());
    EXPECT_EQ(panel.engine(), engines.first());

    EXPECT_EQ(titlesOf(*panel.dependenciesCheckBoxes()), (QStringList{"Origin", "Steam"}));
    panel.dependenciesCheckBoxes()->setSelectedCheckBoxes({"Steam"});
    EXPECT_EQ(panel.DRMs(), 1u);
    reloaded(panel);
    EXPECT_TRUE(panel.dependenciesCheckBoxes()->selectedCheckBoxes().isEmpty());
    EXPECT_EQ(panel.DRMs(), 0u);

    // Any engine may be typed.
    panel.engineBox()->setEditText(QStringLiteral("WS11WineStaging64Bit5.9"));
    EXPECT_EQ(panel.engine(), "WS11WineStaging64Bit5.9");
}

TEST_F(OptionPanelsTest, TheDriversFollowWhatTheComputerSupports)
{
    struct Case
    {
        const char *version;
        bool macOnAfterReload;
        bool x11Enabled;
        bool macEnabled;
        bool driversShown = true;
    };
    const Case cases[] = {
        // Off a Mac ports run with X11: no driver to choose.
        {"", false, true, false, false},
        {"10.13.6", true, true, true},
        // X11 left the system with 10.14.
        {"10.14", true, false, true},
        // The Mac driver came with 10.7.5.
        {"10.7.4", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QStringLiteral("X"));
        NSCustomPortView panel(*client);
        panel.show();
        reloaded(panel);
        EXPECT_EQ(panel.macDriverRadioButton()->isChecked(), c.macOnAfterReload);
        EXPECT_EQ(panel.x11RadioButton()->isChecked(), !c.macOnAfterReload);
        EXPECT_EQ(panel.macDriver(), c.macOnAfterReload);
        EXPECT_EQ(panel.x11RadioButton()->isEnabled(), c.x11Enabled);
        EXPECT_EQ(panel.macDriverRadioButton()->isEnabled(), c.macEnabled);
        EXPECT_EQ(panel.macDriverRadioButton()->isVisible(), c.driversShown);
        EXPECT_EQ(panel.x11RadioButton()->isVisible(), c.driversShown);
    }
}

TEST_F(OptionPanelsTest, PressingADriverTurnsTheOtherOffWhereThePressedOneWorks)
{
    // Only a Mac offers the choice.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.13.6"), QStringLiteral("X"));
    NSCustomPortView panel(*client);
    panel.show();
    reloaded(panel);
    ASSERT_TRUE(panel.macDriverRadioButton()->isChecked());

    panel.x11RadioButton()->click();
    EXPECT_TRUE(panel.x11RadioButton()->isChecked());
    EXPECT_FALSE(panel.macDriverRadioButton()->isChecked());
    EXPECT_FALSE(panel.macDriver());
    // Pressing the button that is on keeps it on.
    panel.x11RadioButton()->click();
    EXPECT_TRUE(panel.x11RadioButton()->isChecked());
    EXPECT_FALSE(panel.macDriverRadioButton()->isChecked());

    panel.macDriverRadioButton()->click();
    EXPECT_TRUE(panel.macDriverRadioButton()->isChecked());
    EXPECT_FALSE(panel.x11RadioButton()->isChecked());
    EXPECT_TRUE(panel.macDriver());

    // Without Mac-driver support X11 starts on, and pressing it leaves the
    // Mac driver off.
    QRXComputerInformation::setMacOsVersionForTesting(QStringLiteral("10.6.8"), QStringLiteral("X"));
    reloaded(panel);
    EXPECT_TRUE(panel.x11RadioButton()->isChecked());
    EXPECT_FALSE(panel.macDriverRadioButton()->isEnabled());
    panel.x11RadioButton()->click();
    EXPECT_TRUE(panel.x11RadioButton()->isChecked());
    EXPECT_FALSE(panel.macDriverRadioButton()->isChecked());
    // The action itself: with no support for the pressed driver the other
    // button keeps its state.
    panel.macDriverRadioButton()->setChecked(true);
    panel.pressMacDriverRadioButton(panel.macDriverRadioButton());
    EXPECT_TRUE(panel.x11RadioButton()->isChecked());
}

TEST_F(OptionPanelsTest, AStepOnAWorkerReadsThePanelThroughTheMainThread)
{
    setCatalogue({"A", "B", "C"});
    storeEngine(QStringLiteral("WS11WineCX64Bit19.0.1"));
    NSCustomPortView panel(*client);
    reloaded(panel);
    panel.dependenciesCheckBoxes()->setSelectedCheckBoxes({"A", "C"});
    panel.x11RadioButton()->click();

    std::atomic<bool> done{false};
    bool macDriver = true;
    QString engine;
    quint64 mask = 0;
    quint64 matrixMask = 0;
    DispatchQueue worker(DispatchQueue::queueLabel(QStringLiteral("optionsPanelRead")));
    worker.async([&] {
        macDriver = panel.macDriver();
        engine = panel.engine();
        mask = panel.DRMs();
        matrixMask = panel.dependenciesCheckBoxes()->intValue();
        done = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return done.load(); }));
    EXPECT_FALSE(macDriver);
    EXPECT_EQ(engine, "WS11WineCX64Bit19.0.1");
    EXPECT_EQ(mask, 5u);
    EXPECT_EQ(matrixMask, 5u);
}

TEST_F(OptionPanelsTest, OnADarkBackgroundTheFieldsTakeTheWindowColour)
{
    const QRXAppearance::ScopedAppearance scopedAppearance(QRXAppearance::NSAppearanceNameAqua);
    NSCustomPortView panel(*client);
    EXPECT_EQ(panel.palette().color(QPalette::Base), QRXAppearance::lightPalette().color(QPalette::Base));
    QRXAppearance::setApplicationAppearance(QRXAppearance::NSAppearanceNameDarkAqua);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.palette().color(QPalette::Base), QRXAppearance::darkPalette().color(QPalette::Window));
    EXPECT_EQ(panel.palette().color(QPalette::Text), QRXAppearance::darkPalette().color(QPalette::Text));
    QRXAppearance::setApplicationAppearance(QRXAppearance::NSAppearanceNameAqua);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.palette().color(QPalette::Base), QRXAppearance::lightPalette().color(QPalette::Base));
}

namespace {
class NoOwner : public NSInstallerWindowDelegate
{
public:
    void installerWindowCancelButtonPressed() override {}
    void installerWindowBackButtonPressed() override {}
    void installerWindowNextButtonPressed() override {}
    void installerWindowCloseButtonPressed() override {}
};
} // namespace

TEST_F(OptionPanelsTest, ThePanelFitsTheWizardsCustomViewInLightAndDark)
{
    setCatalogue({"Steam", "Origin", "Uplay", "GOG Galaxy", "Battle.net", "DirectX 9", ".NET 4.8", "Visual C++ 2019"});
    storeEngine(QStringLiteral("WS11WineCX64Bit19.0.1"));
    storeEngine(QStringLiteral("WS10Wine4.0"));
    for (const auto &[appearance, name] : {std::pair{QRXAppearance::NSAppearanceNameAqua, "light"},
                                           std::pair{QRXAppearance::NSAppearanceNameDarkAqua, "dark"}}) {
        const QRXAppearance::ScopedAppearance scopedAppearance(appearance);
        NoOwner owner;
        auto panel = std::make_unique<NSCustomPortView>(*client);
        std::unique_ptr<NSInstallerWindow> window(NSInstallerWindow::newInstallerWindowWithDelegate(&owner));
        window->setWindowTitle(QStringLiteral("Install \"Space Game\" on macOS"));
        window->setActionsList({"Introduction", "Agreement", "WSI Download", "Advanced Settings", "Requirements",
                                "Destination Select", "Wrapper Preparation", "Wrapper Configure", "Summary"});
        window->setSelectedActionIndex(3);
        window->setActionBoxMode(3);
        window->setActionTitle(QStringLiteral("Installation Advanced Settings"));
        reloaded(*panel);
        panel->dependenciesCheckBoxes()->setSelectedCheckBoxes({"Steam", ".NET 4.8"});
        window->setActionCustomView(panel.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();

        EXPECT_EQ(panel->parentWidget(), window->detailsBoxCustomView());
        EXPECT_EQ(panel->size(), QSize(406, 319));
        // Every box lies inside the panel's visible area, none cut at the side.
        const QList<QAbstractButton *> boxes = panel->dependenciesCheckBoxes()->checkBoxes();
        ASSERT_EQ(boxes.size(), 8);
        for (const QAbstractButton *box : boxes) {
            const QRect inPanel(box->mapTo(panel.get(), QPoint(0, 0)), box->size());
            EXPECT_LE(inPanel.right(), panel->width()) << box->text().toStdString();
            EXPECT_TRUE(box->isVisibleTo(panel.get()));
        }
        EXPECT_EQ(panel->dependenciesCheckBoxes()->selectedCheckBoxes(), (QStringList{".NET 4.8", "Steam"}));
        saveWizardScreenshot(*window, QStringLiteral("wizard-%1-advanced-settings").arg(QLatin1String(name)));
        window.reset();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), nullptr);
    }
}

namespace {

// The panel's waiting state: "Loading…" in place of the dependency boxes and
// in the engine box.
bool showsLoading(const NSCustomPortView &panel)
{
    const QList<QLabel *> labels = panel.dependenciesCheckBoxes()->findChildren<QLabel *>();
    const bool boxesLoading = panel.dependenciesCheckBoxes()->checkBoxes().isEmpty()
        && std::any_of(labels.cbegin(), labels.cend(), [&panel](const QLabel *label) {
               return label->isVisibleTo(&panel) && label->text() == MGLocalized("Loading…");
           });
    return boxesLoading && panel.engineBox()->lineEdit()->placeholderText() == MGLocalized("Loading…");
}

bool filledIn(const NSCustomPortView &panel, int boxes)
{
    return panel.dependenciesCheckBoxes()->checkBoxes().size() == boxes && panel.engineBox()->count() > 0
        && panel.engineBox()->lineEdit()->placeholderText().isEmpty();
}

} // namespace

TEST_F(OptionPanelsTest, TheWizardAnswersWhileTheCatalogueServerHangsAndFillsInOnceOneAnswers)
{
    storeEngine(QStringLiteral("WS11WineCX64Bit19.0.1"));
    server.setReply("/api/enginesList1.0.php", FixtureHttpServer::Reply::text("WS10Wine4.0.tar.7z\n"));
    setCatalogue({"Steam", "Origin"});
    auto silent = std::make_unique<SilentServer>();
    ASSERT_TRUE(silent->isListening());
    UserDefaults::setObject(silent->url(), QStringLiteral("catalogueServerURL"));

    NoOwner owner;
    std::unique_ptr<NSInstallerWindow> window(NSInstallerWindow::newInstallerWindowWithDelegate(&owner));
    window->setActionBoxMode(3);
    auto waiting = std::make_unique<NSCustomPortView>(*client);
    window->setActionCustomView(waiting.get());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    MainLoopGapMeter meter;
    waiting->reload();
    const int ticksAfterReload = meter.ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAfterReload + 5; }, 30000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_TRUE(showsLoading(*waiting));

    // With a server that answers the panel fills in.
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
    client = useNewCatalogueClient();
    auto answered = std::make_unique<NSCustomPortView>(*client);
    window->setActionCustomView(answered.get());
    answered->reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return filledIn(*answered, 2); }, 20000));
    EXPECT_EQ(titlesOf(*answered->dependenciesCheckBoxes()), (QStringList{"Origin", "Steam"}));
    EXPECT_EQ(answered->engineBox()->findText(QStringLiteral("WS11WineCX64Bit19.0.1")) >= 0, true);
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);

    // The hanging server gone, the first panel's fetches end too and it
    // fills in from what the program has.
    silent.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return filledIn(*waiting, 2); }, 20000));
    window.reset();
}
