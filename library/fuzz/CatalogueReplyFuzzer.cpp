// Feeds the same bytes to every reader of what the catalogue service and its
// mirrors send, and to the catalogue data a wrapper keeps ("mg_desc.json"):
// the list of entries, the dependency catalogue, the requirements document,
// one entry's description with its trailer, the engine list, and a trailer
// address as text. Nothing the server sends may crash a reader or reach
// undefined behaviour, whatever its numbers.
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "model/NSWineskinEngine.h"
#include "model/WrapperFileNames.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXJson.h"
#include "platform/QRXVersion.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> home;
QString wrapper;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The descriptions are restyled as rich text, which needs fonts; nothing
    // may reach the user's own files or the network.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    home = std::make_unique<QTemporaryDir>();
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home->path().toUtf8());
    // Kept to the end of the process: its static parts are gone by the time
    // an object at exit would take it down.
    new QGuiApplication(*argc, *argv);
    NSWebUtilities::setHostResolver([](const QString &) { return true; });
    QRXAlert::setResponder([](const QRXAlertRequest &) { return QRXAlertAnswer(ModalResponseSecondButton, {}, true); });

    wrapper = home->path() + QStringLiteral("/Game.app");
    QDir().mkpath(wrapper + QStringLiteral("/Contents/MacOS"));
    if (!PropertyList::writeToFile(wrapper + QStringLiteral("/Contents/Info.plist"),
                                   QVariantMap{{QStringLiteral("CFBundleName"), QStringLiteral("Game")}})
        || !AtomicFile::writeData(wrapper + QStringLiteral("/Contents/MacOS/WineskinLauncher"), "#!/bin/sh\n"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const Result<QVariantList> entries = NSMarrowgateClient::serverAppsListFromJsonData(bytes)) {
        const CatalogueEntriesBuffer buffer;
        for (const QVariant &record : *entries) {
            const QVariantMap entry = record.toMap();
            NSAppData::integerOfCatalogueValue(entry.value(QStringLiteral("id")));
            NSAppData::integerOfCatalogueValue(entry.value(QStringLiteral("dependency")));
            buffer.entryForID(entry.value(QStringLiteral("id")));
        }
    }

    NSMarrowgateClient::portsDependenciesFromJsonData(bytes);

    if (const Result<QVariantMap> requirements = NSMarrowgateClient::requirementsFromJsonData(bytes)) {
        for (auto it = requirements->cbegin(); it != requirements->cend(); ++it)
            QRXVersion::compareVersionString(AppInfo::version(), it.value().toString());
    }

    const QVariant parsed = QRXJson::objectWithJsonData(bytes).valueOr(QVariant());
    if (parsed.typeId() == QMetaType::QVariantMap) {
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithDictionary(2, parsed.toMap());
        if (entry) {
            entry->trailerURL();
            entry->descriptionDictionary();
        }
    }

    // The catalogue data kept in a wrapper, whatever it holds.
    if (!AtomicFile::writeData(wrapper + QLatin1Char('/') + WrapperFileNames::catalogueDescription, bytes))
        std::abort();
    if (const std::shared_ptr<NSAppData> local = NSAppData::initLocalAppWithPath(wrapper)) {
        local->trailerURL();
        local->descriptionDictionary();
    }
    NSAppData::getIdentifierOfAppAtPath(wrapper);

    const QString text = QString::fromUtf8(bytes);
    const QMap<QString, QString> engines = NSMarrowgateClient::engineTableFromListing(text, QStringLiteral("https://example.org/Engines/"));
    for (auto it = engines.cbegin(); it != engines.cend(); ++it)
        NSWineskinEngine::wineskinEngineWithString(it.key());
    NSAppData::embedPlayerURLForVideoURL(text);
    return 0;
}
