#pragma once

#include "tests/support/Eventually.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// A private HOME and XDG folders for one test run, so that nothing a test
// writes reaches the real user's files. Each test has a settings folder of
// its own (XDG_CONFIG_HOME), so it starts with no settings of an earlier
// test; the child processes it starts read the same.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    // A fresh, empty folder for one test.
    static QString makeScratchFolder(const QString &name);

    static TestEnvironment *current();

    // A new, empty settings folder for the test that starts. Those of the
    // tests before stay until the run ends, for what they left running.
    void startTest();

    // The variables above that differ from what the run set (a test holds a
    // change in a ScopedVariable for as long as it needs it).
    QList<QByteArray> changedVariables() const;
    // Puts back the variables above when a test has changed them, so that
    // what the next test writes still goes into the run's own folders.
    void restoreVariables() const;

private:
    TestEnvironment *m_outer = nullptr;
    QTemporaryDir m_root;
    QList<QPair<QByteArray, QString>> m_variables;
    int m_tests = 0;
};

// The fixture files of the source tree.
QString fixturePath(const QString &relative);

// Runs the main thread's events until `done` answers true or `timeoutMs` passes.
bool processEventsUntil(const std::function<bool()> &done, int timeoutMs = 10000);

// Runs a blocking call off the main thread while the main thread's events
// run (its questions are answered there), and gives its result.
template <typename Operation>
auto offTheMainThread(Operation operation, int timeoutMs = 60000)
{
    using Result = decltype(operation());
    std::optional<Result> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result.emplace(operation());
        done = true;
    });
    processEventsUntil([&] { return done.load(); }, timeoutMs);
    worker.join();
    return *result;
}
