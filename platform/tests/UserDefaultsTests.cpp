#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(UserDefaults, AbsentKeysReadAsTheDefaultOfTheReadSite)
{
    EXPECT_TRUE(UserDefaults::boolForKey(QStringLiteral("Never Set"), true));
    EXPECT_FALSE(UserDefaults::boolForKey(QStringLiteral("Never Set"), false));
    EXPECT_EQ(UserDefaults::integerForKey(QStringLiteral("Never Set"), 12), 12);
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Never Set"), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_FALSE(UserDefaults::objectForKey(QStringLiteral("Never Set")).isValid());
}

TEST(UserDefaults, ValuesKeepTheirTypesInAPropertyListUnderTheConfigFolder)
{
    const QVariantList appList{
        QVariantMap{{QStringLiteral("Name"), QStringLiteral("Game")}, {QStringLiteral("Path"), QStringLiteral("/home/u/Applications/Game.app")}},
    };
    UserDefaults::setObject(true, QStringLiteral("Developer Mode"));
    UserDefaults::setObject(14, QStringLiteral("Description Font Size"));
    UserDefaults::setObject(QStringLiteral("DARK"), QStringLiteral("Light/Dark Mode"));
    UserDefaults::setObject(appList, QStringLiteral("App List"));
    ASSERT_TRUE(UserDefaults::synchronize());

    EXPECT_TRUE(UserDefaults::boolForKey(QStringLiteral("Developer Mode"), false));
    EXPECT_EQ(UserDefaults::integerForKey(QStringLiteral("Description Font Size"), 0), 14);
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Light/Dark Mode")), QStringLiteral("DARK"));
    EXPECT_EQ(UserDefaults::arrayForKey(QStringLiteral("App List")), appList);

    const QString file = SystemPaths::userDefaultsFile();
    EXPECT_TRUE(file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Marrowgate/")));
    const auto stored = PropertyList::readDictionaryFromFile(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("Developer Mode")).typeId(), QMetaType::Bool);
    EXPECT_EQ(stored->value(QStringLiteral("Description Font Size")), QVariant(14));
    EXPECT_EQ(stored->value(QStringLiteral("Light/Dark Mode")), QVariant(QStringLiteral("DARK")));
    EXPECT_EQ(stored->value(QStringLiteral("App List")).toList(), appList);
}

TEST(UserDefaults, RemovingAKeyBringsBackTheDefault)
{
    UserDefaults::setObject(QStringLiteral("/home/u/Games"), QStringLiteral("Main Folder"));
    EXPECT_TRUE(UserDefaults::hasKey(QStringLiteral("Main Folder")));
    UserDefaults::removeObjectForKey(QStringLiteral("Main Folder"));
    EXPECT_FALSE(UserDefaults::hasKey(QStringLiteral("Main Folder")));
    UserDefaults::setObject(QStringLiteral("x"), QStringLiteral("Main Folder"));
    UserDefaults::setObject(QVariant(), QStringLiteral("Main Folder"));
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Main Folder"), QStringLiteral("default")), QStringLiteral("default"));
}

TEST(UserDefaults, AWrongTypeReadsAsTheDefault)
{
    UserDefaults::setObject(QStringLiteral("not a number"), QStringLiteral("Counter"));
    EXPECT_EQ(UserDefaults::integerForKey(QStringLiteral("Counter"), 5), 5);
    EXPECT_TRUE(UserDefaults::dictionaryForKey(QStringLiteral("Counter")).isEmpty());
    EXPECT_TRUE(UserDefaults::arrayForKey(QStringLiteral("Counter")).isEmpty());
}

TEST(ServiceSettings, AnAddressThatIsNotSetIsNamedWithItsSettingAndWhereToSetIt)
{
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    EXPECT_TRUE(ServiceSettings::catalogueServerURL().isEmpty());
    EXPECT_EQ(ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL),
              QStringLiteral("The setting \"catalogueServerURL\" (the catalogue server's address) isn't set. Set it in "
                             "the settings file %1 and try again.")
                  .arg(SystemPaths::userDefaultsFile()));
    EXPECT_EQ(ServiceSettings::purpose(ServiceSettings::kListingMirrorURL),
              QStringLiteral("the address of the mirror of the wrapper tool's listings"));

    // Every address is read from the setting of its name.
    UserDefaults::setObject(QStringLiteral("http://127.0.0.1:8080/"), ServiceSettings::kCatalogueServerURL);
    EXPECT_EQ(ServiceSettings::catalogueServerURL(), QStringLiteral("http://127.0.0.1:8080/"));
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
}

TEST(UserDefaults, TheRunsDefaultsAnswerWhatTheUserHasNotSetAndAreNeverWritten)
{
    // The run's defaults registered here are gone again as the test ends.
    const UserDefaults::ScopedRunDefaults putBack({});
    const QString file = SystemPaths::userDefaultsFile();
    UserDefaults::setObject(QStringLiteral("http://mine.example/"), QStringLiteral("catalogueServerURL"));
    ASSERT_TRUE(UserDefaults::synchronize());
    const QVariantMap run{{QStringLiteral("catalogueServerURL"), QStringLiteral("http://127.0.0.1:9/")},
                          {QStringLiteral("listingMirrorURL"), QStringLiteral("http://127.0.0.1:9/listing/")}};
    UserDefaults::registerDefaults(run);

    // The user's own setting wins; the run's fills in what the user left out.
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("catalogueServerURL")), QStringLiteral("http://mine.example/"));
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("listingMirrorURL")), QStringLiteral("http://127.0.0.1:9/listing/"));
    ASSERT_TRUE(UserDefaults::synchronize());
    const auto stored = PropertyList::readDictionaryFromFile(file);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->contains(QStringLiteral("listingMirrorURL")));

    // A removed setting brings the run's value back, as the user left it out again.
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("catalogueServerURL")), QStringLiteral("http://127.0.0.1:9/"));
    UserDefaults::registerDefaults({});
    EXPECT_TRUE(UserDefaults::stringForKey(QStringLiteral("catalogueServerURL")).isEmpty());
}

TEST(UserDefaults, TheRunsDefaultsAreReadFromAPropertyListAndADamagedOneIsRefusedWithItsName)
{
    const UserDefaults::ScopedRunDefaults putBack({});
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("run.plist"));
    ASSERT_TRUE(PropertyList::writeToFile(good, QVariantMap{{QStringLiteral("wrapperToolSiteURL"), QStringLiteral("http://127.0.0.1:9/listing/")}}));
    const Result<void> registered = UserDefaults::registerDefaultsFromFile(good);
    EXPECT_TRUE(registered.ok()) << registered.message().toStdString();
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("wrapperToolSiteURL")), QStringLiteral("http://127.0.0.1:9/listing/"));

    const QString damaged = folder.filePath(QStringLiteral("damaged.plist"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<plist><dict><key>x");
    file.close();
    for (const QString &path : {damaged, folder.filePath(QStringLiteral("absent.plist"))}) {
        const Result<void> refused = UserDefaults::registerDefaultsFromFile(path);
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.message().contains(path)) << refused.message().toStdString();
    }
    // A refused file leaves the defaults the run had.
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("wrapperToolSiteURL")), QStringLiteral("http://127.0.0.1:9/listing/"));
    UserDefaults::registerDefaults({});
}

// Each test starts with settings of its own: what one test stores, the test
// after it never reads. The two run one after the other.
TEST(UserDefaults, ATestStoresASettingOnTheDisk)
{
    UserDefaults::setObject(QStringLiteral("stored"), QStringLiteral("Stored By The Test Before"));
    ASSERT_TRUE(UserDefaults::synchronize());
    const Result<QVariantMap> stored = PropertyList::readDictionaryFromFile(SystemPaths::userDefaultsFile());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(QStringLiteral("Stored By The Test Before")), QStringLiteral("stored"));
}

TEST(UserDefaults, TheTestAfterItReadsTheDefaultOfTheReadSite)
{
    EXPECT_FALSE(UserDefaults::hasKey(QStringLiteral("Stored By The Test Before")));
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Stored By The Test Before"), QStringLiteral("default")),
              QStringLiteral("default"));
    EXPECT_FALSE(QFileInfo::exists(SystemPaths::userDefaultsFile()));
}

// Every start stores values it usually finds there already (what the library
// folders hold, a switch set to what it was); such a store leaves the file as
// it is, so that no start waits for the disk, and one that changes a value
// writes it.
TEST(UserDefaults, StoringTheValueTheFileHoldsLeavesTheFileUnwritten)
{
    const QString file = SystemPaths::userDefaultsFile();
    // The folder an earlier run made.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QString key = QStringLiteral("Stored Each Start");
    struct Case {
        const char *what;
        QVariant stored;
        QVariant same;
        QVariant changed;
    };
    const QList<Case> cases{
        {"a switch", false, false, true},
        {"a number", 3, qint64(3), 4},
        {"a list of paths as read back, stored as a string list",
         QVariantList{QStringLiteral("/home/u/Games/A.app"), QStringLiteral("/home/u/Games/B.app")},
         QStringList{QStringLiteral("/home/u/Games/A.app"), QStringLiteral("/home/u/Games/B.app")},
         QStringList{QStringLiteral("/home/u/Games/A.app")}},
        {"a dictionary", QVariantMap{{QStringLiteral("Name"), QStringLiteral("Game")}},
         QVariantMap{{QStringLiteral("Name"), QStringLiteral("Game")}},
         QVariantMap{{QStringLiteral("Name"), QStringLiteral("Other")}}},
    };
    // A write replaces the file: its inode changes.
    const auto fileIdentity = [&file] {
        struct stat status{};
        if (::stat(QFile::encodeName(file).constData(), &status) != 0)
            return std::make_pair(ino_t(0), qint64(-1));
        return std::make_pair(status.st_ino, qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec);
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.what);
        // As a start finds it: written by an earlier run, read from the disk.
        Result<QVariantMap> contents = PropertyList::readDictionaryFromFile(file);
        QVariantMap written = contents.valueOr(QVariantMap());
        written.insert(key, each.stored);
        ASSERT_TRUE(PropertyList::writeToFile(file, written));
        ASSERT_TRUE(UserDefaults::synchronize());
        const QByteArray before = [&file] {
            QFile read(file);
            return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
        }();
        const auto identity = fileIdentity();

        UserDefaults::setObject(each.same, key);
        ASSERT_TRUE(UserDefaults::synchronize());
        EXPECT_EQ(fileIdentity(), identity);
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        after.close();

        UserDefaults::setObject(each.changed, key);
        ASSERT_TRUE(UserDefaults::synchronize());
        contents = PropertyList::readDictionaryFromFile(file);
        ASSERT_TRUE(contents);
        const Result<QByteArray> changed = PropertyList::toXml(QVariantList{each.changed});
        ASSERT_TRUE(changed);
        EXPECT_EQ(PropertyList::toXml(QVariantList{contents->value(key)}).valueOr(QByteArray()), *changed);
    }
    UserDefaults::removeObjectForKey(key);
    ASSERT_TRUE(UserDefaults::synchronize());
}
