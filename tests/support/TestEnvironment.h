#pragma once

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

// A private HOME and XDG folders for one test run, so that nothing a test
// writes reaches the real user's files.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    // A fresh, empty folder for one test.
    static QString makeScratchFolder(const QString &name);

    static TestEnvironment *current();

private:
    QTemporaryDir m_root;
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
