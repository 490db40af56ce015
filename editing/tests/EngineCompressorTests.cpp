#include "editing/NSWswineBundleCompressor.h"
#include "model/NSFileManagerCompression.h"
#include "platform/QRXFilePanel.h"
#include "platform/SystemPaths.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString makeBundle(const QString &folder, const QByteArray &version)
{
    const QString bundle = folder + QStringLiteral("/wswine.bundle");
    writeFile(bundle + QStringLiteral("/bin/wine"), "#!/bin/sh\n");
    if (!version.isNull())
        writeFile(bundle + QStringLiteral("/version"), version);
    return bundle;
}

} // namespace

TEST(EngineCompressor, EngineNameIsTheVersionFilesFirstLine)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("engines"));
    EXPECT_EQ(NSWswineBundleCompressor::engineNameOfBundle(makeBundle(folder + QStringLiteral("/a"),
                                                                      "WS11WineCX64Bit19.0.1\nmore\n")),
              QStringLiteral("WS11WineCX64Bit19.0.1"));
    EXPECT_EQ(NSWswineBundleCompressor::engineNameOfBundle(makeBundle(folder + QStringLiteral("/b"), QByteArray())),
              QStringLiteral("WS9Wine"));
    EXPECT_EQ(NSWswineBundleCompressor::engineNameOfBundle(makeBundle(folder + QStringLiteral("/c"), "\n")),
              QStringLiteral("WS9Wine"));
}

TEST(EngineCompressor, PacksTheBundleAtTheArchivesTopAndReplacesAnOldArchive)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("pack"));
    const QString bundle = makeBundle(folder + QStringLiteral("/src"), "WS11WineCX64Bit19.0.1\n");
    const QString save = folder + QStringLiteral("/WS11WineCX64Bit19.0.1");
    writeFile(save + QStringLiteral(".tar.7z"), "an older archive");
    const Result<void> packed = NSWswineBundleCompressor::compressBundle(bundle, save, QStringLiteral("WS11WineCX64Bit19.0.1"));
    ASSERT_TRUE(packed) << packed.message().toStdString();
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral(".tar")));
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral(".tar.7z.partial")));
    // Unpacked as the engine store does: the 7-Zip layer, then the tar.
    const QString middle = folder + QStringLiteral("/middle");
    const auto tars = NSFileManagerCompression::uncompressFileAtPath(save + QStringLiteral(".tar.7z"), middle);
    ASSERT_TRUE(tars.has_value());
    const QStringList middleEntries = QDir(middle).entryList(QDir::Files);
    ASSERT_EQ(middleEntries, QStringList{QStringLiteral("WS11WineCX64Bit19.0.1.tar")});
    const QString unpacked = folder + QStringLiteral("/out");
    ASSERT_TRUE(NSFileManagerCompression::uncompressFileAtPath(middle + QLatin1Char('/') + middleEntries.first(), unpacked)
                    .has_value());
    EXPECT_TRUE(QFile::exists(unpacked + QStringLiteral("/wswine.bundle/bin/wine")));
    EXPECT_TRUE(QFile::exists(unpacked + QStringLiteral("/wswine.bundle/version")));
}

TEST(EngineCompressor, LeavesEverythingBesideTheArchiveAsItWas)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("beside"));
    const QString bundle = makeBundle(folder + QStringLiteral("/src"), "WS10Wine5.0\n");
    const QString save = folder + QStringLiteral("/out/WS10Wine5.0");
    // A file of the user's where the intermediate tar would go.
    writeFile(save + QStringLiteral(".tar"), "the user's own tar");
    const Result<void> packed = NSWswineBundleCompressor::compressBundle(bundle, save, QStringLiteral("WS10Wine5.0"));
    ASSERT_TRUE(packed) << packed.message().toStdString();
    EXPECT_EQ(QDir(folder + QStringLiteral("/out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("WS10Wine5.0.tar"), QStringLiteral("WS10Wine5.0.tar.7z")}));
    QFile kept(save + QStringLiteral(".tar"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own tar"));
}

TEST(EngineCompressor, AFailureSaysWhichStepFailedAndKeepsTheOldArchive)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("steps"));
    const QString save = folder + QStringLiteral("/WS10Wine5.0");
    writeFile(save + QStringLiteral(".tar.7z"), "an older archive");
    const auto oldArchiveKept = [&] {
        QFile archive(save + QStringLiteral(".tar.7z"));
        return archive.open(QIODevice::ReadOnly) && archive.readAll() == "an older archive";
    };
    const auto nothingElse = [&] {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
               == QStringList{QStringLiteral("WS10Wine5.0.tar.7z")};
    };
    const Result<void> noBundle = NSWswineBundleCompressor::compressBundle(folder + QStringLiteral("/gone/wswine.bundle"),
                                                                          save, QStringLiteral("WS10Wine5.0"));
    EXPECT_FALSE(noBundle);
    EXPECT_TRUE(noBundle.message().startsWith(QStringLiteral("tar couldn't pack wswine.bundle: ")))
        << noBundle.message().toStdString();
    EXPECT_TRUE(oldArchiveKept());
    EXPECT_TRUE(nothingElse());

    // A 7-Zip that fails, ahead of the real one on the search path.
    const QString tools = TestEnvironment::makeScratchFolder(QStringLiteral("tools"));
    writeFile(tools + QStringLiteral("/7z"), "#!/bin/sh\necho 'E_FAIL: no room' >&2\nexit 2\n");
    QFile::setPermissions(tools + QStringLiteral("/7z"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools) + ':' + path);
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    const QString bundle = makeBundle(TestEnvironment::makeScratchFolder(QStringLiteral("steps-src")), "WS10Wine5.0\n");
    const Result<void> noRoom = NSWswineBundleCompressor::compressBundle(bundle, save, QStringLiteral("WS10Wine5.0"));
    EXPECT_FALSE(noRoom);
    EXPECT_EQ(noRoom.message(), QStringLiteral("7-Zip couldn't make the archive: E_FAIL: no room"));
    EXPECT_TRUE(oldArchiveKept());
    EXPECT_TRUE(nothingElse());
}

TEST(EngineCompressor, AFailedPackingIsToldAndLeavesNothing)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("fail"));
    const QString bundle = makeBundle(folder, "WS9Wine\n");
    QList<QRXFilePanelRequest> panels;
    const QString save = folder + QStringLiteral("/missing folder/WS9Wine");
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panels << request;
        return QStringList{request.kind == QRXFilePanelRequest::Open ? bundle : save};
    });
    AlertRecorder alerts;
    NSWswineBundleCompressor::compressWswineBundle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 20000));
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_TRUE(alerts.requests[0].message.startsWith(QStringLiteral("The engine couldn't be compressed: ")));
    EXPECT_FALSE(QFileInfo::exists(save + QStringLiteral(".tar.7z")));
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0].title, QStringLiteral("Select the wswine.bundle file that you want to compress"));
    EXPECT_TRUE(QRXFilePanel::pathIsAllowed(panels[0], bundle));
    EXPECT_FALSE(QRXFilePanel::pathIsAllowed(panels[0], folder));
    EXPECT_EQ(panels[1].title, QStringLiteral("Create compressed file (.tar.7z) at..."));
    EXPECT_EQ(panels[1].nameFieldValue, QStringLiteral("WS9Wine"));
}

TEST(EngineCompressor, ACompletedPackingIsTold)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("done"));
    const QString bundle = makeBundle(folder, "WS10Wine5.0\n");
    const QString save = folder + QStringLiteral("/WS10Wine5.0");
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        return QStringList{request.kind == QRXFilePanelRequest::Open ? bundle : save};
    });
    AlertRecorder alerts;
    NSWswineBundleCompressor::compressWswineBundle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty(); }, 30000));
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Engine compression completed!")});
    EXPECT_TRUE(QFileInfo(save + QStringLiteral(".tar.7z")).size() > 0);
}
