#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, QByteArray()));
}

// A bundle with the given Info.plist and files, relative to the bundle.
QString makeBundle(const QString &folder, const QString &name, const QVariantMap &infoPlist, const QStringList &files)
{
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    if (!infoPlist.isEmpty()) {
        EXPECT_TRUE(PropertyList::writeToFile(bundle + QStringLiteral("/Contents/Info.plist"), infoPlist));
    }
    for (const QString &file : files)
        touch(bundle + QLatin1Char('/') + file);
    return bundle;
}

const QString kLauncher = QStringLiteral("Contents/MacOS/WineskinLauncher");

QVariantMap version(const QString &text)
{
    return {{QStringLiteral("CFBundleVersion"), text}};
}

// A wrapper with a prefix holding drive links.
QString makeWrapperWithDrives(const QString &folder)
{
    const QString wrapper = makeBundle(folder, QStringLiteral("Drives.app"), version(QStringLiteral("Wineskin 2.9")), {kLauncher});
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources/");
    QDir().mkpath(prefix + QStringLiteral("dosdevices"));
    QDir().mkpath(prefix + QStringLiteral("drive_c/Program Files (x86)/Game"));
    QDir().mkpath(prefix + QStringLiteral("drive_d"));
    EXPECT_TRUE(QFile::link(QStringLiteral("../drive_c"), prefix + QStringLiteral("dosdevices/c:")));
    EXPECT_TRUE(QFile::link(QStringLiteral("../drive_d"), prefix + QStringLiteral("dosdevices/d:")));
    EXPECT_TRUE(QFile::link(QStringLiteral("/"), prefix + QStringLiteral("dosdevices/z:")));
    EXPECT_TRUE(QFile::link(QStringLiteral("../gone"), prefix + QStringLiteral("dosdevices/e:")));
    QDir().mkpath(prefix + QStringLiteral("dosdevices/f:"));
    return wrapper;
}

class WrapperLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(QStringLiteral("layout")); }
    QString folder;
};

}

TEST_F(WrapperLayoutTest, KindOfABundle)
{
    struct Case { const char *name; QVariantMap plist; QStringList files; int kind; };
    const Case cases[] = {
        {"A.app", version(QStringLiteral("Wineskin 2.6.2")), {kLauncher}, PortKindWineskin},
        {"B.app", version(QStringLiteral("Wineskin 2.6.3")), {kLauncher}, PortKindWineskinNew},
        {"C.app", version(QStringLiteral("Wineskin 2.4")), {kLauncher}, PortKindWineskinOld},
        {"D.app", version(QStringLiteral("2.9")), {kLauncher}, PortKindWineskin},
        {"E.app", version(QStringLiteral("Wineskin 2.9")), {}, PortKindUnknown},
        {"F.app", {{QStringLiteral("CXZ Version"), QStringLiteral("1")}}, {kLauncher}, PortKindCXZ},
        {"G.app", {{QStringLiteral("CXZ Version"), QStringLiteral("1")}}, {kLauncher, QStringLiteral("Contents/MacOS/CXExLauncher")}, PortKindCXEx},
        {"H.app", {{QStringLiteral("CXSkin Version"), QStringLiteral("1")}}, {}, PortKindCXSkin},
        {"I.app", {}, {QStringLiteral("Contents/MacOS/CXEx")}, PortKindOldCXEx},
    };
    for (const Case &c : cases) {
        const QString bundle = makeBundle(folder, QString::fromLatin1(c.name), c.plist, c.files);
        EXPECT_EQ(NSPortDataLoader::portTypeForWrapper(bundle), c.kind) << c.name;
    }
    EXPECT_EQ(NSPortDataLoader::portTypeForWrapper(folder + QStringLiteral("/Nothing.app")), PortKindUnknown);
    EXPECT_EQ(NSPortDataLoader::portTypeForWrapper(QString()), PortKindUnknown);

    EXPECT_EQ(portTypeName(PortKindWineskinNew), QStringLiteral("Wineskin (new)"));
    EXPECT_EQ(portTypeName(42), QStringLiteral("Unknown"));
    EXPECT_TRUE(isCXPortType(PortKindCXSkin) && isCXPortType(PortKindCXEx) && !isCXPortType(PortKindUnknown));
    EXPECT_FALSE(isKnownPortType(PortKindUnknown));
}

TEST_F(WrapperLayoutTest, WineskinVersionTexts)
{
    struct Case { const char *text; bool isNew, isOld; };
    const Case cases[] = {
        {"Wineskin 2.6.3", true, false}, {"Wineskin 2.6.2", false, false}, {"Wineskin 2.4.9", false, true},
        {"Wineskin 2.5", false, false}, {"Wineskin 3.0 beta", true, false}, {"2.4", false, false},
        {"Wineskin2.4", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSPortDataLoader::isNewWineskinVersion(QString::fromLatin1(c.text)), c.isNew) << c.text;
        EXPECT_EQ(NSPortDataLoader::isOldWineskinVersion(QString::fromLatin1(c.text)), c.isOld) << c.text;
    }
}

TEST_F(WrapperLayoutTest, AnInnerWrapperInGameIsTheOneJudged)
{
    const QString outer = makeBundle(folder, QStringLiteral("Outer.app"), {}, {});
    const QString inner = makeBundle(outer + QStringLiteral("/Contents/Resources/game"), QStringLiteral("Inner.app"),
                                     version(QStringLiteral("Wineskin 2.9")), {kLauncher});
    EXPECT_EQ(NSPortManager::managerForPortAtPath(outer)->path(), inner);
    EXPECT_EQ(NSPortDataLoader::portTypeForWrapper(outer), PortKindWineskinNew);

    const QString empty = makeBundle(folder, QStringLiteral("Empty.app"), {}, {});
    QDir().mkpath(empty + QStringLiteral("/Contents/Resources/game/notes"));
    EXPECT_EQ(NSPortManager::managerForPortAtPath(empty)->path(), empty);

    // A link that leads back to the bundle itself ends, not loops.
    const QString loop = makeBundle(folder, QStringLiteral("Loop.app"), {}, {});
    QDir().mkpath(loop + QStringLiteral("/Contents/Resources/game"));
    ASSERT_TRUE(QFile::link(loop, loop + QStringLiteral("/Contents/Resources/game/Self.app")));
    EXPECT_EQ(NSPortDataLoader::portTypeForWrapper(loop), PortKindUnknown);
}

TEST_F(WrapperLayoutTest, LayoutPathsByKind)
{
    const QString newWrapper = makeBundle(folder, QStringLiteral("New.app"), version(QStringLiteral("Wineskin 2.9")), {kLauncher});
    const QString oldWinetricks = makeBundle(folder, QStringLiteral("Mid.app"), version(QStringLiteral("Wineskin 2.8.7")), {kLauncher});
    const QString plain = makeBundle(folder, QStringLiteral("Plain.app"), version(QStringLiteral("Wineskin 2.6")), {kLauncher});
    const QString cx = makeBundle(folder, QStringLiteral("CX.app"), {}, {QStringLiteral("Contents/MacOS/CXExLauncher")});
    EXPECT_EQ(NSPathUtilities::winetricksBinaryForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Resources/winetricks"));
    EXPECT_EQ(NSPathUtilities::winetricksBinaryForPortAtPath(oldWinetricks), oldWinetricks + QStringLiteral("/Wineskin.app/Contents/Resources/winetricks"));
    EXPECT_EQ(NSPathUtilities::winetricksBinaryForPortAtPath(plain), plain + QStringLiteral("/WineskinSettings.app/Contents/Resources/Winetricks/winetricks"));
    QDir().mkpath(plain + QStringLiteral("/Wineskin.app"));
    EXPECT_EQ(NSPathUtilities::winetricksBinaryForPortAtPath(plain), plain + QStringLiteral("/Wineskin.app/Contents/Resources/winetricks"));
    EXPECT_EQ(NSPathUtilities::winetricksBinaryForPortAtPath(cx), cx + QStringLiteral("/Contents/CXExSettings.app/Contents/MacOS/winetricks"));
    EXPECT_EQ(NSPathUtilities::wineskinFrameworkBinForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Frameworks/bin/Wineskin"));
    EXPECT_EQ(NSPathUtilities::wineskinFrameworkBinForPortAtPath(cx), cx + QStringLiteral("/Contents/MacOS/CXEx"));
    EXPECT_TRUE(NSPathUtilities::wineskinFrameworkBinForPortAtPath(folder + QStringLiteral("/None.app")).isNull());

    // Prefix, engine folders and X11 preferences: the first existing place wins.
    EXPECT_TRUE(NSPathUtilities::winePrefixForPortAtPath(newWrapper).isNull());
    QDir().mkpath(newWrapper + QStringLiteral("/Contents/Resources"));
    EXPECT_EQ(NSPathUtilities::winePrefixForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Resources/"));
    EXPECT_TRUE(NSPathUtilities::x11PreferencesPlistForPortAtPath(newWrapper).isNull());
    touch(newWrapper + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/X11/WSX11Prefs.plist"));
    EXPECT_EQ(NSPathUtilities::x11PreferencesPlistForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Resources/WineskinEngine.bundle/X11/WSX11Prefs.plist"));
    touch(newWrapper + QStringLiteral("/Contents/Resources/WSX11Prefs.plist"));
    EXPECT_EQ(NSPathUtilities::x11PreferencesPlistForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Resources/WSX11Prefs.plist"));
    QDir().mkpath(newWrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin"));
    EXPECT_EQ(NSPathUtilities::wineBundleBinFolderForPortAtPath(newWrapper), newWrapper + QStringLiteral("/Contents/Frameworks/wswine.bundle/bin"));
    EXPECT_TRUE(NSPathUtilities::wineBundleShareFolderForPortAtPath(newWrapper).isNull());

    EXPECT_EQ(NSPathUtilities::portPathOfExeFile(newWrapper + QStringLiteral("/Contents/Resources/drive_c/game.exe")), newWrapper);
    EXPECT_TRUE(NSPathUtilities::portPathOfExeFile(cx + QStringLiteral("/Contents/x.exe")).isNull());
    EXPECT_TRUE(NSPathUtilities::portPathOfExeFile(QStringLiteral("/tmp/game.exe")).isNull());
}

TEST_F(WrapperLayoutTest, DriveLinksAndPathMapping)
{
    const QString wrapper = makeWrapperWithDrives(folder);
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources/");
    EXPECT_EQ(NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('D'), wrapper), prefix + QStringLiteral("drive_d/"));
    EXPECT_EQ(NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('z'), wrapper), QStringLiteral("/"));
    EXPECT_TRUE(NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('E'), wrapper).isNull()); // dangling
    EXPECT_TRUE(NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('F'), wrapper).isNull()); // not a link
    EXPECT_TRUE(NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('G'), wrapper).isNull());

    struct Case { const char *windows; QString mac; };
    const Case toMac[] = {
        {"Z:\\Users\\me\\game.exe", QStringLiteral("/Users/me/game.exe")},
        {"C:\\Program Files\\x.exe", prefix + QStringLiteral("drive_c/Program Files/x.exe")},
        {"c:/game.exe", prefix + QStringLiteral("drive_c/game.exe")},
        {"D:", prefix + QStringLiteral("drive_d/")},
        {"C", QString()},
        {"G:/x", QString()},
    };
    for (const Case &c : toMac)
        EXPECT_EQ(NSPathUtilities::getMacPathForWindowsPath(QString::fromLatin1(c.windows), wrapper), c.mac) << c.windows;

    EXPECT_EQ(NSPathUtilities::getWindowsPathForMacPath(prefix + QStringLiteral("drive_c/Program Files/x.exe"), wrapper),
              QStringLiteral("C:/Program Files/x.exe"));
    EXPECT_EQ(NSPathUtilities::getWindowsPathForMacPath(QStringLiteral("/home/u/game.exe"), wrapper), QStringLiteral("Z:/home/u/game.exe"));
    EXPECT_EQ(NSPathUtilities::getWindowsPathForMacPath(QStringLiteral("/elsewhere/drive_c/Games/x.exe"), QString()),
              QStringLiteral("C:/Games/x.exe"));
    EXPECT_EQ(NSPathUtilities::getWindowsPathForMacPath(QStringLiteral("/home/u/x.exe"), QString()), QStringLiteral("Z:/home/u/x.exe"));
}

TEST_F(WrapperLayoutTest, CommandLinesSplitIntoProgramAndFlags)
{
    struct Case { const char *line, *program, *flags; };
    const Case cases[] = {
        {"\"C:/Program Files/Game/game.exe\" -w", "C:/Program Files/Game/game.exe", "-w"},
        {"\"C:\\Game\\game.exe\" -opengl -w", "C:/Game/game.exe", "-opengl -w"},
        {"\"C:/Game/game.exe\" -file \"C:/save 1.sav\"", "C:/Game/game.exe", "-file \"C:/save 1.sav\""},
        {"C:/Game/game.exe -w", "C:/Game/game.exe -w", ""},
        {"/Applications/x.exe", "Z:/Applications/x.exe", ""},
        {"game.exe", "game.exe", ""},
        {"ab", "", ""},
        {"  \"C:/a.exe\"  ", "C:/a.exe", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NSPathUtilities::getFileNameOfWindowsPath(QString::fromLatin1(c.line)), QString::fromLatin1(c.program)) << c.line;
        EXPECT_EQ(NSPathUtilities::getFlagsOfWindowsPath(QString::fromLatin1(c.line)), QString::fromLatin1(c.flags)) << c.line;
        EXPECT_FALSE(NSPathUtilities::getFileNameOfWindowsPath(QString::fromLatin1(c.line)).isNull());
    }
}

TEST_F(WrapperLayoutTest, PatternsBindLeftmostWithoutBacktracking)
{
    struct Case { const char *path, *pattern; bool matches; };
    const Case cases[] = {
        {"C:/Program Files (x86)/Game/Setup.exe", "%ProgramFiles%/Game/*.exe", true},
        {"C:/Program Files/Game/readme.txt", "%ProgramFiles%/Game/*.exe", false},
        {"abcxc", "a*b*c", false},
        {"abxc", "a*b*c", true},
        {"abc", "ab*bc", true},
        {"GAME.EXE", "game.exe", true},
        {"anything", "", true},
        {"abc", "a**", true},
        {"abc", "*b*", true},
        {"xbz", "a*b*", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSPathUtilities::isPathCompatibleWithStruct(QString::fromLatin1(c.path), QString::fromLatin1(c.pattern)), c.matches)
            << c.path << " ~ " << c.pattern;
}

TEST_F(WrapperLayoutTest, FilesMatchingAPatternOneLevelPerSegment)
{
    const QString root = folder + QStringLiteral("/drive_c");
    touch(root + QStringLiteral("/Program Files (x86)/Game/Game.exe"));
    touch(root + QStringLiteral("/Program Files (x86)/Game/readme.txt"));
    touch(root + QStringLiteral("/Program Files/Other/Game/Deep.exe"));
    QStringList found = NSPathUtilities::filesCompatibleWithStructure(QStringLiteral("Program*/Game/*.exe"), root);
    EXPECT_EQ(found, QStringList{root + QStringLiteral("/Program Files (x86)/Game/Game.exe")});
    found = NSPathUtilities::filesCompatibleWithStructure(QStringLiteral("*/*/Game"), root);
    EXPECT_EQ(found, QStringList{root + QStringLiteral("/Program Files/Other/Game")});
    EXPECT_TRUE(NSPathUtilities::filesCompatibleWithStructure(QStringLiteral("x/*.exe"), root).isEmpty());
    EXPECT_TRUE(NSPathUtilities::filesCompatibleWithStructure(QStringLiteral("*"), folder + QStringLiteral("/missing")).isEmpty());
    EXPECT_TRUE(NSPathUtilities::filesCompatibleWithStructure(QStringLiteral("*"), QString()).isEmpty());
}

TEST_F(WrapperLayoutTest, HandleFollowsAMovedWrapperAndWritesThere)
{
    const QString wrapper = makeBundle(folder, QStringLiteral("Before.app"),
        {{QStringLiteral("CFBundleVersion"), QStringLiteral("  Wineskin 2.9.0.2 ")}, {QStringLiteral("Debug Mode"), 1}}, {kLauncher});
    auto handle = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_EQ(handle->wineskinWrapperVersion(), QStringLiteral("Wineskin-2.9.0.2"));
    EXPECT_TRUE(QFile::exists(wrapper + QStringLiteral("/.mg_manager")));

    const QString moved = folder + QStringLiteral("/After.app");
    ASSERT_TRUE(QDir().rename(wrapper, moved));
    EXPECT_EQ(handle->path(), moved);
    handle->setPlistObject(QVariant(), QStringLiteral("Debug Mode"));
    handle->setPlistObject(QStringLiteral("C:/game.exe"), QStringLiteral("Program Name and Path"));
    ASSERT_TRUE(handle->synchronizePlist());
    const auto written = PropertyList::readDictionaryFromFile(moved + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->contains(QStringLiteral("Debug Mode")));
    EXPECT_EQ(written->value(QStringLiteral("Program Name and Path")), QVariant(QStringLiteral("C:/game.exe")));
    EXPECT_FALSE(QDir(wrapper).exists());
}

TEST_F(WrapperLayoutTest, AMarkerThatIsNoRegularFileIsReplacedAndNeverFollowed)
{
    const QString other = makeBundle(folder, QStringLiteral("Other.app"), version(QStringLiteral("Wineskin 2.9 other")), {kLauncher});
    const auto otherHandle = NSPortManager::managerForPortAtPath(other);
    ASSERT_TRUE(otherHandle);
    const QString otherMarker = other + QStringLiteral("/.mg_manager");
    ASSERT_TRUE(QFileInfo(otherMarker).isFile());

    struct Case
    {
        const char *name;
        std::function<void(const QString &marker)> make;
    };
    const std::vector<Case> cases = {
        {"Link.app", [&](const QString &marker) { ASSERT_TRUE(QFile::link(otherMarker, marker)); }},
        {"LinkToBundle.app", [&](const QString &marker) { ASSERT_TRUE(QFile::link(other, marker)); }},
        {"Dangling.app", [&](const QString &marker) { ASSERT_TRUE(QFile::link(folder + QStringLiteral("/gone"), marker)); }},
        {"Folder.app", [&](const QString &marker) { ASSERT_TRUE(QDir().mkpath(marker + QStringLiteral("/inside"))); }},
        {"Pipe.app", [&](const QString &marker) { ASSERT_EQ(::mkfifo(QFile::encodeName(marker).constData(), 0644), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundle = makeBundle(folder, QString::fromLatin1(c.name), version(QStringLiteral("Wineskin 2.9 own")), {kLauncher});
        const QString marker = bundle + QStringLiteral("/.mg_manager");
        c.make(marker);

        auto handle = NSPortManager::managerForPortAtPath(bundle);
        ASSERT_TRUE(handle);
        EXPECT_EQ(handle->path(), bundle);
        EXPECT_EQ(handle->wineskinWrapperVersion(), QStringLiteral("Wineskin-2.9-own"));
        const QFileInfo fresh(marker);
        EXPECT_FALSE(fresh.isSymLink());
        EXPECT_TRUE(fresh.isFile());
        EXPECT_EQ(fresh.size(), 0);

        handle->setPlistObject(QString::fromLatin1(c.name), QStringLiteral("CFBundleName"));
        ASSERT_TRUE(handle->synchronizePlist());
        const auto own = PropertyList::readDictionaryFromFile(bundle + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(own);
        EXPECT_EQ(own->value(QStringLiteral("CFBundleName")), QVariant(QString::fromLatin1(c.name)));
        const auto untouched = PropertyList::readDictionaryFromFile(other + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(untouched);
        EXPECT_EQ(*untouched, version(QStringLiteral("Wineskin 2.9 other")));
        EXPECT_TRUE(QFileInfo(otherMarker).isFile());
        EXPECT_EQ(otherHandle->path(), other);
    }
}

TEST_F(WrapperLayoutTest, BoxerAndMissingPropertyLists)
{
    const QString boxer = folder + QStringLiteral("/Game.boxer");
    QDir().mkpath(boxer);
    ASSERT_TRUE(PropertyList::writeToFile(boxer + QStringLiteral("/Game Info.plist"), QVariantMap{{QStringLiteral("Name"), QStringLiteral("Dos")}}));
    auto handle = NSPortManager::managerForPortAtPath(boxer);
    EXPECT_TRUE(handle->isBoxerWrapper());
    EXPECT_EQ(handle->path(), boxer);
    EXPECT_EQ(handle->plistObjectForKey(QStringLiteral("Name")), QVariant(QStringLiteral("Dos")));

    auto empty = NSPortManager::managerForPortAtPath(folder + QStringLiteral("/Missing.app"));
    ASSERT_TRUE(empty);
    empty->setPlistObject(1, QStringLiteral("x"));
    EXPECT_FALSE(empty->plist());
    EXPECT_FALSE(empty->synchronizePlist());
    EXPECT_FALSE(NSPortManager::managerForPortAtPath(QString()));
}
