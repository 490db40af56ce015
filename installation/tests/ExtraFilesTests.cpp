// A port's extra files: where each may go, what is fetched, unpacked and
// run, and what is refused, against a wrapper laid out by the test and the
// fixture server.

#include "installation/ExtraFilesInstallation.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/ExtrasWrapper.h"
#include "installation/tests/PortBuildingFixture.h"
#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ExtrasWrapper;

namespace {

QVariantMap placed(const QString &origin, const QString &destiny)
{
    return {{qs("origin"), origin}, {qs("destiny"), destiny}, {qs("autorun"), false}};
}

QVariantMap autorun(const QString &origin, const QString &filename)
{
    return {{qs("origin"), origin}, {qs("filename"), filename}, {qs("autorun"), true}};
}

class ExtraFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        wrapper = make(qs("Extras"));
        port = NSPortManager::managerForPortAtPath(wrapper);
        ASSERT_TRUE(port);
    }
    QString url(const char *path) const { return server.urlFor(qs(path)); }

    FixtureHttpServer server;
    AlertRecorder alerts;
    WrapperCreation creator{useNewCatalogueClient()};
    QString wrapper;
    std::unique_ptr<NSPortManager> port;
};

}

TEST_F(ExtraFilesTest, DestinationsStayInsideTheWrapperAndAutorunFilesInDownloads)
{
    const QString c = QFileInfo(drive(wrapper)).canonicalFilePath();
    const QString outside = TestEnvironment::makeScratchFolder(qs("outside"));
    QDir().mkpath(c + qs("/Game"));
    ASSERT_TRUE(QFile::link(outside, c + qs("/out")));
    ASSERT_TRUE(QFile::link(c + qs("/Game"), c + qs("/in")));
    ASSERT_TRUE(QFile::link(qs("/nonexistent/place"), c + qs("/dangling")));
    ASSERT_TRUE(AtomicFile::writeData(outside + qs("/target.dat"), "theirs"));
    ASSERT_TRUE(QFile::link(outside + qs("/target.dat"), c + qs("/Game/linked.dat")));
    const QString downloads = SystemPaths::downloadsFolder();

    struct Case
    {
        const char *name;
        QVariantMap record;
        QString expected; // null: refused
    };
    const QList<Case> cases = {
        {"a folder of drive C", placed(qs("x"), qs("C:/Game/data.pak")), c + qs("/Game/data.pak")},
        {"backslashes", placed(qs("x"), qs("C:\\Game\\Sub\\data.pak")), c + qs("/Game/Sub/data.pak")},
        {"a \"..\" that stays inside", placed(qs("x"), qs("C:/Game/../Other/x.dat")), c + qs("/Other/x.dat")},
        {"a link inside the wrapper", placed(qs("x"), qs("C:/in/x.dat")), c + qs("/Game/x.dat")},
        {"a \"..\" onto the wrapper's launcher", placed(qs("x"), qs("C:/../../MacOS/WineskinLauncher")), QString()},
        {"a drive letter alone", placed(qs("x"), qs("C:")), QString()},
        {"a \"..\" out of the wrapper", placed(qs("x"), qs("C:/../../../../../../../../etc/x.dat")), QString()},
        {"a \"..\" behind a link out", placed(qs("x"), qs("C:/out/../../x.dat")), QString()},
        {"a link out of the wrapper", placed(qs("x"), qs("C:/out/x.dat")), QString()},
        {"a file that is a link out", placed(qs("x"), qs("C:/Game/linked.dat")), QString()},
        {"a link to nowhere", placed(qs("x"), qs("C:/dangling/x.dat")), QString()},
        {"Z:", placed(qs("x"), qs("Z:/tmp/x.dat")), QString()},
        {"z: in lower case", placed(qs("x"), qs("z:\\tmp\\x.dat")), QString()},
        {"an absolute path", placed(qs("x"), qs("/etc/x.dat")), QString()},
        {"a drive the wrapper lacks", placed(qs("x"), qs("D:/x.dat")), QString()},
        {"an autorun file", autorun(qs("x"), qs("setup.exe")), downloads + qs("/setup.exe")},
        {"an autorun file with folders", autorun(qs("x"), qs("../../bin\\setup.exe")), downloads + qs("/setup.exe")},
        {"an autorun file named \"..\"", autorun(qs("x"), qs("sub/..")), QString()},
        {"an autorun file named \".\"", autorun(qs("x"), qs(".")), QString()},
        {"an autorun file without a name", autorun(qs("x"), qs("")), QString()},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        QString refusal;
        const QString destination = ExtraFilesInstallation::destinationOfExtraFile(test.record, wrapper, &refusal);
        if (test.expected.isNull()) {
            EXPECT_TRUE(destination.isNull()) << destination.toStdString();
            EXPECT_FALSE(refusal.isEmpty());
        } else {
            EXPECT_EQ(destination, test.expected);
            EXPECT_TRUE(refusal.isEmpty());
        }
    }
    // No destination at all is no refusal.
    QString refusal = qs("kept?");
    EXPECT_EQ(ExtraFilesInstallation::destinationOfExtraFile(placed(qs("x"), QString()), wrapper, &refusal), qs(""));
    EXPECT_TRUE(refusal.isEmpty());
}

TEST_F(ExtraFilesTest, ARefusedFileIsToldAndLeftOutWhileTheOthersArrive)
{
    server.setReply("/files/evil.dat", FixtureHttpServer::Reply::text("evil"));
    server.setReply("/files/good.dat", FixtureHttpServer::Reply::text("good"));
    const QString outside = TestEnvironment::makeScratchFolder(qs("outside"));
    ASSERT_TRUE(QFile::link(outside, drive(wrapper) + qs("out")));

    const auto runPaths = offTheMainThread([&] {
        return creator.extraFiles().downloadExtraFiles({placed(url("/files/evil.dat"), qs("C:/out/evil.dat")),
                                           placed(url("/files/evil.dat"), qs("Z:") + outside + qs("/evil.dat")),
                                           placed(url("/files/good.dat"), qs("C:/Game/good.dat"))},
                                          *port);
    });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(runPaths->isEmpty());
    EXPECT_TRUE(server.requestsTo("/files/evil.dat").isEmpty());
    EXPECT_TRUE(PortBuilding::entriesOf(outside).isEmpty());
    EXPECT_EQ(read(drive(wrapper) + qs("Game/good.dat")), "good");
    const QString message = qs("The extra file \"%1\" wasn't installed: its destination \"%2\" lies outside the wrapper.");
    EXPECT_EQ(alerts.messages(), (QStringList{message.arg(url("/files/evil.dat"), qs("C:/out/evil.dat")),
                                              message.arg(url("/files/evil.dat"), qs("Z:") + outside + qs("/evil.dat"))}));
    EXPECT_TRUE(read(wrapper + qs("/Contents/Resources/install.log")).contains("C:/out/evil.dat"));
}

TEST_F(ExtraFilesTest, AnEmptyListTouchesNothing)
{
    const auto before = PortBuilding::entriesOf(drive(wrapper));
    EXPECT_FALSE(offTheMainThread([&] { return creator.extraFiles().downloadExtraFiles({}, *port); }).has_value());
    EXPECT_EQ(PortBuilding::entriesOf(drive(wrapper)), before);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_TRUE(runs(wrapper).isEmpty());
}

TEST_F(ExtraFilesTest, AnArchiveForAFolderOfDriveCIsUnpackedThereAndRunsNothing)
{
    FixtureHttpServer::Reply archive;
    archive.body = zipOf({{qs("readme.txt"), "read me"}, {qs("patch.exe"), "MZ patch"}});
    server.setReply("/files/patch.zip", archive);
    // An old copy is replaced by the new download.
    QDir().mkpath(drive(wrapper) + qs("Game/Patch"));
    ASSERT_TRUE(AtomicFile::writeData(drive(wrapper) + qs("Game/Patch/patch.zip"), "old"));

    const auto runPaths = offTheMainThread(
        [&] { return creator.extraFiles().downloadExtraFiles({placed(url("/files/patch.zip"), qs("C:/Game/Patch/patch.zip"))}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(runPaths->isEmpty());
    EXPECT_EQ(PortBuilding::entriesOf(drive(wrapper) + qs("Game/Patch")),
              (QStringList{qs("patch.exe"), qs("patch.zip"), qs("readme.txt")}));
    EXPECT_EQ(read(drive(wrapper) + qs("Game/Patch/readme.txt")), "read me");
    EXPECT_TRUE(runs(wrapper).isEmpty()) << "a file that isn't autorun is never run";
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();
}

TEST_F(ExtraFilesTest, OnlyProgramsThatCameEncryptedOrFromThisMachineRun)
{
    struct Case
    {
        const char *address;
        bool runs;
    };
    const Case cases[] = {
        {"https://cdn.example.org/setup.exe", true},
        {"HTTPS://CDN.EXAMPLE.ORG/setup.exe", true},
        {"http://cdn.example.org/setup.exe", false},
        {"ftp://cdn.example.org/setup.exe", false},
        {"http://127.0.0.1:8080/setup.exe", true},
        {"http://127.0.0.2/setup.exe", true},
        {"http://localhost/setup.exe", true},
        {"http://[::1]:99/setup.exe", true},
        {"http://127.0.0.1.example.org/setup.exe", false},
        {"http://localhost.example.org/setup.exe", false},
        {"http://10.0.0.1/setup.exe", false},
        {"http://[::ffff:10.0.0.1]/setup.exe", false},
    };
    for (const Case &test : cases)
        EXPECT_EQ(ExtraFilesInstallation::mayRunProgramFetchedFrom(qs(test.address)), test.runs) << test.address;
}

// The archive lands among the user's downloads, but is unpacked and run in a
// folder of the installation's own: a file of the user's with the name of
// one it holds stays as it was.
TEST_F(ExtraFilesTest, AnAutorunArchiveFromThisMachineRunsOnlyItsProgramsAndLeavesTheUsersDownloads)
{
    FixtureHttpServer::Reply archive;
    archive.body = zipOf({{qs("setup.exe"), "MZ setup"}, {qs("notes.txt"), "notes"}});
    server.setReply("/files/bundle.zip", archive);
    const QString downloads = SystemPaths::downloadsFolder();
    QDir().mkpath(downloads);
    ASSERT_TRUE(AtomicFile::writeData(downloads + qs("/notes.txt"), "the user's own notes"));
    QFile::remove(downloads + qs("/bundle.zip"));
    QStringList expected = PortBuilding::entriesOf(downloads) << qs("bundle.zip");
    expected.sort();

    const auto runPaths = offTheMainThread(
        [&] { return creator.extraFiles().downloadExtraFiles({autorun(url("/files/bundle.zip"), qs("folder/bundle.zip"))}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_EQ(read(downloads + qs("/notes.txt")), "the user's own notes");
    EXPECT_EQ(PortBuilding::entriesOf(downloads), expected) << "only the archive arrives there";
    const QList<QByteArray> lines = runs(wrapper).split('\n');
    ASSERT_EQ(lines.size(), 2) << runs(wrapper).constData();
    const QString ran = QString::fromUtf8(lines[0]).mid(4);
    EXPECT_TRUE(lines[0].startsWith("run /")) << lines[0].constData();
    EXPECT_EQ(QFileInfo(ran).fileName(), qs("setup.exe"));
    EXPECT_FALSE(ran.startsWith(downloads + qs("/"))) << qPrintable(ran);
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();
}

TEST_F(ExtraFilesTest, AnOriginThatIsNoAddressAsksForTheUsersOwnFile)
{
    const QString mine = TestEnvironment::makeScratchFolder(qs("mine"));
    ASSERT_TRUE(AtomicFile::writeData(mine + qs("/Patch_V2.EXE"), "MZ mine"));
    QList<QRXFilePanelRequest> panels;
    QStringList answer{mine + qs("/Patch_V2.EXE")};
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return answer;
    });

    auto runPaths = offTheMainThread(
        [&] { return creator.extraFiles().downloadExtraFiles({placed(qs("patch*.exe"), qs("C:/Game/patch.exe"))}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_TRUE(runPaths->isEmpty());
    ASSERT_EQ(panels.size(), 1);
    const QRXFilePanelRequest &panel = panels.first();
    EXPECT_EQ(panel.message, qs("Select the file patch*.exe"));
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    ASSERT_TRUE(panel.shouldEnablePath);
    ASSERT_TRUE(AtomicFile::writeData(mine + qs("/patch.txt"), "text"));
    ASSERT_TRUE(AtomicFile::writeData(mine + qs("/other.exe"), "MZ"));
    EXPECT_TRUE(panel.shouldEnablePath(mine + qs("/Patch_V2.EXE")));
    EXPECT_TRUE(panel.shouldEnablePath(mine)) << "folders can be looked into";
    EXPECT_FALSE(panel.shouldEnablePath(mine + qs("/patch.txt")));
    EXPECT_FALSE(panel.shouldEnablePath(mine + qs("/other.exe")));
    EXPECT_EQ(read(drive(wrapper) + qs("Game/patch.exe")), "MZ mine");
    EXPECT_EQ(read(mine + qs("/Patch_V2.EXE")), "MZ mine") << "the user's file stays";

    // Run from where it is; picking the file already at the destination
    // keeps it, and a cancelled panel leaves the file out without a word.
    answer = {SystemPaths::downloadsFolder() + qs("/setup.exe")};
    QDir().mkpath(SystemPaths::downloadsFolder());
    ASSERT_TRUE(AtomicFile::writeData(answer.first(), "MZ setup"));
    runPaths = offTheMainThread(
        [&] { return creator.extraFiles().downloadExtraFiles({autorun(qs("setup.exe"), qs("setup.exe"))}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_EQ(read(answer.first()), "MZ setup");
    // This wrapper has no drive but C:, which doesn't reach Downloads: the
    // file runs from a copy there, gone once it ended.
    const QByteArray ran = runs(wrapper);
    EXPECT_TRUE(ran.startsWith("run " + drive(wrapper).toUtf8() + "windows/temp/marrowgate-installer-")) << ran.toStdString();
    EXPECT_TRUE(ran.endsWith("/setup.exe\n")) << ran.toStdString();
    EXPECT_TRUE(QDir(drive(wrapper) + qs("windows/temp")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

    // The file the description names in Downloads is the user's own, a
    // folder or a file: the picked program runs instead (from its copy).
    const QString work = SystemPaths::downloadsFolder() + qs("/Work");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(AtomicFile::writeData(work + qs("/thesis.txt"), "mine"));
    ASSERT_TRUE(AtomicFile::writeData(SystemPaths::downloadsFolder() + qs("/notes.exe"), "MZ notes"));
    answer = {mine + qs("/Patch_V2.EXE")};
    for (const char *name : {"Work", "notes.exe"}) {
        SCOPED_TRACE(name);
        runPaths = offTheMainThread(
            [&] { return creator.extraFiles().downloadExtraFiles({autorun(qs("patch*.exe"), qs(name))}, *port); });
        ASSERT_TRUE(runPaths.has_value());
        EXPECT_TRUE(runs(wrapper).endsWith("/Patch_V2.EXE\n")) << runs(wrapper).toStdString();
    }
    EXPECT_EQ(read(work + qs("/thesis.txt")), "mine");
    EXPECT_EQ(read(SystemPaths::downloadsFolder() + qs("/notes.exe")), "MZ notes");
    answer.clear();
    runPaths = offTheMainThread(
        [&] { return creator.extraFiles().downloadExtraFiles({placed(qs("patch*.exe"), qs("C:/Other/patch.exe"))}, *port); });
    ASSERT_TRUE(runPaths.has_value());
    EXPECT_FALSE(QFileInfo::exists(drive(wrapper) + qs("Other/patch.exe")));
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.messages().join(qs("|")).toStdString();
}

// An installation's wizard open at its first step, as when Cancel can be pressed.
class ExtraFilesInAnInstallation : public PortBuilding::PortBuildingTest
{
};

TEST_F(ExtraFilesInAnInstallation, CancelEndsTheRepetitionOfAnExtraFileThatKeepsFailing)
{
    const QString wrapper = make(qs("Failing"));
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    auto run = startInstallation();
    ASSERT_TRUE(driver.waitUntilIdle());
    ASSERT_EQ(driver.selected(), quint64(WrapperCreation::ActionIntroduction));

    const QString missing = catalogue.server().urlFor(qs("/files/missing.dat"));
    const QString unavailable = qs("The missing.dat file isn't available. Do you want to inform an updated link?");
    int failures = 0;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.message == unavailable && ++failures == 2)
            QTimer::singleShot(0, [&] { driver.pressCancel(); });
        // No updated link; Yes to the cancel question.
        return QRXAlertAnswer(request.message == unavailable ? ModalResponseSecondButton : ModalResponseFirstButton);
    });
    std::optional<std::optional<QStringList>> result;
    std::thread worker([&] { result = creator.extraFiles().downloadExtraFiles({placed(missing, qs("C:/Game/missing.dat"))}, *port); });
    const bool ended = processEventsUntil([&] { return result.has_value(); }, 60000);
    worker.join();
    ASSERT_TRUE(ended);
    ASSERT_TRUE(result->has_value());
    EXPECT_TRUE((*result)->isEmpty());
    EXPECT_GE(failures, 2);
    EXPECT_GE(catalogue.server().requestsTo("/files/missing.dat").size(), 2);
    EXPECT_FALSE(QFileInfo::exists(drive(wrapper) + qs("Game/missing.dat")));
    closeAndWait(*run);
}
