// The catalogue entry editor: its three occasions, the checks of Confirm,
// the default description, the main EXE question, the source replacement
// and the form dictionaries of the developer requests.
#include "editing/NSAppGenresMatrix.h"
#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextView.h"
#include "publishing/NSAppConfiguration.h"
#include "publishing/NSSourcesMatrix.h"
#include "library/NSAppData.h"
#include "model/NSWineskinPortData.h"
#include "server/NSMGDeveloperClient.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/TestStrings.h"
#include "tests/support/WidgetLayout.h"
#include "server/NSMarrowgateClient.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

QImage icon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return image;
}

NSWineskinPortData portWithMainExe(const char *name)
{
    NSWineskinPortData data;
    data.setExes({QVariantMap{{qs("name"), qs("Setup")}, {qs("main"), 0}},
                  QVariantMap{{qs("name"), qs(name)}, {qs("main"), 1}, {qs("path"), qs("C:/Game/game.exe")}},
                  QVariantMap{{qs("name"), qs("Editor")}, {qs("main"), 0}}});
    data.setSource(qs("Steam"));
    data.setSourceLink(qs("https://example.org/store/game"));
    data.setDependencyID(0);
    return data;
}

std::shared_ptr<NSAppData> entry(const QVariantList &sources)
{
    auto appData = std::make_shared<NSAppData>();
    appData->setAppID(4321);
    appData->setAppName(qs("Catalogued Game"));
    appData->setAppIcon(icon());
    appData->setAppDependencyID(12);
    appData->setCountry(qs("DE"));
    appData->setSourcesList(sources);
    appData->setTrailer(qs("https://example.org/trailer"));
    appData->setGenresList(QStringList{qs("Puzzle")});
    return appData;
}

QVariantMap source(const char *name, const char *url)
{
    return {{qs("name"), qs(name)}, {qs("url"), qs(url)}, {qs("troubleshooting"), 0}};
}

// Does `inWindow` once the window's modal run has begun.
void whenShown(NSAppConfiguration &window, std::function<void()> inWindow)
{
    QTimer::singleShot(0, &window, std::move(inWindow));
}

// The window's button that says what it does in its tool tip.
QAbstractButton *buttonNamed(QWidget &window, const QString &name)
{
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->toolTip() == name)
            return button;
    return nullptr;
}

// Selects characters [from, to) of the description.
void selectDescription(NSAppConfiguration &window, int from, int to)
{
    QTextCursor cursor = window.description->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    window.description->setTextCursor(cursor);
}

// The format of the character at the index of a text.
QTextCharFormat formatAt(const QTextDocument &text, int index)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&text));
    cursor.setPosition(index + 1);
    return cursor.charFormat();
}

} // namespace

TEST(AppConfiguration, TheDefaultDescriptionFollowsSourcesFreeAndNative)
{
    struct Case
    {
        QStringList sources;
        bool free, native;
        QStringList contains, lacks;
    };
    const QString purchase = qs("When you don't own the Windows game yet, then the WSI file will supply you the link to "
                                "the game page where you can purchase this Windows game. ");
    const QString gogNote = qs("- With the recent installers of GOG, the installation will end in a few errors. If they "
                               "occur, then just click them away. It won’t effect the game in any way.");
    const Case cases[] = {
        {{qs("GOG")}, false, false,
         {qs("This WSI file will create a Wrapper and install \"Game\" into that Wrapper. The GOG version is tested and "
             "DRM free. So this version is advised to use (not the Steam version). ") + purchase
              + qs("Click \"Download\" to create the game Wrapper. For questions and help check the Help/FAQ tab in the "
                   "Marrowgate.\n\nGame description:\n---\n\nRequirements:\n- The free Marrowgate app\n- A two Button "
                   "USB mouse with scroll-wheel (recommended)\n- The Windows version of the app from GOG\n\nNotes:\n")
              + gogNote},
         {}},
        {{qs("Steam"), qs("GOG")}, true, false,
         {qs("The Steam/GOG version is tested and is advised to use. Click"), gogNote,
          qs("the app from Steam/GOG\n\n")},
         {purchase}},
        {{qs("Steam")}, false, false, {qs("The Steam version is tested and is advised to use. "), qs("Notes:\n- None")},
         {gogNote}},
        {{qs("Gametop")}, true, true,
         {qs("On this page you find the native game \"Game\". This is no game port, but the DRM free native "
             "version of the game. There is no Marrowgate required to play the game and this page only directs to the "
             "native game page on Gametop, where you can download the game and play it!\n\n")},
         {qs("WSI file")}},
        {{qs("Mac App Store")}, false, true,
         {qs("This is no game port, but the native version of the game. "),
          qs("where you can purchase the game, download it, and play!")},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sources.join(qs(",")).toStdString() + (c.free ? " free" : "") + (c.native ? " native" : ""));
        const QString text = NSAppConfiguration::newDescriptionTextForAppNamed(qs("Game"), c.sources, c.free, c.native);
        for (const QString &piece : c.contains)
            EXPECT_TRUE(text.contains(piece)) << text.toStdString();
        for (const QString &piece : c.lacks)
            EXPECT_FALSE(text.contains(piece)) << text.toStdString();
    }
    const QString html = NSAppConfiguration::newDescriptionForAppNamed(qs("Game"), {qs("GOG")}, false, false);
    EXPECT_TRUE(html.contains(qs("Helvetica-Bold")));
    EXPECT_TRUE(html.contains(qs("12pt")));
}

TEST(AppConfiguration, ANewNativeAppSendsTheFirstUploadDictionaries)
{
    const auto developer = std::make_shared<NSMGDeveloperClient>();
    developer->setUsername(qs("dev"));
    developer->setPassword(qs("pässwörd"));
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    window.setDeveloperClient(developer);
    window.genresMatrix->setGenres({{qs("Action"), 3}, {qs("Puzzle"), 7}});
    bool called = false;
    whenShown(window, [&] {
        EXPECT_TRUE(window.isNative);
        EXPECT_EQ(window.sourceField->currentText(), qs("Other"));
        EXPECT_TRUE(window.sourceField->isEnabled());
        EXPECT_TRUE(window.sourceLinkField->isEnabled());
        const QString shown = window.description->toPlainText();
        EXPECT_TRUE(shown.contains(qs("native game \"<APP NAME HERE>\"")));
        EXPECT_TRUE(shown.contains(qs("native game page on <SOURCE NAME HERE>")));
        window.nameTextField->setText(qs("Native Game"));
        window.sourceField->setCurrentText(qs("Mac App Store"));
        window.sourceLinkField->setText(qs("not a link"));
        for (QAbstractButton *box : window.genresMatrix->checkBoxes())
            box->setChecked(true);
        window.confirm();
    });
    window.configurePortData(nullptr, [&](NSWineskinPortData *portData, const QImage &, const QVariantMap &app,
                                          const QVariantMap &sources, const QVariantMap &genres) {
        called = true;
        EXPECT_EQ(portData, nullptr);
        EXPECT_EQ(app.value(qs("ftp_user")), qs("dev"));
        EXPECT_EQ(app.value(qs("ftp_pass")), qs("pässwörd"));
        EXPECT_EQ(app.value(qs("game_name")), qs("Native Game"));
        EXPECT_EQ(app.value(qs("country")), qs("--"));
        EXPECT_EQ(app.value(qs("dependency")), qs("0"));
        EXPECT_EQ(app.value(qs("trailer")), qs("\"\""));
        EXPECT_EQ(app.value(qs("crossover")), qs("\"\""));
        EXPECT_EQ(app.value(qs("isnative")), qs("true"));
        EXPECT_EQ(app.value(qs("isfree")), qs("false"));
        EXPECT_EQ(app.value(qs("isvip")), qs("false"));
        EXPECT_FALSE(app.contains(qs("game_id")));
        EXPECT_TRUE(app.value(qs("description")).toString().startsWith(qs("<p>On this page you find the native game")));
        const QVariant records = QJsonDocument::fromJson(sources.value(qs("sources")).toString().toUtf8()).toVariant();
        EXPECT_EQ(records, QVariant(QVariantList{source("Mac App Store", "not a link")}));
        EXPECT_EQ(genres.value(qs("genres_list")), qs("3,7"));
        EXPECT_FALSE(genres.contains(qs("game_id")));
    });
    EXPECT_TRUE(called);
    EXPECT_FALSE(window.cancelled());
}

TEST(AppConfiguration, TheAppDictionaryCarriesEachFieldInItsSentForm)
{
    struct Case {
        const char *country, *dependency, *trailer, *crossover;
        bool free, native;
        const char *id;
        const char *sentCountry, *sentDependency, *sentTrailer, *sentCrossover, *sentFree, *sentNative;
    };
    const Case cases[] = {
        {"", "", "", "", false, false, nullptr, "--", "0", "\"\"", "\"\"", "false", "false"},
        {"BR", "42", "https://example.org/t", "https://example.org/c", true, true, "17", "BR", "42",
         "\"https://example.org/t\"", "\"https://example.org/c\"", "true", "true"},
        {"", "7", "", "https://example.org/c", true, false, "3", "--", "7", "\"\"", "\"https://example.org/c\"",
         "true", "false"},
    };
    const auto developer = std::make_shared<NSMGDeveloperClient>();
    developer->setUsername(qs("dev"));
    developer->setPassword(qs("secret"));
    for (const Case &c : cases) {
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        window.setDeveloperClient(developer);
        window.nameTextField->setText(qs("Some Game"));
        window.countryField->setText(qs(c.country));
        window.dependencyIDTextField->setText(qs(c.dependency));
        window.trailerLink->setText(qs(c.trailer));
        window.crossoverLink->setText(qs(c.crossover));
        window.freeToPlayCheckBox->setChecked(c.free);
        window.isNative = c.native;
        const QVariantMap app = window.dictionaryWithAppDataForAppWithID(c.id ? qs(c.id) : QString());
        SCOPED_TRACE(c.dependency);
        EXPECT_EQ(app.value(qs("ftp_user")), qs("dev"));
        EXPECT_EQ(app.value(qs("ftp_pass")), qs("secret"));
        EXPECT_EQ(app.value(qs("game_name")), qs("Some Game"));
        EXPECT_EQ(app.value(qs("country")), qs(c.sentCountry));
        EXPECT_EQ(app.value(qs("dependency")), qs(c.sentDependency));
        EXPECT_EQ(app.value(qs("trailer")), qs(c.sentTrailer));
        EXPECT_EQ(app.value(qs("crossover")), qs(c.sentCrossover));
        EXPECT_EQ(app.value(qs("isfree")), qs(c.sentFree));
        EXPECT_EQ(app.value(qs("isnative")), qs(c.sentNative));
        EXPECT_EQ(app.contains(qs("game_id")), c.id != nullptr);
        if (c.id) {
            EXPECT_EQ(app.value(qs("game_id")), qs(c.id));
        }
    }
}

TEST(AppConfiguration, ConfirmRefusesShortNamesAndShortSourcesWhileTheSourceCanBeEdited)
{
    AlertRecorder alerts;
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = portWithMainExe("Game");
    int steps = 0;
    bool called = false;
    std::function<void()> step = [&] {
        ++steps;
        switch (steps) {
        case 1:
            window.nameTextField->setText(qs("Ga"));
            window.confirm();
            EXPECT_EQ(alerts.messages().value(0), qs("Invalid name! The app name should be longer."));
            EXPECT_TRUE(window.isVisible());
            window.nameTextField->setText(qs("Game"));
            window.sourceField->setCurrentText(qs("S"));
            window.confirm();
            EXPECT_EQ(alerts.messages().value(1), qs("Invalid source! The source name should be longer."));
            EXPECT_TRUE(window.isVisible());
            window.sourceField->setCurrentText(qs("GOG"));
            window.confirm();
            break;
        }
    };
    whenShown(window, step);
    window.configurePortData(&data, [&](NSWineskinPortData *portData, const QImage &, const QVariantMap &,
                                        const QVariantMap &, const QVariantMap &) {
        called = true;
        EXPECT_EQ(portData, &data);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(data.source(), qs("GOG"));

    // Editing details: the source controls are off, and a short source text
    // is no reason to refuse.
    alerts.clear();
    auto appData = entry({source("Steam", "https://example.org/s")});
    bool detailsCalled = false;
    whenShown(window, [&] {
        EXPECT_FALSE(window.sourceField->isEnabled());
        EXPECT_FALSE(window.sourceLinkField->isEnabled());
        EXPECT_EQ(window.dependencyIDTextField->text(), qs("12"));
        EXPECT_EQ(window.countryField->text(), qs("DE"));
        window.sourceField->setCurrentText(qs("S"));
        window.confirm();
    });
    window.configureAppData(appData, [&](const std::shared_ptr<NSAppData> &, const QImage &shownIcon,
                                         const QVariantMap &app, const QVariantMap &genres) {
        detailsCalled = true;
        EXPECT_FALSE(shownIcon.isNull());
        EXPECT_EQ(app.value(qs("game_id")), qs("4321"));
        EXPECT_EQ(app.value(qs("update_path")), qs("false"));
        EXPECT_EQ(app.value(qs("country")), qs("DE"));
        EXPECT_EQ(app.value(qs("dependency")), qs("12"));
        EXPECT_EQ(genres.value(qs("game_id")), qs("4321"));
    });
    EXPECT_TRUE(detailsCalled);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(AppConfiguration, ConfirmRefusesEachFieldThatIsNoneOfItsKindAndKeepsWhatWasTyped)
{
    struct Case
    {
        const char *what;
        QLineEdit *NSAppConfiguration::*field;
        const char *typed;
        const char *corrected;
        QString message;
    };
    const Case cases[] = {
        {"dependency", &NSAppConfiguration::dependencyIDTextField, "zz", "42",
         NSAppConfiguration::invalidDependencyIDMessage()},
        {"negative dependency", &NSAppConfiguration::dependencyIDTextField, "-3", "",
         NSAppConfiguration::invalidDependencyIDMessage()},
        {"country", &NSAppConfiguration::countryField, "Italy123", "IT", NSAppConfiguration::invalidCountryMessage()},
        {"trailer", &NSAppConfiguration::trailerLink, "xyz", "https://www.youtube.com/watch?v=abc",
         NSAppConfiguration::invalidTrailerMessage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AlertRecorder alerts;
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        NSWineskinPortData data = portWithMainExe("Game");
        bool called = false;
        QVariantMap sent;
        whenShown(window, [&] {
            QLineEdit *field = window.*c.field;
            field->setText(qs(c.typed));
            QTest::mouseClick(window.confirmButton, Qt::LeftButton);
            EXPECT_EQ(alerts.messages(), QStringList{c.message});
            EXPECT_EQ(alerts.requests.value(0).alertType, 2);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(field->text(), qs(c.typed));
            EXPECT_FALSE(called);
            field->setText(qs(c.corrected));
            QTest::mouseClick(window.confirmButton, Qt::LeftButton);
        });
        window.configurePortData(&data, [&](NSWineskinPortData *, const QImage &, const QVariantMap &app,
                                            const QVariantMap &, const QVariantMap &) {
            called = true;
            sent = app;
        });
        EXPECT_TRUE(called);
        EXPECT_EQ(alerts.requests.size(), 1);
    }

    // What the catalogue already holds passes as it is.
    AlertRecorder alerts;
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    auto appData = entry({source("Steam", "https://example.org/s")});
    appData->setCountry(qs("--"));
    appData->setAppDependencyID(0);
    bool called = false;
    whenShown(window, [&] { QTest::mouseClick(window.confirmButton, Qt::LeftButton); });
    window.configureAppData(appData, [&](auto...) { called = true; });
    EXPECT_TRUE(called);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(AppConfiguration, APortsSourceIsRefusedAsAFileNameBeforeTheWindowCloses)
{
    AlertRecorder alerts;
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = portWithMainExe("Game");
    bool called = false;
    whenShown(window, [&] {
        window.nameTextField->setText(qs("GAME"));
        window.sourceField->setCurrentText(qs("CD/DVD"));
        QTest::mouseClick(window.confirmButton, Qt::LeftButton);
        EXPECT_EQ(alerts.messages(), QStringList{NSWineskinPortData::unpublishableSourceNameMessage(qs("CD/DVD"))});
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.sourceField->currentText(), qs("CD/DVD"));
        EXPECT_EQ(window.nameTextField->text(), qs("GAME"));
        window.sourceField->setCurrentText(qs("CD"));
        QTest::mouseClick(window.confirmButton, Qt::LeftButton);
    });
    window.configurePortData(&data, [&](auto...) { called = true; });
    EXPECT_TRUE(called);
    EXPECT_EQ(data.source(), qs("CD"));
    EXPECT_EQ(alerts.requests.size(), 1);

    // A native app publishes no file of its source.
    alerts.clear();
    bool nativeCalled = false;
    whenShown(window, [&] {
        window.nameTextField->setText(qs("Native Game"));
        window.sourceField->setCurrentText(qs("CD/DVD"));
        QTest::mouseClick(window.confirmButton, Qt::LeftButton);
    });
    window.configurePortData(nullptr, [&](auto...) { nativeCalled = true; });
    EXPECT_TRUE(nativeCalled);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

TEST(AppConfiguration, TheStoredDescriptionIsThePlainHtmlOfTheCatalogue)
{
    struct Case
    {
        const char *shown;
        const char *stored;
    };
    const Case cases[] = {
        {"<p>A <b>space</b> game.</p>", "<p>A <b>space</b> game.</p>"},
        {"<p>One</p><p>Two &amp; <i>three</i> &lt;four&gt;</p>", "<p>One</p><p>Two &amp; <i>three</i> &lt;four&gt;</p>"},
        {"<p><u>Under</u> <a href=\"https://example.org/?a=1&amp;b=2\">link</a></p>",
         "<p><u>Under</u> <a href=\"https://example.org/?a=1&amp;b=2\">link</a></p>"},
        {"<p>Line<br>break</p>", "<p>Line<br>break</p>"},
        {"<p style=\"color:#ff0000; font-family:Helvetica; font-size:30pt\"><span style=\"font-weight:700\">Bold</span> "
         "red</p>",
         "<p><b>Bold</b> red</p>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        window.description->setHtml(qs(c.shown));
        EXPECT_EQ(window.descriptionWithAdjustedColorFontAndSize().toStdString(), c.stored);
    }
    // The default text, pieces in bold and empty lines, keeps nothing of the
    // editor's own document.
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    window.description->setHtml(NSAppConfiguration::newDescriptionForAppNamed(qs("Game"), {qs("GOG")}, false, false));
    const QString stored = window.descriptionWithAdjustedColorFontAndSize();
    for (const char *editorsOwn : {"<!DOCTYPE", "qrichtext", "-qt-", "color:", "style=", "<html", "<body", "<span"}) {
        EXPECT_FALSE(stored.contains(qs(editorsOwn))) << editorsOwn << " in " << stored.toStdString();
    }
    EXPECT_TRUE(stored.startsWith(qs("<p>This WSI file will create a Wrapper"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(qs("<p><b>Game description:</b></p>"))) << stored.toStdString();
    QTextDocument read;
    read.setHtml(stored);
    EXPECT_EQ(read.toPlainText().simplified(), window.description->toPlainText().simplified());
}

TEST(AppConfiguration, CancelWritesNothingAndCallsNothing)
{
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = portWithMainExe("Game");
    whenShown(window, [&] {
        window.sourceField->setCurrentText(qs("Changed"));
        window.cancel();
    });
    bool called = false;
    window.configurePortData(&data, [&](auto...) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(window.cancelled());
    EXPECT_EQ(data.source(), qs("Steam"));
    const NSAppConfiguration other(std::make_shared<NSMarrowgateClient>());
    EXPECT_FALSE(other.cancelled()) << "one window's cancel is not another's";
}

TEST(AppConfiguration, TheMainExeIsRenamedOnlyForAnotherNameAndOnlyOnYes)
{
    struct Case
    {
        const char *typed;
        bool asks;
        bool yes;
    };
    const Case cases[] = {
        {"the game", false, false},  // only letter case differs
        {"...The Game!", false, false}, // only marks at the ends differ
        {"The Game 2", true, false},
        {"The Game 2", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        AlertRecorder alerts;
        alerts.answerWith([&](const QRXAlertRequest &) { return QRXAlertAnswer{c.yes ? ModalResponseFirstButton : ModalResponseSecondButton}; });
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        NSWineskinPortData data = portWithMainExe("The Game");
        const QVariantList before = data.exes();
        window.nameTextField->setText(qs(c.typed));
        EXPECT_TRUE(window.isNewAppInfoValidForPortData(&data));
        ASSERT_EQ(alerts.requests.size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_EQ(alerts.requests[0].message,
                      qs("Your port main EXE name is \"The Game\" while your app name is \"%1\". Should the port main "
                         "EXE name be replaced with the app name?")
                          .arg(qs(c.typed)));
        }
        if (c.yes) {
            ASSERT_EQ(data.exes().size(), 3);
            EXPECT_EQ(data.exes()[2].toMap().value(qs("name")), qs(c.typed));
            EXPECT_EQ(data.exes()[2].toMap().value(qs("path")), qs("C:/Game/game.exe"));
            EXPECT_EQ(data.exes()[1].toMap().value(qs("name")), qs("Editor"));
            EXPECT_EQ(data.mainExeName(), qs(c.typed));
        } else {
            EXPECT_EQ(data.exes(), before);
        }
    }
}

TEST(AppConfiguration, AddingASourceOfAKnownNameAsksAndTheNewRecordEndsTheList)
{
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        AlertRecorder alerts;
        alerts.answerWith([&](const QRXAlertRequest &) { return QRXAlertAnswer{yes ? ModalResponseFirstButton : ModalResponseSecondButton}; });
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        auto appData = entry({source("GOG", "https://example.org/g"), source("Steam", "https://example.org/old"),
                              source("Origin", "https://example.org/o")});
        NSWineskinPortData port = portWithMainExe("Game");
        port.setSourceLink(qs("https://example.org/new"));
        bool called = false;
        whenShown(window, [&] {
            EXPECT_FALSE(window.sourceField->isEnabled()); // a port brings its own source
            window.nameTextField->setText(qs("Renamed Game"));
            window.confirm();
        });
        window.configureAppData(appData, &port, [&](const std::shared_ptr<NSAppData> &, const QImage &,
                                                    const QVariantMap &app, const QVariantMap &sources,
                                                    const QVariantMap &) {
            called = true;
            EXPECT_EQ(app.value(qs("game_id")), qs("4321"));
            EXPECT_FALSE(app.contains(qs("update_path")));
            EXPECT_EQ(sources.value(qs("game_id")), qs("4321"));
            const QVariant records =
                QJsonDocument::fromJson(sources.value(qs("sources")).toString().toUtf8()).toVariant();
            EXPECT_EQ(records, QVariant(appData->sourcesList()));
        });
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].message, qs("There is already a source called Steam in that port. Do you want to "
                                                 "remove the other source to add that one?"));
        EXPECT_EQ(called, yes);
        EXPECT_EQ(appData->appName(), qs("Renamed Game")); // written before the question either way
        if (yes) {
            EXPECT_EQ(appData->sourcesList(),
                      (QVariantList{source("GOG", "https://example.org/g"), source("Origin", "https://example.org/o"),
                                    source("Steam", "https://example.org/new")}));
        } else {
            EXPECT_EQ(appData->sourcesList().size(), 3);
        }
    }
}

TEST(AppConfiguration, AnExistingDescriptionIsShownUnchanged)
{
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    NSWineskinPortData data = portWithMainExe("Game");
    data.setPortDescription(qs("x"));
    EXPECT_EQ(window.descriptionWithPortData(&data), qs("x"));
    data.setPortDescription(QString());
    QTextDocument shown;
    shown.setHtml(window.descriptionWithPortData(&data));
    EXPECT_TRUE(shown.toPlainText().contains(qs("install \"Game\" into")));
    data.setExes({});
    data.setSource(QString());
    const QString placeholders = window.descriptionWithPortData(&data);
    EXPECT_TRUE(placeholders.contains(qs("&lt;APP NAME HERE&gt;")));
    EXPECT_TRUE(placeholders.contains(qs("&lt;SOURCE NAME HERE&gt;")));

    auto appData = entry({});
    appData->setAppDescription(qs("y"));
    EXPECT_EQ(window.descriptionWithAppData(appData.get()), qs("y"));
    appData->setAppDescription(QString());
    EXPECT_TRUE(window.descriptionWithAppData(appData.get()).contains(qs("&lt;SOURCE NAME HERE&gt;")));
}

TEST(AppConfiguration, TheGenreAndSourceMatrices)
{
    NSAppGenresMatrix genres(std::make_shared<NSMarrowgateClient>());
    genres.setGenres({{qs("Action"), 3}, {qs("Puzzle"), 7}});
    genres.setSelectedCheckBoxesWithItemsArray({qs("Puzzle"), qs("Action")});
    EXPECT_EQ(genres.selectedCheckBoxesGenresIndexes(), (QVariantList{3, 7}));

    NSSourcesMatrix sources;
    sources.setSourcesList({qs("Steam"), qs("GOG")});
    sources.reloadButtonsMatrix();
    QStringList titles;
    for (QAbstractButton *box : sources.checkBoxes())
        titles << box->text();
    EXPECT_EQ(titles, (QStringList{qs("GOG"), qs("Steam")}));
}

TEST(AppConfiguration, TheStyleButtonsStyleTheSelectionInTheStoredDescription)
{
    struct Case
    {
        const char *button;
        std::function<bool(const QTextCharFormat &)> has;
    };
    const Case cases[] = {
        {"Bold", [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::Bold; }},
        {"Italic", [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {"Underline", [](const QTextCharFormat &f) { return f.fontUnderline(); }},
        {"Link", [](const QTextCharFormat &f) { return f.anchorHref() == qs("https://example.org/game"); }},
    };
    AlertRecorder alerts;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        window.show();
        window.description->setPlainText(qs("Play https://example.org/game today"));
        QAbstractButton *button = buttonNamed(window, qs(c.button));
        ASSERT_NE(button, nullptr);
        selectDescription(window, 5, 29);
        QTest::mouseClick(button, Qt::LeftButton);

        QTextDocument stored;
        stored.setHtml(window.descriptionWithAdjustedColorFontAndSize());
        EXPECT_EQ(stored.toPlainText(), qs("Play https://example.org/game today"));
        EXPECT_TRUE(c.has(formatAt(stored, 5)));
        EXPECT_TRUE(c.has(formatAt(stored, 28)));
        EXPECT_FALSE(c.has(formatAt(stored, 4)));
        EXPECT_FALSE(c.has(formatAt(stored, 29)));
        EXPECT_EQ(window.description->textCursor().selectionStart(), 5) << "the range stays selected";
        EXPECT_EQ(window.description->textCursor().selectionEnd(), 29);
        window.hide();
    }
    EXPECT_TRUE(alerts.requests.isEmpty()) << "an address is linked to itself without asking";
}

TEST(AppConfiguration, TheKeySymbolButtonsInsertAtTheCursor)
{
    struct Case
    {
        const char *button;
        const char *symbol;
    };
    const Case cases[] = {
        {"Insert the Control symbol", "\u2303"},
        {"Insert the Option symbol", "\u2325"},
        {"Insert the Command symbol", "\u2318"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
        window.show();
        window.description->setPlainText(qs("Press Q"));
        QAbstractButton *button = buttonNamed(window, qs(c.button));
        ASSERT_NE(button, nullptr);
        selectDescription(window, 6, 6);
        QTest::mouseClick(button, Qt::LeftButton);
        QTextDocument stored;
        stored.setHtml(window.descriptionWithAdjustedColorFontAndSize());
        EXPECT_EQ(stored.toPlainText(), qs("Press ") + qs(c.symbol) + qs("Q"));
        EXPECT_EQ(window.description->textCursor().position(), 7) << "typing goes on after the symbol";

        // A selection is replaced.
        selectDescription(window, 0, 5);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(window.description->toPlainText(), qs(c.symbol) + qs(" ") + qs(c.symbol) + qs("Q"));
        window.hide();
    }
}

TEST(AppConfiguration, Screenshot)
{
    NSAppConfiguration window(std::make_shared<NSMarrowgateClient>());
    window.genresMatrix->setGenres({{qs("Action"), 1}, {qs("Adventure"), 2}, {qs("Puzzle"), 7}, {qs("RPG"), 8}});
    NSWineskinPortData data = portWithMainExe("The Game");
    data.setPortGenres({qs("Puzzle")});
    whenShown(window, [&] {
        // The entry's fields, its genres and its two buttons.
        EXPECT_TRUE(shownWholeAndApart(window,
                                       {window.nameTextField, window.iconImageView, window.dependencyIDTextField,
                                        window.countryField, window.sourceField, window.sourceLinkField,
                                        window.freeToPlayCheckBox, window.vipCheckBox, window.trailerLink,
                                        window.crossoverLink, window.description, window.genresMatrix,
                                        window.confirmButton, window.cancelButton},
                                       "catalogue-entry-editor"));
        saveWizardScreenshot(window, qs("catalogue-entry-editor"));
        window.cancel();
    });
    window.configurePortData(&data, {});
}
