#include "platform/WineLocator.h"
#include "platform/launcher/PrefixTemplate.h"

#include "tests/support/LauncherRuns.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WineFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *stream)
{
    *stream << '"' << text.toStdString() << '"';
}

inline std::ostream &operator<<(std::ostream &stream, const QString &text)
{
    return stream << text.toStdString();
}

// New prefixes made by the real launcher with this system's Wine, each in a
// wrapper of its own, in the run's private home (whose support folder holds
// the templates).

using namespace LauncherRuns;

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

QString winProgram(const char *name)
{
    return qs(MG_WINPROGRAMS_DIR "/") + qs(name);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString prefixOf(const QString &wrapper)
{
    return wrapper + qs("/Contents/Resources");
}

bool isWholePrefix(const QString &prefix)
{
    return QFileInfo(prefix + qs("/system.reg")).isFile()
           && QFileInfo(prefix + qs("/drive_c/windows/system32/regsvr32.exe")).isFile();
}

// The template folders in place (not those being made or put aside).
QStringList templateFolders()
{
    return QDir(PrefixTemplate::templatesFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QStringList leftovers()
{
    return QDir(PrefixTemplate::templatesFolder())
        .entryList({qs(".making-*"), qs(".old-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The one template of this system's Wine.
QString theTemplate()
{
    const QStringList folders = templateFolders();
    return folders.size() == 1 ? PrefixTemplate::templatesFolder() + QLatin1Char('/') + folders.first() : QString();
}

struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 entries = 0;
    QByteArray marker;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && entries == other.entries && marker == other.marker;
    }
};

// What would change were the template made or changed again: its folder's
// inode, its number of entries and its marker.
FileIdentity identityOf(const QString &folder)
{
    FileIdentity identity;
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0) {
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        walk.next();
        ++identity.entries;
    }
    identity.marker = readBytes(folder + QLatin1Char('/') + PrefixTemplate::markerName());
    return identity;
}

class PrefixTemplateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QString reason;
        if (!WineFixture::available(&reason))
            GTEST_SKIP() << reason.toStdString();
        folder = TestEnvironment::makeScratchFolder(qs("template"));
    }

    // Each port's prefix is 700 MB on a file system without clones.
    void TearDown() override
    {
        if (!folder.isEmpty())
            QDir(folder).removeRecursively();
    }

    QString wrapperNamed(const char *name) const { return folder + QLatin1Char('/') + qs(name) + qs(".app"); }

    QString folder;
};

}

TEST_F(PrefixTemplateTest, TheFirstPortMakesTheTemplateAndTheSecondIsACopyOfItsOwn)
{
    QDir(PrefixTemplate::templatesFolder()).removeRecursively();
    const QString first = wrapperNamed("First");
    const LauncherRun made = createPortWithPrefix(first);
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_TRUE(isWholePrefix(prefixOf(first)));
    const QString firstLog = lastRunLog(first);
    EXPECT_TRUE(firstLog.contains(qs("Run: wine wineboot --init"))) << firstLog;
    const QString templateFolder = theTemplate();
    ASSERT_FALSE(templateFolder.isEmpty()) << templateFolders().join(qs(", "));
    EXPECT_TRUE(isWholePrefix(templateFolder));
    EXPECT_TRUE(firstLog.contains(qs("Prefix copied from the template ") + templateFolder)) << firstLog;
    const FileIdentity before = identityOf(templateFolder);
    ASSERT_FALSE(before.marker.isEmpty());

    const QString second = wrapperNamed("Second");
    const LauncherRun copied = createPortWithPrefix(second);
    ASSERT_EQ(copied.exitCode, 0) << copied.errors.toStdString();
    EXPECT_TRUE(isWholePrefix(prefixOf(second)));
    const QString secondLog = lastRunLog(second);
    EXPECT_FALSE(secondLog.contains(qs("wineboot"))) << secondLog;
    EXPECT_TRUE(secondLog.contains(qs("Prefix copied from the template ") + templateFolder)) << secondLog;
    EXPECT_TRUE(identityOf(templateFolder) == before) << "the template was made again";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(qs(", "));

    // Every file of the copy is a file of its own, and no link leads into the
    // template; the template's marker and its server's record stay behind.
    const QString prefix = prefixOf(second);
    qint64 files = 0;
    QDirIterator walk(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QString relative = path.mid(prefix.size());
        struct stat own {}, original {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &own), 0);
        if (S_ISLNK(own.st_mode)) {
            EXPECT_FALSE(QFileInfo(path).symLinkTarget().startsWith(PrefixTemplate::templatesFolder())) << relative;
            continue;
        }
        if (!S_ISREG(own.st_mode))
            continue;
        ++files;
        EXPECT_EQ(own.st_nlink, 1u) << relative;
        if (::lstat(QFile::encodeName(templateFolder + relative).constData(), &original) == 0) {
            EXPECT_FALSE(own.st_dev == original.st_dev && own.st_ino == original.st_ino) << relative;
        }
    }
    EXPECT_GT(files, 500);
    EXPECT_FALSE(QFileInfo::exists(prefix + QLatin1Char('/') + PrefixTemplate::markerName()));
    EXPECT_FALSE(QFileInfo::exists(prefix + qs("/wineserver")));

    // The values Wine draws for each prefix are the port's own.
    const QRegularExpression machineGuid(qs("\"MachineGuid\"=\"([0-9a-f-]{36})\""));
    const QString templateGuid = machineGuid.match(QString::fromLatin1(readBytes(templateFolder + qs("/system.reg")))).captured(1);
    const QString firstGuid = machineGuid.match(QString::fromLatin1(readBytes(prefixOf(first) + qs("/system.reg")))).captured(1);
    const QString secondGuid = machineGuid.match(QString::fromLatin1(readBytes(prefix + qs("/system.reg")))).captured(1);
    EXPECT_FALSE(templateGuid.isEmpty());
    EXPECT_EQ((QStringList{templateGuid, firstGuid, secondGuid}).removeDuplicates(), 0);

    // The copy runs programs as a booted prefix does.
    ASSERT_TRUE(QFileInfo(winProgram("writefile.exe")).isFile());
    ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), prefix + qs("/drive_c/writefile.exe")));
    const LauncherRun ran = runLauncher(second, {prefix + qs("/drive_c/writefile.exe"), qs("C:\\ran.txt")});
    EXPECT_EQ(ran.exitCode, 0) << ran.errors.toStdString();
    EXPECT_TRUE(readBytes(prefix + qs("/drive_c/ran.txt")).contains("argc=0"));
}

TEST_F(PrefixTemplateTest, AProgramThatOverwritesADllChangesOnlyItsOwnPort)
{
    if (!QFileInfo(winProgram("writefile.exe")).isFile())
        GTEST_SKIP() << "the Windows test programs weren't built (no mingw-w64)";
    const QString one = wrapperNamed("One");
    const QString other = wrapperNamed("Other");
    ASSERT_EQ(createPortWithPrefix(one).exitCode, 0);
    ASSERT_EQ(createPortWithPrefix(other).exitCode, 0);
    const QString templateFolder = theTemplate();
    ASSERT_FALSE(templateFolder.isEmpty());
    const QString dll = qs("/drive_c/windows/system32/d3d9.dll");
    const QByteArray original = readBytes(templateFolder + dll);
    ASSERT_GT(original.size(), 1000);
    ASSERT_EQ(readBytes(prefixOf(other) + dll), original);

    ASSERT_TRUE(QFile::copy(winProgram("writefile.exe"), prefixOf(one) + qs("/drive_c/writefile.exe")));
    const LauncherRun run = runLauncher(one, {prefixOf(one) + qs("/drive_c/writefile.exe"),
                                              qs("C:\\windows\\system32\\d3d9.dll")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString() << lastRunLog(one).right(4000).toStdString();
    EXPECT_TRUE(readBytes(prefixOf(one) + dll).startsWith("cwd=")) << "the program didn't overwrite its DLL";
    EXPECT_EQ(readBytes(templateFolder + dll), original);
    EXPECT_EQ(readBytes(prefixOf(other) + dll), original);
}

// A template that isn't whole, or that another Wine made, is never copied:
// the next port's prefix boots it again, and the one made then is used after.
TEST_F(PrefixTemplateTest, ATemplateNotWhollyMadeOrMadeByAnotherWineIsMadeAgain)
{
    const QString first = wrapperNamed("Start");
    ASSERT_EQ(createPortWithPrefix(first).exitCode, 0);
    const QString engineLine = lastRunLog(first).split(QLatin1Char('\n')).filter(qs("Engine: ")).value(0);
    const QString answer = QRegularExpression(qs("\\((wine-.*)\\)$")).match(engineLine).captured(1);
    ASSERT_FALSE(answer.isEmpty()) << engineLine;

    struct Case
    {
        const char *name;
        std::function<bool(const QString &templateFolder)> damage;
    };
    const Case cases[] = {
        {"a folder without its completion marker",
         [](const QString &templateFolder) { return QFile::remove(templateFolder + QLatin1Char('/') + PrefixTemplate::markerName()); }},
        {"made by an older version of the engine",
         [&](const QString &templateFolder) {
             const QString marker = templateFolder + QLatin1Char('/') + PrefixTemplate::markerName();
             QByteArray text = readBytes(marker);
             const QByteArray line = "Wine: " + answer.toUtf8() + '\n';
             if (!text.contains(line))
                 return false;
             return writeBytes(marker, text.replace(line, "Wine: wine-7.0 (Debian 7.0~repack-1)\n"));
         }},
        {"half made beside its place, none in it",
         [](const QString &templateFolder) {
             // What a crash during the boot leaves: a boot's folder, never renamed.
             const QString half = PrefixTemplate::templatesFolder() + qs("/.making-")
                                  + QFileInfo(templateFolder).fileName() + qs("-Crash01");
             return QDir(templateFolder).rename(templateFolder, half)
                    && QFile::remove(half + QLatin1Char('/') + PrefixTemplate::markerName());
         }},
    };
    int count = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString templateFolder = theTemplate();
        ASSERT_FALSE(templateFolder.isEmpty());
        ASSERT_TRUE(c.damage(templateFolder));
        const FileIdentity damaged = identityOf(templateFolder);

        const QString wrapper = folder + qs("/Port %1.app").arg(++count);
        const LauncherRun run = createPortWithPrefix(wrapper);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString() << lastRunLog(wrapper).right(4000).toStdString();
        EXPECT_TRUE(isWholePrefix(prefixOf(wrapper)));
        EXPECT_TRUE(lastRunLog(wrapper).contains(qs("Run: wine wineboot --init"))) << lastRunLog(wrapper);
        EXPECT_EQ(theTemplate(), templateFolder);
        EXPECT_FALSE(identityOf(templateFolder) == damaged);
        const QString marker = QString::fromUtf8(readBytes(templateFolder + QLatin1Char('/') + PrefixTemplate::markerName()));
        EXPECT_TRUE(marker.contains(qs("Wine: ") + answer + QLatin1Char('\n'))) << marker;
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(qs(", "));
        QDir(wrapper).removeRecursively();
    }

    // And the template made again is the one the next port copies.
    const QString next = wrapperNamed("Next");
    ASSERT_EQ(createPortWithPrefix(next).exitCode, 0);
    EXPECT_FALSE(lastRunLog(next).contains(qs("wineboot"))) << lastRunLog(next);
}

// Two installations at once: one of them boots the template, the other waits
// for it and copies it.
TEST_F(PrefixTemplateTest, TwoPortsMadeAtOnceBootTheTemplateOnce)
{
    QDir(PrefixTemplate::templatesFolder()).removeRecursively();
    const QStringList wrappers{wrapperNamed("Left"), wrapperNamed("Right")};
    QList<QProcess *> launchers;
    for (const QString &wrapper : wrappers) {
        ASSERT_TRUE(installLauncher(wrapper));
        ASSERT_TRUE(writePlist(wrapper, {}));
        auto *launcher = new QProcess;
        launcher->setProgram(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
        launcher->setArguments({qs("WSS-wineprefixcreate")});
        launcher->setStandardInputFile(QProcess::nullDevice());
        launchers.append(launcher);
    }
    for (QProcess *launcher : std::as_const(launchers))
        launcher->start();
    int boots = 0;
    for (int i = 0; i < launchers.size(); ++i) {
        EXPECT_TRUE(launchers[i]->waitForFinished(-1));
        EXPECT_EQ(launchers[i]->exitCode(), 0) << launchers[i]->readAllStandardError().toStdString();
        delete launchers[i];
        EXPECT_TRUE(isWholePrefix(prefixOf(wrappers[i])));
        const QString log = lastRunLog(wrappers[i]);
        EXPECT_TRUE(log.contains(qs("Prefix copied from the template "))) << log;
        boots += log.contains(qs("wineboot --init")) ? 1 : 0;
    }
    EXPECT_EQ(boots, 1);
    EXPECT_EQ(templateFolders().size(), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(qs(", "));
}
