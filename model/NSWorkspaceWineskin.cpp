#include "model/NSWorkspaceWineskin.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/PortKind.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/RunningProcesses.h"
#include "platform/WineLocator.h"
#include "platform/launcher/WineServerFolders.h"
#include "platform/launcher/WrapperEngine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

const QString kLockFolderParent = QStringLiteral("/tmp");

// The bundle of a path: up to and including its first ".app" that ends a component.
QString bundleOfPath(const QString &path)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype found = path.indexOf(QStringLiteral(".app"), from);
        if (found < 0)
            return {};
        const qsizetype end = found + 4;
        if (end == path.size() || path.at(end) == QLatin1Char('/'))
            return path.left(end);
        from = end;
    }
}

bool isInside(const QString &path, const QString &bundle)
{
    return path == bundle || path.startsWith(bundle + QLatin1Char('/'));
}

// A bundle by its canonical path, so that a wrapper reached through a linked
// folder is the same wrapper; as it stands (cleaned) once it is gone.
QString canonicalBundle(const QString &bundle)
{
    if (bundle.isEmpty())
        return {};
    const QString canonical = QFileInfo(bundle).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(bundle) : canonical;
}

void removeLockFolder(const QString &folder)
{
    QFile::remove(folder + QStringLiteral("/lockfile"));
    QDir().rmdir(folder);
}

}

bool NSWorkspaceWineskin::isWineProcessLine(const QString &givenLine)
{
    const QString line = givenLine.toLower();
    for (const char *word : {"wineskinx11", "wineskinlauncher", "wine-preloader", "wine64-preloader", "c:\\windows\\system32\\"}) {
        if (line.contains(QLatin1String(word)))
            return true;
    }
    const QString trimmed = line.trimmed();
    return trimmed.endsWith(QLatin1String("wine")) || trimmed.endsWith(QLatin1String("wine64"))
        || trimmed.endsWith(QLatin1String("wineserver"));
}

qint64 NSWorkspaceWineskin::processNumberOfLine(const QString &line)
{
    return line.trimmed().section(QLatin1Char(' '), 0, 0).toLongLong();
}

QString NSWorkspaceWineskin::lockFolderForWrapper(const QString &wrapperPath)
{
    return kLockFolderParent + QLatin1Char('/') + QString(wrapperPath).replace(QLatin1Char('/'), QStringLiteral("xWSx"));
}

QString NSWorkspaceWineskin::bundleOfProcess(const RunningProcess &process)
{
    for (const QString &path : {process.executable, process.arguments.value(0), process.winePrefix}) {
        const QString bundle = bundleOfPath(path);
        if (!bundle.isEmpty())
            return canonicalBundle(bundle);
    }
    return {};
}

QStringList NSWorkspaceWineskin::runningWineskinApplications()
{
    QStringList bundles;
    for (const RunningProcess &process : RunningProcesses::list()) {
        const QString bundle = bundleOfProcess(process);
        if (!bundle.isEmpty() && !bundles.contains(bundle) && isKnownPortType(NSPortDataLoader::portTypeForWrapper(bundle)))
            bundles.append(bundle);
    }
    return bundles;
}

bool NSWorkspaceWineskin::isApplicationRunning(const QString &bundlePath)
{
    const QString bundle = canonicalBundle(bundlePath);
    const auto processes = RunningProcesses::list();
    return std::any_of(processes.cbegin(), processes.cend(),
                       [&](const RunningProcess &process) { return bundleOfProcess(process) == bundle; });
}

bool NSWorkspaceWineskin::terminateWineskinProcessesWith(const QStringList &words)
{
    return terminateWineskinProcessesWith(words, QString());
}

bool NSWorkspaceWineskin::terminateWineskinProcessesWith(const QStringList &words, const QString &insideWrapper)
{
    const QString wrapper = canonicalBundle(insideWrapper);
    for (const RunningProcess &process : RunningProcesses::list()) {
        const QString line = process.line();
        if (!isWineProcessLine(line))
            continue;
        if (!wrapper.isEmpty() && !isInside(bundleOfProcess(process), wrapper))
            continue;
        const QString lower = line.toLower();
        if (std::any_of(words.cbegin(), words.cend(), [&](const QString &word) { return !word.isEmpty() && lower.contains(word.toLower()); }))
            RunningProcesses::kill(process.pid);
    }
    return true;
}

bool NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(const QString &wrapperPath)
{
    if (wrapperPath.isEmpty() || !QFileInfo::exists(wrapperPath))
        return false;
    const QString wrapper = QDir::cleanPath(wrapperPath);

    // The prefix's own server ends every Windows program of this wrapper and
    // no other. It is the server of the engine the wrapper runs with: the
    // wrapper's own when that runs here, as a server answers only its own
    // engine's programs.
    const QString prefix = NSPathUtilities::winePrefixForPortAtPath(wrapper);
    const QString wineserver = WrapperEngine::find(wrapper).wineserver();
    if (!prefix.isEmpty() && !wineserver.isEmpty())
        QRXTask::run({wineserver, QStringLiteral("-k")}, {}, WineLocator::environmentForPrefix(prefix));

    terminateProcessesInsideBundle(wrapper);
    // The lock folder is named after the path the wrapper was started by.
    removeLockFolder(lockFolderForWrapper(wrapper));
    removeLockFolder(lockFolderForWrapper(canonicalBundle(wrapper)));
    return true;
}

bool NSWorkspaceWineskin::stopWrapperAndWait(const QString &wrapperPath)
{
    if (!isApplicationRunning(wrapperPath))
        return true;
    terminateAllWineskinProcessesForWrapper(wrapperPath);
    // A killed process lingers until the system has torn it down, and a
    // Windows program may start another one meanwhile: each round ends what
    // is still there.
    QDeadlineTimer deadline(10000);
    while (isApplicationRunning(wrapperPath)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
        terminateProcessesInsideBundle(wrapperPath);
    }
    // A killed server leaves its folder and socket in the temporary folder.
    // One left behind harms nothing and the next launch removes it, so the
    // port counts as ended all the same.
    [[maybe_unused]] const Result<void> removed =
        WineServerFolders::removeEndedServerFoldersOfPrefix(NSPathUtilities::winePrefixForPortAtPath(wrapperPath), QDir::tempPath());
    return true;
}

int NSWorkspaceWineskin::terminateProcessesInsideBundle(const QString &bundlePath)
{
    if (bundlePath.isEmpty())
        return 0;
    const QString bundle = canonicalBundle(bundlePath);
    int found = 0;
    for (const RunningProcess &process : RunningProcesses::list()) {
        if (isInside(bundleOfProcess(process), bundle)) {
            RunningProcesses::kill(process.pid);
            ++found;
        }
    }
    return found;
}
