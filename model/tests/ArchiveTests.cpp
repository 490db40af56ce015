#include "model/NSFileManagerCompression.h"
#include "platform/AtomicFile.h"
#include "platform/QRXTask.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(AtomicFile::writeData(path, data));
}

bool run(const QStringList &command, const QString &folder)
{
    return QRXTask::run(command, folder).succeeded();
}

// Python writes the archives that no well-behaved tool would.
bool writeHostileArchive(const QString &path, const QString &entry)
{
    const QString script = path.endsWith(QStringLiteral(".zip"))
        ? QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr(sys.argv[2],'x')\nz.close()")
        : QStringLiteral("import tarfile,io,sys\nt=tarfile.open(sys.argv[1],'w')\ni=tarfile.TarInfo(sys.argv[2])\ni.size=1\nt.addfile(i,io.BytesIO(b'x'))\nt.close()");
    return QRXTask::run({QStringLiteral("python3"), QStringLiteral("-c"), script, path, entry}).succeeded();
}

class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override { folder = TestEnvironment::makeScratchFolder(QStringLiteral("archives")); }
    QString folder;
};

}

TEST_F(ArchiveTest, AnEngineArchiveUnpacksInTwoSteps)
{
    write(folder + QStringLiteral("/src/wswine.bundle/bin/wine"), "#!/bin/sh\n");
    ASSERT_TRUE(run({QStringLiteral("tar"), QStringLiteral("-cf"), folder + QStringLiteral("/WS11Wine5.0.tar"), QStringLiteral("wswine.bundle")},
                    folder + QStringLiteral("/src")));
    ASSERT_TRUE(run({QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-bd"), folder + QStringLiteral("/store/WS11Wine5.0.tar.7z"),
                     folder + QStringLiteral("/WS11Wine5.0.tar")}, folder));
    QFile::remove(folder + QStringLiteral("/WS11Wine5.0.tar"));

    const QString store = folder + QStringLiteral("/store");
    EXPECT_TRUE(NSFileManagerCompression::isCompressedFileAtPath(store + QStringLiteral("/WS11Wine5.0.tar.7z")));
    const auto first = NSFileManagerCompression::uncompressFileAtPath(store + QStringLiteral("/WS11Wine5.0.tar.7z"));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, QStringList{store + QStringLiteral("/WS11Wine5.0.tar")});
    const auto second = NSFileManagerCompression::uncompressFileAtPath(store + QStringLiteral("/WS11Wine5.0.tar"));
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, QStringList{store + QStringLiteral("/wswine.bundle")});
    EXPECT_TRUE(QFile::exists(store + QStringLiteral("/wswine.bundle/bin/wine")));
}

TEST_F(ArchiveTest, AZipElsewhereUnpacksIntoTheDestination)
{
    write(folder + QStringLiteral("/content/readme.txt"), "hello");
    ASSERT_TRUE(run({QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), folder + QStringLiteral("/in/patch.zip"),
                     QStringLiteral("readme.txt")}, folder + QStringLiteral("/content")));
    const QString destination = folder + QStringLiteral("/out/deeper");
    const auto added = NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/in/patch.zip"), destination);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, QStringList{destination + QStringLiteral("/readme.txt")});
}

TEST_F(ArchiveTest, WhatIsNotAnArchiveOrHasNoPlaceGivesNothing)
{
    write(folder + QStringLiteral("/Engine.gz"), "x");
    write(folder + QStringLiteral("/broken.zip"), "not a zip");
    EXPECT_FALSE(NSFileManagerCompression::isCompressedFileAtPath(folder + QStringLiteral("/Engine.gz")));
    EXPECT_FALSE(NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/Engine.gz")));
    EXPECT_FALSE(NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/missing.zip")));
    EXPECT_FALSE(NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/broken.zip"), QStringLiteral("/")));
    EXPECT_EQ(NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/broken.zip"), folder + QStringLiteral("/x")), QStringList());
}

TEST_F(ArchiveTest, EntriesThatLeaveTheDestinationRefuseTheWholeArchive)
{
    const QString destination = folder + QStringLiteral("/destination");
    QDir().mkpath(destination);
    const QStringList hostile = {QStringLiteral("../escaped.txt"), QStringLiteral("a/../../escaped.txt"), QStringLiteral("/tmp/escaped-absolute.txt")};
    int number = 0;
    for (const QString &entry : hostile) {
        for (const char *extension : {".tar", ".zip"}) {
            const QString archive = folder + QStringLiteral("/hostile%1%2").arg(number++).arg(QString::fromLatin1(extension));
            ASSERT_TRUE(writeHostileArchive(archive, entry)) << qPrintable(archive);
            EXPECT_EQ(NSFileManagerCompression::uncompressFileAtPath(archive, destination), QStringList()) << qPrintable(entry) << extension;
        }
    }
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/escaped.txt")));
    EXPECT_TRUE(QDir(destination).isEmpty());

    struct Case { const char *entry; bool safe; };
    const Case cases[] = {{"a/b.txt", true}, {"./a", true}, {"a..b/c", true}, {"..", false}, {"a\\..\\b", false}, {"/abs", false}};
    for (const Case &c : cases)
        EXPECT_EQ(NSFileManagerCompression::isSafeEntryName(QString::fromLatin1(c.entry)), c.safe) << c.entry;
}
