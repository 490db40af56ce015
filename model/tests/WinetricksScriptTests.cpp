#include "model/ModelServices.h"
#include "model/NSPortManager.h"
#include "model/WinetricksScript.h"
#include "model/WrapperWinetricks.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/RegisteredHooks.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QString debianScript()
{
    return QString::fromUtf8(CatalogueServiceFixture::debianWinetricksScript());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Wineskin 2.9 wrapper: its script copy lives in Contents/Resources.
QString makeWrapper(const QString &name)
{
    const QString wrapper = TestEnvironment::makeScratchFolder(name) + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(wrapper + QStringLiteral("/Contents/Resources"));
    EXPECT_TRUE(AtomicFile::writeData(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n"));
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9")}}));
    return wrapper;
}

QVariantMap entryNamed(const QVariantList &verbs, const QString &name)
{
    for (const QVariant &verb : verbs) {
        if (verb.toMap().value(QStringLiteral("Name")).toString() == name)
            return verb.toMap();
    }
    return {};
}

class WinetricksScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        script = debianScript();
        if (script.isEmpty())
            GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    }
    QString script;
};

}

TEST_F(WinetricksScriptTest, EveryDeclarationOfTheRealScriptBecomesAnEntry)
{
    const QVariantList verbs = WinetricksScript::verbList(script);
    const qsizetype declarations = script.count(QRegularExpression(QStringLiteral("(?m)^w_metadata ")));
    ASSERT_GT(declarations, 500);
    EXPECT_EQ(verbs.size(), declarations);

    const QVariantMap vcrun2010 = entryNamed(verbs, qs("vcrun2010"));
    EXPECT_EQ(vcrun2010.value(qs("Type")).toString(), qs("dlls ")) << "the blank before the backslash stays";
    EXPECT_EQ(vcrun2010.value(qs("Description")).toString(),
              qs("Visual C++ 2010 libraries (mfc100,msvcp100,msvcr100) (Copyright © 2010 Microsoft. All rights reserved.)"));
    EXPECT_EQ(vcrun2010.value(qs("DLLs")).toString(), qs("msvcp100 msvcr100 vcomp100 atl100"));

    // A settings verb has neither year nor publisher, nor libraries.
    const QVariantMap winxp = entryNamed(verbs, qs("winxp"));
    EXPECT_EQ(winxp.value(qs("Type")).toString(), qs("settings "));
    EXPECT_EQ(winxp.value(qs("Description")).toString(), qs("Set Windows version to Windows XP"));
    EXPECT_FALSE(winxp.contains(qs("DLLs")));
    EXPECT_FALSE(entryNamed(verbs, qs("csmt=on")).isEmpty());

    for (const QVariant &verb : verbs) {
        EXPECT_FALSE(verb.toMap().value(qs("Name")).toString().isEmpty());
        EXPECT_FALSE(verb.toMap().value(qs("Type")).toString().isEmpty()) << verb.toMap().value(qs("Name")).toString().toStdString();
    }
    // By type, then by name within a type.
    for (qsizetype i = 1; i < verbs.size(); ++i) {
        const QVariantMap before = verbs.at(i - 1).toMap(), after = verbs.at(i).toMap();
        const int types = QString::compare(before.value(qs("Type")).toString(), after.value(qs("Type")).toString(), Qt::CaseInsensitive);
        EXPECT_LE(types, 0);
    }
}

TEST_F(WinetricksScriptTest, LegacyAliasesAndPatchesOfTheRealScript)
{
    const QVariantMap aliases = WinetricksScript::legacyAliases(script);
    EXPECT_EQ(aliases.value(qs("cc580")).toString(), qs("comctl32"));
    EXPECT_GT(aliases.size(), 10);

    const QString once = WinetricksScript::patched(script);
    EXPECT_EQ(WinetricksScript::patched(once), once) << "patching twice changes nothing";
    EXPECT_EQ(once.count(WinetricksScript::kUnattendedOn), script.count(WinetricksScript::kUnattendedOff));
    EXPECT_EQ(once.count(WinetricksScript::kUnattendedOff), 0);
    EXPECT_TRUE(once.contains(qs("winetricks_latest_version_check()\n{\n    return\n    if")));
    EXPECT_EQ(once.count(qs("\n    return\n    return")), 0);

    // The switch turned off and on again, each twice, gives the patched text back.
    const QString off = WinetricksScript::withUnattendedMode(WinetricksScript::withUnattendedMode(once, false), false);
    EXPECT_TRUE(off.contains(WinetricksScript::kUnattendedOff));
    EXPECT_FALSE(off.contains(WinetricksScript::kUnattendedOn));
    EXPECT_EQ(WinetricksScript::withUnattendedMode(WinetricksScript::withUnattendedMode(off, true), true), once);
}

TEST(WinetricksScript, DeclarationsAndFields)
{
    struct Case { const char *text; const char *name; const char *type; };
    const Case cases[] = {
        {"vcrun2010 dlls \\\n    title=\"x\"", "vcrun2010", "dlls "},
        {"  corefonts fonts\\\n", "corefonts", "fonts"},
        {"lonely\\\n", "", ""},
        {"name only", "name", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        const QVariantMap entry = WinetricksScript::getFunctionFromDescription(qs(c.text));
        EXPECT_EQ(entry.value(qs("Name")).toString(), qs(c.name)) << c.text;
        EXPECT_EQ(entry.value(qs("Type")).toString(), qs(c.type)) << c.text;
    }
    const QString header = qs("x dlls \\\n  title=\"A title\" \\\n  year=\"2001\" \\\n  publisher=\"");
    EXPECT_EQ(WinetricksScript::getFieldValue(qs("title"), header), qs("A title"));
    EXPECT_EQ(WinetricksScript::getFieldValue(qs("year"), header), qs("2001"));
    EXPECT_TRUE(WinetricksScript::getFieldValue(qs("publisher"), header).isNull()) << "no closing quote";
    EXPECT_TRUE(WinetricksScript::getFieldValue(qs("media"), header).isNull());

    // Without year or publisher the title alone describes the verb.
    const QVariantList verbs = WinetricksScript::verbList(
        qs("#!/bin/sh\nw_metadata a apps \\\n    title=\"Alone\" \\\n    year=\"2001\"\n\nload_a()\n{\n"
           "    w_override_dlls native,builtin \n    w_override_dlls native d3d9\n}\n"
           "w_metadata b apps \\\n    title=\"Both\" \\\n    publisher=\"P\" \\\n    year=\"1999\"\n"));
    ASSERT_EQ(verbs.size(), 2);
    EXPECT_EQ(verbs.at(0).toMap().value(qs("Description")).toString(), qs("Alone"));
    EXPECT_EQ(verbs.at(0).toMap().value(qs("DLLs")).toString(), qs("d3d9")) << "an empty native,builtin list gives way to the native one";
    EXPECT_EQ(verbs.at(1).toMap().value(qs("Description")).toString(), qs("Both (Copyright © 1999 P. All rights reserved.)"));
}

TEST(WinetricksScript, OnlyAShellScriptDeclaringVerbsFromASafeAddressIsAccepted)
{
    struct Case { QByteArray data; bool valid; };
    const Case cases[] = {
        {"#!/bin/sh\nw_metadata x settings \\\n", true},
        {"<HTML><body>" + QByteArray(4096, 'x') + "\nw_metadata x</body></HTML>", false},
        {"<!DOCTYPE html>\n<html>" + QByteArray(100000, ' ') + "</html>", false},
        {"#!/bin/sh\n" + QByteArray(5000, '#'), false},
        {"#!/bin/sh\nw_metadata", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WinetricksScript::isWinetrickFileContentValid(c.data), c.valid) << c.data.left(40).constData();

    struct Address { const char *url; bool accepted; };
    const Address addresses[] = {
        {"https://raw.example.org/winetricks", true},
        {"http://127.0.0.1:8080/winetricks", true},
        {"http://localhost/winetricks", true},
        {"http://[::1]/winetricks", true},
        {"http://raw.example.org/winetricks", false},
        {"http://127.0.0.1.example.org/winetricks", false},
        {"ftp://127.0.0.1/winetricks", false},
        {"file:///usr/bin/winetricks", false},
        {"", false},
    };
    for (const Address &a : addresses)
        EXPECT_EQ(WinetricksScript::isAcceptableScriptAddress(QUrl(qs(a.url))), a.accepted) << a.url;
}

class WinetricksRefreshTest : public WinetricksScriptTest
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        WinetricksScriptTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(server.start());
        // The cache is the home's, and another test's fetch may have filled it:
        // each case starts with none and makes the one it reads.
        QFile::remove(WrapperWinetricks::winetricksCachePath());
        ASSERT_FALSE(QFile::exists(WrapperWinetricks::winetricksCachePath()));
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        wrapper = makeWrapper(qs("refresh"));
        copy = wrapper + qs("/Contents/Resources/winetricks");
    }
    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    QString wrapper;
    QString copy;
};

TEST_F(WinetricksRefreshTest, TheScriptIsPatchedIntoTheCopyAndTheCache)
{
    catalogue->setWinetricksScript(script.toUtf8());
    const QString helpList = wrapper + qs("/Wineskin.app/Contents/Resources/winetricksHelpList.plist");
    QDir().mkpath(QFileInfo(helpList).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(helpList, "old"));

    auto port = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
    const QByteArray patched = WinetricksScript::patched(script).toUtf8();
    EXPECT_EQ(readAll(copy), patched);
    EXPECT_EQ(readAll(WrapperWinetricks::winetricksCachePath()), patched);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_FALSE(QFile::exists(helpList));
    EXPECT_EQ(port->winetricks().legacyWinetricks().value(qs("cc580")).toString(), qs("comctl32"));
    // A fresh query each time, so that no cache answers.
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
    EXPECT_EQ(readAll(copy), patched) << "refreshing twice gives the same copy";
    const auto requests = server.requestsTo(CatalogueServiceFixture::kWinetricksPath);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_FALSE(requests.at(0).query.isEmpty());
    EXPECT_NE(requests.at(0).query, requests.at(1).query) << "a fresh query each time, so that no cache answers";

    EXPECT_TRUE(port->winetricks().isWinetrickAvailableForInstalling(qs("VCRUN2010")));
    EXPECT_TRUE(port->winetricks().isWinetrickAvailableForInstalling(qs("winxp")));
    EXPECT_FALSE(port->winetricks().isWinetrickAvailableForInstalling(qs("vcrun1800")));
    EXPECT_EQ(port->winetricks().getAvailableWinetricksList().size(), WinetricksScript::verbList(script).size());
    EXPECT_EQ(port->winetricks().undeclaredWinetricks({qs("win7"), qs("prefix=steam"), qs("cc580"), qs("annihilate")}),
              (QStringList{qs("prefix=steam"), qs("annihilate")}))
        << "the copy's verbs and legacy names are declared";
}

TEST_F(WinetricksRefreshTest, FallsBackFromTheScriptToTheMirrorToTheCache)
{
    const QByteArray page = "<HTML><head><title>404</title></head><body>" + QByteArray(2000, '-') + "</body></HTML>";
    catalogue->setWinetricksScript(script.toUtf8());
    catalogue->setRawReply(CatalogueServiceFixture::kWinetricksPath, FixtureHttpServer::Reply::text("gone", 404));
    auto port = NSPortManager::managerForPortAtPath(wrapper);

    // The mirror answers.
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
    EXPECT_EQ(readAll(copy), WinetricksScript::patched(script).toUtf8());

    // The mirror's error page is refused: the cache is used.
    const QByteArray cachedScript = "#!/bin/sh\n# cached\nw_metadata cached settings \\\n    title=\"Cached\"\n";
    ASSERT_TRUE(AtomicFile::writeData(WrapperWinetricks::winetricksCachePath(), cachedScript));
    catalogue->setRawReply(CatalogueServiceFixture::kWinetricksMirrorPath, FixtureHttpServer::Reply::text(page));
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
    EXPECT_EQ(readAll(copy), cachedScript);
    EXPECT_EQ(port->winetricks().getAvailableWinetricksList().size(), 1);

    // Nothing valid anywhere: NO, and the copy stays as it was.
    ASSERT_TRUE(QFile::remove(WrapperWinetricks::winetricksCachePath()));
    EXPECT_FALSE(port->winetricks().updateWinetricksList());
    EXPECT_EQ(readAll(copy), cachedScript);
    EXPECT_FALSE(QFile::exists(WrapperWinetricks::winetricksCachePath()));
}

TEST_F(WinetricksRefreshTest, AScriptInClearFromElsewhereIsNeverFetched)
{
    catalogue->setWinetricksScript(script.toUtf8());
    catalogue->setRawReply(CatalogueServiceFixture::kWinetricksMirrorPath, FixtureHttpServer::Reply::text("no", 500));
    // Plain http to another host is refused before any request, even when
    // that host answers.
    ModelServices::setHostReachability([](const QString &) { return true; });
    QStringList reported;
    ModelServices::setCatalogueFailureReporter([&](const QString &, const QString &address, int status) {
        reported << QStringLiteral("%1 %2").arg(address).arg(status);
    });
    UserDefaults::setObject(qs("http://raw.example.org%1").arg(qs(CatalogueServiceFixture::kWinetricksPath)),
                            ServiceSettings::kWinetricksScriptURL);
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_FALSE(port->winetricks().updateWinetricksList());
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(server.requestsTo(CatalogueServiceFixture::kWinetricksPath).isEmpty());
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kWinetricksMirrorPath).size(), 1) << "the mirror is asked instead";
    EXPECT_EQ(reported, QStringList{server.baseUrl() + qs("/wineskin/winetricks/winetricks 500")}) << "only the mirror's failure is reported";
}

TEST(WinetricksPort, OnlyVerbsTheWrappersScriptDeclaresAreEverRun)
{
    const QString wrapper = makeWrapper(qs("nocopy"));
    auto port = NSPortManager::managerForPortAtPath(wrapper);
    EXPECT_TRUE(port->winetricks().getAvailableWinetricksList().isEmpty());
    EXPECT_FALSE(port->winetricks().isWinetrickAvailableForInstalling(qs("winxp")));
    EXPECT_TRUE(port->winetricks().installWinetrick(QString()).value().isNull());

    // The launcher here writes a mark when it runs at all.
    const QString mark = wrapper + qs("/ran");
    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/MacOS/WineskinLauncher"),
                                      "#!/bin/sh\necho \"$@\" > \"" + mark.toUtf8() + "\"\n"));
    ASSERT_TRUE(QFile::setPermissions(wrapper + qs("/Contents/MacOS/WineskinLauncher"), QFileDevice::Permissions(0x7700)));
    // Without a script nothing is declared.
    EXPECT_EQ(port->winetricks().undeclaredWinetricks({qs("winxp"), qs("csmt=on")}), (QStringList{qs("winxp"), qs("csmt=on")}));
    const Outcome<QString> withoutScript = port->winetricks().installWinetrick(qs("winxp"));
    EXPECT_TRUE(withoutScript.value().isNull());
    EXPECT_FALSE(withoutScript.ok());
    EXPECT_FALSE(QFile::exists(mark));

    ASSERT_TRUE(AtomicFile::writeData(wrapper + qs("/Contents/Resources/winetricks"),
                                      "#!/bin/sh\nw_metadata winxp settings \\\n    title=\"XP\"\n"
                                      "w_metadata csmt=on settings \\\n    title=\"CSMT\"\n"));
    for (const char *verb : {"--self-update", "winxp -q", "../../etc", "a;b", "$(id)", "prefix=steam annihilate",
                             "winxp annihilate", "shell", "WINXP", ""}) {
        const Outcome<QString> refused = port->winetricks().installWinetrick(qs(verb));
        EXPECT_TRUE(refused.value().isNull()) << verb;
        EXPECT_FALSE(refused.ok());
    }
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_EQ(port->winetricks().undeclaredWinetricks({qs("winxp"), qs("prefix=steam"), qs("annihilate"), qs("prefix=steam")}),
              (QStringList{qs("prefix=steam"), qs("annihilate")}));
    EXPECT_TRUE(port->winetricks().installWinetrick(qs("winxp csmt=on")).ok());
    EXPECT_EQ(readAll(mark), QByteArray("WSS-winetricks winxp csmt=on\n"));
}

// The mode goes to the file or folder itself; a link is refused, and what it
// points to keeps its mode.
TEST(WinetricksScript, MakingExecutableNeverFollowsALink)
{
    const QString root = TestEnvironment::makeScratchFolder(qs("modes"));
    const QString folder = root + qs("/private");
    const QString file = root + qs("/private.sh");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(AtomicFile::writeData(file, "#!/bin/sh\n"));
    const auto modeOf = [](const QString &path) {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 01000000u;
    };
    for (const QString &target : {folder, file}) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0700), 0);
        const QString link = target + qs(".link");
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_FALSE(WinetricksScript::makeExecutable(link));
        EXPECT_EQ(modeOf(target), 0700u);
        EXPECT_TRUE(WinetricksScript::makeExecutable(target));
        EXPECT_EQ(modeOf(target), 0755u);
    }
    EXPECT_FALSE(WinetricksScript::makeExecutable(root + qs("/missing")));
}
