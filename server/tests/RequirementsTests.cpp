#include "server/NSMarrowgateClient.h"

#include "platform/AppInfo.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"

#include <QDir>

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
        NSMarrowgateClient::resetCachesForTesting();
        recorder.rule = [this](const QRXAlertRequest &) { return QRXAlertAnswer{answer}; };
    }
    int documentRequests() const { return server.requestsTo("/api/mgRequirements.json").size(); }

    FixtureHttpServer server;
    AlertRecorder recorder;
    QList<QRXAlertRequest> &alerts = recorder.requests;
    int answer = ModalResponseSecondButton;
};

} // namespace

TEST_F(RequirementsTest, KeyPathsBecomeFlatKeysOfTheDocument)
{
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(kDocument));
    EXPECT_EQ(NSMarrowgateClient::requirementKeyForKeyPath({}), QStringLiteral("Marrowgate"));
    EXPECT_EQ(NSMarrowgateClient::requirementKeyForKeyPath({QStringLiteral("Server"), QStringLiteral("Source"), QStringLiteral("GOG")}),
              QStringLiteral("Marrowgate::Server::Source::GOG"));
    EXPECT_EQ(NSMarrowgateClient::marrowgateRequirement({}).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(NSMarrowgateClient::marrowgateRequirement({QStringLiteral("BrokenVersions")}).toList(),
              QVariantList{QStringLiteral("0.0.1")});
    EXPECT_FALSE(NSMarrowgateClient::marrowgateRequirement({QStringLiteral("VideoCardDetection")}).isValid());
    EXPECT_EQ(documentRequests(), 1) << "the document is fetched once per run";
}

TEST_F(RequirementsTest, GatesCompareTheProgramsVersion)
{
    const QString version = AppInfo::version();
    server.setReply("/api/mgRequirements.json",
                    FixtureHttpServer::Reply::text(QStringLiteral(R"({"Marrowgate::Equal": "%1", "Marrowgate::Higher": "%1.1"})")
                                                       .arg(version)
                                                       .toUtf8()));
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Equal")}, QStringLiteral("old"), false));
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Absent")}, QStringLiteral("old"), false));
    EXPECT_TRUE(alerts.isEmpty());

    EXPECT_FALSE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Higher")}, QStringLiteral("Too old."), false));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_EQ(alerts[0].informativeText, QStringLiteral("Too old."));

    // Immediate: the update dialog, whose first button says Update; declined, nothing more.
    EXPECT_FALSE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Higher")}, QStringLiteral("Too old."), true));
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
        QRXComputerInformation::setMacOsVersionForTesting(QString::fromLatin1(version));
        EXPECT_EQ(NSMarrowgateClient::macOsVersionMeetsRequirement(key), expected) << version;
    }
    EXPECT_TRUE(NSMarrowgateClient::macOsVersionMeetsRequirement({QStringLiteral("Absent")}));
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
        NSMarrowgateClient::resetCachesForTesting();
        server.clearRequests();
        server.setReply("/api/mgRequirements.json", c.reply);
        EXPECT_FALSE(NSMarrowgateClient::marrowgateRequirement({}).isValid()) << c.name;
        EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Server")}, QStringLiteral("x"), true)) << c.name;
        EXPECT_EQ(documentRequests(), 1) << c.name << ": no second fetch in the same run";
    }
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(RequirementsTest, AnUnreachableServerIsAskedOnce)
{
    server.stop();
    EXPECT_FALSE(NSMarrowgateClient::marrowgateRequirement({}).isValid());
    // Back up within the run: still not asked, the gates stay open.
    ASSERT_TRUE(server.start(server.port()));
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(kDocument));
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({QStringLiteral("Server")}, QStringLiteral("x"), false));
    EXPECT_EQ(documentRequests(), 0);
}

TEST_F(RequirementsTest, WithoutACatalogueServerNothingIsFetched)
{
    UserDefaults::removeObjectForKey(QStringLiteral("catalogueServerURL"));
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsRequirement({}, QStringLiteral("x"), true));
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("x")));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(RequirementsTest, AnUndetectedVideoCardOffersToSendItsFacts)
{
    // A system without cards: nothing marks it as a virtual machine.
    const QString root = QDir::tempPath() + QStringLiteral("/no-cards");
    QDir().mkpath(root);
    QRXComputerInformation::setSystemRootForTesting(root);
    UserDefaults::setObject(QStringLiteral("noreply@example.org"), QStringLiteral("noReplyMailAddress"));
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "0.0.1"})"));
    server.setReply("/en/send_form_email.php", FixtureHttpServer::Reply::text("<!-- Success -->"));

    answer = ModalResponseFirstButton;
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(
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
    EXPECT_TRUE(NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("x")));
    EXPECT_EQ(server.requestsTo("/en/send_form_email.php").size(), 1);

    QRXComputerInformation::setSystemRootForTesting({});
    UserDefaults::removeObjectForKey(QStringLiteral("noReplyMailAddress"));
}

TEST_F(RequirementsTest, AnOldProgramIsOfferedTheUpdateInsteadOfTheReport)
{
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text(R"({"Marrowgate::VideoCardDetection": "999.0"})"));
    EXPECT_FALSE(NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(QStringLiteral("Card unknown.")));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].message, QStringLiteral("Outdated Marrowgate"));
    EXPECT_EQ(alerts[0].informativeText,
              QStringLiteral("Card unknown. Newest Marrowgate versions have a better detection of video card related "
                             "informations. Update Marrowgate to fix that."));
}
