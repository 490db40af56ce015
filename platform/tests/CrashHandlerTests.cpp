#include "tests/support/TestEnvironment.h"

#include "platform/AppInfo.h"
#include "platform/CrashHandler.h"
#include "platform/SystemPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct CrashRun
{
    bool ended = false;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int signal = 0;
    QStringList reports;      // names, as the folder lists them
    QStringList otherEntries; // anything else left in the folder
    QString report;           // the text of the last one
};

// Runs the helper until it ends (a crash must never leave it hanging) and
// reads what it left in its reports folder.
CrashRun runHelper(const QString &folder, const QStringList &arguments)
{
    CrashRun run;
    QProcess helper;
    helper.start(QStringLiteral(MG_CRASH_HELPER), QStringList{folder} + arguments);
    run.ended = helper.waitForFinished(20000);
    if (!run.ended) {
        helper.kill();
        helper.waitForFinished();
        return run;
    }
    run.status = helper.exitStatus();
    run.signal = helper.exitCode();
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name.startsWith(CrashHandler::reportNamePrefix()) && name.endsWith(CrashHandler::reportNameSuffix()))
            run.reports << name;
        else
            run.otherEntries << name;
    }
    if (!run.reports.isEmpty()) {
        QFile file(folder + QLatin1Char('/') + run.reports.last());
        if (file.open(QIODevice::ReadOnly))
            run.report = QString::fromUtf8(file.readAll());
    }
    return run;
}

QStringList framesOf(const QString &report)
{
    const QStringList lines = report.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QLatin1String(CrashHandler::backtraceMarker));
    QStringList frames;
    for (qsizetype i = start + 1; start >= 0 && i < lines.size() && !lines.at(i).isEmpty(); ++i)
        frames << lines.at(i);
    return frames;
}

} // namespace

TEST(CrashHandler, EveryFatalSignalLeavesAReportAndEndsTheProgramByThatSignal)
{
    const struct
    {
        const char *mode;
        int signal;
        const char *type;
        // A frame the backtrace must name; none for a signal raised in main().
        const char *frame;
    } cases[] = {
        {"segv", SIGSEGV, "Exception Type: SIGSEGV (11)", "crashHelperNullWrite"},
        {"abort", SIGABRT, "Exception Type: SIGABRT (6)", "abort"},
        {"fpe", SIGFPE, "Exception Type: SIGFPE (8)", nullptr},
        {"bus", SIGBUS, "Exception Type: SIGBUS (7)", nullptr},
        {"ill", SIGILL, "Exception Type: SIGILL (4)", nullptr},
#ifndef __SANITIZE_ADDRESS__
        // The allocator ends the program from inside itself, where a handler
        // that allocated would wait for its lock for ever. (AddressSanitizer
        // catches a double free before the allocator does, and ends the
        // program its own way.)
        {"double-free", SIGABRT, "Exception Type: SIGABRT (6)", "crashHelperDoubleFree"},
#endif
        // On a stack of its own: the overflowed one has no room for the handler.
        {"stack-overflow", SIGSEGV, "Exception Type: SIGSEGV (11)", "crashHelperRecurse"},
    };
    const QRegularExpression name(QStringLiteral("^Marrowgate_\\d{4}-\\d{2}-\\d{2}-\\d{6}-\\d{3}\\.crash$"));
    for (const auto &c : cases) {
        const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
        const CrashRun run = runHelper(folder, {QString::fromLatin1(c.mode)});
        ASSERT_TRUE(run.ended) << c.mode;
        EXPECT_EQ(run.status, QProcess::CrashExit) << c.mode;
        EXPECT_EQ(run.signal, c.signal) << c.mode;
        ASSERT_EQ(run.reports.size(), 1) << c.mode;
        EXPECT_TRUE(name.match(run.reports.first()).hasMatch()) << qPrintable(run.reports.first());
        // Only the report: its hidden part file was taken away.
        EXPECT_TRUE(run.otherEntries.isEmpty()) << c.mode << ": " << qPrintable(run.otherEntries.join(' '));
        EXPECT_TRUE(run.report.contains(QStringLiteral("Version: %1 (%1)\n").arg(AppInfo::version()))) << c.mode;
        EXPECT_TRUE(run.report.contains(QLatin1String(c.type))) << c.mode << "\n" << qPrintable(run.report);
        EXPECT_TRUE(run.report.contains(QRegularExpression(QStringLiteral("\nCrashed Thread: thread \\d+ \\(")))) << c.mode;
        EXPECT_TRUE(run.report.contains(QRegularExpression(QStringLiteral("\nDate/Time: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2} UTC\n")))) << c.mode;
        const QStringList frames = framesOf(run.report);
        EXPECT_GE(frames.size(), 3) << c.mode;
        if (c.frame) {
            EXPECT_TRUE(frames.join('\n').contains(QLatin1String(c.frame))) << c.mode << "\n" << qPrintable(run.report);
        }
    }
}

TEST(CrashHandler, AFaultNamesItsAddressAndASentSignalItsSender)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
    EXPECT_TRUE(runHelper(folder, {QStringLiteral("segv")}).report.contains(QStringLiteral("Exception Codes: code 1, address 0x0000000000000000\n")));
    const QString other = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
    EXPECT_TRUE(runHelper(other, {QStringLiteral("fpe")}).report.contains(QRegularExpression(QStringLiteral("Exception Codes: code -?\\d+, sent by process \\d+\n"))));
}

TEST(CrashHandler, TheControllerReadingIsNamedInTheBacktraceOfACrashThere)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
    const CrashRun run = runHelper(folder, {QStringLiteral("controller"), fixturePath(QStringLiteral("joysticks/xbox360-pad.json"))});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.signal, SIGSEGV);
    const QString frames = framesOf(run.report).join('\n');
    EXPECT_TRUE(frames.contains(QStringLiteral("crashHelperNullWrite"))) << qPrintable(run.report);
    EXPECT_TRUE(frames.contains(QStringLiteral("DeviceStreamReader"))) << qPrintable(run.report);
}

TEST(CrashHandler, ReportsOfSuccessiveCrashesAreKeptInTheOrderOfTheCrashes)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
    runHelper(folder, {QStringLiteral("abort")});
    const CrashRun second = runHelper(folder, {QStringLiteral("segv")});
    ASSERT_EQ(second.reports.size(), 2);
    // The last by name is the newest.
    EXPECT_TRUE(second.report.contains(QStringLiteral("SIGSEGV")));
}

TEST(CrashHandler, AFolderThatCantBeMadeIsRefused)
{
    const QString scratch = TestEnvironment::makeScratchFolder(QStringLiteral("crash-reports"));
    QFile plain(scratch + QStringLiteral("/file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(CrashHandler::install(plain.fileName() + QStringLiteral("/reports")));
    EXPECT_FALSE(CrashHandler::isInstalled());
    const CrashRun run = runHelper(plain.fileName() + QStringLiteral("/reports"), {QStringLiteral("segv")});
    ASSERT_TRUE(run.ended);
    // The helper ends at once, without handlers, as it does when it can't install.
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.signal, 4);
}

TEST(CrashHandler, TheReportsFolderIsInTheStateFolder)
{
    EXPECT_EQ(SystemPaths::crashReportsFolder(), qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/Marrowgate/CrashReports"));
    EXPECT_TRUE(SystemPaths::crashReportsFolder().startsWith(TestEnvironment::current()->home()));
}
