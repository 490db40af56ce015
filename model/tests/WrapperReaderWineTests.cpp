// The settings reader on wrappers whose prefixes Wine made and rewrote: the
// Windows version Wine's own tools set, and a description written into a
// wrapper by the settings writer, read back and compared field by field.
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/PortKind.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"

#include "model/tests/WrapperFixtures.h"
#include "platform/RegisteredHooks.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QString kWinPrograms = QStringLiteral(MG_WINPROGRAMS_DIR);

QImage iconOf(const QVariantMap &exe)
{
    return QImage::fromData(QByteArray::fromBase64(exe.value(qs("icon")).toString().toLatin1()));
}

QColor centreOf(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool runWine(const QString &wrapper, const QStringList &arguments)
{
    return WineFixture::runInPrefix(wrapper + qs("/Contents/Resources"), arguments);
}

// Everything the settings writer and the configuration write into a wrapper,
// then the copy of the description the library keeps beside them.
void writeDescription(const NSWineskinPortData &description, const QString &wrapper)
{
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    QString message;
    EXPECT_TRUE(NSWineskinPortDataWriter::saveCloseSafely(description.closePortNicely() ? 1 : 0, *port));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveMacDriver(description.useMacDriver(), *port));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveDirect3DBoost(description.useDirect3DBoost(), description.engine(), *port));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveDecorateWindow(description.decorateWindows(), *port));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveWineskinWrapperMenuForPort(description, *port, &message));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveDrives(description.drives(), *port, &message));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveExtensions(description.supportedExtensions(), *port, &message));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveEXEs(description.exes(), *port, true, &message));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveUserOverrides(QVariantList(description.overrides().cbegin(), description.overrides().cend()), *port));
    EXPECT_TRUE(message.isEmpty()) << qPrintable(message);

    // The switches the configuration step sets, by their keys.
    port = NSPortManager::managerForPortAtPath(wrapper);
    port->setPlistObject(description.singleCpuMode(), qs("Disable CPUs"));
    port->setPlistObject(description.decorateWindowWithQuartz(), qs("force wrapper quartz-wm"));
    port->setPlistObject(description.useXQuartz(), qs("Use XQuartz"));
    port->setPlistObject(description.maxFiles10240(), qs("set max files"));
    EXPECT_TRUE(port->synchronizePlist());
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Resources/WSX11Prefs.plist"),
                                          QVariantMap{{qs("enable_fake_buttons"), description.emulateThreeButtonsMouse()},
                                                      {qs("option_sends_alt"), description.optionKeyWorksAsAlt()}}));
    EXPECT_TRUE(AtomicFile::writeData(wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription, description.wsi2()));
}

QVariantMap withoutIcon(QVariantMap exe)
{
    exe.remove(qs("icon"));
    return exe;
}

class ReaderWineTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << qPrintable(reason);
        folder = TestEnvironment::makeScratchFolder(qs("reader-wine"));
    }

    QString folder;
};

}

TEST_F(ReaderWineTest, WindowsVersionsAsWineSetsThem)
{
    const QString wrapper = makeWineskinWrapper(folder, qs("Versions"));
    ASSERT_FALSE(wrapper.isEmpty());
    struct Case
    {
        const char *winecfg;
        const char *code;
    };
    const Case cases[] = {{"win2008r2", "win2k8"}, {"win81", "win81"}, {"winxp64", "win2k3"}, {"win10", "win10"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(runWine(wrapper, {qs("winecfg"), qs("-v"), qs(c.winecfg)})) << c.winecfg;
        EXPECT_EQ(NSPortDataLoader::windowsVersionFromPort(*NSPortManager::managerForPortAtPath(wrapper)), qs(c.code)) << c.winecfg;
    }

    // An application default outside the nine versions reads as none.
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    for (const auto &[version, mode] : {std::pair{"win7", "Windows 7"}, {"win10", "Disabled"}, {"winxp", "Windows XP"}}) {
        ASSERT_TRUE(runWine(wrapper, {qs("reg"), qs("add"), qs("HKCU\\Software\\Wine\\AppDefaults\\game.exe"), qs("/v"),
                                      qs("Version"), qs("/d"), qs(version), qs("/f")}));
        EXPECT_EQ(NSPortDataLoader::getCompatibilityModeForFile(qs("\"C:/Games/game.exe\" -x"), *port, PortKindWineskinNew), qs(mode));
    }
}

TEST_F(ReaderWineTest, AWrittenDescriptionReadsBackFieldByField)
{
    const QString wrapper = makeWineskinWrapper(folder, qs("Full"));
    ASSERT_FALSE(wrapper.isEmpty());
    const QString prefix = wrapper + qs("/Contents/Resources");
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/Frameworks/wswine.bundle")));
    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n"));
    ASSERT_TRUE(QDir().mkpath(prefix + qs("/drive_d/Game")));
    ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/writefile.exe"), prefix + qs("/drive_d/Game/game.exe")));
    ASSERT_TRUE(QDir().mkpath(prefix + qs("/drive_c/Program Files (x86)/Steam")));
    ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/writefile.exe"), prefix + qs("/drive_c/Program Files (x86)/Steam/Steam.exe")));
    useDependencyCatalogue(R"([{"name":"Steam","runnable-path":"%ProgramFiles%/Steam/Steam.exe"},
                               {"name":"Origin","runnable-path":"%ProgramFiles%/Origin/Origin.exe"}])");

    const QVariantMap main{{qs("main"), 1}, {qs("name"), qs("Full")}, {qs("version"), qs("2.0")},
                           {qs("path"), qs("\"D:/Game/game.exe\" C:\\ran.txt -fast")}, {qs("compatibility"), qs("Windows 7")},
                           {qs("fntoggle"), 1}, {qs("automatic"), 0}, {qs("fullscreen"), 1}, {qs("virtualdesktop"), 1},
                           {qs("resolution"), qs("800x600")}, {qs("colours"), qs("16 bits")}, {qs("icon"), pngBase64(Qt::red, 48)}};
    const QVariantMap editor{{qs("main"), 0}, {qs("name"), qs("Editor")}, {qs("version"), qs("1.1")},
                             {qs("path"), qs("\"C:/windows/notepad.exe\" C:\\notes.txt")}, {qs("compatibility"), qs("Windows XP")},
                             {qs("automatic"), 1}, {qs("colours"), qs("256 colors")}, {qs("icon"), pngBase64(Qt::blue, 48)}};
    const QVariantMap extraFile{{qs("origin"), qs("https://files.example/patch.zip")}, {qs("destiny"), qs("C:/Game/patch.zip")},
                                {qs("autorun"), false}};
    const auto written = NSWineskinPortData::initWithDictionary(
        QVariantMap{
            {qs("WSI Version"), qs("2.0")},
            {qs("Engine"), qs("WS11Wine5.0")},
            {qs("Creator"), qs("Ann")},
            {qs("Creator Mail"), qs("ann@example.org")},
            {qs("Source"), qs("Steam")},
            {qs("Steam Link"), qs("https://store.example/app/1")},
            {qs("Description"), qs("<p>A game</p>")},
            {qs("Trailer"), qs("https://video.example/1")},
            {qs("Genres"), QVariantList{qs("RPG"), qs("Strategy")}},
            {qs("Creation Date"), qs("2020-12-31")},
            {qs("Engine Custom Link"), qs("https://engines.example/WS11Wine5.0.tar.7z")},
            {qs("MacDriver"), false},
            {qs("Decorate"), true},
            {qs("Direct3D Boost"), true},
            {qs("Close port nicely"), true},
            {qs("Emulate three buttons mouse"), true},
            {qs("Single CPU"), true},
            {qs("Max files 10240"), true},
            {qs("Drives"), QVariantList{QVariantMap{{qs("name"), qs("d")}, {qs("typeName"), qs("hd")}, {qs("place"), qs("../drive_d")}}}},
            {qs("Extensions"), QVariantList{QVariantMap{{qs("app"), qs("sav")}, {qs("func"), qs("D:/Game/game.exe \"%1\"")}}}},
            {qs("WrapperMenu"), QVariantList{QVariantMap{{qs("type"), qs("App")}, {qs("name"), qs("Settings")},
                                                         {qs("desc"), qs("wine \"D:\\Game\\game.exe\" \"C:\\settings.txt\"")}}}},
            {qs("Winetricks"), QVariantList{qs("vcrun2008"), qs("Install App"), qs("corefonts")}},
            {qs("Overrides"), QVariantList{qs("[Software\\\\Wine\\\\DllOverrides]\n\"d3dx9_43\"=\"native\""),
                                           qs("[Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides]\n\"d3d9\"=\"native\"")}},
            {qs("EXEs"), QVariantList{main, editor}},
            {qs("Before Extra Files"), QVariantList{extraFile}},
            {qs("Original Installer Needed"), true},
            {qs("Original Installer Name"), qs("setup.exe")},
            {qs("Dependencies"), QVariantList{qs("Steam")}},
        },
        {}, false, false);
    ASSERT_TRUE(written);
    writeDescription(*written, wrapper);
    // Winetricks keeps its own log of what it installed.
    EXPECT_TRUE(AtomicFile::writeData(prefix + qs("/winetricks.log"), "vcrun2008\ncorefonts\n"));
    // Wine rewrites both registries in its own way when it next runs.
    ASSERT_TRUE(runWine(wrapper, {qs("reg"), qs("query"), qs("HKCU\\Software\\Wine\\DllOverrides")}));

    AlertRecorder alerts;
    const auto read = NSWineskinPortData::initWithPortAtPath(wrapper);
    ASSERT_TRUE(read);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // The same, field by field.
    EXPECT_EQ(read->creator(), written->creator());
    EXPECT_EQ(read->creatorMail(), written->creatorMail());
    EXPECT_EQ(read->source(), written->source());
    EXPECT_EQ(read->sourceLink(), written->sourceLink());
    EXPECT_EQ(read->portDescription(), written->portDescription());
    EXPECT_EQ(read->portTrailer(), written->portTrailer());
    EXPECT_EQ(read->portGenres(), written->portGenres());
    EXPECT_EQ(read->engine(), written->engine());
    EXPECT_EQ(read->engineCustomLink(), written->engineCustomLink());
    EXPECT_EQ(read->useMacDriver(), written->useMacDriver());
    EXPECT_EQ(read->decorateWindows(), written->decorateWindows());
    EXPECT_EQ(read->useDirect3DBoost(), written->useDirect3DBoost());
    EXPECT_EQ(read->extraFilesBeforeInstaller(), written->extraFilesBeforeInstaller());
    EXPECT_EQ(read->extraFilesAfterInstaller(), written->extraFilesAfterInstaller());
    EXPECT_EQ(read->originalInstallerNeeded(), written->originalInstallerNeeded());
    EXPECT_EQ(read->originalInstallerName(), written->originalInstallerName());
    EXPECT_EQ(read->originalInstallerAutomaticWindows(), written->originalInstallerAutomaticWindows());
    EXPECT_EQ(read->emulateThreeButtonsMouse(), written->emulateThreeButtonsMouse());
    EXPECT_EQ(read->optionKeyWorksAsAlt(), written->optionKeyWorksAsAlt());
    EXPECT_EQ(read->closePortNicely(), written->closePortNicely());
    EXPECT_EQ(read->singleCpuMode(), written->singleCpuMode());
    EXPECT_EQ(read->decorateWindowWithQuartz(), written->decorateWindowWithQuartz());
    EXPECT_EQ(read->useXQuartz(), written->useXQuartz());
    EXPECT_EQ(read->maxFiles10240(), written->maxFiles10240());
    EXPECT_EQ(read->dependencies(), written->dependencies());
    EXPECT_EQ(read->dependencyID(), written->dependencyID());
    EXPECT_EQ(read->fromDatabase(), written->fromDatabase());
    EXPECT_EQ(read->customPort(), written->customPort());

    // What can't come back as it was written, and why.
    // A description read from a wrapper is of the format it is written in, and made today.
    EXPECT_EQ(read->wsiVersion(), qs("2.1"));
    EXPECT_EQ(read->portCreationDate().date(), QDate::currentDate());
    // The wrapper's own drive C is a drive too; letters read upper-case.
    EXPECT_EQ(read->drives(), (QVariantList{
        QVariantMap{{qs("name"), qs("C")}, {qs("typeName"), qs("auto")}, {qs("place"), qs("../drive_c")}},
        QVariantMap{{qs("name"), qs("D")}, {qs("typeName"), qs("hd")}, {qs("place"), qs("../drive_d")}},
    }));
    // Every port gets the browser for web pages, texts and archives; commands read with "/".
    QStringList extensions;
    for (const QVariant &entry : read->supportedExtensions())
        extensions.append(entry.toMap().value(qs("app")).toString());
    EXPECT_EQ(extensions, (QStringList{qs("htm"), qs("html"), qs("sav"), qs("txt"), qs("url"), qs("zip")}));
    EXPECT_EQ(read->supportedExtensions()[2].toMap().value(qs("func")), QVariant(qs("D:/Game/game.exe \"%1\"")));
    // The menu holds what every port gets (a launcher for each dependency, the
    // task manager, a forceful quit), and its commands as the scripts run them.
    ASSERT_EQ(read->portMenu().size(), 4);
    EXPECT_EQ(read->portMenu()[0].toMap(), (QVariantMap{{qs("type"), qs("App")}, {qs("name"), qs("Settings")},
                                                        {qs("desc"), qs("wine 'D:\\Game\\game.exe' 'C:\\settings.txt'")}}));
    EXPECT_EQ(read->portMenu()[1].toMap(), (QVariantMap{{qs("type"), qs("App")}, {qs("name"), qs("Launch Steam")},
                                                        {qs("desc"), qs("wine 'C:\\Program Files (x86)\\Steam\\Steam.exe'")}}));
    EXPECT_EQ(read->portMenu()[2].toMap().value(qs("name")), QVariant(qs("Task Manager")));
    EXPECT_EQ(read->portMenu()[3].toMap().value(qs("name")), QVariant(qs("Forceful Quit")));
    // Winetricks lists what was installed: where the installer ran isn't kept.
    EXPECT_EQ(read->winetricks(), (QStringList{qs("vcrun2008"), qs("corefonts")}));
    // The overrides are the sections themselves, as Wine keeps them, with the
    // OpenGL and Direct3D sections; the Direct3D boost stands in the last.
    ASSERT_EQ(read->overrides().size(), 4);
    EXPECT_TRUE(read->overrides()[0].startsWith(qs("[Software\\\\Wine\\\\AppDefaults\\\\game.exe\\\\DllOverrides]")));
    EXPECT_TRUE(read->overrides()[0].endsWith(qs("\n\"d3d9\"=\"native\"")));
    EXPECT_EQ(read->overrides()[1], qs("[Software\\\\Wine\\\\DllOverrides]\n\"d3dx9_43\"=\"native\""));
    EXPECT_EQ(read->overrides()[2], qs("[Software\\\\Wine\\\\Opengl]\n"));
    EXPECT_EQ(read->overrides()[3], qs("[Software\\\\Wine\\\\Direct3D]\n\"csmt\"=dword:00000001"));
    // The EXEs: the program off drive C by what its launcher starts; screen
    // options as stored (automatic mode keeps only the depth); switches as
    // booleans; icons as the bundle's icon files give them back.
    ASSERT_EQ(read->exes().size(), 2);
    const QVariantMap readMain = read->exes()[0].toMap();
    EXPECT_EQ(withoutIcon(readMain), (QVariantMap{
        {qs("main"), true}, {qs("name"), qs("Full")}, {qs("version"), qs("2.0")},
        {qs("path"), qs("\"D:/Game/game.exe\" C:\\ran.txt -fast")}, {qs("compatibility"), qs("Windows 7")},
        {qs("fntoggle"), true}, {qs("automatic"), false}, {qs("fullscreen"), true}, {qs("virtualdesktop"), true},
        {qs("resolution"), qs("800x600")}, {qs("colours"), qs("16 bits")}}));
    EXPECT_EQ(centreOf(iconOf(readMain)), QColor(Qt::red));
    const QVariantMap readEditor = read->exes()[1].toMap();
    EXPECT_EQ(withoutIcon(readEditor), (QVariantMap{
        {qs("main"), false}, {qs("name"), qs("Editor")}, {qs("version"), qs("1.1")},
        {qs("path"), qs("\"C:/windows/notepad.exe\" C:\\notes.txt")}, {qs("compatibility"), qs("Windows XP")},
        {qs("fntoggle"), false}, {qs("automatic"), true}, {qs("fullscreen"), false}, {qs("virtualdesktop"), false},
        {qs("resolution"), qs("Current Resolution")}, {qs("colours"), qs("256 colors")}}));
    EXPECT_EQ(centreOf(iconOf(readEditor)), QColor(Qt::blue));

    // Exported, installed into a second wrapper and read again, it stays what it is.
    const auto exported = NSWineskinPortData::initWithDictionary(QJsonDocument::fromJson(read->wsi2()).toVariant(), {}, false, false);
    ASSERT_TRUE(exported);
    const QString second = makeWineskinWrapper(folder, qs("Second"));
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(QDir().mkpath(second + qs("/Contents/Frameworks/wswine.bundle")));
    ASSERT_TRUE(AtomicFile::writeData(second + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n"));
    ASSERT_TRUE(QDir().mkpath(second + qs("/Contents/Resources/drive_d/Game")));
    ASSERT_TRUE(QDir().mkpath(second + qs("/Contents/Resources/drive_c/Program Files (x86)/Steam")));
    ASSERT_TRUE(QFile::copy(kWinPrograms + qs("/writefile.exe"), second + qs("/Contents/Resources/drive_c/Program Files (x86)/Steam/Steam.exe")));
    writeDescription(*exported, second);
    EXPECT_TRUE(AtomicFile::writeData(second + qs("/Contents/Resources/winetricks.log"), "vcrun2008\ncorefonts\n"));
    const auto again = NSWineskinPortData::initWithPortAtPath(second);
    ASSERT_TRUE(again);
    QVariantMap first = read->wsiDictionary();
    QVariantMap next = again->wsiDictionary();
    for (QVariantMap *dictionary : {&first, &next}) {
        QVariantList exes;
        for (const QVariant &exe : dictionary->value(qs("EXEs")).toList())
            exes.append(withoutIcon(exe.toMap()));
        dictionary->insert(qs("EXEs"), exes);
    }
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        EXPECT_EQ(next.value(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_EQ(next.keys(), first.keys());
    for (int index = 0; index < 2; ++index)
        EXPECT_TRUE(NSPortDataLoader::isImage(iconOf(again->exes()[index].toMap()), iconOf(read->exes()[index].toMap()))) << index;
}
