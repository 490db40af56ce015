// Feeds arbitrary bytes to the quick reader of plain XML property lists
// and holds its every answer against the full reader's: where it reads the
// wanted keys, the full reader must read the same values. Whatever the full
// reader accepts must, where the quick writer writes it, write the same text.
#include "platform/PlainXmlPropertyList.h"
#include "platform/PropertyList.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList keys{QStringLiteral("CFBundleName"), QStringLiteral("String")};
    const Result<QVariantMap> full = PropertyList::readDictionary(bytes);
    if (const std::optional<QVariantMap> quick = PlainXmlPropertyList::readTextsForKeys(bytes, keys)) {
        if (!full)
            std::abort();
        for (const QString &key : keys) {
            if (quick->value(key) != full->value(key) || quick->contains(key) != full->contains(key))
                std::abort();
        }
    }
    const Result<QVariant> value = PropertyList::readValue(bytes);
    if (value) {
        const std::optional<QByteArray> written = PlainXmlPropertyList::toXml(*value);
        const Result<QByteArray> xml = PropertyList::toXml(*value);
        if (written && (!xml || *written != *xml))
            std::abort();
    }
    return 0;
}
