#pragma once

#include <QByteArray>
#include <QtEndian>

// A disc image with an Apple partition map, as hybrid discs carry: the driver
// descriptor block, the map's own entry and one named partition, then data
// that differs block by block, so a copy that drops or moves a block shows.
inline QByteArray appleDiscImage(int blocks)
{
    QByteArray image(512 * blocks, '\0');
    image.replace(0, 2, "ER");
    qToBigEndian<quint16>(512, image.data() + 2);
    qToBigEndian<quint32>(quint32(blocks), image.data() + 4);
    const auto entry = [&image](int index, quint32 start, quint32 count, const char *name, const char *type) {
        char *block = image.data() + 512 * index;
        block[0] = 'P';
        block[1] = 'M';
        qToBigEndian<quint32>(2, block + 4);
        qToBigEndian<quint32>(start, block + 8);
        qToBigEndian<quint32>(count, block + 12);
        qstrncpy(block + 16, name, 32);
        qstrncpy(block + 48, type, 32);
    };
    entry(1, 1, 63, "Apple", "Apple_partition_map");
    entry(2, 64, quint32(blocks - 64), "Game Disc", "Apple_HFS");
    for (int offset = 64 * 512; offset + 4 <= image.size(); offset += 512)
        qToBigEndian<quint32>(quint32(offset), image.data() + offset);
    return image;
}
