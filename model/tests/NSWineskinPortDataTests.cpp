#include "model/ModelServices.h"
#include "model/NSWineskinPortData.h"
#include "platform/AtomicFile.h"
#include "platform/QRXAlert.h"
#include "platform/QRXJson.h"

#include "platform/RegisteredHooks.h"
#include "tests/support/TestEnvironment.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QString kEngine = QStringLiteral("WS11WineCX64Bit19.0.1");

QVariantMap baseWsi()
{
    return {
        {QStringLiteral("WSI Version"), QStringLiteral("2.1")},
        {QStringLiteral("Engine"), kEngine},
    };
}

std::optional<NSWineskinPortData> read(const QVariantMap &wsi, const QString &path = {})
{
    return NSWineskinPortData::initWithDictionary(wsi, path, false, false);
}

// Answers every alert with `answer` and keeps what was asked.
class PortDataTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        alertResponder.emplace([this](const QRXAlertRequest &request) {
            asked.append(request);
            if (request.kind == QRXAlertRequest::Input) {
                if (inputAnswers.isEmpty())
                    return QRXAlertAnswer(ModalResponseSecondButton, {}, true);
                return QRXAlertAnswer(ModalResponseFirstButton, inputAnswers.takeFirst());
            }
            return QRXAlertAnswer(answerYes ? ModalResponseFirstButton : ModalResponseSecondButton);
        });
    }
    void setCatalogue(const QStringList &names)
    {
        QVariantList records;
        for (const QString &name : names)
            records.append(QVariantMap{{QStringLiteral("name"), name}});
        ModelServices::setDependencyRecords([records] { return records; });
    }

    QList<QRXAlertRequest> asked;
    QStringList inputAnswers;
    bool answerYes = true;
    std::optional<QRXAlert::ScopedResponder> alertResponder;
};

}

TEST_F(PortDataTest, WinetricksFromTextOrListWithoutEmptyEntries)
{
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("Winetricks"), QStringLiteral("vcrun2008\n\ncorefonts\nInstall App\n\n"));
    EXPECT_EQ(read(wsi)->winetricks(), (QStringList{QStringLiteral("vcrun2008"), QStringLiteral("corefonts"), QStringLiteral("Install App")}));
    wsi.insert(QStringLiteral("Winetricks"), QVariantList{QStringLiteral(""), QStringLiteral("d3dx9"), QStringLiteral("")});
    EXPECT_EQ(read(wsi)->winetricks(), QStringList{QStringLiteral("d3dx9")});
    wsi.remove(QStringLiteral("Winetricks"));
    EXPECT_TRUE(read(wsi)->winetricks().isEmpty());
}

TEST_F(PortDataTest, WinetricksAroundTheFirstInstallAppMarker)
{
    NSWineskinPortData port;
    port.setWinetricks({QStringLiteral("a"), QStringLiteral("Install App"), QStringLiteral("b"), QStringLiteral("Install App"), QStringLiteral("c")});
    EXPECT_EQ(port.winetricksBeforeApp(), QStringList{QStringLiteral("a")});
    EXPECT_EQ(port.winetricksAfterApp(), (QStringList{QStringLiteral("b"), QStringLiteral("Install App"), QStringLiteral("c")}));
    port.setWinetricks({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(port.winetricksBeforeApp(), port.winetricks());
    EXPECT_TRUE(port.winetricksAfterApp().isEmpty());
}

TEST_F(PortDataTest, OldDescriptionsTakeExtraFilesFromTheirOldKey)
{
    const QVariantMap file{{QStringLiteral("origin"), QStringLiteral("http://example.test/patch.exe")},
                           {QStringLiteral("destiny"), QStringLiteral("C:/Game")}};
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("WSI Version"), QStringLiteral("1.5.7"));
    wsi.insert(QStringLiteral("Extra Files"), QVariantList{file});
    wsi.insert(QStringLiteral("After Extra Files"), QVariantList{file});
    wsi.insert(QStringLiteral("Before Extra Files"), QVariantList{file, file});
    auto port = read(wsi);
    ASSERT_EQ(port->extraFilesBeforeInstaller().size(), 1);
    EXPECT_TRUE(port->extraFilesAfterInstaller().isEmpty());
    EXPECT_EQ(port->extraFilesBeforeInstaller()[0].toMap().value(QStringLiteral("destiny")), QVariant(QStringLiteral("C:/Game/patch.exe")));

    wsi.insert(QStringLiteral("WSI Version"), QStringLiteral("1.5.8"));
    port = read(wsi);
    EXPECT_EQ(port->extraFilesBeforeInstaller().size(), 2);
    EXPECT_EQ(port->extraFilesAfterInstaller().size(), 1);
}

TEST_F(PortDataTest, SwitchesReadEitherTheirKeyOrTheirLegacyKey)
{
    struct Case { QVariant legacy, named; bool expected; };
    const Case cases[] = {
        {false, true, true}, {true, false, true}, {QVariant(), QVariant(), false},
        {QStringLiteral("Yes"), QVariant(), true}, {QVariant(), QStringLiteral("no"), false},
        {0, 2, true}, {QStringLiteral("0"), QStringLiteral("9"), true},
    };
    for (const Case &c : cases) {
        QVariantMap wsi = baseWsi();
        if (c.legacy.isValid())
            wsi.insert(QStringLiteral("Button 3"), c.legacy);
        if (c.named.isValid())
            wsi.insert(QStringLiteral("Close port nicely"), c.named);
        EXPECT_EQ(read(wsi)->closePortNicely(), c.expected) << qPrintable(c.legacy.toString()) << "/" << qPrintable(c.named.toString());
    }
}

TEST_F(PortDataTest, SourceDefaultsToOtherWithItsLink)
{
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("Other Link"), QStringLiteral("https://example.test/game"));
    auto port = read(wsi);
    EXPECT_EQ(port->source(), QStringLiteral("Other"));
    EXPECT_EQ(port->sourceLink(), QStringLiteral("https://example.test/game"));
}

TEST_F(PortDataTest, ExtraFileNamesAndDestinations)
{
    struct Case { const char *origin; const char *destiny; bool autorun; const char *expected; };
    const Case cases[] = {
        {"http://example.test/get.php?id=3&file=setup.exe", "C:/Games", false, "C:/Games/setup.exe"},
        {"http://example.test/download/installer", nullptr, true, "installer.exe"},
        {"http://example.test/tool.msi", nullptr, true, "tool.msi"},
        {"http://example.test/patch.zip", "C:/Game/", false, "C:/Game/patch.zip"},
        {"http://example.test/patch.zip", "C:/Game/data/file.dat", false, "C:/Game/data/file.dat"},
        {"http://example.test/get?x=1&y=2", "C:/Game", false, "C:/Game/get"},
        {nullptr, "C:/Game", false, "C:/Game/temp.exe"},
        {nullptr, nullptr, true, "temp.exe"},
    };
    for (const Case &c : cases) {
        QVariantMap file;
        if (c.origin)
            file.insert(QStringLiteral("origin"), QString::fromLatin1(c.origin));
        if (c.destiny)
            file.insert(QStringLiteral("destiny"), QString::fromLatin1(c.destiny));
        const QString result = c.autorun ? NSWineskinPortData::fileNameForAutorunExtraFileDictionary(file)
                                         : NSWineskinPortData::destinationPathForExtraFileDictionary(file);
        EXPECT_EQ(result, QString::fromLatin1(c.expected)) << (c.origin ? c.origin : "(none)");
    }
    // A placed file without a destination has nowhere to go.
    EXPECT_TRUE(NSWineskinPortData::destinationPathForExtraFileDictionary({{QStringLiteral("origin"), QStringLiteral("http://x.test/a.exe")}}).isEmpty());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(PortDataTest, UnsafeExtraFilesAreOfferedForSkipping)
{
    const QVariantList files{
        QVariantMap{{QStringLiteral("origin"), QStringLiteral("http://x.test/SETUP.SH")}, {QStringLiteral("destiny"), QStringLiteral("C:/")}},
        QVariantMap{{QStringLiteral("origin"), QStringLiteral("http://x.test/a.exe")}, {QStringLiteral("destiny"), QStringLiteral("C:/")}},
        QVariantMap{{QStringLiteral("autorun"), true}, {QStringLiteral("filename"), QStringLiteral("run.SH")}},
        QVariantMap{{QStringLiteral("autorun"), true}, {QStringLiteral("origin"), QStringLiteral("http://x.test/disk.dmg")}},
    };
    answerYes = true;
    QVariantList kept = NSWineskinPortData::repairedExtraFiles(files);
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].toMap().value(QStringLiteral("destiny")), QVariant(QStringLiteral("C:/a.exe")));
    // The dmg autorun file became "disk.dmg.exe": not a disk image any more, so not asked.
    EXPECT_EQ(kept[1].toMap().value(QStringLiteral("filename")), QVariant(QStringLiteral("disk.dmg.exe")));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].message, QStringLiteral("That port wants to download a file called SETUP.SH, which has an extension considered "
                                               "unsafe. It may be trying to damage your computer. Do you want to skip that file?"));
    EXPECT_TRUE(asked[1].message.contains(QStringLiteral("run.SH")));

    answerYes = false;
    EXPECT_EQ(NSWineskinPortData::repairedExtraFiles(files).size(), 4);
}

TEST_F(PortDataTest, DependenciesFromTheListOrFromTheFileName)
{
    setCatalogue({QStringLiteral("Steam"), QStringLiteral("Origin"), QStringLiteral("Battle Net")});
    QVariantMap wsi = baseWsi();
    EXPECT_EQ(read(wsi, QStringLiteral("/downloads/Game (Steam).wsi"))->dependencies(), QStringList{QStringLiteral("Steam")});
    EXPECT_EQ(read(wsi, QStringLiteral("/downloads/Game battlenetbuild.wsi"))->dependencies(), QStringList{QStringLiteral("Battle Net")});
    EXPECT_TRUE(read(wsi)->dependencies().isEmpty());

    wsi.insert(QStringLiteral("Is Origin"), true);
    wsi.insert(QStringLiteral("Is Steam"), false);
    EXPECT_EQ(read(wsi, QStringLiteral("/downloads/Game (Steam).wsi"))->dependencies(), QStringList{QStringLiteral("Origin")});

    wsi.insert(QStringLiteral("Dependencies"), QStringList{QStringLiteral("Steam"), QStringLiteral("Uplay")});
    EXPECT_EQ(read(wsi)->dependencies(), (QStringList{QStringLiteral("Steam"), QStringLiteral("Uplay")}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, QStringLiteral("That file requires the installation of the \"Uplay\" dependency, which isn't available in "
                                               "the dependencies list. If you create a port with that file it may not work properly."));
}

TEST_F(PortDataTest, MainExePrefersTheNumberOverTheLegacyMark)
{
    NSWineskinPortData port;
    port.setExes({QVariantMap{{QStringLiteral("main"), QStringLiteral("X")}, {QStringLiteral("name"), QStringLiteral("Old")}},
                  QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("name"), QStringLiteral("New")}}});
    EXPECT_EQ(port.mainExeIndex(), 1);
    EXPECT_EQ(port.mainExeName(), QStringLiteral("New"));
    port.setExes({QVariantMap{{QStringLiteral("main"), 0}}, QVariantMap{{QStringLiteral("main"), QStringLiteral("X")}}});
    EXPECT_EQ(port.mainExeIndex(), 1);
    port.setExes({QVariantMap{{QStringLiteral("main"), true}, {QStringLiteral("path"), QStringLiteral("\"C:/Game/game.exe\" -w")}}});
    EXPECT_EQ(port.mainExeIndex(), 0);
    EXPECT_FALSE(port.mainExeHasInvalidPath());
    port.setMainExePath(QString());
    EXPECT_TRUE(port.mainExeHasInvalidPath());
    EXPECT_TRUE(port.hasRelativePathsInExes());
    port.setExes({});
    EXPECT_FALSE(port.mainExeIndex());
    // Without EXEs the path the user picked becomes the main EXE.
    port.setMainExePath(QString());
    EXPECT_TRUE(port.exes().isEmpty());
    port.setMainExePath(QStringLiteral("C:/x.exe"));
    EXPECT_EQ(port.mainExeIndex(), 0);
    EXPECT_FALSE(port.mainExeHasInvalidPath());
    EXPECT_EQ(port.mainExe().value(QStringLiteral("path")).toString(), QStringLiteral("C:/x.exe"));
}

TEST_F(PortDataTest, LegacyOverridesAreFolded)
{
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("ExesDLLsOverrides"), QStringList{QStringLiteral("[Software\\\\Wine\\\\AppDefaults\\\\game.exe]\n\"Version\"=\"winxp\"")});
    wsi.insert(QStringLiteral("DLLsOverrides"), QStringLiteral("\"d3d9\"=\"native\""));
    wsi.insert(QStringLiteral("Direct3DOverrides"), QStringLiteral("\"csmt\"=dword:1"));
    const QStringList overrides = read(wsi)->overrides();
    ASSERT_EQ(overrides.size(), 3);
    EXPECT_EQ(overrides[1], QStringLiteral("[Software\\\\Wine\\\\DllOverrides]\n\"d3d9\"=\"native\""));
    EXPECT_EQ(overrides[2], QStringLiteral("[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:1"));
    wsi.insert(QStringLiteral("Overrides"), QStringList{QStringLiteral("[A]")});
    EXPECT_EQ(read(wsi)->overrides(), QStringList{QStringLiteral("[A]")});
}

TEST_F(PortDataTest, AnEngineNameIsAskedForUntilOneParsesAndCataloguePortsAreRefused)
{
    QVariantMap wsi = baseWsi();
    wsi.remove(QStringLiteral("Engine"));
    EXPECT_FALSE(NSWineskinPortData::initWithDictionary(wsi, {}, true, false));
    EXPECT_TRUE(asked.isEmpty());

    inputAnswers = {QStringLiteral("WS1"), kEngine};
    auto port = read(wsi);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->engine()->engineName(), kEngine);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("No engine"));

    asked.clear();
    EXPECT_FALSE(read(wsi)); // cancelled
    EXPECT_FALSE(NSWineskinPortData::initWithDictionary(QVariantList{}, {}, false, false));
}

TEST_F(PortDataTest, Wsi2RoundTripKeepsEveryProperty)
{
    setCatalogue({QStringLiteral("Steam")});
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("DependencyID"), 42);
    wsi.insert(QStringLiteral("Creator"), QStringLiteral("Zoë"));
    wsi.insert(QStringLiteral("Creator Mail"), QStringLiteral("zoe@example.test"));
    wsi.insert(QStringLiteral("Source"), QStringLiteral("GOG"));
    wsi.insert(QStringLiteral("GOG Link"), QStringLiteral("https://gog.example/game"));
    wsi.insert(QStringLiteral("Description"), QStringLiteral("<p>A <b>great</b> game</p>"));
    wsi.insert(QStringLiteral("Trailer"), QStringLiteral("https://video.example/t"));
    wsi.insert(QStringLiteral("Creation Date"), QStringLiteral("2020-12-31"));
    wsi.insert(QStringLiteral("Genres"), QStringList{QStringLiteral("RPG")});
    wsi.insert(QStringLiteral("Engine Custom Link"), QStringLiteral("https://engines.example/e.tar.7z"));
    wsi.insert(QStringLiteral("WrapperMenu"), QVariantList{QVariantMap{{QStringLiteral("type"), QStringLiteral("App")}, {QStringLiteral("name"), QStringLiteral("Config")}, {QStringLiteral("desc"), QStringLiteral("open x")}}});
    wsi.insert(QStringLiteral("Drives"), QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("D")}, {QStringLiteral("typeName"), QStringLiteral("cdrom")}, {QStringLiteral("place"), QStringLiteral("../drive_d")}}});
    wsi.insert(QStringLiteral("Extensions"), QVariantList{QVariantMap{{QStringLiteral("app"), QStringLiteral("sav")}, {QStringLiteral("func"), QStringLiteral("C:/g.exe \"%1\"")}}});
    wsi.insert(QStringLiteral("MacDriver"), true);
    wsi.insert(QStringLiteral("Decorate"), true);
    wsi.insert(QStringLiteral("Direct3D Boost"), 1);
    wsi.insert(QStringLiteral("Winetricks"), QStringList{QStringLiteral("vcrun2008"), QStringLiteral("Install App")});
    wsi.insert(QStringLiteral("EXEs"), QVariantList{QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("name"), QStringLiteral("Game")}, {QStringLiteral("path"), QStringLiteral("\"C:/Game/game.exe\"")}}});
    wsi.insert(QStringLiteral("Before Extra Files"), QVariantList{QVariantMap{{QStringLiteral("origin"), QStringLiteral("http://x.test/a.exe")}, {QStringLiteral("destiny"), QStringLiteral("C:/a.exe")}}});
    wsi.insert(QStringLiteral("After Extra Files"), QVariantList{QVariantMap{{QStringLiteral("origin"), QStringLiteral("http://x.test/b.exe")}, {QStringLiteral("autorun"), true}, {QStringLiteral("filename"), QStringLiteral("b.exe")}}});
    wsi.insert(QStringLiteral("Original Installer Needed"), true);
    wsi.insert(QStringLiteral("Original Installer Name"), QStringLiteral("setup.exe"));
    wsi.insert(QStringLiteral("Original Installer Forces Automatic Windows"), true);
    wsi.insert(QStringLiteral("Button 1"), true);
    wsi.insert(QStringLiteral("Single CPU"), true);
    wsi.insert(QStringLiteral("Overrides"), QStringList{QStringLiteral("[Software\\\\Wine\\\\DllOverrides]\n\"d3d9\"=\"native\"")});
    wsi.insert(QStringLiteral("Dependencies"), QStringList{QStringLiteral("Steam")});

    const auto first = NSWineskinPortData::initWithDictionary(wsi, {}, true, false);
    ASSERT_TRUE(first);
    const QByteArray json = first->wsi2();
    for (char c : json)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80);
    const QVariantMap written = QRXJson::objectWithJsonData(json).valueOr(QVariant()).toMap();
    EXPECT_FALSE(written.contains(QStringLiteral("Button 1")));
    EXPECT_EQ(written.value(QStringLiteral("Emulate three buttons mouse")), QVariant(true));
    EXPECT_EQ(written.value(QStringLiteral("Creation Date")), QVariant(QStringLiteral("2020-12-31")));
    EXPECT_EQ(written.value(QStringLiteral("Port Type")), QVariant(QStringLiteral("Wineskin")));

    const auto second = NSWineskinPortData::initWithDictionary(written, {}, false, false);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->wsiVersion(), QStringLiteral("2.1"));
    EXPECT_FALSE(second->fromDatabase());
    // Apart from the reader's own flags, the second reading writes the very same text.
    NSWineskinPortData again = *second;
    again.setFromDatabase(true);
    EXPECT_EQ(again.wsi2(), json);
    EXPECT_EQ(second->dependencyID(), 42u);
    EXPECT_EQ(second->creator(), QStringLiteral("Zoë"));
    EXPECT_EQ(second->sourceLink(), QStringLiteral("https://gog.example/game"));
    EXPECT_EQ(second->portCreationDate().date(), QDate(2020, 12, 31));
    EXPECT_TRUE(second->emulateThreeButtonsMouse());
    EXPECT_TRUE(second->singleCpuMode());
    EXPECT_FALSE(second->useXQuartz());
    EXPECT_EQ(second->extraFilesAfterInstaller(), first->extraFilesAfterInstaller());
    EXPECT_EQ(second->exes(), first->exes());
    EXPECT_EQ(second->engine()->engineName(), kEngine);
}

TEST_F(PortDataTest, SecureFormReadsBackAsACatalogueDescription)
{
    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("Creator"), QStringLiteral("Zoë"));
    const auto port = read(wsi);
    const QByteArray secure = port->secureWsi2();
    ASSERT_FALSE(secure.isEmpty());
    const auto back = NSWineskinPortData::initWithSecureWsi2Data(secure, true);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->fromDatabase());
    // A scrambled file opened from disk is a file from disk.
    EXPECT_FALSE(NSWineskinPortData::initWithSecureWsi2Data(secure, false)->fromDatabase());
    EXPECT_EQ(back->creator(), QStringLiteral("Zoë"));
    EXPECT_FALSE(NSWineskinPortData::initWithSecureWsi2Data(port->wsi2(), true));
}

TEST_F(PortDataTest, WsiFilesAreReadWhateverTheirExtension)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("wsi"));
    const auto port = read(baseWsi());
    ASSERT_TRUE(AtomicFile::writeData(folder + QStringLiteral("/Game.wsi"), port->wsi2()));
    EXPECT_TRUE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/Game.wsi"), false, false));
    ASSERT_TRUE(AtomicFile::writeData(folder + QStringLiteral("/List.wsi2"), "[1,2]"));
    EXPECT_FALSE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/List.wsi2"), false, false));
    EXPECT_FALSE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/missing.wsi2"), false, false));
}

TEST_F(PortDataTest, ACustomPortTakesTheBestEngineOfTheStore)
{
    EXPECT_FALSE(NSWineskinPortData::customPortWithName(QStringLiteral("My Game")));

    const QString engines = NSWineskinEngine::enginesFolder();
    QDir().mkpath(engines);
    for (const char *name : {"WS9Wine5.0.tar.7z", "WS11WineCX64Bit19.0.1.tar.7z", "notes.txt", "WS11Wine.tar.7z"})
        ASSERT_TRUE(AtomicFile::writeData(engines + QLatin1Char('/') + QString::fromLatin1(name), "x"));
    EXPECT_EQ(NSWineskinEngine::getListOfAvailableEngines(), (QStringList{kEngine, QStringLiteral("WS9Wine5.0")}));

    const auto port = NSWineskinPortData::customPortWithName(QStringLiteral("My Game"));
    ASSERT_TRUE(port);
    EXPECT_TRUE(port->customPort());
    EXPECT_FALSE(port->fromDatabase());
    EXPECT_EQ(port->engine()->engineName(), kEngine);
    EXPECT_EQ(port->mainExeName(), QStringLiteral("My Game"));
    EXPECT_TRUE(port->mainExeHasInvalidPath());
    EXPECT_TRUE(port->originalInstallerNeeded());
    EXPECT_EQ(port->wsiVersion(), QStringLiteral("1.6.1"));
    QDir(engines).removeRecursively();
}

TEST_F(PortDataTest, ExeIconsBecomeBase64PngAndBrokenOnesGoUnderOptimisation)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    QVariantMap wsi = baseWsi();
    wsi.insert(QStringLiteral("FnToggle Default Value"), 1);
    wsi.insert(QStringLiteral("EXEs"), QVariantList{
        QVariantMap{{QStringLiteral("main"), 1}, {QStringLiteral("icon"), png}},
        QVariantMap{{QStringLiteral("icon"), QStringLiteral("not base64 png")}, {QStringLiteral("fntoggle"), 0}},
    });
    QVariantList exes = NSWineskinPortData::exesFromWSI(wsi, false);
    ASSERT_EQ(exes.size(), 2);
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(exes[0].toMap().value(QStringLiteral("icon")).toString().toLatin1())).size(), QSize(4, 4));
    EXPECT_EQ(exes[0].toMap().value(QStringLiteral("fntoggle")), QVariant(1));
    EXPECT_EQ(exes[1].toMap().value(QStringLiteral("fntoggle")), QVariant(0));
    EXPECT_TRUE(exes[1].toMap().contains(QStringLiteral("icon")));

    exes = NSWineskinPortData::exesFromWSI(wsi, true);
    EXPECT_FALSE(exes[1].toMap().contains(QStringLiteral("icon")));
    EXPECT_TRUE(exes[0].toMap().contains(QStringLiteral("icon")));
}

TEST_F(PortDataTest, AWrongKindOfValueUnderAKnownKeyIsADamagedDescription)
{
    const QList<QPair<const char *, QVariant>> damaged = {
        {"EXEs", QStringLiteral("game.exe")},
        {"EXEs", QVariantList{QStringLiteral("not a record")}},
        {"Drives", QVariantMap{}},
        {"Genres", QVariantList{1, 2}},
        {"Winetricks", 5},
        {"Winetricks", QVariantList{QVariantMap{}}},
        {"Creator", QVariantList{}},
        {"Engine", 12},
        {"MacDriver", QVariantList{true}},
        {"Before Extra Files", QStringLiteral("http://x.test/a.exe")},
        {"Overrides", QStringLiteral("[A]")},
    };
    for (const auto &[key, value] : damaged) {
        QVariantMap wsi = baseWsi();
        wsi.insert(QString::fromLatin1(key), value);
        EXPECT_FALSE(read(wsi)) << key;
    }
    EXPECT_TRUE(asked.isEmpty());

    // What the reading rules themselves allow still reads.
    QVariantMap lenient = baseWsi();
    lenient.insert(QStringLiteral("DependencyID"), QStringLiteral("12"));
    lenient.insert(QStringLiteral("Description"), 3);
    lenient.insert(QStringLiteral("Creation Date"), QStringLiteral("yesterday"));
    lenient.insert(QStringLiteral("MacDriver"), QStringLiteral("YES"));
    const auto port = read(lenient);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->dependencyID(), 0u);
    EXPECT_TRUE(port->portDescription().isNull());
    EXPECT_FALSE(port->portCreationDate().isValid());
    EXPECT_TRUE(port->useMacDriver());

    lenient.insert(QStringLiteral("DependencyID"), 1.11111e+22);
    EXPECT_EQ(read(lenient)->dependencyID(), 0u);
}
