#pragma once

#include <QByteArray>
#include <QVariant>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A quick read of a few text values from the top dictionary of an XML
// property list, for scans that read one name out of many files. It takes
// only the plain form (UTF-8, the five named entities, the usual elements)
// and gives nothing for whatever else it meets, valid or not, so that the
// full reader decides; where it answers, it answers as the full reader would.
class PlainXmlPropertyList
{
public:
    // The keys found, each with its text; nothing when the list isn't in
    // the plain form, or a wanted key holds other than text.
    static std::optional<QVariantMap> readTextsForKeys(const QByteArray &bytes, const QStringList &keys);

    // The same text PropertyList::toXml writes for a dictionary or list,
    // byte for byte, without building the full writer's tree of nodes;
    // nothing for what it leaves to the full writer (data, dates, endless
    // numbers, unordered maps, text holding a NUL, values no list holds).
    static std::optional<QByteArray> toXml(const QVariant &value);
};
