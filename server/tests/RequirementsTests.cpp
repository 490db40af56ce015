#include "server/NSMarrowgateClient.h"

#include "platform/AppInfo.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

const QByteArray kDocument = R"({
    "Marrowgate": "1.0",
    "Marrowgate::macOS::minimumIncompatibleVersion": "10.15",
    "Marrowgate::BrokenVersions": ["0.0.1"],
    "Marrowgate::Server": "999.0",
    "Marrowgate::Server::Source::GOG": "0.0.0.1"
})";

class RequirementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), QStringLiteral("catalogueServerURL"));
        client = std::make_shared<NSMarrowgateClient>();
        recorder.rule = [this](const QRXAlertRequest &) { return QRXAlertAnswer{answer}; };
    }
    int documentRequests() const { return server.requestsTo("/api/mgRequirements.json").size(); }

    FixtureHttpServer server;
    std::shared_ptr<NSMarrowgateClient> client;
    AlertRecorder recorder;
    QList<QRXAlertRequest> &alerts = recorder.requests;
    int answer = ModalResponseSecondButton;
};

// The program's warnings and notes while it lives.
class LogRecorder
{
public:
    LogRecorder() { previous = qInstallMessageHandler(&LogRecorder::record); }
    ~LogRecorder() { qInstallMessageHandler(previous); }
    static QStringList lines()
    {
        QMutexLocker locker(&mutex);
        return recorded;
    }
    static void clear()
    {
        QMutexLocker locker(&mutex);
        recorded.clear();
    }

private:
    static void record(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        QMutexLocker locker(&mutex);
        recorded.append(message);
    }
    static inline QMutex mutex;
    static inline QStringList recorded;
    QtMessageHandler previous = nullptr;
};

} // namespace

TEST(RequirementGates, EachGateAgainstTheCataloguesDocument)
{
    std::shared_ptr<NSMarrowgateClient> client;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    AlertRecorder alerts;
    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer{ModalResponseSecondButton}; });
    const QString version = AppInfo::version();
    const QString higher = version + QStringLiteral(".1");
    const QString lower = QStringLiteral("0.0.0.1");
    const QStringList server_ = {QStringLiteral("Server")};
    const QStringList gog = {QStringLiteral("Server"), QStringLiteral("Source"), QStringLiteral("GOG")};
    const QStringList steam = {QStringLiteral("Server"), QStringLiteral("Source"), QStringLiteral("Steam")};
    const QStringList other = {QStringLiteral("Server"), QStringLiteral("Source"), QStringLiteral("Other")};
    struct Case
    {
        const char *what;
        QVariantMap document;
        QStringList keyPath;
        bool passes;
    };
    const Case cases[] = {
        {"the program's minimum, higher", {{QStringLiteral("Marrowgate"), higher}}, {}, false},
        {"the program's minimum, equal", {{QStringLiteral("Marrowgate"), version}}, {}, true},
        {"the program's minimum, lower", {{QStringLiteral("Marrowgate"), lower}}, {}, true},
        {"the catalogue, higher", {{QStringLiteral("Marrowgate::Server"), higher}}, server_, false},
        {"the catalogue, lower", {{QStringLiteral("Marrowgate::Server"), lower}}, server_, true},
        {"the catalogue, absent", {{QStringLiteral("Marrowgate"), higher}}, server_, true},
        {"one source, higher", {{QStringLiteral("Marrowgate::Server::Source::GOG"), higher}}, gog, false},
        {"one source, equal", {{QStringLiteral("Marrowgate::Server::Source::GOG"), version}}, gog, true},
        {"another source's gate", {{QStringLiteral("Marrowgate::Server::Source::GOG"), higher}}, steam, true},
        {"the catalogue's gate is not a source's", {{QStringLiteral("Marrowgate::Server"), higher}}, other, true},
        {"a longer version of the same numbers", {{QStringLiteral("Marrowgate::Server"), version + QStringLiteral(".0")}},
         server_, true},
    };
    for (const Case &c : cases) {
        client = std::make_shared<NSMarrowgateClient>();
        alerts.clear();
        catalogue.setRequirements(c.document);
        EXPECT_EQ(client->marrowgateVersionMeetsRequirement(c.keyPath, QStringLiteral("Too old."), false), c.passes)
            << c.what;
        // A gate that fails says so once, in the "Outdated" alert; one that passes is silent.
        EXPECT_EQ(alerts.requests.size(), c.passes ? 0 : 1) << c.what;
        if (!c.passes && !alerts.requests.isEmpty()) {
            EXPECT_EQ(alerts.requests[0].message, QStringLiteral("Outdated Marrowgate")) << c.what;
        }
    }

    // The macOS gate and the broken versions from the same document.
    client = std::make_shared<NSMarrowgateClient>();
    server.clearRequests();
    catalogue.setRequirements({{QStringLiteral("Marrowgate::macOS::minimumIncompatibleVersion"), QStringLiteral("10.13.6")},
                               {QStringLiteral("Marrowgate::BrokenVersions"), QVariantList{version}}});
    const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QStringLiteral("10.13.6"));
    EXPECT_TRUE(client->macOsVersionMeetsRequirement({QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")}));
    QRXComputerInformation::setMacOsVersionForTesting(QStringLiteral("10.13.5"));
    EXPECT_FALSE(client->macOsVersionMeetsRequirement({QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")}));
    EXPECT_EQ(client->marrowgateRequirement({QStringLiteral("BrokenVersions")}).toList(), QVariantList{version});
    EXPECT_EQ(server.requestsTo(CatalogueServiceFixture::kRequirementsPath).size(), 1);
}

TEST(RequirementGates, AnUnreadableDocumentLeavesEveryGatePassedAndSaysSoInTheLog)
{
    std::shared_ptr<NSMarrowgateClient> client;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    CatalogueServiceFixture catalogue(server);
    AlertRecorder alerts;
    const QString higher = AppInfo::version() + QStringLiteral(".1");
    struct Case
    {
        const char *what;
        FixtureHttpServer::Reply reply;
        const char *logged;
    };
    const QByteArray document = QStringLiteral(R"({"Marrowgate": "%1", "Marrowgate::Server": "%1"})").arg(higher).toUtf8();
    const Case cases[] = {
        {"a server error", FixtureHttpServer::Reply::text(document, 503), "status 503"},
        {"a damaged document", FixtureHttpServer::Reply::text(document.left(document.size() / 2)), "couldn't be read"},
        {"an array", FixtureHttpServer::Reply::text("[\"Marrowgate\"]"), "not a JSON object"},
        {"an empty reply", FixtureHttpServer::Reply::text(""), "an empty reply"},
    };
    LogRecorder log;
    for (const Case &c : cases) {
        client = std::make_shared<NSMarrowgateClient>();
        LogRecorder::clear();
        catalogue.setRawReply(CatalogueServiceFixture::kRequirementsPath, c.reply);
        for (const QStringList &keyPath : {QStringList{}, QStringList{QStringLiteral("Server")}})
            EXPECT_TRUE(client->marrowgateVersionMeetsRequirement(keyPath, QStringLiteral("x"), true)) << c.what;
        EXPECT_TRUE(client->macOsVersionMeetsRequirement({QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")}));
        const QStringList lines = LogRecorder::lines().filter(QStringLiteral("requirements document"));
        ASSERT_EQ(lines.size(), 1) << c.what << ": " << qPrintable(LogRecorder::lines().join(QLatin1Char('\n')));
        EXPECT_TRUE(lines[0].contains(QLatin1String(c.logged))) << qPrintable(lines[0]);
        EXPECT_TRUE(lines[0].contains(QStringLiteral("every requirement gate passes"))) << qPrintable(lines[0]);
    }
    EXPECT_TRUE(alerts.requests.isEmpty());

    // No catalogue server at all: the same, and nothing is asked.
    client = std::make_shared<NSMarrowgateClient>();
    LogRecorder::clear();
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
    server.clearRequests();
    EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({}, QStringLiteral("x"), true));
    EXPECT_EQ(LogRecorder::lines().filter(QStringLiteral("every requirement gate passes")).size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(RequirementsTest, KeyPathsBecomeFlatKeysOfTheDocument)
{
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(kDocument));
    EXPECT_EQ(NSMarrowgateClient::requirementKeyForKeyPath({}), QStringLiteral("Marrowgate"));
    EXPECT_EQ(NSMarrowgateClient::requirementKeyForKeyPath({QStringLiteral("Server"), QStringLiteral("Source"), QStringLiteral("GOG")}),
              QStringLiteral("Marrowgate::Server::Source::GOG"));
    EXPECT_EQ(client->marrowgateRequirement({}).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(client->marrowgateRequirement({QStringLiteral("BrokenVersions")}).toList(),
              QVariantList{QStringLiteral("0.0.1")});
    EXPECT_FALSE(client->marrowgateRequirement({QStringLiteral("VideoCardDetection")}).isValid());
    EXPECT_EQ(documentRequests(), 1) << "the document is fetched once per run";
}

TEST_F(RequirementsTest, GatesCompareTheProgramsVersion)
{
    const QString version = AppInfo::version();
    server.setReply("/api/mgRequirements.json",
                    FixtureHttpServer::Reply::text(QStringLiteral(R"({"Marrowgate::Equal": "%1", "Marrowgate::Higher": "%1.1"})")
                                                       .arg(version)
                                                       .toUtf8()));
    EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Equal")}, QStringLiteral("old"), false));
    EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Absent")}, QStringLiteral("old"), false));
    EXPECT_TRUE(alerts.isEmpty());

    EXPECT_FALSE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Higher")}, QStringLiteral("Too old."), false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("Too old."));

    // Immediate: the update dialog, whose first button says Update; declined, nothing more.
    EXPECT_FALSE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Higher")}, QStringLiteral("Too old."), true));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[1].buttons, (QStringList{QStringLiteral("Update"), QStringLiteral("Cancel")}));

    // Accepted: the updater tells how this program is updated.
    answer = ModalResponseFirstButton;
    NSMarrowgateClient::showUpdateDialogWithMessage(QStringLiteral("Too old."));
    ASSERT_EQ(alerts.size(), 4);
    EXPECT_TRUE(alerts[3].message.contains(QStringLiteral("package manager")));
}

TEST_F(RequirementsTest, TheMacOsTestAnswersYesFromTheRequiredVersionOn)
{
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(kDocument));
    const QStringList key = {QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")};
    for (const auto &[version, expected] : {std::pair{"10.14.6", false}, {"10.15", true}, {"11.2", true}}) {
        const QRXComputerInformation::ScopedMacOsVersion scopedMacOsVersion(QString::fromLatin1(version));
        EXPECT_EQ(client->macOsVersionMeetsRequirement(key), expected) << version;
    }
    EXPECT_TRUE(client->macOsVersionMeetsRequirement({QStringLiteral("Absent")}));
}

TEST_F(RequirementsTest, AFailedFetchLeavesEveryGateOpenForTheRun)
{
    struct Case
    {
        const char *name;
        FixtureHttpServer::Reply reply;
    };
    const Case cases[] = {
        {"server error", FixtureHttpServer::Reply::text(kDocument, 500)},
        {"not JSON", FixtureHttpServer::Reply::text("<html>maintenance</html>")},
        {"empty", FixtureHttpServer::Reply::text("")},
    };
    for (const Case &c : cases) {
        client = std::make_shared<NSMarrowgateClient>();
        server.clearRequests();
        server.setReply("/api/mgRequirements.json", c.reply);
        EXPECT_FALSE(client->marrowgateRequirement({}).isValid()) << c.name;
        EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Server")}, QStringLiteral("x"), true)) << c.name;
        EXPECT_EQ(documentRequests(), 1) << c.name << ": no second fetch in the same run";
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(RequirementsTest, AnUnreachableServerIsAskedOnce)
{
    server.stop();
    EXPECT_FALSE(client->marrowgateRequirement({}).isValid());
    // Back up within the run: still not asked, the gates stay open.
    ASSERT_TRUE(server.start(server.port()));
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(kDocument));
    EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({QStringLiteral("Server")}, QStringLiteral("x"), false));
    EXPECT_EQ(documentRequests(), 0);
}

TEST_F(RequirementsTest, WithoutACatalogueServerNothingIsFetched)
{
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
    EXPECT_TRUE(client->marrowgateVersionMeetsRequirement({}, QStringLiteral("x"), true));
    EXPECT_TRUE(client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("x")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(RequirementsTest, AnUndetectedVideoCardOffersToSendItsFacts)
{
    // A system without cards: nothing marks it as a virtual machine.
    const QString root = QDir::tempPath() + QStringLiteral("/no-cards");
    QDir().mkpath(root);
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    UserDefaults::setObject(QStringLiteral("noreply@example.org"), QStringLiteral("noReplyMailAddress"));
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "0.0.1"})"));
    server.setReply("/en/send_form_email.php", FixtureHttpServer::Reply::text("<!-- Success -->"));

    answer = ModalResponseFirstButton;
    EXPECT_TRUE(client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(
        QStringLiteral("Your video card type could not be detected.")));
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Help the Marrowgate"));
    EXPECT_TRUE(alerts[0].informativeText.startsWith(QStringLiteral("Your video card type could not be detected. You can help the Marrowgate")));
    EXPECT_EQ(alerts[1].message, QStringLiteral("Message sent with success!"));

    const auto posts = server.requestsTo("/en/send_form_email.php");
    ASSERT_EQ(posts.size(), 1);
    const auto fields = FixtureHttpServer::formFields(posts[0].body);
    EXPECT_EQ(fields.value(QStringLiteral("name")), QStringLiteral("Anonymous User"));
    EXPECT_EQ(fields.value(QStringLiteral("email")), QStringLiteral("noreply@example.org"));
    EXPECT_EQ(fields.value(QStringLiteral("subject")), QStringLiteral("Video card details"));
    EXPECT_TRUE(fields.value(QStringLiteral("comment")).startsWith(QStringLiteral("MG version: %1\nModel: ").arg(AppInfo::version())));

    // Declined: nothing is sent.
    answer = ModalResponseSecondButton;
    EXPECT_TRUE(client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("x")));
    EXPECT_EQ(server.requestsTo("/en/send_form_email.php").size(), 1);

    UserDefaults::removeObjectForKey(QStringLiteral("noReplyMailAddress"));
}

TEST_F(RequirementsTest, TheReportCarriesTheCardsAndTheModelAsText)
{
    // The model and the card's name come from the system's files; the
    // service reads the comment as HTML.
    const QString root = QDir::tempPath() + QStringLiteral("/hostile-card-system");
    QDir(root).removeRecursively();
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QString device = root + QStringLiteral("/sys/devices/pci0000:00/0000:01:00.0");
    write(device + QStringLiteral("/vendor"), "0x10de\n");
    write(device + QStringLiteral("/device"), "0x1c03\n");
    write(root + QStringLiteral("/usr/share/misc/pci.ids"), "10de  NVIDIA Corporation\n\t1c03  <img src=x onerror=alert(1)>\n");
    write(root + QStringLiteral("/sys/class/dmi/id/product_name"), "<script>Box</script>\n");
    QDir().mkpath(root + QStringLiteral("/sys/class/drm/card0"));
    QFile::link(device, root + QStringLiteral("/sys/class/drm/card0/device"));
    const QRXComputerInformation::ScopedSystemRoot scopedSystemRoot(root);
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "0.0.1"})"));
    server.setReply("/en/send_form_email.php", FixtureHttpServer::Reply::text("<!-- Success -->"));
    answer = ModalResponseFirstButton;
    EXPECT_TRUE(client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("x")));
    const auto posts = server.requestsTo("/en/send_form_email.php");
    ASSERT_EQ(posts.size(), 1);
    const QString comment = FixtureHttpServer::formFields(posts[0].body).value(QStringLiteral("comment"));
    EXPECT_TRUE(comment.contains(QStringLiteral("Model: &lt;script&gt;Box&lt;/script&gt;\n"))) << qPrintable(comment);
    EXPECT_TRUE(comment.contains(QStringLiteral("name = \"NVIDIA &lt;img src=x onerror=alert(1)&gt;\""))) << qPrintable(comment);
    EXPECT_FALSE(comment.contains(QLatin1Char('<'))) << qPrintable(comment);
}

TEST_F(RequirementsTest, AnOldProgramIsOfferedTheUpdateInsteadOfTheReport)
{
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "999.0"})"));
    EXPECT_FALSE(client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("Card unknown.")));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_EQ(alerts[0].informativeText,
              QStringLiteral("Card unknown. Newest Marrowgate versions have a better detection of video card related "
                             "informations. Update Marrowgate to fix that."));
}
