#include "tests/support/TypedStreamWriter.h"

#include <QDateTime>
#include <QHash>
#include <QtDebug>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

constexpr char tagInteger2 = char(0x81);
constexpr char tagInteger4 = char(0x82);
constexpr char tagReal = char(0x83);
constexpr char tagNew = char(0x84);
constexpr char tagNil = char(0x85);
constexpr char tagEndOfObject = char(0x86);
constexpr char tagInteger8 = char(0x87);
constexpr qint64 firstReference = -110;
constexpr qint64 referenceDateMSecs = Q_INT64_C(978307200000); // 2001-01-01T00:00:00Z

struct ClassRecord
{
    const char *name;
    int version;
};

using ClassChain = std::initializer_list<ClassRecord>;

class Encoder
{
public:
    explicit Encoder(const TypedStreamWriter::Options &options) : m_options(options) {}

    bool archive(const QVariant &root)
    {
        m_out.append("\x04\x0bstreamtyped", 13);
        writeInteger(1000);
        writeType("@");
        return writeObject(root);
    }

    const QByteArray &bytes() const { return m_out; }

private:
    void appendLittleEndian(quint64 bits, int width)
    {
        for (int i = 0; i < width; ++i)
            m_out.append(char((bits >> (8 * i)) & 0xff));
    }

    // The fewest bytes; values in the tag range take the 2-byte form.
    void writeInteger(qint64 value)
    {
        if (value >= -110 && value <= 127) {
            m_out.append(char(value));
        } else if (value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max()) {
            m_out.append(tagInteger2);
            appendLittleEndian(quint64(value), 2);
        } else if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
            m_out.append(tagInteger4);
            appendLittleEndian(quint64(value), 4);
        } else {
            m_out.append(tagInteger8);
            appendLittleEndian(quint64(value), 8);
        }
    }

    // Whole numbers are stored as integers, as the archiver does.
    void writeDouble(double value)
    {
        if (std::isfinite(value) && value == std::trunc(value) && !(value == 0 && std::signbit(value))
            && value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
            writeInteger(qint64(value));
            return;
        }
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        m_out.append(tagReal);
        appendLittleEndian(bits, 8);
    }

    void writeReference(int entry) { writeInteger(qint64(entry) + firstReference); }

    void writeUnsharedString(const QByteArray &text)
    {
        writeInteger(text.size());
        m_out.append(text);
    }

    void writeSharedString(const QByteArray &text)
    {
        const auto known = m_strings.constFind(text);
        if (known != m_strings.constEnd()) {
            writeReference(*known);
            return;
        }
        m_out.append(tagNew);
        writeUnsharedString(text);
        m_strings.insert(text, int(m_strings.size()));
    }

    void writeType(const QByteArray &encoding) { writeSharedString(encoding); }

    int newObjectNumber() { return m_objectCount++; }

    void writeCString(const QByteArray &text)
    {
        const auto known = m_cStrings.constFind(text);
        if (known != m_cStrings.constEnd()) {
            writeReference(*known);
            return;
        }
        m_out.append(tagNew);
        m_cStrings.insert(text, newObjectNumber());
        writeSharedString(text);
    }

    // Each class not written yet, then a reference to the first one that was,
    // or nil after the root class.
    void writeClass(ClassChain chain)
    {
        for (const ClassRecord &record : chain) {
            const QByteArray name(record.name);
            const auto known = m_classes.constFind(name);
            if (known != m_classes.constEnd()) {
                writeReference(*known);
                return;
            }
            m_out.append(tagNew);
            m_classes.insert(name, newObjectNumber());
            writeSharedString(name);
            writeInteger(record.version);
        }
        m_out.append(tagNil);
    }

    void beginObject(ClassChain chain)
    {
        m_out.append(tagNew);
        newObjectNumber();
        writeClass(chain);
    }

    void endObject() { m_out.append(tagEndOfObject); }

    bool isMutable() const { return m_options.mutableClasses; }

    void writeString(const QString &text)
    {
        if (m_options.shareEqualStrings) {
            const auto known = m_stringObjects.constFind(text);
            if (known != m_stringObjects.constEnd()) {
                writeReference(*known);
                return;
            }
            m_stringObjects.insert(text, m_objectCount);
        }
        if (isMutable())
            beginObject({{"NSMutableString", 1}, {"NSString", 1}, {"NSObject", 0}});
        else
            beginObject({{"NSString", 1}, {"NSObject", 0}});
        writeType("+");
        writeUnsharedString(text.toUtf8());
        endObject();
    }

    void beginNumber(const QByteArray &type)
    {
        beginObject({{"NSNumber", 0}, {"NSValue", 0}, {"NSObject", 0}});
        writeType("*");
        writeCString(type);
        writeType(type);
    }

    void writeBool(bool value)
    {
        beginNumber("c");
        m_out.append(char(value ? 1 : 0));
        endObject();
    }

    void writeIntegerNumber(const QByteArray &type, qint64 value)
    {
        beginNumber(type);
        writeInteger(value);
        endObject();
    }

    void writeNumber(double value)
    {
        beginNumber("d");
        writeDouble(value);
        endObject();
    }

    void writeData(const QByteArray &data)
    {
        if (isMutable())
            beginObject({{"NSMutableData", 0}, {"NSData", 0}, {"NSObject", 0}});
        else
            beginObject({{"NSData", 0}, {"NSObject", 0}});
        writeType("i");
        writeInteger(data.size());
        writeType("[" + QByteArray::number(data.size()) + "c]");
        m_out.append(data);
        endObject();
    }

    void writeDate(const QDateTime &date)
    {
        beginObject({{"NSDate", 0}, {"NSObject", 0}});
        writeType("d");
        writeDouble(double(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0);
        endObject();
    }

    bool writeDictionary(const QVariantMap &map)
    {
        if (isMutable())
            beginObject({{"NSMutableDictionary", 0}, {"NSDictionary", 0}, {"NSObject", 0}});
        else
            beginObject({{"NSDictionary", 0}, {"NSObject", 0}});
        writeType("i");
        writeInteger(map.size());
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            writeType("@");
            writeString(it.key());
            writeType("@");
            if (!writeObject(it.value()))
                return false;
        }
        endObject();
        return true;
    }

    bool writeArray(const QVariantList &list)
    {
        if (isMutable())
            beginObject({{"NSMutableArray", 0}, {"NSArray", 0}, {"NSObject", 0}});
        else
            beginObject({{"NSArray", 0}, {"NSObject", 0}});
        writeType("i");
        writeInteger(list.size());
        for (const QVariant &item : list) {
            writeType("@");
            if (!writeObject(item))
                return false;
        }
        endObject();
        return true;
    }

    // One run over the whole text, naming attributes number 1: an empty
    // dictionary, as a string made without attributes has.
    void writeAttributedText(const LegacyAttributedText &text)
    {
        if (isMutable())
            beginObject({{"NSMutableAttributedString", 0}, {"NSAttributedString", 0}, {"NSObject", 0}});
        else
            beginObject({{"NSAttributedString", 0}, {"NSObject", 0}});
        writeType("@");
        writeString(text.text);
        if (!text.text.isEmpty()) {
            writeType("iI");
            writeInteger(1);
            writeInteger(text.text.size());
            writeType("@");
            writeDictionary({});
        }
        endObject();
    }

    void writeImage(const TypedStreamWriter::Image &image)
    {
        beginObject({{"NSImage", 0}, {"NSObject", 0}});
        writeType("@");
        writeData(image.data);
        endObject();
    }

    bool writeObject(const QVariant &value)
    {
        const int type = value.typeId();
        if (type == QMetaType::QVariantMap)
            return writeDictionary(value.toMap());
        if (type == QMetaType::QVariantList)
            return writeArray(value.toList());
        if (type == QMetaType::QString)
            writeString(value.toString());
        else if (type == QMetaType::Bool)
            writeBool(value.toBool());
        else if (type == QMetaType::Int)
            writeIntegerNumber("i", value.toInt());
        else if (type == QMetaType::LongLong)
            writeIntegerNumber("q", value.toLongLong());
        else if (type == QMetaType::Double)
            writeNumber(value.toDouble());
        else if (type == QMetaType::QByteArray)
            writeData(value.toByteArray());
        else if (type == QMetaType::QDateTime)
            writeDate(value.toDateTime());
        else if (type == qMetaTypeId<LegacyAttributedText>())
            writeAttributedText(value.value<LegacyAttributedText>());
        else if (type == qMetaTypeId<TypedStreamWriter::Image>())
            writeImage(value.value<TypedStreamWriter::Image>());
        else {
            qWarning("TypedStreamWriter: a value of type %s can't be archived", value.typeName());
            return false;
        }
        return true;
    }

    TypedStreamWriter::Options m_options;
    QByteArray m_out;
    int m_objectCount = 0;
    QHash<QByteArray, int> m_strings;      // shared string table
    QHash<QByteArray, int> m_classes;      // object table numbers of classes
    QHash<QByteArray, int> m_cStrings;     // ... of C strings
    QHash<QString, int> m_stringObjects;   // ... of string objects, when shared
};

} // namespace

QByteArray TypedStreamWriter::archive(const QVariant &root)
{
    return archive(root, Options());
}

QByteArray TypedStreamWriter::archive(const QVariant &root, const Options &options)
{
    Encoder encoder(options);
    if (!encoder.archive(root))
        return QByteArray();
    return encoder.bytes();
}
