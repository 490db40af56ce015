#pragma once

// A catalogue for installation tests on the real fixture server: port
// descriptions, the master-wrapper and engine listings, and their archives,
// built from this project's own launcher. The engine's wine hands over to
// this system's Wine.
#include "model/NSWineskinPortData.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/WineLocator.h"
#include "server/NSMarrowgateClient.h"

#include "tests/support/CatalogueServiceFixture.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace CatalogueFixture {

inline const QString kWrapperVersion = QStringLiteral("Wineskin-2.9.1.1");
inline const QString kEngine = QStringLiteral("WS11WineCX64Bit19.0.1");
// Above the size under which a downloaded engine archive counts as broken.
constexpr qsizetype kEnginePadding = 1200 * 1024;

inline bool writeExecutable(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return AtomicFile::writeData(path, text)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

inline QString sevenZip()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("7za"));
    return found.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("7z")) : found;
}

// <folder>/<name>.tar.7z holding <name>.tar, which holds `entry` of `staging`.
inline bool packTar7z(const QString &staging, const QString &entry, const QString &tarName, const QString &archive)
{
    const QString tar = staging + QLatin1Char('/') + tarName;
    return QRXTask::run({QStringLiteral("tar"), QStringLiteral("-cf"), tar, entry}, staging).succeeded()
           && QRXTask::run({sevenZip(), QStringLiteral("a"), QStringLiteral("-mx1"), archive, tar}, staging).succeeded();
}

// A master wrapper bundle as the wrapper tool ships it: our launcher, the
// settings application, the framework binary, the menu scripts' folder with
// its quit script, and the bundle's Info.plist.
inline bool makeMasterWrapper(const QString &bundle, const QString &version, bool withLauncher = true)
{
    const QString contents = bundle + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents + QStringLiteral("/MacOS")) || !QDir().mkpath(contents + QStringLiteral("/Resources")))
        return false;
    if (withLauncher
        && !QFile::copy(QStringLiteral(MG_WINESKIN_LAUNCHER), contents + QStringLiteral("/MacOS/WineskinLauncher")))
        return false;
    const QVariantMap plist{{QStringLiteral("CFBundleVersion"), QString(version).replace(QLatin1Char('-'), QLatin1Char(' '))},
                            {QStringLiteral("CFBundleExecutable"), QStringLiteral("WineskinLauncher")},
                            {QStringLiteral("CFBundleIconFile"), QStringLiteral("Wineskin")},
                            {QStringLiteral("Program Name and Path"), QStringLiteral("/nothing.exe")}};
    return PropertyList::writeToFile(contents + QStringLiteral("/Info.plist"), plist)
           && writeExecutable(contents + QStringLiteral("/Resources/WineskinMenuScripts/WineskinQuitScript"),
                              "#!/bin/bash\nwineskinAppChoice=1\nexit 0\n")
           && writeExecutable(contents + QStringLiteral("/Frameworks/bin/Wineskin"), "#!/bin/sh\nexit 0\n")
           && writeExecutable(bundle + QStringLiteral("/Wineskin.app/Contents/MacOS/Wineskin"), "#!/bin/sh\nexit 0\n");
}

// An engine bundle whose programs hand over to this system's Wine.
inline bool makeEngineBundle(const QString &bundle, const QString &engineName, qsizetype padding)
{
    const QByteArray wine = "#!/bin/sh\nexec '" + WineLocator::systemWine().toUtf8() + "' \"$@\"\n";
    const QByteArray server = "#!/bin/sh\nexec '" + WineLocator::systemWineserver().toUtf8() + "' \"$@\"\n";
    QByteArray noise(padding, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QDir().mkpath(bundle + QStringLiteral("/share"));
    return writeExecutable(bundle + QStringLiteral("/bin/wine"), wine)
           && writeExecutable(bundle + QStringLiteral("/bin/wineserver"), server)
           && AtomicFile::writeText(bundle + QStringLiteral("/version"), engineName + QLatin1Char('\n'))
           && AtomicFile::writeData(bundle + QStringLiteral("/share/padding.bin"), noise);
}

inline bool buildMasterWrapperArchive(const QString &archive, const QString &version, const QString &bundleName)
{
    const QString staging = TestEnvironment::makeScratchFolder(QStringLiteral("wrapper-staging"));
    return makeMasterWrapper(staging + QLatin1Char('/') + bundleName, version)
           && packTar7z(staging, bundleName, bundleName + QStringLiteral(".tar"), archive);
}

inline bool buildEngineArchive(const QString &archive, const QString &engineName, qsizetype padding)
{
    const QString staging = TestEnvironment::makeScratchFolder(QStringLiteral("engine-staging"));
    return makeEngineBundle(staging + QStringLiteral("/wswine.bundle"), engineName, padding)
           && packTar7z(staging, QStringLiteral("wswine.bundle"), engineName + QStringLiteral(".tar"), archive);
}

// The served archives, built once per test run.
struct Archives
{
    QString masterWrapper;
    QString engine;
};

inline const Archives &archives()
{
    static const Archives built = [] {
        const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("catalogue-archives"));
        Archives made{folder + QLatin1Char('/') + kWrapperVersion + QStringLiteral(".app.tar.7z"),
                      folder + QLatin1Char('/') + kEngine + QStringLiteral(".tar.7z")};
        if (!buildMasterWrapperArchive(made.masterWrapper, kWrapperVersion, kWrapperVersion + QStringLiteral(".app"))
            || !buildEngineArchive(made.engine, kEngine, kEnginePadding))
            return Archives{};
        return made;
    }();
    return built;
}

inline QVariantMap descriptionDictionary(const QString &name = QStringLiteral("Fixture Game"))
{
    return {{QStringLiteral("WSI Version"), QStringLiteral("2.1")},
            {QStringLiteral("Creator"), QStringLiteral("Porter")},
            {QStringLiteral("Creator Mail"), QStringLiteral("porter@example.test")},
            {QStringLiteral("Engine"), kEngine},
            {QStringLiteral("Source"), QStringLiteral("Other")},
            {QStringLiteral("Original Installer Needed"), false},
            {QStringLiteral("EXEs"), QVariantList{QVariantMap{{QStringLiteral("main"), 1},
                                                              {QStringLiteral("name"), name},
                                                              {QStringLiteral("path"), QStringLiteral("\"C:/Game/game.exe\"")}}}}};
}

inline QByteArray json(const QVariantMap &dictionary)
{
    return QJsonDocument::fromVariant(dictionary).toJson();
}

// The server's answers and the program's addresses of it.
class Catalogue
{
public:
    Catalogue()
    {
        m_started = m_server.start();
        for (const char *key : {"catalogueServerURL", "wrapperToolSiteURL", "listingMirrorURL"})
            UserDefaults::setObject(m_server.urlFor(QStringLiteral("/%1/").arg(QLatin1String(key))), QLatin1String(key));
        NSMarrowgateClient::resetCachesForTesting();
        const Archives &built = archives();
        m_server.setReply("/listingMirrorURL/Wrapper/NewestVersion.txt",
                          FixtureHttpServer::Reply::text(kWrapperVersion.toUtf8() + "\n"));
        FixtureHttpServer::Reply wrapper;
        wrapper.bodyFile = built.masterWrapper;
        m_server.setReply("/listingMirrorURL/Wrapper/" + kWrapperVersion.toUtf8() + ".app.tar.7z", wrapper);
        m_server.setReply("/listingMirrorURL/Engines/EngineList.txt", FixtureHttpServer::Reply::text(kEngine.toUtf8() + "\n"));
        FixtureHttpServer::Reply engine;
        engine.bodyFile = built.engine;
        m_server.setReply("/listingMirrorURL/Engines/" + kEngine.toUtf8() + ".tar.7z", engine);
        setDescription(json(descriptionDictionary()));
        // The catalogue's mirror of the winetricks script, which every configuration refreshes.
        m_server.setReply("/catalogueServerURL/wineskin/winetricks/winetricks", FixtureHttpServer::Reply::text(winetricksScript()));
    }
    ~Catalogue()
    {
        m_server.stop();
        for (const char *key : {"catalogueServerURL", "wrapperToolSiteURL", "listingMirrorURL"})
            UserDefaults::removeObjectForKey(QLatin1String(key));
        NSMarrowgateClient::resetCachesForTesting();
    }

    bool ready() const { return m_started && !archives().masterWrapper.isEmpty(); }
    FixtureHttpServer &server() { return m_server; }
    // What the catalogue's download address of every entry answers.
    void setDescription(const QByteArray &bytes)
    {
        m_server.setReply("/catalogueServerURL/api/download.php", FixtureHttpServer::Reply::text(bytes));
    }
    // Debian's script, or a small one that declares the one verb the tests use.
    static QByteArray winetricksScript()
    {
        const QByteArray debian = CatalogueServiceFixture::debianWinetricksScript();
        return debian.isEmpty() ? QByteArray("#!/bin/sh\nWINETRICKS_VERSION=20230212\n"
                                             "w_metadata winxp settings \\\n    title=\"Set Windows version to Windows XP\"\n"
                                             "load_winxp()\n{\n    w_set_winver winxp\n}\n")
                                : debian;
    }
    static QUrl descriptionAddress() { return QUrl(NSMarrowgateClient::downloadLinkForPortWithID(77, QStringLiteral("Other"))); }

private:
    FixtureHttpServer m_server;
    bool m_started = false;
};

} // namespace CatalogueFixture
