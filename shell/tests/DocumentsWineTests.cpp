// Windows programs opened from outside, run in a port with a real prefix, the
// real launcher and this system's Wine.

#include "shell/tests/DocumentsFixture.h"
#include "shell/DocumentsAndLinks.h"

#include "tests/support/WineFixture.h"

#include <gtest/gtest.h>

using namespace DocumentsTesting;

namespace {

// A Wineskin port with a real prefix, the real launcher and the tiny Windows
// programs on its drive C.
QString makeRunnablePort(const QString &folder, const QString &name, const QVariantMap &extraPlist)
{
    const QString wrapper = WineFixture::makeWrapperWithPrefix(folder, name);
    if (wrapper.isEmpty())
        return {};
    QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    QVariantMap plist{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")}};
    for (auto it = extraPlist.cbegin(); it != extraPlist.cend(); ++it)
        plist.insert(it.key(), it.value());
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), plist));
    for (const char *program : {"writefile.exe", "makeshortcut.exe"})
        QFile::copy(QStringLiteral(MG_WINPROGRAMS_DIR "/") + QString::fromLatin1(program),
                    wrapper + QStringLiteral("/Contents/Resources/drive_c/") + QString::fromLatin1(program));
    return wrapper;
}

QVariantMap plistOf(const QString &wrapper)
{
    return PropertyList::readDictionaryFromFile(wrapper + QStringLiteral("/Contents/Info.plist")).valueOr(QVariantMap());
}

} // namespace

TEST_F(DocumentsTest, AProgramOpenedForAPortWithoutItsProgramIsItsInstaller)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("installer-document"));
    const QString wrapper = makeRunnablePort(folder, QStringLiteral("Empty"), {});
    ASSERT_FALSE(wrapper.isEmpty());
    const QString setup = wrapper + QStringLiteral("/Contents/Resources/drive_c/makeshortcut.exe");

    // It runs as an installer; the shortcut it leaves is offered (Yes) and
    // becomes the port's program.
    EXPECT_TRUE(delegate->documents()->shouldRunExeFile(setup, wrapper));
    ASSERT_TRUE(processEventsUntil(
        [&] { return plistOf(wrapper).contains(QStringLiteral("Program Name and Path")); }, 180000));
    const QVariantMap plist = plistOf(wrapper);
    EXPECT_EQ(plist.value(QStringLiteral("Program Name and Path")).toString(), QStringLiteral("/Program Files/Shortcut Test/game.exe"));
    EXPECT_EQ(plist.value(QStringLiteral("Program Flags")).toString(), QStringLiteral("-windowed"));
    EXPECT_EQ(plist.value(QStringLiteral("force Installer to normal windows")), QVariant(true));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].kind, QRXAlertRequest::Boolean);
    EXPECT_EQ(alerts[0].message,
              QStringLiteral("The installed application produced a shortcut with the following path:\n\n"
                             "\"C:\\Program Files\\Shortcut Test\\game.exe\" -windowed\n\n"
                             "Do you want to use it as your \"Run path\"?"));
}

TEST_F(DocumentsTest, AProgramOpenedForAPortWithItsProgramJustRuns)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("program-document"));
    const QString wrapper = makeRunnablePort(folder, QStringLiteral("Ready"),
                                             {{QStringLiteral("Program Name and Path"), QStringLiteral("/writefile.exe")}});
    ASSERT_FALSE(wrapper.isEmpty());
    const QString driveC = wrapper + QStringLiteral("/Contents/Resources/drive_c/");

    EXPECT_TRUE(delegate->documents()->shouldRunExeFile(driveC + QStringLiteral("writefile.exe"), wrapper));
    EXPECT_TRUE(processEventsUntil([&] { return QFile::exists(driveC + QStringLiteral("writefile.txt")); }, 180000));
    const QVariantMap plist = plistOf(wrapper);
    EXPECT_EQ(plist.value(QStringLiteral("Program Name and Path")).toString(), QStringLiteral("/writefile.exe"));
    EXPECT_FALSE(plist.contains(QStringLiteral("force Installer to normal windows")));
    EXPECT_TRUE(alerts.isEmpty());

    // A bundle without a launcher is no port to run it in.
    QFile::remove(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    EXPECT_FALSE(delegate->documents()->shouldRunExeFile(driveC + QStringLiteral("writefile.exe"), wrapper));
}
