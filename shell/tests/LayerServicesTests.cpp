#include "platform/RegisteredHooks.h"
#include "shell/LayerServices.h"

#include "library/NSLibraryGridView.h"
#include "model/ModelServices.h"
#include "platform/QRXAlert.h"
#include "server/NSMarrowgateClient.h"
#include "shell/AlertLogResponder.h"
#include "shell/MGThemeResources.h"
#include "widgets/NSMGWebView.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"

#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What a lower layer asks and the shell answers from the start, before any
// window of the program is made.
struct RegisteredAnswer
{
    const char *name;
    std::function<void()> forget;
    std::function<void()> check;
};

} // namespace

TEST(LayerServicesTest, TheLowerLayersAreAnsweredFromTheStart)
{
    const RegisteredHooks::Scope hooks;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString alertLog = folder.filePath(QStringLiteral("alerts.jsonl"));

    const RegisteredAnswer answers[] = {
        {"the grid's theme", [] { NSLibraryGridView::setThemeResources({}, {}); },
         [] {
             const QVariantMap properties = MGThemeResources::themeProperties();
             ASSERT_FALSE(properties.isEmpty());
             EXPECT_EQ(NSLibraryGridView::themeProperties(), properties);
         }},
        {"the alert log a program run by a test asks for", [] {},
         [&alertLog] {
             AlertRecorder recorder;
             const ScopedVariable log(AlertLogResponder::logVariable, QFile::encodeName(alertLog));
             LayerServices::registerAll(std::make_shared<NSMarrowgateClient>());
             QRXAlert::showAlertOfType(AlertTypeNotice, QStringLiteral("Logged"));
             EXPECT_TRUE(recorder.requests.isEmpty());
             QFile file(alertLog);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_TRUE(file.readAll().contains("\"message\":\"Logged\""));
         }},
    };
    for (const RegisteredAnswer &answer : answers) {
        SCOPED_TRACE(answer.name);
        answer.forget();
        LayerServices::registerAll(std::make_shared<NSMarrowgateClient>());
        answer.check();
    }
}

// The model's questions of the catalogue go to the client the wiring was
// handed, and are answered from what that client keeps.
TEST(LayerServicesTest, TheCatalogueQuestionsGoToTheClientTheWiringWasHanded)
{
    const RegisteredHooks::Scope hooks;
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    const char *path = "/api/mgDependencies1.0.json";
    QFile::remove(NSMarrowgateClient::dependencyCachePath());
    server.setReply(path, FixtureHttpServer::Reply::text(R"([{"name":"Steam"}])"));
    const auto handed = std::make_shared<NSMarrowgateClient>();
    ASSERT_EQ(handed->portsDependencyNames(), QStringList{QStringLiteral("Steam")});

    server.setReply(path, FixtureHttpServer::Reply::text(R"([{"name":"Origin"}])"));
    LayerServices::registerCatalogueClient(handed);
    EXPECT_EQ(ModelServices::dependencyNames(), QStringList{QStringLiteral("Steam")});
    EXPECT_EQ(server.requestsTo(path).size(), 1);
    QFile::remove(NSMarrowgateClient::dependencyCachePath());
}

// The web view sends as mail only what the mail form client would send, and
// never lets the page post the form itself by another way.
TEST(LayerServicesTest, TheWebViewSendsAsMailOnlyWhatTheMailFormClientWouldSend)
{
    using Navigation = NSMGWebView::Navigation;
    struct Case
    {
        const char *catalogue;
        const char *post;
        Navigation expected;
    };
    const Case cases[] = {
        {"https://catalogue.example.net/", "https://catalogue.example.net/en/send_form_email.php", Navigation::SendMail},
        {"https://catalogue.example.net/", "https://catalogue.example.net:443/en/send_form_email.php", Navigation::SendMail},
        {"https://catalogue.example.net/", "https://CATALOGUE.example.net/en/send_form_email.php?x=1", Navigation::SendMail},
        {"https://catalogue.example.net/", "http://catalogue.example.net/en/send_form_email.php", Navigation::Refuse},
        {"https://catalogue.example.net/", "https://catalogue.example.net:444/en/send_form_email.php", Navigation::Refuse},
        {"http://catalogue.example.net/", "http://catalogue.example.net/en/send_form_email.php", Navigation::Refuse},
        {"http://catalogue.example.net/", "https://catalogue.example.net/en/send_form_email.php", Navigation::Refuse},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/en/send_form_email.php", Navigation::SendMail},
        {"http://localhost:8080/", "http://localhost:8080/en/send_form_email.php", Navigation::SendMail},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8081/en/send_form_email.php", Navigation::Refuse},
        {"https://catalogue.example.net/base/", "https://catalogue.example.net/base/en/send_form_email.php", Navigation::SendMail},
    };
    for (const Case &c : cases) {
        UserDefaults::setObject(QString::fromUtf8(c.catalogue), ServiceSettings::kCatalogueServerURL);
        EXPECT_EQ(NSMGWebView::shouldLoadUrl(QUrl(QString::fromUtf8(c.post)), QByteArray("name=a&message=b"), false), c.expected)
            << c.post << " with the catalogue at " << c.catalogue;
    }
}
