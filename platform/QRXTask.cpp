#include "platform/QRXTask.h"

#include "platform/MainThreadCheck.h"

#include <QProcess>

QRXTaskResult QRXTask::run(const QStringList &command, const QString &runPath, const QProcessEnvironment &environment)
{
    MainThreadCheck::assertNotOnMainThread("QRXTask::run");
    QRXTaskResult result;
    if (command.isEmpty() || command.first().isEmpty())
        return result;

    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!runPath.isEmpty())
        process.setWorkingDirectory(runPath);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);

    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = process.errorString();
        return result;
    }
    result.started = true;
    process.waitForFinished(-1);
    result.output = QString::fromLocal8Bit(process.readAll());
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

QString QRXTask::runCommand(const QStringList &command)
{
    return run(command).output;
}

QString QRXTask::runCommand(const QStringList &command, const QString &runPath)
{
    return run(command, runPath).output;
}

QString QRXTask::runProgram(const QString &program, const QStringList &flags)
{
    return run(QStringList{program} + flags).output;
}
