#include "tests/support/WineFixture.h"

#include "tests/support/MainThreadAllowance.h"

#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {

QMutex templateMutex;
QString madeTemplate;
bool templateTried = false;
QStringList copiesOfThisTest;

}

bool WineFixture::available(QString *reason)
{
    if (WineLocator::systemWine().isEmpty() || WineLocator::systemWineserver().isEmpty()) {
        if (reason)
            *reason = QStringLiteral("no wine64 and wineserver on this machine");
        return false;
    }
    return true;
}

bool WineFixture::runInPrefix(const QString &prefix, const QStringList &arguments, QString *output)
{
    const QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
    const QRXTaskResult result =
        MainThreadAllowance::runTool(QStringList{WineLocator::systemWine()} + arguments, {}, environment);
    // The registry files are written when the prefix's wineserver ends.
    MainThreadAllowance::runTool({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
    if (output)
        *output = result.output;
    return result.succeeded();
}

QString WineFixture::templatePrefix()
{
    QMutexLocker locker(&templateMutex);
    if (templateTried)
        return madeTemplate;
    templateTried = true;
    if (!available())
        return {};
    // Under the run's private TMPDIR, which goes with the run.
    const QString prefix = QDir::tempPath() + QStringLiteral("/wine-template-prefix");
    // As on a desktop machine, the user has a Desktop folder, and Wine links
    // the prefix's Desktop to it.
    QDir().mkpath(QDir::homePath() + QStringLiteral("/Desktop"));
    if (runInPrefix(prefix, {QStringLiteral("wineboot"), QStringLiteral("--init")})
        && QFile::exists(prefix + QStringLiteral("/system.reg")))
        madeTemplate = prefix;
    return madeTemplate;
}

bool WineFixture::copyPrefixTo(const QString &destination)
{
    const QString source = templatePrefix();
    if (source.isEmpty())
        return false;
    const Result<void> copied = QRXFileManager::copyItemAtPath(source, destination);
    if (copied) {
        QMutexLocker locker(&templateMutex);
        copiesOfThisTest.append(destination);
        return true;
    }
    // The test only sees an empty wrapper; the reason belongs in its output.
    qWarning("The template prefix couldn't be copied: %s", qPrintable(copied.message()));
    return false;
}

QString WineFixture::makeWrapperWithPrefix(const QString &folder, const QString &name)
{
    const QString wrapper = folder + QLatin1Char('/') + name + QStringLiteral(".app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    if (!copyPrefixTo(wrapper + QStringLiteral("/Contents/Resources")))
        return {};
    return wrapper;
}

void WineFixture::removeCopiesOfEndingTest()
{
    QStringList copies;
    {
        QMutexLocker locker(&templateMutex);
        copies.swap(copiesOfThisTest);
    }
    for (const QString &copy : std::as_const(copies)) {
        if (!QFileInfo::exists(copy + QStringLiteral("/system.reg")))
            continue; // moved or removed by the test itself
        // A server still running in it would go on writing there.
        MainThreadAllowance::runTool({WineLocator::systemWineserver(), QStringLiteral("-k")}, {},
                                     WineLocator::environmentForPrefix(copy));
        QDir(copy).removeRecursively();
    }
}
