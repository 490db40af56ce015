#pragma once

// A Wineskin wrapper laid out by the test, without Wine: its Info.plist, a
// prefix with drive C, Program Files folders named in its system registry, a
// user registry with programs that start with Windows, and a launcher script
// that records each run in "Contents/Resources/runs" (its arguments, and the
// text of a batch file it is given) and then runs "Contents/Resources/on-run"
// with sh, when there is one, with the same arguments.

#include "model/WinetricksScript.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace ExtrasWrapper {

inline QString drive(const QString &wrapper) { return wrapper + QStringLiteral("/Contents/Resources/drive_c/"); }
inline QString resources(const QString &wrapper) { return wrapper + QStringLiteral("/Contents/Resources/"); }

inline QString make(const QString &name, const QVariantMap &plist = {})
{
    const QString wrapper = TestEnvironment::makeScratchFolder(QStringLiteral("extras")) + QLatin1Char('/') + name
                            + QStringLiteral(".app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    QDir().mkpath(drive(wrapper));
    QDir().mkpath(resources(wrapper) + QStringLiteral("dosdevices"));
    EXPECT_TRUE(QFile::link(QStringLiteral("../drive_c"), resources(wrapper) + QStringLiteral("dosdevices/c:")));
    QVariantMap info{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1")}};
    for (auto it = plist.cbegin(); it != plist.cend(); ++it)
        info.insert(it.key(), it.value());
    EXPECT_TRUE(PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"), info));
    EXPECT_TRUE(AtomicFile::writeData(resources(wrapper) + QStringLiteral("system.reg"),
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1700000000\n#time=1d9\n"
        "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n\"ProgramFilesDir (x86)\"=\"C:\\\\Program Files (x86)\"\n"));
    EXPECT_TRUE(AtomicFile::writeData(resources(wrapper) + QStringLiteral("user.reg"),
        "WINE REGISTRY Version 2\n;; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n\n"
        "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Run] 1700000000\n#time=1d9\n"
        "\"Client\"=\"C:\\\\Client\\\\client.exe -silent\"\n"));
    const QString launcher = wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher");
    EXPECT_TRUE(AtomicFile::writeData(launcher,
        "#!/bin/sh\n"
        "here=\"$(dirname \"$0\")/../Resources\"\n"
        "echo \"run $*\" >> \"$here/runs\"\n"
        "for argument in \"$@\"; do case \"$argument\" in *.bat) cat \"$argument\" >> \"$here/runs\" ;; esac; done\n"
        "if [ -f \"$here/on-run\" ]; then sh \"$here/on-run\" \"$@\"; fi\n"
        "exit 0\n"));
    EXPECT_TRUE(WinetricksScript::makeExecutable(launcher));
    return wrapper;
}

inline QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray runs(const QString &wrapper) { return read(resources(wrapper) + QStringLiteral("runs")); }

inline void setOnRun(const QString &wrapper, const QByteArray &script)
{
    EXPECT_TRUE(AtomicFile::writeData(resources(wrapper) + QStringLiteral("on-run"), script));
}

// A zip archive of the files (name to contents), made by the zip program.
inline QByteArray zipOf(const QList<QPair<QString, QByteArray>> &files)
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("zip"));
    QStringList arguments{QStringLiteral("-q"), QStringLiteral("archive.zip")};
    for (const auto &[name, contents] : files) {
        EXPECT_TRUE(AtomicFile::writeData(folder + QLatin1Char('/') + name, contents));
        arguments << name;
    }
    QProcess zip;
    zip.setWorkingDirectory(folder);
    zip.start(QStringLiteral("zip"), arguments);
    EXPECT_TRUE(zip.waitForFinished(30000) && zip.exitCode() == 0) << "the zip program is needed";
    return read(folder + QStringLiteral("/archive.zip"));
}

} // namespace ExtrasWrapper
