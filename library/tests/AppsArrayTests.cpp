#include "library/NSAppsArray.h"
#include "library/NSLibraryTabView.h"

#include "platform/UserDefaults.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QVariantMap entry(const QString &name, const QString &path)
{
    return {{NSAppsArray::nameKey, name}, {NSAppsArray::pathKey, path}};
}

} // namespace

TEST(AppsArray, TheLocalListComesFromTheStoredListAndIsSavedOnEveryAddition)
{
    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Old Game"), QStringLiteral("/ports/Old Game.app"))},
                            NSAppsArray::appListKey);
    NSAppsArray apps;
    apps.loadLocalApps();
    ASSERT_EQ(apps.localAppsArray().size(), 1);

    apps.addLocalPort(QStringLiteral("/ports/New Game.app"));
    apps.addLocalPort(QStringLiteral("/ports/New Game.app")); // listed once
    const QVariantList expected = {entry(QStringLiteral("Old Game"), QStringLiteral("/ports/Old Game.app")),
                                   entry(QStringLiteral("New Game"), QStringLiteral("/ports/New Game.app"))};
    EXPECT_EQ(apps.localAppsArray(), expected);
    EXPECT_EQ(UserDefaults::arrayForKey(NSAppsArray::appListKey), expected);

    // A later load keeps the list in memory as it is.
    UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
    apps.loadLocalApps();
    EXPECT_EQ(apps.localAppsArray(), expected);
}

TEST(LibraryTab, OnlyWineskinPortsAreOfferedToRunPrograms)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("library-kinds"));
    // A Wineskin wrapper is told by its launcher and its prefix; a plain folder is not a port of that kind.
    const QString wineskin = folder + QStringLiteral("/Wine Game.app");
    QDir().mkpath(wineskin + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(wineskin + QStringLiteral("/Contents/Resources/dosdevices"));
    QFile launcher(wineskin + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    const QString other = folder + QStringLiteral("/Native.app");
    QDir().mkpath(other + QStringLiteral("/Contents/MacOS"));

    UserDefaults::setObject(QVariantList{entry(QStringLiteral("Wine Game"), wineskin), entry(QStringLiteral("Native"), other)},
                            NSAppsArray::appListKey);
    NSLibraryTabView library;
    const QVariantList offered = library.wineskinWrappersInLocalTab();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].toMap().value(NSAppsArray::pathKey).toString(), wineskin);
    UserDefaults::removeObjectForKey(NSAppsArray::appListKey);
}
