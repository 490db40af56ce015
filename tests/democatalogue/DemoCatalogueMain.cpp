// Makes the demo catalogue: a folder that the fixture server serves as the
// catalogue service, the wrapper tool's site and its listing mirror at once,
// every file in the format the program reads from them. `make run` serves it
// when the user has set no catalogue of their own.
//
//   marrowgate-demo-catalogue build <folder> <settings.plist> --launcher <WineskinLauncher>
//       --game <demogame.exe> --installer <DemoGameSetup.exe> --winetricks <script>
//       --dependencies <dependencies.json>
//     the whole folder, for the address http://127.0.0.1:8080/, and the
//     settings that point the program there
//   marrowgate-demo-catalogue address <folder> <address> <settings.plist>
//     the files that name the catalogue's own address (the descriptions whose
//     extra files come from it), rewritten for another address, and the
//     settings for it; what `make run` does once its server listens
//
// The files and what each is are listed in the README ("A local catalogue").
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXTask.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaultsKeys.h"

#include "tests/support/CatalogueArchives.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

const QString kDefaultAddress = QStringLiteral("http://127.0.0.1:8080/");
const QString kWrapperVersion = QStringLiteral("Wineskin-2.9.1.1");
const QString kEngine = QStringLiteral("WS11WineCX64Bit19.0.1");
constexpr qsizetype kEnginePadding = 1200 * 1024;
const QString kCreator = QStringLiteral("Marrowgate");
const QString kSource = QStringLiteral("Other");
const QString kInstaller = QStringLiteral("DemoGameSetup.exe");
const QString kZip = QStringLiteral("DemoGame.zip");

struct Entry
{
    qint64 id;
    QString name;
    QString path;
    QStringList genres;
    QString description;
    QColor colour;
};

const QList<Entry> &entries()
{
    static const QList<Entry> list = {
        {2, QStringLiteral("Demo Game"), QStringLiteral("demo-game"), {QStringLiteral("Adventure")},
         QStringLiteral("<p>The demo catalogue's game, installed by its own setup program: the installation "
                        "downloads <b>DemoGameSetup.exe</b> and runs it. Click Next and Install: it puts the game "
                        "in Program Files and makes a Start Menu and a Desktop shortcut.</p>"),
         QColor(0x2e, 0x7d, 0x32)},
        {3, QStringLiteral("Demo Game Portable"), QStringLiteral("demo-game-portable"), {QStringLiteral("Puzzle")},
         QStringLiteral("<p>The demo catalogue's game as a zip archive, unpacked into the port as an extra file: "
                        "nothing to click through.</p>"),
         QColor(0x15, 0x65, 0xc0)},
        {4, QStringLiteral("Demo Game for Windows 7"), QStringLiteral("demo-game-windows-7"),
         {QStringLiteral("Puzzle"), QStringLiteral("Adventure")},
         QStringLiteral("<p>The portable demo game in a port set to Windows 7 by the winetricks verb "
                        "<b>win7</b>.</p>"),
         QColor(0xc6, 0x28, 0x28)},
    };
    return list;
}

bool writeJson(const QString &path, const QVariant &value)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::writeData(path, QJsonDocument::fromVariant(value).toJson()).ok();
}

// A square of the entry's colour with a lighter disc, so that the library's
// entries tell apart at a glance.
QImage drawIcon(const QColor &colour)
{
    constexpr int size = 128;
    QImage image(size, size, QImage::Format_ARGB32);
    const QColor light = colour.lighter(170);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double distance = std::hypot(x - size / 2.0, y - size / 2.0);
            image.setPixelColor(x, y, distance < size * 0.3 ? light : colour);
        }
    }
    return image;
}

QString descriptionFile(const QString &folder, qint64 id)
{
    return folder + QStringLiteral("/api/download.php/id=%1&type=%2").arg(id).arg(kSource);
}

// The WSI2 description of an entry, which names the catalogue's address for
// the files its installation downloads.
QVariantMap portDescription(const Entry &entry, const QString &address)
{
    QVariantMap wsi{{QStringLiteral("WSI Version"), QStringLiteral("2.1")},
                    {QStringLiteral("Creator"), kCreator},
                    {QStringLiteral("Creator Mail"), QStringLiteral("demo@marrowgate.invalid")},
                    {QStringLiteral("Engine"), kEngine},
                    {QStringLiteral("Source"), kSource},
                    {QStringLiteral("Genres"), entry.genres},
                    {QStringLiteral("Original Installer Needed"), false}};
    QString exe;
    if (entry.id == 2) {
        // Downloaded into Downloads and run, as a game's setup program is.
        wsi.insert(QStringLiteral("Before Extra Files"),
                   QVariantList{QVariantMap{{QStringLiteral("origin"), address + QStringLiteral("files/") + kInstaller},
                                            {QStringLiteral("filename"), kInstaller},
                                            {QStringLiteral("autorun"), true}}});
        exe = QStringLiteral("C:/Program Files/Demo Game/demogame.exe");
    } else {
        const QString folder = QStringLiteral("C:/%1").arg(entry.name);
        wsi.insert(QStringLiteral("Before Extra Files"),
                   QVariantList{QVariantMap{{QStringLiteral("origin"), address + QStringLiteral("files/") + kZip},
                                            {QStringLiteral("destiny"), folder + QLatin1Char('/') + kZip}}});
        exe = folder + QStringLiteral("/demogame.exe");
    }
    if (entry.id == 4)
        wsi.insert(QStringLiteral("Winetricks"), QStringList{QStringLiteral("win7")});
    wsi.insert(QStringLiteral("EXEs"), QVariantList{QVariantMap{{QStringLiteral("main"), 1},
                                                                {QStringLiteral("name"), entry.name},
                                                                {QStringLiteral("path"), QLatin1Char('"') + exe + QLatin1Char('"')}}});
    return wsi;
}

// What the program needs set to use the catalogue at `address`, and the mark
// that the demo catalogue is the one in use.
bool writeSettings(const QString &path, const QString &address)
{
    const QString listing = address + QStringLiteral("listing/");
    const QVariantMap settings{{ServiceSettings::kCatalogueServerURL, address},
                               {ServiceSettings::kWrapperToolSiteURL, listing},
                               {ServiceSettings::kListingMirrorURL, listing},
                               {ServiceSettings::kWinetricksScriptURL, address + QStringLiteral("winetricks/winetricks")},
                               {UserDefaultsKeys::demoCatalogue, true}};
    return PropertyList::writeToFile(path, settings).ok();
}

bool writeAddressFiles(const QString &folder, const QString &address, const QString &settings)
{
    for (const Entry &entry : entries()) {
        if (!writeJson(descriptionFile(folder, entry.id), portDescription(entry, address)))
            return false;
    }
    return writeSettings(settings, address);
}

bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && (QDir().mkpath(QFileInfo(to).absolutePath()), true)
           && AtomicFile::writeData(to, source.readAll());
}

bool build(const QString &folder, const QString &settings, const QMap<QString, QString> &parts)
{
    QDir(folder).removeRecursively();
    const QString api = folder + QStringLiteral("/api/");
    QVariantList list;
    QVariantMap genres;
    for (const Entry &entry : entries()) {
        const QString date = QStringLiteral("01/06/2026");
        const QVariantMap listed{{QStringLiteral("id"), entry.id},
                                 {QStringLiteral("name"), entry.name},
                                 {QStringLiteral("creator"), kCreator},
                                 {QStringLiteral("path"), entry.path},
                                 {QStringLiteral("created"), date},
                                 {QStringLiteral("updated"), date},
                                 {QStringLiteral("free"), true},
                                 {QStringLiteral("vip"), false},
                                 {QStringLiteral("dependency"), 0},
                                 {QStringLiteral("native"), false}};
        list.append(listed);
        QVariantMap record = listed;
        record.insert(QStringLiteral("description"), entry.description);
        record.insert(QStringLiteral("genres"), entry.genres);
        record.insert(QStringLiteral("sources"),
                      QVariantList{QVariantMap{{QStringLiteral("name"), kSource}, {QStringLiteral("url"), QString()},
                                               {QStringLiteral("troubleshooting"), 0}}});
        if (!writeJson(api + QStringLiteral("appDescription1.0.php/id=%1").arg(entry.id), record))
            return false;
        for (const QString &genre : entry.genres) {
            if (!genres.contains(genre))
                genres.insert(genre, genres.size() + 1);
        }
        const QString icon = folder + QStringLiteral("/wsis/%1/%2/Icon.png").arg(kCreator, entry.path);
        QDir().mkpath(QFileInfo(icon).absolutePath());
        if (!drawIcon(entry.colour).save(icon, "PNG"))
            return false;
    }
    if (!writeJson(api + QStringLiteral("listApps1.0.php"), list) || !writeJson(api + QStringLiteral("appGenres1.0.php"), genres)
        || !writeJson(api + QStringLiteral("mgRequirements.json"), QVariantMap{})
        || !copyFile(parts.value(QStringLiteral("dependencies")), api + QStringLiteral("mgDependencies1.0.json")))
        return false;

    // The winetricks script, at the address the program asks first and at the catalogue's mirror of it.
    const QString winetricks = parts.value(QStringLiteral("winetricks"));
    if (!copyFile(winetricks, folder + QStringLiteral("/winetricks/winetricks"))
        || !copyFile(winetricks, folder + QStringLiteral("/wineskin/winetricks/winetricks")))
        return false;

    // The listing mirror and the wrapper tool's site, in one folder.
    const QString listing = folder + QStringLiteral("/listing/");
    QTemporaryDir staging;
    QDir().mkpath(listing + QStringLiteral("Wrapper"));
    QDir().mkpath(listing + QStringLiteral("Engines"));
    if (!staging.isValid() || !AtomicFile::writeText(listing + QStringLiteral("Wrapper/NewestVersion.txt"), kWrapperVersion + QLatin1Char('\n'))
        || !CatalogueArchives::buildMasterWrapperArchive(listing + QStringLiteral("Wrapper/") + kWrapperVersion + QStringLiteral(".app.tar.7z"),
                                                         kWrapperVersion, kWrapperVersion + QStringLiteral(".app"),
                                                         parts.value(QStringLiteral("launcher")), staging.filePath(QStringLiteral("wrapper")))
        || !AtomicFile::writeText(listing + QStringLiteral("Engines/EngineList.txt"), kEngine + QLatin1Char('\n'))
        || !CatalogueArchives::buildEngineArchive(listing + QStringLiteral("Engines/") + kEngine + QStringLiteral(".tar.7z"), kEngine,
                                                  kEnginePadding, staging.filePath(QStringLiteral("engine"))))
        return false;

    // The game's setup program, and the game alone in a zip archive.
    const QString files = folder + QStringLiteral("/files/");
    const QString zipStaging = staging.filePath(QStringLiteral("zip"));
    if (!copyFile(parts.value(QStringLiteral("installer")), files + kInstaller)
        || !copyFile(parts.value(QStringLiteral("game")), zipStaging + QStringLiteral("/demogame.exe"))
        || !QRXTask::run({CatalogueArchives::sevenZip(), QStringLiteral("a"), QStringLiteral("-tzip"), files + kZip,
                          QStringLiteral("demogame.exe")},
                         zipStaging)
                .succeeded())
        return false;
    return writeAddressFiles(folder, kDefaultAddress, settings);
}

int usage()
{
    std::fputs("usage: marrowgate-demo-catalogue build <folder> <settings.plist> --launcher <file> --game <file>\n"
               "           --installer <file> --winetricks <file> --dependencies <file>\n"
               "       marrowgate-demo-catalogue address <folder> <address> <settings.plist>\n",
               stderr);
    return 2;
}

}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 5 && arguments[1] == QLatin1String("address")) {
        QString address = arguments[3];
        if (!address.endsWith(QLatin1Char('/')))
            address += QLatin1Char('/');
        if (!QUrl(address).isValid() || !QFileInfo(arguments[2]).isDir()) {
            std::fprintf(stderr, "No catalogue folder at %s, or no address %s.\n", qPrintable(arguments[2]), qPrintable(address));
            return 2;
        }
        if (!writeAddressFiles(arguments[2], address, arguments[4])) {
            std::fprintf(stderr, "The catalogue's files for %s couldn't be written in %s.\n", qPrintable(address),
                         qPrintable(arguments[2]));
            return 1;
        }
        return 0;
    }
    if (arguments.size() < 4 || arguments[1] != QLatin1String("build") || arguments.size() % 2 != 0)
        return usage();
    QMap<QString, QString> parts;
    for (int i = 4; i + 1 < arguments.size(); i += 2)
        parts.insert(arguments[i].mid(2), arguments[i + 1]);
    for (const char *part : {"launcher", "game", "installer", "winetricks", "dependencies"}) {
        if (!QFileInfo(parts.value(QLatin1String(part))).isFile()) {
            std::fprintf(stderr, "The part --%s is missing or no file.\n", part);
            return usage();
        }
    }
    if (!build(arguments[2], arguments[3], parts)) {
        std::fprintf(stderr, "The demo catalogue couldn't be made in %s.\n", qPrintable(arguments[2]));
        return 1;
    }
    return 0;
}
