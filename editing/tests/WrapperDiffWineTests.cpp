#include "editing/NSWrapperDiff.h"
#include "editing/NSWrapperDiffSettingsMatrix.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Two wrappers from one prefix; the second then set to Windows XP by the
// winetrick and given a Direct3D override, as a port author would.
TEST(WrapperDiffWine, TheReportNamesWhatTheWinetrickAndTheOverrideChanged)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString folder = TestEnvironment::makeScratchFolder(qs("compare-wine"));
    const QString working = WineFixture::makeWrapperWithPrefix(folder, qs("Working"));
    const QString changed = WineFixture::makeWrapperWithPrefix(folder, qs("Changed"));
    ASSERT_FALSE(working.isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    const QString prefix = changed + qs("/Contents/Resources");

    QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
    environment.insert(qs("WINE"), WineLocator::systemWine());
    environment.insert(qs("WINESERVER"), WineLocator::systemWineserver());
    QRXTask::run({qs("winetricks"), qs("-q"), qs("winxp")}, {}, environment);
    QRXTask::run({WineLocator::systemWineserver(), qs("-w")}, {}, environment);
    ASSERT_TRUE(WineFixture::runInPrefix(prefix, {qs("reg"), qs("add"), qs("HKCU\\Software\\Wine\\Direct3D"), qs("/v"),
                                                  qs("csmt"), qs("/t"), qs("REG_DWORD"), qs("/d"), qs("0"), qs("/f")}));

    const QVariantMap settings =
        NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
    const QStringList report = NSWrapperDiff::reportLinesForWrappers(working, changed, settings).value_or(QStringList());
    const QString shown = report.join(qs("\n"));

    // Exactly what changed: the override, a section only in the changed
    // wrapper; the winetrick's Windows version (Windows XP of 64 bits in a
    // 64-bit prefix) in both views of the registry; the settings file it
    // leaves. Time stamps, drive_c and the winetricks log give no line.
    const QString nt = qs(R"(In system.reg, in the registry entry [Software\\Microsoft\\Windows NT\\CurrentVersion], )");
    const QString wow = qs(R"(In system.reg, in the registry entry [Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion], only the second wrapper (Changed.app) has )");
    const QString first = qs("the first wrapper (Working.app) has ");
    const QString second = qs("the second wrapper (Changed.app) has ");
    QStringList expected{
        qs(R"(In user.reg, in the registry entry [Software\\Wine\\Direct3D], only the second wrapper (Changed.app) has "csmt"=dword:00000000)"),
        qs(R"("/Contents/Resources/wrapper.cfg" only exists in the second wrapper (Changed.app))"),
    };
    const std::pair<const char *, std::pair<const char *, const char *>> changedValues[] = {
        {"CSDVersion", {R"("Service Pack 1")", R"("Service Pack 2")"}},
        {"CurrentBuild", {R"("7601")", R"("3790")"}},
        {"CurrentBuildNumber", {R"("7601")", R"("3790")"}},
        {"CurrentVersion", {R"("6.1")", R"("5.2")"}},
        {"ProductName", {R"("Microsoft Windows 7")", R"("Microsoft Windows XP")"}},
    };
    for (const auto &[name, values] : changedValues) {
        expected.append(nt + first + qs("\"%1\"=%2").arg(qs(name), qs(values.first)));
        expected.append(nt + second + qs("\"%1\"=%2").arg(qs(name), qs(values.second)));
        expected.append(wow + qs("\"%1\"=%2").arg(qs(name), qs(values.second)));
    }
    for (const char *name : {"CurrentMajorVersionNumber", "CurrentMinorVersionNumber"}) {
        const QString value = qs(name) == qs("CurrentMajorVersionNumber") ? qs("dword:00000005") : qs("dword:00000002");
        expected.append(nt + second + qs("\"%1\"=%2").arg(qs(name), value));
        expected.append(wow + qs("\"%1\"=%2").arg(qs(name), value));
    }
    QStringList sortedReport = report;
    sortedReport.sort();
    expected.sort();
    EXPECT_EQ(sortedReport, expected) << qPrintable(shown);
}

} // namespace
