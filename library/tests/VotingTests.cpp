#include "library/NSAppData.h"
#include "library/NSVotingBox.h"
#include "library/NSVotingPanel.h"
#include "library/NSVotingStarPicker.h"
#include "platform/QRXAlert.h"
#include "platform/UserDefaults.h"
#include "server/NSMGUserClient.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainLoopGapMeter.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestStrings.h"
#include "server/NSMarrowgateClient.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

const QString kVoter = qs("alice");
const QString kVoterPassword = qs("s3cret wörd&=?");

QRXVideoCard card(const char *name, const char *type, const char *vendorID, const char *deviceID)
{
    return QRXVideoCard(QVariantMap{{qs("name"), qs(name)},
                                    {qs("type"), qs(type)},
                                    {qs("vendorID"), qs(vendorID)},
                                    {qs("deviceID"), qs(deviceID)},
                                    {qs("kextLoaded"), true}});
}

std::shared_ptr<NSAppData> entry(qint64 id = 42)
{
    return NSAppData::initServerAppWithDictionary(id, {{qs("name"), qs("Space Game")}, {qs("path"), qs("space-game")}});
}

QStringList filledStars(const NSVotingStarPicker &picker)
{
    QStringList stars;
    for (int i = 0; i < 5; ++i)
        stars.append(picker.starAt(i)->text());
    return stars;
}

TEST(VotingStars, EachStarFillsTheStarsUpToItself)
{
    const QString on = qs("\u2605");
    const QString off = qs(" ");
    NSVotingStarPicker picker;
    EXPECT_EQ(picker.vote(), 4);
    EXPECT_EQ(filledStars(picker), (QStringList{on, on, on, on, off}));
    struct Case
    {
        int star;
        QStringList shown;
    };
    const Case cases[] = {{5, {on, on, on, on, on}}, {1, {on, off, off, off, off}}, {3, {on, on, on, off, off}},
                          {2, {on, on, off, off, off}}, {4, {on, on, on, on, off}}};
    for (const Case &c : cases) {
        picker.starAt(c.star - 1)->click();
        EXPECT_EQ(picker.vote(), c.star);
        EXPECT_EQ(filledStars(picker), c.shown) << c.star;
    }
    NSVotingBox box;
    EXPECT_EQ(box.vote(), 4);
    box.picker()->starAt(1)->click();
    EXPECT_EQ(box.vote(), 2);
}

class VotingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        catalogue = std::make_unique<CatalogueServiceFixture>(server);
        server.addForumAccount(kVoter, kVoterPassword);
        catalogue->addVoter(kVoter, kVoterPassword);
        panel.setMgUserClient(&client, nullptr);
        panel.setAppID(42);
        panel.setVideoCard(card("GeForce GTX 1060", "NVIDIA", "0x10de", "0x1c03"));
    }

    void logIn() { ASSERT_TRUE(client.loginWithUsername(kVoter, kVoterPassword)); }

    // Votes and waits for the reply to be handled.
    void voteAndWait()
    {
        QSignalSpy answered(&panel, &NSVotingPanel::voteAnswered);
        panel.applyVote();
        ASSERT_TRUE(answered.wait(15000));
    }

    FixtureHttpServer server;
    std::unique_ptr<CatalogueServiceFixture> catalogue;
    AlertRecorder alerts;
    NSMGUserClient client;
    NSVotingPanel panel{std::make_shared<NSMarrowgateClient>()};
};

TEST_F(VotingTest, TheVoteCarriesItsFieldsInTheQueryAndTheAccountInTheBody)
{
    logIn();
    panel.show();
    voteAndWait();
    ASSERT_EQ(catalogue->voteRequests().size(), 1);
    const FixtureHttpServer::Request request = catalogue->voteRequests().first();
    EXPECT_EQ(request.method, "POST");
    const QMap<QString, QString> query = FixtureHttpServer::formFields(request.query);
    EXPECT_EQ(query.value(qs("app_id")), qs("42"));
    EXPECT_EQ(query.value(qs("app_rate")), qs("4"));
    EXPECT_EQ(query.value(qs("vc_type")), qs("NVIDIA"));
    EXPECT_EQ(query.value(qs("vc_device_id")), qs("0x1c03"));
    EXPECT_EQ(query.value(qs("vc_vendor_id")), qs("0x10de"));
    EXPECT_FALSE(query.contains(qs("password")));
    EXPECT_FALSE(query.contains(qs("user")));
    EXPECT_FALSE(QUrl::fromPercentEncoding(request.query).contains(kVoterPassword));
    const QMap<QString, QString> body = FixtureHttpServer::formFields(request.body);
    EXPECT_EQ(body.value(qs("user")), kVoter);
    EXPECT_EQ(body.value(qs("password")), kVoterPassword);
    EXPECT_EQ(alerts.messages().last(), qs("Your vote has been computed!"));
    EXPECT_FALSE(panel.isVisible()) << "a counted vote closes the panel";

    // The panel keeps the last vote for the next one.
    panel.picker()->starTwoClick();
    voteAndWait();
    ASSERT_EQ(catalogue->voteRequests().size(), 2);
    EXPECT_EQ(FixtureHttpServer::formFields(catalogue->voteRequests().at(1).query).value(qs("app_rate")), qs("2"));
    voteAndWait();
    EXPECT_EQ(FixtureHttpServer::formFields(catalogue->voteRequests().at(2).query).value(qs("app_rate")), qs("2"));
}

TEST_F(VotingTest, ARefusedVoteIsShownAndThePanelStaysOpen)
{
    // An account of the forum whose votes the service doesn't take.
    server.addForumAccount(qs("bob"), qs("pw"));
    ASSERT_TRUE(client.loginWithUsername(qs("bob"), qs("pw")));
    panel.show();
    voteAndWait();
    EXPECT_EQ(alerts.messages().last(), qs(CatalogueServiceFixture::kVoteWrongAccount));
    EXPECT_EQ(alerts.requests.last().alertType, AlertTypeError);
    EXPECT_TRUE(panel.isVisible());

    // Only the exact success text counts.
    catalogue->setRawReply(CatalogueServiceFixture::kRateAppPath, FixtureHttpServer::Reply::text("Success"));
    voteAndWait();
    EXPECT_EQ(alerts.messages().last(), qs("Success"));
    EXPECT_TRUE(panel.isVisible());

    // A failed connection is told with the transfer's own text.
    server.stop();
    voteAndWait();
    EXPECT_EQ(alerts.requests.last().alertType, AlertTypeError);
    EXPECT_NE(alerts.messages().last(), qs(CatalogueServiceFixture::kVoteSuccess));
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(VotingTest, ThePasswordGoesOnlyOverHttpsOrToThisMachine)
{
    logIn();
    UserDefaults::setObject(qs("http://192.0.2.1/"), qs("catalogueServerURL"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(NSVotingPanel::sendVote(42, 4, *panel.videoCard(), kVoter, kVoterPassword));
    EXPECT_LT(timer.elapsed(), 2000) << "refused before any connection";
    EXPECT_TRUE(NSVotingPanel::voteAddress(42, 4, *panel.videoCard()).toString().startsWith(qs("http://192.0.2.1/api/rateApp.php?")));
    // The panel then has no reply to show.
    voteAndWait();
    EXPECT_EQ(alerts.messages().last(), qs("An unknown error has happened. Please, check your internet connection."));
}

TEST_F(VotingTest, NoVoteWithoutAnAccountOrAKnownCard)
{
    panel.applyVote();
    EXPECT_EQ(alerts.messages(), QStringList{qs("You must be logged in to vote!")});
    logIn();
    panel.setVideoCard(card("Card", "", "0x10de", "0x1c03"));
    panel.applyVote();
    panel.setVideoCard(card("Card", "NVIDIA", "", "0x1c03"));
    panel.applyVote();
    panel.setVideoCard(std::nullopt);
    panel.applyVote();
    // The card's alerts come once the requirements have answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.requests.size() == 4 && panel.voteButton()->isEnabled(); }, 20000));
    QStringList cardAlerts = alerts.messages().mid(1);
    cardAlerts.sort();
    EXPECT_EQ(cardAlerts, (QStringList{qs("We couldn't detect your video card type."), qs("We couldn't detect your video card type."),
                                       qs("We couldn't detect your video card vendor and/or device ID.")}));
    EXPECT_TRUE(catalogue->voteRequests().isEmpty());
}

TEST_F(VotingTest, TheVoteButtonAnswersWhileTheCatalogueServerHangs)
{
    // An unknown card asks the requirements whether to say so.
    auto silent = std::make_unique<SilentServer>();
    ASSERT_TRUE(silent->isListening());
    UserDefaults::setObject(silent->url(), qs("catalogueServerURL"));
    panel.setVideoCard(card("Card", "", "0x10de", "0x1c03"));
    panel.show();

    MainLoopGapMeter meter;
    panel.voteButton()->click();
    const int ticksAfterClick = meter.ticks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return meter.ticks() >= ticksAfterClick + 5; }, 30000));
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
    EXPECT_FALSE(panel.voteButton()->isEnabled()) << "the button waits with the panel";
    EXPECT_TRUE(alerts.requests.isEmpty());

    // The server gone, the requirements answer (every gate passes) and the
    // panel tells why it can't vote.
    silent.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts.requests.isEmpty() && panel.voteButton()->isEnabled(); }, 20000));
    EXPECT_EQ(alerts.messages(), QStringList{qs("We couldn't detect your video card type.")});
    EXPECT_LT(meter.longestGapMs(), MainLoopGapMeter::kAnsweringLimitMs);
}

TEST_F(VotingTest, StartingAVoteAsksForTheCardOnlyWhenThereAreSeveral)
{
    const QRXVideoCard nvidia = card("GeForce GTX 1060", "NVIDIA", "0x10de", "0x1c03");
    const QRXVideoCard intel = card("UHD Graphics 630", "Intel HD", "0x8086", "0x3e92");

    panel.rateGameWithCards(entry(7), nvidia, {nvidia});
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.appID(), 7);
    EXPECT_EQ(panel.windowTitle(), qs("Rating \"Space Game\" on NVIDIA"));
    saveWizardScreenshot(panel, qs("voting-panel"));
    panel.cancelButton()->click();
    EXPECT_FALSE(panel.isVisible());

    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton); });
    panel.rateGameWithCards(entry(8), nvidia, {nvidia, intel});
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests.first().message, qs("Video card"));
    EXPECT_EQ(alerts.requests.first().informativeText, qs("Select with which video card did you tested \"Space Game\"."));
    EXPECT_FALSE(panel.isVisible()) << "a cancelled card question opens no panel";
    EXPECT_EQ(panel.appID(), 7);

    alerts.answerWith([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseFirstButton); });
    panel.rateGameWithCards(entry(9), intel, {nvidia, intel});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.appID(), 9);
    EXPECT_EQ(panel.videoCard()->type(), qs("NVIDIA")) << "the first card of the list is chosen";
    panel.closeWindow();

    alerts.clear();
    QRXVideoCard virtualCard(QVariantMap{{qs("name"), qs("SVGA")}, {qs("isVirtualMachineVideoCard"), true}});
    panel.rateGameWithCards(entry(10), virtualCard, {virtualCard});
    EXPECT_EQ(alerts.messages(), QStringList{qs("We couldn't detect your video card type from inside your virtual machine. "
                                                "Considering that, we can't add your vote to a proper category.")});
    EXPECT_FALSE(panel.isVisible());

    alerts.clear();
    panel.rateGameWithCards(entry(1), nvidia, {nvidia});
    EXPECT_TRUE(alerts.requests.isEmpty()) << "no vote for an entry without a catalogue id";
    EXPECT_FALSE(panel.isVisible());
}

} // namespace
