// A whole installation, for real: from the wizard's first step to its
// Summary, a catalogue description with winetricks before and after the
// program, registry overrides, drives, a file association, a menu entry,
// extra files before and after the installer, the test installer found in
// Downloads and its program as the main EXE; the wrapper read back, its
// prefix asked with Wine's own registry tool, and the port run through the
// Play button of its notification.

#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"

#include "installation/tests/PortBuildingFixture.h"
#include "model/NSWineskinPortData.h"
#include "platform/QRXUserNotificationCenter.h"

#include "tests/support/FakeNotificationService.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QRegularExpression>


#include <gtest/gtest.h>

using namespace PortBuilding;

namespace {

QString testInstaller() { return QStringLiteral(MG_WINPROGRAMS_DIR) + qs("/testinstaller.exe"); }

// What "reg query" of this system's Wine answers for one value of the prefix.
QString registryValue(const QString &wrapper, const QString &key, const QString &value)
{
    QString output;
    WineFixture::runInPrefix(NSPathUtilities::winePrefixForPortAtPath(wrapper), {qs("reg"), qs("query"), key, qs("/v"), value},
                             &output);
    const QRegularExpression line(qs("^\\s*%1\\s+REG_\\w+\\s+(.*?)\\s*$").arg(QRegularExpression::escape(value)),
                                  QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

const QString kWindowsVersionKey = qs("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion");

bool containsRecord(const QVariantList &records, const QString &key, const QString &value)
{
    for (const QVariant &record : records)
        if (record.toMap().value(key).toString() == value)
            return true;
    return false;
}

}

TEST_F(PortBuildingTest, ACatalogueDescriptionIsInstalledFromTheFirstStepToAPlayablePort)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    if (!QFileInfo(testInstaller()).isFile())
        GTEST_SKIP() << "the test installer isn't built (mingw-w64 builds it)";
    if (CatalogueServiceFixture::debianWinetricksScript().isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    if (!FakeNotificationService::ensureSessionBus(&reason))
        GTEST_SKIP() << qPrintable(reason);
    FakeNotificationService notifications;
    ASSERT_TRUE(notifications.isRegistered());
    auto delegate = std::make_unique<AppDelegate>(QStringList{qs("/usr/bin/marrowgate")}, useNewCatalogueClient());
    // As the program's start-up makes it.
    QRXUserNotificationCenter::defaultUserNotificationCenter().setDelegate(delegate->documents());

    ASSERT_NO_FATAL_FAILURE(stockTheStore());
    QDir().mkpath(SystemPaths::downloadsFolder());
    ASSERT_TRUE(QFile::copy(testInstaller(), SystemPaths::downloadsFolder() + qs("/testinstaller.exe")));
    catalogue.server().setReply("/catalogueServerURL/extras/before.txt", FixtureHttpServer::Reply::text("before the installer"));
    catalogue.server().setReply("/catalogueServerURL/extras/after.txt", FixtureHttpServer::Reply::text("after the installer"));
    const QString extras = catalogue.server().urlFor(qs("/catalogueServerURL/extras/"));
    const QString program = qs("\"C:/Program Files/Test Game/game.exe\"");
    const QString override = qs("[Software\\\\Wine\\\\DllOverrides]\n\"d3dx9_43\"=\"native,builtin\"\n");
    QVariantMap description = descriptionDictionary(qs("Test Game"));
    description.insert(qs("Winetricks"), QStringList{qs("win10"), qs("Install App"), qs("winxp")});
    description.insert(qs("Overrides"), QStringList{override});
    // The whole list of the wrapper's drives, as descriptions give it.
    description.insert(qs("Drives"), QVariantList{QVariantMap{{qs("name"), qs("C")}, {qs("typeName"), qs("auto")},
                                                              {qs("place"), qs("../drive_c")}},
                                                  QVariantMap{{qs("name"), qs("D")}, {qs("typeName"), qs("cdrom")},
                                                              {qs("place"), qs("../drive_c/Disc")}},
                                                  QVariantMap{{qs("name"), qs("Z")}, {qs("typeName"), qs("auto")},
                                                              {qs("place"), qs("/")}}});
    description.insert(qs("Extensions"),
                       QVariantList{QVariantMap{{qs("app"), qs("tgsave")}, {qs("func"), program + qs(" \"%1\"")}}});
    description.insert(qs("WrapperMenu"), QVariantList{QVariantMap{{qs("type"), qs("Help")}, {qs("name"), qs("Manual")},
                                                                   {qs("desc"), qs("open https://example.org/manual")}}});
    description.insert(qs("Before Extra Files"),
                       QVariantList{QVariantMap{{qs("origin"), extras + qs("before.txt")}, {qs("destiny"), qs("C:/Extras/before.txt")}}});
    description.insert(qs("After Extra Files"),
                       QVariantList{QVariantMap{{qs("origin"), extras + qs("after.txt")},
                                                {qs("destiny"), qs("C:/Program Files/Test Game/after.txt")}}});
    description.insert(qs("Original Installer Needed"), true);
    description.insert(qs("Original Installer Name"), qs("testinstaller.exe"));
    description.insert(qs("EXEs"), QVariantList{QVariantMap{{qs("main"), 1}, {qs("name"), qs("Test Game")}, {qs("path"), program}}});
    catalogue.setDescription(json(description));

    auto run = std::make_unique<InstallationRun>([this] {
        return creator.installServerWsiAtUrl(Catalogue::descriptionAddress(), qs("Test Game"), QImage(), 0, qs("Other"), false);
    });
    ASSERT_TRUE(advanceTo(WrapperCreation::ActionSummary));
    EXPECT_EQ(driver.summaryTitle(), qs("The installation was successful.")) << driver.summaryText().toStdString();
    closeAndWait(*run);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(QLatin1Char('|')).toStdString();
    const QString wrapper = SystemPaths::applicationsFolder() + qs("/Test Game.app");
    ASSERT_EQ(run->result().toLocalFile(), wrapper);

    // The wrapper read back as the settings reader reads it.
    const std::optional<NSWineskinPortData> readBack
        = offTheMainThreadWithWine([&] { return NSWineskinPortData::initWithPortAtPath(wrapper); });
    ASSERT_TRUE(readBack.has_value());
    // A run path: the quoted program, a blank and its flags (none here).
    EXPECT_EQ(readBack->mainExe().value(qs("path")).toString().trimmed(), program);
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))->value(qs("Program Name and Path")).toString(),
              qs("/Program Files/Test Game/game.exe"));
    EXPECT_TRUE(containsRecord(readBack->drives(), qs("name"), qs("D")));
    EXPECT_TRUE(containsRecord(readBack->supportedExtensions(), qs("app"), qs("tgsave")));
    EXPECT_TRUE(containsRecord(readBack->portMenu(), qs("name"), qs("Manual")));
    EXPECT_TRUE(readBack->winetricks().contains(qs("win10")) && readBack->winetricks().contains(qs("winxp")))
        << readBack->winetricks().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(readBack->overrides().join(QLatin1Char('\n')).contains(qs("\"d3dx9_43\"=\"native,builtin\"")));
    const QString driveC = wrapper + qs("/Contents/Resources/drive_c");
    EXPECT_EQ(QFile(driveC + qs("/Extras/before.txt")).size(), qint64(qstrlen("before the installer")));
    EXPECT_EQ(QFile(driveC + qs("/Program Files/Test Game/after.txt")).size(), qint64(qstrlen("after the installer")));

    // Wine itself sees Windows XP (x64 in a 64-bit prefix) from the winetrick
    // after the program, where a fresh prefix reports Windows 7, and the override.
    EXPECT_EQ(registryValue(wrapper, kWindowsVersionKey, qs("CurrentVersion")), qs("5.2"));
    const QString fresh = TestEnvironment::makeScratchFolder(qs("fresh")) + qs("/prefix");
    ASSERT_TRUE(WineFixture::copyPrefixTo(fresh));
    QString freshOutput;
    WineFixture::runInPrefix(fresh, {qs("reg"), qs("query"), kWindowsVersionKey, qs("/v"), qs("CurrentVersion")}, &freshOutput);
    EXPECT_TRUE(freshOutput.contains(qs("6.1"))) << freshOutput.toStdString();
    EXPECT_EQ(registryValue(wrapper, qs("HKCU\\Software\\Wine\\DllOverrides"), qs("d3dx9_43")), qs("native,builtin"));

    // "Installed successfully", whose Play runs the port at its place: its main EXE writes its marker.
    const auto sent = notifications.notifications();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].summary, qs("Test Game"));
    EXPECT_EQ(sent[0].body, qs("Installed successfully"));
    EXPECT_EQ(sent[0].actions, (QStringList{QRXUserNotificationCenter::actionKey, qs("Play")}));
    const QString marker = driveC + qs("/testinstaller-game-ran.txt");
    EXPECT_FALSE(QFileInfo::exists(marker));
    notifications.invokeAction(sent[0].id, QRXUserNotificationCenter::actionKey);
    EXPECT_TRUE(processEventsUntil([&] { return QFileInfo(marker).isFile(); }, kWineTimeoutMs));
    EXPECT_TRUE(processEventsUntil([&] { return !NSWorkspaceWineskin::isApplicationRunning(wrapper); }, kWineTimeoutMs));
    QRXUserNotificationCenter::defaultUserNotificationCenter().setDelegate(nullptr);
}
