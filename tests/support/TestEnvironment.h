#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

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
