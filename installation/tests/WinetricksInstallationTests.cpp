#include "installation/WrapperCreation.h"
#include "installation/tests/PortBuildingFixture.h"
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
#include "tests/support/TestStrings.h"
#include "tests/support/NewCatalogueClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using PortBuilding::offTheMainThreadWithWine;

namespace {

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
        // The rounds of a download that can't succeed follow each other at once.
        creator.winetricks().setDownloadRoundPause(std::chrono::milliseconds(0));
    }
    QString url(const char *path) const { return server.baseUrl() + qs(path); }
    void serve(const char *path, const QByteArray &body) { server.setReply(path, FixtureHttpServer::Reply::text(body)); }
    int requests(const QString &path) const { return int(server.requestsTo(path.toUtf8()).size()); }

    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    WrapperCreation creator{useNewCatalogueClient()};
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
        const QString found = WinetricksInstallation::getFromString(qs(w.line), w.number);
        if (w.word) {
            EXPECT_EQ(found, qs(w.word)) << w.line << " " << w.number;
        } else {
            EXPECT_TRUE(found.isNull()) << w.line << " " << w.number;
        }
    }
}

namespace {

QString debianSection(const char *verb)
{
    return WinetricksInstallation::sectionOfWinetrick(
        qs(verb), QString::fromUtf8(CatalogueServiceFixture::debianWinetricksScript()));
}

}

TEST(WinetricksScanning, CommentsInTheRealScriptAreNoDownloads)
{
    if (CatalogueServiceFixture::debianWinetricksScript().isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    // "# Need to w_download Debian since I ..." and the dated addresses of
    // old files are prose; each verb fetches only its own file.
    struct Case { const char *verb; const char *address; const char *name; };
    const Case cases[] = {
        {"opensymbol",
         "https://cdn-aws.deb.debian.org/debian-security/pool/updates/main/libr/libreoffice/"
         "fonts-opensymbol_102.10+LibO6.1.5-3+deb10u4_all.deb",
         "fonts-opensymbol_102.10+LibO6.1.5-3+deb10u4_all.deb"},
        {"comctl32",
         "https://downloads.sourceforge.net/project/pocmin/Win%2095_98%20Controls/Win%2095_98%20Controls/CC32inst.exe",
         "CC32inst.exe"},
        {"mt4",
         "https://web.archive.org/web/20160112133258/https://download.mql5.com/cdn/web/metaquotes.software.corp/mt4/"
         "mt4setup.exe?utm_campaign=www.metatrader4.com",
         "mt4setup.exe"},
        {"cnc_ddraw", "https://github.com/CnCNet/cnc-ddraw/releases/download/v5.0.0.0/cnc-ddraw.zip",
         "cnc-ddraw-v5.0.0.0.zip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.verb);
        const auto downloads = WinetricksInstallation::downloadsOfSection(debianSection(c.verb));
        ASSERT_EQ(downloads.size(), 1);
        EXPECT_EQ(downloads.first().address, qs(c.address));
        EXPECT_EQ(downloads.first().name, qs(c.name));
    }
}

TEST(WinetricksScanning, CommentFormsAndFileNamesThatAreScriptVariables)
{
    const QString section = qs(
        "snapshot apps \\\n"
        "    title=\"Snapshot\" \\\n"
        "    file1=\"setup_latest.exe\" \\\n"
        "    installed_file1=\"${W_PROGRAMS_X86_WIN}/Snapshot/run.exe\"\n\n"
        "load_snapshot()\n{\n"
        "    # w_download downloads the oldest snapshot of the page, which is the one that matches\n"
        "\t#\tw_download http://tabbed.example.org/old.exe 00\n"
        "#w_download http://flush.example.org/old.exe 00\n"
        "    w_download https://example.org/web/2013/setup.exe 11 \"${file1}\"\n"
        "    w_download https://example.org/plain.exe 22 $file1\n"
        "    w_download https://example.org/unknown.exe 33 ${_W_unknown}\n"
        "    w_download https://example.org/expanded.exe 44 \"${file1:-other.exe}\"\n"
        "    w_download https://example.org/installed.exe 55 \"${installed_file1}\"\n"
        "    _W_name=\"first.exe\"\n"
        "    [ -n \"$x\" ] && _W_name=second.exe\n"
        "    w_download https://example.org/either.exe 66 \"${_W_name}\"\n"
        "    _W_once=once.exe\n"
        "    w_download https://example.org/once 77 \"${_W_once}\"\n"
        "}\n");
    const auto downloads = WinetricksInstallation::downloadsOfSection(section);
    QStringList found;
    for (const auto &download : downloads)
        found << download.address + QLatin1Char(' ') + download.checksum + QLatin1Char(' ') + download.name;
    // A name only the running script knows is passed over, not the scan.
    EXPECT_EQ(found, (QStringList{qs("https://example.org/web/2013/setup.exe 11 setup_latest.exe"),
                                  qs("https://example.org/plain.exe 22 setup_latest.exe"),
                                  qs("https://example.org/once 77 once.exe")}))
        << found.join(QLatin1Char('|')).toStdString();

    // Debian's cnc_ddraw as a later script writes it, its file named by its metadata.
    if (!CatalogueServiceFixture::debianWinetricksScript().isEmpty()) {
        QString cncDdraw = debianSection("cnc_ddraw");
        ASSERT_TRUE(cncDdraw.contains(qs(" cnc-ddraw-v5.0.0.0.zip\n")));
        cncDdraw.replace(qs(" cnc-ddraw-v5.0.0.0.zip\n"), qs(" \"${file1}\"\n"));
        const auto named = WinetricksInstallation::downloadsOfSection(cncDdraw);
        ASSERT_EQ(named.size(), 1);
        EXPECT_EQ(named.first().name, qs("cnc-ddraw-v5.0.0.0.zip"));
    }
}

TEST(WinetricksScanning, TheManualDownloadOfASectionSkipsCommentsAndResolvesItsName)
{
    struct Case { const char *name; QString section; const char *address; const char *file; const char *checksum; };
    const QList<Case> cases = {
        {"a comment before it",
         qs("byhand apps \\\n    file1=\"hand.zip\"\n\nload_byhand()\n{\n"
            "    # w_download_manual used to be https://old.example.org/get old.zip\n"
            "    w_download_manual https://vendor.example.org/get \"${file1}\" abc\n}\n"),
         "https://vendor.example.org/get", "hand.zip", "abc"},
        {"a name no assignment gives", qs("    w_download_manual https://vendor.example.org/get \"${file1}\" abc\n"),
         nullptr, nullptr, nullptr},
        {"only comments", qs("    # w_download_manual https://vendor.example.org/get hand.zip\n"), nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto download = WinetricksInstallation::manualDownloadOfSection(c.section);
        if (!c.address) {
            EXPECT_FALSE(download.has_value());
            continue;
        }
        ASSERT_TRUE(download.has_value());
        EXPECT_EQ(download->address, qs(c.address));
        EXPECT_EQ(download->name, qs(c.file));
        EXPECT_EQ(download->checksum, qs(c.checksum));
    }
    // Debian's LEGO demo names its file by its metadata.
    if (!CatalogueServiceFixture::debianWinetricksScript().isEmpty()) {
        const auto lego = WinetricksInstallation::manualDownloadOfSection(debianSection("lhp_demo"));
        ASSERT_TRUE(lego.has_value());
        EXPECT_EQ(lego->name, qs("LEGOHarryPotterDEMO.exe"));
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
        EXPECT_EQ(WinetricksInstallation::doesSHAChecksum(QString::fromLatin1(c.checksum), file, qs("t")), c.matches) << c.checksum.constData();
        EXPECT_EQ(QFile::exists(file), c.kept) << c.checksum.constData();
    }
    // A digest that can't be computed is no match.
    const QString unreadable = folder + qs("/a folder");
    ASSERT_TRUE(QDir().mkpath(unreadable));
    EXPECT_FALSE(WinetricksInstallation::doesSHAChecksum(QString::fromLatin1(sha256(data)), unreadable, qs("t")));
    EXPECT_FALSE(WinetricksInstallation::doesSHAChecksum(QString::fromLatin1(sha256(data)), folder + qs("/missing"), qs("t")));

    EXPECT_EQ(WinetricksInstallation::localFolderForWinetrick(qs("vcrun2010")), SystemPaths::winetricksCacheFolder() + qs("/vcrun2010/"));
    EXPECT_TRUE(SystemPaths::winetricksCacheFolder().startsWith(SystemPaths::cacheHome()));
    for (const char *name : {"..", "../x", "a/b", "", ".", "${W_TMP}", "x\\y"})
        EXPECT_TRUE(WinetricksInstallation::localFolderForWinetrick(qs(name)).isNull()) << name;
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

    offTheMainThreadWithWine([&] { creator.winetricks().manuallyDownloadWinetrick(qs("mytrick"), wrapper); return true; });
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("a.exe"))), a);
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("renamed.bin"))), b);
    EXPECT_EQ(readAll(cacheFile(qs("other"), qs("c.exe"))), c) << "a called winetrick's files go to its own folder";
    EXPECT_EQ(readAll(cacheFile(qs("shared"), qs("d.exe"))), d) << "a helper's files go to the folder it names";
    EXPECT_EQ(requests(qs("/files/never.exe")), 0);
    EXPECT_FALSE(QFile::exists(SystemPaths::winetricksCacheFolder() + qs("/escaped.exe")));
    EXPECT_FALSE(QDir(SystemPaths::cacheHome() + qs("/outside")).exists());
    EXPECT_FALSE(QDir(SystemPaths::winetricksCacheFolder() + qs("/notcalled")).exists());
    EXPECT_TRUE(creator.session().statusDetails().contains(qs("../escaped.exe"))) << creator.session().statusDetails().toStdString();

    // Cached and matching: neither fetched again nor deleted.
    const int before = requests(qs("/files/a.exe"));
    offTheMainThreadWithWine([&] { creator.winetricks().manuallyDownloadWinetrick(qs("other"), wrapper); return true; });
    EXPECT_TRUE(creator.winetricks().downloadFileAtURL(url("/files/a.exe"), qs("a.exe"), QString::fromLatin1(sha256(a)), qs("mytrick")));
    EXPECT_EQ(requests(qs("/files/a.exe")), before);
    EXPECT_EQ(readAll(cacheFile(qs("mytrick"), qs("a.exe"))), a);

    // A winetrick missing from the script fetches nothing.
    server.clearRequests();
    offTheMainThreadWithWine([&] { creator.winetricks().manuallyDownloadWinetrick(qs("absent"), wrapper); return true; });
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(WinetricksInstallationTest, CommentsAndScriptVariablesPutNoFailureInTheSummary)
{
    QByteArray debian = CatalogueServiceFixture::debianWinetricksScript();
    if (debian.isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    // Debian's mt4 (which calls opensymbol), its two files served here.
    const QByteArray font = "the font package", setup = "the trading setup";
    const QByteArray fontName = "fonts-opensymbol_102.10+LibO6.1.5-3+deb10u4_all.deb";
    serve("/debian/" + fontName, font);
    serve("/mql5/mt4setup.exe", setup);
    const QByteArray base = server.baseUrl().toUtf8();
    const QList<QPair<QByteArray, QByteArray>> moved = {
        {"https://cdn-aws.deb.debian.org/debian-security/pool/updates/main/libr/libreoffice/", base + "/debian/"},
        {"1b2ab1e8eeb9a3a4a07e4a1c9bf539bb721734bf8b9881f4d0b8e71e822cecde", sha256(font)},
        {"https://web.archive.org/web/20160112133258/https://download.mql5.com/cdn/web/metaquotes.software.corp/mt4/",
         base + "/mql5/"},
        {"96c82266e18cc4ada1bbc0cd0ada74c3a31d18914fb1a36626f4596c8bacb6f0", sha256(setup)},
    };
    for (const auto &[from, to] : moved) {
        ASSERT_TRUE(debian.contains(from)) << from.constData();
        debian.replace(from, to);
    }
    const QString debianWrapper = makeWrapper(debian);
    offTheMainThreadWithWine([&] { creator.winetricks().manuallyDownloadWinetrick(qs("mt4"), debianWrapper); return true; });
    EXPECT_EQ(readAll(cacheFile(qs("mt4"), qs("mt4setup.exe"))), setup);
    EXPECT_EQ(readAll(cacheFile(qs("opensymbol"), QString::fromUtf8(fontName))), font);
    EXPECT_EQ(creator.session().statusDetails(), QString());

    // A later script's comment form, and names from the verb's own variables.
    const QByteArray snapshot = "the snapshot", helped = "the helper's file";
    serve("/files/setup.exe", snapshot);
    serve("/files/helped.exe", helped);
    server.clearRequests();
    const QByteArray script =
        "#!/bin/sh\n"
        "helper_shared()\n{\n"
        "    # w_download_to shared downloads the oldest one\n"
        "    _W_file=helped.bin\n"
        "    w_download_to shared " + base + "/files/helped.exe " + sha256(helped) + " \"${_W_file}\"\n"
        "    w_download_to shared " + base + "/files/unknown.exe 00 \"${_W_unknown}\"\n"
        "}\n"
        "w_metadata snapshot apps \\\n    title=\"Snapshot\" \\\n    file1=\"setup_latest.exe\"\n\n"
        "load_snapshot()\n{\n"
        "    # w_download downloads the oldest snapshot of the page, which is the one that matches\n"
        "    w_download " + base + "/files/unknown.exe 00 ${_W_unknown}\n"
        "    w_download " + base + "/files/setup.exe " + sha256(snapshot) + " \"${file1}\"\n"
        "    helper_shared\n"
        "}\n";
    const QString wrapper = makeWrapper(script);
    offTheMainThreadWithWine([&] { creator.winetricks().manuallyDownloadWinetrick(qs("snapshot"), wrapper); return true; });
    EXPECT_EQ(readAll(cacheFile(qs("snapshot"), qs("setup_latest.exe"))), snapshot);
    EXPECT_EQ(readAll(cacheFile(qs("shared"), qs("helped.bin"))), helped);
    EXPECT_EQ(requests(qs("/files/unknown.exe")), 0);
    for (const auto &request : server.requests())
        EXPECT_TRUE(request.path.startsWith("/files/")) << request.path.constData();
    EXPECT_EQ(creator.session().statusDetails(), QString());
}

TEST_F(WinetricksInstallationTest, AWrongChecksumIsRefusedAndTheArchiveServesWhenTheAddressFails)
{
    const QByteArray good = "the right bytes";
    serve("/files/wrong.exe", "the wrong bytes");
    const QString direct = url("/files/wrong.exe");
    server.setReply(("/archive/" + direct).toUtf8(), FixtureHttpServer::Reply::text("the wrong bytes too"));

    EXPECT_FALSE(offTheMainThreadWithWine([&] {
        return creator.winetricks().downloadFileAtURL(direct, qs("wrong.exe"), QString::fromLatin1(sha256(good)), qs("trick"));
    }));
    // Three rounds, each of both addresses.
    EXPECT_EQ(requests(direct.mid(server.baseUrl().size())), 3);
    EXPECT_EQ(requests(qs("/archive/") + direct), 3);
    EXPECT_FALSE(QFile::exists(cacheFile(qs("trick"), qs("wrong.exe")))) << "a file that fails its check is deleted";
    EXPECT_EQ(creator.session().statusDetails(),
              qs("The checksum of \"wrong.exe\" from the winetrick \"trick\" doesn't match with the one specified in the "
                 "winetricks.sh file."));

    // The direct address is gone; the archive has the file.
    const QString gone = url("/files/gone.exe");
    server.setReply("/files/gone.exe", FixtureHttpServer::Reply::text("not here", 404));
    server.setReply(("/archive/" + gone).toUtf8(), FixtureHttpServer::Reply::text(good));
    EXPECT_TRUE(offTheMainThreadWithWine([&] {
        return creator.winetricks().downloadFileAtURL(gone, qs("gone.exe"), QString::fromLatin1(sha256(good)), qs("trick"));
    }));
    EXPECT_EQ(readAll(cacheFile(qs("trick"), qs("gone.exe"))), good);
    EXPECT_EQ(requests(qs("/files/gone.exe")), 1);

    // Neither answers: the download message.
    creator.session().setStatusDetails(QString());
    const QString nowhere = url("/files/nowhere.exe");
    EXPECT_FALSE(offTheMainThreadWithWine(
        [&] { return creator.winetricks().downloadFileAtURL(nowhere, qs("nowhere.exe"), QString(), qs("trick")); }));
    EXPECT_EQ(creator.session().statusDetails(), qs("The \"nowhere.exe\" file from the winetrick \"trick\" couldn't be downloaded."));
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
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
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
    EXPECT_TRUE(offTheMainThreadWithWine(
        [&] { return creator.winetricks().installWinetricks(entries, *port, qs("Game"), card); }));
    EXPECT_EQ(QString::fromUtf8(readAll(wrapper + qs("/Contents/Resources/runs"))),
              qs("WSS-winetricks comctl32 quiet\n"
                 "WSS-winetricks corefonts attended\n"
                 "WSS-winetricks nvonly quiet\n"
                 "WSS-winetricks broken quiet\n"
                 "WSS-winetricks plain quiet\n"));
    // The switch is back on after corefonts.
    EXPECT_TRUE(readAll(wrapper + qs("/Contents/Resources/winetricks")).contains(WinetricksScript::kUnattendedOn.toUtf8()));
    EXPECT_EQ(creator.session().statusDetails(),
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
        return creator.winetricks().installWinetricks({qs("nvonly | VC:NVIDIA"), qs("cc580")}, *fresh, qs("Game"), std::nullopt);
    }));
    EXPECT_EQ(readAll(wrapper + qs("/Contents/Resources/runs")), QByteArray("WSS-winetricks comctl32 quiet\n"));
}

namespace PortBuilding {

TEST_F(PortBuildingTest, AnEngineChangeNeverRunsTheScriptAndLeavesTheEngineRunnableByAll)
{
    ASSERT_TRUE(QFile::copy(archives().engine, EnginePreparation::localPathForOfficialEngine(kEngine)));
    const QString wrapper = makeWrapper("#!/bin/sh\nw_metadata x settings \\\n");
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_TRUE(offTheMainThreadWithWine([&] {
        return creator.winetricks().installWinetricks({QStringLiteral("Change Engine: ") + kEngine}, *port, QStringLiteral("Fixture Game"),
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
            creator.winetricks().manuallyDownloadWinetrick(qs(winetrick), wrapper);
        return true;
    });
    EXPECT_EQ(readAll(cacheFile(qs("msxml3"), qs("msxml3.msi"))), QByteArray("msi from the catalogue"));
    EXPECT_EQ(readAll(cacheFile(qs("byhand"), qs("hand.zip"))), manual) << "a matching manual file is kept";
    EXPECT_FALSE(QFile::exists(cacheFile(qs("badlink"), qs("other.zip"))));
    EXPECT_TRUE(alerts.requests.isEmpty()) << "nothing to ask about";
}
