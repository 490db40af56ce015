// The developer uploader: the three catalogue requests and their order, the
// catalogue id taken from the registration's reply, the files put on the FTP
// server and an upload stopped at its first failure; the icon file; the
// refusal of unsafe source names and of credentials over plain http; the
// seven developer actions with their questions answered; and the port page's
// developer commands, chosen from its menu, against what the entry's FTP
// folder holds afterwards.
#include "editing/NSDropIconView.h"
#include "editing/NSFunctionalTextView.h"
#include "editing/NSWSIConfiguration.h"
#include "platform/RegisteredHooks.h"
#include "publishing/NSAppConfiguration.h"
#include "publishing/NSSourcesMatrix.h"
#include "publishing/WrapperUploader.h"
#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "library/NSGameMenu.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "platform/PropertyList.h"
#include "platform/QRXFilePanel.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMGDeveloperClient.h"

#include "installation/tests/WizardScreenshots.h"
#include "server/tests/AnalyticsEndpoint.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/FtpFixtureServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestStrings.h"
#include "server/NSMarrowgateClient.h"
#include "tests/support/NewCatalogueClient.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <ostream>
#include <thread>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString kDeveloper = qs("dev");
const QString kPassword = qs("pässwörd €1");

// Pumps the main loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()> &condition, int milliseconds = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs blocking work off the main thread while the main loop answers its alerts.
bool runOffMainThread(const std::function<void()> &work)
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool finished = waitUntil([&] { return done.load(); }, 60000);
    worker.join();
    return finished;
}

QImage squareIcon(int width, int height, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

NSWineskinPortData portOfSource(const QString &source)
{
    NSWineskinPortData data;
    data.setCreator(kDeveloper);
    data.setCreatorMail(kDeveloper + qs("@example.org"));
    data.setEngine(NSWineskinEngine::wineskinEngineWithString(qs("WS9Wine2.2TheSims")));
    data.setSource(source);
    data.setSourceLink(qs("https://example.org/") + source);
    data.setOverrides({qs("[Software\\\\Wine\\\\Direct3D]\n\"VideoMemorySize\"=\"512\"")});
    return data;
}

QVariantMap sourceRecord(const char *name, const char *url, const QVariant &troubleshooting = 0)
{
    return {{qs("name"), qs(name)}, {qs("url"), qs(url)}, {qs("troubleshooting"), troubleshooting}};
}

std::shared_ptr<NSAppData> catalogueEntry(const QVariantList &sources)
{
    auto appData = std::make_shared<NSAppData>();
    appData->setAppID(4711);
    appData->setAppName(qs("Catalogued Game"));
    appData->setAppIcon(squareIcon(64, 64));
    appData->setAppDependencyID(12);
    appData->setCountry(qs("DE"));
    appData->setSourcesList(sources);
    appData->setGenresList(QStringList{qs("Puzzle")});
    return appData;
}

QVariantList decodedSources(const FixtureHttpServer::Request &request)
{
    return QJsonDocument::fromJson(FixtureHttpServer::formFields(request.body).value(qs("sources")).toUtf8())
        .toVariant()
        .toList();
}

// Does `step` each time the window shows, inside its modal run.
class WhenShown : public QObject
{
public:
    WhenShown(QWidget *window, std::function<void()> step)
        : m_window(window), m_step(std::move(step))
    {
        window->installEventFilter(this);
    }
    ~WhenShown() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            ++showings;
            QTimer::singleShot(0, this, [this] { m_step(); });
        }
        return false;
    }

    int showings = 0;

private:
    QPointer<QWidget> m_window;
    std::function<void()> m_step;
};

class WrapperUploaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(http.start());
        // The service answers what it doesn't read with a plain 200.
        for (const char *path : {"/api/addApplication1.0.php", "/api/setAppGenres1.0.php", "/api/setAppSources1.0.php"})
            http.setReply(path, FixtureHttpServer::Reply::text("1"));
        UserDefaults::setObject(http.baseUrl() + qs("/"), ServiceSettings::kCatalogueServerURL);
        // Without the FTP server of a test, every FTP step is refused at once.
        UserDefaults::setObject(qs("127.0.0.1:9"), ServiceSettings::kCatalogueFTPHost);
        developer().setUsername(kDeveloper);
        developer().setPassword(kPassword);
    }

    NSMGDeveloperClient &developer() const { return *m_developer; }

    // The developer form of the registration of a new port.
    static QVariantMap newPortForm(const char *name = "New Game", const char *vip = "false")
    {
        return {{qs("ftp_user"), kDeveloper}, {qs("ftp_pass"), kPassword},   {qs("game_name"), qs(name)},
                {qs("country"), qs("--")},    {qs("isfree"), qs("false")},   {qs("description"), qs("<p>x</p>")},
                {qs("trailer"), qs("\"\"")},  {qs("dependency"), qs("0")},   {qs("isnative"), qs("false")},
                {qs("crossover"), qs("\"\"")}, {qs("isvip"), qs(vip)}};
    }
    static QVariantMap credentialsForm()
    {
        return {{qs("ftp_user"), kDeveloper}, {qs("ftp_pass"), kPassword}};
    }

    // The developer requests sent, in order (the editor's genre list aside).
    QList<QByteArray> requestedPaths() const
    {
        QList<QByteArray> paths;
        for (const FixtureHttpServer::Request &request : http.requests()) {
            if (request.path == "/api/addApplication1.0.php" || request.path == "/api/setAppGenres1.0.php"
                || request.path == "/api/setAppSources1.0.php")
                paths << request.path;
        }
        return paths;
    }

    // A real FTP server for the developer's account.
    void useFtpServer(FtpFixtureServer &server)
    {
        QString error;
        ASSERT_TRUE(server.start(kDeveloper + qs("@127.0.0.1"), kPassword, &error)) << error.toStdString();
        UserDefaults::setObject(server.host(), ServiceSettings::kCatalogueFTPHost);
        developer().setTrustedCertificatesFile(server.certificatePath());
        ASSERT_TRUE(developer().loginWithUsername(kDeveloper, kPassword));
    }

    FixtureHttpServer http;
    const std::shared_ptr<NSMGDeveloperClient> m_developer = std::make_shared<NSMGDeveloperClient>();
    WrapperUploader uploader{std::make_shared<NSMarrowgateClient>(), m_developer};
};

const QByteArray kAdd = "/api/addApplication1.0.php";
const QByteArray kGenres = "/api/setAppGenres1.0.php";
const QByteArray kSources = "/api/setAppSources1.0.php";

} // namespace

TEST(WrapperUploaderNames, OnlyOnePlainNameBecomesAFileName)
{
    struct Case
    {
        const char *name;
        bool safe;
    };
    const Case cases[] = {
        {"Steam", true},         {"Battle.net", true},  {"Mac App Store", true}, {"my_source-2", true},
        {"Spiele Größe", true},  {"", false},           {".hidden", false},      {"..", false},
        {"../escape", false},    {"a/b", false},        {"a\\b", false},         {"line\nbreak", false},
        {"semi;colon", false},   {"star*", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WrapperUploader::isSafeSourceName(qs(c.name)), c.safe);
    }
}

TEST(WrapperUploaderIcon, TheIconFileIsA128PixelSquareWhateverItsShapeAndScale)
{
    QTemporaryDir folder;
    struct Case
    {
        const char *what;
        QImage image;
    };
    QImage doubleDensity = squareIcon(512, 512);
    doubleDensity.setDevicePixelRatio(2.0);
    const Case cases[] = {
        {"square", squareIcon(256, 256)},
        {"small", squareIcon(16, 16)},
        {"wide", squareIcon(200, 100, Qt::red)},
        {"double density", doubleDensity},
        {"none", QImage()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(qs(c.what) + qs(".png"));
        ASSERT_TRUE(WrapperUploader::saveAppIcon(c.image, path));
        QImage written(path, "PNG");
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(written.size(), QSize(128, 128));
    }
    // A wide picture sits centred in the square, with clear bands above and below.
    const QImage wide(folder.filePath(qs("wide.png")), "PNG");
    EXPECT_EQ(qAlpha(wide.pixel(64, 2)), 0);
    EXPECT_EQ(QColor(wide.pixel(64, 64)), QColor(Qt::red));
    EXPECT_FALSE(WrapperUploader::saveAppIcon(squareIcon(8, 8), folder.filePath(qs("no/such/folder/Icon.png"))));
}

TEST(WrapperUploaderForms, TurningAnEntryNativeBuildsTheSwitchForm)
{
    const auto developer = std::make_shared<NSMGDeveloperClient>();
    developer->setUsername(kDeveloper);
    developer->setPassword(kPassword);
    const WrapperUploader uploader(std::make_shared<NSMarrowgateClient>(), developer);
    NSAppData entry;
    entry.setAppID(99);
    entry.setAppName(qs("Game"));
    entry.setAppDependencyID(-3);
    entry.setIsFree(true);
    entry.setAppDescription(qs("<p>Text</p>"));
    const QVariantMap form = uploader.appDataForApplication(entry, true);
    EXPECT_EQ(form.value(qs("game_id")).toString(), qs("99"));
    EXPECT_EQ(form.value(qs("ftp_user")).toString(), kDeveloper);
    EXPECT_EQ(form.value(qs("ftp_pass")).toString(), kPassword);
    EXPECT_EQ(form.value(qs("country")).toString(), qs("--"));
    EXPECT_EQ(form.value(qs("isfree")).toString(), qs("true"));
    EXPECT_EQ(form.value(qs("trailer")).toString(), qs("\"\""));
    EXPECT_EQ(form.value(qs("crossover")).toString(), qs("\"\""));
    EXPECT_EQ(form.value(qs("dependency")).toString(), qs("-3"));
    EXPECT_EQ(form.value(qs("isnative")).toString(), qs("true"));
    EXPECT_TRUE(form.value(qs("description")).toString().contains(qs("Text")));
    EXPECT_FALSE(form.contains(qs("isvip")));
    EXPECT_FALSE(form.contains(qs("update_path")));
    EXPECT_EQ(form.size(), 11);
}

// Everything the program logs while it lives, from any thread.
class LogRecorder
{
public:
    LogRecorder() { s_previous = qInstallMessageHandler(&LogRecorder::record); }
    ~LogRecorder() { qInstallMessageHandler(s_previous); }
    static QString text()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        return s_text;
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_text += message + QLatin1Char('\n');
    }
    static inline std::mutex s_mutex;
    static inline QString s_text;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(WrapperUploaderTest, TheRequestsGoInOrderAndTheFirstFailingFileStopsTheUpload)
{
    // No FTP server: every file upload is refused, the first one ends it.
    http.setReply(kAdd, FixtureHttpServer::Reply::text("4711\nregistered"));
    AlertRecorder alerts;
    LogRecorder log;
    bool uploaded = true;
    ASSERT_TRUE(runOffMainThread([&] {
        uploaded = uploader.uploadPortDatas({portOfSource(qs("GOG")), portOfSource(qs("Steam"))}, squareIcon(64, 64),
                                            newPortForm(), credentialsForm(), credentialsForm());
    }));
    EXPECT_FALSE(uploaded);
    EXPECT_FALSE(LogRecorder::text().contains(kPassword));
    EXPECT_EQ(requestedPaths(), (QList<QByteArray>{kAdd, kGenres, kSources}));
    const auto add = FixtureHttpServer::formFields(http.requestsTo(kAdd).value(0).body);
    EXPECT_EQ(add.value(qs("ftp_pass")), kPassword);
    EXPECT_EQ(add.value(qs("game_name")), qs("New Game"));
    EXPECT_FALSE(add.contains(qs("game_id")));
    // The new id goes into the two later forms.
    EXPECT_EQ(FixtureHttpServer::formFields(http.requestsTo(kGenres).value(0).body).value(qs("game_id")), qs("4711"));
    EXPECT_EQ(FixtureHttpServer::formFields(http.requestsTo(kSources).value(0).body).value(qs("game_id")), qs("4711"));
    EXPECT_EQ(alerts.messages(),
              QStringList{qs("Error while uploading GOG.wsi2 to the \"4711\" server folder.")});
}

TEST_F(WrapperUploaderTest, AFailedUploadIsToldToTheAnalyticsItWasHanded)
{
    http.setReply(kAdd, FixtureHttpServer::Reply::text("4711\nregistered"));
    FixtureHttpServer collector;
    ASSERT_TRUE(collector.start());
    const AnalyticsEndpoint analytics(collector);
    uploader.setAnalytics(analytics.analytics());
    AlertRecorder alerts;
    ASSERT_TRUE(runOffMainThread([&] {
        uploader.uploadPortDatas({portOfSource(qs("GOG"))}, squareIcon(64, 64), newPortForm(), credentialsForm(),
                                 credentialsForm());
    }));
    ASSERT_TRUE(processEventsUntil([&] { return analytics.actions().contains(WrapperUploader::kUploadAction); }));
    const auto hits = analytics.hits();
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].value(qs("el")), qs("Error while uploading GOG.wsi2 to the \"4711\" server folder."));
}

TEST_F(WrapperUploaderTest, ARegistrationWithoutACatalogueIdEndsBeforeAnythingElseIsSent)
{
    struct Case
    {
        const char *what;
        FixtureHttpServer::Reply reply;
        const char *id; // null: no id
    };
    const Case cases[] = {
        {"empty reply", FixtureHttpServer::Reply::text(""), nullptr},
        {"server error", FixtureHttpServer::Reply::text("12\n", 500), nullptr},
        {"words", FixtureHttpServer::Reply::text("Error: bad password\n"), nullptr},
        {"a path", FixtureHttpServer::Reply::text("../12\n"), nullptr},
        {"number and more lines", FixtureHttpServer::Reply::text("  815\r\nsecond line\n"), "815"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        http.clearRequests();
        http.setReply(kAdd, c.reply);
        developer().setPassword(kPassword);
        AlertRecorder alerts;
        ASSERT_TRUE(runOffMainThread([&] {
            uploader.uploadPortDatas({}, squareIcon(32, 32), newPortForm(), credentialsForm(), credentialsForm());
        }));
        if (!c.id) {
            EXPECT_EQ(requestedPaths(), QList<QByteArray>{kAdd});
            EXPECT_EQ(alerts.messages(),
                      QStringList{qs("Your port couldn't be added to the database! Contact the programmer immediately!")});
            EXPECT_EQ(alerts.requests.value(0).alertType, AlertTypeError);
        } else {
            EXPECT_EQ(requestedPaths(), (QList<QByteArray>{kAdd, kGenres, kSources}));
            EXPECT_EQ(FixtureHttpServer::formFields(http.requestsTo(kGenres).value(0).body).value(qs("game_id")),
                      qs(c.id));
            EXPECT_EQ(alerts.messages(), QStringList{qs("Error while uploading Icon.png to the \"%1\" server folder.").arg(qs(c.id))});
        }
    }
}

TEST_F(WrapperUploaderTest, UnsafeSourceNamesAndPlainHttpSendNothing)
{
    {
        AlertRecorder alerts;
        bool uploaded = true;
        ASSERT_TRUE(runOffMainThread([&] {
            uploaded = uploader.uploadPortDatas({portOfSource(qs("GOG")), portOfSource(qs("../../etc/cron.d/x"))},
                                                squareIcon(32, 32), newPortForm(), credentialsForm(), credentialsForm());
        }));
        EXPECT_FALSE(uploaded);
        EXPECT_TRUE(http.requests().isEmpty());
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_TRUE(alerts.messages().value(0).contains(qs("\"../../etc/cron.d/x\" can't be used as a file name")));
    }
    {
        // The password never travels in clear beyond this machine.
        UserDefaults::setObject(qs("http://catalogue.example.org/"), ServiceSettings::kCatalogueServerURL);
        AlertRecorder alerts;
        bool uploaded = true;
        ASSERT_TRUE(runOffMainThread([&] {
            uploaded = uploader.uploadPortDatas({}, squareIcon(32, 32), newPortForm(), credentialsForm(),
                                                credentialsForm());
        }));
        EXPECT_FALSE(uploaded);
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_TRUE(alerts.messages().value(0).contains(qs("isn't a secure (https) address")));
        EXPECT_FALSE(alerts.messages().value(0).contains(kPassword));
    }
}

TEST_F(WrapperUploaderTest, ActionsOnAnEntryWithoutSourcesStopAtOnce)
{
    const auto entry = catalogueEntry({});
    using Action = void (WrapperUploader::*)(const std::shared_ptr<NSAppData> &, const PortPageDeveloperActions::Completion &);
    const Action actions[] = {&WrapperUploader::editPortFromApplication, &WrapperUploader::editSourceLinkFromApplication,
                              &WrapperUploader::removeSourceFromApplication};
    for (Action action : actions) {
        AlertRecorder alerts;
        bool completed = false;
        (uploader.*action)(entry, [&] { completed = true; });
        EXPECT_EQ(alerts.messages(), QStringList{qs("Port has no sources.")});
        EXPECT_EQ(alerts.requests.value(0).alertType, AlertTypeError);
        QCoreApplication::processEvents();
        EXPECT_FALSE(completed);
    }
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(WrapperUploaderTest, RemovingASourceSendsTheWholeListWithoutIt)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    ASSERT_TRUE(QDir().mkpath(ftp.rootPath() + qs("/4711")));
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1"),
                                       sourceRecord("GOG", "https://g.example/1", true),
                                       sourceRecord("Origin", "https://o.example/1")});
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        if (request.kind == QRXAlertRequest::Options)
            return QRXAlertAnswer(ModalResponseFirstButton, qs("GOG"));
        return QRXAlertAnswer(ModalResponseFirstButton); // Yes
    });
    bool completed = false;
    uploader.removeSourceFromApplication(entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
    ASSERT_EQ(alerts.requests.size(), 3);
    EXPECT_EQ(alerts.requests[0].message, qs("Press the source that you want to remove."));
    EXPECT_EQ(alerts.requests[1].message,
              qs("Are you sure that you want to remove the \"GOG\" source of that port? That action can't be undone!"));
    EXPECT_EQ(alerts.requests[1].alertType, AlertTypeWarning);
    EXPECT_FALSE(alerts.requests[1].highlighting);
    EXPECT_EQ(alerts.requests[2].message, qs("GOG source was removed from the server successfully!"));
    ASSERT_EQ(http.requestsTo(kSources).size(), 1);
    const auto fields = FixtureHttpServer::formFields(http.requestsTo(kSources)[0].body);
    EXPECT_EQ(fields.value(qs("game_id")), qs("4711"));
    EXPECT_EQ(fields.value(qs("ftp_user")), kDeveloper);
    const QVariantList sent = decodedSources(http.requestsTo(kSources)[0]);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toMap().value(qs("name")).toString(), qs("Steam"));
    EXPECT_EQ(sent[1].toMap().value(qs("name")).toString(), qs("Origin"));

    // Declining the question sends nothing.
    http.clearRequests();
    alerts.clear();
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer(request.kind == QRXAlertRequest::Options ? ModalResponseFirstButton
                                                                       : ModalResponseSecondButton,
                              request.kind == QRXAlertRequest::Options ? qs("Steam") : QString());
    });
    completed = false;
    uploader.removeSourceFromApplication(entry, [&] { completed = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.requests.size(), 2);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(WrapperUploaderTest, ChangingALinkCleansItAndSendsEverySource)
{
    // One source: the chooser answers it without asking.
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1", true)});
    struct Case
    {
        const char *typed;
        bool cancelled;
        QStringList messages;
    };
    const Case cases[] = {
        {"", true, {qs("Inform the new URL for the \"Steam\" source.")}},
        {"not a link", false, {qs("Inform the new URL for the \"Steam\" source."), qs("Invalid URL provided!")}},
        {"https://store.example/new\n", false,
         {qs("Inform the new URL for the \"Steam\" source."), qs("Steam link was updated successfully!")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        http.clearRequests();
        AlertRecorder alerts;
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input) {
                EXPECT_EQ(request.title, qs("Set source URL"));
                EXPECT_EQ(request.defaultValue, qs("https://s.example/1"));
                return QRXAlertAnswer(ModalResponseFirstButton, qs(c.typed), c.cancelled);
            }
            return QRXAlertAnswer();
        });
        bool completed = false;
        uploader.editSourceLinkFromApplication(entry, [&] { completed = true; });
        const bool succeeds = c.messages.size() == 2 && c.messages[1].contains(qs("successfully"));
        if (succeeds) {
            ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(alerts.messages(), c.messages);
        EXPECT_EQ(completed, succeeds);
        if (!succeeds) {
            EXPECT_TRUE(http.requests().isEmpty());
            continue;
        }
        const QVariantList sent = decodedSources(http.requestsTo(kSources).value(0));
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].toMap().value(qs("url")).toString(), qs("https://store.example/new"));
        // The rest of the record goes as it was.
        EXPECT_TRUE(sent[0].toMap().value(qs("troubleshooting")).toBool());
    }
}

TEST_F(WrapperUploaderTest, TheTroubleshootingDialogStartsWithTheFlaggedSourcesTicked)
{
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1", true),
                                       sourceRecord("GOG", "https://g.example/1", 0),
                                       sourceRecord("Origin", "https://o.example/1", true)});
    struct Case
    {
        const char *what;
        QStringList tick; // the boxes on when Apply is pressed
        bool apply;
        QList<bool> sent;
    };
    const Case cases[] = {
        {"cancel", {}, false, {}},
        {"none ticked", {}, true, {false, false, false}},
        {"one ticked", {qs("GOG")}, true, {false, true, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        http.clearRequests();
        AlertRecorder alerts;
        QStringList ticksAtStart;
        alerts.answerWith([&](const QRXAlertRequest &request) {
            if (request.kind != QRXAlertRequest::Modal)
                return QRXAlertAnswer();
            EXPECT_EQ(request.message, qs("Set Troubleshooting State"));
            EXPECT_EQ(request.informativeText,
                      qs("Select which of the port sources should be in troubleshooting state."));
            EXPECT_EQ(request.buttons, (QStringList{qs("Apply"), qs("Cancel")}));
            auto *matrix = qobject_cast<NSSourcesMatrix *>(request.alert->accessoryView());
            EXPECT_NE(matrix, nullptr);
            if (!matrix)
                return QRXAlertAnswer(ModalResponseSecondButton);
            EXPECT_EQ(matrix->height(), int(matrix->checkBoxHeight() * 3));
            ticksAtStart = matrix->selectedCheckBoxesItems();
            for (QAbstractButton *box : matrix->checkBoxes())
                box->setChecked(c.tick.contains(box->text()));
            return QRXAlertAnswer(c.apply ? ModalResponseFirstButton : ModalResponseSecondButton);
        });
        bool completed = false;
        uploader.setTroubleshootingStateForApplication(entry, [&] { completed = true; });
        if (c.apply) {
            ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(ticksAtStart, (QStringList{qs("Origin"), qs("Steam")}));
        if (!c.apply) {
            EXPECT_FALSE(completed);
            EXPECT_TRUE(http.requests().isEmpty());
            continue;
        }
        EXPECT_EQ(alerts.messages().last(), qs("Troubleshooting state updated!"));
        const QVariantList sent = decodedSources(http.requestsTo(kSources).value(0));
        ASSERT_EQ(sent.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Numbers, as a new source's flag is, not booleans.
            const QVariant flag = sent[i].toMap().value(qs("troubleshooting"));
            EXPECT_NE(flag.typeId(), QMetaType::Bool);
            EXPECT_EQ(flag.toInt(), c.sent[i] ? 1 : 0);
        }
    }
}

TEST_F(WrapperUploaderTest, TurningAPortIntoANativeAppSendsOnlyTheSwitchForm)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    ASSERT_TRUE(QDir().mkpath(ftp.rootPath() + qs("/4711")));
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1")});
    AlertRecorder alerts;
    bool completed = false;
    uploader.switchApplicationBetweenNativeAndPort(entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
    ASSERT_EQ(alerts.requests.size(), 2);
    EXPECT_EQ(alerts.requests[0].message,
              qs("If you replace that port with a native app the WSI files are going to be removed. That action can't "
                 "be undone. Are you sure that you want to proceed?"));
    EXPECT_FALSE(alerts.requests[0].highlighting);
    EXPECT_EQ(alerts.requests[1].message, qs("\"Catalogued Game\" was turned into a native app successfully!"));
    EXPECT_EQ(requestedPaths(), QList<QByteArray>{kAdd});
    const auto form = FixtureHttpServer::formFields(http.requestsTo(kAdd)[0].body);
    EXPECT_EQ(form.value(qs("isnative")), qs("true"));
    EXPECT_EQ(form.value(qs("game_id")), qs("4711"));
    EXPECT_EQ(form.value(qs("trailer")), qs("\"\""));
    EXPECT_FALSE(form.contains(qs("isvip")));
}

TEST_F(WrapperUploaderTest, ARefusedRequestIsReportedAndRunsNoCompletion)
{
    http.setReply(kSources, FixtureHttpServer::Reply::text("nope", 500));
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1"), sourceRecord("GOG", "https://g")});
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer(ModalResponseFirstButton, request.kind == QRXAlertRequest::Options ? qs("GOG") : QString());
    });
    bool completed = false;
    uploader.removeSourceFromApplication(entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return alerts.requests.size() == 3; }));
    EXPECT_EQ(alerts.requests[2].alertType, AlertTypeError);
    EXPECT_TRUE(alerts.requests[2].message.startsWith(qs("The catalogue service didn't take the change")));
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
}

TEST_F(WrapperUploaderTest, TurningANativeAppIntoAPortAndCancellingLeavesItWithoutSources)
{
    // Not connected: the port choice does nothing.
    const auto entry = catalogueEntry({sourceRecord("Mac App Store", "https://m.example/1")});
    entry->setIsNative(true);
    AlertRecorder alerts;
    bool completed = false;
    uploader.switchApplicationBetweenNativeAndPort(entry, [&] { completed = true; });
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.messages(), QStringList{qs("Are you sure that you want to replace that native app with a port?")});
    EXPECT_FALSE(entry->isNative());
    EXPECT_TRUE(entry->sourcesList().isEmpty());
    EXPECT_FALSE(completed);
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(WrapperUploaderTest, EditingDetailsSendsTheEntryAndItsGenresThenTheIcon)
{
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1")});
    NSAppConfiguration *editor = uploader.appConfigurationWindow();
    AlertRecorder alerts;
    bool completed = false;
    {
        WhenShown confirm(editor, [&] {
            editor->nameTextField->setText(qs("Renamed Game"));
            editor->confirm();
        });
        uploader.editDetailsFromApplication(entry, [&] { completed = true; });
        ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(confirm.showings, 1);
    }
    EXPECT_EQ(requestedPaths(), (QList<QByteArray>{kAdd, kGenres}));
    const auto form = FixtureHttpServer::formFields(http.requestsTo(kAdd)[0].body);
    EXPECT_EQ(form.value(qs("game_id")), qs("4711"));
    EXPECT_EQ(form.value(qs("update_path")), qs("false"));
    EXPECT_EQ(form.value(qs("game_name")), qs("Renamed Game"));
    // The icon's FTP steps are not read: the success follows.
    EXPECT_EQ(alerts.messages(), QStringList{qs("\"Renamed Game\" was uploaded to the server successfully!")});

    // Cancelled, nothing is sent.
    http.clearRequests();
    WhenShown cancel(editor, [&] { editor->cancel(); });
    completed = false;
    uploader.editDetailsFromApplication(entry, [&] { completed = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(http.requests().isEmpty());
}

TEST_F(WrapperUploaderTest, EditingAPortMovesItsSourceToTheEndAndPublishesEverySourceAgain)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    // The published descriptions: Steam plain, GOG in the secure form.
    NSWineskinPortData steam = portOfSource(qs("Steam"));
    NSWineskinPortData gog = portOfSource(qs("GOG"));
    http.setHandler([&](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
        if (request.path != "/api/download.php")
            return std::nullopt;
        const auto query = FixtureHttpServer::formFields(request.query);
        if (query.value(qs("type")) == qs("Steam"))
            return FixtureHttpServer::Reply::text(steam.wsi2());
        if (query.value(qs("type")) == qs("GOG"))
            return FixtureHttpServer::Reply::text(gog.secureWsi2());
        return FixtureHttpServer::Reply::text("not a description");
    });
    http.setReply(kAdd, FixtureHttpServer::Reply::text("ignored"));
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1", true),
                                       sourceRecord("GOG", "https://g.example/1")});
    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    NSAppConfiguration *entryEditor = uploader.appConfigurationWindow();
    WhenShown finish(portEditor, [&] { portEditor->finishButtonPressed(); });
    WhenShown confirm(entryEditor, [&] { entryEditor->confirm(); });
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        return QRXAlertAnswer(ModalResponseFirstButton, request.kind == QRXAlertRequest::Options ? qs("Steam") : QString());
    });
    bool completed = false;
    uploader.editPortFromApplication(entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }, 30000)) << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_EQ(finish.showings, 1);
    EXPECT_EQ(confirm.showings, 1);
    // Steam was fetched for editing, GOG to publish it again.
    const QList<FixtureHttpServer::Request> downloads = http.requestsTo("/api/download.php");
    ASSERT_EQ(downloads.size(), 2);
    EXPECT_EQ(FixtureHttpServer::formFields(downloads[0].query).value(qs("type")), qs("Steam"));
    EXPECT_EQ(FixtureHttpServer::formFields(downloads[1].query).value(qs("type")), qs("GOG"));
    ASSERT_EQ(http.requestsTo(kSources).size(), 1);
    const QVariantList sent = decodedSources(http.requestsTo(kSources)[0]);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toMap().value(qs("name")).toString(), qs("GOG"));
    EXPECT_EQ(sent[1].toMap().value(qs("name")).toString(), qs("Steam"));
    EXPECT_EQ(sent[1].toMap().value(qs("troubleshooting")).toInt(), 0);
    EXPECT_EQ(alerts.messages().last(), qs("\"Catalogued Game\" was uploaded to the server successfully!"));
    // The entry isn't VIP: the source read back from the secure form goes out plain.
    const QString folder = ftp.rootPath() + qs("/4711");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
    QFile republished(folder + qs("/GOG.wsi2"));
    ASSERT_TRUE(republished.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(republished.readAll()).isNull());
}

TEST_F(WrapperUploaderTest, APublishedDescriptionThatCantBeFetchedOrReadStopsTheEditBeforeAnythingIsSent)
{
    struct Case
    {
        const char *what;
        FixtureHttpServer::Reply reply;
        const char *sourceName;
        const char *messageStart;
    };
    const Case cases[] = {
        {"corrupted", FixtureHttpServer::Reply::text("garbage that is no description"), "Steam",
         "Error while downloading Steam WSI to "},
        {"missing", FixtureHttpServer::Reply::text("", 404), "Steam", ""},
        {"unsafe name", FixtureHttpServer::Reply::text("{}"), "../Steam", "The source name \"../Steam\" can't be used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        http.clearRequests();
        http.setReply("/api/download.php", c.reply);
        const auto entry = catalogueEntry({sourceRecord(c.sourceName, "https://s.example/1")});
        AlertRecorder alerts;
        alerts.answerWith([](const QRXAlertRequest &request) {
            // The downloader's own question about a failed download: give up.
            return QRXAlertAnswer(request.kind == QRXAlertRequest::Boolean ? ModalResponseSecondButton
                                                                           : ModalResponseFirstButton);
        });
        bool completed = false;
        uploader.editPortFromApplication(entry, [&] { completed = true; });
        ASSERT_TRUE(waitUntil([&] { return !alerts.requests.isEmpty(); }));
        // Give a wrongly going edit the time to send something.
        waitUntil([] { return false; }, 300);
        const QString message = alerts.messages().value(0);
        EXPECT_TRUE(message.startsWith(qs(c.messageStart))) << message.toStdString();
        if (QByteArray(c.what) == "corrupted") {
            EXPECT_TRUE(message.endsWith(qs("Steam.wsi2! Server file seems to be corrupted!")));
        }
        if (QByteArray(c.what) == "unsafe name") {
            EXPECT_TRUE(http.requestsTo("/api/download.php").isEmpty());
        }
        EXPECT_FALSE(completed);
        EXPECT_TRUE(requestedPaths().isEmpty());
        EXPECT_FALSE(uploader.wsiConfigurationWindow()->isVisible());
    }
}

TEST_F(WrapperUploaderTest, AddingASourceToANativeAppPublishesOnlyTheIcon)
{
    const auto entry = catalogueEntry({sourceRecord("Mac App Store", "https://m.example/1")});
    entry->setIsNative(true);
    NSAppConfiguration *editor = uploader.appConfigurationWindow();
    WhenShown confirm(editor, [&] {
        editor->sourceField->setCurrentText(qs("Steam"));
        editor->sourceLinkField->setText(qs("https://s.example/native"));
        editor->confirm();
    });
    AlertRecorder alerts;
    bool completed = false;
    uploader.addSourceToApplication(entry, [&] { completed = true; });
    EXPECT_EQ(confirm.showings, 1);
    ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString()
                                                      << requestedPaths().size();
    EXPECT_EQ(requestedPaths(), (QList<QByteArray>{kAdd, kGenres, kSources}));
    const QVariantList sent = decodedSources(http.requestsTo(kSources)[0]);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].toMap().value(qs("name")).toString(), qs("Steam"));
    EXPECT_EQ(alerts.messages().last(), qs("Error while uploading Icon.png to the \"4711\" server folder."));
}

// ---- With the real FTP server ----

TEST_F(WrapperUploaderTest, AWholeUploadPutsEveryFileIntoTheEntrysFolder)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    http.setReply(kAdd, FixtureHttpServer::Reply::text("4711\n"));
    struct Case
    {
        const char *vip;
        bool existingFolder;
    };
    const Case cases[] = {{"false", false}, {"true", true}};
    // Whatever lies at the old fixed place of an upload's files stays there.
    const QString fixedPlace = QDir::tempPath() + qs("/appUpload4711");
    ASSERT_TRUE(QDir().mkpath(fixedPlace));
    QFile unrelated(fixedPlace + qs("/keep.txt"));
    ASSERT_TRUE(unrelated.open(QIODevice::WriteOnly));
    unrelated.close();
    const auto uploadFolders = [] {
        return QDir(QDir::tempPath()).entryList({qs("appUpload4711-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    };
    const QStringList foldersBefore = uploadFolders();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vip);
        const QString folder = ftp.rootPath() + qs("/4711");
        if (c.existingFolder) {
            // A source that no longer exists disappears.
            QFile stale(folder + qs("/Origin.wsi2"));
            ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
            stale.write("old");
        }
        http.clearRequests();
        AlertRecorder alerts;
        bool uploaded = false;
        ASSERT_TRUE(runOffMainThread([&] {
            uploaded = uploader.uploadPortDatas({portOfSource(qs("GOG")), portOfSource(qs("Steam"))},
                                                squareIcon(300, 300), newPortForm("New Game", c.vip), credentialsForm(),
                                                credentialsForm());
        }));
        EXPECT_TRUE(uploaded) << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(alerts.messages(), QStringList{qs("\"New Game\" was uploaded to the server successfully!")});
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
                  (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
        QFile gog(folder + qs("/GOG.wsi2"));
        ASSERT_TRUE(gog.open(QIODevice::ReadOnly));
        const QByteArray bytes = gog.readAll();
        const bool secure = QString::fromLatin1(c.vip) == qs("true");
        if (secure) {
            // Scrambled: no JSON, but the secure reader gets the description back.
            EXPECT_TRUE(QJsonDocument::fromJson(bytes).isNull());
            const std::optional<NSWineskinPortData> read = NSWineskinPortData::initWithSecureWsi2Data(bytes, true);
            ASSERT_TRUE(read.has_value());
            EXPECT_EQ(read->source(), qs("GOG"));
        } else {
            EXPECT_EQ(bytes, portOfSource(qs("GOG")).wsi2());
        }
        EXPECT_EQ(QImage(folder + qs("/Icon.png"), "PNG").size(), QSize(128, 128));
        // The upload's own folder is gone with it.
        EXPECT_EQ(uploadFolders(), foldersBefore);
    }
    EXPECT_TRUE(QFile::exists(fixedPlace + qs("/keep.txt")));
    QDir(fixedPlace).removeRecursively();
}

TEST_F(WrapperUploaderTest, AFileThatCantBeRemovedStopsTheUploadBeforeAnyUpload)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    http.setReply(kAdd, FixtureHttpServer::Reply::text("4711\n"));
    // A folder inside the entry's folder can't be deleted as a file.
    ASSERT_TRUE(QDir().mkpath(ftp.rootPath() + qs("/4711/Blocked")));
    AlertRecorder alerts;
    bool uploaded = true;
    ASSERT_TRUE(runOffMainThread([&] {
        uploaded = uploader.uploadPortDatas({portOfSource(qs("GOG"))}, squareIcon(32, 32), newPortForm(),
                                            credentialsForm(), credentialsForm());
    }));
    EXPECT_FALSE(uploaded);
    EXPECT_EQ(alerts.messages(), QStringList{qs("Error while removing Blocked from the \"4711\" server folder.")});
    EXPECT_EQ(QDir(ftp.rootPath() + qs("/4711")).entryList(QDir::Files), QStringList());
}

TEST_F(WrapperUploaderTest, AddingAPortFromTheKindQuestionPublishesIt)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    http.setReply(kAdd, FixtureHttpServer::Reply::text("900\n"));
    QTemporaryDir files;
    const QString wsiPath = files.filePath(qs("Chosen.wsi2"));
    QFile wsi(wsiPath);
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("Steam")).wsi2());
    wsi.close();
    QRXFilePanelRequest panel;
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &request) {
        panel = request;
        return QStringList{wsiPath};
    });
    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    NSAppConfiguration *entryEditor = uploader.appConfigurationWindow();
    QString creatorInEditor;
    WhenShown finish(portEditor, [&] {
        creatorInEditor = portEditor->creatorNameTextField->text();
        portEditor->finishButtonPressed();
    });
    WhenShown confirm(entryEditor, [&] {
        entryEditor->nameTextField->setText(qs("Chosen Game"));
        entryEditor->confirm();
    });
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &request) {
        if (request.kind == QRXAlertRequest::Modal) {
            EXPECT_EQ(request.message, qs("Marrowgate"));
            EXPECT_EQ(request.informativeText, qs("Which type of application do you want to add? A native app or a port?"));
            EXPECT_EQ(request.buttons, (QStringList{qs("Port"), qs("Native"), qs("Cancel")}));
        }
        return QRXAlertAnswer(ModalResponseFirstButton);
    });
    uploader.addApplicationToServer();
    EXPECT_EQ(panel.title, qs("Select the Port to add"));
    EXPECT_EQ(panel.allowedFileTypes, (QStringList{qs("app"), qs("wsi"), qs("wsi2")}));
    EXPECT_FALSE(panel.allowsMultipleSelection);
    EXPECT_EQ(creatorInEditor, kDeveloper);
    ASSERT_TRUE(waitUntil([&] { return alerts.messages().size() >= 2; }, 60000));
    EXPECT_EQ(alerts.messages().last(), qs("\"Chosen Game\" was uploaded to the server successfully!"));
    EXPECT_EQ(QDir(ftp.rootPath() + qs("/900")).entryList(QDir::Files, QDir::Name),
              (QStringList{qs("Icon.png"), qs("Steam.wsi2")}));
}

TEST_F(WrapperUploaderTest, ASourceThatIsNoFileNameIsRefusedInTheEditorWhichKeepsWhatWasTyped)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    http.setReply(kAdd, FixtureHttpServer::Reply::text("901\n"));
    QTemporaryDir files;
    const QString wsiPath = files.filePath(qs("Chosen.wsi2"));
    QFile wsi(wsiPath);
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("Steam")).wsi2());
    wsi.close();
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{wsiPath}; });
    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    NSAppConfiguration *entryEditor = uploader.appConfigurationWindow();
    AlertRecorder alerts;
    QStringList offered;
    QStringList alertsAtSecondShowing;
    QString sourceAtSecondShowing, creatorAtSecondShowing;
    WhenShown finish(portEditor, [&] {
        if (finish.showings == 1) {
            for (int i = 0; i < portEditor->sourceNameField->count(); ++i)
                offered << portEditor->sourceNameField->itemText(i);
            portEditor->creatorNameTextField->setText(qs("Typed Creator"));
            portEditor->sourceNameField->setCurrentText(qs("CD/DVD"));
        } else {
            alertsAtSecondShowing = alerts.messages();
            sourceAtSecondShowing = portEditor->sourceNameField->currentText();
            creatorAtSecondShowing = portEditor->creatorNameTextField->text();
            portEditor->sourceNameField->setCurrentText(qs("CD"));
        }
        portEditor->finishButton->click();
    });
    int entryShowings = 0;
    WhenShown confirm(entryEditor, [&] {
        ++entryShowings;
        EXPECT_EQ(entryEditor->sourceField->currentText(), qs("CD"));
        entryEditor->nameTextField->setText(qs("Disc Game"));
        entryEditor->confirmButton->click();
        // A refused source would hold the window open.
        if (entryEditor->isVisible())
            entryEditor->cancelButton->click();
    });
    uploader.configuredPortDataOfSelectedPortWithAppData(nullptr, [&](NSWineskinPortData &portData) {
        uploader.uploadNewPortWithPortData(portData);
    });
    for (const QString &name : offered)
        EXPECT_TRUE(WrapperUploader::isSafeSourceName(name)) << name.toStdString();
    EXPECT_EQ(finish.showings, 2);
    EXPECT_EQ(alertsAtSecondShowing, QStringList{WrapperUploader::unsafeSourceNameMessage(qs("CD/DVD"))});
    EXPECT_EQ(sourceAtSecondShowing, qs("CD/DVD"));
    EXPECT_EQ(creatorAtSecondShowing, qs("Typed Creator"));
    ASSERT_EQ(entryShowings, 1);
    ASSERT_TRUE(waitUntil([&] { return alerts.messages().size() >= 2; }, 20000));
    EXPECT_EQ(alerts.messages().last(), qs("\"Disc Game\" was uploaded to the server successfully!"));
    EXPECT_EQ(QDir(ftp.rootPath() + qs("/901")).entryList(QDir::Files, QDir::Name),
              (QStringList{qs("CD.wsi2"), qs("Icon.png")}));
}

TEST_F(WrapperUploaderTest, EverySourceIsSentWithANumberForItsTroubleshootingFlag)
{
    // As the catalogue may hand them over: booleans, numbers and texts.
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1", false),
                                       sourceRecord("GOG", "https://g.example/1", true),
                                       sourceRecord("Origin", "https://o.example/1", 0),
                                       sourceRecord("Uplay", "https://u.example/1", qs("1"))});
    AlertRecorder alerts;
    alerts.answerWith([&](const QRXAlertRequest &request) {
        if (request.kind == QRXAlertRequest::Input)
            return QRXAlertAnswer(ModalResponseFirstButton, qs("https://store.example/new"), false);
        return QRXAlertAnswer();
    });
    bool completed = false;
    uploader.editSourceLinkFromSourceNamed(qs("Origin"), entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; })) << alerts.messages().join(qs(" | ")).toStdString();
    const QByteArray body = http.requestsTo(kSources).value(0).body;
    const QVariantList sent = decodedSources(http.requestsTo(kSources).value(0));
    ASSERT_EQ(sent.size(), 4);
    const QList<int> flags{0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const QVariant flag = sent[i].toMap().value(qs("troubleshooting"));
        EXPECT_NE(flag.typeId(), QMetaType::Bool);
        EXPECT_NE(flag.typeId(), QMetaType::QString);
        EXPECT_EQ(flag.toInt(), flags[i]);
    }
    const QString form = QString::fromUtf8(QByteArray::fromPercentEncoding(body));
    EXPECT_FALSE(form.contains(qs("false"))) << form.toStdString();
    EXPECT_FALSE(form.contains(qs("true"))) << form.toStdString();
}

TEST_F(WrapperUploaderTest, AnEntryWithAFieldThatIsNoneOfItsKindSendsNothingAndTheWindowKeepsIt)
{
    NSAppConfiguration *editor = uploader.appConfigurationWindow();
    struct Case
    {
        QLineEdit *NSAppConfiguration::*field;
        const char *typed;
        QString message;
    };
    const Case cases[] = {
        {&NSAppConfiguration::dependencyIDTextField, "zz", NSAppConfiguration::invalidDependencyIDMessage()},
        {&NSAppConfiguration::countryField, "Italy123", NSAppConfiguration::invalidCountryMessage()},
        {&NSAppConfiguration::trailerLink, "xyz", NSAppConfiguration::invalidTrailerMessage()},
    };
    AlertRecorder alerts;
    WhenShown refuse(editor, [&] {
        editor->nameTextField->setText(qs("Native Game"));
        for (const Case &c : cases) {
            SCOPED_TRACE(c.typed);
            alerts.clear();
            QLineEdit *field = editor->*c.field;
            field->setText(qs(c.typed));
            editor->confirmButton->click();
            EXPECT_EQ(alerts.messages(), QStringList{c.message});
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(field->text(), qs(c.typed));
            field->clear();
        }
        editor->cancelButton->click();
    });
    uploader.uploadNewNativePort();
    EXPECT_EQ(refuse.showings, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(requestedPaths().isEmpty());
}

TEST_F(WrapperUploaderTest, TheDescriptionIsSentAsThePlainHtmlTheCatalogueServes)
{
    NSAppConfiguration *editor = uploader.appConfigurationWindow();
    WhenShown confirm(editor, [&] {
        editor->nameTextField->setText(qs("Native Game"));
        editor->description->setHtml(qs("<p>A <b>space</b> game.</p>"));
        // "game" in italics, with the window's own button.
        QTextCursor cursor = editor->description->textCursor();
        cursor.setPosition(8);
        cursor.setPosition(12, QTextCursor::KeepAnchor);
        editor->description->setTextCursor(cursor);
        for (QAbstractButton *button : editor->findChildren<QAbstractButton *>()) {
            if (button->toolTip() == qs("Italic"))
                button->click();
        }
        editor->confirmButton->click();
    });
    AlertRecorder alerts;
    uploader.uploadNewNativePort();
    ASSERT_TRUE(waitUntil([&] { return !http.requestsTo(kAdd).isEmpty() && !alerts.messages().isEmpty(); }))
        << alerts.messages().join(qs(" | ")).toStdString();
    const QString sent = FixtureHttpServer::formFields(http.requestsTo(kAdd)[0].body).value(qs("description"));
    EXPECT_EQ(sent, qs("<p>A <b>space</b> <i>game</i>.</p>"));
}

TEST_F(WrapperUploaderTest, ThePortPickerOpensInTheLibraryFolderAndShowsItsBundles)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    QTemporaryDir library;
    const QString folder = QDir(library.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(folder + qs("/Installed.app/Contents")));
    QFile wsi(folder + qs("/Chosen.wsi2"));
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("Steam")).wsi2());
    wsi.close();
    QFile notes(folder + qs("/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    UserDefaults::setObject(QStringList{folder + qs("/"), qs("/nonexistent/folder/")}, qs("Main Folder"));

    QString shownFolder;
    QStringList listed;
    QString fileTypes;
    FileDialogDriver driver([&](FileDialogDriver &user) {
        shownFolder = user.dialog()->directory().absolutePath();
        listed = user.listedNames();
        if (auto *types = user.dialog()->findChild<QComboBox *>(qs("fileTypeCombo")))
            fileTypes = types->currentText();
        user.clickCancel();
    });
    bool handled = false;
    uploader.configuredPortDataOfSelectedPortWithAppData(nullptr, [&](NSWineskinPortData &) { handled = true; });
    UserDefaults::removeObjectForKey(qs("Main Folder"));
    ASSERT_EQ(driver.dialogsWorked(), 1);
    EXPECT_EQ(shownFolder, folder);
    EXPECT_EQ(listed, (QStringList{qs("Chosen.wsi2"), qs("Installed.app")}));
    EXPECT_FALSE(fileTypes.contains(qs("Directories"))) << fileTypes.toStdString();
    EXPECT_TRUE(fileTypes.contains(qs("*.app"))) << fileTypes.toStdString();
    EXPECT_FALSE(handled);
}

TEST_F(WrapperUploaderTest, AddingAPortSourceToAVipEntryPublishesEverySourceInTheSecureForm)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    // The published Steam description is plain; the entry is VIP now.
    const NSWineskinPortData steam = portOfSource(qs("Steam"));
    http.setReply("/api/download.php", FixtureHttpServer::Reply::text(steam.wsi2()));
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1")});
    entry->setIsVIP(true);
    QTemporaryDir files;
    const QString wsiPath = files.filePath(qs("New.wsi2"));
    QFile wsi(wsiPath);
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("GOG")).wsi2());
    wsi.close();
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{wsiPath}; });
    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    NSAppConfiguration *entryEditor = uploader.appConfigurationWindow();
    WhenShown finish(portEditor, [&] { portEditor->finishButtonPressed(); });
    WhenShown confirm(entryEditor, [&] {
        EXPECT_TRUE(entryEditor->vipCheckBox->isChecked());
        entryEditor->confirm();
    });
    AlertRecorder alerts;
    bool completed = false;
    uploader.addSourceToApplication(entry, [&] { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return completed; }, 60000)) << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_EQ(alerts.messages().last(), qs("\"Catalogued Game\" was uploaded to the server successfully!"));
    const QVariantList sent = decodedSources(http.requestsTo(kSources).value(0));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].toMap().value(qs("name")).toString(), qs("Steam"));
    EXPECT_EQ(sent[1].toMap().value(qs("name")).toString(), qs("GOG"));
    EXPECT_EQ(sent[1].toMap().value(qs("url")).toString(), qs("https://example.org/GOG"));
    const QString folder = ftp.rootPath() + qs("/4711");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
              (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
    for (const char *name : {"GOG", "Steam"}) {
        SCOPED_TRACE(name);
        QFile published(folder + qs("/") + qs(name) + qs(".wsi2"));
        ASSERT_TRUE(published.open(QIODevice::ReadOnly));
        const QByteArray bytes = published.readAll();
        EXPECT_TRUE(QJsonDocument::fromJson(bytes).isNull());
        const std::optional<NSWineskinPortData> read = NSWineskinPortData::initWithSecureWsi2Data(bytes, true);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->source(), qs(name));
    }
}

TEST_F(WrapperUploaderTest, ChoosingAPortHandsTheEditorAWrappersPathOnlyAndCarriesTheGenres)
{
    FtpFixtureServer ftp;
    useFtpServer(ftp);
    QTemporaryDir files;
    // An installed wrapper, as small as a Wineskin port gets.
    const QString wrapper = files.filePath(qs("Installed.app"));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/MacOS")));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/Frameworks/wswine.bundle")));
    ASSERT_TRUE(QDir().mkpath(wrapper + qs("/Contents/Resources/drive_c")));
    QFile launcher(wrapper + qs("/Contents/MacOS/WineskinLauncher"));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\n");
    launcher.close();
    QFile version(wrapper + qs("/Contents/Frameworks/wswine.bundle/version"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("WS9Wine2.2TheSims\n");
    version.close();
    ASSERT_TRUE(PropertyList::writeToFile(wrapper + qs("/Contents/Info.plist"),
                                          QVariantMap{{qs("CFBundleName"), qs("Installed")},
                                                      {qs("CFBundleVersion"), qs("Wineskin 2.9.1.1")}}));
    const QString wsiPath = files.filePath(qs("Chosen.wsi2"));
    QFile wsi(wsiPath);
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("Steam")).wsi2());
    wsi.close();

    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    struct Case
    {
        QString chosen;
        QString pathInEditor;
    };
    const Case cases[] = {{wrapper, wrapper}, {wsiPath, QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{c.chosen}; });
        const auto entry = catalogueEntry({});
        entry->setGenresList(QStringList{qs("Strategy"), qs("Puzzle")});
        QString pathInEditor = qs("not shown");
        QStringList genresInEditor;
        QString mailInEditor;
        WhenShown finish(portEditor, [&] {
            pathInEditor = portEditor->workingPortPath;
            genresInEditor = portEditor->workingPortData->portGenres();
            mailInEditor = portEditor->workingPortData->creatorMail();
            portEditor->workingPortData->setPortGenres({qs("Action")});
            portEditor->cancel();
        });
        AlertRecorder alerts;
        bool handled = false;
        uploader.configuredPortDataOfSelectedPortWithAppData(entry, [&](NSWineskinPortData &) { handled = true; });
        EXPECT_EQ(pathInEditor, c.pathInEditor) << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(genresInEditor, (QStringList{qs("Strategy"), qs("Puzzle")}));
        EXPECT_EQ(mailInEditor, kDeveloper + qs("@") + ServiceSettings::developerMailDomain());
        // Cancelled: no handler, and the entry keeps its genres.
        EXPECT_FALSE(handled);
        EXPECT_EQ(entry->genresList().value_or(QStringList()), (QStringList{qs("Strategy"), qs("Puzzle")}));
    }
}

// ---- Through the port page's menu, with the real FTP server ----

namespace {

// The port page of one of the developer's catalogue entries, whose folder on
// the FTP server holds what was published before; its developer commands go
// to the uploader, as in the program.
class PortPageDeveloperCommands : public WrapperUploaderTest
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        WrapperUploaderTest::SetUp();
        catalogue = std::make_unique<CatalogueServiceFixture>(http);
        useFtpServer(ftp);
        NSGameMenu::setDeveloperAccount([developer = m_developer] { return developer->username(); });
        page.setDeveloperActions(&uploader);
    }

    // The published files of entry `id`, by name.
    void publish(qint64 id, const QMap<QString, QByteArray> &files)
    {
        const QString folder = ftp.rootPath() + qs("/") + QString::number(id);
        ASSERT_TRUE(QDir().mkpath(folder));
        for (auto file = files.begin(); file != files.end(); ++file) {
            QFile written(folder + qs("/") + file.key());
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(file.value());
        }
    }
    QStringList publishedNames(qint64 id) const
    {
        return QDir(ftp.rootPath() + qs("/") + QString::number(id)).entryList(QDir::Files, QDir::Name);
    }
    QByteArray published(qint64 id, const QString &name) const
    {
        QFile file(ftp.rootPath() + qs("/") + QString::number(id) + qs("/") + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The entry as the catalogue lists it, shown on the page.
    std::shared_ptr<NSAppData> showEntry(qint64 id, const QVariantList &sources, bool native = false)
    {
        QVariantMap record = CatalogueServiceFixture::listEntry(id, qs("Catalogued Game"), kDeveloper);
        record[qs("sources")] = sources;
        record[qs("native")] = native;
        record[qs("vip")] = false;
        record[qs("genres")] = QStringList{qs("Puzzle")};
        catalogue->setDescription(id, record);
        std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(id, record);
        EXPECT_TRUE(entry);
        bool shown = false;
        page.setAppData(entry, [&] { shown = true; });
        EXPECT_TRUE(waitUntil([&] { return shown; }));
        return entry;
    }

    // Picks an item of the menu the page's More button opens.
    bool choose(const QString &title)
    {
        std::unique_ptr<QMenu> menu(page.menuForGame(page.appData(), true));
        if (!menu)
            return false;
        for (QAction *item : menu->actions()) {
            if (item->text() == title && item->isEnabled()) {
                item->trigger();
                return true;
            }
        }
        return false;
    }

    // Waits until the page shows the entry as the catalogue gives it after the change.
    bool pageReloaded(const std::shared_ptr<NSAppData> &before)
    {
        return waitUntil([&] { return page.appData() && page.appData() != before; }, 30000);
    }

    std::unique_ptr<CatalogueServiceFixture> catalogue;
    FtpFixtureServer ftp;
    NSDescriptionView page{useNewCatalogueClient()};
};

const QByteArray kServerIcon = CatalogueServiceFixture::iconPng(Qt::red, 128);

} // namespace

TEST_F(PortPageDeveloperCommands, EditApplicationUploadsAnIconOnlyWhenTheWellHoldsOne)
{
    enum Well { Empty, Dropped, Loaded };
    struct Case
    {
        const char *what;
        qint64 id;
        Well well;
    };
    const Case cases[] = {
        // The catalogue's icon couldn't be fetched, and the developer gave none.
        {"empty well", 5101, Empty},
        {"icon given", 5102, Dropped},
        {"the server's icon loaded", 5103, Loaded},
    };
    NSAppConfiguration *editor = uploader.appConfigurationWindow();
    QTemporaryDir pictures;
    const QString dropped = pictures.filePath(qs("dropped.png"));
    ASSERT_TRUE(squareIcon(64, 64, Qt::green).save(dropped, "PNG"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        publish(c.id, {{qs("Icon.png"), kServerIcon}, {qs("Steam.wsi2"), portOfSource(qs("Steam")).wsi2()}});
        if (c.well == Loaded)
            catalogue->setIcon(kDeveloper, qs("game-%1").arg(c.id), CatalogueServiceFixture::iconPng(Qt::blue, 64));
        const auto entry = showEntry(c.id, {sourceRecord("Steam", "https://s.example/1")});
        if (c.well == Loaded) {
            ASSERT_TRUE(waitUntil([&] { return !entry->loadedAppIcon().isNull(); }));
        }
        bool iconInWell = false;
        WhenShown confirm(editor, [&] {
            iconInWell = !editor->iconImageView->image().isNull();
            if (c.well == Dropped)
                editor->iconImageView->concludeDrop(dropped);
            editor->confirm();
        });
        AlertRecorder alerts;
        ASSERT_TRUE(choose(qs("Edit application")));
        EXPECT_EQ(confirm.showings, 1);
        ASSERT_TRUE(pageReloaded(entry)) << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(iconInWell, c.well == Loaded);
        EXPECT_EQ(alerts.messages(), QStringList{qs("\"Catalogued Game\" was uploaded to the server successfully!")});
        EXPECT_EQ(publishedNames(c.id), (QStringList{qs("Icon.png"), qs("Steam.wsi2")}));
        const QImage icon = QImage::fromData(published(c.id, qs("Icon.png")), "PNG");
        if (c.well == Empty) {
            EXPECT_EQ(published(c.id, qs("Icon.png")), kServerIcon);
        } else {
            ASSERT_EQ(icon.size(), QSize(128, 128));
            EXPECT_EQ(QColor(icon.pixel(64, 64)), c.well == Dropped ? QColor(Qt::green) : QColor(Qt::blue));
        }
    }
}

TEST_F(PortPageDeveloperCommands, AddSourceKeepsTheServersIconWhenTheEntrysCouldntBeFetched)
{
    const qint64 id = 5111;
    const NSWineskinPortData steam = portOfSource(qs("Steam"));
    publish(id, {{qs("Icon.png"), kServerIcon}, {qs("Steam.wsi2"), steam.wsi2()}});
    catalogue->setPortFile(id, steam.wsi2());
    const auto entry = showEntry(id, {sourceRecord("Steam", "https://s.example/1")});
    QTemporaryDir files;
    const QString wsiPath = files.filePath(qs("New.wsi2"));
    QFile wsi(wsiPath);
    ASSERT_TRUE(wsi.open(QIODevice::WriteOnly));
    wsi.write(portOfSource(qs("GOG")).wsi2());
    wsi.close();
    const QRXFilePanel::ScopedResponder scopedPanelResponder([&](const QRXFilePanelRequest &) { return QStringList{wsiPath}; });
    NSWSIConfiguration *portEditor = uploader.wsiConfigurationWindow();
    NSAppConfiguration *entryEditor = uploader.appConfigurationWindow();
    WhenShown finish(portEditor, [&] { portEditor->finishButtonPressed(); });
    WhenShown confirm(entryEditor, [&] { entryEditor->confirm(); });
    AlertRecorder alerts;
    ASSERT_TRUE(choose(qs("Add source")));
    ASSERT_TRUE(pageReloaded(entry)) << alerts.messages().join(qs(" | ")).toStdString();
    EXPECT_EQ(alerts.messages(), QStringList{qs("\"Catalogued Game\" was uploaded to the server successfully!")});
    EXPECT_EQ(publishedNames(id), (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
    EXPECT_EQ(published(id, qs("Icon.png")), kServerIcon);
}

TEST_F(PortPageDeveloperCommands, RemoveSourceTakesItsFileOutOfTheFolderAndSaysOnlyWhatItDid)
{
    enum Outcome { Removed, ServiceRefused, FileStuck };
    struct Case
    {
        const char *what;
        qint64 id;
        Outcome outcome;
    };
    const Case cases[] = {
        {"removed", 5121, Removed},
        // The service answers with its error text, as a plain 200.
        {"service's error text", 5122, ServiceRefused},
        // Something the server can't delete as a file stands at the file's place.
        {"file can't be deleted", 5123, FileStuck},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        http.clearRequests();
        http.setReply(kSources, FixtureHttpServer::Reply::text(c.outcome == ServiceRefused ? "Error: wrong password"
                                                                                           : "1"));
        publish(c.id, {{qs("Icon.png"), kServerIcon}, {qs("Steam.wsi2"), "steam"}});
        if (c.outcome == FileStuck) {
            ASSERT_TRUE(QDir().mkpath(ftp.rootPath() + qs("/%1/GOG.wsi2").arg(c.id)));
        } else {
            publish(c.id, {{qs("GOG.wsi2"), "gog"}});
        }
        const auto entry = showEntry(c.id, {sourceRecord("Steam", "https://s.example/1"),
                                            sourceRecord("GOG", "https://g.example/1")});
        AlertRecorder alerts;
        alerts.answerWith([](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Options)
                return QRXAlertAnswer(ModalResponseFirstButton, qs("GOG"));
            return QRXAlertAnswer(ModalResponseFirstButton); // Yes
        });
        ASSERT_TRUE(choose(qs("Remove source")));
        ASSERT_TRUE(waitUntil([&] { return alerts.requests.size() == 3; }, 30000))
            << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(alerts.requests[1].message,
                  qs("Are you sure that you want to remove the \"GOG\" source of that port? That action can't be undone!"));
        ASSERT_EQ(http.requestsTo(kSources).size(), 1);
        const QVariantList sent = decodedSources(http.requestsTo(kSources)[0]);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].toMap().value(qs("name")).toString(), qs("Steam"));
        const QRXAlertRequest &told = alerts.requests[2];
        switch (c.outcome) {
        case Removed:
            EXPECT_EQ(told.message, qs("GOG source was removed from the server successfully!"));
            EXPECT_EQ(told.alertType, AlertTypeInformation);
            EXPECT_EQ(publishedNames(c.id), (QStringList{qs("Icon.png"), qs("Steam.wsi2")}));
            EXPECT_TRUE(pageReloaded(entry));
            break;
        case ServiceRefused:
            EXPECT_EQ(told.message, qs("The catalogue service didn't take the change: Error: wrong password"));
            EXPECT_EQ(told.alertType, AlertTypeError);
            // Nothing is taken off the folder for a change the service didn't make.
            EXPECT_EQ(publishedNames(c.id), (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
            break;
        case FileStuck:
            EXPECT_TRUE(told.message.startsWith(
                qs("The \"GOG\" source was taken off the entry, but GOG.wsi2 couldn't be removed from the \"%1\" "
                   "server folder")
                    .arg(c.id)))
                << told.message.toStdString();
            EXPECT_EQ(told.alertType, AlertTypeError);
            // The entry changed all the same: the page shows it as it is now.
            EXPECT_TRUE(pageReloaded(entry));
            break;
        }
    }
}

TEST_F(PortPageDeveloperCommands, ReplaceWithNativeRemovesTheWsiFilesItWarnsAbout)
{
    struct Case
    {
        const char *what;
        qint64 id;
        const char *reply;
        bool turned;
    };
    const Case cases[] = {
        {"turned", 5131, "1", true},
        {"service's error text", 5132, "error: not allowed", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        http.clearRequests();
        http.setReply(kAdd, FixtureHttpServer::Reply::text(c.reply));
        publish(c.id, {{qs("Icon.png"), kServerIcon}, {qs("Steam.wsi2"), "steam"}, {qs("GOG.wsi2"), "gog"}});
        const auto entry = showEntry(c.id, {sourceRecord("Steam", "https://s.example/1"),
                                            sourceRecord("GOG", "https://g.example/1")});
        AlertRecorder alerts;
        ASSERT_TRUE(choose(qs("Replace with native")));
        ASSERT_TRUE(waitUntil([&] { return alerts.requests.size() == 2; }, 30000))
            << alerts.messages().join(qs(" | ")).toStdString();
        EXPECT_EQ(alerts.requests[0].message,
                  qs("If you replace that port with a native app the WSI files are going to be removed. That action "
                     "can't be undone. Are you sure that you want to proceed?"));
        ASSERT_EQ(http.requestsTo(kAdd).size(), 1);
        EXPECT_EQ(FixtureHttpServer::formFields(http.requestsTo(kAdd)[0].body).value(qs("isnative")), qs("true"));
        if (c.turned) {
            EXPECT_EQ(alerts.requests[1].message, qs("\"Catalogued Game\" was turned into a native app successfully!"));
            EXPECT_EQ(publishedNames(c.id), QStringList{qs("Icon.png")});
            EXPECT_EQ(published(c.id, qs("Icon.png")), kServerIcon);
            EXPECT_TRUE(pageReloaded(entry));
        } else {
            EXPECT_EQ(alerts.requests[1].message, qs("The catalogue service didn't take the change: error: not allowed"));
            EXPECT_EQ(alerts.requests[1].alertType, AlertTypeError);
            EXPECT_EQ(publishedNames(c.id), (QStringList{qs("GOG.wsi2"), qs("Icon.png"), qs("Steam.wsi2")}));
        }
    }
}

// ---- Pictures for a person to look at ----

TEST_F(WrapperUploaderTest, ScreenshotsOfTheKindQuestionAndTheTroubleshootingAlert)
{
    if (qEnvironmentVariable("MG_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "MG_SCREENSHOT_DIR not set";
    // Real windows: no responder. Each alert is pictured, then answered with its last button.
    const auto takeAndClose = [](const QString &name) {
        QTimer::singleShot(300, [name] {
            QWidget *alert = QApplication::activeModalWidget();
            if (!alert)
                return;
            saveWizardScreenshot(*alert, name);
            if (auto *box = qobject_cast<QMessageBox *>(alert))
                box->buttons().last()->click();
            else
                alert->close();
        });
    };
    takeAndClose(qs("uploader-kind-question"));
    uploader.addApplicationToServer();
    const auto entry = catalogueEntry({sourceRecord("Steam", "https://s.example/1", true),
                                       sourceRecord("GOG", "https://g.example/1"),
                                       sourceRecord("Mac App Store", "https://m.example/1", true)});
    takeAndClose(qs("uploader-troubleshooting"));
    uploader.setTroubleshootingStateForApplication(entry, {});
    EXPECT_TRUE(http.requests().isEmpty());
}
