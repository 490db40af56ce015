// Feeds arbitrary bytes to the winetricks script's readers the way a damaged
// or hostile script download reaches them: the check of the download, the
// patches, the aliases and the verb list, and the download scanner over each
// verb's section. They must end and stay inside the script.
#include "installation/WinetricksInstallation.h"
#include "model/WinetricksScript.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> home;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The scanner reads the download settings; none of the user's own.
    home = std::make_unique<QTemporaryDir>();
    for (const char *variable : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
        qputenv(variable, home->path().toUtf8());
    // Kept to the end of the process: its static parts are gone by the time
    // an object at exit would take it down.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    WinetricksScript::isWinetrickFileContentValid(bytes);

    const QString script = QString::fromUtf8(bytes);
    WinetricksScript::patched(script);
    WinetricksScript::withUnattendedMode(script, true);
    WinetricksScript::legacyAliases(script);
    WinetricksScript::getFunctionFromDescription(script);
    WinetricksScript::getFieldValue(QStringLiteral("title"), script);

    const QVariantList verbs = WinetricksScript::verbList(script);
    for (const QVariant &verb : verbs.mid(0, 8)) {
        const QString section = WinetricksInstallation::sectionOfWinetrick(verb.toMap().value(QStringLiteral("Name")).toString(), script);
        for (const WinetricksInstallation::ScriptDownload &download : WinetricksInstallation::downloadsOfSection(section))
            WinetricksInstallation::localFolderForWinetrick(download.name);
    }
    WinetricksInstallation::downloadsOfSection(script);
    WinetricksInstallation::manualDownloadOfSection(script);
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines.mid(0, 16)) {
        for (int word = 0; word <= 3; ++word)
            WinetricksInstallation::getFromString(line, word);
    }
    return 0;
}
