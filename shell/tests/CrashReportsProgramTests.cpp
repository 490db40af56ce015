// The whole program, run as a child process: it crashes on a fatal signal,
// and its next start offers the report and sends it as the setting says.

#include "shell/AlertLogResponder.h"
#include "shell/CrashLogCheck.h"

#include "platform/AppInfo.h"
#include "platform/PropertyList.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaultsKeys.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

const QByteArray kMailPath = "/en/send_form_email.php";

// One private home for the program's runs, its settings and its alert log.
class ProgramHome
{
public:
    explicit ProgramHome(const QVariantMap &settings)
        : m_root(TestEnvironment::makeScratchFolder(QStringLiteral("program-home")))
    {
        for (const QString &folder : {home(), configHome(), stateHome(), home() + QStringLiteral("/.local/share"),
                                      home() + QStringLiteral("/.cache"), runtime()})
            QDir().mkpath(folder);
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir().mkpath(configHome() + QStringLiteral("/Marrowgate"));
        m_written = PropertyList::writeToFile(settingsFile(), settings).ok();
    }

    bool written() const { return m_written; }
    QString home() const { return m_root + QStringLiteral("/home"); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString stateHome() const { return home() + QStringLiteral("/.local/state"); }
    QString runtime() const { return m_root + QStringLiteral("/runtime"); }
    QString settingsFile() const { return configHome() + QStringLiteral("/Marrowgate/Marrowgate.plist"); }
    QString alertLog() const { return m_root + QStringLiteral("/alerts.jsonl"); }
    QString reportsFolder() const { return stateHome() + QStringLiteral("/Marrowgate/CrashReports"); }

    QVariantMap settings() const { return PropertyList::readDictionaryFromFile(settingsFile()).valueOr(QVariantMap()); }
    QList<QJsonObject> alerts() const
    {
        QList<QJsonObject> lines;
        QFile file(alertLog());
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines << QJsonDocument::fromJson(line).object();
        }
        return lines;
    }
    bool hasAlertTitledOrSaying(const QString &text) const
    {
        for (const QJsonObject &alert : alerts()) {
            if (alert.value(QStringLiteral("title")).toString() == text || alert.value(QStringLiteral("message")).toString() == text)
                return true;
        }
        return false;
    }

    void start(QProcess &program) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home() + QStringLiteral("/.local/share"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home() + QStringLiteral("/.cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        environment.insert(QString::fromLatin1(AlertLogResponder::logVariable), alertLog());
        environment.insert(QString::fromLatin1(AlertLogResponder::inputVariable), QStringLiteral("I pressed Play"));
        program.setProcessEnvironment(environment);
        // Its crash is meant: no core file.
        program.setChildProcessModifier([] {
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
        });
        program.start(QStringLiteral(MG_MARROWGATE_PROGRAM), {});
    }

private:
    QString m_root;
    bool m_written = false;
};

} // namespace

TEST(CrashReportsProgram, AProgramEndedByAFatalSignalOffersItsReportAtTheNextStartAndSendsItAsTheSettingSays)
{
    for (const bool automaticallySend : {true, false}) {
        SCOPED_TRACE(automaticallySend ? "Automatically Send Crash Logs on" : "Automatically Send Crash Logs off");
        FixtureHttpServer server;
        ASSERT_TRUE(server.start());
        server.setReply(kMailPath, FixtureHttpServer::Reply::text("<!-- Success -->"));
        server.setReply("/collect", FixtureHttpServer::Reply::text(""));
        server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text("{}"));
        QVariantMap settings{
            {ServiceSettings::kCatalogueServerURL, server.baseUrl() + QStringLiteral("/")},
            {ServiceSettings::kNoReplyMailAddress, QStringLiteral("noreply@example.org")},
            {ServiceSettings::kAnalyticsCollectURL, server.urlFor(QStringLiteral("/collect"))},
            {UserDefaultsKeys::offeredGamesFolder, 1},
        };
        if (!automaticallySend)
            settings.insert(UserDefaultsKeys::automaticallySendCrashLogs, false);
        const ProgramHome home(settings);
        ASSERT_TRUE(home.written());

        // The first start: its first day, and the analytics notice last.
        QProcess first;
        home.start(first);
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(processEventsUntil([&] { return home.hasAlertTitledOrSaying(QStringLiteral("Google Analytics in MG")); }, 60000))
            << first.readAllStandardError().toStdString();
        EXPECT_TRUE(home.hasAlertTitledOrSaying(QStringLiteral("Welcome to the Marrowgate!")));
        EXPECT_TRUE(QDir(home.reportsFolder()).entryList(QDir::Files).isEmpty());
        // Told once: stored as soon as it was answered.
        ASSERT_TRUE(processEventsUntil([&] { return home.settings().contains(UserDefaultsKeys::disableGoogleAnalyticsAPI); }));

        ASSERT_EQ(::kill(pid_t(first.processId()), SIGSEGV), 0);
        ASSERT_TRUE(first.waitForFinished(20000));
        EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(first.exitCode(), SIGSEGV);
        const QStringList reports = CrashLogCheck::crashLogNamesInFolder(home.reportsFolder());
        ASSERT_EQ(reports.size(), 1);
        QFile reportFile(home.reportsFolder() + QLatin1Char('/') + reports.first());
        ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(reportFile.readAll());
        EXPECT_TRUE(report.contains(QStringLiteral("Exception Type: SIGSEGV (11)")));
        EXPECT_TRUE(report.contains(QStringLiteral("sent by process %1").arg(QCoreApplication::applicationPid())));
        // The program's own functions are named in the backtrace.
        EXPECT_TRUE(report.contains(QStringLiteral("marrowgate("))) << qPrintable(report);

        // The second start finds it.
        QFile::remove(home.alertLog());
        server.clearRequests();
        QProcess second;
        home.start(second);
        ASSERT_TRUE(second.waitForStarted());
        // Stored once the report was dealt with: after its mail and its summary.
        ASSERT_TRUE(processEventsUntil([&] {
            return home.settings().value(UserDefaultsKeys::lastFoundCrashLog).toString() == reports.first();
        }, 60000)) << second.readAllStandardError().toStdString();
        const QList<FixtureHttpServer::Request> mails = server.requestsTo(kMailPath);
        if (automaticallySend) {
            EXPECT_TRUE(home.hasAlertTitledOrSaying(QStringLiteral("Crash Log")));
            ASSERT_EQ(mails.size(), 1);
            const auto fields = FixtureHttpServer::formFields(mails.first().body);
            EXPECT_EQ(fields.value(QStringLiteral("subject")), QStringLiteral("Crash Log %1").arg(AppInfo::version()));
            EXPECT_EQ(fields.value(QStringLiteral("comment")), CrashLogCheck::mailBodyOfCrashLog(report, QStringLiteral("I pressed Play")));
            EXPECT_TRUE(processEventsUntil([&] { return home.hasAlertTitledOrSaying(QStringLiteral("Message sent with success!")); }));
        } else {
            // Dealt with, and no mail came.
            EXPECT_FALSE(home.hasAlertTitledOrSaying(QStringLiteral("Crash Log")));
            EXPECT_TRUE(mails.isEmpty());
        }
        // Counted that day already, told about analytics already.
        EXPECT_FALSE(home.hasAlertTitledOrSaying(QStringLiteral("Welcome to the Marrowgate!")));
        EXPECT_FALSE(home.hasAlertTitledOrSaying(QStringLiteral("Google Analytics in MG")));

        second.terminate();
        ASSERT_TRUE(second.waitForFinished(20000));
        // Ended by a signal that is no crash: no report of it.
        EXPECT_EQ(CrashLogCheck::crashLogNamesInFolder(home.reportsFolder()), reports);
    }
}
