#include "platform/RegisteredHooks.h"
#include "shell/MGThemeResources.h"
#include "shell/NSLightDarkModeRadioMatrix.h"
#include "shell/NSThemeManager.h"
#include "shell/NSThemesRadioMatrix.h"

#include "platform/NSNotificationCenter.h"
#include "platform/NotificationNames.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/ui/QRXAppearance.h"
#include "platform/QRXComputerInformation.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "widgets/NSColorHex.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QDropEvent>
#include <QUrl>

#include "tests/support/AlertRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString defaultTheme = QStringLiteral("Dive Vazizu");
const QStringList themeImages = {QStringLiteral("window.jpg"), QStringLiteral("b_azul.png"),
                                 QStringLiteral("b_azul_r.png"), QStringLiteral("dock.png")};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

QByteArray pngOf(const QColor &color, int size = 8)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString userThemes()
{
    return MGThemeResources::pathForLibraryThemesFolder();
}

QString userTheme(const QString &name)
{
    return userThemes() + QLatin1Char('/') + name;
}

QRXAlertAnswer typed(const QString &text)
{
    return QRXAlertAnswer{ModalResponseFirstButton, text, false};
}

QRXAlertAnswer cancelled()
{
    return QRXAlertAnswer{ModalResponseSecondButton, {}, true};
}

class ThemeTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        QDir(SystemPaths::applicationSupportFolder(QStringLiteral("Marrowgate"))).removeRecursively();
        QDir().mkpath(userThemes());
        for (const QString &key : {MGThemeResources::activeThemeKey, MGThemeResources::lightDarkModeKey,
                                   MGThemeResources::darkStyleMenusKey})
            UserDefaults::removeObjectForKey(key);
        connection = QObject::connect(NSNotificationCenter::defaultCenter(), &NSNotificationCenter::notificationPosted,
                                      [this](const QString &name, const QVariant &) {
                                          if (name == UpdateThemeComponents)
                                              ++themeUpdates;
                                      });
    }

    void TearDown() override
    {
        QObject::disconnect(connection);
    }

    int themeUpdates = 0;
    QMetaObject::Connection connection;
};

} // namespace

// ---- The built-in theme ----------------------------------------------------

TEST_F(ThemeTest, WithNothingStoredTheDefaultThemeIsActiveAndItsFilesComeFromTheProgram)
{
    EXPECT_EQ(MGThemeResources::defaultTheme(), defaultTheme);
    EXPECT_EQ(MGThemeResources::activeTheme(), defaultTheme);
    EXPECT_TRUE(MGThemeResources::isBuiltInTheme(defaultTheme));
    for (const QString &file : themeImages + QStringList{MGThemeResources::themePropertiesFileName}) {
        const QString path = MGThemeResources::pathForThemeFileNamed(file, defaultTheme);
        EXPECT_EQ(path, MGThemeResources::pathForBundleThemeFileNamed(file, defaultTheme)) << qPrintable(file);
        EXPECT_TRUE(QFileInfo(path).isFile()) << qPrintable(path);
    }
    for (const QString &file : themeImages)
        EXPECT_FALSE(MGThemeResources::themeImageNamed(file).isNull()) << qPrintable(file);
    // Reading the built-in theme writes nothing into the user's folder.
    EXPECT_TRUE(QDir(userThemes()).isEmpty());
}

TEST_F(ThemeTest, TheBuiltInThemeHasTheBuiltInColours)
{
    const QVariantMap colours = MGThemeResources::themePropertiesForTheme(defaultTheme);
    EXPECT_EQ(colours, MGThemeResources::builtInThemeProperties());
    const QList<QPair<QString, QColor>> expected = {
        {QStringLiteral("Grid text color"), Qt::black},
        {QStringLiteral("Big button text color"), Qt::white},
        {QStringLiteral("Small button text color"), Qt::white},
        {QStringLiteral("Background color"), QColor(10, 24, 33)},
        {QStringLiteral("Progress bar color"), QColor(65, 155, 248)},
    };
    ASSERT_EQ(colours.size(), expected.size());
    for (const auto &[key, colour] : expected)
        EXPECT_EQ(NSColorHex::colorFromValue(colours.value(key)), colour) << qPrintable(key);
}

// ---- Lookup ------------------------------------------------------------------

TEST_F(ThemeTest, LookupPrefersTheUserFileOfAUserTheme)
{
    writeFile(userTheme(QStringLiteral("Mine")) + QStringLiteral("/window.jpg"), pngOf(Qt::red));
    const QString path = MGThemeResources::pathForThemeFileNamed(QStringLiteral("window.jpg"), QStringLiteral("Mine"));
    EXPECT_EQ(path, userTheme(QStringLiteral("Mine")) + QStringLiteral("/window.jpg"));
    // Read by content: PNG data under a ".jpg" name.
    const QImage image = MGThemeResources::themeImageNamed(QStringLiteral("window.jpg"), QStringLiteral("Mine"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ThemeTest, AUserThemeMissingAFileGetsTheDefaultThemesCopyTheFirstTimeItIsLookedUp)
{
    writeFile(userTheme(QStringLiteral("Mine")) + QStringLiteral("/window.jpg"), pngOf(Qt::red));
    const QString dock = userTheme(QStringLiteral("Mine")) + QStringLiteral("/dock.png");
    ASSERT_FALSE(QFileInfo::exists(dock));

    EXPECT_EQ(MGThemeResources::pathForThemeFileNamed(QStringLiteral("dock.png"), QStringLiteral("Mine")), dock);
    ASSERT_TRUE(QFileInfo(dock).isFile());
    EXPECT_EQ(readAll(dock), readAll(MGThemeResources::pathForDefaultBundleThemeFileNamed(QStringLiteral("dock.png"))));
    // The copy is the user's own, so the editor can replace it.
    EXPECT_TRUE(QFileInfo(dock).permissions() & QFileDevice::WriteOwner);
}

TEST_F(ThemeTest, LookupForAThemeWithoutAFolderAnswersTheUserPathAndMakesNothing)
{
    const QString path = MGThemeResources::pathForThemeFileNamed(QStringLiteral("dock.png"), QStringLiteral("Nowhere"));
    EXPECT_EQ(path, userTheme(QStringLiteral("Nowhere")) + QStringLiteral("/dock.png"));
    EXPECT_FALSE(QFileInfo::exists(userTheme(QStringLiteral("Nowhere"))));
    EXPECT_TRUE(MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Nowhere")).isNull());
    // Colours of a theme without a property list are the built-in ones.
    EXPECT_EQ(MGThemeResources::themePropertiesForTheme(QStringLiteral("Nowhere")),
              MGThemeResources::builtInThemeProperties());
}

TEST_F(ThemeTest, AnUnreadablePropertyListGivesNoColours)
{
    writeFile(userTheme(QStringLiteral("Broken")) + QStringLiteral("/themeProperties.plist"), "not a property list");
    EXPECT_TRUE(MGThemeResources::themePropertiesForTheme(QStringLiteral("Broken")).isEmpty());
}

// ---- The list ------------------------------------------------------------------

TEST_F(ThemeTest, TheListMergesUserAndBuiltInThemesOnceEachSorted)
{
    QDir().mkpath(userTheme(QStringLiteral("Zed")));
    QDir().mkpath(userTheme(QStringLiteral("alpha")));
    QDir().mkpath(userTheme(defaultTheme)); // named like the built-in one
    QDir().mkpath(userTheme(QStringLiteral(".hidden")));
    writeFile(userTheme(QStringLiteral("not a folder")), "x");

    EXPECT_EQ(MGThemeResources::themesList(), (QStringList{QStringLiteral("alpha"), defaultTheme, QStringLiteral("Zed")}));
}

TEST_F(ThemeTest, AMissingUserFolderListsTheBuiltInThemesOnly)
{
    QDir(userThemes()).removeRecursively();
    EXPECT_EQ(MGThemeResources::themesList(), QStringList{defaultTheme});
}

// ---- Create, save ---------------------------------------------------------------

TEST_F(ThemeTest, ANewThemeIsACopyOfTheDefaultTheme)
{
    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Mine")));
    const QString folder = userTheme(QStringLiteral("Mine"));
    for (const QString &file : themeImages)
        EXPECT_EQ(readAll(folder + QLatin1Char('/') + file),
                  readAll(MGThemeResources::pathForDefaultBundleThemeFileNamed(file)))
            << qPrintable(file);
    const auto colours = PropertyList::readDictionaryFromFile(folder + QStringLiteral("/themeProperties.plist"));
    ASSERT_TRUE(colours.ok());
    EXPECT_EQ(*colours, MGThemeResources::themePropertiesForTheme(defaultTheme));
    EXPECT_TRUE(MGThemeResources::themesList().contains(QStringLiteral("Mine")));
    EXPECT_FALSE(MGThemeResources::isBuiltInTheme(QStringLiteral("Mine")));
}

TEST_F(ThemeTest, ANewThemeGetsTheBuiltInColoursWhenTheDefaultThemeHasNoPropertyList)
{
    const QString bundle = TestEnvironment::makeScratchFolder(QStringLiteral("bundle-themes"));
    writeFile(bundle + QStringLiteral("/Dive Vazizu/window.jpg"), pngOf(Qt::blue));
    writeFile(bundle + QStringLiteral("/Dive Vazizu/dock.png"), pngOf(Qt::green));
    MGThemeResources::setBundleThemesFolderForTesting(bundle);

    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Mine")));
    const QString folder = userTheme(QStringLiteral("Mine"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/window.jpg")), pngOf(Qt::blue));
    EXPECT_EQ(readAll(folder + QStringLiteral("/dock.png")), pngOf(Qt::green));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/b_azul.png"))); // a failed copy is skipped
    EXPECT_EQ(PropertyList::readDictionaryFromFile(folder + QStringLiteral("/themeProperties.plist")).valueOr(QVariantMap()),
              MGThemeResources::builtInThemeProperties());
}

TEST_F(ThemeTest, MakingAnUnknownThemeActiveCreatesIt)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Fresh")));
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Fresh"));
    EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Active theme")), QStringLiteral("Fresh"));
    EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("Fresh")) + QStringLiteral("/b_azul_r.png")).isFile());

    // A built-in theme is only named, never copied.
    ASSERT_TRUE(MGThemeResources::setActiveTheme(defaultTheme));
    EXPECT_FALSE(QFileInfo::exists(userTheme(defaultTheme)));
}

TEST_F(ThemeTest, AThemeThatCantBeMadeDoesNotBecomeActive)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Before")));
    writeFile(userTheme(QStringLiteral("Blocker")), "a file where the folder would go");
    EXPECT_FALSE(MGThemeResources::createNewThemeNamed(QStringLiteral("Blocker")));
    EXPECT_FALSE(MGThemeResources::setActiveTheme(QStringLiteral("Blocker")));
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Before"));
    EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("Blocker"))).isFile());
}

TEST_F(ThemeTest, ColoursAreSavedIntoTheUserFolderOnly)
{
    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Mine")));
    QVariantMap colours = MGThemeResources::themePropertiesForTheme(QStringLiteral("Mine"));
    colours.insert(QStringLiteral("Grid text color"), QStringLiteral("123456"));
    ASSERT_TRUE(MGThemeResources::saveThemeProperties(colours, QStringLiteral("Mine")));
    EXPECT_EQ(PropertyList::readDictionaryFromFile(userTheme(QStringLiteral("Mine")) + QStringLiteral("/themeProperties.plist"))
                  .valueOr(QVariantMap()),
              colours);

    // A built-in theme has no user folder: nothing is written, nothing made.
    EXPECT_FALSE(MGThemeResources::saveThemeProperties(colours, defaultTheme));
    EXPECT_FALSE(QFileInfo::exists(userTheme(defaultTheme)));
    EXPECT_EQ(MGThemeResources::themePropertiesForTheme(defaultTheme), MGThemeResources::builtInThemeProperties());
}

TEST_F(ThemeTest, ImagesAreSavedAsPngAndNoImageAsATransparentSquare)
{
    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Mine")));
    QImage red(30, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(MGThemeResources::saveThemeImage(red, QStringLiteral("window.jpg"), QStringLiteral("Mine")));
    const QByteArray bytes = readAll(userTheme(QStringLiteral("Mine")) + QStringLiteral("/window.jpg"));
    EXPECT_TRUE(bytes.startsWith("\x89PNG"));
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("window.jpg"), QStringLiteral("Mine")).size(), QSize(30, 20));

    ASSERT_TRUE(MGThemeResources::saveThemeImage(QImage(), QStringLiteral("dock.png"), QStringLiteral("Mine")));
    const QImage cleared = MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine"));
    ASSERT_EQ(cleared.size(), QSize(25, 25));
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 25; ++x)
            ASSERT_EQ(cleared.pixelColor(x, y).alpha(), 0);
}

TEST_F(ThemeTest, APictureReadAgainUnchangedIsTheSamePictureAndAChangedOneIsReadAnew)
{
    // The program's own, built into it.
    const QImage builtIn = MGThemeResources::themeImageNamed(QStringLiteral("dock.png"));
    ASSERT_FALSE(builtIn.isNull());
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("dock.png")).cacheKey(), builtIn.cacheKey());

    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Mine")));
    QImage red(30, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(MGThemeResources::saveThemeImage(red, QStringLiteral("dock.png"), QStringLiteral("Mine")));
    const QString path = userTheme(QStringLiteral("Mine")) + QStringLiteral("/dock.png");
    // Written a while ago, as a start finds its theme.
    {
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    const QImage first = MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine"));
    ASSERT_EQ(first.size(), QSize(30, 20));
    // Not decoded a second time.
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine")).cacheKey(), first.cacheKey());

    // A picture of the same size and kind written over it, by the program
    // or by hand in place, is what the next read gives.
    QImage blue(30, 20, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(MGThemeResources::saveThemeImage(blue, QStringLiteral("dock.png"), QStringLiteral("Mine")));
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine")).pixelColor(3, 3), QColor(Qt::blue));
    QImage green(30, 20, QImage::Format_ARGB32);
    green.fill(Qt::green);
    QFile inPlace(path);
    ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
    ASSERT_TRUE(green.save(&inPlace, "PNG"));
    inPlace.close();
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine")).pixelColor(3, 3), QColor(Qt::green));

    // A removed picture is the default theme's again.
    ASSERT_TRUE(QFile::remove(inPlace.fileName()));
    EXPECT_NE(MGThemeResources::themeImageNamed(QStringLiteral("dock.png"), QStringLiteral("Mine")).pixelColor(3, 3), QColor(Qt::green));
}

// ---- Remove, rename ------------------------------------------------------------

TEST_F(ThemeTest, ABuiltInThemeCantBeRemovedOrRenamed)
{
    AlertRecorder alerts;
    EXPECT_FALSE(MGThemeResources::removeThemeNamed(defaultTheme));
    EXPECT_FALSE(MGThemeResources::renameThemeNamed(defaultTheme));
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("You can't remove a built-in theme."));
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
    EXPECT_EQ(alerts.requests[1].message, QStringLiteral("You can't rename a built-in theme."));
    EXPECT_EQ(alerts.requests[1].alertType, AlertTypeError);
}

TEST_F(ThemeTest, RemovingAUserThemeAsksFirstThenMakesTheDefaultActive)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; };
    EXPECT_FALSE(MGThemeResources::removeThemeNamed(QStringLiteral("Mine")));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Boolean);
    EXPECT_EQ(alerts.requests[0].alertType, AlertTypeWarning);
    EXPECT_EQ(alerts.requests[0].message,
              QStringLiteral("Are you sure that you want to remove the \"Mine\" theme? That action can't be undone."));
    EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("Mine"))).isDir());
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Mine"));

    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; };
    EXPECT_TRUE(MGThemeResources::removeThemeNamed(QStringLiteral("Mine")));
    EXPECT_FALSE(QFileInfo::exists(userTheme(QStringLiteral("Mine"))));
    EXPECT_EQ(MGThemeResources::activeTheme(), defaultTheme);
    EXPECT_TRUE(QFileInfo(userThemes()).isDir());
}

TEST_F(ThemeTest, RemovingAThemeThatIsALinkRemovesTheLinkAndNothingItPointsTo)
{
    const QString elsewhere = TestEnvironment::makeScratchFolder(QStringLiteral("precious"));
    writeFile(elsewhere + QStringLiteral("/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(elsewhere, userTheme(QStringLiteral("Linked"))));
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; };
    EXPECT_TRUE(MGThemeResources::removeThemeNamed(QStringLiteral("Linked")));
    EXPECT_FALSE(QFileInfo(userTheme(QStringLiteral("Linked"))).isSymLink());
    EXPECT_EQ(readAll(elsewhere + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST_F(ThemeTest, RenamingMovesTheFolderAndMakesTheNewNameActive)
{
    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Old")));
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return typed(QStringLiteral("New one")); };
    EXPECT_TRUE(MGThemeResources::renameThemeNamed(QStringLiteral("Old")));
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Input);
    EXPECT_EQ(alerts.requests[0].title, QStringLiteral("Rename theme"));
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Which should be the new name of \"Old\"?"));
    EXPECT_EQ(alerts.requests[0].defaultValue, QStringLiteral("Old"));
    EXPECT_FALSE(QFileInfo::exists(userTheme(QStringLiteral("Old"))));
    EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("New one")) + QStringLiteral("/dock.png")).isFile());
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("New one"));
}

TEST_F(ThemeTest, RenamingAnswers)
{
    struct Case
    {
        const char *answer;
        bool cancel;
        const char *activeAfter;
        bool oldStays;
        const char *message; // the alert after the question, if any
    };
    const Case cases[] = {
        {"", false, "Other", true, nullptr},          // empty: nothing
        {"x", true, "Other", true, nullptr},          // cancelled: nothing
        {"Taken", false, "Taken", true, nullptr},     // a user theme's name: that one becomes active
        {"Dive Vazizu", false, "Other", true, "There is already a theme with that name!"},
        {"../Escape", false, "Other", true,
         "A theme name can't contain \"/\" or begin with \".\". Please choose another name."},
        {".dot", false, "Other", true,
         "A theme name can't contain \"/\" or begin with \".\". Please choose another name."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        QDir(userThemes()).removeRecursively();
        ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Old")));
        ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Taken")));
        ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Other")));
        AlertRecorder alerts;
        alerts.rule = [&](const QRXAlertRequest &request) {
            if (request.kind != QRXAlertRequest::Input)
                return QRXAlertAnswer{};
            return c.cancel ? cancelled() : typed(QString::fromUtf8(c.answer));
        };
        EXPECT_FALSE(MGThemeResources::renameThemeNamed(QStringLiteral("Old")));
        EXPECT_EQ(MGThemeResources::activeTheme(), QString::fromUtf8(c.activeAfter));
        EXPECT_EQ(QFileInfo(userTheme(QStringLiteral("Old"))).isDir(), c.oldStays);
        EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("Taken"))).isDir());
        EXPECT_FALSE(QFileInfo::exists(userTheme(defaultTheme)));
        EXPECT_FALSE(QFileInfo::exists(userThemes() + QStringLiteral("/../Escape")));
        if (c.message) {
            ASSERT_EQ(alerts.requests.size(), 2);
            EXPECT_EQ(alerts.requests[1].message, QString::fromUtf8(c.message));
            EXPECT_EQ(alerts.requests[1].alertType, AlertTypeError);
        } else {
            EXPECT_EQ(alerts.requests.size(), 1);
        }
    }
}

// ---- Names and paths -----------------------------------------------------------

TEST_F(ThemeTest, ThemeNamesAreOnePathComponent)
{
    struct Case
    {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("My theme"), true},       {QStringLiteral("Dive Vazizu"), true},
        {QStringLiteral("dots.in.the.middle"), true}, {QStringLiteral("trailing."), true},
        {QStringLiteral("Ünïcödé ☂"), true},       {QStringLiteral("back\\slash"), true},
        {QStringLiteral(""), false},              {QStringLiteral("."), false},
        {QStringLiteral(".."), false},            {QStringLiteral(".hidden"), false},
        {QStringLiteral("a/b"), false},           {QStringLiteral("/absolute"), false},
        {QStringLiteral("../../victim"), false},  {QStringLiteral("trailing/"), false},
        {QStringLiteral("nul") + QChar(0) + QStringLiteral("byte"), false},
    };
    for (const Case &c : cases) {
        QString message;
        EXPECT_EQ(MGThemeResources::isValidThemeName(c.name, &message), c.valid) << qPrintable(c.name);
        EXPECT_EQ(message.isEmpty(), c.valid) << qPrintable(c.name);
        EXPECT_EQ(MGThemeResources::pathForLibraryThemeFolderNamed(c.name).isEmpty(), !c.valid) << qPrintable(c.name);
        EXPECT_EQ(MGThemeResources::pathForThemeFileNamed(QStringLiteral("dock.png"), c.name).isEmpty(), !c.valid)
            << qPrintable(c.name);
    }
}

TEST_F(ThemeTest, ARefusedNameIsNeverStoredNorCreated)
{
    const QString outside = QFileInfo(userThemes()).absolutePath() + QStringLiteral("/victim");
    for (const QString &name : {QStringLiteral("../victim"), QStringLiteral("a/b"), QStringLiteral(".secret")}) {
        SCOPED_TRACE(qPrintable(name));
        AlertRecorder alerts;
        EXPECT_FALSE(MGThemeResources::setActiveTheme(name));
        EXPECT_FALSE(MGThemeResources::createNewThemeNamed(name));
        EXPECT_FALSE(MGThemeResources::saveThemeImage(QImage(), QStringLiteral("dock.png"), name));
        EXPECT_FALSE(MGThemeResources::saveThemeProperties({}, name));
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].alertType, AlertTypeError);
        EXPECT_EQ(alerts.requests[0].message,
                  QStringLiteral("A theme name can't contain \"/\" or begin with \".\". Please choose another name."));
        EXPECT_FALSE(UserDefaults::hasKey(QStringLiteral("Active theme")));
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(userThemes() + QStringLiteral("/a")));
    EXPECT_TRUE(QDir(userThemes()).isEmpty());
}

TEST_F(ThemeTest, AStoredActiveThemeThatLeavesTheFolderIsNotUsed)
{
    // A folder beside the themes folder that a bad default would name.
    const QString victim = QFileInfo(userThemes()).absolutePath() + QStringLiteral("/victim");
    writeFile(victim + QStringLiteral("/keep.txt"), "keep");
    UserDefaults::setObject(QStringLiteral("../victim"), QStringLiteral("Active theme"));

    EXPECT_EQ(MGThemeResources::activeTheme(), defaultTheme);
    NSThemeManager manager;
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; };
    manager.removeTheme();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("You can't remove a built-in theme."));
    EXPECT_EQ(readAll(victim + QStringLiteral("/keep.txt")), QByteArray("keep"));
}

TEST_F(ThemeTest, OnlyPathsDirectlyInsideTheThemesFolderCount)
{
    QDir().mkpath(userTheme(QStringLiteral("Mine")));
    const QString elsewhere = TestEnvironment::makeScratchFolder(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(elsewhere, userTheme(QStringLiteral("Link"))));
    struct Case
    {
        QString path;
        bool inside;
    };
    const Case cases[] = {
        {userTheme(QStringLiteral("Mine")), true},
        {userTheme(QStringLiteral("Mine")) + QStringLiteral("/dock.png"), true},
        {userTheme(QStringLiteral("Not yet")), true},
        {userTheme(QStringLiteral("Link")), true}, // removing it removes the link alone
        {userTheme(QStringLiteral("Link")) + QStringLiteral("/dock.png"), false},
        {userTheme(QStringLiteral("Not yet")) + QStringLiteral("/dock.png"), false},
        {userThemes(), false},
        {userThemes() + QStringLiteral("/"), false},
        {userThemes() + QStringLiteral("/.."), false},
        {userTheme(QStringLiteral("Mine")) + QStringLiteral("/../../Other"), false},
        {userTheme(QStringLiteral(".hidden")), false},
        {QStringLiteral("Themes/Mine"), false},
        {QStringLiteral("/tmp"), false},
        {QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MGThemeResources::isPathInsideLibraryThemesFolder(c.path), c.inside) << qPrintable(c.path);
}

// ---- The editor ------------------------------------------------------------------

TEST_F(ThemeTest, TheEditorShowsTheActiveThemeAndRefusesEditsOfABuiltInOne)
{
    NSThemeManager manager;
    EXPECT_EQ(manager.activeThemeLabel()->text(), QStringLiteral("Theme: Dive Vazizu"));
    EXPECT_FALSE(manager.backgroundImageView()->image().isNull());
    EXPECT_FALSE(manager.gridBackgroundImageView()->image().isNull());
    EXPECT_EQ(manager.backgroundColorWell()->color(), QColor(10, 24, 33));
    EXPECT_EQ(manager.progressBarColorWell()->color(), QColor(65, 155, 248));
    EXPECT_EQ(manager.gridBackgroundTextColorWell()->color(), QColor(Qt::black));
    for (NSDropIconView *view : {manager.backgroundImageView(), manager.smallButtonImageView(),
                                 manager.bigButtonImageView(), manager.gridBackgroundImageView()}) {
        EXPECT_FALSE(view->acceptDrops());
        EXPECT_FALSE(view->canClear());
    }
    EXPECT_FALSE(manager.progressBarColorWell()->isEnabled());
    EXPECT_FALSE(manager.bigButtonTextColorWell()->isEnabled());
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/picture.png"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(manager.backgroundImageView(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_TRUE(manager.darkMenusButton()->isChecked());
    EXPECT_EQ(themeUpdates, 0); // loading announces nothing
}

TEST_F(ThemeTest, EachWellShowsItsOwnFile)
{
    NSThemeManager manager;
    EXPECT_EQ(manager.fileNameForImageView(manager.backgroundImageView()), QStringLiteral("window.jpg"));
    EXPECT_EQ(manager.fileNameForImageView(manager.smallButtonImageView()), QStringLiteral("b_azul.png"));
    EXPECT_EQ(manager.fileNameForImageView(manager.bigButtonImageView()), QStringLiteral("b_azul_r.png"));
    EXPECT_EQ(manager.fileNameForImageView(manager.gridBackgroundImageView()), QStringLiteral("dock.png"));
    EXPECT_EQ(manager.bigButtonTextColorWell()->themeColorKey(), QStringLiteral("Big button text color"));
    EXPECT_EQ(manager.smallButtonTextColorWell()->themeColorKey(), QStringLiteral("Small button text color"));
    EXPECT_EQ(manager.gridBackgroundTextColorWell()->themeColorKey(), QStringLiteral("Grid text color"));
    EXPECT_EQ(manager.backgroundColorWell()->themeColorKey(), QStringLiteral("Background color"));
    EXPECT_EQ(manager.progressBarColorWell()->themeColorKey(), QStringLiteral("Progress bar color"));
}

TEST_F(ThemeTest, AColourChangeIsSavedIntoTheActiveThemeAndAnnounced)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    NSThemeManager manager;
    ASSERT_TRUE(manager.bigButtonTextColorWell()->isEnabled());
    manager.bigButtonTextColorWell()->setColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(themeUpdates, 1);
    const auto colours =
        PropertyList::readDictionaryFromFile(userTheme(QStringLiteral("Mine")) + QStringLiteral("/themeProperties.plist"));
    ASSERT_TRUE(colours.ok());
    EXPECT_EQ(colours->value(QStringLiteral("Big button text color")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(colours->value(QStringLiteral("Progress bar color")), QVariant(QStringLiteral("419BF8")));
    EXPECT_EQ(MGThemeResources::themeColorNamed(QStringLiteral("Big button text color"), Qt::red),
              QColor(0x12, 0x34, 0x56));

    // The same colour again is no change.
    manager.bigButtonTextColorWell()->setColor(QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(themeUpdates, 1);
    // Reloading binds again without writing or announcing.
    manager.loadThemeComponents();
    EXPECT_EQ(themeUpdates, 1);
    EXPECT_EQ(manager.bigButtonTextColorWell()->color(), QColor(0x12, 0x34, 0x56));
}

TEST_F(ThemeTest, ADroppedPictureIsStoredAndAClearedOneBecomesTransparent)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    const QString picture = TestEnvironment::makeScratchFolder(QStringLiteral("pictures")) + QStringLiteral("/green.png");
    writeFile(picture, pngOf(Qt::green, 12));
    NSThemeManager manager;

    manager.smallButtonImageView()->concludeDrop(picture);
    EXPECT_EQ(themeUpdates, 1);
    QImage stored = MGThemeResources::themeImageNamed(QStringLiteral("b_azul.png"));
    ASSERT_EQ(stored.size(), QSize(12, 12));
    EXPECT_EQ(stored.pixelColor(3, 3), QColor(Qt::green));
    EXPECT_EQ(manager.smallButtonImageView()->image().size(), QSize(12, 12));

    manager.gridBackgroundImageView()->clearIcon();
    EXPECT_EQ(themeUpdates, 2);
    stored = MGThemeResources::themeImageNamed(QStringLiteral("dock.png"));
    ASSERT_EQ(stored.size(), QSize(25, 25));
    EXPECT_EQ(stored.pixelColor(12, 12).alpha(), 0);
    EXPECT_TRUE(manager.gridBackgroundImageView()->image().isNull());
}

TEST_F(ThemeTest, PicturesArriveAsDroppedFilesAndAsWebLinks)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    const QString picture = TestEnvironment::makeScratchFolder(QStringLiteral("pictures")) + QStringLiteral("/blue.png");
    writeFile(picture, pngOf(Qt::blue, 10));
    NSThemeManager manager;
    manager.show();

    // A file dragged in from a file manager.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(picture)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(manager.backgroundImageView(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(manager.backgroundImageView(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(themeUpdates, 1);
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("window.jpg")).pixelColor(1, 1), QColor(Qt::blue));

    // A picture's web address.
    FixtureHttpServer server;
    FixtureHttpServer::Reply yellow;
    yellow.body = pngOf(Qt::yellow, 6);
    yellow.contentType = "image/png";
    server.setReply("/pictures/yellow.png", yellow);
    server.setReply("/page.html", FixtureHttpServer::Reply::text(pngOf(Qt::red, 6)));
    ASSERT_TRUE(server.start());
    // The picture is fetched off the main thread; the theme gets it when it arrives.
    manager.bigButtonImageView()->concludeDrop(server.urlFor(QStringLiteral("/pictures/yellow.png")));
    EXPECT_TRUE(processEventsUntil([&] { return themeUpdates == 2; }));
    EXPECT_EQ(themeUpdates, 2);
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("b_azul_r.png")).pixelColor(1, 1), QColor(Qt::yellow));

    // A link that names no picture is not fetched: the well keeps its picture,
    // which the theme is given again.
    server.clearRequests();
    const QSize dockSize = manager.gridBackgroundImageView()->image().size();
    ASSERT_FALSE(dockSize.isEmpty());
    manager.gridBackgroundImageView()->concludeDrop(server.urlFor(QStringLiteral("/page.html")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(themeUpdates, 3);
    EXPECT_EQ(manager.gridBackgroundImageView()->image().size(), dockSize);
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("dock.png")).size(), dockSize);

    // A picture address that fails empties the well.
    QSignalSpy fetched(manager.smallButtonImageView(), &NSDropIconView::webIconFetchEnded);
    manager.smallButtonImageView()->concludeDrop(server.urlFor(QStringLiteral("/missing.png")));
    EXPECT_TRUE(fetched.wait(10000));
    EXPECT_TRUE(manager.smallButtonImageView()->image().isNull());
    EXPECT_EQ(MGThemeResources::themeImageNamed(QStringLiteral("b_azul.png")).size(), QSize(25, 25));
}

TEST_F(ThemeTest, CreatingAThemeFromTheEditor)
{
    NSThemeManager manager;
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Input ? typed(QStringLiteral("Mine")) : QRXAlertAnswer{};
    };
    manager.createNewTheme();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].title, QStringLiteral("Create theme"));
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Which will be the name of your new theme?"));
    EXPECT_EQ(alerts.requests[0].defaultValue, QString());
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Mine"));
    EXPECT_TRUE(QFileInfo(userTheme(QStringLiteral("Mine"))).isDir());
    EXPECT_EQ(manager.activeThemeLabel()->text(), QStringLiteral("Theme: Mine"));
    EXPECT_TRUE(manager.backgroundColorWell()->isEnabled());
    EXPECT_TRUE(manager.backgroundImageView()->acceptDrops());
    EXPECT_TRUE(manager.backgroundImageView()->canClear());
    EXPECT_EQ(themeUpdates, 1);
}

TEST_F(ThemeTest, CreatingAThemeThatExistsOrWithoutANameChangesNothing)
{
    NSThemeManager manager;
    struct Case
    {
        QRXAlertAnswer answer;
        const char *message;
    };
    const Case cases[] = {
        {typed(QStringLiteral("Dive Vazizu")), "There is already a theme with that name!"},
        {typed(QString()), nullptr},
        {cancelled(), nullptr},
        {typed(QStringLiteral("a/b")), "A theme name can't contain \"/\" or begin with \".\". Please choose another name."},
    };
    for (const Case &c : cases) {
        AlertRecorder alerts;
        alerts.rule = [&](const QRXAlertRequest &request) {
            return request.kind == QRXAlertRequest::Input ? c.answer : QRXAlertAnswer{};
        };
        manager.createNewTheme();
        if (c.message) {
            ASSERT_EQ(alerts.requests.size(), 2);
            EXPECT_EQ(alerts.requests[1].message, QString::fromUtf8(c.message));
            EXPECT_EQ(alerts.requests[1].alertType, AlertTypeError);
        } else {
            EXPECT_EQ(alerts.requests.size(), 1);
        }
    }
    EXPECT_EQ(MGThemeResources::activeTheme(), defaultTheme);
    EXPECT_TRUE(QDir(userThemes()).isEmpty());
    EXPECT_EQ(themeUpdates, 0);
}

TEST_F(ThemeTest, SwitchingThemesThroughTheChooser)
{
    ASSERT_TRUE(MGThemeResources::createNewThemeNamed(QStringLiteral("Other")));
    NSThemeManager manager;
    AlertRecorder alerts;
    QStringList titles;
    QStringList selectedAtStart;
    alerts.rule = [&](const QRXAlertRequest &request) {
        auto *matrix = qobject_cast<NSThemesRadioMatrix *>(request.alert->accessoryView());
        if (!matrix)
            return QRXAlertAnswer{ModalResponseSecondButton};
        for (QAbstractButton *button : matrix->checkBoxes())
            titles.append(button->text());
        selectedAtStart = matrix->selectedCheckBoxesItems();
        matrix->checkBoxes().at(int(titles.indexOf(QStringLiteral("Other"))))->click();
        return QRXAlertAnswer{ModalResponseFirstButton};
    };
    manager.switchTheme();
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].kind, QRXAlertRequest::Modal);
    EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Change theme"));
    EXPECT_EQ(alerts.requests[0].informativeText, QStringLiteral("To which theme do you want to change?"));
    EXPECT_EQ(alerts.requests[0].buttons, (QStringList{QStringLiteral("Switch"), QStringLiteral("Cancel")}));
    EXPECT_EQ(titles, (QStringList{defaultTheme, QStringLiteral("Other")}));
    EXPECT_EQ(selectedAtStart, QStringList{defaultTheme});
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Other"));
    EXPECT_EQ(manager.activeThemeLabel()->text(), QStringLiteral("Theme: Other"));
    EXPECT_EQ(themeUpdates, 1);

    // Cancel keeps the theme whatever was picked.
    alerts.rule = [&](const QRXAlertRequest &request) {
        auto *matrix = qobject_cast<NSThemesRadioMatrix *>(request.alert->accessoryView());
        matrix->checkBoxes().first()->click();
        return QRXAlertAnswer{ModalResponseSecondButton};
    };
    manager.switchTheme();
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Other"));
    EXPECT_EQ(themeUpdates, 1);
}

TEST_F(ThemeTest, RemovingTheActiveThemeFromTheEditorShowsTheDefaultAgain)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    NSThemeManager manager;
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseFirstButton}; };
    manager.removeTheme();
    EXPECT_EQ(MGThemeResources::activeTheme(), defaultTheme);
    EXPECT_EQ(manager.activeThemeLabel()->text(), QStringLiteral("Theme: Dive Vazizu"));
    EXPECT_EQ(themeUpdates, 1);
}

TEST_F(ThemeTest, RenamingTheActiveThemeFromTheEditor)
{
    ASSERT_TRUE(MGThemeResources::setActiveTheme(QStringLiteral("Mine")));
    NSThemeManager manager;
    AlertRecorder alerts;
    alerts.rule = [](const QRXAlertRequest &) { return typed(QStringLiteral("Yours")); };
    manager.renameTheme();
    EXPECT_EQ(MGThemeResources::activeTheme(), QStringLiteral("Yours"));
    EXPECT_EQ(manager.activeThemeLabel()->text(), QStringLiteral("Theme: Yours"));
    EXPECT_EQ(themeUpdates, 1);
}

TEST_F(ThemeTest, TheDarkMenusBoxKeepsItsState)
{
    NSThemeManager manager;
    ASSERT_TRUE(manager.darkMenusButton()->isChecked());
    manager.darkMenusButton()->click();
    EXPECT_EQ(UserDefaults::integerForKey(QStringLiteral("Dark-style Menus"), -1), 0);
    NSThemeManager again;
    EXPECT_FALSE(again.darkMenusButton()->isChecked());
    again.darkMenusButton()->click();
    EXPECT_EQ(UserDefaults::integerForKey(QStringLiteral("Dark-style Menus"), -1), 1);
}

// ---- Appearance ---------------------------------------------------------------

TEST_F(ThemeTest, TheAppearanceListOffersItsModesInOrder)
{
    NSLightDarkModeRadioMatrix matrix;
    matrix.resize(int(matrix.checkBoxMinWidth()), int(matrix.checkBoxHeight() * 3));
    matrix.reloadButtonsMatrix();
    QStringList titles;
    for (QAbstractButton *button : matrix.checkBoxes())
        titles.append(button->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Light mode"), QStringLiteral("Dark mode"), QStringLiteral("System mode")}));
#ifndef Q_OS_MACOS
    // Here every mode works, and following the desktop is the default.
    EXPECT_EQ(matrix.selectedRadioButtonIndex(), 2);
    for (QAbstractButton *button : matrix.checkBoxes())
        EXPECT_TRUE(button->isEnabled());
#endif
}

TEST_F(ThemeTest, TheAppearanceListFollowsTheMacOsVersion)
{
    struct Case
    {
        const char *version;
        const char *stored; // nullptr: absent
        int selected;
        bool darkEnabled;
        bool systemEnabled;
    };
    const Case cases[] = {
        {"10.9", nullptr, 0, false, false},
        {"10.9", "SYSTEM", 2, false, false}, // a stored choice shows even where it can't apply
        {"10.10", nullptr, 0, true, false},
        {"10.13.6", "DARK", 1, true, false},
        {"10.13.6", "bogus", 0, true, false},
        {"10.14", nullptr, 2, true, true},
        {"10.14", "bogus", 2, true, true},
        {"10.15", "LIGHT", 0, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + (c.stored ? c.stored : "(absent)"));
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(c.version), QStringLiteral("X"));
        if (c.stored)
            UserDefaults::setObject(QString::fromLatin1(c.stored), QStringLiteral("Light/Dark Mode"));
        else
            UserDefaults::removeObjectForKey(QStringLiteral("Light/Dark Mode"));
        NSLightDarkModeRadioMatrix matrix;
        matrix.resize(int(matrix.checkBoxMinWidth()), int(matrix.checkBoxHeight() * 3));
        matrix.reloadButtonsMatrix();
        ASSERT_EQ(matrix.checkBoxes().size(), 3);
        EXPECT_EQ(matrix.selectedRadioButtonIndex(), c.selected);
        EXPECT_TRUE(matrix.checkBoxes()[0]->isEnabled());
        EXPECT_EQ(matrix.checkBoxes()[1]->isEnabled(), c.darkEnabled);
        EXPECT_EQ(matrix.checkBoxes()[2]->isEnabled(), c.systemEnabled);
    }
}

TEST_F(ThemeTest, ChoosingAnAppearanceStoresItAndAnnouncesIt)
{
    NSLightDarkModeRadioMatrix matrix;
    matrix.resize(int(matrix.checkBoxMinWidth()), int(matrix.checkBoxHeight() * 3));
    matrix.reloadButtonsMatrix();
    const QStringList modes = {QStringLiteral("LIGHT"), QStringLiteral("DARK"), QStringLiteral("SYSTEM")};
    for (int index : {1, 0, 2}) {
        matrix.checkBoxes()[index]->click();
        EXPECT_EQ(UserDefaults::stringForKey(QStringLiteral("Light/Dark Mode")), modes[index]);
        EXPECT_EQ(matrix.selectedCheckBoxesItems().size(), 1);
    }
    EXPECT_EQ(themeUpdates, 3);
}

TEST_F(ThemeTest, TheAppearanceIsAppliedToTheWholeProgramThroughItsPalette)
{
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    UserDefaults::setObject(QStringLiteral("DARK"), QStringLiteral("Light/Dark Mode"));
    NSLightDarkModeRadioMatrix::beginWithWindowAppearance();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QRXAppearance::darkPalette().color(QPalette::Window));
    QWidget window;
    EXPECT_EQ(window.palette().color(QPalette::WindowText), QRXAppearance::darkPalette().color(QPalette::WindowText));
    EXPECT_EQ(QRXAppearance::applicationAppearance(), QStringLiteral("NSAppearanceNameDarkAqua"));

    UserDefaults::setObject(QStringLiteral("LIGHT"), QStringLiteral("Light/Dark Mode"));
    NSLightDarkModeRadioMatrix::beginWithWindowAppearance();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QRXAppearance::lightPalette().color(QPalette::Window));
    EXPECT_EQ(QRXAppearance::applicationAppearance(), QStringLiteral("NSAppearanceNameAqua"));

    for (const QString &mode : {QStringLiteral("SYSTEM"), QStringLiteral("unknown")}) {
        NSLightDarkModeRadioMatrix::beginWithWindowAppearance(); // from light...
        UserDefaults::setObject(mode, QStringLiteral("Light/Dark Mode"));
        NSLightDarkModeRadioMatrix::beginWithWindowAppearance(); // ...back to the system's
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow) << qPrintable(mode);
        EXPECT_TRUE(QRXAppearance::applicationAppearance().isNull());
        UserDefaults::setObject(QStringLiteral("LIGHT"), QStringLiteral("Light/Dark Mode"));
    }
}

TEST_F(ThemeTest, AppearanceNamesByMode)
{
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.14"), QStringLiteral("X"));
    EXPECT_EQ(NSLightDarkModeRadioMatrix::appearanceNameForMode(QStringLiteral("LIGHT")), QStringLiteral("NSAppearanceNameAqua"));
    EXPECT_EQ(NSLightDarkModeRadioMatrix::appearanceNameForMode(QStringLiteral("DARK")), QStringLiteral("NSAppearanceNameDarkAqua"));
    EXPECT_TRUE(NSLightDarkModeRadioMatrix::appearanceNameForMode(QStringLiteral("SYSTEM")).isNull());
    EXPECT_EQ(NSLightDarkModeRadioMatrix::defaultLightDarkMode(), QStringLiteral("SYSTEM"));
    QRXComputerInformation::setMacOsVersionForTesting(QStringLiteral("10.12"), QStringLiteral("X"));
    EXPECT_EQ(NSLightDarkModeRadioMatrix::appearanceNameForMode(QStringLiteral("DARK")), QStringLiteral("NSAppearanceNameVibrantDark"));
    EXPECT_EQ(NSLightDarkModeRadioMatrix::defaultLightDarkMode(), QStringLiteral("LIGHT"));

    // Below 10.10 the appearance is never touched.
    QRXComputerInformation::setMacOsVersionForTesting(QStringLiteral("10.9"), QStringLiteral("X"));
    UserDefaults::setObject(QStringLiteral("DARK"), QStringLiteral("Light/Dark Mode"));
    const QColor before = QApplication::palette().color(QPalette::Window);
    NSLightDarkModeRadioMatrix::beginWithWindowAppearance();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before);
}
