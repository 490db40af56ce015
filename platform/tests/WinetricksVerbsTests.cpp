// Which words of a winetricks call are verbs of Debian's real script.
#include "platform/WinetricksVerbs.h"

#include "tests/support/TestStrings.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class WinetricksVerbsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile file(qs("/usr/bin/winetricks"));
        if (!file.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
        script = QString::fromUtf8(file.readAll());
    }
    QString script;
};

}

TEST_F(WinetricksVerbsTest, EveryVerbAndLegacyNameOfTheRealScriptIsDeclared)
{
    static const QRegularExpression declaration(QStringLiteral("(?m)^w_metadata ([^ \\n]+)"));
    QStringList declared;
    for (auto it = declaration.globalMatch(script); it.hasNext();)
        declared << it.next().captured(1);
    ASSERT_GT(declared.size(), 500);
    EXPECT_EQ(WinetricksVerbs::declarations(script).size(), declared.size());
    EXPECT_TRUE(WinetricksVerbs::undeclaredWords(script, declared).isEmpty());
    const QVariantMap aliases = WinetricksVerbs::legacyAliases(script);
    ASSERT_GT(aliases.size(), 10);
    const QStringList legacy = aliases.keys();
    EXPECT_EQ(WinetricksVerbs::declaredNames(script),
              QSet<QString>(declared.cbegin(), declared.cend()).unite(QSet<QString>(legacy.cbegin(), legacy.cend())));
}

TEST_F(WinetricksVerbsTest, WordsThatActOnMoreThanThePrefixAreNoVerbs)
{
    struct Case { const char *word; bool declared; };
    const Case cases[] = {
        // Verbs, settings verbs among them, and legacy names.
        {"vcrun2010", true}, {"corefonts", true}, {"win7", true}, {"winxp", true}, {"vd=1024x768", true},
        {"vd=off", true}, {"sound=alsa", true}, {"csmt=on", true}, {"winver=", true}, {"cc580", true},
        {"fontsmooth-rgb", true},
        // What the script takes besides its verbs.
        {"prefix=steam", false}, {"prefix=..", false}, {"prefix=", false}, {"annihilate", false}, {"shell", false},
        {"folder", false}, {"winecmd", false}, {"list", false}, {"list-all", false}, {"list-installed", false},
        {"help", false}, {"arch=win32", false}, {"apps", false}, {"settings", false}, {"unattended", false},
        {"--self-update", false}, {"-q", false}, {"--force", false}, {"die", false}, {"volnameof=/dev/sr0", false},
        // Only the settings the script declares, spelt as it spells them.
        {"vd=1920x1080", false}, {"d3dx9=native", false}, {"WIN7", false}, {"Corefonts", false},
        {"", false}, {"win7 winxp", false}, {"w_metadata", false},
    };
    for (const Case &c : cases) {
        const QStringList undeclared = WinetricksVerbs::undeclaredWords(script, {qs(c.word)});
        EXPECT_EQ(undeclared.isEmpty(), c.declared) << c.word;
    }
    EXPECT_EQ(WinetricksVerbs::undeclaredWords(script, {qs("win7"), qs("prefix=steam"), qs("corefonts"), qs("annihilate"),
                                                        qs("prefix=steam")}),
              (QStringList{qs("prefix=steam"), qs("annihilate")}))
        << "in their order, each once";
}

TEST(WinetricksVerbs, AScriptWithoutDeclarationsDeclaresNothing)
{
    for (const char *script : {"", "#!/bin/sh\n", "#!/bin/sh\n# w_metadata commented settings \\\n", "#!/bin/sh\nw_metadata"})
        EXPECT_TRUE(WinetricksVerbs::declaredNames(qs(script)).isEmpty()) << script;
    EXPECT_EQ(WinetricksVerbs::undeclaredWords(qs("#!/bin/sh\n"), {qs("winxp")}), QStringList{qs("winxp")});
}
