#pragma once

// The real launcher run as the program it is, copied into each test wrapper
// as Contents/MacOS/WineskinLauncher. For the test executables that carry
// the launcher's path (MG_WINESKIN_LAUNCHER, given to the tests that run Wine).

#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace LauncherRuns {

struct LauncherRun
{
    int exitCode = -1;
    bool crashed = false;
    QString output;
    QString errors;
};

inline LauncherRun runLauncher(const QString &wrapper, const QStringList &arguments, const QString &folder = {},
                               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    // Started from elsewhere than the wrapper: the launcher must find it by its own path.
    process.setWorkingDirectory(folder.isEmpty() ? QDir::tempPath() : folder);
    process.start();
    LauncherRun run;
    if (!process.waitForStarted(-1))
        return run;
    process.waitForFinished(-1);
    run.exitCode = process.exitCode();
    run.crashed = process.exitStatus() == QProcess::CrashExit;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

inline bool installLauncher(const QString &wrapper)
{
    const QString destination = wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher");
    QDir().mkpath(QFileInfo(destination).absolutePath());
    QFile::remove(destination);
    return QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), destination);
}

inline bool writePlist(const QString &wrapper, const QVariantMap &values)
{
    QVariantMap plist = values;
    plist.insert(QStringLiteral("CFBundleName"), QFileInfo(wrapper).completeBaseName());
    plist.insert(QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.0.2"));
    return PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), plist).ok();
}

inline QString lastRunLog(const QString &wrapper)
{
    QFile file(wrapper + QStringLiteral("/Contents/Resources/Logs/LastRunWine.log"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A wrapper at `wrapper` with the launcher and an Info.plist, whose prefix
// the launcher makes ("WSS-wineprefixcreate").
inline LauncherRun createPortWithPrefix(const QString &wrapper,
                                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    if (!installLauncher(wrapper) || !writePlist(wrapper, {}))
        return {};
    return runLauncher(wrapper, {QStringLiteral("WSS-wineprefixcreate")}, {}, environment);
}

}
