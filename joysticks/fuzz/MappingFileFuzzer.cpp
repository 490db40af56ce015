// Feeds arbitrary bytes to the property-list reader the way a damaged
// joystick mapping file (or the joystick names file) reaches it, XML or
// binary, then reads each mapping entry as the remapping does: its element
// id, its replacer (a key code, a list of four, a cursor axis) and its
// inversion. Whatever the reader accepts must write as XML and read again.
#include "joysticks/NSJoystickMappingManager.h"
#include "joysticks/QRXJoystickKeyRemap.h"
#include "platform/PropertyList.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {


} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: its static parts are gone by the time
    // an object at exit would take it down.
    new QGuiApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const Result<QVariant> value = PropertyList::readValue(bytes);
    if (value) {
        const Result<QByteArray> xml = PropertyList::toXml(*value);
        if (xml && !PropertyList::readValue(*xml))
            std::abort();
    }

    const Result<QVariantMap> mapping = PropertyList::readDictionary(bytes);
    if (!mapping)
        return 0;
    for (auto it = mapping->cbegin(); it != mapping->cend(); ++it) {
        for (const QVariant &member : it.value().toList()) {
            const QVariantMap entry = member.toMap();
            const QVariant replacer = entry.value(QStringLiteral("Replacer"));
            NSJoystickMappingManager::stringForReplacer(replacer);
            QRXJoystickKeyRemap::keyWithReplacer(replacer, entry.value(QStringLiteral("Invert")).toBool());
        }
    }
    return 0;
}
