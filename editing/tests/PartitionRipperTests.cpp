#include "editing/NSPartitionRipper.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/RegisteredHooks.h"
#include "platform/SystemPaths.h"

#include "tests/support/MainThreadAllowance.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/AppleDiscImage.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(QStringLiteral("lsblk/") + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(PartitionRipper, DiscsAreReadFromRecordedLsblkOutput)
{
    struct Case
    {
        const char *file;
        QMap<QString, QString> discs;
    };
    const QList<Case> cases = {
        // The last named partition names the disc; a disc without names is
        // "No name"; names that aren't plain device names are left out.
        {"hybrid.json",
         {{QStringLiteral("sr0"), QStringLiteral("Myst Masterpiece (sr0)")},
          {QStringLiteral("sdb"), QStringLiteral("No name (sdb)")}}},
        {"none.json", {}},
        {"plain.json", {}},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.file);
        EXPECT_EQ(NSPartitionRipper::rippableDiscsFromLsblkJson(fixture(QString::fromLatin1(testCase.file))),
                  testCase.discs);
    }
    EXPECT_TRUE(NSPartitionRipper::rippableDiscsFromLsblkJson("not json").isEmpty());
    EXPECT_TRUE(NSPartitionRipper::rippableDiscsFromLsblkJson("{\"blockdevices\": 3}").isEmpty());
}

TEST(PartitionRipper, AnUnknownTableTypeIsProbedOnlyWhenLsblkLeftItEmpty)
{
    QStringList probed;
    const auto probe = [&probed](const QString &identifier) {
        probed << identifier;
        return identifier == QLatin1String("loop3") ? QStringLiteral("mac") : QStringLiteral("dos");
    };
    const QByteArray json = R"({"blockdevices": [
        {"name": "loop3", "pttype": null, "type": "loop"},
        {"name": "loop4", "pttype": null, "type": "loop"},
        {"name": "sda", "pttype": "gpt", "type": "disk"},
        {"name": "x;y", "pttype": null, "type": "disk"}]})";
    EXPECT_EQ(NSPartitionRipper::rippableDiscsFromLsblkJson(json, probe),
              (QMap<QString, QString>{{QStringLiteral("loop3"), QStringLiteral("No name (loop3)")}}));
    EXPECT_EQ(probed, (QStringList{QStringLiteral("loop3"), QStringLiteral("loop4")}));
}

TEST(PartitionRipper, OnlyPlainDeviceNamesReachTheDevice)
{
    for (const char *name : {"sr0", "sdb", "loop12", "nvme0n1"})
        EXPECT_TRUE(NSPartitionRipper::isPlainDeviceName(QString::fromLatin1(name))) << name;
    for (const char *name : {"", "../sda", "sda/..", "sr0 ", "Sr0", "sr0;rm", "-sr0", "sr0\n", "mapper/x"})
        EXPECT_FALSE(NSPartitionRipper::isPlainDeviceName(QString::fromLatin1(name))) << name;
    // The real check refuses such a name before it lists anything.
    EXPECT_FALSE(NSPartitionRipper::isListedDisc(QStringLiteral("../null")));
    EXPECT_FALSE(NSPartitionRipper::isListedDisc(QStringLiteral("nosuchdisc0")));
}

TEST(PartitionRipper, CopyIsByteForByteAndFailuresLeaveNoImage)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("rip"));
    const QString device = folder + QStringLiteral("/sr0");
    const QByteArray disc = appleDiscImage(4096);
    ASSERT_TRUE(writeFile(device, disc));
    const QString image = folder + QStringLiteral("/Game (sr0).iso");
    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    const Result<void> copied = NSPartitionRipper::copyDevice(device, image, [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    });
    ASSERT_TRUE(copied) << copied.message().toStdString();
    EXPECT_EQ(readFile(image), disc);
    EXPECT_EQ(lastDone, disc.size());
    EXPECT_EQ(lastTotal, disc.size());
    EXPECT_FALSE(QFileInfo::exists(image + QStringLiteral(".partial")));

    // A failing copy: nothing under the image's name, no partial file, and
    // an image that stood there before is kept.
    const QString failed = folder + QStringLiteral("/failed.iso");
    const Result<void> missing = NSPartitionRipper::copyDevice(folder + QStringLiteral("/missing"), failed, {});
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.message().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(failed));
    EXPECT_FALSE(QFileInfo::exists(failed + QStringLiteral(".partial")));
    EXPECT_FALSE(NSPartitionRipper::copyDevice(folder, image, {})); // a folder can't be read as a disc
    EXPECT_EQ(readFile(image), disc);
}

TEST(PartitionRipper, RippingAListedDiscAsksWhereAndCopiesIt)
{
    const RegisteredHooks::Scope hooks;
    const QString devices = TestEnvironment::makeScratchFolder(QStringLiteral("dev"));
    const QByteArray disc = appleDiscImage(2048);
    ASSERT_TRUE(writeFile(devices + QStringLiteral("/sr0"), disc));
    ASSERT_TRUE(QDir().mkpath(devices + QStringLiteral("/sr1"))); // a disc that can't be read
    NSPartitionRipper::setDeviceFolder(devices);
    QStringList checked;
    NSPartitionRipper::setListedDiscCheck([&checked](const QString &identifier) {
        checked << identifier;
        return identifier == QLatin1String("sr0") || identifier == QLatin1String("sr1");
    });
    QList<QRXFilePanelRequest> panels;
    QString chosen;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels << request;
        return chosen.isEmpty() ? QStringList() : QStringList{chosen};
    });
    AlertRecorder alerts;

    // Not a listed disc: refused before any panel.
    NSPartitionRipper::ripDiscWithID(QStringLiteral("sda"), QStringLiteral("Disk (sda)"));
    EXPECT_TRUE(panels.isEmpty());
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    alerts.clear();

    // Cancelled panel: nothing copied.
    NSPartitionRipper::ripDiscWithID(QStringLiteral("sr0"), QStringLiteral("Game Disc (sr0)"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, QRXFilePanelRequest::Save);
    EXPECT_EQ(panels[0].title, QStringLiteral("Save ISO at..."));
    EXPECT_EQ(panels[0].directory, SystemPaths::homeFolder());
    EXPECT_EQ(panels[0].nameFieldValue, QStringLiteral("Game Disc (sr0)"));
    EXPECT_EQ(panels[0].allowedFileTypes, QStringList{QStringLiteral("iso")});

    chosen = SystemPaths::homeFolder() + QStringLiteral("/Game Disc (sr0).iso");
    NSPartitionRipper::ripDiscWithID(QStringLiteral("sr0"), QStringLiteral("Game Disc (sr0)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readFile(chosen) == disc; }, 20000));
    EXPECT_TRUE(alerts.requests.isEmpty());

    const QString broken = SystemPaths::homeFolder() + QStringLiteral("/Broken.iso");
    chosen = broken;
    NSPartitionRipper::ripDiscWithID(QStringLiteral("sr1"), QStringLiteral("No name (sr1)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_TRUE(alerts.requests[0].message.startsWith(QStringLiteral("The disc couldn't be copied into ") + broken));
    EXPECT_FALSE(QFileInfo::exists(broken));
    EXPECT_FALSE(QFileInfo::exists(broken + QStringLiteral(".partial")));
    EXPECT_EQ(checked, (QStringList{QStringLiteral("sda"), QStringLiteral("sr0"), QStringLiteral("sr0"),
                                    QStringLiteral("sr1")}));
}

TEST(PartitionRipper, TheSavePanelOffersTheDiscsNameAsOnePlainFileName)
{
    const RegisteredHooks::Scope hooks;
    NSPartitionRipper::setListedDiscCheck([](const QString &) { return true; });
    QList<QRXFilePanelRequest> panels;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels << request;
        return QStringList();
    });
    AlertRecorder alerts;
    // The disc list shows the label as the disc has it; the file name can't
    // hold a folder separator or a line break.
    struct Case { const char *identifier; const char *shown; const char *fileName; };
    const Case cases[] = {
        {"sr0", "AC/DC Live (sr0)", "AC-DC Live (sr0)"},
        {"sr1", "../../.profile (sr1)", "..-..-.profile (sr1)"},
        {"sr2", "Tab\tand\nline (sr2)", "Tab and line (sr2)"},
    };
    const QMap<QString, QString> discs = NSPartitionRipper::rippableDiscsFromLsblkJson(fixture(QStringLiteral("slashes.json")));
    ASSERT_EQ(discs.size(), int(std::size(cases)));
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.identifier);
        const QString identifier = QString::fromLatin1(testCase.identifier);
        EXPECT_EQ(discs.value(identifier), QString::fromLatin1(testCase.shown));
        panels.clear();
        NSPartitionRipper::ripDiscWithID(identifier, discs.value(identifier));
        ASSERT_EQ(panels.size(), 1);
        EXPECT_EQ(panels[0].nameFieldValue, QString::fromLatin1(testCase.fileName));
    }
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(PartitionRipper, ALoopDeviceWithAnAppleMapIsListedAndCopied)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("loop"));
    const QString backing = folder + QStringLiteral("/hybrid.img");
    const QByteArray disc = appleDiscImage(2048);
    ASSERT_TRUE(writeFile(backing, disc));
    const QRXTaskResult attached =
        MainThreadAllowance::runTool({QStringLiteral("losetup"), QStringLiteral("-f"), QStringLiteral("--show"), backing});
    if (!attached.succeeded())
        GTEST_SKIP() << "no loop device can be attached here: " << attached.output.toStdString();
    const QString device = attached.output.trimmed();
    const QString identifier = QFileInfo(device).fileName();
    const auto detach = qScopeGuard([&device] { MainThreadAllowance::runTool({QStringLiteral("losetup"), QStringLiteral("-d"), device}); });

    const QMap<QString, QString> discs = NSPartitionRipper::rippableDiscsList();
    ASSERT_TRUE(discs.contains(identifier)) << identifier.toStdString();
    EXPECT_TRUE(discs.value(identifier).endsWith(QStringLiteral(" (") + identifier + QStringLiteral(")")));
    EXPECT_TRUE(NSPartitionRipper::isListedDisc(identifier));
    const QString image = folder + QStringLiteral("/copy.iso");
    const Result<void> copied = NSPartitionRipper::copyDevice(device, image, {});
    ASSERT_TRUE(copied) << copied.message().toStdString();
    EXPECT_EQ(readFile(image), disc);
}

TEST(PartitionRipper, NoDiscWarnsAndAsksNothingElse)
{
    if (!NSPartitionRipper::rippableDiscsList().isEmpty())
        GTEST_SKIP() << "a hybrid disc is inserted in this machine";
    AlertRecorder alerts;
    NSPartitionRipper::ripWindowsPartition();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeWarning);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Please, insert a disc first and then press that button."));
}
