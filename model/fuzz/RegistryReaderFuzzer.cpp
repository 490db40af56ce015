// Feeds arbitrary bytes to the registry reader the way a damaged "user.reg"
// reaches it (one byte a character), then reads every section it finds and
// edits one: reads and edits must end and stay inside the text.
#include "model/NSWineRegistry.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::unique_ptr<NSWineRegistry> registry = NSWineRegistry::registriesFromString(QString::fromLatin1(bytes));
    if (!registry)
        std::abort(); // a text always gives a registry

    static const QRegularExpression header(QStringLiteral("(?m)^(\\[[^\\]\\n]*\\])"));
    QStringList headers;
    for (auto match = header.globalMatch(registry->registryContents()); match.hasNext() && headers.size() < 16;)
        headers << match.next().captured(1);
    headers << QStringLiteral("[Software\\\\Wine\\\\Direct3D]");

    for (const QString &name : std::as_const(headers)) {
        const QString entries = registry->registryEntriesWithHeader(name);
        for (const QString &key : NSWineRegistry::getKeysFromRegistryEntries(entries)) {
            NSWineRegistry::getValueForKeyFromRegistryEntries(key, entries);
            NSWineRegistry::getStringValueForKeyFromRegistryEntries(key, entries);
        }
        registry->getKeysAtRegistryHeader(name);
        registry->getValueForKey(QStringLiteral("csmt"), name);
        registry->getStringValueForKey(QString(), name);
    }
    registry->registriesWhichHeaderMatchesWithGramar(QStringLiteral("[Software\\\\Wine\\\\AppDefaults\\\\*]"));

    // An edit of the first section, and a removal of the last one.
    [[maybe_unused]] const bool set = registry->setValue(QStringLiteral("\"gl\""), QStringLiteral("\"renderer\""), headers.first());
    [[maybe_unused]] const bool added = registry->addRegistry(QStringLiteral("[Software\\\\Fuzz]\n\"a\"=\"b\""));
    registry->deleteRegistryWithHeader(headers.last());
    return 0;
}
