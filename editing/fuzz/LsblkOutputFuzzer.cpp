// Feeds arbitrary bytes to the reader of `lsblk --json` output, with and
// without a probe of the partition table, and checks that every disc it
// lists is a plain device name: only those may reach `dd`.
#include "editing/NSPartitionRipper.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const NSPartitionRipper::TableTypeProbe probes[] = {
        {}, [](const QString &) { return QStringLiteral("mac"); }, [](const QString &) { return QString(); }};
    for (const NSPartitionRipper::TableTypeProbe &probe : probes) {
        const QMap<QString, QString> discs = NSPartitionRipper::rippableDiscsFromLsblkJson(bytes, probe);
        for (auto it = discs.cbegin(); it != discs.cend(); ++it) {
            if (!NSPartitionRipper::isPlainDeviceName(it.key()))
                std::abort();
        }
    }
    return 0;
}
