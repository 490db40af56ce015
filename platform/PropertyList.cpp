#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/PlainXmlPropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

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

quint64 bigEndian(const uchar *at, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | at[i];
    return value;
}

// libplist keeps a NUL inside a binary list's UTF-16 text, and then asserts,
// when a dictionary key is read, that it holds none: such a key would end
// the program. The keys are found through the list's own tables; a table
// that doesn't fit is left to libplist, which refuses the list.
bool binaryListHasKeyWithNul(const QByteArray &bytes)
{
    constexpr qsizetype trailerSize = 32;
    if (!bytes.startsWith("bplist00") || bytes.size() < 8 + trailerSize)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    const uchar *trailer = data + size - trailerSize;
    const int offsetSize = trailer[6];
    const int referenceSize = trailer[7];
    const quint64 objects = bigEndian(trailer + 8, 8);
    const quint64 table = bigEndian(trailer + 24, 8);
    const quint64 end = size - trailerSize;
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || table > end
        || objects > (end - table) / quint64(offsetSize))
        return false;
    const auto offsetOf = [&](quint64 object) { return bigEndian(data + table + object * quint64(offsetSize), offsetSize); };
    // The count of an object's items, and where they start; nothing past the data.
    const auto itemsOf = [&](quint64 offset) -> std::optional<std::pair<quint64, quint64>> {
        quint64 count = data[offset] & 0x0F;
        quint64 at = offset + 1;
        if (count == 0x0F) {
            if (at >= size || (data[at] & 0xF0) != 0x10 || (data[at] & 0x0F) > 3)
                return std::nullopt;
            const int width = 1 << (data[at] & 0x0F);
            if (size - at - 1 < quint64(width))
                return std::nullopt;
            count = bigEndian(data + at + 1, width);
            at += 1 + width;
        }
        return std::make_pair(count, at);
    };
    for (quint64 object = 0; object < objects; ++object) {
        const quint64 offset = offsetOf(object);
        if (offset >= size || (data[offset] & 0xF0) != 0xD0)
            continue;
        const auto items = itemsOf(offset);
        if (!items || items->first > (size - items->second) / quint64(referenceSize))
            continue;
        for (quint64 key = 0; key < items->first; ++key) {
            const quint64 reference = bigEndian(data + items->second + key * quint64(referenceSize), referenceSize);
            if (reference >= objects)
                continue;
            const quint64 keyOffset = offsetOf(reference);
            if (keyOffset >= size || (data[keyOffset] & 0xF0) != 0x60)
                continue;
            const auto text = itemsOf(keyOffset);
            if (!text || text->first > (size - text->second) / 2)
                continue;
            for (quint64 unit = 0; unit < text->first; ++unit) {
                if (data[text->second + 2 * unit] == 0 && data[text->second + 2 * unit + 1] == 0)
                    return true;
            }
        }
    }
    return false;
}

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

Result<QVariant> PropertyList::readValue(const QByteArray &bytes)
{
    plist_t parsed = nullptr;
    if (!bytes.trimmed().isEmpty() && bytes.size() < std::numeric_limits<uint32_t>::max() && !binaryListHasKeyWithNul(bytes))
        plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    PlistPointer root(parsed);
    if (!root)
        return Failure(MGLocalized("The property list is damaged or in an unknown format."));
    return toVariant(root.get());
}

Result<QVariantMap> PropertyList::readDictionary(const QByteArray &bytes)
{
    const Result<QVariant> value = readValue(bytes);
    if (!value)
        return Failure(value.message());
    if (value->typeId() != QMetaType::QVariantMap)
        return Failure(MGLocalized("The property list doesn't hold a dictionary."));
    return value->toMap();
}

namespace {

// With `regularOnly`, whatever isn't a regular file is refused unread: a
// pipe there would hold the reader forever. It is opened without waiting and
// then looked at, which spares the scans a look-up of the path of their own.
Result<QByteArray> readFile(const QString &path, bool regularOnly = false)
{
    // The program's own resources (":/…") are only known to Qt.
    if (path.startsWith(QLatin1Char(':'))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return Failure(MGLocalized("Couldn't read \"%1\": %2").arg(path, file.errorString()));
        return file.readAll();
    }
    // Plain reads: a library scan reads one of these for each of its bundles,
    // where QFile's own bookkeeping would cost more than the reading.
    const int descriptor = ::open(QFile::encodeName(path).constData(),
                                  O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0));
    QByteArray bytes;
    bool read = descriptor >= 0;
    struct stat status;
    if (read && regularOnly) {
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(descriptor);
            return Failure(MGLocalized("\"%1\" isn't a file.").arg(path));
        }
        // Reads wait again: a file system that took the flag for files too
        // would answer "try again" where the data is slow to come.
        ::fcntl(descriptor, F_SETFL, 0);
    }
    while (read) {
        char buffer[16384];
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0)
            bytes.append(buffer, count);
        else if (count == 0)
            break;
        else if (errno != EINTR)
            read = false;
    }
    const int failure = errno;
    if (descriptor >= 0)
        ::close(descriptor);
    if (!read)
        return Failure(MGLocalized("Couldn't read \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(failure))));
    return bytes;
}

}

Result<QVariantMap> PropertyList::readDictionaryFromFile(const QString &path)
{
    const Result<QByteArray> bytes = readFile(path);
    if (!bytes)
        return Failure(bytes.message());
    return readDictionary(*bytes);
}

Result<QVariantMap> PropertyList::readKeys(const QByteArray &bytes, const QStringList &keys)
{
    // Most lists are plain XML, read quickly; the rest as a whole.
    if (std::optional<QVariantMap> texts = PlainXmlPropertyList::readTextsForKeys(bytes, keys))
        return *std::move(texts);
    const Result<QVariantMap> dictionary = readDictionary(bytes);
    if (!dictionary)
        return dictionary;
    QVariantMap values;
    for (const QString &key : keys) {
        const auto found = dictionary->constFind(key);
        if (found != dictionary->constEnd())
            values.insert(key, *found);
    }
    return values;
}

Result<QVariantMap> PropertyList::readKeysFromFile(const QString &path, const QStringList &keys)
{
    const Result<QByteArray> bytes = readFile(path, true);
    if (!bytes)
        return Failure(bytes.message());
    return readKeys(*bytes, keys);
}

Result<QByteArray> PropertyList::toXml(const QVariant &value)
{
    const int type = value.typeId();
    if (type != QMetaType::QVariantMap && type != QMetaType::QVariantHash && type != QMetaType::QVariantList
        && type != QMetaType::QStringList)
        return Failure(MGLocalized("Only a dictionary or a list can be written as a property list."));
    QString error;
    PlistPointer node = toNode(value, &error);
    if (!node)
        return Failure(error);
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node.get(), &xml, &length);
    if (!xml)
        return Failure(MGLocalized("The property list couldn't be written."));
    QByteArray text(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return text;
}

Result<void> PropertyList::writeToFile(const QString &path, const QVariant &value)
{
    const Result<QByteArray> xml = toXml(value);
    if (!xml)
        return Failure(xml.message());
    return AtomicFile::writeData(path, *xml);
}
