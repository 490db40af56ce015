// The whole program, run as a child process on the test's display, shows its
// news page in the web engine whoever runs it: as root (as these machines
// run the tests) it starts the engine without its sandbox by itself.

#include "shell/AlertLogResponder.h"

#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaultsKeys.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

TEST(WebEngineAsRoot, TheNewsPageIsShownWithoutTheSandboxSwitchedOffByTheCaller)
{
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    FixtureHttpServer::Reply page = FixtureHttpServer::Reply::text(
        "<!DOCTYPE html><html><body><h1 id=\"page-content-title\">News</h1><img src=\"/drawn.png\"></body></html>");
    page.contentType = "text/html; charset=utf-8";
    server.setReply("/news.html", page);
    server.setReply("/drawn.png", FixtureHttpServer::Reply::text(""));
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text("{}"));
    server.setReply("/collect", FixtureHttpServer::Reply::text(""));

    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("web-root"));
    const QString home = root + QStringLiteral("/home");
    const QString runtime = root + QStringLiteral("/runtime");
    for (const QString &folder : {home + QStringLiteral("/.config/Marrowgate"), home + QStringLiteral("/.local/share"),
                                  home + QStringLiteral("/.local/state"), home + QStringLiteral("/.cache"), runtime})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(PropertyList::writeToFile(home + QStringLiteral("/.config/Marrowgate/Marrowgate.plist"),
                                          QVariantMap{{ServiceSettings::kCatalogueServerURL, server.baseUrl() + QStringLiteral("/")},
                                           {ServiceSettings::kNewsPageURL, server.urlFor(QStringLiteral("/news.html"))},
                                           {ServiceSettings::kAnalyticsCollectURL, server.urlFor(QStringLiteral("/collect"))},
                                           {UserDefaultsKeys::offeredGamesFolder, 1}}));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // What the other web tests are given: here only the program may switch it off.
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QString::fromLatin1(AlertLogResponder::logVariable), root + QStringLiteral("/alerts.jsonl"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
    // The picture is asked for once the engine's page process has read the page.
    const bool drawn = processEventsUntil(
        [&] { return !server.requestsTo("/drawn.png").isEmpty() || program.state() == QProcess::NotRunning; }, 120000);
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    program.waitForFinished(30000);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(running) << "ended with status " << program.exitCode() << ": " << errors.toStdString();
    EXPECT_FALSE(server.requestsTo("/drawn.png").isEmpty());
    if (::geteuid() == 0) {
        EXPECT_EQ(errors.count(QStringLiteral("without the web engine's sandbox")), 1) << errors.toStdString();
    }
}
