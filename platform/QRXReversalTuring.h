#pragma once

#include <QByteArray>

#include <functional>

// The scrambled text form of published descriptions: every 16-bit code unit
// shifted by an amount that depends on its position and on a random key that
// is not stored. The reader finds the key again by trying every key that
// divides the text's length until the caller accepts the result.
//
// The constants are settings ("Secure Description Modulus", "Secure
// Description Key Range Start", "Secure Description Key Range Length",
// "Secure Description Padding") whose defaults every writer and reader share.
// The modulus stays far below the surrogate range, so an ASCII text never
// shifts into a code unit that UTF-8 can't carry.
class QRXReversalTuring
{
public:
    struct KeyRange
    {
        quint64 location = 0;
        quint64 length = 0; // keys run from location to location + length, both included
    };
    using Condition = std::function<bool(const QByteArray &candidate)>;

    static QByteArray encryptData(const QByteArray &data);
    static QByteArray encryptData(const QByteArray &data, quint64 encryptionModule, KeyRange range);
    static QByteArray decryptData(const QByteArray &data, const Condition &condition);
    static QByteArray decryptData(const QByteArray &data, quint64 encryptionModule, KeyRange range,
                                  const Condition &condition);

    static bool isNumberDivisibleBy(quint64 number, quint64 divisor);
    static quint64 encryptionModule();
    static KeyRange randomSecurityNumberRange();
    static char16_t paddingCharacter();
};
