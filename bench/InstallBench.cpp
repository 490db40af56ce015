// The whole installation of a catalogue description, timed from inside: with
// "ours", the installation controller from the wizard's first step to its
// Summary (the description fetched from a catalogue server on loopback, the
// master wrapper and the engine already in their stores, the prefix made, the
// "winxp" winetrick from Debian's script, the registry overrides, the test
// installer found in Downloads and its program confirmed as the main EXE);
// with "bare", the same work by hand with this system's Wine: "wineboot
// --init", "winetricks -q winxp", the same overrides written into user.reg
// as ours writes them (the file read, the section added, the file written
// beside and renamed, once the prefix's server has ended), and the
// installer, each Wine step followed by the wait for the prefix's server.
// Prints seconds for install-bench.sh.
//
//   install-bench ours <testinstaller.exe> <fresh folder>
//   install-bench bare <testinstaller.exe> <fresh folder>

#include "bench/BenchTiming.h"
#include "installation/NSInstallerWindow.h"
#include "installation/WrapperCreation.h"
#include "installation/tests/CatalogueFixture.h"
#include "model/NSPathUtilities.h"
#include "model/NSWineskinEngine.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXTask.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/WineLocator.h"
#include "server/NSMarrowgateClient.h"
#include "shell/LayerServices.h"
#include "tests/support/FixtureHttpServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using namespace CatalogueFixture;

const QString kOverride = QStringLiteral("[Software\\\\Wine\\\\DllOverrides]\n\"d3dx9_43\"=\"native,builtin\"\n");
const QString kInstallerName = QStringLiteral("testinstaller.exe");

int fail(const char *message)
{
    std::fprintf(stderr, "install-bench: %s\n", message);
    return 1;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariantMap benchDescription()
{
    QVariantMap description = descriptionDictionary(QStringLiteral("Test Game"));
    description.insert(QStringLiteral("Winetricks"), QStringList{QStringLiteral("winxp")});
    description.insert(QStringLiteral("Overrides"), QStringList{kOverride});
    description.insert(QStringLiteral("Original Installer Needed"), true);
    description.insert(QStringLiteral("Original Installer Name"), kInstallerName);
    description.insert(QStringLiteral("EXEs"),
                       QVariantList{QVariantMap{{QStringLiteral("main"), 1},
                                                {QStringLiteral("name"), QStringLiteral("Test Game")},
                                                {QStringLiteral("path"), QStringLiteral("\"C:/Program Files/Test Game/game.exe\"")}}});
    return description;
}

// The stores as an earlier installation left them: the newest master wrapper
// and the engine's archive.
bool stockTheStores(const QString &folder)
{
    QDir().mkpath(NSWineskinEngine::enginesFolder());
    QDir().mkpath(MasterWrapperUpdate::masterWrapperFolder());
    const QString staging = folder + QStringLiteral("/engine-staging");
    return makeMasterWrapper(MasterWrapperUpdate::masterWrapperFolder() + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app"),
                             kWrapperVersion)
           && makeEngineBundle(staging + QStringLiteral("/wswine.bundle"), kEngine, 0)
           && packTar7z(staging, QStringLiteral("wswine.bundle"), kEngine + QStringLiteral(".tar"),
                        EnginePreparation::localPathForOfficialEngine(kEngine));
}

int ours(const std::shared_ptr<NSMarrowgateClient> &catalogue, const QString &installer, const QString &folder)
{
    FixtureHttpServer server;
    if (!server.start())
        return fail("the catalogue server didn't start");
    for (const char *key : {"catalogueServerURL", "wrapperToolSiteURL", "listingMirrorURL"})
        UserDefaults::setObject(server.urlFor(QStringLiteral("/%1/").arg(QLatin1String(key))), QLatin1String(key));
    server.setReply("/listingMirrorURL/Wrapper/NewestVersion.txt", FixtureHttpServer::Reply::text(kWrapperVersion.toUtf8() + "\n"));
    server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text(kEngine.toUtf8() + "\n"));
    server.setReply("/catalogueServerURL/api/download.php", FixtureHttpServer::Reply::text(json(benchDescription())));
    server.setReply("/catalogueServerURL/wineskin/winetricks/winetricks",
                    FixtureHttpServer::Reply::text(readAll(QStringLiteral("/usr/bin/winetricks"))));
    UserDefaults::setObject(QVariantList{SystemPaths::applicationsFolder() + QLatin1Char('/')}, QStringLiteral("Main Folder"));
    QDir().mkpath(SystemPaths::applicationsFolder());
    QDir().mkpath(SystemPaths::downloadsFolder());
    if (!stockTheStores(folder) || !QFile::copy(installer, SystemPaths::downloadsFolder() + QLatin1Char('/') + kInstallerName))
        return fail("the stores or the Downloads folder couldn't be filled");
    // The user who says yes to everything, and tells the video memory when
    // this computer's card doesn't.
    QRXAlert::setResponder([](const QRXAlertRequest &request) {
        return request.kind == QRXAlertRequest::Input ? QRXAlertAnswer{ModalResponseFirstButton, QStringLiteral("1024")}
                                                      : QRXAlertAnswer{ModalResponseFirstButton};
    });

    WrapperCreation creator(catalogue);
    std::atomic<bool> finished{false};
    QUrl wrapper;
    const auto start = BenchTiming::Clock::now();
    std::thread installation([&] {
        wrapper = creator.installServerWsiAtUrl(Catalogue::descriptionAddress(), QStringLiteral("Test Game"), QImage(),
                                                0, QStringLiteral("Other"), false);
        finished = true;
    });
    // Next wherever the wizard waits, up to the Summary's Close.
    while (!finished.load()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        NSInstallerWindow *window = creator.installerWizard();
        if (window && !creator.session().isRunningStep() && window->isVisible() && window->nextButton()->isEnabled())
            window->nextButton()->click();
        QThread::msleep(2);
    }
    installation.join();
    const double seconds = BenchTiming::secondsSince(start);
    QRXAlert::setResponder({});
    if (wrapper.isEmpty())
        return fail("the installation failed");
    const auto info = PropertyList::readDictionaryFromFile(wrapper.toLocalFile() + QStringLiteral("/Contents/Info.plist"));
    if (!info || info->value(QStringLiteral("Program Name and Path")).toString() != QStringLiteral("/Program Files/Test Game/game.exe"))
        return fail("the installed program isn't the main EXE");
    // The description names the main EXE itself: only the installed file
    // tells that the installer really ran.
    const QString game = NSPathUtilities::getMacPathForWindowsPath(QStringLiteral("C:/Program Files/Test Game/game.exe"),
                                                                   wrapper.toLocalFile());
    if (game.isEmpty() || !QFileInfo(game).isFile())
        return fail("the installer didn't run: its program isn't in the wrapper");
    std::printf("%.3f\n", seconds);
    return 0;
}

int bare(const QString &installer, const QString &folder)
{
    const QString prefix = folder + QStringLiteral("/prefix");
    QProcessEnvironment environment = WineLocator::environmentForPrefix(prefix);
    environment.insert(QStringLiteral("WINE"), WineLocator::systemWine());
    environment.insert(QStringLiteral("WINESERVER"), WineLocator::systemWineserver());
    const QStringList wait{WineLocator::systemWineserver(), QStringLiteral("-w")};
    const QString userRegistry = prefix + QStringLiteral("/user.reg");
    const auto start = BenchTiming::Clock::now();
    const bool ran = QRXTask::run({WineLocator::systemWine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, {}, environment).succeeded()
                     && QRXTask::run(wait, {}, environment).succeeded()
                     && QRXTask::run({QStringLiteral("winetricks"), QStringLiteral("-q"), QStringLiteral("winxp")}, {}, environment).succeeded()
                     && QRXTask::run(wait, {}, environment).succeeded()
                     && AtomicFile::writeData(userRegistry, readAll(userRegistry) + "\n" + kOverride.toUtf8());
    QRXTask::run({WineLocator::systemWine(), installer}, {}, environment);
    QRXTask::run(wait, {}, environment);
    const double seconds = BenchTiming::secondsSince(start);
    if (!ran || !QFileInfo(prefix + QStringLiteral("/drive_c/Program Files/Test Game/game.exe")).isFile())
        return fail("Wine didn't do the work by hand");
    if (!readAll(userRegistry).contains("\"d3dx9_43\"=\"native,builtin\""))
        return fail("the overrides written by hand didn't stay in user.reg");
    std::printf("%.3f\n", seconds);
    return 0;
}

}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "ours") == 0) {
        const auto catalogue = std::make_shared<NSMarrowgateClient>();
        LayerServices::registerAll(catalogue);
        return ours(catalogue, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && std::strcmp(argv[1], "bare") == 0)
        return bare(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    return fail("usage: install-bench ours <testinstaller.exe> <fresh folder> | "
                "install-bench bare <testinstaller.exe> <fresh folder>");
}
