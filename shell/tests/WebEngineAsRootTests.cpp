// The whole program, run as a child process on the test's display, shows its
// news page in the web engine whoever runs it: as root (as these machines
// run the tests) it starts the engine without its sandbox by itself; and a
// start whose first tab shows no page loads no web engine at all.

#include "shell/AlertLogResponder.h"

#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaultsKeys.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Starts the program in a private home under the root, with these settings,
// its alerts answered and logged in the root's "alerts.jsonl".
void startProgram(QProcess &program, const QString &root, const QVariantMap &settings)
{
    const QString home = root + QStringLiteral("/home");
    const QString runtime = root + QStringLiteral("/runtime");
    for (const QString &folder : {home + QStringLiteral("/.config/Marrowgate"), home + QStringLiteral("/.local/share"),
                                  home + QStringLiteral("/.local/state"), home + QStringLiteral("/.cache"), runtime})
        ASSERT_TRUE(QDir().mkpath(folder));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(PropertyList::writeToFile(home + QStringLiteral("/.config/Marrowgate/Marrowgate.plist"), settings));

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

    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted());
}

bool alertLogHas(const QString &root, const QString &text)
{
    QFile log(root + QStringLiteral("/alerts.jsonl"));
    if (!log.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const QJsonObject alert = QJsonDocument::fromJson(line).object();
        if (alert.value(QStringLiteral("title")).toString() == text || alert.value(QStringLiteral("message")).toString() == text)
            return true;
    }
    return false;
}

// The files the process has mapped whose path contains the text.
QStringList mappedFilesContaining(qint64 pid, const QString &text)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList files;
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(its maps couldn't be read)")};
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && path.contains(text) && !files.contains(path))
            files << path;
    }
    return files;
}

} // namespace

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
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startProgram(program, root,
                                         QVariantMap{{ServiceSettings::kCatalogueServerURL, server.baseUrl() + QStringLiteral("/")},
                                                     {ServiceSettings::kNewsPageURL, server.urlFor(QStringLiteral("/news.html"))},
                                                     {ServiceSettings::kAnalyticsCollectURL, server.urlFor(QStringLiteral("/collect"))},
                                                     {UserDefaultsKeys::offeredGamesFolder, 1}}));
    // The picture is asked for once the engine's page process has read the page.
    const bool drawn = processEventsUntil(
        [&] { return !server.requestsTo("/drawn.png").isEmpty() || program.state() == QProcess::NotRunning; }, 120000);
    const bool running = program.state() == QProcess::Running;
    // The engine was loaded for the page, when it was shown.
    EXPECT_FALSE(mappedFilesContaining(program.processId(), QStringLiteral("libQt6WebEngineCore")).isEmpty());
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

TEST(WebEngineAsRoot, AStartWhoseFirstTabShowsNoPageLoadsNoWebEngine)
{
    // Without a news page the window opens on the library, which shows none.
    FixtureHttpServer server;
    ASSERT_TRUE(server.start());
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text("{}"));
    server.setReply("/collect", FixtureHttpServer::Reply::text(""));
    const QString root = TestEnvironment::makeScratchFolder(QStringLiteral("web-root"));
    QProcess program;
    ASSERT_NO_FATAL_FAILURE(startProgram(program, root,
                                         QVariantMap{{ServiceSettings::kCatalogueServerURL, server.baseUrl() + QStringLiteral("/")},
                                                     {ServiceSettings::kAnalyticsCollectURL, server.urlFor(QStringLiteral("/collect"))},
                                                     {UserDefaultsKeys::offeredGamesFolder, 1}}));
    // The analytics notice comes once the start is over and the window shown.
    const bool started = processEventsUntil([&] {
        return alertLogHas(root, QStringLiteral("Google Analytics in MG")) || program.state() == QProcess::NotRunning;
    }, 60000);
    const QStringList engine = mappedFilesContaining(program.processId(), QStringLiteral("WebEngine"))
                               + mappedFilesContaining(program.processId(), QStringLiteral("webengine"));
    const bool running = program.state() == QProcess::Running;
    program.terminate();
    program.waitForFinished(30000);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    ASSERT_TRUE(started && running) << errors.toStdString();
    EXPECT_TRUE(engine.isEmpty()) << engine.join(QLatin1Char(' ')).toStdString();
}
