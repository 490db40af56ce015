#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextView.h"
#include "editing/NSPropertiesWindow.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineRegistry.h"
#include "model/WrapperCatalogueDescription.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WidgetLayout.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, data)) << qPrintable(path);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A registry file as Wine writes it, around the given sections.
QByteArray registry(const char *sections)
{
    return QByteArray("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n") + sections;
}

QImage filled(const QColor &colour, int side = 64)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A Wineskin wrapper as the installation leaves it: Info.plist, launcher, a
// prefix with drive C and both registries, and its icon file.
struct Wrapper
{
    QString path;
    QString prefix;
    QString userRegistry() const { return prefix + qs("user.reg"); }
    QString systemRegistry() const { return prefix + qs("system.reg"); }
    QString driveC() const { return prefix + qs("drive_c/"); }
    QVariantMap plist() const { return PropertyList::readDictionaryFromFile(path + qs("/Contents/Info.plist")).valueOr(QVariantMap()); }
};

Wrapper makeWrapper(const QString &folder, const QString &name, const QVariantMap &plist = {},
                    const char *userSections = "", const char *systemSections = "")
{
    Wrapper wrapper;
    wrapper.path = folder + QLatin1Char('/') + name + qs(".app");
    QVariantMap info{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")},
                     {qs("CFBundleIconFile"), qs("Wineskin")},
                     {qs("CFBundleName"), name}};
    for (auto it = plist.cbegin(); it != plist.cend(); ++it)
        info.insert(it.key(), it.value());
    QDir().mkpath(wrapper.path + qs("/Contents/MacOS"));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper.path + qs("/Contents/Info.plist"), info));
    writeFile(wrapper.path + qs("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n");
    wrapper.prefix = wrapper.path + qs("/Contents/Resources/");
    QDir().mkpath(wrapper.prefix + qs("dosdevices"));
    QDir().mkpath(wrapper.prefix + qs("drive_c/Game"));
    QDir().mkpath(wrapper.prefix + qs("drive_d/Games"));
    EXPECT_TRUE(QFile::link(qs("../drive_c"), wrapper.prefix + qs("dosdevices/c:")));
    EXPECT_TRUE(QFile::link(qs("../drive_d"), wrapper.prefix + qs("dosdevices/d:")));
    writeFile(wrapper.userRegistry(), registry(userSections));
    writeFile(wrapper.systemRegistry(), registry(systemSections));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    EXPECT_TRUE(port && port->icon().setIconWithImage(filled(Qt::red, 128)));
    return wrapper;
}

// A custom-EXE bundle inside the wrapper, with its own settings.
QString makeCustomExe(const Wrapper &wrapper, const QString &name, const QVariantMap &plist)
{
    const QString bundle = wrapper.path + QLatin1Char('/') + name + qs(".app");
    QDir().mkpath(bundle + qs("/Contents/MacOS"));
    QVariantMap info{{qs("CFBundleIconFile"), qs("Wineskin")}};
    for (auto it = plist.cbegin(); it != plist.cend(); ++it)
        info.insert(it.key(), it.value());
    EXPECT_TRUE(PropertyList::writeToFile(bundle + qs("/Contents/Info.plist.cexe"), info));
    return bundle;
}

QString makeBoxer(const QString &folder, const QString &name)
{
    const QString bundle = folder + QLatin1Char('/') + name + qs(".boxer");
    QDir().mkpath(bundle);
    EXPECT_TRUE(PropertyList::writeToFile(bundle + qs("/Game Info.plist"), QVariantMap{{qs("BXGameName"), name}}));
    return bundle;
}

// The main program a wrapper's settings name, read as the settings reader
// reads a description back.
QString mainRunPath(const QString &wrapperPath)
{
    const auto port = NSPortManager::managerForPortAtPath(wrapperPath);
    return port ? NSPortDataLoader::pathForMainExeAtPort(*port, NSPortDataLoader::portTypeForWrapper(wrapperPath)) : QString();
}

class PropertiesWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(qs("properties")); }

    QString folder;
    AlertRecorder alerts;
};

TEST_F(PropertiesWindowTest, LoadsAWrapperIntoTheFields)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Loaded"),
                                        {{qs("CFBundleName"), qs("Shown Name")},
                                         {qs("Program Name and Path"), qs("/Game/game.exe")},
                                         {qs("Program Flags"), qs("-opengl -w")},
                                         {qs("IsFnToggleEnabled"), 1}},
                                        "[Software\\\\Wine\\\\X11 Driver]\n\"ShowSystray\"=\"N\"\n",
                                        "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\FontSubstitutes]\n"
                                        "\"MS Shell Dlg\"=\"Helvetica Neue Medium\"\n");
    writeFile(wrapper.path + qs("/mg_desc.json"), R"({"Description":"<p>A <b>bold</b> game</p>"})");
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);

    EXPECT_TRUE(window.isWineskinWrapper());
    EXPECT_EQ(window.nameField()->text(), qs("Shown Name"));
    EXPECT_EQ(window.versionField()->text(), qs("1.0"));
    EXPECT_TRUE(window.runField()->isEnabled());
    EXPECT_EQ(window.runField()->text(), qs("\"C:\\Game\\game.exe\" -opengl -w"));
    EXPECT_FALSE(window.wineSystemTrayField()->isChecked());
    EXPECT_TRUE(window.helveticaNeueField()->isChecked());
    EXPECT_FALSE(window.highQualityModeCheckBox()->isChecked());
    EXPECT_TRUE(window.fnToggleField()->isChecked());
    EXPECT_EQ(window.actualWindowType(), NSPropertiesWindow::DefaultWindowType);
    EXPECT_EQ(window.imageField()->image().pixelColor(10, 10), QColor(Qt::red));
    EXPECT_TRUE(window.descriptionField()->toPlainText().contains(qs("A bold game")));

    // Without flags the path stands alone; with empty flags one blank follows.
    struct Case
    {
        QVariantMap plist;
        const char *runField;
        bool enabled;
    };
    const Case cases[] = {
        {{{qs("Program Name and Path"), qs("/Game/game.exe")}}, "\"C:\\Game\\game.exe\"", true},
        {{{qs("Program Name and Path"), qs("/Game/game.exe")}, {qs("Program Flags"), qs("")}}, "\"C:\\Game\\game.exe\" ", true},
        {{}, "", false},
    };
    int index = 0;
    for (const Case &c : cases) {
        const Wrapper other = makeWrapper(folder, qs("RunField%1").arg(index++), c.plist);
        window.loadDataFromWrapperAtPath(other.path);
        EXPECT_EQ(window.runField()->text(), qs(c.runField));
        EXPECT_EQ(window.runField()->isEnabled(), c.enabled);
        // Without a CFBundleName-free default the bundle's own name shows.
        EXPECT_TRUE(window.wineSystemTrayField()->isChecked());
        EXPECT_FALSE(window.helveticaNeueField()->isChecked());
    }
}

TEST_F(PropertiesWindowTest, TheDriverDecidesWhichSwitchesCanChange)
{
    struct Case
    {
        const char *userSections;
        const char *engine; // null for none
        bool highQualityEnabled, windowTypesEnabled, highQualityOn;
    };
    const Case cases[] = {
        {"", nullptr, false, true, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n", "WS11Wine5.0", true, false, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n[Software\\\\Wine\\\\Mac Driver]\n\"RetinaMode\"=\"Y\"\n",
         "WS11Wine5.0", true, false, true},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n", "WS8WineCXG10.0.0", false, true, false},
        {"[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"x11\"\n[Software\\\\Wine\\\\Mac Driver]\n\"RetinaMode\"=\"N\"\n",
         "WS11Wine5.0", false, true, false},
    };
    // The Mac driver only greys what it replaces on a Mac.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(qs("10.13.6"));
    NSPropertiesWindow window;
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userSections);
        const Wrapper wrapper = makeWrapper(folder, qs("Driver%1").arg(index++), {}, c.userSections);
        if (c.engine)
            writeFile(wrapper.path + qs("/Contents/Frameworks/wswine.bundle/version"), QByteArray(c.engine) + '\n');
        window.loadDataFromWrapperAtPath(wrapper.path);
        EXPECT_EQ(window.highQualityModeCheckBox()->isEnabled(), c.highQualityEnabled);
        EXPECT_EQ(window.highQualityModeCheckBox()->isChecked(), c.highQualityOn);
        for (QRadioButton *button : {window.fullResolutionModeButton(), window.windowedModeButton(), window.defaultModeButton()})
            EXPECT_EQ(button->isEnabled(), c.windowTypesEnabled);
    }
}

// Ports run with X11 off a Mac: the window modes apply whatever the wrapper's
// driver, and the switches only a Mac uses show their values, can't be
// changed, say why, and are left as they are by a save.
TEST_F(PropertiesWindowTest, OffAMacTheWindowModesApplyAndTheMacsSwitchesAreKept)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Mac Made"),
                                        {{qs("Program Name and Path"), qs("/Game/game.exe")}, {qs("IsFnToggleEnabled"), true}},
                                        "[Software\\\\Wine\\\\Drivers]\n\"Graphics\"=\"mac\"\n"
                                        "[Software\\\\Wine\\\\Mac Driver]\n\"RetinaMode\"=\"Y\"\n",
                                        "[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\FontSubstitutes]\n"
                                        "\"MS Shell Dlg\"=\"Helvetica Neue Medium\"\n");
    writeFile(wrapper.path + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n");
    const QByteArray userBefore = readBytes(wrapper.userRegistry());
    const QByteArray systemBefore = readBytes(wrapper.systemRegistry());
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.show();
    for (QRadioButton *button : {window.fullResolutionModeButton(), window.windowedModeButton(), window.defaultModeButton()})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    for (QCheckBox *box : {window.highQualityModeCheckBox(), window.fnToggleField(), window.helveticaNeueField()}) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isEnabled());
        EXPECT_TRUE(box->isChecked());
        EXPECT_EQ(box->toolTip(), qs("Only on a Mac"));
    }
    EXPECT_TRUE(window.wineSystemTrayField()->isEnabled());

    window.nameField()->setText(qs("Renamed Here"));
    window.applyButton();
    EXPECT_TRUE(alerts.messages().isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(wrapper.plist().value(qs("CFBundleName")).toString(), qs("Renamed Here"));
    // Stored as a Mac's tools write it, not as the window would.
    EXPECT_EQ(wrapper.plist().value(qs("IsFnToggleEnabled")), QVariant(true));
    EXPECT_EQ(readBytes(wrapper.userRegistry()), userBefore);
    EXPECT_EQ(readBytes(wrapper.systemRegistry()), systemBefore);
}

TEST_F(PropertiesWindowTest, SavesEachKindOfRunPath)
{
    struct Case
    {
        const char *runField;
        const char *programNameAndPath;
        int useStartExe;
        const char *programFlags;
        const char *batchFile;  // null when none is written
        const char *readBack;   // the run path the settings reader gives
    };
    const Case cases[] = {
        // On drive C: the path after "C:" and the flags.
        {"\"C:\\Game\\game.exe\" -opengl -w", "/Game/game.exe", 0, "-opengl -w", nullptr, "\"C:/Game/game.exe\" -opengl -w"},
        // The extension is compared in lower case.
        {"\"C:\\Game\\GAME.EXE\"", "/Game/GAME.EXE", 0, "", nullptr, "\"C:/Game/GAME.EXE\" "},
        {"\"c:\\Game\\setup.msi\" /q", "/Game/setup.msi", 1, "/q", nullptr, "\"C:/Game/setup.msi\" /q"},
        {"\"C:\\Game\\run.bat\"", "/Game/run.bat", 1, "", nullptr, "\"C:/Game/run.bat\" "},
        // Another drive: through the batch file named after the port, which
        // reads back as the program and flags it starts.
        {"\"D:\\Games\\game.exe\" -windowed", "/execRun Game.bat", 1, "", "\"D:/Games/game.exe\" -windowed",
         "\"D:/Games/game.exe\" -windowed"},
        {"\"Z:\\opt\\game.exe\"", "/execRun Game.bat", 1, "", "\"Z:/opt/game.exe\" ", "\"Z:/opt/game.exe\" "},
        // No usable path: the text itself goes into the batch file.
        {"game.exe -fast", "/execRun Game.bat", 1, "", "game.exe -fast", "\"C:/execRun Game.bat\" "},
    };
    NSPropertiesWindow window;
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.runField);
        const Wrapper wrapper = makeWrapper(folder, qs("Run%1").arg(index++),
                                            {{qs("Program Name and Path"), qs("/old.exe")}, {qs("Program Flags"), qs("-old")}});
        // The settings reader asks for an engine a wrapper doesn't name.
        writeFile(wrapper.path + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n");
        window.loadDataFromWrapperAtPath(wrapper.path);
        window.nameField()->setText(qs("Run Game"));
        window.runField()->setText(qs(c.runField));
        ASSERT_TRUE(window.saveDataToWrapper());
        const QVariantMap plist = wrapper.plist();
        EXPECT_EQ(plist.value(qs("Program Name and Path")).toString(), qs(c.programNameAndPath));
        EXPECT_EQ(plist.value(qs("use start.exe")), QVariant(c.useStartExe));
        EXPECT_EQ(plist.value(qs("Program Flags")).toString(), qs(c.programFlags));
        const QString batch = wrapper.driveC() + qs("execRun Game.bat");
        if (c.batchFile)
            EXPECT_EQ(QString::fromLatin1(readBytes(batch)).trimmed(), qs(c.batchFile).trimmed());
        else
            EXPECT_FALSE(QFileInfo::exists(batch));
        EXPECT_EQ(mainRunPath(wrapper.path), qs(c.readBack));
        const auto description = NSWineskinPortData::initWithPortAtPath(wrapper.path);
        ASSERT_TRUE(description.has_value());
        EXPECT_EQ(description->mainExe().value(qs("path")).toString(), qs(c.readBack));
    }
    EXPECT_TRUE(alerts.messages().isEmpty()) << qPrintable(alerts.messages().join(qs("\n")));
}

TEST_F(PropertiesWindowTest, RunPathsThatCantBeSavedAreRefusedOrKept)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Refused"),
                                        {{qs("Program Name and Path"), qs("/Game/game.exe")}, {qs("Program Flags"), qs("-a")}});
    NSPropertiesWindow window;

    // A batch file holds one line of ASCII: the old run path stays.
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.runField()->setText(qs("\"D:\\Spiele\\Straße.exe\""));
    EXPECT_FALSE(window.saveDataToWrapper());
    ASSERT_FALSE(alerts.messages().isEmpty());
    EXPECT_EQ(alerts.messages().first(), qs("The run path can't be saved: a batch file holds one line of plain ASCII text."));
    EXPECT_EQ(wrapper.plist().value(qs("Program Name and Path")).toString(), qs("/Game/game.exe"));
    EXPECT_EQ(wrapper.plist().value(qs("Program Flags")).toString(), qs("-a"));

    // A port without a main program keeps none: no batch file that starts nothing.
    alerts.clear();
    const Wrapper unset = makeWrapper(folder, qs("Unset"));
    window.loadDataFromWrapperAtPath(unset.path);
    EXPECT_FALSE(window.runField()->isEnabled());
    EXPECT_TRUE(window.saveDataToWrapper());
    EXPECT_FALSE(unset.plist().contains(qs("Program Name and Path")));
    EXPECT_TRUE(QDir(unset.driveC()).entryList({qs("*.bat")}, QDir::Files).isEmpty());
    EXPECT_TRUE(alerts.messages().isEmpty());
}

TEST_F(PropertiesWindowTest, WindowTypeRoundTrips)
{
    const QVariantMap screen{{qs("Use RandR"), 1},
                             {qs("Fullscreen"), 0},
                             {qs("Resolution"), qs("novdx24sleep0")},
                             {qs("Program Name and Path"), qs("/Game/game.exe")}};
    const Wrapper wrapper = makeWrapper(folder, qs("Screens"), screen);
    NSPropertiesWindow window;

    // Default to full resolution: the former settings are kept aside.
    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_EQ(window.actualWindowType(), NSPropertiesWindow::DefaultWindowType);
    window.changeWindowMode(NSPropertiesWindow::FullResolutionWindowType);
    ASSERT_TRUE(window.saveDataToWrapper());
    QVariantMap plist = wrapper.plist();
    EXPECT_TRUE(plist.contains(qs("OriginalResolution")));
    EXPECT_EQ(NSWineskinPortData::integerWithObject(plist.value(qs("Use RandR"))), 0);
    EXPECT_EQ(NSWineskinPortData::integerWithObject(plist.value(qs("Fullscreen"))), 1);
    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_EQ(window.actualWindowType(), NSPropertiesWindow::FullResolutionWindowType);

    // Full resolution to windowed switches the full-screen flag only.
    const QString kept = plist.value(qs("OriginalResolution")).toString();
    window.changeWindowMode(NSPropertiesWindow::WindowedWindowType);
    ASSERT_TRUE(window.saveDataToWrapper());
    plist = wrapper.plist();
    EXPECT_EQ(NSWineskinPortData::integerWithObject(plist.value(qs("Fullscreen"))), 0);
    EXPECT_EQ(plist.value(qs("OriginalResolution")).toString(), kept);
    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_EQ(window.actualWindowType(), NSPropertiesWindow::WindowedWindowType);

    // Back to default: the former values, "Resolution" rebuilt, nothing kept aside.
    window.changeWindowMode(NSPropertiesWindow::DefaultWindowType);
    ASSERT_TRUE(window.saveDataToWrapper());
    plist = wrapper.plist();
    EXPECT_FALSE(plist.contains(qs("OriginalResolution")));
    EXPECT_TRUE(NSWineskinPortData::boolWithObject(plist.value(qs("Use RandR"))));
    EXPECT_FALSE(NSWineskinPortData::boolWithObject(plist.value(qs("Fullscreen"))));
    EXPECT_EQ(plist.value(qs("Resolution")).toString(), screen.value(qs("Resolution")).toString());
    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_EQ(window.actualWindowType(), NSPropertiesWindow::DefaultWindowType);

    // Saving without a change of type leaves the screen settings alone.
    const QVariantMap before = wrapper.plist();
    ASSERT_TRUE(window.saveDataToWrapper());
    for (const char *key : {"Use RandR", "Fullscreen", "Resolution"})
        EXPECT_EQ(wrapper.plist().value(qs(key)), before.value(qs(key))) << key;
}

TEST_F(PropertiesWindowTest, RegistriesAreWrittenOnlyForAChangedSwitch)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Switches"), {{qs("Program Name and Path"), qs("/Game/game.exe")}},
                                        "[Software\\\\Wine\\\\Drivers] 1700000000\n\"Graphics\"=\"mac\"\n",
                                        "[Software\\\\Wine\\\\Drives] 1700000000\n\"d:\"=\"hd\"\n");
    writeFile(wrapper.path + qs("/Contents/Frameworks/wswine.bundle/version"), "WS11Wine5.0\n");
    const QByteArray userBefore = readBytes(wrapper.userRegistry());
    const QByteArray systemBefore = readBytes(wrapper.systemRegistry());
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.nameField()->setText(qs("Renamed Only"));
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_EQ(readBytes(wrapper.userRegistry()), userBefore);
    EXPECT_EQ(readBytes(wrapper.systemRegistry()), systemBefore);
    // A switch turned and turned back is no change either.
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.helveticaNeueField()->setChecked(true);
    window.helveticaNeueField()->setChecked(false);
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_EQ(readBytes(wrapper.userRegistry()), userBefore);
    EXPECT_EQ(readBytes(wrapper.systemRegistry()), systemBefore);

    // Each switch writes its values, and its values only.
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.wineSystemTrayField()->setChecked(false);
    window.highQualityModeCheckBox()->setChecked(true);
    window.helveticaNeueField()->setChecked(true);
    ASSERT_TRUE(window.saveDataToWrapper());
    auto port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    NSWineRegistry *user = port->prefix().userRegistry();
    NSWineRegistry *system = port->prefix().systemRegistry();
    EXPECT_EQ(user->getValueForKey(qs("ShowSystray"), qs("[Software\\\\Wine\\\\X11 Driver]")), qs("\"N\""));
    EXPECT_EQ(user->getValueForKey(qs("RetinaMode"), qs("[Software\\\\Wine\\\\Mac Driver]")), qs("\"Y\""));
    EXPECT_EQ(user->getValueForKey(qs("LogPixels"), qs("[Software\\\\Wine\\\\Fonts]")), qs("dword:00000069"));
    EXPECT_EQ(user->getValueForKey(qs("Graphics"), qs("[Software\\\\Wine\\\\Drivers]")), qs("\"mac\""));
    const QString substitutes = qs("[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\FontSubstitutes]");
    EXPECT_EQ(system->getValueForKey(qs("MS Shell Dlg"), substitutes), qs("\"Helvetica Neue Medium\""));
    EXPECT_EQ(system->getValueForKey(qs("MS Shell Dlg 2"), substitutes), qs("\"Helvetica Neue Medium\""));
    EXPECT_EQ(system->getValueForKey(qs("LogPixels"),
                                     qs("[System\\\\CurrentControlSet\\\\Hardware Profiles\\\\Current\\\\Software\\\\Fonts]")),
              qs("dword:00000069"));
    EXPECT_EQ(system->getValueForKey(qs("d:"), qs("[Software\\\\Wine\\\\Drives]")), qs("\"hd\""));

    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_FALSE(window.wineSystemTrayField()->isChecked());
    EXPECT_TRUE(window.highQualityModeCheckBox()->isChecked());
    EXPECT_TRUE(window.helveticaNeueField()->isChecked());
    window.wineSystemTrayField()->setChecked(true);
    window.highQualityModeCheckBox()->setChecked(false);
    window.helveticaNeueField()->setChecked(false);
    ASSERT_TRUE(window.saveDataToWrapper());
    port = NSPortManager::managerForWrapperAtPath(wrapper.path);
    EXPECT_EQ(port->prefix().userRegistry()->getValueForKey(qs("ShowSystray"), qs("[Software\\\\Wine\\\\X11 Driver]")), qs("\"Y\""));
    EXPECT_EQ(port->prefix().userRegistry()->getValueForKey(qs("RetinaMode"), qs("[Software\\\\Wine\\\\Mac Driver]")), qs("\"N\""));
    EXPECT_EQ(port->prefix().userRegistry()->getValueForKey(qs("LogPixels"), qs("[Software\\\\Wine\\\\Fonts]")), qs("dword:00000060"));
    EXPECT_EQ(port->prefix().systemRegistry()->getValueForKey(qs("MS Shell Dlg"), substitutes), qs("\"Tahoma\""));
    EXPECT_EQ(port->prefix().systemRegistry()->getValueForKey(qs("MS Shell Dlg 2"), substitutes), qs("\"Tahoma\""));
}

TEST_F(PropertiesWindowTest, NameVersionFnToggleAndDescription)
{
    // The fn switch is a Mac's.
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(qs("10.13.6"));
    const Wrapper wrapper = makeWrapper(folder, qs("Plain"), {{qs("Program Name and Path"), qs("/Game/game.exe")}});
    NSPropertiesWindow window;
    QSignalSpy saved(&window, &NSPropertiesWindow::portSaved);
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.nameField()->setText(qs("New Title"));
    window.versionField()->setText(qs("2.5"));
    window.fnToggleField()->setChecked(true);
    window.descriptionField()->setHtml(qs("<p>Shoot <b>everything</b></p>"));
    ASSERT_TRUE(window.saveDataToWrapper());

    // A wrapper keeps its bundle name: only its display name changes.
    EXPECT_TRUE(QFileInfo(wrapper.path).isDir());
    const QVariantMap plist = wrapper.plist();
    EXPECT_EQ(plist.value(qs("CFBundleName")).toString(), qs("New Title"));
    EXPECT_EQ(plist.value(qs("CFBundleShortVersionString")).toString(), qs("2.5"));
    EXPECT_EQ(plist.value(qs("IsFnToggleEnabled")), QVariant(1));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0][0].toString(), wrapper.path);
    EXPECT_EQ(saved[0][1].toString(), wrapper.path);
    EXPECT_FALSE(saved[0][2].toBool());

    const QString html = WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper.path).value(qs("Description")).toString();
    EXPECT_TRUE(html.contains(qs("everything")));
    EXPECT_TRUE(html.contains(qs("font-weight")));
    const auto description = NSWineskinPortData::initWithPortAtPath(wrapper.path);
    ASSERT_TRUE(description.has_value());
    EXPECT_TRUE(description->portDescription().contains(qs("everything")));

    window.loadDataFromWrapperAtPath(wrapper.path);
    EXPECT_EQ(window.nameField()->text(), qs("New Title"));
    EXPECT_EQ(window.versionField()->text(), qs("2.5"));
    EXPECT_TRUE(window.fnToggleField()->isChecked());
    EXPECT_EQ(window.descriptionField()->toPlainText(), qs("Shoot everything"));
}

TEST_F(PropertiesWindowTest, RenamesStayInTheirFolderAndRefuseBadNames)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Host"));
    makeCustomExe(wrapper, qs("Taken"), {});
    const QString bystander = folder + qs("/bystander");
    QDir().mkpath(bystander);

    struct Case
    {
        const char *name;
        bool boxer;
        const char *expectedFile;   // the bundle's file name afterwards
        const char *alert;          // null for none
    };
    const Case cases[] = {
        {"Game", false, "Game.app", nullptr},
        {"Game With Blanks", false, "Game With Blanks.app", nullptr},
        {"Game", true, "Game.boxer", nullptr},
        {"Taken", false, "Editor.app", "There is already an app with that name in the same folder! The app couldn't be renamed!"},
        {"../bystander/Escaped", false, "Editor.app", "The name \"../bystander/Escaped\" can't be used: a name must be one file name, without \"/\" and not beginning with \".\"."},
        {"..", false, "Editor.app", "The name \"..\" can't be used: a name must be one file name, without \"/\" and not beginning with \".\"."},
        {".hidden", false, "Editor.app", "The name \".hidden\" can't be used: a name must be one file name, without \"/\" and not beginning with \".\"."},
        {"", false, "Editor.app", "The name \"\" can't be used: a name must be one file name, without \"/\" and not beginning with \".\"."},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        const QString holder = folder + qs("/holder%1").arg(index++);
        QDir().mkpath(holder);
        QString bundle;
        QString inside;
        if (c.boxer) {
            bundle = makeBoxer(holder, qs("Editor"));
            inside = holder;
        } else {
            bundle = makeCustomExe(wrapper, qs("Editor"), {{qs("Program Name and Path"), qs("/Game/game.exe")},
                                                           {qs("CFBundleName"), qs("Editor")}});
            inside = wrapper.path;
        }
        NSPropertiesWindow window;
        QSignalSpy saved(&window, &NSPropertiesWindow::portSaved);
        window.loadDataFromWrapperAtPath(bundle);
        EXPECT_EQ(window.nameField()->text(), qs("Editor"));
        window.nameField()->setText(qs(c.name));
        const bool ok = window.saveDataToWrapper();
        EXPECT_EQ(ok, c.alert == nullptr);
        const QString expected = inside + QLatin1Char('/') + qs(c.expectedFile);
        EXPECT_TRUE(QFileInfo(expected).isDir()) << qPrintable(expected);
        if (c.alert) {
            ASSERT_EQ(alerts.messages().size(), 1);
            EXPECT_EQ(alerts.messages().first(), qs(c.alert));
        } else {
            EXPECT_TRUE(alerts.messages().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(bundle));
            ASSERT_EQ(saved.size(), 1);
            EXPECT_EQ(saved[0][0].toString(), bundle);
            EXPECT_EQ(saved[0][1].toString(), expected);
            EXPECT_EQ(saved[0][2].toBool(), !c.boxer);
            EXPECT_EQ(window.wrapperPath(), expected);
        }
        EXPECT_TRUE(QDir(bystander).isEmpty());
        // Put back for the next case.
        if (!c.alert)
            ASSERT_TRUE(QDir().rename(expected, bundle));
        else if (!c.boxer) {
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(bundle);
        }
    }
    // A refused name wrote nothing: the custom EXE's settings stay as they were.
    const QString kept = makeCustomExe(wrapper, qs("Kept"), {{qs("CFBundleName"), qs("Kept")}});
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(kept);
    window.nameField()->setText(qs("a/b"));
    window.versionField()->setText(qs("9"));
    EXPECT_FALSE(window.saveDataToWrapper());
    const QVariantMap plist = PropertyList::readDictionaryFromFile(kept + qs("/Contents/Info.plist.cexe")).valueOr(QVariantMap());
    EXPECT_FALSE(plist.contains(qs("CFBundleShortVersionString")));
}

TEST(PropertiesWindowNames, OneFileNameNotHidden)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const QString lineBreak = QStringLiteral("a\nb");
    struct Case
    {
        QString name;
        bool acceptable;
    };
    const Case cases[] = {
        {qs("Game"), true},         {qs("Game 2: The Return"), true}, {qs("Über Spiel"), true},
        {qs("a.b"), true},          {qs("Game."), true},              {qs(""), false},
        {qs("."), false},           {qs(".."), false},                {qs(".Game"), false},
        {qs("a/b"), false},         {qs("/abs"), false},              {qs("a\\b"), false},
        {nul, false},               {lineBreak, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NSPropertiesWindow::isAcceptableName(c.name), c.acceptable) << qPrintable(c.name);
}

TEST_F(PropertiesWindowTest, ACustomExesLinkBesideTheWrapperFollowsItsRename)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Linked"));
    const QString bundle = makeCustomExe(wrapper, qs("Editor"), {{qs("Program Name and Path"), qs("/Game/editor.exe")}});
    ASSERT_TRUE(QFile::link(qs("Linked.app/Editor.app"), folder + qs("/Editor.app")));
    // The user's own item named as a link would be stays as it is.
    const QString other = makeCustomExe(wrapper, qs("Tool"), {{qs("Program Name and Path"), qs("/Game/tool.exe")}});
    QDir().mkpath(folder + qs("/Tool.app"));

    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(bundle);
    window.nameField()->setText(qs("Level Editor"));
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_FALSE(QFileInfo(folder + qs("/Editor.app")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(folder + qs("/Editor.app")));
    const QFileInfo alias(folder + qs("/Level Editor.app"));
    EXPECT_TRUE(alias.isSymLink());
    EXPECT_EQ(alias.canonicalFilePath(), QFileInfo(wrapper.path + qs("/Level Editor.app")).canonicalFilePath());

    window.loadDataFromWrapperAtPath(other);
    window.nameField()->setText(qs("Tools"));
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_TRUE(QFileInfo(folder + qs("/Tool.app")).isDir());
    EXPECT_FALSE(QFileInfo(folder + qs("/Tool.app")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(folder + qs("/Tools.app")));
    EXPECT_TRUE(QFileInfo(wrapper.path + qs("/Tools.app")).isDir());
}

TEST_F(PropertiesWindowTest, ABoxerBundleSavesOnlyItsIconAndDescription)
{
    const QString boxer = makeBoxer(folder, qs("Dosbox Game"));
    const QByteArray settingsBefore = readBytes(boxer + qs("/Game Info.plist"));
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(boxer);
    EXPECT_TRUE(window.isBoxerWrapper());
    EXPECT_EQ(window.nameField()->text(), qs("Dosbox Game"));
    for (QWidget *control : std::initializer_list<QWidget *>{window.runField(), window.wineSystemTrayField(),
                                                            window.helveticaNeueField(), window.highQualityModeCheckBox(),
                                                            window.fnToggleField(), window.fullResolutionModeButton(),
                                                            window.windowedModeButton(), window.defaultModeButton()})
        EXPECT_FALSE(control->isEnabled());
    window.descriptionField()->setPlainText(qs("Old times"));
    window.versionField()->setText(qs("3.0"));
    window.fnToggleField()->setChecked(true);
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_EQ(readBytes(boxer + qs("/Game Info.plist")), settingsBefore);
    EXPECT_TRUE(WrapperCatalogueDescription::descriptionOfPortAtPath(boxer).value(qs("Description")).toString().contains(qs("Old times")));
    EXPECT_TRUE(alerts.messages().isEmpty());

    // A Boxer bundle's icon is the file manager's icon of the folder, which
    // this system's file managers don't take from a program: the user is told.
    window.loadDataFromWrapperAtPath(boxer);
    window.imageField()->loadImageIcon(filled(Qt::green));
    EXPECT_FALSE(window.saveDataToWrapper());
    EXPECT_EQ(alerts.messages(), QStringList{qs("Some of the properties couldn't be saved in the port.")});
}

TEST_F(PropertiesWindowTest, TheIconIsSavedWhenTheWellWasGivenAnImage)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Icons"));
    const QString iconFile = wrapper.path + qs("/Contents/Resources/Wineskin.icns");
    const QByteArray before = readBytes(iconFile);
    ASSERT_FALSE(before.isEmpty());
    NSPropertiesWindow window;

    // Untouched: the icon file isn't written again.
    window.loadDataFromWrapperAtPath(wrapper.path);
    QFile::remove(iconFile);
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_FALSE(QFileInfo::exists(iconFile));
    writeFile(iconFile, before);

    // The same picture given again counts as a new icon.
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.imageField()->loadImageIcon(window.imageField()->image());
    QFile::remove(iconFile);
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_EQ(QImage(iconFile).pixelColor(100, 100), QColor(Qt::red));

    // A new picture, and a cleared well: a transparent 512 x 512 icon.
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.imageField()->loadImageIcon(filled(Qt::blue, 300));
    ASSERT_TRUE(window.saveDataToWrapper());
    EXPECT_EQ(QImage(iconFile).pixelColor(256, 256), QColor(Qt::blue));
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.imageField()->clearIcon();
    ASSERT_TRUE(window.saveDataToWrapper());
    const QImage cleared(iconFile);
    EXPECT_EQ(cleared.size(), QSize(512, 512));
    EXPECT_EQ(cleared.pixelColor(256, 256).alpha(), 0);
}

TEST_F(PropertiesWindowTest, PanelsApplyAndCancel)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Panels"), {{qs("Program Name and Path"), qs("/Game/game.exe")}});
    writeFile(wrapper.driveC() + qs("Game/other.exe"), "MZ");
    const QString picture = folder + qs("/new-icon.png");
    ASSERT_TRUE(filled(Qt::cyan, 80).save(picture));
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);

    QList<QRXFilePanelRequest> asked;
    QStringList answer;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        asked.append(request);
        return answer;
    });
    answer = {wrapper.driveC() + qs("Game/other.exe")};
    window.searchNewRunPath();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, qs("Select the new main EXE"));
    EXPECT_TRUE(asked[0].allowedFileTypes.contains(qs("lnk")));
    EXPECT_TRUE(asked[0].allowedFileTypes.contains(qs("appref-ms")));
    EXPECT_TRUE(asked[0].treatsPackagesAsDirectories);
    EXPECT_EQ(QDir(asked[0].directory).canonicalPath(), QDir(wrapper.driveC()).canonicalPath());
    // The chosen file, as a quoted Windows path with "\" separators.
    EXPECT_TRUE(window.runField()->text().startsWith(qs(R"("C:\Game\other.exe")")))
        << qPrintable(window.runField()->text());

    // A cancelled panel changes nothing; a disabled run field opens none.
    const QString chosenRun = window.runField()->text();
    answer.clear();
    window.searchNewRunPath();
    EXPECT_EQ(window.runField()->text(), chosenRun);
    window.runField()->setEnabled(false);
    window.searchNewRunPath();
    EXPECT_EQ(asked.size(), 2);
    window.runField()->setEnabled(true);

    answer = {picture};
    window.searchNewIcon();
    ASSERT_EQ(asked.size(), 3);
    EXPECT_EQ(asked[2].title, qs("Select the new icon of the app"));
    EXPECT_TRUE(asked[2].allowedFileTypes.contains(qs("png")));
    EXPECT_FALSE(asked[2].treatsPackagesAsDirectories);
    EXPECT_EQ(window.imageField()->image().pixelColor(40, 40), QColor(Qt::cyan));

    // Cancel writes nothing; Apply saves and hides.
    window.show();
    const QByteArray before = readBytes(wrapper.path + qs("/Contents/Info.plist"));
    window.cancelButton();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(readBytes(wrapper.path + qs("/Contents/Info.plist")), before);
    window.show();
    window.applyButton();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(mainRunPath(wrapper.path).startsWith(qs("\"C:/Game/other.exe\"")));
    EXPECT_EQ(QImage(wrapper.path + qs("/Contents/Resources/Wineskin.icns")).pixelColor(256, 256), QColor(Qt::cyan));

    // A refused name keeps the window open for a better one.
    window.show();
    window.nameField()->setText(qs("bad/name"));
    window.applyButton();
    EXPECT_TRUE(window.isVisible());
}

// "Change Icon..." opens a panel that lists pictures and folders, not other
// files, and the chosen picture becomes the well's icon.
TEST_F(PropertiesWindowTest, ChangeIconListsPicturesAndTakesTheChosenOne)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Chooser"));
    const QString pictures = folder + qs("/pictures");
    QDir().mkpath(pictures + qs("/More"));
    ASSERT_TRUE(filled(Qt::green, 80).save(pictures + qs("/green.png")));
    ASSERT_TRUE(filled(Qt::yellow, 80).save(pictures + qs("/yellow.JPG"), "JPG"));
    writeFile(pictures + qs("/notes.txt"), "no picture");
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.show();

    QStringList filters;
    QStringList listed;
    FileDialogDriver driver([&](FileDialogDriver &user) {
        filters = user.dialog()->nameFilters();
        user.dialog()->setDirectory(pictures);
        ASSERT_TRUE(user.waitForFolder(pictures));
        listed = user.listedNames();
        ASSERT_TRUE(user.clickEntries({qs("green.png")}));
        user.clickOpen();
    });
    QPushButton *change = nullptr;
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == qs("Change Icon..."))
            change = button;
    }
    ASSERT_NE(change, nullptr);
    change->click();
    ASSERT_EQ(driver.dialogsWorked(), 1);
    ASSERT_EQ(filters.size(), 1) << filters.join(qs("|")).toStdString();
    EXPECT_TRUE(filters.first().contains(qs("*.png"))) << filters.first().toStdString();
    EXPECT_TRUE(filters.first().contains(qs("*.jpg")));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{qs("More"), qs("green.png"), qs("yellow.JPG")}));
    EXPECT_EQ(window.imageField()->image().pixelColor(40, 40), QColor(Qt::green));
}

TEST_F(PropertiesWindowTest, Screenshot)
{
    const Wrapper wrapper = makeWrapper(folder, qs("Screenshot Port"),
                                        {{qs("CFBundleName"), qs("Screenshot Port")},
                                         {qs("CFBundleShortVersionString"), qs("1.2")},
                                         {qs("Program Name and Path"), qs("/Game/game.exe")},
                                         {qs("Program Flags"), qs("-opengl")}});
    writeFile(wrapper.path + qs("/mg_desc.json"),
              R"({"Description":"<p>An <b>adventure</b> through <i>strange</i> lands.</p>"})");
    NSPropertiesWindow window;
    window.loadDataFromWrapperAtPath(wrapper.path);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The loaded port, every field of it on the window.
    EXPECT_EQ(window.nameField()->text(), qs("Screenshot Port"));
    EXPECT_EQ(window.versionField()->text(), qs("1.2"));
    EXPECT_TRUE(window.runField()->text().contains(qs("game.exe"))) << window.runField()->text().toStdString();
    EXPECT_TRUE(window.descriptionField()->toPlainText().contains(qs("An adventure through strange lands.")));
    EXPECT_TRUE(shownWholeAndApart(window,
                                   {window.nameField(), window.versionField(), window.runField(), window.imageField(),
                                    window.descriptionField(), window.wineSystemTrayField(), window.helveticaNeueField(),
                                    window.highQualityModeCheckBox(), window.fullResolutionModeButton(),
                                    window.windowedModeButton(), window.defaultModeButton()},
                                   "properties-window"));
    saveWizardScreenshot(window, qs("properties-window"));
}

}
