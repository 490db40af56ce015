// Run paths from shortcuts, menu entries, Internet shortcuts, autorun files,
// folders and programs inside a wrapper, and the library names an EXE names.
#include "model/NSExeNeededLibraries.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "model/WineMenuEntry.h"
#include "platform/AtomicFile.h"
#include "platform/QRXFilePanel.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/ShellLinkWriter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A text holding NULs and other control characters, as a shortcut's bytes read.
QString bytesText(const char *text, size_t size)
{
    return QString::fromLatin1(QByteArray(text, qsizetype(size)));
}
#define BYTES(literal) bytesText(literal, sizeof(literal) - 1)

QString utf16Text(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, bytes)) << qPrintable(path);
}

// A wrapper with only a prefix's drive C, enough to map paths.
QString makeWrapper(const QString &folder)
{
    const QString wrapper = folder + qs("/Port.app");
    QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c"));
    QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices"));
    QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:"));
    return wrapper;
}

class RunPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnvironment::makeScratchFolder(qs("runpath"));
        wrapper = makeWrapper(folder);
        driveC = wrapper + qs("/Contents/Resources/drive_c");
    }
    QString folder;
    QString wrapper;
    QString driveC;
};

} // namespace

TEST(ShortcutText, TargetPathsFoundByTheHeuristics)
{
    struct Case
    {
        const char *what;
        QString text;
        const char *type;
        const char *path;
    };
    const Case cases[] = {
        {"a drive letter and colon", BYTES("junk\0\0C:\\Games\\Run.exe\0more"), ".EXE", "C:/Games/Run.exe"},
        {"an upper-case type", BYTES("\0D:\\X\\GAME.EXE\0"), ".EXE", "D:/X/GAME.EXE"},
        {"a NUL before a backslash takes the drive from elsewhere", BYTES("E:\\\0\\Tools\\fix.bat\0"), ".BAT", "E:/Tools/fix.bat"},
        {"a relative path from .. is on drive C", BYTES("..\\Game\\play.exe"), ".EXE", "C:/Game/play.exe"},
        {"a piece shorter than two characters is passed over", BYTES(":.exeC:\\a.exe"), ".EXE", "C:/a.exe"},
        {"two bytes a character", utf16Text(qs("C:\\G\\r.exe")), ".EXE", "C:/G/r.exe"},
        {"two bytes a character, one byte off", qs("Z") + utf16Text(qs("C:\\G\\r.exe")), ".EXE", "C:/G/r.exe"},
        {"no stop", BYTES("abc.exe"), ".EXE", ""},
        {"a stop at the last character", BYTES("x\0.exe"), ".EXE", ""},
        {"a NUL followed by no backslash", BYTES("ab\0game.exe"), ".EXE", ""},
        {"no such type", BYTES("C:\\readme.txt"), ".EXE", ""},
        {"nothing at all", QString(), ".EXE", ""},
    };
    for (const Case &c : cases) {
        const QString path = NSExeSelection::getLNKPathFromFileContents(c.text, qs(c.type));
        EXPECT_EQ(path, qs(c.path)) << c.what;
        EXPECT_FALSE(path.isNull()) << c.what;
    }
    EXPECT_TRUE(NSExeSelection::getLNKPathFromString(BYTES("abc.exe"), qs(".EXE")).isNull());
}

TEST(ShortcutText, DriveLetters)
{
    const QList<QPair<QString, const char *>> cases = {
        {qs("D:\\x"), "D"},
        {BYTES("\0:\\a E:\\b"), "E"},
        {qs("no drive here"), "C"},
        {BYTES("\0:\\\0:\\"), "C"},
        {qs(":\\x"), "x"}, // nothing before the first one: no letter to read there
    };
    for (const auto &[text, letter] : cases)
        EXPECT_EQ(NSExeSelection::getLNKDriveFromString(text), qs(letter)) << qPrintable(text);
}

TEST(ShortcutText, ArgumentsFoundByTheHeuristics)
{
    // After the program's folder: DLE, the arguments, one more character, NUL.
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromString(BYTES("x\\Game\x10-opengl?\0rest"), qs("\\Game")), qs("-opengl"));
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromString(BYTES("x\\Game\x10" "a\0"), qs("\\Game")).isNull());
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromString(BYTES("x\\Game-opengl?\0"), qs("\\Game")).isNull());
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromString(BYTES("x\\Game\x10-opengl?"), qs("\\Game")).isNull());
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromFileContents(BYTES("\\Game\x10-w -x?\0"), qs("C:/Game/game.exe")), qs("-w -x"));
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromFileContents(BYTES("\\Game\x10-w -x?\0"), qs("C:/game.exe")), qs(""));
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromFileContents(BYTES("\\Game\x10-w -x?\0"), qs("")), qs(""));

    // The form Wine writes: after the program's path, the working folder and
    // then the arguments, two bytes a character, each ending with a NUL.
    const QString program = qs("C:\\Game\\game.exe");
    const QString wineForm = program + BYTES("\0\0\x08\0") + utf16Text(BYTES("C:\\Game\0")) + BYTES("\x0b\0")
        + utf16Text(BYTES("-opengl -w\0"));
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromRareString(wineForm, program), qs("-opengl -w"));
    EXPECT_EQ(NSExeSelection::getLNKFlagsFromFileContents(wineForm, qs("C:/Game/game.exe")), qs("-opengl -w"));
    // Without a working folder what follows the arguments is the icon, which
    // names the folder: no arguments rather than the icon's path.
    const QString withIcon = program + BYTES("\0\0\x03\0") + utf16Text(BYTES("-x\0")) + BYTES("\x11\0")
        + utf16Text(program + BYTES("\0"));
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromRareString(withIcon, program).isNull());
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromRareString(program + BYTES("\0\0"), program).isNull());
    EXPECT_TRUE(NSExeSelection::getLNKFlagsFromRareString(qs("nothing"), program).isNull());
}

TEST(ShortcutText, SteamArguments)
{
    EXPECT_EQ(NSExeSelection::getURLFlagsFromSteamFileContents(qs("[InternetShortcut]\r\nURL=steam://rungameid/4000\r\nIconIndex=0\r\n")),
              qs("-applaunch 4000"));
    EXPECT_EQ(NSExeSelection::getURLFlagsFromSteamFileContents(qs("Exec=steam steam://rungameid/220")), qs("-applaunch 220"));
    EXPECT_EQ(NSExeSelection::getURLFlagsFromSteamFileContents(qs("URL=steam://rungameid/\r\n")), qs(""));
    EXPECT_EQ(NSExeSelection::getURLFlagsFromSteamFileContents(qs("URL=https://example.org/\r\n")), qs(""));
}

TEST(ShortcutText, MenuEntryCommands)
{
    const QString wineHere = qs("[Desktop Entry]\nName=Game\n"
                                "Exec=env WINEPREFIX=\"/home/u/pfx\" wine-stable C:\\\\\\\\Program\\\\ Files\\\\\\\\Game\\\\\\\\game.exe -opengl\\\\ -w\n"
                                "Type=Application\n");
    EXPECT_EQ(WineMenuEntry::execWords(wineHere),
              (QStringList{qs("env"), qs("WINEPREFIX=/home/u/pfx"), qs("wine-stable"), qs("C:\\Program Files\\Game\\game.exe"), qs("-opengl -w")}));
    EXPECT_EQ(WineMenuEntry::wineCommand(wineHere), (QStringList{qs("C:\\Program Files\\Game\\game.exe"), qs("-opengl -w")}));
    EXPECT_EQ(NSExeSelection::getEXEFileFromDESKTOPFileContents(wineHere), qs("C:/Program Files/Game/game.exe"));
    EXPECT_EQ(NSExeSelection::getDESKTOPFlagsFromFileContents(wineHere, qs("C:/Program Files/Game/game.exe"), QString()), qs("-opengl -w"));

    const QString plainWine = qs("[Desktop Entry]\r\nExec=wine \"C:\\\\\\\\My Game\\\\\\\\run.exe\"\r\n");
    EXPECT_EQ(NSExeSelection::getEXEFileFromDESKTOPFileContents(plainWine), qs("C:/My Game/run.exe"));

    // Not Wine's, no command, or broken quoting: no program.
    for (const char *text : {"[Desktop Entry]\nExec=/usr/bin/gedit %U\n", "[Desktop Entry]\nName=x\n",
                             "[Desktop Entry]\nExec=wine \"C:\\\\\\\\unterminated\n", "[Desktop Entry]\nExecutable=wine C:\\\\\\\\a.exe\n",
                             "[Desktop Entry]\nExec=env WINEPREFIX=/p\n"}) {
        EXPECT_TRUE(NSExeSelection::getEXEFileFromDESKTOPFileContents(qs(text)).isNull()) << text;
        EXPECT_EQ(NSExeSelection::getDESKTOPPathFromFileContents(qs(text), QString()), qs("")) << text;
    }
    // Older Wine's start.exe /Unix form whose shortcut is gone names no program.
    EXPECT_TRUE(NSExeSelection::getEXEFileFromDESKTOPFileContents(
                    qs("Exec=env WINEPREFIX=\"/p\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\start.exe /Unix /p/dosdevices/c:/x.lnk\n"))
                    .isNull());
}

TEST_F(RunPathTest, ShortcutFilesBecomeRunPaths)
{
    // Laid out as the format's documentation describes; Windows counts no NUL.
    ShellLinkWriter full;
    full.localBasePath = qs("C:\\Program Files\\Game\\game.exe");
    full.relativePath = qs("..\\Game\\game.exe");
    full.workingDirectory = qs("C:\\Program Files\\Game");
    full.arguments = qs("-opengl");
    writeFile(folder + qs("/Full.LNK"), full.bytes());
    EXPECT_EQ(NSPathUtilities::getFileNameOfWindowsPath(NSExeSelection::selectAsMainExe(folder + qs("/Full.LNK"), wrapper)),
              qs("C:/Program Files/Game/game.exe"));

    ShellLinkWriter relative;
    relative.relativePath = qs("..\\..\\Games\\Run\\run.exe");
    writeFile(folder + qs("/Relative.lnk"), relative.bytes());
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Relative.lnk"), wrapper), qs("\"C:\\Games\\Run\\run.exe\" "));

    ShellLinkWriter batch;
    batch.localBasePath = qs("D:\\Tools\\setup.bat");
    writeFile(folder + qs("/Batch.lnk"), batch.bytes());
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Batch.lnk"), wrapper), qs("\"D:\\Tools\\setup.bat\" "));

    // A shortcut to neither a program nor a batch file: an empty quoted path.
    ShellLinkWriter document;
    document.localBasePath = qs("C:\\Docs\\readme.txt");
    writeFile(folder + qs("/Document.lnk"), document.bytes());
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Document.lnk"), wrapper), qs("\"\" "));

    // Damaged and cut-short shortcuts end with nothing, never outside their bytes.
    QByteArray noise;
    for (int i = 0; i < 5000; ++i)
        noise.append(char((i * 7919 + 13) % 256));
    writeFile(folder + qs("/Noise.lnk"), noise);
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Noise.lnk"), wrapper), qs("\"\" "));
    const QByteArray whole = full.bytes();
    for (qsizetype cut = 0; cut < whole.size(); cut += 7) {
        writeFile(folder + qs("/Cut.lnk"), whole.left(cut));
        const QString runPath = NSExeSelection::selectAsMainExe(folder + qs("/Cut.lnk"), wrapper);
        EXPECT_TRUE(runPath.startsWith(QLatin1Char('"'))) << cut;
    }
}

TEST_F(RunPathTest, ShortcutArgumentsOfAnyLengthComeFromTheLinksOwnStrings)
{
    struct Form
    {
        const char *what;
        std::function<void(ShellLinkWriter &)> shape;
    };
    const Form forms[] = {
        {"the target alone", [](ShellLinkWriter &) {}},
        {"every string and an item id list",
         [](ShellLinkWriter &link) {
             link.targetIDList = true;
             link.name = qs("Play Größe");
             link.relativePath = qs("..\\game.exe");
             link.workingDirectory = link.localBasePath.left(link.localBasePath.lastIndexOf(QLatin1Char('\\')));
             link.iconLocation = link.localBasePath;
         }},
        {"counts with the NUL, as Wine writes them",
         [](ShellLinkWriter &link) {
             link.targetIDList = true;
             link.countsTerminatingNul = true;
             link.workingDirectory = link.localBasePath.left(link.localBasePath.lastIndexOf(QLatin1Char('\\')));
         }},
        {"one byte a character with a description",
         [](ShellLinkWriter &link) {
             link.ansiStrings = true;
             link.name = qs("Größe");
             link.workingDirectory = qs("D:\\Saves");
             link.iconLocation = link.localBasePath + qs(",0");
         }},
    };
    const QStringList programs{qs("C:\\Spiele\\Größe\\game.exe"), qs("D:\\Jeux vidéo\\Été\\jeu.exe"), qs("C:\\game.exe")};
    const QStringList arguments = ShellLinkWriter::argumentsOfTellingLengths();
    ASSERT_EQ(arguments.last().size(), 200);
    int made = 0;
    for (const Form &form : forms) {
        for (const QString &program : programs) {
            for (const QString &given : arguments) {
                ShellLinkWriter link;
                link.localBasePath = program;
                link.arguments = given;
                form.shape(link);
                const QString file = folder + qs("/Table %1.lnk").arg(++made);
                writeFile(file, link.bytes());
                EXPECT_EQ(NSExeSelection::selectAsMainExe(file, wrapper).toStdString(), qs("\"%1\" %2").arg(program, given).toStdString())
                    << form.what << ", " << qPrintable(program) << ", " << given.size() << " characters";
            }
        }
    }
    // Strings in UTF-16 hold any script.
    ShellLinkWriter cyrillic;
    cyrillic.localBasePath = qs("C:\\Games\\game.exe");
    cyrillic.arguments = qs("-имя=Иван -язык=русский");
    writeFile(folder + qs("/Cyrillic.lnk"), cyrillic.bytes());
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Cyrillic.lnk"), wrapper),
              qs("\"C:\\Games\\game.exe\" -имя=Иван -язык=русский"));

    // A link cut short keeps the strings before the cut, and no more.
    ShellLinkWriter whole;
    whole.localBasePath = programs.first();
    whole.name = qs("Größe");
    whole.workingDirectory = qs("C:\\Spiele");
    whole.arguments = arguments.last();
    whole.iconLocation = programs.first();
    const QByteArray bytes = whole.bytes();
    const qsizetype argumentsEnd = bytes.size() - 4 - (2 + 2 * whole.iconLocation.size());
    for (qsizetype cut = bytes.size(); cut > argumentsEnd - 2 * 210; --cut) {
        const QString text = QString::fromLatin1(bytes.left(cut));
        EXPECT_EQ(NSExeSelection::getLNKFlagsFromFileContents(text, programs.first()), cut >= argumentsEnd ? arguments.last() : qs(""))
            << cut;
    }
}

TEST_F(RunPathTest, MenuEntriesInternetShortcutsAndSteam)
{
    // Older Wine: start.exe with "/Unix" and the shortcut's host path inside the prefix.
    ShellLinkWriter shortcut;
    shortcut.localBasePath = qs("C:\\Games\\Shared Game\\shared.exe");
    writeFile(driveC + qs("/users/Public/Desktop/Shared Game.lnk"), shortcut.bytes());
    const QByteArray startUnix = "[Desktop Entry]\nName=Shared Game\nExec=env WINEPREFIX=\"" + wrapper.toUtf8()
        + "/Contents/Resources\" wine C:\\\\\\\\windows\\\\\\\\command\\\\\\\\start.exe /Unix " + wrapper.toUtf8()
        + "/Contents/Resources/dosdevices/c:/users/Public/Desktop/Shared\\\\ Game.lnk\nType=Application\n";
    writeFile(folder + qs("/Shared Game.desktop"), startUnix);
    EXPECT_EQ(NSExeSelection::getLNKFileFromDESKTOPFileContents(QString::fromUtf8(startUnix), wrapper),
              driveC + qs("/users/Public/Desktop/Shared Game.lnk"));
    EXPECT_TRUE(NSExeSelection::getLNKFileFromDESKTOPFileContents(QString::fromUtf8(startUnix), QString()).isNull())
        << "a prefix path needs its wrapper";
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Shared Game.desktop"), wrapper), qs("\"C:\\Games\\Shared Game\\shared.exe\" "));

    // The Wine here names a shortcut it couldn't resolve by its Windows path.
    const QByteArray byWindowsPath = "[Desktop Entry]\nName=Shared Game\nExec=env WINEPREFIX=\"/p\" wine-stable "
                                     "C:\\\\\\\\users\\\\\\\\Public\\\\\\\\Desktop\\\\\\\\Shared\\\\ Game.lnk\n";
    writeFile(folder + qs("/By Windows path.desktop"), byWindowsPath);
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/By Windows path.desktop"), wrapper),
              qs("\"C:\\Games\\Shared Game\\shared.exe\" "));

    // And runs a program it could resolve directly, with its arguments.
    writeFile(folder + qs("/Direct.desktop"),
              "[Desktop Entry]\nExec=env WINEPREFIX=\"/p\" wine-stable C:\\\\\\\\Game\\\\\\\\game.exe -opengl\\\\ -w\n");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Direct.desktop"), wrapper), qs("\"C:\\Game\\game.exe\" -opengl -w"));

    // Steam's entries and Internet shortcuts run the wrapper's Steam client.
    writeFile(folder + qs("/Steam Game.desktop"), "[Desktop Entry]\nExec=steam steam://rungameid/220\n");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Steam Game.desktop"), wrapper),
              qs("\"C:\\Program Files\\Steam\\steam.exe\" -applaunch 220"));
    writeFile(folder + qs("/Game.url"), "[InternetShortcut]\r\nURL=steam://rungameid/4000\r\n");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Game.url"), wrapper),
              qs("\"C:\\Program Files\\Steam\\steam.exe\" -applaunch 4000"));
    writeFile(folder + qs("/Site.URL"), "[InternetShortcut]\r\nURL=https://example.org/\r\n");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(folder + qs("/Site.URL"), wrapper), qs("\"C:\\Program Files\\Steam\\steam.exe\" "));
    EXPECT_EQ(NSExeSelection::getSteamExePathForPort(QString()), qs("C:/Program Files/Steam/steam.exe"));

    // A menu entry that isn't UTF-8 can't be read: the file's own path.
    writeFile(driveC + qs("/Latin.desktop"), "[Desktop Entry]\nName=Caf\xe9\n");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/Latin.desktop"), wrapper), qs("\"C:\\Latin.desktop\" "));
    // Nor is a program in disguise larger than any shortcut.
    writeFile(driveC + qs("/Huge.lnk"), QByteArray(NSExeSelection::maximumShortcutFileSize + 1, 'x'));
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/Huge.lnk"), wrapper), qs("\"C:\\Huge.lnk\" "));
}

TEST_F(RunPathTest, AutorunFilesFoldersAndPrograms)
{
    // An empty open= falls back to OPEN=; Windows line ends and separators.
    writeFile(driveC + qs("/CD/autorun.inf"), "[autorun]\r\nopen=\r\nOPEN=setup.exe\r\nicon=setup.ico\r\n");
    writeFile(driveC + qs("/CD/setup.exe"), "MZ");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/CD"), wrapper), qs("\"C:\\CD\\setup.exe\" "));
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/CD/autorun.inf"), wrapper), qs("\"C:\\CD\\setup.exe\" "));

    writeFile(driveC + qs("/Disc/AUTORUN.INF"), "[AutoRun]\r\nopen=\"Setup\\Install.exe\"  \r\n");
    writeFile(driveC + qs("/Disc/SETUP/INSTALL.EXE"), "MZ");
    EXPECT_EQ(NSExeSelection::getAutorunPathFromFile(driveC + qs("/Disc/AUTORUN.INF")), driveC + qs("/Disc/SETUP/INSTALL.EXE"));
    EXPECT_EQ(NSExeSelection::pathByUpdatingPath(driveC + qs("/Disc"), wrapper), qs("C:/Disc/SETUP/INSTALL.EXE"));

    // The last line needs no line feed.
    writeFile(driveC + qs("/Last/autorun.inf"), "[autorun]\nopen=go.exe");
    writeFile(driveC + qs("/Last/go.exe"), "MZ");
    EXPECT_EQ(NSExeSelection::getAutorunPathFromFile(driveC + qs("/Last/autorun.inf"), wrapper), qs("C:/Last/go.exe"));

    // A program that isn't there: nothing, and the inf itself is the run path.
    writeFile(driveC + qs("/CD2/autorun.inf"), "[autorun]\nopen=missing.exe\n");
    EXPECT_TRUE(NSExeSelection::getAutorunPathFromFile(driveC + qs("/CD2/autorun.inf")).isNull());
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/CD2/autorun.inf"), wrapper), qs("\"C:\\CD2\\autorun.inf\" "));
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/CD2"), wrapper), qs("\"C:\\CD2\" "));
    // No open entry, an empty one, a path out of the folder, an unreadable file.
    for (const char *text : {"[autorun]\nicon=a.ico\n", "[autorun]\nopen=\n", "[autorun]\nopen=\"\"\n", "[autorun]\nopen=../CD/setup.exe\n"}) {
        writeFile(driveC + qs("/CD3/autorun.inf"), text);
        EXPECT_TRUE(NSExeSelection::getAutorunPathFromFile(driveC + qs("/CD3/autorun.inf")).isNull()) << text;
    }
    EXPECT_TRUE(NSExeSelection::getAutorunPathFromFile(driveC + qs("/none/autorun.inf")).isNull());

    // A program is its own run path; a folder without autorun its Windows path.
    writeFile(driveC + qs("/Games/run.exe"), "MZ");
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/Games/run.exe"), wrapper), qs("\"C:\\Games\\run.exe\" "));
    EXPECT_EQ(NSExeSelection::selectAsMainExe(driveC + qs("/Games"), wrapper), qs("\"C:\\Games\" "));
}

TEST(NeededLibraries, NamesBeforeLibraryExtensions)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("libraries"));
    const QString exe = folder + qs("/lib.exe");
    const char mentions[] = "MZ\0\0KERNEL32.DLL\0kernel32.dll\0gdi.dll\0USER32.dll\0api-ms-win-core-synch-l1-2-0.dll\0"
                            "d3d9.DLL|Mixed.Dll|x.ocx|ab .dll|a#quartz.ax|";
    writeFile(exe, QByteArray(mentions, sizeof(mentions) - 1) + QByteArray(40, 'w') + ".OCX");
    EXPECT_EQ(NSExeNeededLibraries::librariesFromFileAtPath(exe),
              (QStringList{qs("KERNEL32"), qs("kernel32"), qs("gdi"), qs("USER32"), qs("win-core-synch-l1-2-0"), qs("d3d9"),
                           qs("x"), qs("quartz"), QString(21, QLatin1Char('w'))}));

    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt(".DLx", 4, 0), 0);
    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt(".ax", 3, 0), 0);
    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt(".Dl", 3, 0), -1);
    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt(".D", 2, 0), -1);
    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt("xDLL", 4, 0), -1);
    EXPECT_EQ(NSExeNeededLibraries::hasLibraryExtensionAt(".DL", 3, 1), -1);

    // The Tools action: longer than three characters, lower case, once each.
    AlertRecorder alerts;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &panel) {
        EXPECT_EQ(panel.title, qs("Select the EXE to check the libraries"));
        EXPECT_EQ(panel.allowedFileTypes, (QStringList{qs("exe"), qs("EXE")}));
        EXPECT_FALSE(panel.canChooseDirectories);
        EXPECT_TRUE(panel.treatsPackagesAsDirectories);
        return QStringList{exe};
    });
    NSExeNeededLibraries::checkExeNeededLibraries();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, qs("Needed libraries"));
    EXPECT_EQ(alerts.requests[0].informativeText,
              qs("lib.exe needs the following libraries to work properly:\n\n"
                 "kernel32, user32, win-core-synch-l1-2-0, d3d9, quartz, wwwwwwwwwwwwwwwwwwwww"));
}

TEST(NeededLibraries, AFileThatIsntAWindowsProgramIsToldSo)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("not-programs"));
    struct Case { const char *name; QByteArray bytes; const char *told; };
    const Case cases[] = {
        // Library names in it don't make a text a program.
        {"notes.exe", "see kernel32.dll and d3d9.dll", "notes.exe isn't a Windows program, so it has no libraries to list."},
        {"elf.exe", QByteArray("\x7f" "ELF\2\1\1\0libc.so.6\0", 17), "elf.exe isn't a Windows program, so it has no libraries to list."},
        {"empty.exe", "", "empty.exe isn't a Windows program, so it has no libraries to list."},
        {"M.exe", "M", "M.exe isn't a Windows program, so it has no libraries to list."},
        {"dos.exe", "MZ", "dos.exe needs the following libraries to work properly:\n\n"},
    };
    AlertRecorder alerts;
    QString chosen;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{chosen}; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        chosen = folder + QLatin1Char('/') + qs(c.name);
        writeFile(chosen, c.bytes);
        alerts.clear();
        NSExeNeededLibraries::checkExeNeededLibraries();
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].message, qs("Needed libraries"));
        EXPECT_EQ(alerts.requests[0].informativeText, qs(c.told));
    }
    chosen = folder + qs("/missing.exe");
    alerts.clear();
    NSExeNeededLibraries::checkExeNeededLibraries();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_TRUE(alerts.requests[0].informativeText.startsWith(qs("missing.exe couldn't be read: "))) << alerts.requests[0].informativeText.toStdString();
}

TEST(NeededLibraries, PiecesLimitsAndUnreadableFiles)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("libraries"));

    // Only the first 10000 mentions count.
    QByteArray many;
    for (int i = 0; i < 10005; ++i)
        many += QStringLiteral("a%1.dll\n").arg(i, 5, 10, QLatin1Char('0')).toLatin1();
    writeFile(folder + qs("/many.exe"), many);
    const QStringList names = NSExeNeededLibraries::librariesFromFileAtPath(folder + qs("/many.exe"));
    ASSERT_EQ(names.size(), 10000);
    EXPECT_EQ(names.last(), qs("a09999"));

    // A short piece after a full one is looked at only as far as it goes.
    writeFile(folder + qs("/short.exe"), "abcd.DLL" + QByteArray(191, 'y') + "k\n");
    EXPECT_EQ(NSExeNeededLibraries::librariesFromFileAtPath(folder + qs("/short.exe")), QStringList{qs("abcd")});
    // An extension cut by the end of a piece, or by a line break, is not seen.
    writeFile(folder + qs("/cut.exe"), QByteArray(197, 'z') + ".dll\nname.d\nll");
    EXPECT_TRUE(NSExeNeededLibraries::librariesFromFileAtPath(folder + qs("/cut.exe")).isEmpty());

    EXPECT_TRUE(NSExeNeededLibraries::librariesFromFileAtPath(folder + qs("/missing.exe")).isEmpty());
    EXPECT_TRUE(NSExeNeededLibraries::scanLibraryNamesInFile(folder).isEmpty());
}
