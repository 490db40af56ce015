#include "platform/Result.h"

#include <QStringList>

#include <gtest/gtest.h>

TEST(Outcome, KeepsWhatTheWorkMadeWhenItFailed)
{
    const Outcome<QStringList> worked(QStringList{QStringLiteral("C:/game.exe")});
    EXPECT_TRUE(worked.ok());
    EXPECT_TRUE(worked.message().isEmpty());
    EXPECT_TRUE(worked.status().ok());

    const Outcome<QStringList> failed(QStringList{QStringLiteral("C:/game.exe")}, Failure(QStringLiteral("it ended with an error")));
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.value(), QStringList{QStringLiteral("C:/game.exe")});
    EXPECT_EQ(failed.message(), QStringLiteral("it ended with an error"));
    const Result<void> passedOn = failed.status();
    EXPECT_FALSE(passedOn.ok());
    EXPECT_EQ(passedOn.message(), QStringLiteral("it ended with an error"));
}

TEST(Outcome, TakesTheStatusOfTheStepItHangsOn)
{
    // A failure told without words stays a failure.
    struct Case { Result<void> status; bool ok; const char *message; };
    const Case cases[] = {
        {Result<void>(), true, ""},
        {Failure(QString()), false, ""},
        {Failure(QStringLiteral("the log couldn't be read")), false, "the log couldn't be read"},
    };
    for (const Case &c : cases) {
        const Outcome<QString> outcome(QStringLiteral("log"), c.status);
        EXPECT_EQ(outcome.ok(), c.ok) << c.message;
        EXPECT_EQ(outcome.value(), QStringLiteral("log"));
        EXPECT_EQ(outcome.message(), QString::fromUtf8(c.message));
        EXPECT_EQ(outcome.status().ok(), c.ok);
    }
}
