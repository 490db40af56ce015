#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QVariant>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

// JSON in and out as Qt values: objects are QVariantMap, arrays QVariantList.
class QRXJson
{
public:
    // The parsed object or array; the parser's reason for anything else.
    static Result<QVariant> objectWithJsonData(const QByteArray &data);
    // A number or a boolean, as a reader of JSON or of a property list gives
    // them; texts of digits are not numbers here.
    static bool isNumber(const QVariant &value);

    // Whether a number with a fraction gives its whole part or nothing.
    enum class Fraction { Dropped, Refused };
    // The whole number a number of JSON or of a property list stands for, when
    // Integer holds it. A number past Integer's range (1e300, or -9.3e18 for
    // 64 bits) is nothing, as are NaN, booleans, texts and anything else: a
    // caller takes it as it takes a missing value.
    template<std::integral Integer>
    static std::optional<Integer> integerOfNumber(const QVariant &value, Fraction fraction = Fraction::Dropped);
};

template<std::integral Integer>
std::optional<Integer> QRXJson::integerOfNumber(const QVariant &value, Fraction fraction)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar: {
        const qint64 number = value.toLongLong();
        return std::in_range<Integer>(number) ? std::optional<Integer>(Integer(number)) : std::nullopt;
    }
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const quint64 number = value.toULongLong();
        return std::in_range<Integer>(number) ? std::optional<Integer>(Integer(number)) : std::nullopt;
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        const double whole = std::trunc(number);
        if (fraction == Fraction::Refused && whole != number)
            return std::nullopt;
        // The first whole number past Integer's largest is a power of two, so
        // a double holds both ends exactly and the cast below stays defined.
        const double end = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
        const double start = std::numeric_limits<Integer>::is_signed ? -end : 0.0;
        if (whole < start || whole >= end)
            return std::nullopt;
        return Integer(whole);
    }
    default:
        return std::nullopt;
    }
}
