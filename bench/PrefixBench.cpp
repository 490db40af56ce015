// One Wine prefix made as an installation makes it: a wrapper with our
// launcher, an engine whose wine hands over to this system's Wine, and the
// registry defaults a master wrapper carries for new prefixes; the launcher
// run with "WSS-wineprefixcreate" through the port handle (log forced, as the
// installation asks). With "bare", the same prefix made by this system's Wine
// alone: "wineboot --init", the same defaults imported with "regedit /S",
// then the wait for its server, in the same environment (Mono and Gecko left
// out). Timed from inside and printed in seconds for prefix-bench.sh.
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

// The defaults a master wrapper keeps for new prefixes.
const QByteArray kRegistryDefaults = "REGEDIT4\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n\"Graphics\"=\"x11\"\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\Wine\\Direct3D]\n\"VideoMemorySize\"=\"1024\"\n\n"
                                     "[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n\"Decorated\"=\"Y\"\n";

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
                      && AtomicFile::writeText(engine + QStringLiteral("/version"), QStringLiteral("WS11WineCX64Bit19.0.1\n"))
                      && QDir().mkpath(wrapper + QStringLiteral("/Wineskin.app/Contents/Resources"))
                      && AtomicFile::writeData(wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/remakedefaults.reg"),
                                               kRegistryDefaults);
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

bool userRegistryHasTheDefaults(const QString &prefix)
{
    QFile file(prefix + QStringLiteral("/user.reg"));
    return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"VideoMemorySize\"=\"1024\"");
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
        [[maybe_unused]] const Outcome<QString> log
            = port->launcherRun().runWithArguments({QStringLiteral("WSS-wineprefixcreate")}, true);
        const double seconds = secondsSince(start);
        if (!QFileInfo(wrapper + QStringLiteral("/Contents/Resources/system.reg")).isFile())
            return fail("our launcher made no prefix");
        if (!userRegistryHasTheDefaults(wrapper + QStringLiteral("/Contents/Resources")))
            return fail("our launcher didn't import the registry defaults");
        std::printf("%.3f\n", seconds);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "bare") == 0) {
        const QString prefix = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/prefix");
        const QString defaults = QString::fromLocal8Bit(argv[2]) + QStringLiteral("/remakedefaults.reg");
        if (!AtomicFile::writeData(defaults, kRegistryDefaults))
            return fail("the registry defaults couldn't be written");
        const QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
        const auto start = std::chrono::steady_clock::now();
        QRXTask::run({WineLocator::systemWine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, environment);
        // Through the "z:" drive, as the launcher names it.
        const QString windowsPath = QStringLiteral("Z:") + QString(defaults).replace(QLatin1Char('/'), QLatin1Char('\\'));
        QRXTask::run({WineLocator::systemWine(), QStringLiteral("regedit"), QStringLiteral("/S"), windowsPath}, {}, environment);
        QRXTask::run({WineLocator::systemWineserver(), QStringLiteral("-w")}, {}, environment);
        const double seconds = secondsSince(start);
        if (!QFileInfo(prefix + QStringLiteral("/system.reg")).isFile())
            return fail("Wine made no prefix");
        if (!userRegistryHasTheDefaults(prefix))
            return fail("Wine didn't import the registry defaults");
        std::printf("%.3f\n", seconds);
        return 0;
    }
    return fail("usage: prefix-bench ours <launcher> <fresh folder> | prefix-bench bare <fresh folder>");
}
