#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

struct SubjectCase
{
    const char *test;
    const char *mode;
    bool stalls;
    bool fails;
};

void PrintTo(const SubjectCase &subject, std::ostream *out)
{
    *out << subject.test << " (" << subject.mode << ")";
}

class StallDetectorTest : public testing::TestWithParam<SubjectCase>
{
};

}

// Runs one of the subject's tests in a process of its own, as every test
// executable runs, and reads what its detector said.
TEST_P(StallDetectorTest, NamesTheFunctionThatHeldTheMainThreadAndNothingElse)
{
    const SubjectCase subject = GetParam();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // No mode given is the default every test executable runs with.
    if (*subject.mode)
        environment.insert(QStringLiteral("MG_STALL_MODE"), QString::fromLatin1(subject.mode));
    else
        environment.remove(QStringLiteral("MG_STALL_MODE"));
    environment.insert(QStringLiteral("MG_STALL_LIMIT_MS"), QStringLiteral("250"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(MG_STALL_SUBJECT),
                  {QStringLiteral("--gtest_filter=StallSubject.") + QString::fromLatin1(subject.test)});
    ASSERT_TRUE(process.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(process.readAll());
    SCOPED_TRACE(output.toStdString());

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode() != 0, subject.fails);
    EXPECT_EQ(output.contains(QLatin1String("[  FAILED  ] StallSubject.") + QLatin1String(subject.test)),
              subject.fails);
    EXPECT_EQ(output.contains(QLatin1String("The main thread stalled")), subject.stalls);
    EXPECT_EQ(output.contains(QLatin1String("holdTheMainThreadInAHandler")), subject.stalls);
    EXPECT_EQ(output.contains(QLatin1String("in StallSubject.") + QLatin1String(subject.test)
                              + QLatin1String(" (the limit is 250 ms")),
              subject.stalls);

    const QRegularExpressionMatch longest =
        QRegularExpression(QStringLiteral("longest main-thread stall: (\\d+) ms")).match(output);
    ASSERT_TRUE(longest.hasMatch());
    EXPECT_EQ(longest.captured(1).toInt() > 250, subject.stalls);
}

INSTANTIATE_TEST_SUITE_P(Subjects, StallDetectorTest,
                         testing::Values(SubjectCase{"HandlerThatHoldsTheMainThread", "fail", true, true},
                                         SubjectCase{"HandlerThatHoldsTheMainThread", "", true, true},
                                         SubjectCase{"HandlerThatHoldsTheMainThread", "report", true, false},
                                         SubjectCase{"SlotThatHoldsTheMainThread", "fail", true, true},
                                         SubjectCase{"HandlerWhoseLoopKeepsAnswering", "fail", false, false},
                                         SubjectCase{"TestCodeAfterASlotDeletedItsSender", "fail", false, false},
                                         SubjectCase{"TestCodeOutsideTheEventLoop", "fail", false, false}));
