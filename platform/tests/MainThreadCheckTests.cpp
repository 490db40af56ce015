#include "platform/MainThreadCheck.h"
#include "platform/QRXTask.h"

#include "tests/support/MainThreadAllowance.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

namespace {

std::mutex g_messagesMutex;
QStringList g_messages;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    std::lock_guard lock(g_messagesMutex);
    g_messages.append(message);
}

enum class Caller { MainThread, OtherThread, MainThreadWithAllowance, MainThreadWhileAnotherThreadHasOne };

struct CheckCase
{
    Caller caller;
    bool warns;
};

class MainThreadCheckTest : public testing::TestWithParam<CheckCase>
{
};

}

// A child process started on the main thread of a program with windows is
// reported, with the caller; elsewhere, or inside test code's allowance on
// the main thread, not.
TEST_P(MainThreadCheckTest, ChildProcessesWarnOnlyOnTheMainThread)
{
#ifdef QT_NO_DEBUG
    GTEST_SKIP() << "the check is compiled in debug builds only";
#endif
    const CheckCase check = GetParam();
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    QRXTaskResult result;
    const QStringList command{QStringLiteral("true")};
    if (check.caller == Caller::OtherThread) {
        std::thread([&] { result = QRXTask::run(command); }).join();
    } else if (check.caller == Caller::MainThreadWithAllowance) {
        MainThreadAllowance allowance;
        result = QRXTask::run(command);
    } else if (check.caller == Caller::MainThreadWhileAnotherThreadHasOne) {
        std::promise<void> opened;
        std::promise<void> done;
        std::thread other([&] {
            MainThreadAllowance allowance;
            opened.set_value();
            done.get_future().wait();
        });
        opened.get_future().wait();
        result = QRXTask::run(command);
        done.set_value();
        other.join();
    } else {
        result = QRXTask::run(command);
    }
    qInstallMessageHandler(previous);

    EXPECT_TRUE(result.succeeded());
    std::lock_guard lock(g_messagesMutex);
    EXPECT_EQ(g_messages.filter(QStringLiteral("QRXTask::run called on the main thread")).size(), check.warns ? 1 : 0)
        << g_messages.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Callers, MainThreadCheckTest,
                         testing::Values(CheckCase{Caller::MainThread, true}, CheckCase{Caller::OtherThread, false},
                                         CheckCase{Caller::MainThreadWithAllowance, false},
                                         CheckCase{Caller::MainThreadWhileAnotherThreadHasOne, true}));

TEST(MainThreadCheck, TheMainThreadIsTheWindowsThread)
{
    EXPECT_TRUE(MainThreadCheck::isMainThread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = MainThreadCheck::isMainThread(); }).join();
    EXPECT_FALSE(elsewhere);
}
