#include "install/WrapperCreation.h"
#include "install/tests/PortBuildingFixture.h"
#include "model/NSPortManager.h"
#include "model/WinetricksScript.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using PortBuilding::offTheMainThreadWithWine;

namespace {

QString qs(const char *text) { return QString::fromUtf8(text); }

QByteArray sha256(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex(); }
QByteArray sha1(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex(); }

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString cacheFile(const QString &winetrick, const QString &name)
{
    return SystemPaths::winetricksCacheFolder() + QLatin1Char('/') + winetrick + QLatin1Char('/') + name;
}

// A Wineskin 2.9 wrapper whose script copy is the text given, and whose
// launcher records each run (its arguments, and whether the copy's
// unattended switch was off) and fails for the verb "broken".
QString makeWrapper(const QByteArray &script)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("winetricks")) + qs("/Game.app");
    QDir().mkpath(wrapper + qs("/Contents/MacOS"));
    QDir().mkpath(wrapper + qs("/Contents/Resources/Logs"));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleVersion"), qs("Wineskin 2.9")}}));
    EXPECT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/winetricks"), script));
    const QString launcher = wrapper + qs("/Contents/MacOS/WineskinLauncher");
    EXPECT_TRUE(AtomicFile::writeData(launcher,
        "#!/bin/sh\n"
        "here=\"$(dirname \"$0\")/../Resources\"\n"
        "mode=quiet\n"
        "grep -q 'WINETRICKS_OPT_SHAREDPREFIX=1 ;;' \"$here/winetricks\" && mode=attended\n"
        "echo \"$* $mode\" >> \"$here/runs\"\n"
        "echo \"ran $*\" >> \"$here/Logs/Winetricks.log\"\n"
        "case \" $* \" in *\" broken \"*) exit 3 ;; esac\n"));
    EXPECT_TRUE(WinetricksScript::makeExecutable(launcher));
    return wrapper;
}

class WinetricksInstallationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        UserDefaults::setObject(server.baseUrl() + qs("/archive/"), ServiceSettings::kWebArchivePrefix);
    }
    QString url(const char *path) const { return server.baseUrl() + qs(path); }
    void serve(const char *path, const QByteArray &body) { server.setReply(path, FixtureHttpServer::Reply::text(body)); }
    int requests(const QString &path) const { return int(server.requestsTo(path.toUtf8()).size()); }

    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    WrapperCreation creator;
};

}

TEST(WinetricksScanning, TheDownloadOfTheRealVcrun2010SectionIsFound)
{
    const QString script = QString::fromUtf8(CatalogueServiceFixture::debianWinetricksScript());
    if (script.isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    const QString section = WinetricksInstallation::sectionOfWinetrick(qs("vcrun2010"), script);
    ASSERT_FALSE(section.isEmpty());
    EXPECT_FALSE(section.contains(qs("w_metadata mfc100"))) << "the section ends at the next declaration";
    const auto downloads = WinetricksInstallation::downloadsOfSection(section);
    ASSERT_GE(downloads.size(), 1);
    EXPECT_EQ(downloads.first().address,
              qs("https://download.microsoft.com/download/5/B/C/5BC5DBB3-652D-4DCE-B14A-475AB85EEF6E/vcredist_x86.exe"));
    EXPECT_EQ(downloads.first().checksum, qs("31d32fa39d52cac9a765a43660431f7a127eee784b54b2f5e2af3e2b763a1af8"));
    EXPECT_EQ(downloads.first().name, qs("vcredist_x86.exe"));
    // The checksum history in comments is no download.
    for (const auto &download : downloads)
        EXPECT_TRUE(download.address.startsWith(qs("https://"))) << download.address.toStdString();
}

TEST(WinetricksScanning, LinesWordsAndVariables)
{
    UserDefaults::setObject(qs("https://downloads.example.org"), ServiceSettings::kSourceForgeDownloadBase);
    const QString section = qs(
        "#w_download http://commented.example.org/a.exe 00\n"
        "    w_download \\\n\t\"$WINETRICKS_SOURCEFORGE/p/f.zip\"   abc \t named.zip\n"
        "    w_download_to other http://to.example.org/t.exe\n"
        "    w_download 'http://example.org/q.exe'\n"
        "    w_download ${W_URL}/x.exe 11\n"
        "    w_download http://after.example.org/never.exe\n");
    const auto downloads = WinetricksInstallation::downloadsOfSection(section);
    ASSERT_EQ(downloads.size(), 2) << "a script variable ends the scan";
    EXPECT_EQ(downloads.at(0).address, qs("https://downloads.example.org/p/f.zip"));
    EXPECT_EQ(downloads.at(0).checksum, qs("abc"));
    EXPECT_EQ(downloads.at(0).name, qs("named.zip"));
    EXPECT_EQ(downloads.at(1).address, qs("http://example.org/q.exe"));
    EXPECT_TRUE(downloads.at(1).checksum.isNull());
    EXPECT_EQ(downloads.at(1).name, qs("q.exe"));

    struct Word { const char *line; int number; const char *word; };
    const Word words[] = {
        {"  one two three ", 1, "one"}, {"one two three", 3, "three"}, {"one two", 3, nullptr},
        {"\"quoted words\" next", 1, "quoted words"}, {"\"quoted words\" next", 2, "next"},
        {"\"open quote", 1, "open quote"}, {"\"open quote", 2, nullptr}, {"one", 0, nullptr}, {"   ", 1, nullptr},
    };
    for (const Word &w : words) {
        const QString found = WrapperCreation::getFromString(qs(w.line), w.number);
        if (w.word) {
            EXPECT_EQ(found, qs(w.word)) << w.line << " " << w.number;
        } else {
            EXPECT_TRUE(found.isNull()) << w.line << " " << w.number;
        }
    }
}

TEST(WinetricksScanning, ChecksumsAndCacheFolders)
{
    const QString folder = TestEnvironment::makeScratchFolder(qs("sums"));
    const QByteArray data = "payload";
    struct Case { QByteArray checksum; bool matches; bool kept; };
    const Case cases[] = {
        {sha256(data), true, true},
        {sha256(data).toUpper(), true, true},
        {sha1(data), true, true},
        {QByteArray(64, '0'), false, false},
        {QByteArray(40, 'f'), false, false},
        {QByteArray(32, '0'), true, true},
        {"", true, true},
    };
    for (const Case &c : cases) {
        const QString file = folder + qs("/file");
        ASSERT_TRUE(AtomicFile::writeData(file, data));
        EXPECT_EQ(WrapperCreation::doesSHAChecksum(QString::fromLatin1(c.checksum), file, qs("t")), c.matches) << c.checksum.constData();
        EXPECT_EQ(QFile::exists(file), c.kept) << c.checksum.constData();
    }
    // A digest that can't be computed is no match.
    const QString unreadable = folder + qs("/a folder");
    ASSERT_TRUE(QDir().mkpath(unreadable));
    EXPECT_FALSE(WrapperCreation::doesSHAChecksum(QString::fromLatin1(sha256(data)), unreadable, qs("t")));
    EXPECT_FALSE(WrapperCreation::doesSHAChecksum(QString::fromLatin1(sha256(data)), folder + qs("/missing"), qs("t")));

    EXPECT_EQ(WrapperCreation::localFolderForWinetrick(qs("vcrun2010")), SystemPaths::winetricksCacheFolder() + qs("/vcrun2010/"));
    EXPECT_TRUE(SystemPaths::winetricksCacheFolder().startsWith(SystemPaths::cacheHome()));
    for (const char *name : {"..", "../x", "a/b", "", ".", "${W_TMP}", "x\\y"})
        EXPECT_TRUE(WrapperCreation::localFolderForWinetrick(qs(name)).isNull()) << name;
}

TEST_F(WinetricksInstallationTest, AScriptOfItsOwnDownloadsIntoTheCacheWithChecksumsChecked)
{
    const QByteArray a = "first file", b = "second file", c = "called file", d = "helper file";
    serve("/files/a.exe", a);
    serve("/files/b.bin", b);
    serve("/files/c.exe", c);
    serve("/files/d.exe", d);
    const QByteArray base = server.baseUrl().toUtf8();
    const QByteArray script =
        "#!/bin/sh\n"
        "helper_mine()\n{\n    w_download_to shared " + base + "/files/d.exe " + sha256(d) + "\n}\n"
        "helper_evil()\n{\n    w_download_to ../../outside " + base + "/files/d.exe\n}\n"
        "w_metadata mytrick dlls \\\n    title=\"Mine\"\n\nload_mytrick()\n{\n"
        "    w_call other\n    w_call mytrick\n    echo \"w_call notcalled\"\n"
        "    helper_mine\n    helper_evil\n"
        "    #w_download " + base + "/files/never.exe\n"
        "    w_download " + base + "/files/a.exe " + sha256(a) + "\n"
        "    w_download \"" + base + "/files/b.bin\" " + sha1(b).toUpper() + " renamed.bin\n"
        "    w_download " + base + "/files/a.exe " + sha256(a) + " ../escaped.exe\n"
        "}\n"
        "w_metadata other dlls \\\n    title=\"Other\"\n\nload_other()\n{\n    w_call mytrick\n"
        "    w_download " + base + "/files/c.exe " + sha256(c) + "\n}\n"
        "winetricks_stats_save()\n{\n    w_download " + base + "/files/never.exe\n}\n";
    const QString wrapper = makeWrapper(script);

    offTheMainThreadWithWine([&] { creator.manuallyDownloadWinetrick(qs("mytrick"), wrapper); return true; });
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("a.exe"))), a);
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("renamed.bin"))), b);
    EXPECT_EQ(readAll(cacheFile(qs("other"), qs("c.exe"))), c) << "a called winetrick's files go to its own folder";
    EXPECT_EQ(readAll(cacheFile(qs("shared"), qs("d.exe"))), d) << "a helper's files go to the folder it names";
    EXPECT_EQ(requests(qs("/files/never.exe")), 0);
    EXPECT_FALSE(QFile::exists(SystemPaths::winetricksCacheFolder() + qs("/escaped.exe")));
    EXPECT_FALSE(QDir(SystemPaths::cacheHome() + qs("/outside")).exists());
    EXPECT_FALSE(QDir(SystemPaths::winetricksCacheFolder() + qs("/notcalled")).exists());
    EXPECT_TRUE(creator.installerStatusDetails().contains(qs("../escaped.exe"))) << creator.installerStatusDetails().toStdString();

    // Cached and matching: neither fetched again nor deleted.
    const int before = requests(qs("/files/a.exe"));
    offTheMainThreadWithWine([&] { creator.manuallyDownloadWinetrick(qs("other"), wrapper); return true; });
    EXPECT_TRUE(creator.downloadFileAtURL(url("/files/a.exe"), qs("a.exe"), QString::fromLatin1(sha256(a)), qs("mytrick")));
    EXPECT_EQ(requests(qs("/files/a.exe")), before);
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("a.exe"))), a);

    // A winetrick missing from the script fetches nothing.
    server.clearRequests();
    offTheMainThreadWithWine([&] { creator.manuallyDownloadWinetrick(qs("absent"), wrapper); return true; });
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WinetricksInstallationTest, AWrongChecksumIsRefusedAndTheArchiveServesWhenTheAddressFails)
{
    const QByteArray good = "the right bytes";
    serve("/files/wrong.exe", "the wrong bytes");
    const QString direct = url("/files/wrong.exe");
    server.setReply(("/archive/" + direct).toUtf8(), FixtureHttpServer::Reply::text("the wrong bytes too"));

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(offTheMainThreadWithWine([&] {
        return creator.downloadFileAtURL(direct, qs("wrong.exe"), QString::fromLatin1(sha256(good)), qs("trick"));
    }));
    EXPECT_GE(timer.elapsed(), 2900) << "three rounds, a second apart";
    EXPECT_EQ(requests(direct.mid(server.baseUrl().size())), 3);
    EXPECT_EQ(requests(qs("/archive/") + direct), 3);
    EXPECT_FALSE(QFile::exists(cacheFile(qs("trick"), qs("wrong.exe")))) << "a file that fails its check is deleted";
    EXPECT_EQ(creator.installerStatusDetails(),
              qs("The checksum of \"wrong.exe\" from the winetrick \"trick\" doesn't match with the one specified in the "
                 "winetricks.sh file."));

    // The direct address is gone; the archive has the file.
    const QString gone = url("/files/gone.exe");
    server.setReply("/files/gone.exe", FixtureHttpServer::Reply::text("not here", 404));
    server.setReply(("/archive/" + gone).toUtf8(), FixtureHttpServer::Reply::text(good));
    EXPECT_TRUE(offTheMainThreadWithWine([&] {
        return creator.downloadFileAtURL(gone, qs("gone.exe"), QString::fromLatin1(sha256(good)), qs("trick"));
    }));
    EXPECT_EQ(readAll(cacheFile(qs("trick"), qs("gone.exe"))), good);
    EXPECT_EQ(requests(qs("/files/gone.exe")), 1);

    // Neither answers: the download message.
    creator.setInstallerStatusDetails(QString());
    const QString nowhere = url("/files/nowhere.exe");
    EXPECT_FALSE(offTheMainThreadWithWine([&] { return creator.downloadFileAtURL(nowhere, qs("nowhere.exe"), QString(), qs("trick")); }));
    EXPECT_EQ(creator.installerStatusDetails(), qs("The \"nowhere.exe\" file from the winetrick \"trick\" couldn't be downloaded."));
}

TEST_F(WinetricksInstallationTest, EntriesRunInOrderWithConditionsAliasesAndFailuresReported)
{
    const QByteArray script =
        "#!/bin/sh\n"
        "w_metadata comctl32 dlls \\\n    title=\"c\"\n"
        "w_metadata corefonts fonts \\\n    title=\"f\"\n"
        "w_metadata nvonly dlls \\\n    title=\"n\"\n"
        "w_metadata intelonly dlls \\\n    title=\"i\"\n"
        "w_metadata broken dlls \\\n    title=\"b\"\n"
        "w_metadata plain dlls \\\n    title=\"p\"\n"
        "case x in\n        --no-isolate) WINETRICKS_OPT_SHAREDPREFIX=1 ;;\nesac\n"
        "execute_command()\n{\n    case \"$1\" in\n"
        "        cc580) w_warn \"Calling cc580 is deprecated, please use comctl32 instead\" ; w_call comctl32 ;;\n"
        "    esac\n}\n";
    catalogue->setWinetricksScript(script);
    const QString wrapper = makeWrapper(QByteArray());
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(port->updateWinetricksList());
    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/winetricksInstalled.plist"), "x"));

    const QRXVideoCard card(QVariantMap{{qs("type"), qs("NVIDIA")}});
    const QStringList entries = {
        qs("cc580"),
        qs("corefonts"),
        qs("nvonly | VC:NVIDIA,ATI/AMD"),
        qs("intelonly | VC:Intel HD"),
        qs("broken"),
        // Words the script takes that are no verbs are never given to it.
        qs("prefix=steam annihilate"),
        qs("corefonts shell"),
        qs("plain | other condition"),
    };
    EXPECT_TRUE(offTheMainThreadWithWine([&] { return creator.installWinetricks(entries, *port, qs("Game"), card); }));
    EXPECT_EQ(QString::fromUtf8(readAll(wrapper + qs("/Contents/Resources/runs"))),
              qs("WSS-winetricks comctl32 quiet\n"
                 "WSS-winetricks corefonts attended\n"
                 "WSS-winetricks nvonly quiet\n"
                 "WSS-winetricks broken quiet\n"
                 "WSS-winetricks plain quiet\n"));
    // The switch is back on after corefonts.
    EXPECT_TRUE(readAll(wrapper + qs("/Contents/Resources/winetricks")).contains(WinetricksScript::kUnattendedOn.toUtf8()));
    EXPECT_EQ(creator.installerStatusDetails(),
              qs("The winetrick \"broken\" failed to install; its log is in the installation log.\n"
                 "The winetrick \"prefix=steam annihilate\" wasn't run, because these words aren't verbs of the "
                 "wrapper's winetricks script: \"prefix=steam\", \"annihilate\".\n"
                 "The winetrick \"corefonts shell\" wasn't run, because these words aren't verbs of the wrapper's "
                 "winetricks script: \"shell\"."));
    EXPECT_TRUE(readAll(wrapper + qs("/Contents/Resources/install.log")).contains("ran WSS-winetricks broken"));
    EXPECT_FALSE(QFile::exists(wrapper + qs("/Contents/Resources/winetricksInstalled.plist")));

    // Without a card a condition on the card skips the entry; a fresh handle
    // reads the legacy names from the copy.
    QFile::remove(wrapper + qs("/Contents/Resources/runs"));
    auto fresh = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_TRUE(offTheMainThreadWithWine([&] {
        return creator.installWinetricks({qs("nvonly | VC:NVIDIA"), qs("cc580")}, *fresh, qs("Game"), std::nullopt);
    }));
    EXPECT_EQ(readAll(wrapper + qs("/Contents/Resources/runs")), QByteArray("WSS-winetricks comctl32 quiet\n"));
}

namespace PortBuilding {

TEST_F(PortBuildingTest, AnEngineChangeNeverRunsTheScriptAndLeavesTheEngineRunnableByAll)
{
    ASSERT_TRUE(QFile::copy(archives().engine, WrapperCreation::localPathForOfficialEngine(kEngine)));
    const QString wrapper = makeWrapper("#!/bin/sh\nw_metadata x settings \\\n");
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_TRUE(offTheMainThreadWithWine([&] {
        return creator.installWinetricks({QStringLiteral("Change Engine: ") + kEngine}, *port, QStringLiteral("Fixture Game"),
                                         std::nullopt);
    }));
    EXPECT_TRUE(catalogue.server().requests().isEmpty()) << "the engine was in the store";
    EXPECT_EQ(readAll(wrapper + qs("/Contents/Resources/runs")), QByteArray("WSS-InstallICE quiet\nWSS-wineboot quiet\n"));
    const QString bundle = wrapper + qs("/Contents/Frameworks/wswine.bundle");
    EXPECT_TRUE(QFileInfo(bundle + qs("/bin/wine")).isExecutable());
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(bundle).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

}

TEST_F(WinetricksInstallationTest, CatalogueFilesAndManualFilesAlreadyInPlace)
{
    catalogue->setRawReply("/wineskin/winetricks/msxml3/msxml3.msi", FixtureHttpServer::Reply::text("msi from the catalogue"));
    const QByteArray manual = "fetched by hand";
    const QByteArray script =
        "#!/bin/sh\n"
        "w_metadata msxml3 dlls \\\n    title=\"m\"\n"
        "w_metadata byhand apps \\\n    title=\"h\"\n\nload_byhand()\n{\n"
        "    w_download_manual https://vendor.example.org/get hand.zip " + sha256(manual) + "\n}\n"
        "w_metadata badlink apps \\\n    title=\"b\"\n\nload_badlink()\n{\n"
        "    w_download_manual not-an-address other.zip\n}\n";
    const QString wrapper = makeWrapper(script);
    AlertRecorder alerts;
    ASSERT_TRUE(QDir().mkpath(SystemPaths::winetricksCacheFolder() + qs("/byhand")));
    ASSERT_TRUE(AtomicFile::writeData(cacheFile(qs("byhand"), qs("hand.zip")), manual));

    offTheMainThreadWithWine([&] {
        for (const char *winetrick : {"msxml3", "byhand", "badlink"})
            creator.manuallyDownloadWinetrick(qs(winetrick), wrapper);
        return true;
    });
    EXPECT_EQ(readAll(cacheFile(qs("msxml3"), qs("msxml3.msi"))), QByteArray("msi from the catalogue"));
    EXPECT_EQ(readAll(cacheFile(qs("byhand"), qs("hand.zip"))), manual) << "a matching manual file is kept";
    EXPECT_FALSE(QFile::exists(cacheFile(qs("badlink"), qs("other.zip"))));
    EXPECT_TRUE(alerts.requests.isEmpty()) << "nothing to ask about";
}
