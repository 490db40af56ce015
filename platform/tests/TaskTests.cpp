#include "platform/QRXTask.h"

#include "tests/support/MainThreadAllowance.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(QRXTask, RunCommandReturnsTheOutputOfBothChannels)
{
    const MainThreadAllowance allowance;
    EXPECT_EQ(QRXTask::runCommand({QStringLiteral("echo"), QStringLiteral("hello")}), QStringLiteral("hello\n"));
    const QString both = QRXTask::runCommand({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo out; echo err >&2")});
    EXPECT_TRUE(both.contains(QStringLiteral("out")));
    EXPECT_TRUE(both.contains(QStringLiteral("err")));
}

TEST(QRXTask, ArgumentsNeverReachAShell)
{
    const MainThreadAllowance allowance;
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("task"));
    const QString marker = folder + QStringLiteral("/touched");
    const QStringList tricky = {
        QStringLiteral("a;b"),
        QStringLiteral("$(touch ") + marker + QStringLiteral(")"),
        QStringLiteral("`touch ") + marker + QStringLiteral("`"),
        QStringLiteral("two words"),
        QStringLiteral("x && touch ") + marker,
        QStringLiteral("'quoted'\"double\""),
    };
    const QString output = QRXTask::runProgram(QStringLiteral("printf"), QStringList{QStringLiteral("[%s]")} + tricky);
    QString expected;
    for (const QString &argument : tricky)
        expected += QLatin1Char('[') + argument + QLatin1Char(']');
    EXPECT_EQ(output, expected);
    EXPECT_FALSE(QFile::exists(marker));
}

TEST(QRXTask, RunsInTheGivenFolder)
{
    const MainThreadAllowance allowance;
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("runpath"));
    EXPECT_EQ(QRXTask::runCommand({QStringLiteral("pwd")}, folder).trimmed(), QDir(folder).canonicalPath());
}

TEST(QRXTask, KeepsTheExitStatus)
{
    const MainThreadAllowance allowance;
    EXPECT_TRUE(QRXTask::run({QStringLiteral("true")}).succeeded());
    const QRXTaskResult failed = QRXTask::run({QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("exit 3")});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());
}

TEST(QRXTask, AMissingProgramGivesNoOutputAndAReason)
{
    const MainThreadAllowance allowance;
    const QRXTaskResult missing = QRXTask::run({QStringLiteral("/nonexistent/program")});
    EXPECT_FALSE(missing.started);
    EXPECT_TRUE(missing.output.isEmpty());
    EXPECT_FALSE(missing.error.isEmpty());
    EXPECT_TRUE(QRXTask::runCommand({}).isEmpty());
}

TEST(QRXTask, EnvironmentReachesTheChild)
{
    const MainThreadAllowance allowance;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), QStringLiteral("/tmp/prefix with blank"));
    const QRXTaskResult result = QRXTask::run({QStringLiteral("printenv"), QStringLiteral("WINEPREFIX")}, {}, environment);
    EXPECT_EQ(result.output, QStringLiteral("/tmp/prefix with blank\n"));
}
