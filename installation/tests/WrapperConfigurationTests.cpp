// The configuration of a built wrapper from its description: the order of its
// steps and the conditions between them, on wrappers whose prefix files are
// written by the test, so that no Wine runs. The operations it orders are
// recorded (and held, where a test presses Cancel) by a controller of the
// test's own; everything else is the program's.

#include "installation/tests/PortBuildingFixture.h"

#include "model/ui/QRXVideoCardsRadioMatrix.h"
#include "platform/QRXUserNotificationCenter.h"
#include "platform/QRXVideoCardManager.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestStrings.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <mutex>
#include <string>

using namespace PortBuilding;

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}


// The operations of the other pieces, recorded in place of the controller's
// own through their hooks; a test may act at each of them (on the
// configuration's thread) and answer in their place.
class OperationRecorder
{
public:
    using Hook = std::function<std::optional<QStringList>(const QString &call)>;

    // The controller must not outlive this.
    void attachTo(WrapperCreation &creation)
    {
        m_creation = &creation;
        creation.winetricks().setInstallHook([this](const QStringList &entries, NSPortManager &, const QString &,
                                                    const std::optional<QRXVideoCard> &,
                                                    const std::function<bool()> &own) {
            if (entries.isEmpty())
                return own();
            record(qs("winetricks ") + entries.join(QLatin1Char(' ')));
            return !m_creation->shouldKillPortCreation();
        });
        creation.extraFiles().setDownloadHook(
            [this](const QVariantList &extraFiles, NSPortManager &,
                   const std::function<std::optional<QStringList>()> &) {
                QStringList names;
                for (const QVariant &file : extraFiles)
                    names << file.toMap().value(qs("destiny")).toString();
                return record(qs("extras ") + names.join(QLatin1Char(' ')));
            });
        creation.installerRun().setRunHook([this](const QString &name, const QString &, NSPortManager &,
                                                  NSWineskinPortData &,
                                                  const std::function<Outcome<std::optional<QStringList>>()> &) {
            return Outcome<std::optional<QStringList>>(record(qs("installer ") + name));
        });
        creation.storeClients().setInstallHook(
            [this](const QVariantMap &dependency, NSPortManager &, const QString &, const std::optional<QRXVideoCard> &,
                   const std::function<std::optional<QStringList>()> &) {
                return record(qs("dependency ") + dependency.value(qs("name")).toString());
            });
        creation.mainExeConfirmation().setConfirmHook(
            [this](NSPortManager &, const QString &, const NSWineskinPortData &,
                   const QStringList &withPossibleAlternatives, const std::function<QString()> &own) {
                const std::optional<QStringList> answer
                    = record(qs("main exe ") + withPossibleAlternatives.join(QLatin1Char(' ')));
                if (answer && !answer->isEmpty())
                    return answer->first();
                return own();
            });
    }

    void startConfiguring(const QString &wrapper)
    {
        m_creation->session().setCreatingPort(true);
        m_creation->session().rememberCreatedWrapper(wrapper);
    }
    void stopConfiguring() { m_creation->session().setCreatingPort(false); }

    QStringList calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Called at every recorded call; its answer replaces the operation's.
    Hook hook;

private:
    std::optional<QStringList> record(const QString &call)
    {
        {
            std::lock_guard lock(m_mutex);
            m_calls.append(call);
        }
        return hook ? hook(call) : std::optional<QStringList>(QStringList());
    }

    WrapperCreation *m_creation = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

class WrapperConfigurationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        recorder.attachTo(creator);
        ASSERT_TRUE(catalogue.ready());
        systemRoot.emplace(systemWithCards({kNvidia}));
        UserDefaults::setObject(QVariantList{SystemPaths::applicationsFolder() + QLatin1Char('/')}, qs("Main Folder"));
        prepareWrapper();
        // A move that fails here fails on every try.
        creator.builder().setMoveRetryPause(std::chrono::milliseconds(0));
    }
    void TearDown() override
    {
        recorder.stopConfiguring();
        systemRoot.reset();
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
    }
    // The next installation on the same computer: a new wrapper, and nothing
    // of the last one at the destination; what the computer remembers stays.
    void startAnotherInstallation()
    {
        recorder.stopConfiguring();
        QDir(SystemPaths::applicationsFolder()).removeRecursively();
        prepareWrapper();
    }
    // A master wrapper copy being built, and where it goes.
    void prepareWrapper()
    {
        QDir().mkpath(SystemPaths::applicationsFolder());
        folder = TestEnvironment::makeScratchFolder(qs("configuration"));
        wrapper = folder + qs("/building.app");
        ASSERT_TRUE(makeMasterWrapper(wrapper, kWrapperVersion));
        // With the program the fixture's description names.
        ASSERT_TRUE(makePrefixFiles(wrapper, {qs("Game/game.exe")}));
        destination = SystemPaths::applicationsFolder() + qs("/Fixture Game.app");
    }

    static NSWineskinPortData description(const QVariantMap &extra = {})
    {
        QVariantMap dictionary = descriptionDictionary();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            dictionary.insert(it.key(), it.value());
        std::optional<NSWineskinPortData> data = NSWineskinPortData::initWithDictionary(dictionary, QString(), true, false);
        EXPECT_TRUE(data.has_value());
        return data.value_or(NSWineskinPortData());
    }
    // Configures the wrapper as the Wrapper Configure step does.
    bool configure(NSWineskinPortData &data)
    {
        recorder.startConfiguring(wrapper);
        port = NSPortManager::managerForWrapperAtPath(wrapper);
        const bool configured = offTheMainThread(
            [&] { return creator.configuration().configurePort(*port, destination, data); });
        recorder.stopConfiguring();
        return configured;
    }
    QString userRegistry() const { return readText(destination + qs("/Contents/Resources/user.reg")); }
    QVariantMap infoPlist(const QString &bundle) const
    {
        return PropertyList::readDictionaryFromFile(bundle + qs("/Contents/Info.plist")).valueOr(QVariantMap());
    }

    Catalogue catalogue;
    AlertRecorder alerts;
    OperationRecorder recorder;
    WrapperCreation creator{useNewCatalogueClient()};
    QString folder;
    QString wrapper;
    QString destination;
    std::shared_ptr<NSPortManager> port;
    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
};

}

namespace {

// A row's name as the test's: its letters and digits, the rest as "_".
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (const char c : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

}

TEST_F(WrapperConfigurationTest, TheStepsRunInTheirOrderAndTheWrapperEndsAtItsDestination)
{
    NSWineskinPortData data = description({
        {qs("Winetricks"), QStringList{qs("winxp"), qs("Install App"), qs("corefonts")}},
        {qs("Original Installer Needed"), true},
        {qs("Original Installer Name"), qs("setup.exe")},
        {qs("Before Extra Files"), QVariantList{QVariantMap{{qs("origin"), qs("http://127.0.0.1:1/a.dll")},
                                                            {qs("destiny"), qs("C:/before.dll")}}}},
        {qs("After Extra Files"), QVariantList{QVariantMap{{qs("origin"), qs("http://127.0.0.1:1/b.dll")},
                                                           {qs("destiny"), qs("C:/after.dll")}}}},
        {qs("Overrides"), QStringList{qs("[Software\\\\Wine\\\\DllOverrides]\n\"d3d9\"=\"native\"\n")}},
    });
    recorder.hook = [](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("installer ")))
            return QStringList{qs("\"C:/Game/setup-found.exe\"")};
        if (call.startsWith(qs("extras C:/after")))
            return QStringList{qs("\"C:/Game/extra-found.exe\" -x")};
        return QStringList();
    };
    EXPECT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();
    EXPECT_EQ(recorder.calls(),
              (QStringList{qs("winetricks winxp"), qs("extras C:/before.dll"), qs("installer setup.exe"),
                           qs("extras C:/after.dll"), qs("winetricks corefonts"),
                           qs("main exe \"C:/Game/setup-found.exe\" \"C:/Game/extra-found.exe\" -x")}));

    // At its destination, with nothing left where it was built.
    EXPECT_FALSE(QFileInfo::exists(wrapper));
    EXPECT_EQ(port->path(), destination);
    const QVariantMap info = infoPlist(destination);
    EXPECT_EQ(info.value(qs("Try To Use GPU Info")).toInt(), 0);
    EXPECT_EQ(info.value(qs("Program Name and Path")).toString(), qs("/Game/game.exe"));
    EXPECT_TRUE(userRegistry().contains(qs("\"d3d9\"=\"native\""))) << userRegistry().toStdString();
    // The one card's ids.
    EXPECT_TRUE(userRegistry().contains(qs("\"VideoPciDeviceID\"=dword:00001c03"))) << userRegistry().toStdString();
    EXPECT_TRUE(QFileInfo(destination + qs("/Contents/Resources/winetricks")).isFile());
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
}

namespace {

struct TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCase
{
    const char *name;
    QList<Card> cards;
    bool chooseOnInstall;
    int pick; // the radio button the user turns on; -1: no question expected
    QString deviceWritten;
};
const QList<TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCase> kTheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCases = {
    {"one card", {kNvidia}, true, -1, qs("dword:00001c03")},
    {"two cards, not asked for", {kNvidia, kIntel}, false, -1, qs("dword:00001c03")},
    {"two cards, the first kept", {kNvidia, kIntel}, true, 0, QString()},
    {"two cards, the other picked", {kNvidia, kIntel}, true, 1, QString()},
};

class TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCards
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCase>
{
};

}

TEST_P(TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCards, EachCase)
{
    const TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCase &test = GetParam();
    alerts.clear();
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(systemWithCards(test.cards));
    UserDefaults::setObject(test.chooseOnInstall ? 1 : 0, qs("Choose video card on install"));
    QStringList listed;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.message == qs("Video card") && request.alert) {
            auto *matrix = qobject_cast<QRXVideoCardsRadioMatrix *>(request.alert->accessoryView());
            if (matrix) {
                for (QAbstractButton *button : matrix->checkBoxes())
                    listed << button->text();
                matrix->selectRadioButtonAtIndex(test.pick);
            }
        }
        return QRXAlertAnswer{ModalResponseFirstButton};
    });
    NSWineskinPortData data = description();
    ASSERT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();
    QString expected = test.deviceWritten;
    if (test.pick >= 0) {
        ASSERT_EQ(alerts.requests.size(), 1) << alerts.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(alerts.requests[0].informativeText,
                  qs("Select with which video card do you want to run \"Fixture Game\"."));
        EXPECT_EQ(alerts.requests[0].buttons, (QStringList{qs("Confirm"), qs("Cancel")}));
        // Sorted by name, as the list shows them.
        QStringList names;
        for (const QRXVideoCard &card : QRXVideoCardManager::videoCardsWithKext())
            names << card.veryDescriptiveName();
        names.sort();
        EXPECT_EQ(listed, names);
        const QString picked = listed.value(test.pick);
        for (const QRXVideoCard &card : QRXVideoCardManager::videoCardsWithKext())
            if (card.veryDescriptiveName() == picked)
                expected = qs("dword:0000") + card.deviceID().mid(2);
    } else {
        EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    }
    EXPECT_TRUE(userRegistry().contains(qs("\"VideoPciDeviceID\"=") + expected)) << userRegistry().toStdString();

}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCards, ::testing::ValuesIn(kTheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCases),
                         caseName<TheVideoCardIsAskedForOnlyAmongTwoOrMoreDrivenCardsCase>);

TEST_F(WrapperConfigurationTest, CancelInTheVideoCardQuestionEndsTheInstallationUnlessTheUserGoesOn)
{
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(systemWithCards({kNvidia, kIntel}));
    UserDefaults::setObject(1, qs("Choose video card on install"));
    // Cancel, then "No" to "Are you sure", then Cancel again and "Yes".
    int cardQuestions = 0;
    int sureQuestions = 0;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.message == qs("Video card")) {
            ++cardQuestions;
            return QRXAlertAnswer{ModalResponseSecondButton};
        }
        if (request.message.contains(qs("want to cancel the wrapper creation?")))
            return QRXAlertAnswer{++sureQuestions == 1 ? ModalResponseSecondButton : ModalResponseFirstButton};
        return QRXAlertAnswer{ModalResponseFirstButton};
    });
    NSWineskinPortData data = description();
    EXPECT_FALSE(configure(data));
    EXPECT_EQ(cardQuestions, 2);
    EXPECT_EQ(sureQuestions, 2);
    EXPECT_EQ(creator.session().statusDetails(), qs("Port creation cancelled."));
    // The wrapper this installation built is gone; nothing reached the destination.
    ASSERT_TRUE(processEventsUntil([&] { return !creator.isCancelling(); }));
    EXPECT_FALSE(QFileInfo::exists(wrapper));
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(recorder.calls().isEmpty());
}

TEST_F(WrapperConfigurationTest, AVideoMemoryTypedOnceServesTheNextInstallationsWithoutACardFound)
{
    // Two installations on a computer whose video card can't be found.
    int asked = 0;
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first installation" : "second installation");
        if (!first)
            startAnotherInstallation();
        alerts.clear();
        const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(TestEnvironment::makeScratchFolder(qs("no-cards")));
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                ++asked;
            return QRXAlertAnswer{ModalResponseFirstButton, qs("1536")};
        });
        NSWineskinPortData data = description();
        ASSERT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();
        if (first) {
            ASSERT_EQ(alerts.requests.size(), 1) << alerts.messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(alerts.requests[0].title, qs("Invalid video memory size"));
            const QString message = alerts.requests[0].message;
            EXPECT_TRUE(message.contains(qs("\n\nIf you are not sure of the value, you can search your computer's video "
                                            "memory size on Google. Your video card couldn't be detected.\n\n")))
                << message.toStdString();
            EXPECT_FALSE(message.contains(qs("\"\""))) << message.toStdString();
        } else {
            EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
        }
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(userRegistry().contains(qs("\"VideoMemorySize\"=\"1536\""))) << userRegistry().toStdString();
    }
}

namespace {

struct WindowDecorationIsWrittenOnlyForAPortThatKeepsX11Case
{
    const char *name;
    bool onMac; // the engine question is a Mac's only: ports run with X11 elsewhere
    const char *engine;
    bool macDriver;
    bool decorate;
    bool refuse; // the answer to the question about the engine
    bool asked;
    bool decorationWritten;
    bool macDriverAfter;
};
const QList<WindowDecorationIsWrittenOnlyForAPortThatKeepsX11Case> kWindowDecorationIsWrittenOnlyForAPortThatKeepsX11Cases = {
    {"Mac driver kept", true, "WS11WineCX64Bit19.0.1", true, true, false, false, false, true},
    {"Mac driver refused for X11", true, "WS9Wine1.4.1", true, true, true, true, true, false},
    {"Mac driver kept against the engine's advice", true, "WS9Wine1.4.1", true, true, false, true, false, true},
    {"X11 asked for", true, "WS11WineCX64Bit19.0.1", false, false, false, false, true, false},
    {"off a Mac an engine without the Mac driver keeps X11 unasked", false, "WS9Wine1.4.1", true, true, false,
     false, true, false},
    {"off a Mac a Mac driver the engine has is kept", false, "WS11WineCX64Bit19.0.1", true, true, false, false,
     false, true},
};

class WindowDecorationIsWrittenOnlyForAPortThatKeepsX11
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<WindowDecorationIsWrittenOnlyForAPortThatKeepsX11Case>
{
};

}

TEST_P(WindowDecorationIsWrittenOnlyForAPortThatKeepsX11, EachCase)
{
    const WindowDecorationIsWrittenOnlyForAPortThatKeepsX11Case &test = GetParam();
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(test.onMac ? qs("10.13.6") : QString(), qs("17G65"));
    alerts.clear();
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.informativeText.contains(qs("its engine version is incompatible")))
            return QRXAlertAnswer{test.refuse ? ModalResponseFirstButton : ModalResponseSecondButton};
        return QRXAlertAnswer{ModalResponseFirstButton};
    });
    NSWineskinPortData data = description({{qs("Engine"), qs(test.engine)},
                                           {qs("MacDriver"), test.macDriver},
                                           {qs("Decorate"), test.decorate}});
    ASSERT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();
    EXPECT_EQ(data.useMacDriver(), test.macDriverAfter);
    bool asked = false;
    for (const QRXAlertRequest &request : alerts.requests)
        asked = asked || request.informativeText.contains(qs("should use Mac Driver"));
    EXPECT_EQ(asked, test.asked);
    const QString registry = userRegistry();
    EXPECT_EQ(registry.contains(qs("\"Decorated\"=")), test.decorationWritten) << registry.toStdString();
    if (test.decorationWritten) {
        EXPECT_TRUE(registry.contains(test.decorate ? qs("\"Decorated\"=\"Y\"") : qs("\"Decorated\"=\"N\"")));
    }

}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, WindowDecorationIsWrittenOnlyForAPortThatKeepsX11, ::testing::ValuesIn(kWindowDecorationIsWrittenOnlyForAPortThatKeepsX11Cases),
                         caseName<WindowDecorationIsWrittenOnlyForAPortThatKeepsX11Case>);

namespace {

struct WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCase
{
    const char *name;
    const char *path;
    QString recordedBeforeInstaller;
    QString recordedAfter;
};
const QList<WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCase> kWildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCases = {
    {"a fixed path", "\"C:/Game/game.exe\"", qs("/Game/game.exe"), qs("/Game/game.exe")},
    {"a wildcard path", "\"C:/Program Files/*/game.exe\"", qs("/nothing.exe"), qs("/Program Files/Studio/game.exe")},
};

class WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRun
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCase>
{
};

}

TEST_P(WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRun, EachCase)
{
    const WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCase &test = GetParam();
    QString beforeInstaller;
    recorder.hook = [&](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("installer "))) {
            beforeInstaller = infoPlist(wrapper).value(qs("Program Name and Path")).toString();
            // What the installer installs.
            EXPECT_TRUE(makePrefixFiles(wrapper, {qs("Program Files/Studio/game.exe")}));
        }
        return QStringList();
    };
    NSWineskinPortData data = description(
        {{qs("Original Installer Needed"), true},
         {qs("EXEs"), QVariantList{QVariantMap{{qs("main"), 1}, {qs("name"), qs("Fixture Game")}, {qs("path"), qs(test.path)}}}}});
    ASSERT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();
    EXPECT_EQ(beforeInstaller, test.recordedBeforeInstaller);
    EXPECT_EQ(infoPlist(destination).value(qs("Program Name and Path")).toString(), test.recordedAfter);

}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRun, ::testing::ValuesIn(kWildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCases),
                         caseName<WildcardExePathsAreWrittenOnlyOnceTheInstallerHasRunCase>);

namespace {

struct DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCase
{
    const char *name;
    QStringList dependencies;
    QStringList calls;
};
const QList<DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCase> kDependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCases = {
    {"a store client instead of the installer and extras",
     {qs("Runtime"), qs("Steam")},
     {qs("winetricks winxp"), qs("dependency Steam"), qs("dependency Runtime"), qs("winetricks corefonts"),
      qs("main exe \"C:/Steam.exe\" \"C:/Runtime.exe\"")}},
    {"a runtime with the installer and extras",
     {qs("Runtime")},
     {qs("winetricks winxp"), qs("dependency Runtime"), qs("extras C:/before.dll"), qs("installer setup.exe"),
      qs("extras "), qs("winetricks corefonts"), qs("main exe \"C:/Runtime.exe\"")}},
    {"one the catalogue doesn't list",
     {qs("Unlisted Store")},
     {qs("winetricks winxp"), qs("extras C:/before.dll"), qs("installer setup.exe"), qs("extras "),
      qs("winetricks corefonts"), qs("main exe ")}},
};

class DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtras
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCase>
{
};

}

TEST_P(DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtras, EachCase)
{
    const DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCase &test = GetParam();
    const QByteArray catalogueJson = R"([
        {"name": "Steam", "ignore-installers-and-extras": true},
        {"name": "Runtime"},
        {"name": "Origin"}
    ])";
    QDir().mkpath(QFileInfo(NSMarrowgateClient::dependencyCachePath()).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), catalogueJson));
    useNewCatalogueClient();
    catalogue.server().setReply("/catalogueServerURL/api/mgDependencies1.0.json",
                                FixtureHttpServer::Reply::text(catalogueJson));
    OperationRecorder recordingSteps;
    WrapperCreation recording{useNewCatalogueClient()};
    recordingSteps.attachTo(recording);
    recordingSteps.hook = [](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("dependency ")))
            return QStringList{qs("\"C:/%1.exe\"").arg(call.mid(11))};
        return QStringList();
    };
    alerts.clear();
    NSWineskinPortData data = description({
        {qs("Winetricks"), QStringList{qs("winxp"), qs("Install App"), qs("corefonts")}},
        {qs("Original Installer Needed"), true},
        {qs("Original Installer Name"), qs("setup.exe")},
        {qs("Before Extra Files"), QVariantList{QVariantMap{{qs("origin"), qs("http://127.0.0.1:1/a.dll")},
                                                            {qs("destiny"), qs("C:/before.dll")}}}},
    });
    data.setDependencies(test.dependencies);
    recordingSteps.startConfiguring(wrapper);
    port = NSPortManager::managerForWrapperAtPath(wrapper);
    EXPECT_TRUE(offTheMainThread([&] { return recording.configuration().configurePort(*port, destination, data); }))
        << recording.session().statusDetails().toStdString();
    recordingSteps.stopConfiguring();
    EXPECT_EQ(recordingSteps.calls(), test.calls);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();

    QFile::remove(NSMarrowgateClient::dependencyCachePath());
    useNewCatalogueClient();
}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtras, ::testing::ValuesIn(kDependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCases),
                         caseName<DependenciesGoInCatalogueOrderAndOneMayTakeThePlaceOfInstallerAndExtrasCase>);

namespace {

struct GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCase
{
    const char *name;
    const char *source;
    bool galaxy;
    bool leftOverRemoved;
};
const QList<GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCase> kGogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCases = {
    {"a GOG port without GOG Galaxy", "GOG", false, true},
    {"a GOG port with GOG Galaxy", "GOG", true, false},
    {"a port of another store", "Other", false, false},
};

class GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsks
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCase>
{
};

}

TEST_P(GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsks, EachCase)
{
    const GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCase &test = GetParam();
    const QByteArray catalogueJson = R"([{"name": "GOG Galaxy"}])";
    QDir().mkpath(QFileInfo(NSMarrowgateClient::dependencyCachePath()).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(NSMarrowgateClient::dependencyCachePath(), catalogueJson));
    creator.setCatalogueClient(useNewCatalogueClient());
    catalogue.server().setReply("/catalogueServerURL/api/mgDependencies1.0.json",
                                FixtureHttpServer::Reply::text(catalogueJson));
    const QString driveC = wrapper + qs("/Contents/Resources/drive_c");
    ASSERT_TRUE(makePrefixFiles(wrapper, {qs("ProgramData/Microsoft/config.dat"), qs("ProgramData/Shared/both.txt"),
                                          qs("users/Public/Shared/public.txt")}));
    recorder.hook = [&](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("installer "))) {
            EXPECT_TRUE(makePrefixFiles(wrapper, {qs("Program Files/GOG Galaxy/GalaxyClient.exe")}));
        }
        return QStringList();
    };
    NSWineskinPortData data = description({{qs("Source"), qs(test.source)}, {qs("Original Installer Needed"), true}});
    data.setDependencies(test.galaxy ? QStringList{qs("GOG Galaxy")} : QStringList());
    ASSERT_TRUE(configure(data)) << creator.session().statusDetails().toStdString();

    const QString placed = destination + qs("/Contents/Resources/drive_c");
    EXPECT_EQ(QFileInfo::exists(placed + qs("/Program Files/GOG Galaxy")), !test.leftOverRemoved);
    EXPECT_EQ(QFileInfo(placed + qs("/ProgramData")).isSymLink(), test.galaxy);
    if (test.galaxy) {
        EXPECT_EQ(QFileInfo(placed + qs("/ProgramData")).symLinkTarget(), placed + qs("/users/Public"));
        // Moved unless the shared folder had its own already.
        EXPECT_TRUE(QFileInfo(placed + qs("/users/Public/Microsoft/config.dat")).isFile());
        EXPECT_TRUE(QFileInfo(placed + qs("/users/Public/Shared/public.txt")).isFile());
    } else {
        EXPECT_TRUE(QFileInfo(placed + qs("/ProgramData/Microsoft/config.dat")).isFile());
    }

    QFile::remove(NSMarrowgateClient::dependencyCachePath());
    useNewCatalogueClient();
}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsks, ::testing::ValuesIn(kGogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCases),
                         caseName<GogGalaxyFoldersAreSharedOrRemovedAsTheDependencyAsksCase>);

TEST_F(WrapperConfigurationTest, AFailedMoveIsAFailureAndTheWrapperIsKeptWhereTheMessageSays)
{
    // The chosen folder went away during the installation: a file stands in its place.
    const QString chosen = folder + qs("/Chosen");
    ASSERT_TRUE(AtomicFile::writeData(chosen, "not a folder"));
    destination = chosen + qs("/Fixture Game.app");
    NSWineskinPortData data = description();
    EXPECT_FALSE(configure(data));
    const QString kept = SystemPaths::applicationsFolder() + qs("/Fixture Game.app");
    EXPECT_TRUE(creator.session().statusDetails().startsWith(qs("The wrapper couldn't be moved to \"%1\": ").arg(destination)))
        << creator.session().statusDetails().toStdString();
    EXPECT_TRUE(creator.session().statusDetails().endsWith(qs(" It was kept at \"%1\".").arg(kept)))
        << creator.session().statusDetails().toStdString();
    EXPECT_TRUE(QFileInfo(kept + qs("/Contents/MacOS/WineskinLauncher")).isFile());
    EXPECT_EQ(port->path(), kept);
    EXPECT_FALSE(QFileInfo::exists(wrapper));
}

namespace {

// Where the cancel comes: the step the configuration is in.
class CancelDuringTheConfigurationStopsItAndDeletesOnlyThisInstallationsWrapper
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<const char *>
{
};

}

TEST_P(CancelDuringTheConfigurationStopsItAndDeletesOnlyThisInstallationsWrapper, AtEachStep)
{
    const char *const point = GetParam();
    // A port another installation made stays whatever happens.
    const QString other = SystemPaths::applicationsFolder() + qs("/Other Port.app");
    ASSERT_TRUE(makeMasterWrapper(other, kWrapperVersion));
    alerts.clear();
    OperationRecorder recordingSteps;
    WrapperCreation recording{useNewCatalogueClient()};
    recordingSteps.attachTo(recording);
    std::atomic<bool> held{false};
    std::atomic<bool> released{false};
    recordingSteps.hook = [&](const QString &call) -> std::optional<QStringList> {
        if (call == qs(point)) {
            held = true;
            while (!released.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return QStringList();
    };
    NSWineskinPortData data = description({
        {qs("Winetricks"), QStringList{qs("winxp"), qs("Install App"), qs("corefonts")}},
        {qs("Original Installer Needed"), true},
        {qs("Original Installer Name"), qs("setup.exe")},
        {qs("Before Extra Files"), QVariantList{QVariantMap{{qs("origin"), qs("http://127.0.0.1:1/a.dll")},
                                                            {qs("destiny"), qs("C:/before.dll")}}}},
    });
    recordingSteps.startConfiguring(wrapper);
    port = NSPortManager::managerForWrapperAtPath(wrapper);
    std::atomic<bool> finished{false};
    bool configured = true;
    std::thread step([&] {
        configured = recording.configuration().configurePort(*port, destination, data);
        finished = true;
    });
    ASSERT_TRUE(processEventsUntil([&] { return held.load(); }, 20000));
    recording.installerWindowCancelButtonPressed(); // "Are you sure?" answered Yes
    released = true;
    ASSERT_TRUE(processEventsUntil([&] { return finished.load() && !recording.isCancelling(); }, 20000));
    step.join();
    EXPECT_FALSE(configured);
    EXPECT_EQ(recordingSteps.calls().last(), qs(point)) << recordingSteps.calls().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(recording.session().statusDetails(), qs("Port creation cancelled."));
    EXPECT_FALSE(QFileInfo::exists(wrapper));
    EXPECT_FALSE(QFileInfo::exists(destination));
    EXPECT_TRUE(QFileInfo(other + qs("/Contents/MacOS/WineskinLauncher")).isFile());
}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, CancelDuringTheConfigurationStopsItAndDeletesOnlyThisInstallationsWrapper,
                         ::testing::Values("winetricks winxp", "extras C:/before.dll", "installer setup.exe",
                                           "winetricks corefonts"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             std::string name;
                             for (const char *c = info.param; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A description that names no program: the notification and the messages
// name the port as the installation was started, after the catalogue entry.
namespace {

struct APortWhoseDescriptionNamesNoProgramCase
{
    const char *name;
    bool mainExeFound;
};
const APortWhoseDescriptionNamesNoProgramCase kAPortWhoseDescriptionNamesNoProgramCases[] = {
    {"the program is found", true}, {"the program isn't found", false}};

class APortWhoseDescriptionNamesNoProgramIsNamedAfterItsEntry
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<APortWhoseDescriptionNamesNoProgramCase>
{
};

}

TEST_P(APortWhoseDescriptionNamesNoProgramIsNamedAfterItsEntry, EachCase)
{
    const APortWhoseDescriptionNamesNoProgramCase &test = GetParam();
    QString reason;
    if (!FakeNotificationService::ensureSessionBus(&reason))
        GTEST_SKIP() << qPrintable(reason);
    FakeNotificationService service;
    ASSERT_TRUE(service.isRegistered());

    const QString program = wrapper + qs("/Contents/Resources/drive_c/Game/game.exe");
    recorder.hook = [&](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("main exe ")))
            return test.mainExeFound ? QStringList{program} : QStringList{qs("")};
        return QStringList();
    };
    creator.session().setPortName(qs("Space Ranger"));
    NSWineskinPortData data = description({{qs("EXEs"), QVariantList()}});
    ASSERT_TRUE(data.mainExeName().isEmpty());
    const qsizetype before = service.notifications().size();
    configure(data);
    const auto sent = service.notifications();
    if (test.mainExeFound) {
        ASSERT_EQ(sent.size(), before + 1) << creator.session().statusDetails().toStdString();
        EXPECT_EQ(sent.last().summary, qs("Space Ranger"));
        EXPECT_EQ(sent.last().body, qs("Installed successfully"));
    } else {
        EXPECT_EQ(sent.size(), before);
        EXPECT_TRUE(creator.session().statusDetails().contains(qs("Space Ranger main EXE couldn't be found!")))
            << creator.session().statusDetails().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, APortWhoseDescriptionNamesNoProgramIsNamedAfterItsEntry,
                         ::testing::ValuesIn(kAPortWhoseDescriptionNamesNoProgramCases),
                         caseName<APortWhoseDescriptionNamesNoProgramCase>);

namespace {

struct TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCase
{
    const char *name;
    bool mainExeFound;
    bool moveFails;
    bool notified;
};
const QList<TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCase> kTheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCases = {
    {"configured and moved", true, false, true},
    {"no main EXE", false, false, false},
    {"the move failed", true, true, false},
};

class TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestination
    : public WrapperConfigurationTest
    , public ::testing::WithParamInterface<TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCase>
{
};

}

TEST_P(TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestination, EachCase)
{
    const TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCase &test = GetParam();
    QString reason;
    if (!FakeNotificationService::ensureSessionBus(&reason))
        GTEST_SKIP() << qPrintable(reason);
    FakeNotificationService service;
    ASSERT_TRUE(service.isRegistered());



    int before = 0;
    const QString program = wrapper + qs("/Contents/Resources/drive_c/Game/game.exe");
    ASSERT_TRUE(makePrefixFiles(wrapper, {qs("Game/game.exe")}));
    recorder.hook = [&](const QString &call) -> std::optional<QStringList> {
        if (call.startsWith(qs("main exe ")))
            return test.mainExeFound ? QStringList{program} : QStringList{qs("")};
        return QStringList();
    };
    if (test.moveFails) {
        const QString chosen = folder + qs("/Chosen");
        ASSERT_TRUE(AtomicFile::writeData(chosen, "not a folder"));
        destination = chosen + qs("/Fixture Game.app");
    }
    NSWineskinPortData data = description();
    EXPECT_EQ(configure(data), !test.moveFails) << creator.session().statusDetails().toStdString();
    const auto sent = service.notifications();
    ASSERT_EQ(sent.size(), before + (test.notified ? 1 : 0));
    if (test.notified) {
        const auto &notification = sent.last();
        EXPECT_EQ(notification.summary, qs("Fixture Game"));
        EXPECT_EQ(notification.body, qs("Installed successfully"));
        EXPECT_EQ(notification.actions, (QStringList{QRXUserNotificationCenter::actionKey, qs("Play")}));
        // Its Play names where the port now is.
        QVariantMap clicked;
        struct Recorder : QRXUserNotificationCenterDelegate
        {
            QVariantMap *clicked;
            void userNotificationActionButtonClicked(const QVariantMap &userInfo) override { *clicked = userInfo; }
        } recorder;
        recorder.clicked = &clicked;
        QRXUserNotificationCenter &center = QRXUserNotificationCenter::defaultUserNotificationCenter();
        QRXUserNotificationCenterDelegate *previous = center.delegate();
        center.setDelegate(&recorder);
        service.invokeAction(notification.id, QRXUserNotificationCenter::actionKey);
        EXPECT_TRUE(processEventsUntil([&] { return !clicked.isEmpty(); }, 10000));
        center.setDelegate(previous);
        EXPECT_EQ(clicked.value(qs("path")).toString(), destination);
    }
    before = int(sent.size());

}

INSTANTIATE_TEST_SUITE_P(WrapperConfiguration, TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestination, ::testing::ValuesIn(kTheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCases),
                         caseName<TheNotificationGoesOutOnlyOnceTheWrapperIsAtItsDestinationCase>);
