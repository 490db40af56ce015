#include "editing/NSWrapperDiff.h"
#include "editing/NSWrapperDiffSettingsMatrix.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include "tests/support/LauncherRuns.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WineFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <unistd.h>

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

namespace {

// Each entry of a prefix by its path: a folder, a link's target or a file's
// SHA-1. Not its registries, which the wrapper comparison reads, nor the
// launcher's logs or the wineserver's record of its folder (a name Wine draws
// at each prefix's first start).
QStringList entriesOfPrefix(const QString &prefix)
{
    QStringList entries;
    QDirIterator walk(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = path.mid(prefix.size());
        const QFileInfo info(path);
        if (relative.startsWith(qs("/Logs")) || relative == qs("/wineserver")
            || (!relative.mid(1).contains(QLatin1Char('/')) && relative.endsWith(qs(".reg"))))
            continue;
        if (info.isSymLink()) {
            QByteArray target(4096, '\0');
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
            entries.append(relative + qs(": link to ") + QFile::decodeName(target.left(qMax<ssize_t>(length, 0))));
        } else if (info.isDir()) {
            entries.append(relative + qs(": folder"));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            entries.append(relative + qs(": ")
                           + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()));
        }
    }
    entries.sort();
    return entries;
}

// The lines of one list that the other hasn't, each marked with its side.
QStringList linesOfOneOnly(const QStringList &one, const QStringList &other)
{
    QStringList differing;
    for (const QString &line : one) {
        if (!other.contains(line))
            differing.append(qs("first: ") + line);
    }
    for (const QString &line : other) {
        if (!one.contains(line))
            differing.append(qs("second: ") + line);
    }
    return differing;
}

}

// Three ports of one engine: one booted by Wine itself (where no template can
// be kept), the first made from the template (which it boots) and the second
// copied from it. Each pair is the same, file for file and value for value,
// but for time stamps and the values Wine draws for each prefix.
TEST(WrapperDiffWine, PortsCopiedFromThePrefixTemplateAreTheSameAsOneBootedByWine)
{
    QString reason;
    if (!WineFixture::available(&reason))
        GTEST_SKIP() << qPrintable(reason);
    const QString folder = TestEnvironment::makeScratchFolder(qs("template-compare"));
    const QString blocked = folder + qs("/not-a-folder");
    ASSERT_TRUE(QFile(blocked).open(QIODevice::WriteOnly));
    QProcessEnvironment withoutSupportFolder = QProcessEnvironment::systemEnvironment();
    withoutSupportFolder.insert(qs("XDG_DATA_HOME"), blocked);

    // One name for the three, so that their settings files are the same.
    const QString booted = folder + qs("/booted/Port.app");
    const QString first = folder + qs("/first/Port.app");
    const QString second = folder + qs("/second/Port.app");
    ASSERT_EQ(LauncherRuns::createPortWithPrefix(booted, withoutSupportFolder).exitCode, 0);
    ASSERT_EQ(LauncherRuns::createPortWithPrefix(first).exitCode, 0);
    ASSERT_EQ(LauncherRuns::createPortWithPrefix(second).exitCode, 0);
    const QString bootedLog = LauncherRuns::lastRunLog(booted);
    EXPECT_TRUE(bootedLog.contains(qs("No prefix template")) && bootedLog.contains(qs("wineboot --init")))
        << qPrintable(bootedLog);
    EXPECT_TRUE(LauncherRuns::lastRunLog(second).contains(qs("Prefix copied from the template")));
    EXPECT_FALSE(LauncherRuns::lastRunLog(second).contains(qs("wineboot")));

    const QVariantMap asUsersCompare =
        NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
    // Every registry value, the machine's and the display's included.
    const QVariantMap everyValue = NSWrapperDiffSettingsMatrix::settingsWithSelectedItems({});
    // The launcher's logs tell how each was made.
    for (const QString &wrapper : {booted, first, second})
        QDir(wrapper + qs("/Contents/Resources/Logs")).removeRecursively();
    const std::pair<QString, QString> pairs[] = {{booted, first}, {booted, second}, {first, second}};
    for (const auto &[one, other] : pairs) {
        SCOPED_TRACE(qPrintable(one + qs(" and ") + other));
        // The wineserver's record (see above) is only in a prefix Wine has run in.
        const QRegularExpression notTheServersRecord(qs("^(?!\"/Contents/Resources/wineserver\" )"));
        const QStringList report = NSWrapperDiff::reportLinesForWrappers(one, other, asUsersCompare)
                                       .value_or(QStringList{qs("cancelled")})
                                       .filter(notTheServersRecord);
        EXPECT_TRUE(report.isEmpty()) << qPrintable(report.join(qs("\n")));
        const QStringList all = NSWrapperDiff::reportLinesForWrappers(one, other, everyValue)
                                    .value_or(QStringList{qs("cancelled")})
                                    .filter(notTheServersRecord);
        // What differs, value by value: the machine's GUID and the display
        // adapter's ID, drawn for each prefix, and the date of the adapter's
        // driver (the time of the boot, which copies of one template share).
        // The graphics card's LUID, on the card and on its monitor, is the
        // next number of the wineserver that booted the prefix: the same on
        // a quiet machine, one more or less where the boot's processes start
        // in another order.
        const QRegularExpression graphicsCardLuid(
            qs("\\{(60B193CB-5276-4D0F-96FC-F173ABAD3EC6)\\}\\\\\\\\0002\\]|\\{(CA085853-16CE-48AA-B114-DE9C72334223)\\}\\\\\\\\0001\\]"));
        QStringList names;
        for (const QString &line : all) {
            if (graphicsCardLuid.match(line).hasMatch())
                continue;
            const QRegularExpressionMatch value = QRegularExpression(qs("has \"([A-Za-z]+)\"=")).match(line);
            names.append(value.hasMatch() ? value.captured(1) : line);
        }
        names.removeDuplicates();
        names.sort();
        names.removeAll(qs("DriverDateData"));
        EXPECT_TRUE(names == (QStringList{qs("MachineGuid"), qs("VideoID")})) << qPrintable(all.join(qs("\n")));
        const QStringList entries = entriesOfPrefix(one + qs("/Contents/Resources"));
        EXPECT_GT(entries.size(), 900);
        const QStringList differing = linesOfOneOnly(entries, entriesOfPrefix(other + qs("/Contents/Resources")));
        EXPECT_TRUE(differing.isEmpty()) << qPrintable(differing.join(qs("\n")));
    }
    QDir(folder).removeRecursively();
}
