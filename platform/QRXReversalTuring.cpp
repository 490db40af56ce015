#include "platform/QRXReversalTuring.h"

#include "platform/UserDefaults.h"

#include <QRandomGenerator>
#include <QString>

namespace {

constexpr quint64 kDefaultModulus = 89;
constexpr quint64 kDefaultKeyStart = 23;
constexpr quint64 kDefaultKeyLength = 200;
constexpr char16_t kDefaultPadding = u'~';
// Enough for any key range a setting may hold; a longer range is refused.
constexpr quint64 kLargestKeyRange = 1u << 20;

char16_t shifted(char16_t unit, quint64 key, quint64 position, quint64 modulus, bool forward)
{
    const quint64 shift = (key * position) % modulus + 1;
    return static_cast<char16_t>(forward ? unit + shift : unit - shift);
}

bool usable(quint64 modulus, QRXReversalTuring::KeyRange range)
{
    return modulus != 0 && range.length <= kLargestKeyRange && range.location <= UINT32_MAX;
}

}

bool QRXReversalTuring::isNumberDivisibleBy(quint64 number, quint64 divisor)
{
    return divisor != 0 && number % divisor == 0;
}

quint64 QRXReversalTuring::encryptionModule()
{
    return static_cast<quint64>(UserDefaults::integerForKey(QStringLiteral("Secure Description Modulus"), kDefaultModulus));
}

QRXReversalTuring::KeyRange QRXReversalTuring::randomSecurityNumberRange()
{
    return {static_cast<quint64>(UserDefaults::integerForKey(QStringLiteral("Secure Description Key Range Start"), kDefaultKeyStart)),
            static_cast<quint64>(UserDefaults::integerForKey(QStringLiteral("Secure Description Key Range Length"), kDefaultKeyLength))};
}

char16_t QRXReversalTuring::paddingCharacter()
{
    const QString padding = UserDefaults::stringForKey(QStringLiteral("Secure Description Padding"));
    return padding.size() == 1 && padding != QLatin1String("\n") ? padding.at(0).unicode() : kDefaultPadding;
}

QByteArray QRXReversalTuring::encryptData(const QByteArray &data)
{
    return encryptData(data, encryptionModule(), randomSecurityNumberRange());
}

QByteArray QRXReversalTuring::encryptData(const QByteArray &data, quint64 modulus, KeyRange range)
{
    if (!usable(modulus, range))
        return {};
    QList<quint64> keys;
    for (quint64 key = range.location; key <= range.location + range.length; ++key) {
        if (key != 0 && !isNumberDivisibleBy(key, modulus))
            keys.append(key);
    }
    // Settings for which every key is a multiple of the modulus have no key at all.
    if (keys.isEmpty())
        return {};
    const quint64 key = keys.at(QRandomGenerator::global()->bounded(keys.size()));

    const QString text = QString::fromUtf8(data);
    QString scrambled;
    scrambled.reserve(text.size() + static_cast<qsizetype>(key) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit(shifted(text.at(i).unicode(), key, static_cast<quint64>(i), modulus, true));
        // A surrogate on its own can't be stored as UTF-8: such a text has no scrambled form.
        if (unit.isSurrogate() || text.at(i).isSurrogate())
            return {};
        scrambled.append(unit);
    }
    scrambled.append(QLatin1Char('\n'));
    const QChar padding(paddingCharacter());
    while (!isNumberDivisibleBy(static_cast<quint64>(scrambled.size()), key))
        scrambled.append(padding);
    return scrambled.toUtf8();
}

QByteArray QRXReversalTuring::decryptData(const QByteArray &data, const Condition &condition)
{
    return decryptData(data, encryptionModule(), randomSecurityNumberRange(), condition);
}

QByteArray QRXReversalTuring::decryptData(const QByteArray &data, quint64 modulus, KeyRange range,
                                          const Condition &condition)
{
    if (!usable(modulus, range) || !condition)
        return {};
    const QString text = QString::fromUtf8(data);
    const auto length = static_cast<quint64>(text.size());

    QString body = text;
    const QChar padding(paddingCharacter());
    while (body.endsWith(padding))
        body.chop(1);
    if (body.isEmpty())
        return {};
    body.chop(1);
    if (body.isEmpty())
        return {};

    for (quint64 key = range.location; key <= range.location + range.length; ++key) {
        if (key == 0 || isNumberDivisibleBy(key, modulus) || !isNumberDivisibleBy(length, key))
            continue;
        QString plain(body.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            plain[i] = QChar(shifted(body.at(i).unicode(), key, static_cast<quint64>(i), modulus, false));
        const QByteArray candidate = plain.toUtf8();
        if (condition(candidate))
            return candidate;
    }
    return {};
}
