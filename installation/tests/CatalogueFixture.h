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

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/CatalogueArchives.h"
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
    return CatalogueArchives::writeExecutable(path, text);
}

inline QString sevenZip()
{
    return CatalogueArchives::sevenZip();
}

// <folder>/<name>.tar.7z holding <name>.tar, which holds `entry` of `staging`.
inline bool packTar7z(const QString &staging, const QString &entry, const QString &tarName, const QString &archive)
{
    return CatalogueArchives::packTar7z(staging, entry, tarName, archive);
}

// A master wrapper bundle as the wrapper tool ships it, with this project's
// launcher unless told otherwise.
inline bool makeMasterWrapper(const QString &bundle, const QString &version, bool withLauncher = true)
{
    return CatalogueArchives::makeMasterWrapper(bundle, version,
                                                withLauncher ? QStringLiteral(MG_WINESKIN_LAUNCHER) : QString());
}

// An engine bundle whose programs hand over to this system's Wine.
inline bool makeEngineBundle(const QString &bundle, const QString &engineName, qsizetype padding)
{
    return CatalogueArchives::makeEngineBundle(bundle, engineName, padding);
}

inline bool buildMasterWrapperArchive(const QString &archive, const QString &version, const QString &bundleName)
{
    return CatalogueArchives::buildMasterWrapperArchive(archive, version, bundleName, QStringLiteral(MG_WINESKIN_LAUNCHER),
                                                        TestEnvironment::makeScratchFolder(QStringLiteral("wrapper-staging")));
}

inline bool buildEngineArchive(const QString &archive, const QString &engineName, qsizetype padding)
{
    return CatalogueArchives::buildEngineArchive(archive, engineName, padding,
                                                 TestEnvironment::makeScratchFolder(QStringLiteral("engine-staging")));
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
        useNewCatalogueClient();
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
        useNewCatalogueClient();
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
