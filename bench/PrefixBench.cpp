// One Wine prefix made as an installation makes it: a wrapper with our
// launcher and an engine whose wine hands over to this system's Wine, the
// launcher run with "WSS-wineprefixcreate" through the port handle (log
// forced, as the installation asks). With "bare", the same prefix made by
// this system's Wine alone: "wineboot --init", then the wait for its server,
// in the same environment (Mono and Gecko left out). Timed from inside and
// printed in seconds for prefix-bench.sh.
//
//   prefix-bench ours <launcher> <fresh folder>
//   prefix-bench bare <fresh folder>

#include "model/NSPortManager.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

bool executable(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::writeData(path, text)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

QString makeWrapper(const QString &folder, const QString &launcher)
{
    const QString wrapper = folder + QStringLiteral("/Bench.app");
    const QString contents = wrapper + QStringLiteral("/Contents");
    const QString engine = contents + QStringLiteral("/Frameworks/wswine.bundle");
    QDir().mkpath(contents + QStringLiteral("/MacOS"));
    if (!QFile::copy(launcher, contents + QStringLiteral("/MacOS/WineskinLauncher")))
        return {};
    const QVariantMap plist{{QStringLiteral("CFBundleVersion"), QStringLiteral("Wineskin 2.9.1.1")},
                            {QStringLiteral("CFBundleExecutable"), QStringLiteral("WineskinLauncher")}};
    const bool made = PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"), plist)
                      && executable(engine + QStringLiteral("/bin/wine"),
                                    "#!/bin/sh\nexec '" + WineLocator::systemWine().toUtf8() + "' \"$@\"\n")
                      && executable(engine + QStringLiteral("/bin/wineserver"),
                                    "#!/bin/sh\nexec '" + WineLocator::systemWineserver().toUtf8() + "' \"$@\"\n")
                      && AtomicFile::writeText(engine + QStringLiteral("/version"), QStringLiteral("WS11WineCX64Bit19.0.1\n"));
    return made ? wrapper : QString();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int fail(const char *message)
{
    std::fprintf(stderr, "prefix-bench: %s\n", message);
    return 1;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "ours") == 0) {
        const QString wrapper = makeWrapper(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[2]));
        if (wrapper.isEmpty())
            return fail("the wrapper couldn't be made");
        const auto port = NSPortManager::managerForWrapperAtPath(wrapper);
        const auto start = std::chrono::steady_clock::now();
        port->runWithArguments({QStringLiteral("WSS-wineprefixcreate")}, true);
        const double seconds = secondsSince(start);
        if (!QFileInfo(wrapper + QStringLiteral("/Contents/Resources/system.reg")).isFile())
            return fail("our launcher made no prefix");
        std::printf("%.3f\n", seconds);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "bare") == 0) {
        const QString prefix = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/prefix");
        const QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
        const auto start = std::chrono::steady_clock::now();
        QRXTask::run({WineLocator::systemWine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, environment);
        QRXTask::run({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
        const double seconds = secondsSince(start);
        if (!QFileInfo(prefix + QStringLiteral("/system.reg")).isFile())
            return fail("Wine made no prefix");
        std::printf("%.3f\n", seconds);
        return 0;
    }
    return fail("usage: prefix-bench ours <launcher> <fresh folder> | prefix-bench bare <fresh folder>");
}
