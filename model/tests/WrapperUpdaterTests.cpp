// Bringing a wrapper to the installed master wrapper: the binaries swapped
// whole, the Info.plist merged with the wrapper's values first, and a version
// name from the network that names nothing outside the store.
#include "model/WrapperUpdater.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/SystemPaths.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QString qs(const char *text)
{
    return QString::fromUtf8(text);
}

void writeBundle(const QString &bundle, const QByteArray &launcher, const QVariantMap &plist)
{
    QDir().mkpath(bundle + qs("/Contents/MacOS"));
    ASSERT_TRUE(AtomicFile::writeData(bundle + qs("/Contents/MacOS/WineskinLauncher"), launcher));
    ASSERT_TRUE(PropertyList::writeToFile(bundle + qs("/Contents/Info.plist"), plist));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(WrapperUpdater, TheWrapperTakesTheMastersBinariesAndKeepsItsOwnValues)
{
    const QString master = WrapperUpdater::masterWrapperPathForVersion(qs("Wineskin-2.9.1.1"));
    EXPECT_EQ(master, SystemPaths::applicationSupportFolder(qs("Wineskin")) + qs("/Wrapper/Wineskin-2.9.1.1.app"));
    writeBundle(master, "new launcher", {{qs("CFBundleVersion"), qs("Wineskin 2.9.1.1")}, {qs("Added"), 1}, {qs("Shared"), qs("master")}});
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("update")) + qs("/Game.app");
    writeBundle(wrapper, "old launcher", {{qs("CFBundleVersion"), qs("Wineskin 2.5")}, {qs("Shared"), qs("wrapper")}});

    QStringList steps;
    EXPECT_TRUE(WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, qs("Wineskin-2.9.1.1"),
                                                               [&](const QString &step) { steps << step; }));
    EXPECT_EQ(steps, (QStringList{qs("Step 1 of 9: Copying most recent binaries"), qs("Step 2 of 9: Updating Info.plist values")}));
    EXPECT_EQ(readAll(wrapper + qs("/Contents/MacOS/WineskinLauncher")), QByteArray("new launcher"));
    const QVariantMap plist = *PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"));
    EXPECT_EQ(plist.value(qs("CFBundleVersion")).toString(), qs("Wineskin 2.9.1.1"));
    EXPECT_EQ(plist.value(qs("Shared")).toString(), qs("wrapper"));
    EXPECT_EQ(plist.value(qs("Added")).toInt(), 1);
    EXPECT_EQ(QDir(wrapper + qs("/Contents")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{qs("Info.plist"), qs("MacOS")}))
        << "nothing of the swap is left behind";
}

TEST(WrapperUpdater, AMissingMasterOrAVersionThatIsNoNameLeavesTheWrapperAsItWas)
{
    for (const char *version : {"../../../etc", "", "Wine/skin", ".."})
        EXPECT_TRUE(WrapperUpdater::masterWrapperPathForVersion(qs(version)).isNull()) << version;
    const QString wrapper = TestEnvironment::makeScratchFolder(qs("kept")) + qs("/Game.app");
    writeBundle(wrapper, "old launcher", {{qs("CFBundleVersion"), qs("Wineskin 2.5")}});
    for (const char *version : {"Wineskin-9.9", "../Wineskin-9.9"})
        EXPECT_FALSE(WrapperUpdater::updateOldWineskinWrapperAtPath(wrapper, qs(version), {})) << version;
    EXPECT_EQ(readAll(wrapper + qs("/Contents/MacOS/WineskinLauncher")), QByteArray("old launcher"));
    EXPECT_EQ(PropertyList::readDictionaryFromFile(wrapper + qs("/Contents/Info.plist"))->value(qs("CFBundleVersion")).toString(),
              qs("Wineskin 2.5"));
}
