// The custom-port helper's questions, answered through the alert responder,
// down to the description it hands on: the engines it offers after each
// answer, the graphics driver, the store client and its main EXE, and every
// answer that ends the chain without a description.

#include "shell/CustomPortHelper.h"

#include "installation/WrapperCreation.h"
#include "shell/AppDelegate.h"
#include "shell/PortInstallations.h"
#include "shell/MainWindow.h"

#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "platform/SystemPaths.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

namespace {

// 16-bit capable without the Mac Driver; Steam and GOG Galaxy, the Mac
// Driver; Origin and Uplay; 64-bit with Steam and the Mac Driver.
const QString k16BitEngine = qs("WS9Wine1.5.20");
const QString kSteamEngine = qs("WS9Wine2.20");
const QString kStagingEngine = qs("WS9WineStaging2.10");
const QString k64BitEngine = qs("WS11WineCX64Bit19.0.1");

const QString kName = qs("What's the name of the app that you are going to install with that custom port?");
const QString k32 = qs("Is your app a 32-bit application? This is the most common case, except in newest applications.");
const QString k64 = qs("Is your app a 64-bit application? This is usually the case in newest applications.");
const QString k16 = qs("Then is your app a 16-bit application? This is only common in very old applications.");
const QString kDriver = qs("What is more important to you? That the app looks more like a Mac application (Mac Driver) "
                           "or that it's easier to close (X11)? Mac Driver may not work with older engines.");
const QString kStore = qs("The app that you want to install requires any of those DRMs?");
const QString kDisc = qs("Does your app require a CD/DVD to work?");
const QString kDiscWarning = qs("Our ports don't have a perfect support for CD/DVD DRMs, which means that your app may not "
                                "recognize when its CD/DVD is inserted in your computer. Do you still want to continue?");
const QString kEngineQuestion = qs("Which engine do you wanna use for \"Old Game\"?");
const QString kNoEngine = qs("There are no Wine engines that can install your application at the moment.");
const QString kNoBitness = qs("Marrowgate is only compatible with applications with 16, 32 or 64 bits. If you are not "
                              "sure of which is the case of your application, check it in the application website or "
                              "in the DRM store page (if that's the case).");

// What the user answers: Yes/No by question, the driver button, the store
// option, the engine by name (empty: cancel the engine question).
struct Answers
{
    QString name = qs("Old Game");
    bool cancelName = false;
    int bitness = 32; // 0: no to every bitness
    bool useX11 = false;
    QString store = qs("No DRMs"); // null: the store question closed
    bool needsDisc = false;
    bool continueWithDisc = true;
    QString engine; // null: keep the first; "-": cancel
};

QRXAlertAnswer answer(const Answers &answers, const QRXAlertRequest &request, QStringList *offered)
{
    const auto yes = [](bool isYes) { return QRXAlertAnswer{isYes ? ModalResponseFirstButton : ModalResponseSecondButton}; };
    switch (request.kind) {
    case QRXAlertRequest::Input:
        return answers.cancelName ? QRXAlertAnswer{ModalResponseSecondButton, QString(), true}
                                  : QRXAlertAnswer{ModalResponseFirstButton, answers.name};
    case QRXAlertRequest::Boolean:
        if (request.message == k32)
            return yes(answers.bitness == 32);
        if (request.message == k64)
            return yes(answers.bitness == 64);
        if (request.message == k16)
            return yes(answers.bitness == 16);
        if (request.message == kDisc)
            return yes(answers.needsDisc);
        if (request.message == kDiscWarning)
            return yes(answers.continueWithDisc);
        return yes(false);
    case QRXAlertRequest::Options:
        return answers.store.isNull() ? QRXAlertAnswer{ModalResponseFirstButton, QString(), true}
                                      : QRXAlertAnswer{ModalResponseFirstButton, answers.store};
    case QRXAlertRequest::Modal:
        if (request.informativeText == kEngineQuestion) {
            if (answers.engine == qs("-"))
                return QRXAlertAnswer{ModalResponseSecondButton};
            auto *box = qobject_cast<QComboBox *>(request.alert->accessoryView());
            if (!box)
                return QRXAlertAnswer{ModalResponseSecondButton};
            for (int index = 0; index < box->count(); ++index)
                offered->append(box->itemText(index));
            EXPECT_FALSE(box->isEditable());
            EXPECT_EQ(box->size(), QSize(350, 24));
            EXPECT_EQ(box->currentIndex(), 0);
            if (!answers.engine.isNull())
                box->setCurrentText(answers.engine);
            return QRXAlertAnswer{ModalResponseFirstButton};
        }
        return QRXAlertAnswer{answers.useX11 ? ModalResponseFirstButton : ModalResponseSecondButton};
    case QRXAlertRequest::Message:
        break;
    }
    return QRXAlertAnswer{};
}

// The question of each alert, by the text that tells it apart.
QStringList questionsOf(const AlertRecorder &alerts)
{
    QStringList questions;
    for (const QRXAlertRequest &request : alerts.requests)
        questions << (request.kind == QRXAlertRequest::Modal ? request.informativeText : request.message);
    return questions;
}

std::string lines(const QStringList &texts)
{
    return texts.join(QLatin1Char('\n')).toStdString();
}

class CustomPortHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both graphics drivers, as on the last system that has both.
        macOsVersion.emplace(qs("10.13.6"), qs("17G65"));
        QDir().mkpath(NSWineskinEngine::enginesFolder());
        for (const QString &engine : {k16BitEngine, kSteamEngine, kStagingEngine, k64BitEngine})
            ASSERT_TRUE(AtomicFile::writeData(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engine
                                                  + qs(".tar.7z"),
                                              "archive"));
    }
    void TearDown() override
    {
        macOsVersion.reset();
        // The store outlives the test: later tests find it as they expect.
        for (const QString &engine : {k16BitEngine, kSteamEngine, kStagingEngine, k64BitEngine})
            QFile::remove(NSWineskinEngine::enginesFolder() + QLatin1Char('/') + engine + qs(".tar.7z"));
    }

    std::optional<NSWineskinPortData> run(const Answers &answers)
    {
        offered.clear();
        alerts.answerWith([this, answers](const QRXAlertRequest &request) { return answer(answers, request, &offered); });
        return offTheMainThread([catalogue = useNewCatalogueClient()] { return CustomPortHelper::portDataFromAnswers(*catalogue); });
    }

    std::optional<QRXComputerInformation::ScopedMacOsVersion> macOsVersion;
    AlertRecorder alerts;
    // The names the engine question offered, in order; empty when not asked.
    QStringList offered;
};

// The engines in the order the engine list gives them, kept to those named.
QStringList inListOrder(const QStringList &names)
{
    QStringList ordered;
    for (const QString &name : NSWineskinEngine::getListOfAvailableEngines()) {
        if (names.contains(name))
            ordered << name;
    }
    return ordered;
}

} // namespace

TEST_F(CustomPortHelperTest, EachPathOfQuestionsGivesTheDescriptionOfItsAnswers)
{
    struct Case
    {
        const char *name;
        Answers answers;
        QStringList questions;
        QStringList offered; // the engine question's names; empty when not asked
        QString engine;
        bool macDriver;
        QStringList dependencies;
        bool installerNeeded;
        QString mainExePath; // null: the blank description's own
    };
    Answers x11;
    x11.useX11 = true;
    x11.engine = kStagingEngine;
    Answers oldDiscGame;
    oldDiscGame.bitness = 16;
    oldDiscGame.useX11 = true;
    oldDiscGame.needsDisc = true;
    Answers steam;
    steam.store = qs("Steam");
    steam.engine = k64BitEngine;
    Answers origin;
    origin.store = qs("Origin");
    Answers wide;
    wide.bitness = 64;
    wide.store = qs("GOG Galaxy");
    const QList<Case> cases = {
        {"32-bit with X11: every engine stays", x11,
         {kName, k32, kDriver, kStore, kDisc, kEngineQuestion},
         inListOrder({k16BitEngine, kSteamEngine, kStagingEngine, k64BitEngine}), kStagingEngine, false, {}, true, {}},
        {"16-bit: no store question, the disc warned of, one engine left", oldDiscGame,
         {kName, k32, k64, k16, kDriver, kDisc, kDiscWarning}, {}, k16BitEngine, false, {}, true, {}},
        {"Steam with the Mac Driver: only Steam's engines, Steam's own EXE", steam,
         {kName, k32, kDriver, kStore, kEngineQuestion}, inListOrder({kSteamEngine, k64BitEngine}), k64BitEngine, true,
         {qs("Steam")}, false, qs("C:/*/Steam/steam.exe")},
        {"Origin: the one engine that runs it, no engine question", origin,
         {kName, k32, kDriver, kStore}, {}, kStagingEngine, true, {qs("Origin")}, false, {}},
        {"64-bit GOG Galaxy: the 64-bit engine can't run it", wide, {kName, k32, k64, kDriver, kStore, kNoEngine}, {},
         {}, false, {}, false, {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        alerts.clear();
        const std::optional<NSWineskinPortData> description = run(test.answers);
        EXPECT_EQ(lines(questionsOf(alerts)), lines(test.questions));
        EXPECT_EQ(lines(offered), lines(test.offered));
        for (const QRXAlertRequest &request : alerts.requests) {
            if (request.kind == QRXAlertRequest::Modal && request.informativeText == kEngineQuestion) {
                EXPECT_EQ(request.buttons, (QStringList{qs("OK"), qs("Cancel")}));
            }
        }
        if (test.engine.isEmpty()) {
            EXPECT_FALSE(description.has_value());
            continue;
        }
        ASSERT_TRUE(description.has_value());
        ASSERT_TRUE(description->engine().has_value());
        EXPECT_EQ(description->engine()->engineName(), test.engine);
        EXPECT_EQ(description->useMacDriver(), test.macDriver);
        EXPECT_EQ(description->dependencies(), test.dependencies);
        EXPECT_EQ(description->originalInstallerNeeded(), test.installerNeeded);
        EXPECT_EQ(description->originalInstallerAutomaticWindows(), test.installerNeeded);
        EXPECT_EQ(description->mainExe().value(qs("name")).toString(), qs("Old Game"));
        // The installer the user picks, outside the prefix, can be reached.
        QStringList drives;
        for (const QVariant &drive : description->drives())
            drives << drive.toMap().value(qs("name")).toString() + drive.toMap().value(qs("place")).toString();
        EXPECT_EQ(drives, (QStringList{qs("C../drive_c"), qs("Z/")}));
        if (!test.mainExePath.isNull()) {
            EXPECT_EQ(description->mainExe().value(qs("path")).toString(), test.mainExePath);
        } else {
            EXPECT_TRUE(description->mainExeHasInvalidPath());
        }
    }
}

TEST_F(CustomPortHelperTest, TheQuestionsLookAsTheUserSeesThem)
{
    Answers steam;
    steam.store = qs("Steam");
    std::optional<NSWineskinPortData> description = run(steam);
    ASSERT_TRUE(description.has_value());
    // The first engine the list offers is the one kept when the box isn't changed.
    EXPECT_EQ(description->engine()->engineName(), inListOrder({kSteamEngine, k64BitEngine}).first());
    ASSERT_GE(alerts.requests.size(), 5);
    const QRXAlertRequest &name = alerts.requests[0];
    EXPECT_EQ(name.title, qs("New Custom Port Helper"));
    EXPECT_TRUE(name.defaultValue.isEmpty());
    EXPECT_EQ(alerts.requests[1].title, qs("New Custom Port Helper"));
    EXPECT_TRUE(alerts.requests[1].highlighting);
    const QRXAlertRequest &driver = alerts.requests[2];
    EXPECT_EQ(driver.message, qs("New Custom Port Helper"));
    EXPECT_EQ(driver.informativeText, kDriver);
    EXPECT_EQ(driver.buttons, (QStringList{qs("Use X11"), qs("Use Mac Driver")}));
    const QRXAlertRequest &store = alerts.requests[3];
    EXPECT_EQ(store.title, qs("New Custom Port Helper"));
    EXPECT_EQ(store.buttons, (QStringList{qs("GOG Galaxy"), qs("Steam"), qs("Uplay"), qs("Origin"), qs("No DRMs")}));
    ASSERT_EQ(store.icons.size(), 5);
    for (int index = 0; index < 4; ++index)
        EXPECT_FALSE(store.icons[index].isNull()) << index;
    EXPECT_TRUE(store.icons[4].isNull());
    EXPECT_EQ(alerts.requests[4].message, qs("New Custom Port Helper"));

    // The disc question has No highlighted, its warning Yes.
    alerts.clear();
    Answers disc;
    disc.needsDisc = true;
    disc.continueWithDisc = false;
    EXPECT_FALSE(run(disc).has_value());
    QList<QRXAlertRequest> discQuestions;
    for (const QRXAlertRequest &request : alerts.requests) {
        if (request.message == kDisc || request.message == kDiscWarning)
            discQuestions << request;
    }
    ASSERT_EQ(discQuestions.size(), 2);
    EXPECT_FALSE(discQuestions[0].highlighting);
    EXPECT_EQ(discQuestions[1].alertType, int(AlertTypeWarning));
    EXPECT_TRUE(discQuestions[1].highlighting);
}

TEST_F(CustomPortHelperTest, AnAnswerThatEndsTheChainBuildsNothing)
{
    struct Case
    {
        const char *name;
        Answers answers;
        QString lastMessage; // null: ended without a message
        int alertType;
    };
    Answers cancelled;
    cancelled.cancelName = true;
    Answers blank;
    blank.name = qs("   ");
    Answers noBits;
    noBits.bitness = 0;
    Answers noStore;
    noStore.store = QString();
    Answers discDeclined;
    discDeclined.needsDisc = true;
    discDeclined.continueWithDisc = false;
    Answers engineCancelled;
    engineCancelled.engine = qs("-");
    Answers sixteenOnMacDriver;
    sixteenOnMacDriver.bitness = 16;
    const QList<Case> cases = {
        {"the name cancelled", cancelled, kName, -1},
        {"a blank name", blank, qs("Input a valid name for a port."), AlertTypeError},
        {"no bitness", noBits, kNoBitness, AlertTypeError},
        {"the store question closed", noStore, kStore, -1},
        {"the disc warning declined", discDeclined, kDiscWarning, -1},
        {"the engine question cancelled", engineCancelled, kEngineQuestion, -1},
        {"16-bit on the Mac Driver", sixteenOnMacDriver, kNoEngine, AlertTypeError},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        alerts.clear();
        EXPECT_FALSE(run(test.answers).has_value());
        ASSERT_FALSE(alerts.requests.isEmpty());
        EXPECT_EQ(questionsOf(alerts).last(), test.lastMessage) << lines(questionsOf(alerts));
        if (test.alertType >= 0) {
            EXPECT_EQ(alerts.requests.last().kind, QRXAlertRequest::Message);
            EXPECT_EQ(alerts.requests.last().alertType, test.alertType);
        }
    }
    // Nothing was built anywhere.
    EXPECT_TRUE(QDir(SystemPaths::applicationsFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(CustomPortHelperTest, TheGraphicsDriverIsAskedOnlyWhereBothCanBeUsed)
{
    // From 10.14 only the Mac Driver: chosen without a question.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(qs("10.15.7"), qs("19H2"));
    Answers answers;
    answers.engine = kSteamEngine;
    const std::optional<NSWineskinPortData> description = run(answers);
    ASSERT_TRUE(description.has_value());
    EXPECT_TRUE(description->useMacDriver());
    EXPECT_FALSE(questionsOf(alerts).contains(kDriver));
    // The 16-bit engine, without the Mac Driver, isn't offered.
    EXPECT_EQ(lines(offered), lines(inListOrder({kSteamEngine, kStagingEngine, k64BitEngine})));
}

TEST(CustomPortHelperMainExe, TheLastRecordOfTheDependenciesGivesTheRunPathPattern)
{
    const auto record = [](const char *name, const QVariant &path) {
        QVariantMap map{{qs("name"), qs(name)}};
        if (path.isValid())
            map.insert(qs("runnable-path"), path);
        return QVariant(map);
    };
    const QVariantList catalogue = {
        record("Steam", qs("%ProgramFiles%/Steam/steam.exe")),
        record("GOG Galaxy", qs("%ProgramFiles%/GOG Galaxy/GalaxyClient.exe")),
        record("DirectX", QVariant()),
        record("Origin", qs("C:/Origin/Origin.exe")),
    };
    struct Case
    {
        const char *name;
        QStringList dependencies;
        QString expected;
    };
    const QList<Case> cases = {
        {"none", {}, QString()},
        {"Steam", {qs("Steam")}, qs("C:/*/Steam/steam.exe")},
        {"a record without a path decides last", {qs("Steam"), qs("DirectX")}, QString()},
        {"the catalogue's order, not the description's", {qs("Origin"), qs("GOG Galaxy")}, qs("C:/Origin/Origin.exe")},
        {"a name the catalogue doesn't know", {qs("Battle.net")}, QString()},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(CustomPortHelper::mainExePathForDependencies(test.dependencies, catalogue), test.expected);
    }
}

TEST_F(CustomPortHelperTest, TheFileMenusCommandsStartTheirQuestions)
{
    AppDelegate delegate(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    QAction *helper = delegate.window()->newCustomPortWithHelperAction();
    QAction *plain = delegate.window()->newCustomPortAction();
    ASSERT_TRUE(helper && plain);
    EXPECT_EQ(helper->text(), qs("New Custom Port with Helper..."));
    EXPECT_EQ(plain->text(), qs("New Custom Port..."));

    // Cancelling the name ends the helper with nothing handed on.
    Answers cancelled;
    cancelled.cancelName = true;
    alerts.answerWith([cancelled, this](const QRXAlertRequest &request) { return answer(cancelled, request, &offered); });
    std::optional<bool> handedOn;
    delegate.installations()->setHelperRecorder([&](bool handed) { handedOn = handed; });
    helper->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return handedOn.has_value(); }));
    EXPECT_FALSE(*handedOn);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].title, qs("New Custom Port Helper"));

    // The plain command lets the installation controller ask for the name.
    alerts.clear();
    plain->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return !alerts.requests.isEmpty(); }));
    EXPECT_EQ(alerts.requests[0].title, qs("New custom port"));
    EXPECT_EQ(alerts.requests[0].message, kName);
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.installations()->creator()->session().isCreatingPort(); }));
}

// On a fresh home there is no engine and no list of engines: the plain
// command says so, where the engines would be, and which settings would give
// a list, rather than an unknown error.
TEST_F(CustomPortHelperTest, NewCustomPortWithoutAnyEngineSaysWhatWouldGiveOne)
{
    QDir(NSWineskinEngine::enginesFolder()).removeRecursively();
    for (const QString &setting :
         {ServiceSettings::kWrapperToolSiteURL, ServiceSettings::kListingMirrorURL, ServiceSettings::kCatalogueServerURL})
        UserDefaults::removeObjectForKey(setting);
    AppDelegate delegate(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    alerts.answerWith([this](const QRXAlertRequest &request) { return answer(Answers{}, request, &offered); });

    delegate.window()->newCustomPortAction()->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return alerts.requests.size() == 2; }));
    ASSERT_TRUE(processEventsUntil([&] { return !delegate.installations()->creator()->session().isCreatingPort(); }));
    ASSERT_EQ(alerts.requests.size(), 2) << lines(alerts.messages());
    EXPECT_EQ(alerts.requests[0].message, kName);
    const QString told = alerts.requests[1].message;
    EXPECT_TRUE(told.contains(qs("No engine list is available"))) << told.toStdString();
    EXPECT_TRUE(told.contains(NSWineskinEngine::enginesFolder())) << told.toStdString();
    EXPECT_TRUE(told.contains(qs("\"wrapperToolSiteURL\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(qs("\"catalogueServerURL\""))) << told.toStdString();
    EXPECT_TRUE(told.contains(SystemPaths::userDefaultsFile())) << told.toStdString();
}

// Ports run with X11 off a Mac: the helper keeps X11 without asking, from the
// File menu's command as from the questions themselves.
TEST_F(CustomPortHelperTest, OffAMacTheGraphicsDriverIsNotAskedAndX11IsKept)
{
    const QRXComputerInformation::ScopedMacOsVersion offAMac{QString()};
    AppDelegate delegate(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    Answers closed;
    closed.store = QString();
    alerts.answerWith([closed, this](const QRXAlertRequest &request) { return answer(closed, request, &offered); });
    std::optional<bool> handedOn;
    delegate.installations()->setHelperRecorder([&](bool handed) { handedOn = handed; });
    delegate.window()->newCustomPortWithHelperAction()->trigger();
    ASSERT_TRUE(processEventsUntil([&] { return handedOn.has_value(); }));
    EXPECT_FALSE(*handedOn);
    EXPECT_EQ(lines(questionsOf(alerts)), lines({kName, k32, kStore}));

    alerts.clear();
    Answers answers;
    answers.engine = kStagingEngine;
    const std::optional<NSWineskinPortData> description = run(answers);
    ASSERT_TRUE(description.has_value());
    EXPECT_FALSE(description->useMacDriver());
    EXPECT_FALSE(questionsOf(alerts).contains(kDriver));
    // The 16-bit engine, which only X11 can use, is offered too.
    EXPECT_EQ(lines(offered), lines(inListOrder({k16BitEngine, kSteamEngine, kStagingEngine, k64BitEngine})));
}
