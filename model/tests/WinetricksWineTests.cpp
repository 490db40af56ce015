// A settings verb of the real winetricks script, run through the launcher
// into a real prefix.
#include "model/NSPortManager.h"
#include "platform/PropertyList.h"

#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString windowsVersionOf(const QString &prefix)
{
    QString output;
    WineFixture::runInPrefix(prefix, {QStringLiteral("reg"), QStringLiteral("query"),
                                      QStringLiteral("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion"),
                                      QStringLiteral("/v"), QStringLiteral("CurrentVersion")},
                             &output);
    return output;
}

}

TEST(WinetricksWine, AnInstalledSettingsVerbChangesTheWindowsVersion)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << reason.toStdString();
    const QByteArray script = CatalogueServiceFixture::debianWinetricksScript();
    if (script.isEmpty())
        GTEST_SKIP() << "Debian's winetricks package isn't installed (scripts/install-deps installs it)";
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    catalogue.setWinetricksScript(script);

    const QString wrapper = WineFixture::makeWrapperWithPrefix(TestEnvironment::makeScratchFolder(QStringLiteral("winxp")),
                                                              QStringLiteral("Game"));
    ASSERT_FALSE(wrapper.isEmpty());
    ASSERT_TRUE(QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher")));
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                          QVariantMap{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")}}));
    const QString prefix = wrapper + QStringLiteral("/Contents/Resources");
    ASSERT_TRUE(windowsVersionOf(prefix).contains(QStringLiteral("6.1"))) << "a fresh prefix reports Windows 7";

    auto port = NSPortManager::managerForPortAtPath(wrapper);
    ASSERT_TRUE(port->winetricks().updateWinetricksList());
    ASSERT_TRUE(port->winetricks().isWinetrickAvailableForInstalling(QStringLiteral("winxp")));
    const Outcome<QString> installed = port->winetricks().installWinetrick(QStringLiteral("winxp"));
    const QString &log = installed.value();
    EXPECT_TRUE(installed.ok()) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("winetricks ended with status 0"))) << log.toStdString();
    // Winetricks sets Windows XP x64 (5.2) in a 64-bit prefix, XP (5.1) in a 32-bit one.
    QFile system(prefix + QStringLiteral("/system.reg"));
    ASSERT_TRUE(system.open(QIODevice::ReadOnly));
    const bool win64 = system.read(4096).contains("#arch=win64");
    const QString version = windowsVersionOf(prefix);
    EXPECT_TRUE(version.contains(QStringLiteral("REG_SZ    ") + (win64 ? QStringLiteral("5.2") : QStringLiteral("5.1"))))
        << version.toStdString();
}
