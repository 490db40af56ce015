// The legacy archive form ("typedstream"), as far as this reader relies on it.
//
// Header: one byte, the streamer version (4); one byte, the length of the
// signature (11); the signature, "streamtyped" when the multi-byte numbers
// that follow are little-endian and "typedstream" when they are big-endian;
// then the system version as an integer (1000, stored 81 e8 03).
//
// Heads. Most items start with one signed byte, the head. Heads from -128 to
// -111 (0x80-0x91) are tags; any other head is a complete small integer:
//   0x81  a 2-byte integer follows        0x84  "new": a literal string, class or object follows
//   0x82  a 4-byte integer follows        0x85  nil
//   0x83  a float (4) or double (8) follows 0x86  end of an object's contents
//   0x87  an 8-byte integer follows (long long values that need it)
// An integer is written in the fewest bytes: alone in the head when it lies
// in -110...127, else behind 0x81, 0x82 or 0x87. Integers that fall into the
// tag range therefore always take the 2-byte form. A float or double whose
// value is a whole number may be stored as such an integer, without 0x83.
//
// Back-references. Two tables grow while the archive is read, numbered from 0
// in order of appearance:
//   - shared strings: type strings, class names, the text of C strings;
//   - shared objects: objects, classes and C strings, each numbered when its
//     0x84 is met, so an object comes before its own class.
// A later use of an entry is written as its number plus 0x92 (-110) as an
// integer: entry 0 is 92, entry 109 is ff, entry 110 is 00, entry 238 is
// 81 80 00. Which table a reference points into follows from where it stands.
//
// Strings: an unshared string is a length and that many bytes (85 for nil);
// a shared string is 84 and an unshared string the first time, a reference
// after. The '+' type is an unshared string (an NSString's UTF-8 bytes); the
// '*' type is a C string: 84 and a shared string, or a reference into the
// object table; '%' and ':' are shared strings.
//
// Values come in groups: a shared string of type letters (@encode style:
// c C s S i I l L q Q f d B, '*' '+' '%' ':', '#' class, '@' object,
// "[12c]" arrays, "{name=ff}" structs), then one value for each type, with no
// further type information. 'c', 'C' and 'B' are one raw byte; the other
// integers use the head encoding above; arrays of 'c' or 'C' are raw bytes.
//
// A class is 84, its name (shared string), its version (integer), then its
// superclass the same way, until a reference to a class already written or
// 85 ends the chain (NSObject has no superclass). An object is 84, its class,
// then the groups its classes wrote (superclass first) until 86. The archive
// is one group "@" holding the root object.
//
// Class contents as written by the platform's classes:
//   NSString         "+" UTF-8 bytes
//   NSNumber/NSValue "*" the value's type letter, then a group of that type
//   NSData           "i" length, "[<length>c]" bytes
//   NSDate           "d" seconds since 2001-01-01 00:00 UTC
//   NSArray          "i" count, then count groups "@"
//   NSDictionary     "i" count, then count pairs of groups "@" (key, value)
//   NSAttributedString "@" the string, then attribute runs ("iI": attributes
//                    number, length; a run naming attributes not seen yet is
//                    followed by an "@" group with their dictionary)
//
// Everything is parsed into a generic object table first, which needs no
// knowledge of classes since every value carries its type; only then are the
// known classes turned into Qt values. Counts inside objects therefore never
// drive reading, and the attributes of attributed strings (fonts, colours,
// paragraph styles of any class) are read past exactly.

#include "platform/TypedStreamReader.h"

#include "platform/Localization.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int tagInteger2 = -127;
constexpr int tagInteger4 = -126;
constexpr int tagReal = -125;
constexpr int tagNew = -124;
constexpr int tagNil = -123;
constexpr int tagEndOfObject = -122;
constexpr int tagInteger8 = -121;
constexpr int lastTag = -111;
constexpr int firstReference = -110;

constexpr int streamerVersion = 4;
constexpr int signatureLength = 11;
constexpr int maximumTypeDepth = 32;
// Far beyond any real array, and low enough that sizes never overflow.
constexpr qint64 maximumArrayCount = std::numeric_limits<qint32>::max();
constexpr qint64 sizeCap = qint64(1) << 50;
// About 30000 years either side of 2001: holds distantPast and distantFuture.
constexpr double maximumDateSeconds = 1e12;
constexpr qint64 referenceDateMSecs = Q_INT64_C(978307200000); // 2001-01-01T00:00:00Z

QString tr(const char *text)
{
    return MGLocalized(text);
}

QString hexByte(int value)
{
    return QStringLiteral("0x%1").arg(value & 0xff, 2, 16, QLatin1Char('0'));
}

// Class names and type strings come from the file; keep messages short.
QString quoted(const QByteArray &bytes)
{
    constexpr qsizetype limit = 64;
    QString text = QString::fromUtf8(bytes.left(limit));
    if (bytes.size() > limit)
        text += QStringLiteral("…");
    return text;
}

qint64 cappedAdd(qint64 a, qint64 b)
{
    return std::min(sizeCap, a + b);
}

qint64 cappedMultiply(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a > sizeCap / b ? sizeCap : a * b;
}

struct TypeSpec
{
    char code = 0;                 // a scalar's letter, '[' for an array, '{' for a struct
    qint64 count = 0;              // an array's number of elements
    std::vector<TypeSpec> members; // an array's element type, a struct's fields
    qint64 minimumBytes = 1;       // the fewest bytes a value of this type takes
};

using TypeList = std::vector<TypeSpec>;

struct Value
{
    enum class Kind : quint8 { Nil, Integer, Real, Bytes, Text, Object, Class, CString, Compound };
    Kind kind = Kind::Nil;
    char code = 0;
    bool isUnsigned = false;
    qint64 integer = 0; // an unsigned 8-byte value keeps its bit pattern
    double real = 0;
    int index = -1; // into the object table
    QByteArray bytes;
    std::vector<Value> items;
};

struct Group
{
    QByteArray encoding;
    std::vector<Value> values;
};

struct Entry
{
    enum class Kind : quint8 { Object, Class, CString };
    Kind kind = Kind::Object;
    QByteArray name; // a class's name, a C string's text
    int link = -1;   // an object's class, a class's superclass
    std::vector<Group> contents;
};

bool isByteCode(char code)
{
    return code == 'c' || code == 'C';
}

class TypeParser
{
public:
    explicit TypeParser(const QByteArray &text) : m_text(text) {}

    std::optional<TypeList> parseAll()
    {
        TypeList types;
        if (m_text.isEmpty())
            return fail(tr("a value has an empty type"));
        while (m_pos < m_text.size()) {
            TypeSpec spec;
            if (!parse(spec, 0))
                return std::nullopt;
            types.push_back(std::move(spec));
        }
        return types;
    }

    const QString &failure() const { return m_failure; }

private:
    std::nullopt_t fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
        return std::nullopt;
    }

    bool incomplete()
    {
        fail(tr("the type \"%1\" is incomplete").arg(quoted(m_text)));
        return false;
    }

    bool parse(TypeSpec &spec, int depth)
    {
        if (depth > maximumTypeDepth) {
            fail(tr("the type \"%1\" is nested too deeply").arg(quoted(m_text)));
            return false;
        }
        if (m_pos >= m_text.size())
            return incomplete();
        const char code = m_text.at(m_pos++);
        spec.code = code;
        switch (code) {
        case 'c': case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
        case 'q': case 'Q': case 'f': case 'd': case 'B':
        case '*': case '+': case '%': case ':': case '#': case '@':
            spec.minimumBytes = 1;
            return true;
        case '[':
            return parseArray(spec, depth);
        case '{':
            return parseStruct(spec, depth);
        default:
            fail(tr("the type letter %1 isn't supported (in \"%2\")").arg(hexByte(code), quoted(m_text)));
            return false;
        }
    }

    bool parseArray(TypeSpec &spec, int depth)
    {
        qint64 count = 0;
        int digits = 0;
        while (m_pos < m_text.size() && m_text.at(m_pos) >= '0' && m_text.at(m_pos) <= '9') {
            count = count * 10 + (m_text.at(m_pos) - '0');
            if (count > maximumArrayCount) {
                fail(tr("an array type counts too many elements"));
                return false;
            }
            ++digits;
            ++m_pos;
        }
        if (digits == 0)
            return incomplete();
        TypeSpec element;
        if (!parse(element, depth + 1))
            return false;
        if (m_pos >= m_text.size() || m_text.at(m_pos) != ']')
            return incomplete();
        ++m_pos;
        spec.count = count;
        spec.minimumBytes = isByteCode(element.code) ? count : cappedMultiply(count, element.minimumBytes);
        spec.members.push_back(std::move(element));
        return true;
    }

    bool parseStruct(TypeSpec &spec, int depth)
    {
        while (m_pos < m_text.size() && m_text.at(m_pos) != '=' && m_text.at(m_pos) != '}')
            ++m_pos;
        if (m_pos >= m_text.size())
            return incomplete();
        spec.minimumBytes = 0;
        if (m_text.at(m_pos) == '=') {
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos) != '}') {
                TypeSpec field;
                if (!parse(field, depth + 1))
                    return false;
                spec.minimumBytes = cappedAdd(spec.minimumBytes, field.minimumBytes);
                spec.members.push_back(std::move(field));
            }
            if (m_pos >= m_text.size())
                return incomplete();
        }
        ++m_pos; // the closing brace
        return true;
    }

    const QByteArray &m_text;
    qsizetype m_pos = 0;
    QString m_failure;
};

// Reads the whole archive into the object table, knowing no classes.
class Parser
{
public:
    // Values that take no bytes (an empty struct, "[0c]") would let a short
    // file stand for endless values; the budget keeps them in proportion.
    explicit Parser(const QByteArray &bytes) : m_data(bytes), m_valueBudget(8 * qint64(bytes.size()) + 4096) {}

    bool parse()
    {
        if (!readHeader())
            return false;
        if (m_pos >= m_data.size())
            return fail(tr("the archive holds no object"));
        int head = 0;
        Group group;
        if (!readHead(head) || !readGroup(head, group))
            return false;
        if (group.values.size() != 1 || group.values.front().code != '@')
            return fail(tr("the archive's root is not one object"));
        if (group.values.front().kind != Value::Kind::Object)
            return fail(tr("the archive's root object is nil"));
        m_root = group.values.front().index;
        if (m_pos != m_data.size())
            return fail(tr("unexpected bytes follow the root object (%1)").arg(m_data.size() - m_pos));
        return true;
    }

    const std::vector<Entry> &objects() const { return m_objects; }
    int root() const { return m_root; }
    const QString &failure() const { return m_failure; }

private:
    bool fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = tr("at byte %1: %2").arg(m_pos).arg(why);
        return false;
    }

    qsizetype remaining() const { return m_data.size() - m_pos; }

    bool enter()
    {
        if (++m_depth > TypedStreamReader::maximumDepth)
            return fail(tr("the archive is nested more than %1 levels deep").arg(TypedStreamReader::maximumDepth));
        return true;
    }

    void leave() { --m_depth; }

    bool readHeader()
    {
        if (m_data.size() < 2)
            return fail(tr("the data is too short to be an archive"));
        const int version = quint8(m_data.at(0));
        const int length = quint8(m_data.at(1));
        if (version != streamerVersion)
            return fail(tr("archives of version %1 aren't supported").arg(version));
        if (length != signatureLength)
            return fail(tr("the archive's signature has the wrong length"));
        m_pos = 2;
        if (remaining() < signatureLength)
            return fail(tr("the archive ends too early"));
        const QByteArray signature = m_data.mid(m_pos, signatureLength);
        if (signature == "streamtyped")
            m_bigEndian = false;
        else if (signature == "typedstream")
            m_bigEndian = true;
        else
            return fail(tr("the data has no archive signature"));
        m_pos += signatureLength;
        int head = 0;
        qint64 systemVersion = 0;
        return readHead(head) && readInteger(head, false, false, systemVersion);
    }

    bool readHead(int &head)
    {
        if (m_pos >= m_data.size())
            return fail(tr("the archive ends too early"));
        head = qint8(m_data.at(m_pos++));
        return true;
    }

    bool readFixed(int width, bool isSigned, qint64 &value)
    {
        if (remaining() < width)
            return fail(tr("the archive ends too early"));
        quint64 bits = 0;
        for (int i = 0; i < width; ++i) {
            const quint64 byte = quint8(m_data.at(m_pos + i));
            if (m_bigEndian)
                bits = (bits << 8) | byte;
            else
                bits |= byte << (8 * i);
        }
        m_pos += width;
        if (isSigned && width < 8 && (bits & (quint64(1) << (8 * width - 1))))
            bits |= ~((quint64(1) << (8 * width)) - 1);
        value = qint64(bits);
        return true;
    }

    // `allowWide`: whether the 8-byte form may stand here (only in values).
    bool readInteger(int head, bool isSigned, bool allowWide, qint64 &value)
    {
        if (head > lastTag) {
            value = isSigned ? head : (head & 0xff);
            return true;
        }
        switch (head) {
        case tagInteger2:
            return readFixed(2, isSigned, value);
        case tagInteger4:
            return readFixed(4, isSigned, value);
        case tagInteger8:
            if (allowWide)
                return readFixed(8, isSigned, value);
            break;
        default:
            break;
        }
        return fail(tr("the tag %1 stands where a number belongs").arg(hexByte(head)));
    }

    bool readReference(int head, std::size_t tableSize, int &index)
    {
        qint64 number = 0;
        if (!readInteger(head, true, false, number))
            return false;
        const qint64 entry = number - firstReference;
        if (entry < 0 || entry >= qint64(tableSize))
            return fail(tr("a reference to entry %1 of a table of %2").arg(entry).arg(tableSize));
        index = int(entry);
        return true;
    }

    bool readUnsharedString(int head, std::optional<QByteArray> &text)
    {
        if (head == tagNil) {
            text.reset();
            return true;
        }
        qint64 length = 0;
        if (!readInteger(head, false, false, length))
            return false;
        if (length < 0 || length > remaining())
            return fail(tr("a string of %1 bytes where %2 are left").arg(length).arg(remaining()));
        text = m_data.mid(m_pos, length);
        m_pos += length;
        return true;
    }

    // `index` is -1 for nil.
    bool readSharedString(int head, int &index)
    {
        if (head == tagNil) {
            index = -1;
            return true;
        }
        if (head != tagNew)
            return readReference(head, m_strings.size(), index);
        int stringHead = 0;
        std::optional<QByteArray> text;
        if (!readHead(stringHead) || !readUnsharedString(stringHead, text))
            return false;
        if (!text)
            return fail(tr("a shared string is nil"));
        m_strings.push_back(*text);
        m_types.emplace_back();
        index = int(m_strings.size() - 1);
        return true;
    }

    std::shared_ptr<const TypeList> typesOf(int stringIndex)
    {
        if (!m_types[stringIndex]) {
            TypeParser parser(m_strings[stringIndex]);
            std::optional<TypeList> types = parser.parseAll();
            if (!types) {
                fail(parser.failure());
                return nullptr;
            }
            m_types[stringIndex] = std::make_shared<const TypeList>(std::move(*types));
        }
        return m_types[stringIndex];
    }

    bool readGroup(int head, Group &group)
    {
        int stringIndex = -1;
        if (!readSharedString(head, stringIndex))
            return false;
        if (stringIndex < 0)
            return fail(tr("a value has a nil type"));
        const std::shared_ptr<const TypeList> types = typesOf(stringIndex);
        if (!types)
            return false;
        group.encoding = m_strings[stringIndex];
        group.values.reserve(types->size());
        for (const TypeSpec &type : *types) {
            Value value;
            if (!readValue(type, value))
                return false;
            group.values.push_back(std::move(value));
        }
        return true;
    }

    bool spend(qint64 values)
    {
        m_valueBudget -= values;
        if (m_valueBudget < 0)
            return fail(tr("the archive describes more values than its size allows"));
        return true;
    }

    bool readValue(const TypeSpec &type, Value &value)
    {
        if (!spend(1))
            return false;
        value.code = type.code;
        int head = 0;
        switch (type.code) {
        case 'c':
        case 'C':
        case 'B': {
            if (remaining() < 1)
                return fail(tr("the archive ends too early"));
            const quint8 byte = quint8(m_data.at(m_pos++));
            value.kind = Value::Kind::Integer;
            value.isUnsigned = type.code != 'c';
            value.integer = type.code == 'c' ? qint64(qint8(byte)) : qint64(byte);
            if (type.code == 'B' && byte > 1)
                return fail(tr("a boolean has the value %1").arg(byte));
            return true;
        }
        case 's': case 'i': case 'l': case 'q':
        case 'S': case 'I': case 'L': case 'Q':
            value.kind = Value::Kind::Integer;
            value.isUnsigned = type.code >= 'A' && type.code <= 'Z';
            return readHead(head) && readInteger(head, !value.isUnsigned, true, value.integer);
        case 'f':
        case 'd':
            value.kind = Value::Kind::Real;
            return readReal(type.code == 'f' ? 4 : 8, value.real);
        case '+': {
            std::optional<QByteArray> text;
            if (!readHead(head) || !readUnsharedString(head, text))
                return false;
            if (text) {
                value.kind = Value::Kind::Bytes;
                value.bytes = *text;
            }
            return true;
        }
        case '%':
        case ':': {
            int stringIndex = -1;
            if (!readHead(head) || !readSharedString(head, stringIndex))
                return false;
            if (stringIndex >= 0) {
                value.kind = Value::Kind::Text;
                value.bytes = m_strings[stringIndex];
            }
            return true;
        }
        case '*':
            return readHead(head) && readCString(head, value);
        case '#':
            if (!readHead(head) || !readClass(head, value.index))
                return false;
            value.kind = value.index < 0 ? Value::Kind::Nil : Value::Kind::Class;
            return true;
        case '@':
            if (!readHead(head) || !readObject(head, value.index))
                return false;
            value.kind = value.index < 0 ? Value::Kind::Nil : Value::Kind::Object;
            return true;
        case '[':
            return readArray(type, value);
        case '{':
            return readStruct(type, value);
        default:
            return fail(tr("the type %1 isn't supported").arg(hexByte(type.code)));
        }
    }

    bool readReal(int width, double &real)
    {
        int head = 0;
        if (!readHead(head))
            return false;
        if (head != tagReal) {
            qint64 whole = 0;
            if (!readInteger(head, true, true, whole))
                return false;
            real = double(whole);
            return true;
        }
        qint64 bits = 0;
        if (!readFixed(width, false, bits))
            return false;
        if (width == 4) {
            const quint32 narrow = quint32(bits);
            float single = 0;
            std::memcpy(&single, &narrow, sizeof single);
            real = single;
        } else {
            std::memcpy(&real, &bits, sizeof real);
        }
        return true;
    }

    bool readArray(const TypeSpec &type, Value &value)
    {
        const TypeSpec &element = type.members.front();
        // Checked before anything is allocated for the elements.
        if (type.minimumBytes > remaining())
            return fail(tr("an array of %1 elements where %2 bytes are left").arg(type.count).arg(remaining()));
        if (isByteCode(element.code)) {
            value.kind = Value::Kind::Bytes;
            value.bytes = m_data.mid(m_pos, type.count);
            m_pos += type.count;
            return true;
        }
        // Elements that take no bytes pass the check above; the budget
        // stops them before anything is reserved.
        if (type.count > m_valueBudget)
            return spend(type.count);
        if (!enter())
            return false;
        value.kind = Value::Kind::Compound;
        value.items.reserve(std::size_t(type.count));
        for (qint64 i = 0; i < type.count; ++i) {
            Value item;
            if (!readValue(element, item))
                return false;
            value.items.push_back(std::move(item));
        }
        leave();
        return true;
    }

    bool readStruct(const TypeSpec &type, Value &value)
    {
        if (!enter())
            return false;
        value.kind = Value::Kind::Compound;
        value.items.reserve(type.members.size());
        for (const TypeSpec &field : type.members) {
            Value item;
            if (!readValue(field, item))
                return false;
            value.items.push_back(std::move(item));
        }
        leave();
        return true;
    }

    bool readCString(int head, Value &value)
    {
        if (head == tagNil)
            return true;
        if (head != tagNew) {
            if (!readReference(head, m_objects.size(), value.index))
                return false;
            if (m_objects[value.index].kind != Entry::Kind::CString)
                return fail(tr("a C string refers to an entry that is no C string"));
            value.kind = Value::Kind::CString;
            return true;
        }
        int stringHead = 0;
        int stringIndex = -1;
        if (!readHead(stringHead) || !readSharedString(stringHead, stringIndex))
            return false;
        if (stringIndex < 0)
            return fail(tr("a C string is nil inside"));
        if (m_strings[stringIndex].contains('\0'))
            return fail(tr("a C string holds a zero byte"));
        Entry entry;
        entry.kind = Entry::Kind::CString;
        entry.name = m_strings[stringIndex];
        m_objects.push_back(std::move(entry));
        value.kind = Value::Kind::CString;
        value.index = int(m_objects.size() - 1);
        return true;
    }

    // `index` is -1 for nil. A chain of new classes is read in a loop, not by
    // recursion, since each class's superclass follows it directly.
    bool readClass(int head, int &index)
    {
        std::vector<int> chain;
        while (head == tagNew) {
            int nameHead = 0;
            int nameIndex = -1;
            if (!readHead(nameHead) || !readSharedString(nameHead, nameIndex))
                return false;
            if (nameIndex < 0)
                return fail(tr("a class has a nil name"));
            int versionHead = 0;
            qint64 version = 0;
            if (!readHead(versionHead) || !readInteger(versionHead, true, false, version))
                return false;
            Entry entry;
            entry.kind = Entry::Kind::Class;
            entry.name = m_strings[nameIndex];
            m_objects.push_back(std::move(entry));
            chain.push_back(int(m_objects.size() - 1));
            if (!readHead(head))
                return false;
        }
        int end = -1;
        if (head != tagNil) {
            if (!readReference(head, m_objects.size(), end))
                return false;
            if (m_objects[end].kind != Entry::Kind::Class)
                return fail(tr("a class refers to an entry that is no class"));
        }
        for (std::size_t i = 0; i < chain.size(); ++i)
            m_objects[chain[i]].link = i + 1 < chain.size() ? chain[i + 1] : end;
        index = chain.empty() ? end : chain.front();
        return true;
    }

    // `index` is -1 for nil.
    bool readObject(int head, int &index)
    {
        if (head == tagNil) {
            index = -1;
            return true;
        }
        if (head != tagNew) {
            if (!readReference(head, m_objects.size(), index))
                return false;
            if (m_objects[index].kind != Entry::Kind::Object)
                return fail(tr("an object refers to an entry that is no object"));
            return true;
        }
        if (!enter())
            return false;
        // The object's number comes before its class's.
        const int self = int(m_objects.size());
        m_objects.emplace_back();
        int classHead = 0;
        int classIndex = -1;
        if (!readHead(classHead) || !readClass(classHead, classIndex))
            return false;
        if (classIndex < 0)
            return fail(tr("an object has no class"));
        std::vector<Group> contents;
        for (;;) {
            int groupHead = 0;
            if (!readHead(groupHead))
                return false;
            if (groupHead == tagEndOfObject)
                break;
            Group group;
            if (!readGroup(groupHead, group))
                return false;
            contents.push_back(std::move(group));
        }
        m_objects[self].link = classIndex;
        m_objects[self].contents = std::move(contents);
        leave();
        index = self;
        return true;
    }

    const QByteArray &m_data;
    qsizetype m_pos = 0;
    bool m_bigEndian = false;
    int m_depth = 0;
    int m_root = -1;
    qint64 m_valueBudget;
    std::vector<QByteArray> m_strings;
    std::vector<std::shared_ptr<const TypeList>> m_types; // parsed on first use as a type
    std::vector<Entry> m_objects;
    QString m_failure;
};

bool isOneOf(const QByteArray &name, const char *first, const char *second)
{
    return name == first || name == second;
}

// Turns the known classes of the object table into Qt values.
class Converter
{
public:
    // `size`: the archive's, which bounds the work of searching images.
    Converter(const std::vector<Entry> &objects, qsizetype size)
        : m_objects(objects),
          m_results(objects.size()),
          m_states(objects.size(), State::Untouched),
          m_searchMarks(objects.size(), 0),
          m_searchBudget(8 * qint64(size) + 4096)
    {
    }

    std::optional<QVariant> convert(int index)
    {
        if (m_states[index] == State::Done)
            return m_results[index];
        if (m_states[index] == State::Converting)
            return fail(tr("the archive's objects contain each other in a cycle"));
        if (m_depth >= TypedStreamReader::maximumDepth)
            return fail(tr("the archive is nested more than %1 levels deep").arg(TypedStreamReader::maximumDepth));
        ++m_depth;
        m_states[index] = State::Converting;
        const std::optional<QVariant> result = convertObject(index);
        --m_depth;
        if (!result)
            return std::nullopt;
        m_states[index] = State::Done;
        m_results[index] = result;
        return result;
    }

    const QString &failure() const { return m_failure; }

private:
    enum class State : quint8 { Untouched, Converting, Done };

    std::nullopt_t fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
        return std::nullopt;
    }

    const QByteArray &classNameOf(int index) const { return m_objects[m_objects[index].link].name; }

    static const Value *single(const Group &group, char code)
    {
        if (group.values.size() != 1 || group.values.front().code != code)
            return nullptr;
        return &group.values.front();
    }

    static std::optional<qint64> count(const Group &group)
    {
        const Value *value = single(group, 'i');
        if (!value || value->integer < 0)
            return std::nullopt;
        return value->integer;
    }

    std::optional<QVariant> convertObject(int index)
    {
        const Entry &entry = m_objects[index];
        const QByteArray &name = classNameOf(index);
        std::optional<QVariant> result;
        if (isOneOf(name, "NSString", "NSMutableString"))
            result = string(entry);
        else if (isOneOf(name, "NSDictionary", "NSMutableDictionary"))
            result = dictionary(entry);
        else if (isOneOf(name, "NSArray", "NSMutableArray"))
            result = array(entry);
        else if (isOneOf(name, "NSNumber", "NSValue"))
            result = number(entry);
        else if (isOneOf(name, "NSData", "NSMutableData"))
            result = data(entry);
        else if (name == "NSDate")
            result = date(entry);
        else if (isOneOf(name, "NSAttributedString", "NSMutableAttributedString"))
            result = attributedText(entry);
        else if (name == "NSImage")
            result = image(entry);
        else
            return fail(tr("objects of the class \"%1\" aren't supported").arg(quoted(name)));
        if (!result && m_failure.isEmpty())
            fail(tr("an object of the class \"%1\" is damaged").arg(quoted(name)));
        return result;
    }

    // The object of an "@" group that must hold one.
    std::optional<QVariant> element(const Group &group)
    {
        const Value *value = single(group, '@');
        if (!value || value->kind != Value::Kind::Object)
            return fail(tr("a collection holds something other than an object"));
        return convert(value->index);
    }

    std::optional<QVariant> string(const Entry &entry)
    {
        if (entry.contents.size() != 1)
            return std::nullopt;
        const Value *value = single(entry.contents.front(), '+');
        if (!value || value->kind != Value::Kind::Bytes)
            return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString text = decoder(value->bytes);
        if (decoder.hasError())
            return fail(tr("a string isn't valid UTF-8"));
        return QVariant(text);
    }

    std::optional<QVariant> dictionary(const Entry &entry)
    {
        if (entry.contents.empty())
            return std::nullopt;
        const std::optional<qint64> entries = count(entry.contents.front());
        if (!entries || qint64(entry.contents.size()) != 1 + 2 * *entries)
            return fail(tr("a dictionary's count doesn't match its contents"));
        QVariantMap map;
        for (qint64 i = 0; i < *entries; ++i) {
            const std::optional<QVariant> key = element(entry.contents[1 + 2 * i]);
            if (!key)
                return std::nullopt;
            if (key->typeId() != QMetaType::QString)
                return fail(tr("a dictionary key isn't a string"));
            const std::optional<QVariant> value = element(entry.contents[2 + 2 * i]);
            if (!value)
                return std::nullopt;
            map.insert(key->toString(), *value);
        }
        return QVariant(map);
    }

    std::optional<QVariant> array(const Entry &entry)
    {
        if (entry.contents.empty())
            return std::nullopt;
        const std::optional<qint64> elements = count(entry.contents.front());
        if (!elements || qint64(entry.contents.size()) != 1 + *elements)
            return fail(tr("an array's count doesn't match its contents"));
        QVariantList list;
        list.reserve(*elements);
        for (qint64 i = 0; i < *elements; ++i) {
            const std::optional<QVariant> value = element(entry.contents[1 + i]);
            if (!value)
                return std::nullopt;
            list.append(*value);
        }
        return QVariant(list);
    }

    std::optional<QVariant> number(const Entry &entry)
    {
        if (entry.contents.size() != 2)
            return std::nullopt;
        const Value *type = single(entry.contents.front(), '*');
        if (!type || type->kind != Value::Kind::CString)
            return std::nullopt;
        const Group &stored = entry.contents.back();
        if (stored.encoding != m_objects[type->index].name || stored.values.size() != 1)
            return fail(tr("a number's value doesn't have the type it names"));
        return numberFrom(stored.values.front(), stored.encoding);
    }

    std::optional<QVariant> numberFrom(const Value &value, const QByteArray &encoding)
    {
        const auto asInt = [](qint64 number) {
            if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
                return QVariant(int(number));
            return QVariant(number);
        };
        switch (value.code) {
        case 'B':
            return QVariant(value.integer != 0);
        case 'c':
            // BOOL is a signed char; numbers made from one are stored as 'c'.
            if (value.integer == 0 || value.integer == 1)
                return QVariant(value.integer == 1);
            return asInt(value.integer);
        case 'C': case 's': case 'S': case 'i': case 'I': case 'l': case 'L':
            return asInt(value.integer);
        case 'q':
            return QVariant(value.integer);
        case 'Q':
            if (value.integer < 0)
                return fail(tr("a number is too large"));
            return QVariant(value.integer);
        case 'f':
        case 'd':
            return QVariant(value.real);
        default:
            return fail(tr("a value of the type \"%1\" isn't a number").arg(quoted(encoding)));
        }
    }

    std::optional<QVariant> data(const Entry &entry)
    {
        if (entry.contents.empty() || entry.contents.size() > 2)
            return std::nullopt;
        const std::optional<qint64> length = count(entry.contents.front());
        if (!length)
            return std::nullopt;
        if (entry.contents.size() == 1) {
            if (*length != 0)
                return std::nullopt;
            return QVariant(QByteArray());
        }
        const Value *bytes = single(entry.contents.back(), '[');
        if (!bytes || bytes->kind != Value::Kind::Bytes || bytes->bytes.size() != *length)
            return fail(tr("a data object's length doesn't match its bytes"));
        return QVariant(bytes->bytes);
    }

    std::optional<QVariant> date(const Entry &entry)
    {
        if (entry.contents.size() != 1)
            return std::nullopt;
        const Value *value = single(entry.contents.front(), 'd');
        if (!value)
            return std::nullopt;
        if (!std::isfinite(value->real) || std::fabs(value->real) > maximumDateSeconds)
            return fail(tr("a date lies out of range"));
        const qint64 msecs = referenceDateMSecs + std::llround(value->real * 1000.0);
        return QVariant(QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc()));
    }

    std::optional<QVariant> attributedText(const Entry &entry)
    {
        // The groups after the string are the attribute runs: read, not kept.
        if (entry.contents.empty())
            return std::nullopt;
        const std::optional<QVariant> text = element(entry.contents.front());
        if (!text)
            return std::nullopt;
        if (text->typeId() != QMetaType::QString)
            return fail(tr("an attributed string holds no string"));
        return QVariant::fromValue(LegacyAttributedText{text->toString()});
    }

    // The first data object in the image's contents, searched in order and
    // depth first through the objects and compound values inside it. Many
    // images sharing one large object could make the searches together
    // outgrow the archive, so all of them share one budget.
    std::optional<QVariant> image(const Entry &entry)
    {
        ++m_searchMark;
        std::vector<const Value *> pending;
        const auto pushContents = [&pending](const std::vector<Group> &contents) {
            for (auto group = contents.rbegin(); group != contents.rend(); ++group)
                for (auto value = group->values.rbegin(); value != group->values.rend(); ++value)
                    pending.push_back(&*value);
        };
        pushContents(entry.contents);
        while (!pending.empty()) {
            if (--m_searchBudget < 0)
                return fail(tr("the archive's images hold more than its size allows"));
            const Value *value = pending.back();
            pending.pop_back();
            if (value->kind == Value::Kind::Compound) {
                for (auto item = value->items.rbegin(); item != value->items.rend(); ++item)
                    pending.push_back(&*item);
            } else if (value->kind == Value::Kind::Object && m_searchMarks[value->index] != m_searchMark) {
                m_searchMarks[value->index] = m_searchMark;
                if (isOneOf(classNameOf(value->index), "NSData", "NSMutableData"))
                    return convert(value->index);
                pushContents(m_objects[value->index].contents);
            }
        }
        return fail(tr("an image holds no image data"));
    }

    const std::vector<Entry> &m_objects;
    std::vector<std::optional<QVariant>> m_results;
    std::vector<State> m_states;
    std::vector<quint32> m_searchMarks; // objects an image search has been through
    quint32 m_searchMark = 0;
    qint64 m_searchBudget;
    int m_depth = 0;
    QString m_failure;
};

Failure unreadable(const QString &why)
{
    return Failure(MGLocalized("The legacy archive can't be read: %1").arg(why));
}

} // namespace

Result<QVariant> TypedStreamReader::readArchive(const QByteArray &bytes)
{
    Parser parser(bytes);
    if (!parser.parse())
        return unreadable(parser.failure());
    Converter converter(parser.objects(), bytes.size());
    std::optional<QVariant> root = converter.convert(parser.root());
    if (!root)
        return unreadable(converter.failure());
    return std::move(*root);
}

bool TypedStreamReader::looksLikeArchive(const QByteArray &bytes)
{
    if (bytes.size() < 2 + signatureLength || quint8(bytes.at(0)) != streamerVersion
        || quint8(bytes.at(1)) != signatureLength)
        return false;
    const QByteArray signature = bytes.mid(2, signatureLength);
    return signature == "streamtyped" || signature == "typedstream";
}
