#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperCatalogueDescription.h"
#include "model/WrapperFileNames.h"
#include "platform/AtomicFile.h"
#include "platform/LegacyAttributedText.h"
#include "platform/QRXAlert.h"
#include "platform/NSImageOthers.h"

#include "tests/support/TestEnvironment.h"
#include "tests/support/TypedStreamWriter.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QTextDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

QByteArray redSquarePng()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

const QString kDescriptionText = QStringLiteral("An old game & its <story>.");

// An old WSI file's dictionary, with the values only a legacy archive holds.
QVariantMap legacyWsi()
{
    return {
        {QStringLiteral("WSI Version"), QStringLiteral("1.5.7")},
        {QStringLiteral("Engine"), QStringLiteral("WS9Wine1.7.52")},
        {QStringLiteral("Creator"), QStringLiteral("Old Porter")},
        {QStringLiteral("Description"), QVariant::fromValue(LegacyAttributedText{kDescriptionText})},
        {QStringLiteral("Creation Date"), QDateTime(QDate(2015, 6, 1), QTime(12, 0), QTimeZone::utc())},
        {QStringLiteral("Winetricks"), QStringLiteral("vcrun6\nInstall App\n")},
        {QStringLiteral("FnToggle Default Value"), 1},
        {QStringLiteral("EXEs"), QVariantList{QVariantMap{
            {QStringLiteral("main"), QStringLiteral("X")},
            {QStringLiteral("name"), QStringLiteral("Old Game")},
            {QStringLiteral("path"), QStringLiteral("\"C:/Old Game/game.exe\"")},
            {QStringLiteral("icon"), QVariant::fromValue(TypedStreamWriter::Image{redSquarePng()})},
        }}},
        {QStringLiteral("Extra Files"), QVariantList{QVariantMap{
            {QStringLiteral("origin"), QStringLiteral("http://files.example/patch.exe")},
            {QStringLiteral("destiny"), QStringLiteral("C:/Old Game")},
        }}},
        {QStringLiteral("Button 3"), true},
        {QStringLiteral("Button 7"), 1},
        {QStringLiteral("DLLsOverrides"), QStringLiteral("\"ddraw\"=\"native\"")},
        {QStringLiteral("Original Installer Needed"), true},
    };
}

// The same description as a present-day WSI2 file says it.
QVariantMap modernTwin()
{
    return {
        {QStringLiteral("WSI Version"), QStringLiteral("2.1")},
        {QStringLiteral("Engine"), QStringLiteral("WS9Wine1.7.52")},
        {QStringLiteral("Creator"), QStringLiteral("Old Porter")},
        {QStringLiteral("Description"), Qt::convertFromPlainText(kDescriptionText, Qt::WhiteSpaceNormal)},
        {QStringLiteral("Creation Date"), QStringLiteral("2015-06-01")},
        {QStringLiteral("Winetricks"), QStringList{QStringLiteral("vcrun6"), QStringLiteral("Install App")}},
        {QStringLiteral("EXEs"), QVariantList{QVariantMap{
            {QStringLiteral("main"), QStringLiteral("X")},
            {QStringLiteral("name"), QStringLiteral("Old Game")},
            {QStringLiteral("path"), QStringLiteral("\"C:/Old Game/game.exe\"")},
            {QStringLiteral("fntoggle"), 1},
            {QStringLiteral("icon"), NSImageOthers::base64EncodedStringOptimizingImage(QImage::fromData(redSquarePng()), false)},
        }}},
        {QStringLiteral("Before Extra Files"), QVariantList{QVariantMap{
            {QStringLiteral("origin"), QStringLiteral("http://files.example/patch.exe")},
            {QStringLiteral("destiny"), QStringLiteral("C:/Old Game/patch.exe")},
        }}},
        {QStringLiteral("Close port nicely"), true},
        {QStringLiteral("Max files 10240"), true},
        {QStringLiteral("Overrides"), QStringList{QStringLiteral("[Software\\\\Wine\\\\DllOverrides]\n\"ddraw\"=\"native\"")}},
        {QStringLiteral("Original Installer Needed"), true},
    };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    ASSERT_FALSE(bytes.isEmpty());
    ASSERT_TRUE(AtomicFile::writeData(path, bytes));
}

QByteArray json(const QVariantMap &map)
{
    return QJsonDocument::fromVariant(map).toJson();
}

class LegacyDescriptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing here should ask anything; an alert would fail the test through its text.
        alertResponder.emplace([](const QRXAlertRequest &request) {
            ADD_FAILURE() << "unexpected alert: " << qPrintable(request.message);
            return QRXAlertAnswer(ModalResponseSecondButton, {}, true);
        });
        folder = TestEnvironment::makeScratchFolder(QStringLiteral("legacy"));
    }
    QString folder;
    std::optional<QRXAlert::ScopedResponder> alertResponder;
};

}

TEST_F(LegacyDescriptionTest, AnOldArchiveReadsIntoTheSameRecordAsItsWsi2Twin)
{
    for (const bool mutableClasses : {false, true}) {
        TypedStreamWriter::Options options;
        options.mutableClasses = mutableClasses;
        options.shareEqualStrings = true;
        writeFile(folder + QStringLiteral("/Old Game.wsi"), TypedStreamWriter::archive(legacyWsi(), options));
        writeFile(folder + QStringLiteral("/Old Game twin.wsi2"), json(modernTwin()));

        const auto archived = NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/Old Game.wsi"), false, false);
        const auto twin = NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/Old Game twin.wsi2"), false, false);
        ASSERT_TRUE(archived);
        ASSERT_TRUE(twin);
        EXPECT_EQ(archived->wsi2(), twin->wsi2());

        EXPECT_EQ(archived->mainExeIndex(), 0);
        EXPECT_TRUE(archived->portDescription().contains(QStringLiteral("An old game &amp; its &lt;story&gt;.")));
        EXPECT_EQ(archived->mainExeIcon().size(), QSize(8, 8));
        EXPECT_TRUE(archived->closePortNicely());
        EXPECT_TRUE(archived->extraFilesAfterInstaller().isEmpty());
    }
}

TEST_F(LegacyDescriptionTest, TheExtensionDoesNotDecideTheForm)
{
    writeFile(folder + QStringLiteral("/archive.wsi2"), TypedStreamWriter::archive(legacyWsi()));
    writeFile(folder + QStringLiteral("/json.wsi"), json(modernTwin()));
    EXPECT_TRUE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/archive.wsi2"), false, false));
    EXPECT_TRUE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/json.wsi"), false, false));

    // An archive of a list is no description, and neither is a damaged archive.
    writeFile(folder + QStringLiteral("/list.wsi"), TypedStreamWriter::archive(QVariantList{QStringLiteral("a")}));
    EXPECT_FALSE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/list.wsi"), false, false));
    const QByteArray whole = TypedStreamWriter::archive(legacyWsi());
    writeFile(folder + QStringLiteral("/cut.wsi"), whole.left(whole.size() / 2));
    EXPECT_FALSE(NSWineskinPortData::initWithWsiAtPath(folder + QStringLiteral("/cut.wsi"), false, false));
}

TEST_F(LegacyDescriptionTest, WrapperFilesMergeWithLaterFilesWinning)
{
    const QString wrapper = folder + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper);
    EXPECT_TRUE(NSWineskinPortData::descriptionOfPortAtPath(wrapper).isEmpty());
    EXPECT_TRUE(WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper).isEmpty());

    writeFile(wrapper + QLatin1Char('/') + WrapperFileNames::legacyInstalledDescription,
              TypedStreamWriter::archive(QVariantMap{{QStringLiteral("Creator"), QStringLiteral("From WSI")},
                                                     {QStringLiteral("Trailer"), QStringLiteral("old trailer")}}));
    writeFile(wrapper + QLatin1Char('/') + WrapperFileNames::installedDescription,
              json({{QStringLiteral("Source"), QStringLiteral("Steam")}, {QStringLiteral("Description"), QStringLiteral("backup text")},
                    {QStringLiteral("Creator"), QStringLiteral("From WSI2")}}));
    writeFile(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription,
              json({{QStringLiteral("ID"), 1234}, {QStringLiteral("Description"), QStringLiteral("<p>catalogue text</p>")}}));
    // A description file that is not a dictionary takes no part.
    writeFile(wrapper + QLatin1Char('/') + WrapperFileNames::legacyCatalogueDescription, "[not a dictionary]");

    const QVariantMap merged = NSWineskinPortData::descriptionOfPortAtPath(wrapper);
    EXPECT_EQ(merged.value(QStringLiteral("Source")), QVariant(QStringLiteral("Steam")));
    EXPECT_EQ(merged.value(QStringLiteral("Description")), QVariant(QStringLiteral("<p>catalogue text</p>")));
    EXPECT_EQ(merged.value(QStringLiteral("Creator")), QVariant(QStringLiteral("From WSI2")));
    EXPECT_EQ(merged.value(QStringLiteral("Trailer")), QVariant(QStringLiteral("old trailer")));
    EXPECT_EQ(merged.value(QStringLiteral("ID")).toInt(), 1234);

    EXPECT_EQ(WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper).value(QStringLiteral("ID")).toInt(), 1234);
}

TEST_F(LegacyDescriptionTest, AnOnlyLegacyCatalogueFileAnswersThroughBothReaders)
{
    const QString wrapper = folder + QStringLiteral("/Legacy.app");
    QDir().mkpath(wrapper);
    const QVariantMap catalogue{{QStringLiteral("ID"), 77}, {QStringLiteral("Genres"), QVariantList{QStringLiteral("Action")}}};
    writeFile(wrapper + QLatin1Char('/') + WrapperFileNames::legacyCatalogueDescription, TypedStreamWriter::archive(catalogue));
    EXPECT_EQ(WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper), catalogue);
    EXPECT_EQ(NSWineskinPortData::descriptionOfPortAtPath(wrapper), catalogue);

    // A folder standing where a description file should be is skipped.
    QDir().mkpath(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription);
    EXPECT_EQ(WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper), catalogue);
}

TEST_F(LegacyDescriptionTest, SetDescriptionWritesTheCatalogueDataWhole)
{
    const QString wrapper = folder + QStringLiteral("/Write.app");
    QDir().mkpath(wrapper);
    const QVariantMap catalogue{{QStringLiteral("ID"), 5}, {QStringLiteral("Description"), QStringLiteral("<b>new</b>")},
                                {QStringLiteral("GOG Link"), QStringLiteral("https://gog.example/x")}};
    ASSERT_TRUE(WrapperCatalogueDescription::setDescription(catalogue, wrapper));
    EXPECT_EQ(WrapperCatalogueDescription::descriptionOfPortAtPath(wrapper).value(QStringLiteral("GOG Link")), catalogue.value(QStringLiteral("GOG Link")));
    EXPECT_EQ(QDir(wrapper).entryList(QDir::Files | QDir::Hidden), QStringList{WrapperFileNames::catalogueDescription});
    EXPECT_FALSE(WrapperCatalogueDescription::setDescription(catalogue, folder + QStringLiteral("/missing.app")));
}
