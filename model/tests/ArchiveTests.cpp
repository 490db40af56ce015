#include "model/NSFileManagerCompression.h"
#include "platform/AtomicFile.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"

#include "tests/support/MainThreadAllowance.h"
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
    return MainThreadAllowance::runTool(command, folder).succeeded();
}

// Python writes the archives that no well-behaved tool would.
bool writeHostileArchive(const QString &path, const QString &entry)
{
    const QString script = path.endsWith(QStringLiteral(".zip"))
        ? QStringLiteral("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w')\nz.writestr(sys.argv[2],'x')\nz.close()")
        : QStringLiteral("import tarfile,io,sys\nt=tarfile.open(sys.argv[1],'w')\ni=tarfile.TarInfo(sys.argv[2])\ni.size=1\nt.addfile(i,io.BytesIO(b'x'))\nt.close()");
    return MainThreadAllowance::runTool({QStringLiteral("python3"), QStringLiteral("-c"), script, path, entry}).succeeded();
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

namespace {

struct Link
{
    const char *name;
    QString target; // "<outside>" stands for the outside folder's absolute path
};

// A real archive of the links (and of a file beside them), made by tar, or by
// 7-Zip for a zip, from a tree laid out here.
bool archiveOfLinks(const QString &tree, const QList<Link> &links, const QString &outside, const QString &archive)
{
    if (!QDir().mkpath(tree + QStringLiteral("/lib")) || !AtomicFile::writeData(tree + QStringLiteral("/lib/libwine.so.1"), "elf"))
        return false;
    QStringList names{QStringLiteral("lib")};
    for (const Link &link : links) {
        const QString path = tree + QLatin1Char('/') + QString::fromLatin1(link.name);
        QString target = link.target;
        target.replace(QStringLiteral("<outside>"), outside);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QRXFileManager::createSymbolicLinkAtPath(path, target))
            return false;
        names.append(QString::fromLatin1(link.name).section(QLatin1Char('/'), 0, 0));
    }
    names.removeDuplicates();
    const QStringList command = archive.endsWith(QStringLiteral(".zip"))
        ? QStringList{QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), archive}
        : QStringList{QStringLiteral("tar"), QStringLiteral("-cf"), archive};
    return run(command + names, tree);
}

QStringList everythingIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

}

// A link may lead only to a place inside what the archive unpacked, however
// it gets there: anything else refuses the whole archive, nothing of it
// reaches the destination, and what lies outside keeps its files and mode.
TEST_F(ArchiveTest, LinksThatLeadOutOfWhatWasUnpackedRefuseTheWholeArchive)
{
    const QString outside = folder + QStringLiteral("/outside");
    write(outside + QStringLiteral("/mine.txt"), "mine");
    ASSERT_TRUE(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    struct Case
    {
        const char *name;
        const char *extension;
        QList<Link> links;
        bool refused;
    };
    const QList<Case> cases = {
        {"a link that climbs out", ".tar", {{"wswine.bundle", QStringLiteral("../outside")}}, true},
        {"a link deep inside that climbs out", ".tar", {{"share/wine/out", QStringLiteral("../../../outside")}}, true},
        {"an absolute link", ".tar", {{"wswine.bundle", QStringLiteral("<outside>")}}, true},
        {"a link out through a link inside", ".tar", {{"here", QStringLiteral(".")}, {"away", QStringLiteral("here/here/../outside")}}, true},
        {"a link to nothing on the way out", ".tar", {{"gone", QStringLiteral("missing")}, {"away", QStringLiteral("gone/../../outside")}}, true},
        {"a zip's link that climbs out", ".zip", {{"wswine.bundle", QStringLiteral("../outside")}}, true},
        {"links that stay inside", ".tar",
         {{"lib/libwine.so", QStringLiteral("libwine.so.1")}, {"current", QStringLiteral("lib")}, {"here", QStringLiteral(".")},
          {"share/lib", QStringLiteral("../lib")}},
         false},
        {"a zip's link that stays inside", ".zip", {{"current", QStringLiteral("lib")}}, false},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = folder + QStringLiteral("/links%1%2").arg(number).arg(QString::fromLatin1(c.extension));
        ASSERT_TRUE(archiveOfLinks(folder + QStringLiteral("/tree%1").arg(number), c.links, outside, archive));
        const QString destination = folder + QStringLiteral("/unpacked%1").arg(number++);
        const auto added = NSFileManagerCompression::uncompressFileAtPath(archive, destination);
        ASSERT_TRUE(added);
        if (c.refused) {
            EXPECT_EQ(*added, QStringList());
            EXPECT_EQ(everythingIn(destination), QStringList());
        } else {
            EXPECT_FALSE(added->isEmpty());
            for (const Link &link : c.links)
                EXPECT_EQ(QRXFileManager::destinationOfSymbolicLinkAtPath(destination + QLatin1Char('/') + QString::fromLatin1(link.name)),
                          link.target) << link.name;
            EXPECT_EQ(QFile(destination + QStringLiteral("/current/libwine.so.1")).size(), 3);
        }
        EXPECT_EQ(everythingIn(outside), QStringList{QStringLiteral("mine.txt")});
        EXPECT_EQ(QFileInfo(outside).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                                 | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    }
}

// What an archive unpacks joins the folders already in its destination and
// replaces the files of its names; a file never takes a folder's place, and
// a link already there is replaced, never followed.
TEST_F(ArchiveTest, AnArchiveJoinsTheFoldersOfItsDestination)
{
    write(folder + QStringLiteral("/content/data/new.dat"), "new");
    write(folder + QStringLiteral("/content/readme.txt"), "new readme");
    write(folder + QStringLiteral("/content/docs/manual.txt"), "manual");
    ASSERT_TRUE(run({QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), folder + QStringLiteral("/patch.zip"),
                     QStringLiteral("data"), QStringLiteral("readme.txt"), QStringLiteral("docs")}, folder + QStringLiteral("/content")));
    const QString game = folder + QStringLiteral("/game");
    const QString elsewhere = folder + QStringLiteral("/elsewhere");
    write(game + QStringLiteral("/data/old.dat"), "old");
    write(game + QStringLiteral("/readme.txt"), "old readme");
    write(elsewhere + QStringLiteral("/kept.txt"), "kept");
    ASSERT_TRUE(QRXFileManager::createSymbolicLinkAtPath(game + QStringLiteral("/docs"), elsewhere));

    const auto added = NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/patch.zip"), game);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, QStringList());
    EXPECT_EQ(everythingIn(game), (QStringList{QStringLiteral("data"), QStringLiteral("docs"), QStringLiteral("readme.txt")}));
    EXPECT_EQ(everythingIn(game + QStringLiteral("/data")), (QStringList{QStringLiteral("new.dat"), QStringLiteral("old.dat")}));
    QFile readme(game + QStringLiteral("/readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), QByteArray("new readme"));
    EXPECT_FALSE(QFileInfo(game + QStringLiteral("/docs")).isSymLink());
    EXPECT_TRUE(QFileInfo(game + QStringLiteral("/docs/manual.txt")).isFile());
    EXPECT_EQ(everythingIn(elsewhere), QStringList{QStringLiteral("kept.txt")});

    // A file of the archive where the destination has a folder: refused whole.
    write(folder + QStringLiteral("/flat/data"), "a file");
    write(folder + QStringLiteral("/flat/extra.txt"), "extra");
    ASSERT_TRUE(run({QStringLiteral("7z"), QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"), folder + QStringLiteral("/flat.zip"),
                     QStringLiteral("data"), QStringLiteral("extra.txt")}, folder + QStringLiteral("/flat")));
    EXPECT_EQ(NSFileManagerCompression::uncompressFileAtPath(folder + QStringLiteral("/flat.zip"), game), QStringList());
    EXPECT_EQ(everythingIn(game), (QStringList{QStringLiteral("data"), QStringLiteral("docs"), QStringLiteral("readme.txt")}));
    EXPECT_EQ(everythingIn(game + QStringLiteral("/data")), (QStringList{QStringLiteral("new.dat"), QStringLiteral("old.dat")}));
}
