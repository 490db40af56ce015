// libFuzzer target for TypedStreamReader. Besides the sanitizers' findings it
// stops on two broken promises: a failure without a reason, and a value that
// doesn't come back the same after the test writer wrote it again.

#include "platform/TypedStreamReader.h"

#include "tests/support/TypedStreamWriter.h"

#include <QDateTime>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Values that share objects can stand for far more than their archive's
// size; those are not written out again.
constexpr qint64 largestRewrite = 20000;

qint64 countValues(const QVariant &value, qint64 budget)
{
    qint64 count = 1;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &item : value.toList()) {
            count += countValues(item, budget - count);
            if (count > budget)
                break;
        }
    } else if (value.typeId() == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd() && count <= budget; ++it)
            count += 1 + countValues(it.value(), budget - count);
    }
    return count;
}

// Stricter than QVariant's ==: types must match, and doubles match bit for
// bit (so NaN equals NaN and -0 differs from 0).
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.constBegin(); it != x.constEnd(); ++it)
            if (!sameValue(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QDateTime:
        return a.toDateTime() == b.toDateTime() && b.toDateTime().offsetFromUtc() == 0;
    default:
        if (a.typeId() == qMetaTypeId<LegacyAttributedText>())
            return a.value<LegacyAttributedText>() == b.value<LegacyAttributedText>();
        return a == b;
    }
}

[[noreturn]] void stop(const char *why, const QString &detail = QString())
{
    std::fprintf(stderr, "typedstream-reader-fuzzer: %s %s\n", why, qPrintable(detail));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const Result<QVariant> value = TypedStreamReader::readArchive(input);
    if (!value) {
        if (value.message().isEmpty())
            stop("a failure without a reason");
        return 0;
    }
    if (countValues(*value, largestRewrite) > largestRewrite)
        return 0;
    const QByteArray rewritten = TypedStreamWriter::archive(*value);
    if (rewritten.isEmpty())
        stop("the writer refused a value the reader made");
    const Result<QVariant> again = TypedStreamReader::readArchive(rewritten);
    if (!again)
        stop("the rewritten archive doesn't read:", again.message());
    if (!sameValue(*value, *again))
        stop("the value changed when written again");
    return 0;
}
