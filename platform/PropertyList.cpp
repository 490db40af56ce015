#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/Localization.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

// Property-list dates count seconds from 2001-01-01 00:00:00 UTC.
constexpr qint64 kMacEpochOffsetSeconds = 978307200;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Owns a libplist tree.
struct PlistDeleter
{
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPointer = std::unique_ptr<void, PlistDeleter>;

QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        const auto value = static_cast<qint64>(raw);
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())
            return static_cast<int>(value);
        return value;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING: {
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        return QString::fromUtf8(text, static_cast<qsizetype>(length));
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char *bytes = plist_get_data_ptr(node, &length);
        return QByteArray(bytes, static_cast<qsizetype>(length));
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist_get_date_val(node, &seconds, &microseconds);
        const qint64 msecs = (kMacEpochOffsetSeconds + seconds) * 1000 + microseconds / 1000;
        return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return static_cast<qint64>(value);
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        list.reserve(size);
        for (uint32_t i = 0; i < size; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iterator, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            free(key);
        }
        free(iterator);
        return map;
    }
    default:
        return {};
    }
}

PlistPointer toNode(const QVariant &value, QString *error);

PlistPointer listToNode(const QVariantList &list, QString *error)
{
    PlistPointer array(plist_new_array());
    for (const QVariant &item : list) {
        PlistPointer node = toNode(item, error);
        if (!node)
            return nullptr;
        plist_array_append_item(array.get(), node.release());
    }
    return array;
}

template <typename Map>
PlistPointer mapToNode(const Map &map, QString *error)
{
    PlistPointer dict(plist_new_dict());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        PlistPointer node = toNode(it.value(), error);
        if (!node)
            return nullptr;
        plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), node.release());
    }
    return dict;
}

PlistPointer toNode(const QVariant &value, QString *error)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return PlistPointer(plist_new_bool(value.toBool() ? 1 : 0));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return PlistPointer(plist_new_uint(static_cast<uint64_t>(value.toLongLong())));
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return PlistPointer(plist_new_uint(static_cast<uint64_t>(value.toULongLong())));
    case QMetaType::Double:
    case QMetaType::Float:
        return PlistPointer(plist_new_real(value.toDouble()));
    case QMetaType::QString:
        return PlistPointer(plist_new_string(value.toString().toUtf8().constData()));
    case QMetaType::QUrl:
        return PlistPointer(plist_new_string(value.toUrl().toString().toUtf8().constData()));
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return PlistPointer(plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size())));
    }
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const qint64 msecs = value.toDateTime().toMSecsSinceEpoch() - kMacEpochOffsetSeconds * 1000;
        const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
        const qint64 micro = (msecs - seconds * 1000) * 1000;
        return PlistPointer(plist_new_date(static_cast<int32_t>(seconds), static_cast<int32_t>(micro)));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        return listToNode(value.toList(), error);
    case QMetaType::QVariantMap:
        return mapToNode(value.toMap(), error);
    case QMetaType::QVariantHash:
        return mapToNode(value.toHash(), error);
    default:
        setError(error, MGLocalized("A value of type \"%1\" can't be stored in a property list.")
                            .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "empty")));
        return nullptr;
    }
}

}

std::optional<QVariant> PropertyList::readValue(const QByteArray &bytes, QString *error)
{
    plist_t parsed = nullptr;
    if (!bytes.trimmed().isEmpty() && bytes.size() < std::numeric_limits<uint32_t>::max())
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    PlistPointer root(parsed);
    if (!root) {
        setError(error, MGLocalized("The property list is damaged or in an unknown format."));
        return std::nullopt;
    }
    return toVariant(root.get());
}

std::optional<QVariantMap> PropertyList::readDictionary(const QByteArray &bytes, QString *error)
{
    const auto value = readValue(bytes, error);
    if (!value)
        return std::nullopt;
    if (value->typeId() != QMetaType::QVariantMap) {
        setError(error, MGLocalized("The property list doesn't hold a dictionary."));
        return std::nullopt;
    }
    return value->toMap();
}

std::optional<QVariantMap> PropertyList::readDictionaryFromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, MGLocalized("Couldn't read \"%1\": %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return readDictionary(file.readAll(), error);
}

std::optional<QByteArray> PropertyList::toXml(const QVariant &value, QString *error)
{
    const int type = value.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash && type != QMetaType::QVariantList
        && type != QMetaType::QStringList) {
        setError(error, MGLocalized("Only a dictionary or a list can be written as a property list."));
        return std::nullopt;
    }
    PlistPointer node = toNode(value, error);
    if (!node)
        return std::nullopt;
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    if (!xml) {
        setError(error, MGLocalized("The property list couldn't be written."));
        return std::nullopt;
    }
    QByteArray text(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return text;
}

bool PropertyList::writeToFile(const QString &path, const QVariant &value, QString *error)
{
    const auto xml = toXml(value, error);
    return xml && AtomicFile::writeData(path, *xml, error);
}
