// The main EXE of a new wrapper: recorded, found under a known variation of
// its path, or chosen among the installers' shortcuts, on a wrapper laid out
// by the test.

#include "installation/WrapperCreation.h"
#include "installation/tests/ExtrasWrapper.h"
#include "model/NSPortManager.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/tests/AnalyticsEndpoint.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace ExtrasWrapper;

namespace {

// A wrapper whose recorded main EXE is `recorded` and whose drive C holds
// the files given (paths under drive C).
QString wrapperWith(const QString &recorded, const QStringList &files)
{
    const QString wrapper = make(qs("Main"), {{qs("Program Name and Path"), recorded}, {qs("Program Flags"), qs("-old")}});
    for (const QString &file : files) {
        QDir().mkpath(QFileInfo(drive(wrapper) + file).absolutePath());
        EXPECT_TRUE(AtomicFile::writeData(drive(wrapper) + file, "MZ"));
    }
    return wrapper;
}

QString recordedOf(const QString &wrapper, const char *key = "Program Name and Path")
{
    return PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))->value(qs(key)).toString();
}

NSWineskinPortData catalogueGame()
{
    NSWineskinPortData data;
    data.setExes({QVariantMap{{qs("main"), true}, {qs("name"), qs("Game")}, {qs("path"), qs("C:/Program Files/Game/game.exe")}}});
    data.setFromDatabase(true);
    data.setCustomPort(false);
    return data;
}

class MainExeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        endpoint.emplace(server);
        creator.setAnalytics(endpoint->analytics());
    }
    AnalyticsEndpoint &analytics() { return *endpoint; }

    FixtureHttpServer server;
    std::optional<AnalyticsEndpoint> endpoint;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
};

}

TEST_F(MainExeTest, TheFindersLookUnderKnownVariationsOfTheRecordedPath)
{
    enum Finder { Generic, GOG, Gametop };
    struct Case
    {
        const char *name;
        Finder finder;
        QString recorded;
        QStringList files;
        QString found; // under drive C; null: nothing
        QString gametopSetting = QString();
    };
    const QList<Case> cases = {
        {"Program Files to Program Files (x86)", Generic, qs("/Program Files/Game/game.exe"),
         {qs("Program Files (x86)/Game/game.exe")}, qs("Program Files (x86)/Game/game.exe")},
        {"another sub-folder isn't looked in", Generic, qs("/Program Files/Game/game.exe"),
         {qs("Program Files (x86)/Other/game.exe")}, QString()},
        {"a path too short to vary", Generic, qs("/game.exe"), {qs("Games/game.exe")}, QString()},
        {"a GOG game folder of another name", GOG, qs("/GOG Games/Game One/game.exe"),
         {qs("GOG Games/Game 1/game.exe")}, qs("GOG Games/Game 1/game.exe")},
        {"GOG never varies the file name", GOG, qs("/GOG Games/game.exe"), {qs("GOG Games/setup.exe")}, QString()},
        {"Gametop's folder under the 32-bit Program Files", Gametop, qs("/Games/Game/game.exe"),
         {qs("Program Files (x86)/gametop.com/Some Game/game.exe")},
         qs("Program Files (x86)/gametop.com/Some Game/game.exe")},
        {"Gametop's folder from the setting", Gametop, qs("/Games/Game/game.exe"),
         {qs("Program Files (x86)/Mine/Some Game/game.exe")}, qs("Program Files (x86)/Mine/Some Game/game.exe"),
         qs("Mine")},
        {"a setting that isn't one folder name", Gametop, qs("/Games/Game/game.exe"),
         {qs("Program Files (x86)/game.exe")}, QString(), qs("..")},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        if (test.gametopSetting.isNull())
            UserDefaults::removeObjectForKey(ServiceSettings::kGametopFolderName);
        else
            UserDefaults::setObject(test.gametopSetting, ServiceSettings::kGametopFolderName);
        const QString wrapper = wrapperWith(test.recorded, test.files);
        auto port = NSPortManager::managerForPortAtPath(wrapper);
        const QString found = test.finder == Generic ? creator.mainExeConfirmation().alternateMainExePathForPort(*port)
                              : test.finder == GOG   ? creator.mainExeConfirmation().alternateMainExePathForGOGPort(*port)
                                                     : creator.mainExeConfirmation().alternateMainExePathForGameTopPort(*port);
        if (test.found.isNull()) {
            EXPECT_TRUE(found.isNull()) << found.toStdString();
            EXPECT_EQ(recordedOf(wrapper), test.recorded);
        } else {
            EXPECT_EQ(QFileInfo(found).canonicalFilePath(), QFileInfo(drive(wrapper) + test.found).canonicalFilePath());
            EXPECT_EQ(recordedOf(wrapper), qs("/") + test.found);
            EXPECT_EQ(creator.mainExeConfirmation().mainExePathFromPort(*NSPortManager::managerForPortAtPath(wrapper)), found);
        }
    }
    UserDefaults::removeObjectForKey(ServiceSettings::kGametopFolderName);
    EXPECT_EQ(ServiceSettings::gametopFolderName(), qs("gametop.com"));
}

TEST_F(MainExeTest, TheUsersChoiceFromTheShortcutsIsRecordedWithItsFlags)
{
    const QString wrapper = wrapperWith(qs("/nothing.exe"), {qs("Program Files/Game/game.exe")});
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    const QString chosen = creator.mainExeConfirmation().chooseNewMainExePathForPort(
        *port, {qs("\"C:\\Program Files\\Game\\game.exe\" -windowed -nosound")});
    EXPECT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(drive(wrapper) + qs("Program Files/Game/game.exe")).canonicalFilePath());
    EXPECT_EQ(recordedOf(wrapper), qs("/Program Files/Game/game.exe"));
    EXPECT_EQ(recordedOf(wrapper, "Program Flags"), qs("-windowed -nosound"));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].message.contains(qs("-windowed -nosound")));

    // No list asks nothing; No, or a program outside drive C, records nothing.
    alerts.clear();
    EXPECT_TRUE(creator.mainExeConfirmation().chooseNewMainExePathForPort(*port, {}).isNull());
    EXPECT_TRUE(alerts.requests.isEmpty());
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    EXPECT_TRUE(creator.mainExeConfirmation().chooseNewMainExePathForPort(*port, {qs("\"C:\\Other\\other.exe\"")}).isNull());
    alerts.answerWith({});
    EXPECT_TRUE(creator.mainExeConfirmation().chooseNewMainExePathForPort(*port, {qs("\"Z:\\usr\\bin\\x.exe\" -a")}).isNull());
    EXPECT_EQ(recordedOf(wrapper), qs("/Program Files/Game/game.exe"));
    EXPECT_EQ(recordedOf(wrapper, "Program Flags"), qs("-windowed -nosound"));
}

TEST_F(MainExeTest, TheConfirmationTakesTheRecordedTheVariedOrTheChosenMainExe)
{
    // Recorded and there: nothing asked, nothing sent.
    const QString present = wrapperWith(qs("/Program Files/Game/game.exe"), {qs("Program Files/Game/game.exe")});
    auto port = NSPortManager::managerForPortAtPath(present);
    EXPECT_EQ(creator.mainExeConfirmation().confirmMainExePathForPort(*port, qs("Steam"), catalogueGame(), {qs("\"C:\\x.exe\"")}),
              creator.mainExeConfirmation().mainExePathFromPort(*port));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Nothing anywhere and no shortcuts: no question, the status names it.
    const QString missing = wrapperWith(qs("/Program Files/Game/game.exe"), {});
    port = NSPortManager::managerForPortAtPath(missing);
    EXPECT_TRUE(creator.mainExeConfirmation().confirmMainExePathForPort(*port, qs("GOG"), catalogueGame(), {}).isNull());
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(creator.session().statusDetails(), qs("Game main EXE couldn't be found!"));
    EXPECT_TRUE(processEventsUntil([&] { return analytics().actions().size() >= 1; }));

    // The GOG finder for a source in any case, then the generic one.
    const QString gog = wrapperWith(qs("/GOG Games/Game/game.exe"), {qs("GOG Games/Game (1998)/game.exe")});
    port = NSPortManager::managerForPortAtPath(gog);
    EXPECT_EQ(QFileInfo(creator.mainExeConfirmation().confirmMainExePathForPort(*port, qs("gog"), catalogueGame(), {})).fileName(), qs("game.exe"));
    EXPECT_EQ(recordedOf(gog), qs("/GOG Games/Game (1998)/game.exe"));
    const QString moved = wrapperWith(qs("/Program Files/Game/game.exe"), {qs("Program Files (x86)/Game/game.exe")});
    port = NSPortManager::managerForPortAtPath(moved);
    EXPECT_FALSE(creator.mainExeConfirmation().confirmMainExePathForPort(*port, qs("Gametop"), catalogueGame(), {}).isNull());
    EXPECT_EQ(recordedOf(moved), qs("/Program Files (x86)/Game/game.exe"));

    // Else the user's choice.
    const QString chosen = wrapperWith(qs("/Program Files/Game/game.exe"), {qs("Games/Real/real.exe")});
    port = NSPortManager::managerForPortAtPath(chosen);
    EXPECT_FALSE(creator.mainExeConfirmation().confirmMainExePathForPort(*port, QString(), catalogueGame(), {qs("\"C:\\Games\\Real\\real.exe\"")}).isNull());
    EXPECT_EQ(recordedOf(chosen), qs("/Games/Real/real.exe"));
    EXPECT_EQ(alerts.requests.size(), 1);

    // Only the outcomes that weren't the recorded EXE reached analytics, each
    // once; a custom port sends nothing.
    NSWineskinPortData custom = catalogueGame();
    custom.setCustomPort(true);
    port = NSPortManager::managerForPortAtPath(missing);
    EXPECT_TRUE(creator.mainExeConfirmation().confirmMainExePathForPort(*port, QString(), custom, {}).isNull());
    const QStringList expected{qs("Wrapper creation -> Main EXE not found"), qs("Wrapper creation -> Other Main EXE"),
                               qs("Wrapper creation -> Other Main EXE"), qs("Wrapper creation -> Other Main EXE")};
    EXPECT_TRUE(processEventsUntil([&] { return analytics().actions().size() >= expected.size(); }));
    QStringList actions = analytics().actions();
    actions.sort();
    EXPECT_EQ(actions, expected);
    bool named = false;
    for (const auto &hit : analytics().hits())
        named = named || hit.value(qs("el")) == qs("\"C:/Games/Real/real.exe\" for \"Game\"");
    EXPECT_TRUE(named) << "the EXE as a Windows path, and the port";
}
