// The wrapper settings writer's files: the quit script, bundle strings and
// markers, and writes that fail.

#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/RegisteredHooks.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"

#include "model/tests/WrapperFixtures.h"
#include "model/tests/WriterTestSupport.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

using namespace WriterTesting;

TEST(WriterFilesTest, QuitScriptBundleStringsAndMarkers)
{
    // A wrapper tree as the wrapper tool lays it out, with a C: drive of its own.
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("files")) + qs("/Port.app");
    const QString resources = wrapper + qs("/Contents/Resources");
    ASSERT_TRUE(QDir().mkpath(resources + qs("/dosdevices")));
    ASSERT_TRUE(QDir().mkpath(resources + qs("/drive_c/windows/system32")));
    ASSERT_TRUE(QFile::link(qs("../drive_c"), resources + qs("/dosdevices/c:")));
    ASSERT_TRUE(QDir().mkpath(resources + qs("/WineskinMenuScripts")));
    const QString quit = resources + qs("/WineskinMenuScripts/WineskinQuitScript");
    ASSERT_TRUE(AtomicFile::writeData(quit, "#!/bin/bash\nwineskinAppChoice=1\nif [ $wineskinAppChoice = 2 ]; then exit 0; fi\n"));
    const auto executable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
        | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(quit, executable));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper);

    EXPECT_TRUE(NSWineskinPortDataWriter::saveCloseSafely(true, *port));
    EXPECT_EQ(readText(quit), qs("#!/bin/bash\nwineskinAppChoice=2\nif [ $wineskinAppChoice = 2 ]; then exit 0; fi\n"));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveCloseSafely(qs("0"), *port));
    EXPECT_TRUE(readText(quit).contains(qs("\nwineskinAppChoice=1\n")));
    EXPECT_TRUE(QFileInfo(quit).permissions().testFlags(executable));

    // A script without the choice isn't changed; neither is a wrapper without the menu folder.
    ASSERT_TRUE(AtomicFile::writeData(quit, "#!/bin/bash\nexit 0\n"));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveCloseSafely(1, *port));
    EXPECT_EQ(readText(quit), qs("#!/bin/bash\nexit 0\n"));

    EXPECT_TRUE(NSWineskinPortDataWriter::saveCopyrightsAtPort(*port));
    EXPECT_EQ(readText(resources + qs("/English.lproj/InfoPlist.strings")),
              qs("/* Localized versions of Info.plist keys */\n\nCFBundleGetInfoString = \"Ported with Marrowgate\";\n"
                 "NSHumanReadableCopyright = \"Ported with Marrowgate\";\n"));

    EXPECT_TRUE(NSWineskinPortDataWriter::addThiefSecurityFilesAtPort(*port));
    EXPECT_EQ(QFileInfo(wrapper + qs("/.marrowgate")).size(), 0);
    EXPECT_TRUE(QFileInfo(resources + qs("/drive_c/windows/system32/.etagworram")).isFile());

    // Without the settings application there is no banner to replace.
    EXPECT_TRUE(NSWineskinPortDataWriter::addTarvelinBannerAtPort(*port));
    EXPECT_FALSE(QFileInfo::exists(wrapper + qs("/Wineskin.app")));

    // The wrapper's own drive C comes back when it went missing.
    ASSERT_TRUE(QFile::remove(resources + qs("/dosdevices/c:")));
    EXPECT_TRUE(NSWineskinPortDataWriter::saveDrives(QVariantList{drive("C", "auto", "../drive_c")}, *port));
    EXPECT_EQ(rawLink(resources + qs("/dosdevices/c:")), qs("../drive_c"));
}

namespace {

// Every regular file under the folder with its bytes, links left out.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
    }
    return files;
}

}

TEST(WriterFilesTest, AWriteThatFailsIsAnsweredAndToldAndChangesNothing)
{
    // A wrapper tree as the wrapper tool lays it out, with its own launcher,
    // registries, drive C and menu folder.
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("failing")) + qs("/Port.app");
    const QString resources = wrapper + qs("/Contents/Resources");
    ASSERT_TRUE(QDir().mkpath(resources + qs("/dosdevices")));
    ASSERT_TRUE(QDir().mkpath(resources + qs("/drive_c/windows/system32")));
    ASSERT_TRUE(QDir().mkpath(resources + qs("/WineskinMenuScripts")));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/MacOS")));
    ASSERT_TRUE(QFile::link(qs("../drive_c"), resources + qs("/dosdevices/c:")));
    ASSERT_TRUE(QFile::copy(qs(MG_WINESKIN_LAUNCHER), wrapper + qs("/Contents/MacOS/WineskinLauncher")));
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/WineskinMenuScripts/WineskinQuitScript"), "#!/bin/bash\nwineskinAppChoice=1\n"));
    const QByteArray registryText = "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Drivers] 1700000000\n\"Graphics\"=\"x11\"\n";
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/user.reg"), registryText));
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/system.reg"), registryText));
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")},
                                                      {qs("Program Name and Path"), qs("/old.exe")}}));
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/install.log"), "first entry"));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper);
    ASSERT_TRUE(port && port->prefix().userRegistry() && port->prefix().systemRegistry());

    const QVariantMap offDriveC{{qs("name"), qs("Tool")}, {qs("path"), qs("\"D:/Tools/tool.exe\" -w")}};
    const QVariantMap onDriveC{{qs("name"), qs("Game")}, {qs("path"), qs("C:/game.exe")}, {qs("compatibility"), qs("Windows XP")}};
    struct Write
    {
        const char *what;
        std::function<bool(QString *message)> write;
        const char *told; // in the message, when the operation takes one
    };
    const std::vector<Write> writes = {
        {"quit script", [&](QString *) { return NSWineskinPortDataWriter::saveCloseSafely(1, *port); }, nullptr},
        {"bundle strings", [&](QString *) { return NSWineskinPortDataWriter::saveCopyrightsAtPort(*port); }, nullptr},
        {"graphics driver", [&](QString *) { return NSWineskinPortDataWriter::saveMacDriver(true, *port); }, nullptr},
        {"window decoration", [&](QString *) { return NSWineskinPortDataWriter::saveDecorateWindow(true, *port); }, nullptr},
        {"overrides", [&](QString *) { return NSWineskinPortDataWriter::saveUserOverrides({qs("[Software\\\\Wine\\\\DllOverrides]\n\"d3d9\"=\"native\"\n")}, *port); }, nullptr},
        {"start-up list", [&](QString *) { return NSWineskinPortDataWriter::removeFromRegistryAppsThatRunAutomaticallyOnWrapperStartupAtPort(*port); }, nullptr},
        {"menu scripts", [&](QString *message) { return NSWineskinPortDataWriter::saveWineskinWrapperMenuForPort(NSWineskinPortData(), *port, message); }, "\"Task Manager\" wasn't written"},
        {"drive types", [&](QString *message) { return NSWineskinPortDataWriter::saveDrives(QVariantList{drive("D", "cdrom", "/")}, *port, message); }, "types of the drives"},
        {"associations", [&](QString *message) { return NSWineskinPortDataWriter::saveExtensions(QVariantList{}, *port, message); }, "\"htm\""},
        {"batch launcher", [&](QString *message) { return NSWineskinPortDataWriter::setMainExeDataAtPort(*port, offDriveC, true, message); }, "batch file couldn't be written"},
        {"Windows version", [&](QString *message) { return NSWineskinPortDataWriter::setMainExeDataAtPort(*port, onDriveC, true, message); }, "Windows version of \"game.exe\""},
        {"main EXE", [&](QString *message) { return NSWineskinPortDataWriter::setMainExe(onDriveC, *port, true, message); }, "settings of"},
        {"Info.plist", [&](QString *) { return port->synchronizePlist(); }, nullptr},
        {"creation log", [&](QString *) { return port->addToPortCreationLog(qs("second entry")); }, nullptr},
    };

    const QMap<QString, QByteArray> before = filesUnder(wrapper);
    {
        FileSizeLimit full(0);
        ASSERT_TRUE(full.isSet());
        for (const Write &write : writes) {
            QString message;
            EXPECT_FALSE(write.write(&message)) << write.what;
            if (write.told) {
                EXPECT_TRUE(message.contains(qs(write.told))) << write.what << ": " << qPrintable(message);
            }
        }
    }
    // Nothing was half written, and the handle doesn't name a batch launcher that isn't there.
    EXPECT_EQ(filesUnder(wrapper), before);
    EXPECT_NE(port->plistObjectForKey(qs("Program Name and Path")), QVariant(qs("/execTool.bat")));

    // With room on the disk again the same writes go through.
    for (const Write &write : writes) {
        QString message;
        EXPECT_TRUE(write.write(&message)) << write.what << ": " << qPrintable(message);
    }
    EXPECT_TRUE(readText(resources + qs("/WineskinMenuScripts/WineskinQuitScript")).contains(qs("wineskinAppChoice=2")));
    EXPECT_TRUE(QFileInfo(resources + qs("/drive_c/execTool.bat")).isFile());
    EXPECT_EQ(plistAt(wrapper + qs("/Contents/Info.plist")).value(qs("Program Name and Path")), QVariant(qs("/game.exe")));
}

TEST(WriterFilesTest, ABatchFileThatCantBeWrittenIsToldAndNothingRuns)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("unrun")) + qs("/Port.app");
    const QString driveC = wrapper + qs("/Contents/Resources/drive_c");
    ASSERT_TRUE(QDir().mkpath(driveC));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices")));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/MacOS")));
    ASSERT_TRUE(QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:")));
    ASSERT_TRUE(QFile::copy(qs(MG_WINESKIN_LAUNCHER), wrapper + qs("/Contents/MacOS/WineskinLauncher")));
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")}}));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper);
    AlertRecorder alerts;

    QString output = qs("(not answered)");
    {
        FileSizeLimit full(0);
        ASSERT_TRUE(full.isSet());
        output = port->launcherRun().runEXE(qs("C:/game.exe"), qs("-w"), false).value();
    }
    EXPECT_TRUE(output.isNull()) << qPrintable(output);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().alertType, int(AlertTypeError));
    EXPECT_TRUE(alerts.messages().first().startsWith(qs("\"C:\\game.exe\" couldn't be started: "))) << qPrintable(alerts.messages().first());
    // The launcher never ran: it leaves its log whenever it does.
    EXPECT_FALSE(QFileInfo::exists(wrapper + qs("/Contents/Resources/Logs")));
    EXPECT_TRUE(QDir(driveC).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(WriterFilesTest, TheLinkBesideTheWrapperReplacesOnlyAnOldAliasOfItsOwn)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("custom-exe-alias"));
    const QString wrapper = folder + QStringLiteral("/Port.app");
    const QString bundle = wrapper + QStringLiteral("/Steam.app");
    ASSERT_TRUE(QDir().mkpath(bundle));
    const QString alias = folder + QStringLiteral("/Steam.app");
    const QString ours = QStringLiteral("Port.app/Steam.app");
    const struct
    {
        const char *existing;  // the link already beside the wrapper
        bool made;
        const char *afterwards;
    } cases[] = {
        {"Old Port.app/Steam.app", true, "Port.app/Steam.app"}, // the wrapper was renamed
        {"Gone.app/Steam.app", true, "Port.app/Steam.app"},     // leads nowhere any more
        {"Port.app/Steam.app", true, "Port.app/Steam.app"},
        {"/opt/steam/Steam.app", false, "/opt/steam/Steam.app"}, // the user's own link
        {"../elsewhere.app/Steam.app", false, "../elsewhere.app/Steam.app"},
        {"Other.app/Launcher.app", false, "Other.app/Launcher.app"},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.existing);
        QFile::remove(alias);
        ASSERT_TRUE(QFile::link(QString::fromUtf8(test.existing), alias));
        EXPECT_EQ(NSWineskinPortDataWriter::createAliasToCustomEXE(bundle, wrapper), test.made);
        EXPECT_EQ(QRXFileManager::destinationOfSymbolicLinkAtPath(alias), QString::fromUtf8(test.afterwards));
    }
    QFile::remove(alias);
    EXPECT_TRUE(NSWineskinPortDataWriter::createAliasToCustomEXE(bundle, wrapper));
    EXPECT_EQ(QRXFileManager::destinationOfSymbolicLinkAtPath(alias), ours);
}

TEST(WriterFilesTest, AVideoMemorySizeWineCantTakeIsRefusedWhereItWasTyped)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("video-memory")) + qs("/Port.app");
    const QString resources = wrapper + qs("/Contents/Resources");
    ASSERT_TRUE(QDir().mkpath(resources));
    const QByteArray registryText = "WINE REGISTRY Version 2\n\n[Software\\\\Wine\\\\Drivers] 1700000000\n\"Graphics\"=\"x11\"\n";
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/user.reg"), registryText));
    ASSERT_TRUE(AtomicFile::writeData(resources + qs("/system.reg"), registryText));
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9.1")}}));
    auto port = NSPortManager::managerForWrapperAtPath(wrapper);
    ASSERT_TRUE(port && port->prefix().userRegistry());
    const RegisteredHooks::Scope hooks;
    NSWineskinPortDataWriter::setVideoCardFollowUp([](const QString &) {});
    const QRXVideoCard unknown(QVariantMap{{qs("name"), qs("Tiny GPU")}, {qs("type"), qs("Intel HD")}});
    const QString tooLarge = qs("\"99999999999999999999999\" is more video memory than Wine can use. The maximum value is 2147483647.\n\n");

    struct Case { const char *what; QStringList typed; QString lastMessageStart; QString lastDefault; QString written; };
    const Case cases[] = {
        {"too large, then cancelled", {qs("99999999999999999999999")}, tooLarge, qs("99999999999999999999999"), QString()},
        {"too large, then corrected", {qs("99999999999999999999999"), qs("2048")}, tooLarge, qs("99999999999999999999999"), qs("\"2048\"")},
        {"one above Wine's largest", {qs("2147483648"), qs("2147483647")},
         qs("\"2147483648\" is more video memory than Wine can use. The maximum value is 2147483647.\n\n"), qs("2147483648"), qs("\"2147483647\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(AtomicFile::writeData(resources + qs("/user.reg"), registryText));
        // Each case asks as on a computer where nothing was typed yet.
        UserDefaults::removeObjectForKey(UserDefaultsKeys::typedVideoMemorySize);
        AlertRecorder alerts;
        QStringList typed = c.typed;
        alerts.answerWith([&](const QRXAlertRequest &) {
            return typed.isEmpty() ? QRXAlertAnswer{ModalResponseSecondButton, {}, true} : QRXAlertAnswer{ModalResponseFirstButton, typed.takeFirst()};
        });
        EXPECT_EQ(NSWineskinPortDataWriter::setVideoCardMemorySizeAtPort(*port, unknown), !c.written.isNull());
        ASSERT_EQ(alerts.requests.size(), 2);
        EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Input);
        EXPECT_FALSE(alerts.requests[0].message.startsWith(qs("\"")));
        EXPECT_EQ(alerts.requests[1].title, qs("Invalid video memory size"));
        EXPECT_TRUE(alerts.requests[1].message.startsWith(c.lastMessageStart)) << alerts.requests[1].message.toStdString();
        EXPECT_EQ(alerts.requests[1].defaultValue, c.lastDefault);
        ASSERT_TRUE(port->prefix().userRegistry()->reloadContents());
        EXPECT_EQ(port->prefix().userRegistry()->getValueForKey(qs("VideoMemorySize"), qs("[Software\\\\Wine\\\\Direct3D]")), c.written);
        // Only the size that was written is remembered, never a refused one.
        const QString remembered = UserDefaults::objectForKey(UserDefaultsKeys::typedVideoMemorySize).toString();
        EXPECT_EQ(remembered.isEmpty() ? QString() : qs("\"") + remembered + qs("\""), c.written);
    }
}
