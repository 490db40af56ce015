// The wrapper settings reader on wrapper bundles of every kind, built here
// file by file as the wrapper tool and the CrossOver-derived tools lay them out.
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/PortKind.h"
#include "model/WrapperAssociationCommand.h"
#include "model/WrapperFileNames.h"
#include "model/WrapperLauncherRun.h"
#include "model/WrapperMenuScripts.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHooks.h"
#include "platform/launcher/BatchLine.h"
#include "platform/NSImageOthers.h"

#include "tests/support/AlertRecorder.h"
#include "model/tests/WrapperFixtures.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, data)) << qPrintable(path);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A registry file as Wine writes it, around the given sections.
QByteArray registry(const char *sections)
{
    return QByteArray("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n") + sections;
}

const QString kNoCommand = QStringLiteral(" ");

// A bundle of the given kind with its Wine prefix where that kind keeps it:
// a dosdevices folder with drive C and empty registries. The Info.plist gets
// the kind's own keys and then `plist`.
struct Wrapper
{
    QString path;
    QString prefix;
};

Wrapper makeWrapper(const QString &folder, const QString &name, int kind, const QVariantMap &plist = {})
{
    Wrapper wrapper;
    wrapper.path = folder + QLatin1Char('/') + name + qs(".app");
    QVariantMap info;
    switch (kind) {
    case PortKindWineskinNew:
        info.insert(qs("CFBundleVersion"), qs("Wineskin 2.9.1"));
        break;
    case PortKindWineskin:
        info.insert(qs("CFBundleVersion"), qs("Wineskin 2.6"));
        break;
    case PortKindWineskinOld:
        info.insert(qs("CFBundleVersion"), qs("Wineskin 2.4"));
        break;
    case PortKindCXSkin:
        info.insert(qs("CXSkin Version"), qs("1.2"));
        break;
    case PortKindCXZ:
        info.insert(qs("CXZ Version"), qs("1.4"));
        break;
    default:
        break;
    }
    for (auto it = plist.cbegin(); it != plist.cend(); ++it)
        info.insert(it.key(), it.value());
    QDir().mkpath(wrapper.path + qs("/Contents/MacOS"));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper.path + qs("/Contents/Info.plist"), info));
    if (kind <= PortKindWineskinOld)
        writeFile(wrapper.path + qs("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n");
    if (kind == PortKindOldCXEx)
        writeFile(wrapper.path + qs("/Contents/MacOS/CXEx"), "#!/bin/sh\n");
    if (kind == PortKindCXEx)
        writeFile(wrapper.path + qs("/Contents/MacOS/CXExLauncher"), "#!/bin/sh\n");

    wrapper.prefix = isCXPortType(kind) ? wrapper.path + qs("/Contents/SharedSupport/CrossOverGames/support/default/")
                                        : wrapper.path + qs("/Contents/Resources/");
    QDir().mkpath(wrapper.prefix + qs("dosdevices"));
    QDir().mkpath(wrapper.prefix + qs("drive_c"));
    EXPECT_TRUE(QFile::link(qs("../drive_c"), wrapper.prefix + qs("dosdevices/c:")));
    writeFile(wrapper.prefix + qs("user.reg"), registry(""));
    writeFile(wrapper.prefix + qs("system.reg"), registry(""));
    return wrapper;
}

void setEngineName(const Wrapper &wrapper, const char *name)
{
    writeFile(wrapper.path + qs("/Contents/Frameworks/wswine.bundle/version"), QByteArray(name) + '\n');
}

std::optional<NSWineskinEngine> engine(const char *name)
{
    return NSWineskinEngine::wineskinEngineWithString(qs(name));
}

QImage filled(const QColor &colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QImage imageOfBase64(const QVariant &text)
{
    return QImage::fromData(QByteArray::fromBase64(text.toString().toLatin1()));
}

class PortDataLoaderTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(qs("reader")); }


    // This computer's video cards, as /sys/class/drm shows them.
    void useVideoCard(const char *vendor, const char *device)
    {
        const QString root = TestEnvironment::makeScratchFolder(qs("system-root"));
        const QString pci = root + qs("/sys/devices/pci0000:00/0000:01:00.0");
        writeFile(pci + qs("/vendor"), QByteArray(vendor) + '\n');
        writeFile(pci + qs("/device"), QByteArray(device) + '\n');
        QDir().mkpath(root + qs("/sys/class/drm/card0"));
        ASSERT_TRUE(QFile::link(pci, root + qs("/sys/class/drm/card0/device")));
        systemRoot.emplace(root);
    }

    QString folder;
    std::optional<QRXComputerInformation::ScopedSystemRoot> systemRoot;
};

}

TEST_F(PortDataLoaderTest, EveryKindReadsBackIntoADescription)
{
    // Each wrapper carries both kinds' keys and files; its kind decides what is read.
    const QVariantMap plist{
        {qs("CFBundleName"), qs("Game")},
        {qs("CFBundleShortVersionString"), qs("3.1")},
        {qs("Program Name and Path"), qs("/Game/game.exe")},
        {qs("Program Flags"), qs("-wineskin")},
        {qs("CXOEMCmdLine"), qs("/CX/cx.exe")},
        {qs("CXOEMCmdLineFlags"), qs("-cx")},
        {qs("CXZ Engine Requirement"), qs("CrossOver Jade")},
        {qs("CXEx Engine Requirement"), qs("CrossOver Jade")},
        {qs("Resolution"), qs("800x600x15sleep0")},
        {qs("Use RandR"), 0},
        {qs("Fullscreen"), true},
        {qs("Associations"), qs("txt")},
        {qs("Disable CPUs"), 1},
        {qs("set max files"), true},
    };
    struct Case
    {
        int kind;
        bool hasMenu;
        const char *path;
        const char *engine;
        bool wineskinSwitches;
        bool closeNicely;
    };
    const Case cases[] = {
        {PortKindWineskinNew, true, "\"C:/Game/game.exe\" -wineskin", "WS11Wine5.0", true, true},
        {PortKindWineskin, false, "\"C:/Game/game.exe\" -wineskin", "WS11Wine5.0", true, true},
        // The oldest wrappers keep the switch in their X11 preferences, which say no.
        {PortKindWineskinOld, false, "\"C:/Game/game.exe\" -wineskin", "WS11Wine5.0", true, false},
        {PortKindCXSkin, false, "\"C:/CX/cx.exe\" -cx", "WS8WineCX9.1.0", false, false},
        {PortKindCXZ, false, "\"C:/CX/cx.exe\" -cx", "WS8WineCX9.1.0", false, false},
        {PortKindOldCXEx, false, "\"C:/CX/cx.exe\" -cx", "WS8WineCX9.1.0", false, false},
        {PortKindCXEx, false, "\"C:/CX/cx.exe\" -cx", "WS8WineCX9.1.0", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const Wrapper wrapper = makeWrapper(folder, QStringLiteral("Kind%1").arg(c.kind), c.kind, plist);
        ASSERT_EQ(NSPortDataLoader::portTypeForWrapper(wrapper.path), c.kind);
        setEngineName(wrapper, "WS11Wine5.0");
        writeFile(wrapper.prefix + qs("user.reg"), registry(R"reg([Software\\Wine\\Drivers] 1700000000
"Graphics"="mac"

[Software\\Wine\\X11 Driver] 1700000000
"Decorated"="Y"
"Managed"="Y"

[Software\\Wine\\Direct3D] 1700000000
"csmt"=dword:00000001
)reg"));
        writeFile(wrapper.prefix + qs("system.reg"), registry(R"reg([Software\\Wine\\Drives] 1700000000
"d:"="hd"

[Software\\Classes\\txtfile\\shell\\open\\command] 1700000000
@="C:\\windows\\notepad.exe \"%1\""
)reg"));
        QDir().mkpath(wrapper.prefix + qs("drive_d"));
        ASSERT_TRUE(QFile::link(qs("../drive_d"), wrapper.prefix + qs("dosdevices/d:")));
        writeFile(wrapper.path + qs("/Contents/Resources/WineskinMenuScripts/AppEntry1--Go"),
                  "#!/bin/bash\nCONTENTSFOLD=\"$PWD\"\nexport WINEPREFIX=\"$CONTENTSFOLD/Resources\"\nwine go.exe");
        writeFile(wrapper.path + qs("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript"), "wineskinAppChoice=2\n");
        EXPECT_TRUE(PropertyList::writeToFile(wrapper.path + qs("/Contents/Resources/WSX11Prefs.plist"),
                                              QVariantMap{{qs("enable_fake_buttons"), true}, {qs("option_sends_alt"), 1}, {qs("no_quit_alert"), false}}));
        writeFile(wrapper.prefix + qs("winetricks.log"), "vcrun2008\ncorefonts\n");

        const auto port = NSWineskinPortData::initWithPortAtPath(wrapper.path);
        ASSERT_TRUE(port);
        EXPECT_FALSE(port->customPort());
        EXPECT_FALSE(port->fromDatabase());
        EXPECT_EQ(port->wsiVersion(), qs("2.1"));
        EXPECT_EQ(port->dependencyID(), 0u);
        EXPECT_EQ(port->source(), qs("Other"));
        EXPECT_EQ(port->portCreationDate().date(), QDate::currentDate());
        ASSERT_TRUE(port->engine());
        EXPECT_EQ(port->engine()->engineName(), qs(c.engine));
        EXPECT_EQ(port->portMenu().size(), c.hasMenu ? 1 : 0);

        // The drives, associations and registry switches come from the kind's own prefix.
        EXPECT_EQ(port->drives(), (QVariantList{
            QVariantMap{{qs("name"), qs("C")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("../drive_c")}},
            QVariantMap{{qs("name"), qs("D")}, {qs("typeName"), qs("hd")}, {qs("place"), qs("../drive_d")}},
        }));
        EXPECT_EQ(port->supportedExtensions(), (QVariantList{QVariantMap{
            {qs("app"), qs("txt")}, {qs("func"), qs("C:/windows/notepad.exe \"%1\"")}}}));
        EXPECT_TRUE(port->decorateWindows());
        // CrossOver 9.1 has neither the Mac driver nor the boost.
        EXPECT_EQ(port->useMacDriver(), c.wineskinSwitches);
        EXPECT_EQ(port->useDirect3DBoost(), c.wineskinSwitches);
        EXPECT_EQ(port->winetricks(), (QStringList{qs("vcrun2008"), qs("corefonts")}));

        ASSERT_EQ(port->exes().size(), 1);
        const QVariantMap main = port->exes().first().toMap();
        EXPECT_EQ(main.value(qs("path")), QVariant(qs(c.path)));
        EXPECT_EQ(main.value(qs("name")), QVariant(qs("Game")));
        EXPECT_EQ(main.value(qs("version")), QVariant(qs("3.1")));
        EXPECT_EQ(main.value(qs("main")), QVariant(true));
        EXPECT_EQ(port->mainExeIndex(), std::optional<qsizetype>(0));
        if (c.wineskinSwitches) {
            EXPECT_EQ(main.value(qs("colours")), QVariant(qs("16 bits")));
            EXPECT_EQ(main.value(qs("automatic")), QVariant(false));
            EXPECT_EQ(main.value(qs("fullscreen")), QVariant(true));
            EXPECT_EQ(main.value(qs("virtualdesktop")), QVariant(true));
            EXPECT_EQ(main.value(qs("resolution")), QVariant(qs("800x600")));
        } else {
            // These layouts always follow the screen.
            EXPECT_EQ(main.value(qs("colours")), QVariant(qs("24/32 bits")));
            EXPECT_EQ(main.value(qs("automatic")), QVariant(true));
            EXPECT_EQ(main.value(qs("fullscreen")), QVariant(false));
            EXPECT_EQ(main.value(qs("virtualdesktop")), QVariant(false));
            EXPECT_EQ(main.value(qs("resolution")), QVariant(qs("Current Resolution")));
        }

        // The switches: none at all for the CrossOver-derived layouts, whatever their files say.
        EXPECT_EQ(port->emulateThreeButtonsMouse(), c.wineskinSwitches);
        EXPECT_EQ(port->optionKeyWorksAsAlt(), c.wineskinSwitches);
        EXPECT_EQ(port->singleCpuMode(), c.wineskinSwitches);
        EXPECT_EQ(port->maxFiles10240(), c.wineskinSwitches);
        EXPECT_FALSE(port->useXQuartz());
        EXPECT_FALSE(port->decorateWindowWithQuartz());
        EXPECT_EQ(port->closePortNicely(), c.closeNicely);

        // What is exported reads back as the same description.
        const auto exported = NSWineskinPortData::initWithDictionary(QJsonDocument::fromJson(port->wsi2()).toVariant(), {}, false, false);
        ASSERT_TRUE(exported);
        EXPECT_EQ(exported->wsiDictionary(), port->wsiDictionary());
    }

    // Not a port, or nothing at all, gives no description.
    const QString plain = folder + qs("/Plain.app");
    QDir().mkpath(plain + qs("/Contents"));
    EXPECT_FALSE(NSWineskinPortData::initWithPortAtPath(plain));
    EXPECT_FALSE(NSWineskinPortData::initWithPortAtPath(folder + qs("/Missing.app")));
    EXPECT_FALSE(NSWineskinPortData::initWithPortAtPath(QString()));
}

TEST_F(PortDataLoaderTest, DescriptionFilesAndTheEngineQuestion)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Described"), PortKindWineskinNew);
    // The backup names the source; the catalogue data, read later, its text.
    writeFile(wrapper.path + QLatin1Char('/') + WrapperFileNames::installedDescription,
              R"({"Source":"Steam","Steam Link":"https://store.example/1","Creator":"Ann","Description":"old",
                  "Engine Custom Link":"https://engines.example/e.tar.7z","Original Installer Needed":true,
                  "Original Installer Name":"setup.exe","Before Extra Files":[{"origin":"https://files.example/a.zip"},"stray"],
                  "After Extra Files":{"not":"a list"}})");
    writeFile(wrapper.path + QLatin1Char('/') + WrapperFileNames::catalogueDescription,
              R"({"ID":12,"Description":"<p>Fresh</p>","Genres":["RPG",7],"Trailer":42,"Creator Mail":["x"]})");

    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton, {}, true}; };
    // Without an engine the user is asked once; Cancel ends the reading.
    EXPECT_FALSE(NSWineskinPortData::initWithPortAtPath(wrapper.path));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Input);
    EXPECT_EQ(alerts.requests[0].title, qs("No engine"));
    EXPECT_EQ(alerts.requests[0].message,
              qs("No valid Wineskin engine name could be found. Which is the Wineskin engine name of that port? If you cancel, the process will be aborted."));

    // An answer that is no engine name leaves the engine empty; the rest is read.
    alerts.requests.clear();
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton, qs("abc")}; };
    auto port = NSWineskinPortData::initWithPortAtPath(wrapper.path);
    ASSERT_TRUE(port);
    EXPECT_EQ(alerts.requests.size(), 1);
    EXPECT_FALSE(port->engine());
    EXPECT_EQ(port->source(), qs("Steam"));
    EXPECT_EQ(port->sourceLink(), qs("https://store.example/1"));
    EXPECT_EQ(port->creator(), qs("Ann"));
    EXPECT_EQ(port->portDescription(), qs("<p>Fresh</p>"));
    EXPECT_EQ(port->engineCustomLink(), qs("https://engines.example/e.tar.7z"));
    EXPECT_TRUE(port->originalInstallerNeeded());
    EXPECT_EQ(port->originalInstallerName(), qs("setup.exe"));
    // Values of the wrong kind are left out, not read as something else.
    EXPECT_EQ(port->portGenres(), QStringList{qs("RPG")});
    EXPECT_TRUE(port->portTrailer().isNull());
    EXPECT_TRUE(port->creatorMail().isNull());
    EXPECT_EQ(port->extraFilesBeforeInstaller(), (QVariantList{QVariantMap{{qs("origin"), qs("https://files.example/a.zip")}}}));
    EXPECT_TRUE(port->extraFilesAfterInstaller().isEmpty());

    // An engine the wrapper names is taken without a question.
    alerts.requests.clear();
    setEngineName(wrapper, "WS11WineCX64Bit19.0.1");
    port = NSWineskinPortData::initWithPortAtPath(wrapper.path);
    ASSERT_TRUE(port && port->engine());
    EXPECT_EQ(port->engine()->engineName(), qs("WS11WineCX64Bit19.0.1"));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A source that isn't a text is no source.
    writeFile(wrapper.path + QLatin1Char('/') + WrapperFileNames::installedDescription, R"({"Source":3,"Other Link":"https://o.example"})");
    port = NSWineskinPortData::initWithPortAtPath(wrapper.path);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->source(), qs("Other"));
    EXPECT_EQ(port->sourceLink(), qs("https://o.example"));
}

TEST_F(PortDataLoaderTest, MenuEntriesFromTheScripts)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Menus"), PortKindWineskinNew);
    const QString scripts = wrapper.path + qs("/Contents/Resources/WineskinMenuScripts");
    const QByteArray header = "#!/bin/bash\ncd \"$(dirname \"$0\")/../../\"\nCONTENTSFOLD=\"$PWD\"\n"
                              "export PATH=\"$CONTENTSFOLD/Frameworks/bin:$PATH\"\nexport WINEPREFIX=\"$CONTENTSFOLD/Resources\"\n";
    for (int number = 12; number >= 1; --number) {
        const QString name = number == 10 ? qs("Launch Game") : QStringLiteral("Entry %1").arg(number);
        writeFile(scripts + QStringLiteral("/AppEntry%1--%2").arg(number).arg(name), header + "\nwine entry" + QByteArray::number(number) + ".exe\n\n");
    }
    writeFile(scripts + qs("/HelpEntry2--Manual"), header + "open 'https://example.org/manual'");
    writeFile(scripts + qs("/HelpEntry1--Website"), header + "open 'https://example.org/'");
    // An older script has no WINEPREFIX line: its command is all after CONTENTSFOLD.
    writeFile(scripts + qs("/HelpEntry3--Old"), "#!/bin/bash\nCONTENTSFOLD=\"$PWD\"\nexport PATH=\"$CONTENTSFOLD/bin:$PATH\"\nwine old.exe");
    writeFile(scripts + qs("/HelpEntry4--Bare"), "#!/bin/bash\nwine bare.exe\n");
    writeFile(scripts + qs("/HelpEntry5--Latin"), header + "wine caf\xc3\xa9.exe");
    // Not entries.
    writeFile(scripts + qs("/WineskinQuitScript"), "wineskinAppChoice=1\n");
    writeFile(scripts + qs("/AppEntry--Nameless"), header + "wine x.exe");
    writeFile(scripts + qs("/ToolEntry1--Other"), header + "wine x.exe");

    const QVariantList menu = NSPortDataLoader::menubarForPortAtPath(wrapper.path, PortKindWineskinNew);
    ASSERT_EQ(menu.size(), 17);
    for (int number = 1; number <= 12; ++number) {
        const QVariantMap entry = menu[number - 1].toMap();
        EXPECT_EQ(entry.value(qs("type")), QVariant(qs("App")));
        EXPECT_EQ(entry.value(qs("name")), QVariant(number == 10 ? qs("Launch Game") : QStringLiteral("Entry %1").arg(number)));
        EXPECT_EQ(entry.value(qs("desc")), QVariant(QStringLiteral("wine entry%1.exe").arg(number)));
    }
    const auto help = [&](int index) { return menu[12 + index].toMap(); };
    EXPECT_EQ(help(0), (QVariantMap{{qs("type"), qs("Help")}, {qs("name"), qs("Website")}, {qs("desc"), qs("open 'https://example.org/'")}}));
    EXPECT_EQ(help(1).value(qs("name")), QVariant(qs("Manual")));
    EXPECT_EQ(help(2).value(qs("desc")), QVariant(qs("export PATH=\"$CONTENTSFOLD/bin:$PATH\"\nwine old.exe")));
    EXPECT_EQ(help(3).value(qs("desc")), QVariant(kNoCommand));
    // A script that isn't ASCII can't be read as the wrapper tool reads it.
    EXPECT_EQ(help(4).value(qs("desc")), QVariant(kNoCommand));

    EXPECT_EQ(NSPortDataLoader::getMenubarItemFunctionFromFile(qs("HelpEntry1--Website"), wrapper.path), qs("open 'https://example.org/'"));
    EXPECT_EQ(NSPortDataLoader::getMenubarItemFunctionFromFile(qs("AppEntry99--Gone"), wrapper.path), kNoCommand);

    // Older kinds don't run the scripts as menus, even with the folder there.
    const Wrapper older = makeWrapper(folder, qs("Older"), PortKindWineskin);
    writeFile(older.path + qs("/Contents/Resources/WineskinMenuScripts/AppEntry1--Go"), header + "wine go.exe");
    EXPECT_TRUE(NSPortDataLoader::menubarForPortAtPath(older.path, PortKindWineskin).isEmpty());
    EXPECT_TRUE(NSPortDataLoader::menubarForPortAtPath(folder + qs("/Nothing.app"), PortKindWineskinNew).isEmpty());
}

TEST_F(PortDataLoaderTest, TheWritersMenuReadsBackAndWritesTheSameScripts)
{
    const QVariantList menu{
        QVariantMap{{qs("type"), qs("App")}, {qs("name"), qs("Settings")}, {qs("desc"), qs("wine \"D:\\Game\\game.exe\" \"C:\\my settings.txt\"")}},
        QVariantMap{{qs("type"), qs("App")}, {qs("name"), qs("Stop")}, {qs("desc"), qs("wineserver -k")}},
        QVariantMap{{qs("type"), qs("Help")}, {qs("name"), qs("Site")}, {qs("desc"), qs("open \"https://example.org/a?b=1&c=2\"")}},
    };
    const QString first = folder + qs("/first");
    const QString second = folder + qs("/second");
    QDir().mkpath(first);
    QDir().mkpath(second);
    QStringList refusals;
    EXPECT_TRUE(WrapperMenuScripts::writeMenuScripts(menu, first, refusals));
    ASSERT_TRUE(refusals.isEmpty());

    // The commands come back as the scripts run them, quoted for the shell.
    const QVariantList read = WrapperMenuScripts::readMenuScripts(first);
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0].toMap().value(qs("desc")), QVariant(qs("wine 'D:\\Game\\game.exe' 'C:\\my settings.txt'")));
    EXPECT_EQ(read[1].toMap().value(qs("desc")), QVariant(qs("wineserver -k")));
    EXPECT_EQ(read[2].toMap().value(qs("desc")), QVariant(qs("open 'https://example.org/a?b=1&c=2'")));

    // Written again, they make the very same scripts.
    EXPECT_TRUE(WrapperMenuScripts::writeMenuScripts(read, second, refusals));
    EXPECT_TRUE(refusals.isEmpty());
    const QStringList names = QDir(first).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(QDir(second).entryList(QDir::Files, QDir::Name), names);
    for (const QString &name : names)
        EXPECT_EQ(readText(second + QLatin1Char('/') + name), readText(first + QLatin1Char('/') + name)) << qPrintable(name);
}

TEST_F(PortDataLoaderTest, DrivesAsTheirLinksAndTypesSayThem)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Drives"), PortKindWineskinNew);
    const QString dosdevices = wrapper.prefix + qs("dosdevices/");
    QDir().mkpath(wrapper.prefix + qs("drive_d"));
    ASSERT_TRUE(QFile::link(qs("../drive_d"), dosdevices + qs("d:")));
    ASSERT_TRUE(QFile::link(qs("/nonexistent-disc/CD"), dosdevices + qs("e:")));  // an unmounted disc
    ASSERT_TRUE(QDir().mkpath(dosdevices + qs("f:")));                           // not a link
    ASSERT_TRUE(QFile::link(folder, dosdevices + qs("G:")));                      // either case
    ASSERT_TRUE(QFile::link(qs("/"), dosdevices + qs("z:")));
    ASSERT_TRUE(QFile::link(qs("/dev/null"), dosdevices + qs("d::")));            // Wine's raw device
    writeFile(wrapper.prefix + qs("system.reg"), registry(R"reg([Software\\Wine\\Drives] 1700000000
"d:"="cdrom"
"e:"="cdrom"
"g:"=dword:00000002
)reg"));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    const QVariantList drives = NSPortDataLoader::drivesFromPort(*port, PortKindWineskinNew);
    EXPECT_EQ(drives, (QVariantList{
        QVariantMap{{qs("name"), qs("C")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("../drive_c")}},
        QVariantMap{{qs("name"), qs("D")}, {qs("typeName"), qs("cdrom")}, {qs("place"), qs("../drive_d")}},
        // A type that isn't a text is none.
        QVariantMap{{qs("name"), qs("G")}, {qs("typeName"), qs("auto")}, {qs("place"), folder}},
        QVariantMap{{qs("name"), qs("Z")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("/")}},
    }));

    // Without a prefix there are no drives.
    ASSERT_TRUE(QRXFileManager::removeItemAtPath(wrapper.path + qs("/Contents/Resources")));
    port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    EXPECT_TRUE(NSPortDataLoader::drivesFromPort(*port, PortKindWineskinNew).isEmpty());
}

TEST_F(PortDataLoaderTest, FileAssociationsReadBackSortedWithSlashes)
{
    struct Case
    {
        const char *command;
        const char *read;
    };
    const Case commands[] = {
        {"C:\\windows\\system32\\winebrowser.exe \"%1\"", "C:/windows/system32/winebrowser.exe \"%1\""},
        {"D:/Game/game.exe \"%1\"", "D:/Game/game.exe \"%1\""},
        // A backslash before a quote stays apart from the quote's escape.
        {"C:/tool.exe -t \"a\\\" \"%1\"", "C:/tool.exe -t \"a/\" \"%1\""},
        {"C:/tool.exe", "C:/tool.exe"},
    };
    for (const Case &c : commands) {
        const QString stored = WrapperAssociationCommand::registryTextForCommand(qs(c.command));
        EXPECT_EQ(WrapperAssociationCommand::commandForRegistryText(stored), qs(c.read)) << c.command;
    }

    // Written by the writer, read back sorted by extension.
    const Wrapper wrapper = makeWrapper(folder, qs("Assoc"), PortKindWineskinNew);
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    EXPECT_TRUE(NSWineskinPortDataWriter::saveExtensions(
        QVariantList{QVariantMap{{qs("app"), qs("zip")}, {qs("func"), qs("D:/Tools/unzip.exe \"%1\"")}},
                     QVariantMap{{qs("app"), qs("sav")}, {qs("func"), qs(commands[2].command)}}},
        *port));
    ASSERT_EQ(port->plistObjectForKey(qs("Associations")), QVariant(qs("zip sav htm html txt url")));
    // An extension that is listed without a command is left out.
    port->setPlistObject(qs("zip  sav htm html txt url zip nocommand"), qs("Associations"));
    const QVariantList extensions = NSPortDataLoader::supportedExtensionsFromPort(*port);
    QStringList order;
    for (const QVariant &extension : extensions)
        order.append(extension.toMap().value(qs("app")).toString());
    EXPECT_EQ(order, (QStringList{qs("htm"), qs("html"), qs("sav"), qs("txt"), qs("url"), qs("zip")}));
    EXPECT_EQ(extensions.last().toMap().value(qs("func")), QVariant(qs("D:/Tools/unzip.exe \"%1\"")));
    EXPECT_EQ(extensions[2].toMap().value(qs("func")), QVariant(qs(commands[2].read)));
    EXPECT_EQ(extensions[3].toMap().value(qs("func")), QVariant(qs(commands[0].read)));

    // "Associations" that isn't a text names none.
    port->setPlistObject(QVariantList{qs("txt")}, qs("Associations"));
    EXPECT_TRUE(NSPortDataLoader::supportedExtensionsFromPort(*port).isEmpty());
    port->setPlistObject(QVariant(), qs("Associations"));
    EXPECT_TRUE(NSPortDataLoader::supportedExtensionsFromPort(*port).isEmpty());
}

TEST_F(PortDataLoaderTest, RegistrySwitchesByEngine)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Switches"), PortKindWineskinNew);
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    struct Case
    {
        const char *userRegistry;
        const char *engine; // null for none
        bool macDriver, decorate, direct3DBoost;
    };
    const Case cases[] = {
        {"", nullptr, false, false, false},
        // Without a driver value the engine's default counts.
        {"", "WS11Wine5.0", true, false, false},
        {"", "WS8Wine1.5.24", false, false, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n", nullptr, true, false, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"x11\"\n", "WS11Wine5.0", false, false, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n", "WS8WineCXG10.0.0", false, false, false},
        {"[Software\\\\Wine\\\\X11 Driver]\n\"Decorated\"=\"N\"\n\"Managed\"=\"Y\"\n", nullptr, false, true, false},
        {"[Software\\\\Wine\\\\X11 Driver]\n\"Decorated\"=\"Y\"\n", nullptr, false, true, false},
        {"[Software\\\\Wine\\\\X11 Driver]\n\"Decorated\"=\"N\"\n\"Managed\"=\"N\"\n", nullptr, false, false, false},
        {"[Software\\\\Wine\\\\X11 Driver]\n\"Managed\"=dword:00000001\n", nullptr, false, false, false},
        // The boost by the engine's key: a dword for newer engines, a text for older ones.
        {"[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001\n", "WS11Wine5.0", true, false, true},
        {"[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000000\n", "WS11Wine5.0", true, false, false},
        {"[Software\\\\Wine\\\\Direct3D]\n\"CSMT\"=\"enabled\"\n", "WS11Wine5.0", true, false, false},
        {"[Software\\\\Wine\\\\Direct3D]\n\"CSMT\"=\"enabled\"\n", "WS9WineStaging1.8", true, false, true},
        {"[Software\\\\Wine\\\\Direct3D]\n\"CSMT\"=\"disabled\"\n", "WS9WineStaging1.8", true, false, false},
        {"[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001\n", "WS8WineCXG10.0.0", false, false, false},
        {"[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001\n", nullptr, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userRegistry);
        SCOPED_TRACE(c.engine ? c.engine : "no engine");
        writeFile(wrapper.prefix + qs("user.reg"), registry(c.userRegistry));
        const auto engineOfCase = c.engine ? engine(c.engine) : std::nullopt;
        EXPECT_EQ(NSPortDataLoader::macDriverIsEnabledAtPort(*port, engineOfCase), c.macDriver);
        EXPECT_EQ(NSPortDataLoader::decorateWindowIsEnabledAtPort(*port), c.decorate);
        EXPECT_EQ(NSPortDataLoader::direct3DBoostIsEnabledAtPort(*port, engineOfCase), c.direct3DBoost);
    }

    // What the writer writes reads back, with either kind of engine.
    for (const char *name : {"WS11Wine5.0", "WS9WineStaging1.8"}) {
        for (const bool on : {true, false}) {
            EXPECT_TRUE(NSWineskinPortDataWriter::saveMacDriver(on, *port));
            EXPECT_TRUE(NSWineskinPortDataWriter::saveDecorateWindow(on, *port));
            ASSERT_TRUE(NSWineskinPortDataWriter::saveDirect3DBoost(on, engine(name), *port));
            EXPECT_EQ(NSPortDataLoader::macDriverIsEnabledAtPort(*port, engine(name)), on) << name;
            EXPECT_EQ(NSPortDataLoader::decorateWindowIsEnabledAtPort(*port), on) << name;
            EXPECT_EQ(NSPortDataLoader::direct3DBoostIsEnabledAtPort(*port, engine(name)), on) << name;
        }
    }
}

TEST_F(PortDataLoaderTest, InstalledWinetricksFromTheLog)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Tricks"), PortKindWineskinNew);
    const QString log = wrapper.prefix + qs("winetricks.log");
    struct Case
    {
        QByteArray text;
        std::optional<QStringList> verbs;
    };
    const Case cases[] = {
        {"vcrun2008\n\ncorefonts\ncorefonts\ncorefonts\r\nd3dx9\nvcrun2008\n\n", QStringList{qs("vcrun2008"), qs("corefonts"), qs("d3dx9"), qs("vcrun2008")}},
        {"", QStringList{}},
        {"dotnet40\n", QStringList{qs("dotnet40")}},
        // Not ASCII: no list at all.
        {"vcrun2008\ncaf\xc3\xa9\n", std::nullopt},
    };
    for (const Case &c : cases) {
        writeFile(log, c.text);
        EXPECT_EQ(NSPortDataLoader::installedWinetricksListAtPort(wrapper.path), c.verbs) << c.text.constData();
    }
    ASSERT_TRUE(QFile::remove(log));
    EXPECT_EQ(NSPortDataLoader::installedWinetricksListAtPort(wrapper.path), QStringList());
    ASSERT_TRUE(QDir().mkpath(log));
    EXPECT_EQ(NSPortDataLoader::installedWinetricksListAtPort(wrapper.path), QStringList());
    EXPECT_EQ(NSPortDataLoader::installedWinetricksListAtPort(folder + qs("/Nothing.app")), QStringList());
}

TEST_F(PortDataLoaderTest, ScreenOptionsOfAnExe)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Screen"), PortKindWineskinNew);
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    struct Case
    {
        QVariant resolution, useRandR, fullscreen;
        const char *colours; // null: left unset
        bool automatic, full, virtualDesktop;
        const char *resolutionRead;
    };
    const Case cases[] = {
        {qs("800x600x15sleep0"), 0, 0, "16 bits", false, false, true, "800x600"},
        {qs("800x600x15sleep0"), 0, true, "16 bits", false, true, true, "800x600"},
        {qs("Current Resolutionx8sleep0"), 0, 1, "256 colors", false, true, true, "Current Resolution"},
        {qs("novdx24sleep0"), 0, qs("YES"), "24/32 bits", false, true, false, "Current Resolution"},
        // Automatic mode: the screen is followed, whatever else is stored.
        {qs("1024x768x15sleep0"), 1, 1, "16 bits", true, false, false, "Current Resolution"},
        {qs("novdx24sleep0"), qs("1"), 0, "24/32 bits", true, false, false, "Current Resolution"},
        // Too short to be a setting: depth 24, no desktop.
        {qs("novd"), 0, 0, "24/32 bits", false, false, false, "Current Resolution"},
        {qs("640x480x16sleep0"), 0, 0, nullptr, false, false, true, "640x480"},
        // Values of the wrong kind read as absent.
        {QVariant(800600), QVariantList{1}, QVariantMap{}, "24/32 bits", false, false, false, "Current Resolution"},
        {QVariant(), QVariant(), QVariant(), "24/32 bits", false, false, false, "Current Resolution"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resolution.toString().toStdString());
        port->setPlistObject(c.resolution, qs("Resolution"));
        port->setPlistObject(c.useRandR, qs("Use RandR"));
        port->setPlistObject(c.fullscreen, qs("Fullscreen"));
        QVariantMap exe{{qs("name"), qs("Screen")}};
        const QVariantMap read = NSPortDataLoader::dictionaryByLoadingScreenOptionsForDictionary(exe, *port, PortKindWineskinNew);
        EXPECT_EQ(read, exe);
        EXPECT_EQ(exe.value(qs("name")), QVariant(qs("Screen")));
        EXPECT_EQ(exe.value(qs("colours")), c.colours ? QVariant(qs(c.colours)) : QVariant());
        EXPECT_EQ(exe.value(qs("automatic")), QVariant(c.automatic));
        EXPECT_EQ(exe.value(qs("fullscreen")), QVariant(c.full));
        EXPECT_EQ(exe.value(qs("virtualdesktop")), QVariant(c.virtualDesktop));
        EXPECT_EQ(exe.value(qs("resolution")), QVariant(qs(c.resolutionRead)));
    }

    // What the writer stores for an EXE reads back as the EXE's options.
    const QVariantMap written{{qs("automatic"), 0}, {qs("fullscreen"), 1}, {qs("virtualdesktop"), 1},
                              {qs("resolution"), qs("1280x720")}, {qs("colours"), qs("256 colors")}};
    NSWineskinPortDataWriter::setScreenOptionsAtPort(*port, written);
    QVariantMap exe;
    NSPortDataLoader::dictionaryByLoadingScreenOptionsForDictionary(exe, *port, PortKindWineskinNew);
    EXPECT_EQ(exe, (QVariantMap{{qs("automatic"), false}, {qs("fullscreen"), true}, {qs("virtualdesktop"), true},
                                {qs("resolution"), qs("1280x720")}, {qs("colours"), qs("256 colors")}}));
}

TEST_F(PortDataLoaderTest, RunPathsByKind)
{
    struct Case
    {
        int kind;
        QVariantMap plist;
        const char *runPath;
    };
    const Case cases[] = {
        {PortKindWineskinNew, {{qs("Program Name and Path"), qs("/Program Files/Game/game.exe")}, {qs("Program Flags"), qs("-opengl")}},
         "\"C:/Program Files/Game/game.exe\" -opengl"},
        {PortKindWineskinNew, {{qs("Program Name and Path"), qs("/setup.msi")}}, "\"C:/setup.msi\" "},
        {PortKindWineskinNew, {{qs("Program Name and Path"), qs("//Games///game.exe")}}, "\"C:/Games/game.exe\" "},
        // Doubled slashes in the flags are the flags' own.
        {PortKindWineskinNew, {{qs("Program Name and Path"), qs("/game.exe")}, {qs("Program Flags"), qs("-url http://example.org//x")}},
         "\"C:/game.exe\" -url http://example.org//x"},
        {PortKindWineskinNew, {}, "\"C:/nothing.exe\" "},
        {PortKindWineskinNew, {{qs("Program Name and Path"), 12}, {qs("Program Flags"), qs("-x")}}, "\"C:/nothing.exe\" "},
        {PortKindWineskinNew, {{qs("Program Name and Path"), qs("/game.exe")}, {qs("Program Flags"), QVariantList{}}}, "\"C:/game.exe\" "},
        {PortKindCXZ, {{qs("CXOEMCmdLine"), qs("/Games/cx.exe")}, {qs("CXOEMCmdLineFlags"), qs("-cx")}, {qs("Program Flags"), qs("-wineskin")}},
         "\"C:/Games/cx.exe\" -cx"},
        {PortKindCXEx, {{qs("Program Name and Path"), qs("/game.exe")}}, "\"C:/nothing.exe\" "},
    };
    int number = 0;
    for (const Case &c : cases) {
        const Wrapper wrapper = makeWrapper(folder, QStringLiteral("Run%1").arg(++number), c.kind, c.plist);
        const auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
        EXPECT_EQ(NSPortDataLoader::pathForMainExeAtPort(*port, c.kind), qs(c.runPath)) << number;
        // A custom-EXE bundle is read by the same keys.
        const QString bundle = wrapper.path + qs("/Tool.app");
        const QString plistName = isCXPortType(c.kind) ? qs("/Contents/Info.plist") : qs("/Contents/Info.plist.cexe");
        QDir().mkpath(bundle + qs("/Contents"));
        ASSERT_TRUE(PropertyList::writeToFile(bundle + plistName, c.plist));
        const auto customExe = NSPortManager::managerForCustomExeAtPath(bundle);
        EXPECT_EQ(NSPortDataLoader::pathForCustomEXE(*customExe, wrapper.path, c.kind), qs(c.runPath)) << number;
    }
}

TEST_F(PortDataLoaderTest, AProgramOffDriveCReadsAsWhatItsBatchLauncherStarts)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Launcher"), PortKindWineskinNew,
                                        {{qs("Program Flags"), qs("-template")}});
    QDir().mkpath(wrapper.prefix + qs("drive_d"));
    ASSERT_TRUE(QFile::link(qs("../drive_d"), wrapper.prefix + qs("dosdevices/d:")));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);

    struct Case
    {
        const char *path;
        const char *read;
    };
    const Case cases[] = {
        {"\"D:/Game/game.exe\" -w", "\"D:/Game/game.exe\" -w"},
        {"\"D:/100% Game/game.exe\" -a & -b | c > d ^e (f) \"g & h\"", "\"D:/100% Game/game.exe\" -a & -b | c > d ^e (f) \"g & h\""},
        {"\"D:/Game/game.exe\"", "\"D:/Game/game.exe\" "},
    };
    for (const Case &c : cases) {
        QString message;
        EXPECT_TRUE(NSWineskinPortDataWriter::setMainExeDataAtPort(*port, {{qs("name"), qs("Game")}, {qs("path"), qs(c.path)}}, true, &message));
        ASSERT_TRUE(message.isEmpty()) << qPrintable(message);
        ASSERT_EQ(port->plistObjectForKey(qs("Program Name and Path")), QVariant(qs("/execGame.bat")));
        EXPECT_EQ(NSPortDataLoader::pathForMainExeAtPort(*port, PortKindWineskinNew), qs(c.read));
    }

    // A batch file of another form is read as the program it is.
    writeFile(wrapper.prefix + qs("drive_c/execGame.bat"), "@echo off\r\nstart game.exe\r\n");
    EXPECT_EQ(NSPortDataLoader::pathForMainExeAtPort(*port, PortKindWineskinNew), qs("\"C:/execGame.bat\" -template"));
    ASSERT_TRUE(QFile::remove(wrapper.prefix + qs("drive_c/execGame.bat")));
    EXPECT_EQ(NSPortDataLoader::pathForMainExeAtPort(*port, PortKindWineskinNew), qs("\"C:/execGame.bat\" -template"));

    // The batch line's two halves come back from it whole, and nothing else does.
    const auto line = [](const char *program, const char *flags) {
        return *WrapperLauncherRun::batchLauncherLine(qs(program), qs(flags));
    };
    EXPECT_EQ(BatchLine::programAndFlags(line("C:/a%b.exe", "x^y %PATH% \"q|r\"")),
              (std::pair{qs("C:/a%b.exe"), qs("x^y %PATH% \"q|r\"")}));
    EXPECT_EQ(BatchLine::programAndFlags(line("C:/a.exe", "") + qs("\r\n")), (std::pair{qs("C:/a.exe"), QString()}));
    EXPECT_FALSE(BatchLine::programAndFlags(qs("C:/a.exe -x")));
    EXPECT_FALSE(BatchLine::programAndFlags(qs("\"C:/a.exe\"")));
    EXPECT_FALSE(BatchLine::programAndFlags(qs("\"C:/a.exe\" -x\r\ndel C:\\*")));
}

TEST_F(PortDataLoaderTest, ExeRecordsOfTheMainAndTheCustomExes)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Exes"), PortKindWineskinNew,
                                        {{qs("CFBundleName"), qs("Exes")},
                                         {qs("CFBundleShortVersionString"), qs("")},
                                         {qs("CFBundleIconFile"), qs("Exes")},
                                         {qs("Program Name and Path"), qs("/Game/game.exe")},
                                         {qs("IsFnToggleEnabled"), true},
                                         {qs("Use RandR"), 1}});
    writeFile(wrapper.prefix + qs("user.reg"), registry(R"reg([Software\\Wine\\AppDefaults\\game.exe] 1700000000
"Version"="win7"

[Software\\Wine\\AppDefaults\\editor.exe] 1700000000
"Version"="win10"
)reg"));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    ASSERT_TRUE(port->icon().setIconWithImage(filled(Qt::red)));

    auto makeBundle = [&](const char *name, const char *plistName, const QVariantMap &plist) {
        const QString bundle = wrapper.path + QLatin1Char('/') + qs(name);
        QDir().mkpath(bundle + qs("/Contents"));
        EXPECT_TRUE(PropertyList::writeToFile(bundle + qs("/Contents/") + qs(plistName), plist));
        return bundle;
    };
    const QString editor = makeBundle("Editor.app", "Info.plist.cexe",
                                      {{qs("Program Name and Path"), qs("/Tools/editor.exe")}, {qs("Program Flags"), qs("-e")},
                                       {qs("CFBundleShortVersionString"), qs("2.5")}, {qs("CFBundleIconFile"), qs("Editor")},
                                       {qs("Resolution"), qs("640x480x8sleep0")}, {qs("Use RandR"), 0}});
    ASSERT_TRUE(NSPortManager::managerForCustomExeAtPath(editor)->icon().setIconWithImage(filled(Qt::blue)));
    // The switch as the writer stores it, a number; the main EXE's is a boolean.
    makeBundle("Another.app", "Info.plist.cexe", {{qs("Program Name and Path"), qs("/other.exe")}, {qs("IsFnToggleEnabled"), 1}});
    // Neither a bundle of an EXE nor the settings application is an EXE.
    makeBundle("Wineskin.app", "Info.plist", {{qs("CFBundleName"), qs("Wineskin")}});
    QDir().mkpath(wrapper.path + qs("/Empty.app/Contents"));
    makeBundle("NotABundle", "Info.plist.cexe", {{qs("Program Name and Path"), qs("/x.exe")}});

    const QVariantList exes = NSPortDataLoader::mainExesAtPort(*port, PortKindWineskinNew);
    ASSERT_EQ(exes.size(), 3);
    const QVariantMap main = exes[0].toMap();
    EXPECT_EQ(main.value(qs("main")), QVariant(true));
    EXPECT_EQ(main.value(qs("name")), QVariant(qs("Exes")));
    EXPECT_EQ(main.value(qs("version")), QVariant(qs("1.0")));
    EXPECT_EQ(main.value(qs("path")), QVariant(qs("\"C:/Game/game.exe\" ")));
    EXPECT_EQ(main.value(qs("compatibility")), QVariant(qs("Windows 7")));
    EXPECT_EQ(main.value(qs("fntoggle")), QVariant(true));
    EXPECT_EQ(main.value(qs("automatic")), QVariant(true));
    const QImage mainIcon = imageOfBase64(main.value(qs("icon")));
    ASSERT_FALSE(mainIcon.isNull());
    EXPECT_EQ(mainIcon.pixelColor(mainIcon.width() / 2, mainIcon.height() / 2), QColor(Qt::red));

    EXPECT_EQ(exes[1].toMap().value(qs("name")), QVariant(qs("Another")));
    EXPECT_EQ(exes[1].toMap().value(qs("compatibility")), QVariant(qs("Disabled")));
    EXPECT_EQ(exes[1].toMap().value(qs("fntoggle")), QVariant(true));
    const QVariantMap custom = exes[2].toMap();
    EXPECT_EQ(custom.value(qs("main")), QVariant(false));
    EXPECT_EQ(custom.value(qs("name")), QVariant(qs("Editor")));
    EXPECT_EQ(custom.value(qs("version")), QVariant(qs("2.5")));
    EXPECT_EQ(custom.value(qs("path")), QVariant(qs("\"C:/Tools/editor.exe\" -e")));
    // An application default outside the nine versions reads as none.
    EXPECT_EQ(custom.value(qs("compatibility")), QVariant(qs("Disabled")));
    EXPECT_EQ(custom.value(qs("fntoggle")), QVariant(false));
    EXPECT_EQ(custom.value(qs("resolution")), QVariant(qs("640x480")));
    EXPECT_EQ(custom.value(qs("colours")), QVariant(qs("256 colors")));
    const QImage customIcon = imageOfBase64(custom.value(qs("icon")));
    EXPECT_EQ(customIcon.pixelColor(customIcon.width() / 2, customIcon.height() / 2), QColor(Qt::blue));

    EXPECT_FALSE(NSPortDataLoader::customEXEAtPort(*port, qs("Empty.app"), PortKindWineskinNew));
    EXPECT_FALSE(NSPortDataLoader::customEXEAtPort(*port, qs("NotABundle"), PortKindWineskinNew));
    EXPECT_FALSE(NSPortDataLoader::customEXEAtPort(*port, qs("Gone.app"), PortKindWineskinNew));

    // Without a name of its own the wrapper is named like its bundle.
    port->setPlistObject(5, qs("CFBundleName"));
    EXPECT_EQ(NSPortDataLoader::mainEXEAtPort(*port, PortKindWineskinNew).value(qs("name")), QVariant(qs("Exes")));

    struct Compatibility
    {
        const char *runPath;
        const char *mode;
    };
    const Compatibility modes[] = {
        {"\"C:/Game/game.exe\" -x", "Windows 7"},
        {"\"C:\\Game\\game.exe\"", "Windows 7"},
        {"\"D:/Other/other.exe\"", "Disabled"},
        {"", "Disabled"},
        {"\"C:/Tools/editor.exe\"", "Disabled"},
    };
    for (const Compatibility &c : modes)
        EXPECT_EQ(NSPortDataLoader::getCompatibilityModeForFile(qs(c.runPath), *port, PortKindWineskinNew), qs(c.mode)) << c.runPath;
}

TEST_F(PortDataLoaderTest, IconsOfAWrapper)
{
    const QImage red = filled(Qt::red);
    const QImage blue = filled(Qt::blue);
    EXPECT_TRUE(NSPortDataLoader::isImage(QImage(), QImage()));
    EXPECT_FALSE(NSPortDataLoader::isImage(red, QImage()));
    EXPECT_FALSE(NSPortDataLoader::isImage(QImage(), red));
    EXPECT_TRUE(NSPortDataLoader::isImage(red, filled(Qt::red)));
    // Fitted into the same square, a smaller copy of a picture is that picture.
    EXPECT_TRUE(NSPortDataLoader::isImage(red, filled(Qt::red, 512)));
    EXPECT_FALSE(NSPortDataLoader::isImage(red, blue));

    const QImage generic = NSImageOthers::imageByFramingImageResizing(NSImageOthers::applicationGenericIcon(), true).image;
    const Wrapper wrapper = makeWrapper(folder, qs("Icons"), PortKindWineskinNew, {{qs("CFBundleIconFile"), qs("Icons.icns")}});
    // No icon file yet: the file manager's icon for an application.
    EXPECT_TRUE(NSPortDataLoader::isImage(NSPortDataLoader::getIconImageAtPort(wrapper.path), generic));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    ASSERT_TRUE(port->icon().setIconWithImage(blue));
    const QImage icon = NSPortDataLoader::getIconImageAtPort(wrapper.path);
    EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::blue));
    const QImage fromBase64 = imageOfBase64(NSPortDataLoader::getIcon64BaseAtPort(wrapper.path));
    EXPECT_TRUE(NSPortDataLoader::isImage(fromBase64, icon));

    // An icon name that leads out of the bundle names no icon.
    ASSERT_TRUE(QFile::copy(wrapper.path + qs("/Contents/Resources/Icons.icns"), folder + qs("/outside2.icns")));
    port->setPlistObject(qs("../../../outside2"), qs("CFBundleIconFile"));
    EXPECT_TRUE(port->synchronizePlist());
    EXPECT_TRUE(NSPortDataLoader::isImage(NSPortDataLoader::getIconImageAtPort(wrapper.path), generic));
    port->setPlistObject(7, qs("CFBundleIconFile"));
    EXPECT_TRUE(port->synchronizePlist());
    EXPECT_TRUE(NSPortDataLoader::isImage(NSPortDataLoader::getIconImageAtPort(wrapper.path), generic));
}

TEST_F(PortDataLoaderTest, CloseNicelyByKind)
{
    struct Case
    {
        int kind;
        const char *script; // null: no quit script
        QVariant noQuitAlert;
        bool nicely;
    };
    const Case cases[] = {
        {PortKindWineskinNew, "#!/bin/bash\nwineskinAppChoice=2\nexit 0\n", false, true},
        {PortKindWineskinNew, "#!/bin/bash\nwineskinAppChoice=1\nexit 0\n", true, false},
        {PortKindWineskinNew, "#!/bin/bash\nwineskinAppChoice=2", QVariant(), true},
        {PortKindWineskinNew, "#!/bin/bash\nwineskinAppChoice=22\n", QVariant(), false},
        {PortKindWineskinNew, "#!/bin/bash\nexit 0\n", QVariant(), false},
        {PortKindWineskinNew, nullptr, true, false},
        {PortKindWineskin, "wineskinAppChoice=2\n", false, true},
        {PortKindWineskinOld, "wineskinAppChoice=2\n", false, false},
        {PortKindWineskinOld, nullptr, true, true},
        {PortKindWineskinOld, nullptr, qs("YES"), true},
        {PortKindWineskinOld, nullptr, QVariantList{true}, false},
        {PortKindCXZ, "wineskinAppChoice=2\n", QVariant(), true},
    };
    int number = 0;
    for (const Case &c : cases) {
        const Wrapper wrapper = makeWrapper(folder, QStringLiteral("Close%1").arg(++number), c.kind);
        if (c.script)
            writeFile(wrapper.path + qs("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript"), c.script);
        QVariantMap x11;
        if (c.noQuitAlert.isValid())
            x11.insert(qs("no_quit_alert"), c.noQuitAlert);
        EXPECT_TRUE(PropertyList::writeToFile(wrapper.path + qs("/Contents/Resources/WSX11Prefs.plist"), x11));
        const auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
        EXPECT_EQ(NSPortDataLoader::isCloseNicelyEnabledAtPort(*port, c.kind), c.nicely) << number;
    }

    // The writer's choice reads back.
    const Wrapper wrapper = makeWrapper(folder, qs("Written"), PortKindWineskinNew);
    writeFile(wrapper.path + qs("/Contents/Resources/WineskinMenuScripts/WineskinQuitScript"), "wineskinAppChoice=1\n");
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    for (const bool nicely : {true, false, true}) {
        EXPECT_TRUE(NSWineskinPortDataWriter::saveCloseSafely(nicely ? 1 : 0, *port));
        EXPECT_EQ(NSPortDataLoader::isCloseNicelyEnabledAtPort(*port, PortKindWineskinNew), nicely);
    }
}

TEST_F(PortDataLoaderTest, OverridesWithoutThisComputersVideoCard)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Overrides"), PortKindWineskinNew);
    const char *userRegistry = R"reg([Software\\Wine\\AppDefaults\\game.exe\\DllOverrides] 1700000000
#time=1d0000000000000
"d3d9"="native"

[Software\\Wine\\AppDefaults\\empty.exe\\DllOverrides] 1700000000

[Software\\Wine\\DllOverrides] 1700000000
"xinput1_3"="native,builtin"

[Software\\Wine\\AppDefaults\\tool.exe\\DllOverrides] 1700000000
"d3dx9_43"="native"

[Software\\Wine\\Direct3D] 1700000000
"csmt"=dword:00000001
"VideoMemorySize"="2048"
"VideoPciDeviceID"=dword:00001c03
"VideoPciVendorID"=dword:000010de
)reg";
    writeFile(wrapper.prefix + qs("user.reg"), registry(userRegistry));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    AlertRecorder alerts;

    // Kept whole when nothing is to be removed.
    QStringList overrides = NSPortDataLoader::mainOverridesAtPort(*port, false);
    ASSERT_EQ(overrides.size(), 5);
    EXPECT_EQ(overrides[0], qs("[Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides] 1700000000\n#time=1d0000000000000\n\"d3d9\"=\"native\""));
    EXPECT_EQ(overrides[1], qs("[Software\\\\Wine\\\\AppDefaults\\\\tool.exe\\\\DllOverrides] 1700000000\n\"d3dx9_43\"=\"native\""));
    EXPECT_EQ(overrides[2], qs("[Software\\\\Wine\\\\DllOverrides]\n\"xinput1_3\"=\"native,builtin\""));
    EXPECT_EQ(overrides[3], qs("[Software\\\\Wine\\\\Opengl]\n"));
    EXPECT_TRUE(overrides[4].contains(qs("\"VideoMemorySize\"=\"2048\"")));
    EXPECT_TRUE(overrides[4].contains(qs("\"VideoPciDeviceID\"=dword:00001c03")));
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Ids of this computer's card were written for it: they go without a question.
    useVideoCard("0x10de", "0x1c03");
    overrides = NSPortDataLoader::mainOverridesAtPort(*port, true);
    EXPECT_EQ(overrides.last(), qs("[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001")) << qPrintable(overrides.last());
    EXPECT_TRUE(alerts.requests.isEmpty());

    // Another card's ids are the user's to keep or remove.
    useVideoCard("0x1002", "0x67df");
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; };
    overrides = NSPortDataLoader::mainOverridesAtPort(*port, true);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Modal);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeWarning);
    EXPECT_EQ(alerts.requests[0].message, qs("Video card IDs"));
    EXPECT_EQ(alerts.requests[0].informativeText,
              qs("That port contains the device and vendor IDs of a video card which doesn't match with yours. If they aren't needed to make that port work, you should remove them before exporting to avoid bugs when installing it in other computers."));
    EXPECT_EQ(alerts.requests[0].buttons, (QStringList{qs("Remove IDs"), qs("Keep IDs")}));
    EXPECT_EQ(overrides.last(), qs("[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001\n\"VideoPciDeviceID\"=dword:00001c03\n\"VideoPciVendorID\"=dword:000010de"));
    alerts.rule = {};
    overrides = NSPortDataLoader::mainOverridesAtPort(*port, true);
    EXPECT_EQ(overrides.last(), qs("[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001"));

    // The question is only for ids; the file itself is never changed.
    alerts.requests.clear();
    EXPECT_FALSE(NSPortDataLoader::shouldRemoveVideoCardDetailsFromDirect3dOverride(qs("\"csmt\"=dword:00000001")));
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_EQ(readText(wrapper.prefix + qs("user.reg")), QString::fromLatin1(registry(userRegistry)));

    // What the writer puts back from them replaces the same sections.
    const Wrapper copy = makeWrapper(folder, qs("Copy"), PortKindWineskinNew);
    auto copyPort = NSPortManager::managerForWrapperAtPath(copy.path);
    ASSERT_TRUE(NSWineskinPortDataWriter::saveUserOverrides(QVariantList(overrides.cbegin(), overrides.cend()), *copyPort));
    EXPECT_EQ(NSPortDataLoader::mainOverridesAtPort(*copyPort, true), overrides);

    // A wrapper without a prefix has none.
    ASSERT_TRUE(QRXFileManager::removeItemAtPath(wrapper.path + qs("/Contents/Resources")));
    port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    EXPECT_TRUE(NSPortDataLoader::mainOverridesAtPort(*port, true).isEmpty());
}

TEST_F(PortDataLoaderTest, InstalledDependencies)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Stores"), PortKindWineskinNew, {{qs("CFBundleName"), qs("Stores")}});
    setEngineName(wrapper, "WS11Wine64Bit5.0");
    writeFile(wrapper.prefix + qs("system.reg"), registry(R"reg([Software\\Microsoft\\Windows\\CurrentVersion] 1700000000
"ProgramFilesDir"="C:\\Program Files"
"ProgramFilesDir (x86)"="C:\\Program Files (x86)"
)reg"));
    writeFile(wrapper.prefix + qs("drive_c/Program Files (x86)/Steam/Steam.exe"), "MZ");
    writeFile(wrapper.prefix + qs("drive_c/Program Files/Origin/Origin.exe"), "MZ");
    writeFile(wrapper.prefix + qs("drive_c/GOG Games/Galaxy 2.0/GalaxyClient.exe"), "MZ");
    writeFile(wrapper.prefix + qs("drive_c/Ubisoft/upc.exe"), "MZ");
    const auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);

    struct Case
    {
        const char *pattern;
        bool installed;
    };
    const Case cases[] = {
        {"%ProgramFiles%/Steam/Steam.exe", true},   // in the 32-bit folder
        {"%ProgramFiles%/Origin/Origin.exe", true}, // in the 64-bit one
        {"%ProgramFiles%/Battle.net/Battle.net.exe", false},
        {"C:/GOG Games/*/GalaxyClient.exe", true},
        {"C:\\Ubisoft\\UPC.EXE", true},
        {"C:/Ubisoft/missing.exe", false},
        {"D:/Ubisoft/upc.exe", false},
        {"upc.exe", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSPortDataLoader::isDRMInstalledAtPath(qs(c.pattern), *port), c.installed) << c.pattern;

    useDependencyCatalogue(R"([{"name":"Steam","runnable-path":"%ProgramFiles%/Steam/Steam.exe"},
                               {"name":"Battle.net","runnable-path":"%ProgramFiles%/Battle.net/Battle.net.exe"},
                               {"name":"GOG Galaxy","runnable-path":"C:/GOG Games/*/GalaxyClient.exe"},
                               {"name":"No Path"},
                               {"name":"Origin","runnable-path":["%ProgramFiles%/Origin/Origin.exe"]}])");
    const auto described = NSWineskinPortData::initWithPortAtPath(wrapper.path);
    ASSERT_TRUE(described);
    EXPECT_EQ(described->dependencies(), (QStringList{qs("Steam"), qs("GOG Galaxy")}));
}

TEST_F(PortDataLoaderTest, WindowsVersionOfAPrefix)
{
    struct Case
    {
        const char *systemRegistry;
        const char *version; // null: none
    };
    const Case cases[] = {
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"10.0\"\n", "win10"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"6.1\"\n", "win7"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"6.1\"\n\n"
         "[System\\\\CurrentControlSet\\\\Control\\\\ProductOptions]\n\"ProductType\"=\"ServerNT\"\n", "win2k8"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"5.1\"\n", "winxp"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"5.2\"\n", "win2k3"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"4.0\"\n", "nt40"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"6.3\"\n", "win81"},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=\"11.0\"\n", "11.0"},
        {"[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]\n\"VersionNumber\"=\"4.10.2222\"\n", "win98"},
        {"[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]\n\"VersionNumber\"=\"4.0.950\"\n", "win95"},
        {"[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion]\n\"VersionNumber\"=\"4.90.3000\"\n", nullptr},
        {"[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion]\n\"CurrentVersion\"=dword:00000006\n", "win31"},
        {"", "win31"},
    };
    const Wrapper wrapper = makeWrapper(folder, qs("Windows"), PortKindWineskinNew);
    for (const Case &c : cases) {
        writeFile(wrapper.prefix + qs("system.reg"), registry(c.systemRegistry));
        const auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
        EXPECT_EQ(NSPortDataLoader::windowsVersionFromPort(*port), c.version ? qs(c.version) : QString()) << c.systemRegistry;
    }
    // Without a prefix there is no Windows to tell of.
    ASSERT_TRUE(QRXFileManager::removeItemAtPath(wrapper.path + qs("/Contents/Resources")));
    EXPECT_TRUE(NSPortDataLoader::windowsVersionFromPort(*NSPortManager::managerForWrapperAtPath(wrapper.path)).isNull());
}
