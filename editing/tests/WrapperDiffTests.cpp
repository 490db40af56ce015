#include "editing/NSWrapperDiff.h"
#include "editing/NSWrapperDiffSettingsMatrix.h"
#include "editing/NSWrapperDiffWindow.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, data)) << qPrintable(path);
}

QVariantMap defaultSettings()
{
    return NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
}

QVariantMap settingsWith(const char *title, int value)
{
    QVariantMap settings = defaultSettings();
    settings.insert(MGLocalized(title), value);
    return settings;
}

const QByteArray kUserReg = "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                            "#arch=win64\n\n"
                            "[Software\\\\Wine\\\\Direct3D] 1700000000\n#time=1d9a0000000000\n"
                            "\"csmt\"=dword:00000001\n\"renderer\"=\"gl\"\n\n"
                            "[Software\\\\Wine\\\\Drivers] 1700000000\n#time=1d9a0000000000\n\"Graphics\"=\"x11\"\n\n";

// Two wrappers alike in everything that counts.
struct WrapperPair
{
    QString first;
    QString second;

    explicit WrapperPair(const QString &scratch)
        : first(scratch + QStringLiteral("/Working.app")), second(scratch + QStringLiteral("/Broken.app"))
    {
        for (const QString &wrapper : {first, second}) {
            writeFile(wrapper + qs("/Contents/Resources/user.reg"), kUserReg);
            writeFile(wrapper + qs("/Contents/Resources/system.reg"), "WINE REGISTRY Version 2\n\n");
            writeFile(wrapper + qs("/Contents/MacOS/WineskinLauncher"), "launcher");
            EXPECT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                                  QVariantMap{{qs("CFBundleName"), qs("Game")}, {qs("Skip Gpu Check"), 1}}));
            QDir().mkpath(wrapper + qs("/Contents/Resources/dosdevices"));
            // A prefix's z: drive is the whole file system.
            QFile::link(qs("/"), wrapper + qs("/Contents/Resources/dosdevices/z:"));
            QFile::link(qs("../drive_c"), wrapper + qs("/Contents/Resources/dosdevices/c:"));
        }
    }

    QStringList report(const QVariantMap &settings = defaultSettings()) const
    {
        return NSWrapperDiff::reportLinesForWrappers(first, second, settings).value_or(QStringList{qs("<cancelled>")});
    }
};

class WrapperDiffTest : public ::testing::Test
{
protected:
    QString scratch = TestEnvironment::makeScratchFolder(qs("compare"));
    WrapperPair pair{scratch};
};

TEST(WrapperDiffSettings, SevenTitlesWithFiveOnByDefault)
{
    NSWrapperDiffSettingsMatrix matrix;
    matrix.setGeometry(0, 0, 200, 140);
    matrix.reloadButtonsMatrix();
    EXPECT_EQ(matrix.checkBoxes().size(), 7);
    matrix.setSelectedCheckBoxesWithItemsArray(NSWrapperDiffSettingsMatrix::defaultSelectedItems());
    QStringList selected = matrix.selectedCheckBoxesItems();
    selected.sort();
    EXPECT_EQ(selected, (QStringList{qs("Ignore extensions registries"), qs("Ignore fonts registries"),
                                     qs("Ignore irrelevant registries"), qs("Ignore log files"),
                                     qs("Ignore shortcut files")}));
    const QVariantMap settings = defaultSettings();
    EXPECT_EQ(settings.size(), 7);
    EXPECT_EQ(settings.value(qs("Compare registries only")).toInt(), 0);
    EXPECT_EQ(settings.value(qs("Ignore log files")).toInt(), 1);
}

TEST(WrapperDiffFilters, PathsLeftOut)
{
    struct Case
    {
        const char *path;
        bool withDefaults;
        bool withNothingOn;
    };
    const Case cases[] = {
        {"/Contents/Resources/drive_c/windows/win.ini", true, true},
        {"/drive_c/x", true, true},
        {"/Contents/Frameworks/wswine.bundle/bin/wine", true, true},
        {"/Contents/Resources/Logs/LastRunWine.log", true, false},
        {"/Contents/Resources/winetricks.log", true, false},
        {"/Contents/Resources/install.log", true, false},
        {"/Contents/Resources/Game.lnk", true, false},
        {"/.marrowgate", true, true},
        {"/Contents/Resources/dosdevices/c:/windows/system32/.etagworram", true, true},
        {"/.mg_manager", true, true},
        {"/Contents/Resources/drive_c", false, false},
        {"/Contents/Resources/user.reg", false, false},
        {"/Contents/Info.plist", false, false},
    };
    const QVariantMap nothingOn = NSWrapperDiffSettingsMatrix::settingsWithSelectedItems({});
    for (const Case &c : cases) {
        EXPECT_EQ(NSWrapperDiff::shouldPathBeIgnored(qs(c.path), defaultSettings()), c.withDefaults) << c.path;
        EXPECT_EQ(NSWrapperDiff::shouldPathBeIgnored(qs(c.path), nothingOn), c.withNothingOn) << c.path;
    }
}

TEST(WrapperDiffFilters, RegistrySectionsLeftOut)
{
    struct Case
    {
        const char *header;
        const char *setting; // the one that leaves it out; null when none does
    };
    const Case cases[] = {
        {R"([Console])", NSWrapperDiff::kIgnoreIrrelevantRegistries},
        {R"([Software\\Classes\\.txt])", NSWrapperDiff::kIgnoreIrrelevantRegistries},
        {R"([System\\CurrentControlSet\\Control])", NSWrapperDiff::kIgnoreIrrelevantRegistries},
        {R"([Software\\Wine\\MenuFiles])", NSWrapperDiff::kIgnoreIrrelevantRegistries},
        {R"([Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts])", NSWrapperDiff::kIgnoreFontsRegistries},
        {R"([Software\\Wine\\FileOpenAssociations\\.doc])", NSWrapperDiff::kIgnoreExtensionsRegistries},
        {R"([Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\S-1])",
         NSWrapperDiff::kIgnoreInstallerRegistries},
        {R"([Software\\Wine\\MenuFiles\\x])", nullptr},
        {R"([Software\\Wine\\Direct3D])", nullptr},
        {R"([Software\\Microsoft\\Windows NT\\CurrentVersion])", nullptr},
    };
    const QVariantMap nothingOn = NSWrapperDiffSettingsMatrix::settingsWithSelectedItems({});
    for (const Case &c : cases) {
        EXPECT_FALSE(NSWrapperDiff::shouldRegistryBeIgnored(qs(c.header), nothingOn)) << c.header;
        if (!c.setting) {
            EXPECT_FALSE(NSWrapperDiff::shouldRegistryBeIgnored(
                qs(c.header), NSWrapperDiffSettingsMatrix::settingsWithSelectedItems(
                                  NSWrapperDiffSettingsMatrix().checkBoxesItems())))
                << c.header;
            continue;
        }
        EXPECT_TRUE(NSWrapperDiff::shouldRegistryBeIgnored(
            qs(c.header), NSWrapperDiffSettingsMatrix::settingsWithSelectedItems({MGLocalized(c.setting)})))
            << c.header;
    }
}

TEST_F(WrapperDiffTest, AlikeWrappersGiveAnEmptyReportWithoutFollowingLinks)
{
    // Unlike files under the ignored folders, the logs and the markers.
    writeFile(pair.first + qs("/Contents/Resources/drive_c/game.exe"), "one");
    writeFile(pair.second + qs("/Contents/Resources/drive_c/game.exe"), "two");
    writeFile(pair.second + qs("/Contents/Resources/Logs/LastRunWine.log"), "err:");
    writeFile(pair.second + qs("/Contents/Resources/drive_c/users/Desktop/Game.lnk"), "lnk");
    writeFile(pair.second + qs("/Contents/Resources/Game.lnk"), "lnk");
    writeFile(pair.first + qs("/.marrowgate"), "");
    writeFile(pair.first + qs("/Contents/Frameworks/wswine.bundle/bin/wine"), "1");
    writeFile(pair.second + qs("/Contents/Frameworks/wswine.bundle/bin/wine"), "2");
    EXPECT_EQ(pair.report(), QStringList());
}

TEST_F(WrapperDiffTest, FilesInOneWrapperOnlyAndOtherFilesAreNamed)
{
    writeFile(pair.first + qs("/Contents/Resources/only-first.txt"), "x");
    writeFile(pair.second + qs("/Contents/Resources/Extra/a.dll"), "x");
    writeFile(pair.second + qs("/Contents/Resources/Extra/b.dll"), "x");
    writeFile(pair.second + qs("/Contents/MacOS/WineskinLauncher"), "another launcher");
    QFile::remove(pair.second + qs("/Contents/Resources/dosdevices/c:"));
    QFile::link(qs("/tmp"), pair.second + qs("/Contents/Resources/dosdevices/c:"));
    EXPECT_EQ(pair.report(), (QStringList{qs("\"WineskinLauncher\" is different in both wrappers"),
                                          qs("\"c:\" is different in both wrappers"),
                                          qs("\"/Contents/Resources/only-first.txt\" only exists in the first wrapper (Working.app)"),
                                          qs("\"/Contents/Resources/Extra\" only exists in the second wrapper (Broken.app)")}));
}

TEST_F(WrapperDiffTest, RegistryTimeStampsAreNoDifference)
{
    QByteArray touched = kUserReg;
    touched.replace("1700000000", "1800000000").replace("#time=1d9a0000000000", "#time=1daaaaaaaaaaaa");
    writeFile(pair.second + qs("/Contents/Resources/user.reg"), touched);
    EXPECT_EQ(pair.report(), QStringList());
}

TEST_F(WrapperDiffTest, RegistryValuesAndSectionsThatDiffer)
{
    QByteArray changed = kUserReg;
    changed.replace("\"renderer\"=\"gl\"", "\"renderer\"=\"vulkan\"");
    changed += "[Software\\\\Wine\\\\AppDefaults\\\\game.exe] 1700000001\n\"Version\"=\"winxp\"\n@=\"default\"\n\n";
    // Brackets inside a value's text are no section of their own.
    changed += "[Software\\\\Game] 1700000002\n\"Pattern\"=\"\n[not a header]\"\n\n";
    // Sections that the default settings leave out.
    changed += "[Software\\\\Wine\\\\Fonts\\\\External Fonts] 1\n\"Arial\"=\"arial.ttf\"\n\n";
    changed += "[Console] 1\n\"ScreenSize\"=dword:00190050\n\n";
    writeFile(pair.second + qs("/Contents/Resources/user.reg"), changed);
    const QString prefix = qs(R"(In user.reg, in the registry entry )");
    QStringList expected{
        prefix + qs(R"([Software\\Wine\\AppDefaults\\game.exe], only the second wrapper (Broken.app) has "Version"="winxp")"),
        prefix + qs(R"([Software\\Wine\\AppDefaults\\game.exe], only the second wrapper (Broken.app) has "@"="default")"),
        prefix + qs(R"([Software\\Wine\\Direct3D], the first wrapper (Working.app) has "renderer"="gl")"),
        prefix + qs(R"([Software\\Wine\\Direct3D], the second wrapper (Broken.app) has "renderer"="vulkan")"),
    };
    const QStringList report = pair.report();
    for (const QString &line : expected)
        EXPECT_TRUE(report.contains(line)) << qPrintable(line) << "\n" << qPrintable(report.join(qs("\n")));
    EXPECT_FALSE(report.join(qs("\n")).contains(qs("not a header")));
    EXPECT_FALSE(report.join(qs("\n")).contains(qs("Arial")));
    EXPECT_FALSE(report.join(qs("\n")).contains(qs("ScreenSize")));
    // The "Game" section is only in the second wrapper: one line per value.
    EXPECT_EQ(report.filter(qs("[Software\\\\Game]")).size(), 1);
    EXPECT_EQ(report.size(), 5);

    QVariantMap nothingOn = NSWrapperDiffSettingsMatrix::settingsWithSelectedItems({});
    EXPECT_EQ(pair.report(nothingOn).size(), 7);
}

TEST_F(WrapperDiffTest, SettingValuesCompareByKindAndValue)
{
    struct Case
    {
        const char *name;
        QVariant first;
        QVariant second;
        QStringList lines;
    };
    const QString firstLine = qs("In Info.plist, the first wrapper (Working.app) has \"Skip Gpu Check\" equals to \"%1\"");
    const QString secondLine = qs("In Info.plist, the second wrapper (Broken.app) has \"Skip Gpu Check\" equals to \"%1\"");
    const Case cases[] = {
        {"number against text", 1, qs("1"), {firstLine.arg(1), secondLine.arg(1)}},
        {"equal numbers", 1, 1, {}},
        {"equal texts", qs("1"), qs("1"), {}},
        {"different numbers", 1, 0, {firstLine.arg(1), secondLine.arg(0)}},
        {"true against 1", true, 1, {firstLine.arg(1), secondLine.arg(1)}},
        {"missing in the second", 1, QVariant(), {firstLine.arg(1)}},
        {"missing in the first", QVariant(), qs("yes"), {secondLine.arg(qs("yes"))}},
    };
    for (const Case &c : cases) {
        const auto write = [](const QString &wrapper, const QVariant &value) {
            QVariantMap plist{{qs("CFBundleName"), qs("Game")}};
            if (value.isValid())
                plist.insert(qs("Skip Gpu Check"), value);
            ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"), plist));
        };
        write(pair.first, c.first);
        write(pair.second, c.second);
        EXPECT_EQ(pair.report(), c.lines) << c.name;
    }
}

TEST_F(WrapperDiffTest, RenumberedMenuScriptsArePaired)
{
    const QString folder = qs("/Contents/Resources/WineskinMenuScripts/");
    writeFile(pair.first + folder + qs("AppEntry1--Setup"), "setup.exe");
    writeFile(pair.second + folder + qs("AppEntry2--Setup"), "setup.exe");
    writeFile(pair.first + folder + qs("HelpEntry1--Manual"), "manual.pdf");
    writeFile(pair.second + folder + qs("HelpEntry3--Manual"), "manual-v2.pdf");
    writeFile(pair.second + folder + qs("NoDashes"), "x");
    EXPECT_EQ(pair.report(), (QStringList{qs("In HelpEntry1--Manual, both wrappers have different contents"),
                                          qs("\"/Contents/Resources/WineskinMenuScripts/NoDashes\" only exists in "
                                             "the second wrapper (Broken.app)")}));
}

TEST_F(WrapperDiffTest, RegistriesOnlyLeavesEverythingElseOut)
{
    ASSERT_TRUE(PropertyList::writeToFile(pair.second + qs("/Contents/Info.plist"), QVariantMap{{qs("CFBundleName"), qs("Other")}}));
    writeFile(pair.second + qs("/Contents/Resources/only-second.txt"), "x");
    writeFile(pair.second + qs("/Contents/MacOS/WineskinLauncher"), "another launcher");
    QByteArray changed = kUserReg;
    changed.replace("\"Graphics\"=\"x11\"", "\"Graphics\"=\"mac\"");
    writeFile(pair.second + qs("/Contents/Resources/user.reg"), changed);
    EXPECT_EQ(pair.report(settingsWith(NSWrapperDiff::kCompareRegistriesOnly, 1)),
              (QStringList{qs(R"(In user.reg, in the registry entry [Software\\Wine\\Drivers], the first wrapper (Working.app) has "Graphics"="x11")"),
                           qs(R"(In user.reg, in the registry entry [Software\\Wine\\Drivers], the second wrapper (Broken.app) has "Graphics"="mac")")}));
}

TEST_F(WrapperDiffTest, CancelledComparisonReportsNothing)
{
    NSWrapperDiff::CancelFlag cancel{true};
    bool called = false;
    NSWrapperDiff::differencesBetweenFirstWrapper(pair.first, pair.second, defaultSettings(),
                                                  [&called](auto &&...) { called = true; }, &cancel);
    EXPECT_FALSE(called);
    EXPECT_FALSE(NSWrapperDiff::reportLinesForWrappers(pair.first, pair.second, defaultSettings(), &cancel));
}

TEST_F(WrapperDiffTest, WindowComparesAwayFromTheMainThreadAndCanBeCancelled)
{
    writeFile(pair.second + qs("/Contents/Resources/only-second.txt"), "x");
    for (int i = 0; i < 400; ++i)
        writeFile(pair.first + qs("/Contents/Resources/many/file%1").arg(i), QByteArray(64, 'a'));
    NSWrapperDiffWindow window;
    window.show();
    QSignalSpy ended(&window, &NSWrapperDiffWindow::comparisonEnded);
    window.compareWrappers(pair.first, pair.second, defaultSettings());
    EXPECT_TRUE(window.isComparing());
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_FALSE(ended.first().first().toBool());
    EXPECT_EQ(window.reportLines(),
              (QStringList{qs("\"/Contents/Resources/many\" only exists in the first wrapper (Working.app)"),
                           qs("\"/Contents/Resources/only-second.txt\" only exists in the second wrapper (Broken.app)")}));
    EXPECT_EQ(window.windowTitle(), qs("Differences between wrappers"));
    saveWizardScreenshot(window, qs("wrapper-comparison"));

    // A comparison stopped at once ends as cancelled, without a report.
    ended.clear();
    window.compareWrappers(pair.first, pair.second, defaultSettings());
    window.cancelComparison();
    ASSERT_TRUE(ended.wait(10000));
    EXPECT_TRUE(ended.first().first().toBool());
    EXPECT_TRUE(window.reportText().isEmpty());
    EXPECT_EQ(window.statusText(), qs("The comparison was cancelled."));
}

TEST_F(WrapperDiffTest, ChoosingTheWrappers)
{
    AlertRecorder alerts;
    QList<QRXFilePanelRequest> panels;
    QList<QStringList> answers;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels.append(request);
        return answers.isEmpty() ? QStringList() : answers.takeFirst();
    });
    NSWrapperDiff diff;
    QStringList chosen;
    const auto keep = [&chosen](const QStringList &paths) { chosen = paths; };

    answers = {{pair.first, pair.second}};
    diff.pathOfWrappersSelectedWithOpenPanelCompletionHandler(keep);
    EXPECT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().title, qs("Select the first wrapper or both wrappers"));
    EXPECT_EQ(panels.first().allowedFileTypes, QStringList{qs("app")});
    EXPECT_TRUE(panels.first().allowsMultipleSelection);
    EXPECT_EQ(chosen, (QStringList{pair.first, pair.second}));

    panels.clear();
    chosen.clear();
    answers = {{pair.second}, {pair.first}};
    diff.pathOfWrappersSelectedWithOpenPanelCompletionHandler(keep);
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels.at(1).title, qs("Select the second wrapper"));
    EXPECT_EQ(chosen, (QStringList{pair.second, pair.first}));
    EXPECT_EQ(diff.firstWrapperPath(), pair.second);

    chosen.clear();
    answers = {{pair.first, pair.second, pair.first}};
    diff.pathOfWrappersSelectedWithOpenPanelCompletionHandler(keep);
    answers = {{pair.first}, {pair.first, pair.second}};
    diff.pathOfWrappersSelectedWithOpenPanelCompletionHandler(keep);
    answers = {{pair.first}, {}};
    diff.pathOfWrappersSelectedWithOpenPanelCompletionHandler(keep);
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(alerts.messages(), (QStringList{qs("Select only one or two wrappers at the same time."),
                                              qs("Only two wrappers can be compared at the same time.")}));
}

TEST_F(WrapperDiffTest, SettingsAlertGivesTheChosenSettings)
{
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });
    EXPECT_EQ(NSWrapperDiff::askComparisonSettings(), defaultSettings());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, qs("Wrappers Comparison"));
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    EXPECT_TRUE(NSWrapperDiff::askComparisonSettings().isEmpty());
}

} // namespace
