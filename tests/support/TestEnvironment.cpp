#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace {
TestEnvironment *currentEnvironment = nullptr;
}

TestEnvironment::TestEnvironment()
{
    const QString root = m_root.path();
    const QString homePath = root + QStringLiteral("/home");
    QDir().mkpath(homePath);
    const QList<QPair<const char *, QString>> folders = {
        {"HOME", homePath},
        {"XDG_DATA_HOME", homePath + QStringLiteral("/.local/share")},
        {"XDG_CACHE_HOME", homePath + QStringLiteral("/.cache")},
        {"XDG_CONFIG_HOME", root + QStringLiteral("/config/0")},
        {"XDG_STATE_HOME", homePath + QStringLiteral("/.local/state")},
        {"TMPDIR", root + QStringLiteral("/tmp")},
    };
    for (const auto &[variable, folder] : folders) {
        QDir().mkpath(folder);
        m_variables.append({QByteArray(variable), folder});
    }
    const QString runtime = root + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_variables.append({QByteArrayLiteral("XDG_RUNTIME_DIR"), runtime});
    restoreVariables();
    // Without an address the bus library starts a bus of its own by forking,
    // and in a program with many threads (the sanitizer's above all) that
    // child can stick before it runs anything: the connect, and the programs
    // the tests start, then wait for it for ever. A test that needs a bus
    // starts a private one (FakeNotificationService::ensureSessionBus).
    if (!currentEnvironment && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=%1/no-session-bus").arg(root).toLocal8Bit());
    m_outer = currentEnvironment;
    currentEnvironment = this;
}

void TestEnvironment::startTest()
{
    const QString folder = m_root.path() + QStringLiteral("/config/") + QString::number(++m_tests);
    QDir().mkpath(folder);
    for (auto &[variable, value] : m_variables) {
        if (variable == "XDG_CONFIG_HOME")
            value = folder;
    }
    restoreVariables();
}

QList<QByteArray> TestEnvironment::changedVariables() const
{
    QList<QByteArray> changed;
    for (const auto &[variable, value] : m_variables) {
        if (!qEnvironmentVariableIsSet(variable.constData()) || qEnvironmentVariable(variable.constData()) != value)
            changed.append(variable);
    }
    return changed;
}

void TestEnvironment::restoreVariables() const
{
    for (const auto &[variable, value] : m_variables) {
        if (!qEnvironmentVariableIsSet(variable.constData()) || qEnvironmentVariable(variable.constData()) != value)
            qputenv(variable.constData(), value.toUtf8());
    }
}

TestEnvironment::~TestEnvironment()
{
    // One made inside a test gives the run's folders back as it goes.
    currentEnvironment = m_outer;
    if (m_outer)
        m_outer->restoreVariables();
}

TestEnvironment *TestEnvironment::current()
{
    return currentEnvironment;
}

QString TestEnvironment::makeScratchFolder(const QString &name)
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

QString fixturePath(const QString &relative)
{
    const QString root = qEnvironmentVariable("MG_FIXTURES", QStringLiteral(MG_SOURCE_DIR "/tests/fixtures"));
    return root + QLatin1Char('/') + relative;
}

bool processEventsUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}
