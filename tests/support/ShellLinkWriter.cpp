#include "tests/support/ShellLinkWriter.h"

#include "model/ShellLinkFlags.h"

#include <QtEndian>

#include <utility>

namespace {

using namespace ShellLinkFlags;

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putStringData(QByteArray &out, const QString &given, bool ansi, bool withNul)
{
    const QString text = withNul ? given + QChar(0) : given;
    put16(out, quint16(text.size()));
    if (ansi) {
        out.append(text.toLatin1());
        return;
    }
    for (const QChar c : text)
        put16(out, c.unicode());
}

// An item id list of one item, the "My Computer" folder, and the terminal id.
QByteArray computerIDList()
{
    QByteArray items;
    put16(items, 0x14);
    items.append('\x1f');
    items.append('\x50');
    // CLSID_MyComputer 20D04FE0-3AEA-1069-A2D8-08002B30309D.
    items.append(QByteArray::fromHex("e04fd020ea3a6910a2d808002b30309d"));
    put16(items, 0);
    QByteArray list;
    put16(list, quint16(items.size()));
    list.append(items);
    return list;
}

QByteArray linkInfo(const QString &localBasePath)
{
    // VolumeID: size, drive type 3 (fixed), serial number, label offset, empty label.
    QByteArray volume;
    put32(volume, 0);
    put32(volume, 3);
    put32(volume, 0x1234ABCD);
    put32(volume, 0x10);
    volume.append('\0');
    qToLittleEndian(quint32(volume.size()), volume.data());

    const quint32 headerSize = 0x1C;
    const QByteArray base = localBasePath.toLatin1() + '\0';
    const quint32 volumeOffset = headerSize;
    const quint32 baseOffset = volumeOffset + quint32(volume.size());
    const quint32 suffixOffset = baseOffset + quint32(base.size());
    QByteArray info;
    put32(info, 0); // LinkInfoSize, filled in below
    put32(info, headerSize);
    put32(info, 0x1); // VolumeIDAndLocalBasePath
    put32(info, volumeOffset);
    put32(info, baseOffset);
    put32(info, 0); // no CommonNetworkRelativeLink
    put32(info, suffixOffset);
    info.append(volume);
    info.append(base);
    info.append('\0'); // empty CommonPathSuffix
    qToLittleEndian(quint32(info.size()), info.data());
    return info;
}

}

QByteArray ShellLinkWriter::bytes() const
{
    quint32 flags = ansiStrings ? 0 : kIsUnicode;
    if (targetIDList)
        flags |= kHasLinkTargetIDList;
    if (!name.isEmpty())
        flags |= kHasName;
    if (!localBasePath.isEmpty())
        flags |= kHasLinkInfo;
    if (!relativePath.isEmpty())
        flags |= kHasRelativePath;
    if (!workingDirectory.isEmpty())
        flags |= kHasWorkingDir;
    if (!arguments.isEmpty())
        flags |= kHasArguments;
    if (!iconLocation.isEmpty())
        flags |= kHasIconLocation;

    QByteArray out;
    put32(out, 0x4C); // HeaderSize
    // LinkCLSID 00021401-0000-0000-C000-000000000046.
    out.append(QByteArray::fromHex("0114020000000000c000000000000046"));
    put32(out, flags);
    put32(out, 0x20); // FILE_ATTRIBUTE_ARCHIVE
    for (int time = 0; time < 3; ++time) {
        put32(out, 0x5A3B1C00); // creation, access and write FILETIMEs
        put32(out, 0x01D9F0E1);
    }
    put32(out, 4096); // FileSize
    put32(out, 0);    // IconIndex
    put32(out, 1);    // SW_SHOWNORMAL
    put16(out, 0);    // HotKey
    put16(out, 0);
    put32(out, 0);
    put32(out, 0);

    if (flags & kHasLinkTargetIDList)
        out.append(computerIDList());
    if (flags & kHasLinkInfo)
        out.append(linkInfo(localBasePath));
    for (const auto &[flag, text] : {std::pair{kHasName, &name}, {kHasRelativePath, &relativePath},
                                     {kHasWorkingDir, &workingDirectory}, {kHasArguments, &arguments},
                                     {kHasIconLocation, &iconLocation}}) {
        if (flags & flag)
            putStringData(out, *text, ansiStrings, countsTerminatingNul);
    }
    put32(out, 0); // TerminalBlock
    return out;
}

QStringList ShellLinkWriter::argumentsOfTellingLengths()
{
    const QString longOne = QString::fromUtf8("-config \"C:\\Spiele\\Größe\\my game.cfg\" ") + QString(200, QLatin1Char('v'));
    return {QStringLiteral(""), QStringLiteral("-w"), QStringLiteral("-windowed"), QStringLiteral("-windowed -x 1 2"),
            QStringLiteral("-windowed -x 1 23"), longOne.left(200)};
}
