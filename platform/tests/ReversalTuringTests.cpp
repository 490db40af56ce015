#include "platform/QRXJson.h"
#include "platform/QRXReversalTuring.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kDescription = R"({"WSI Version":"2.1","Engine":"WS11WineCX64Bit19.0.1","Creator":"Caf\u00e9 Porter","EXEs":[{"main":1,"path":"\"C:/Game/game.exe\" -opengl"}]})";

bool isJson(const QByteArray &candidate)
{
    return QRXJson::objectWithJsonData(candidate).ok();
}

}

TEST(QRXReversalTuring, ScrambledTextReadsBackAndDiffersFromWriteToWrite)
{
    const QByteArray first = QRXReversalTuring::encryptData(kDescription);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QRXReversalTuring::decryptData(first, isJson), kDescription);

    // A fresh key each time: within a few writes two texts differ.
    bool differs = false;
    for (int i = 0; i < 8 && !differs; ++i)
        differs = QRXReversalTuring::encryptData(kDescription) != first;
    EXPECT_TRUE(differs);
    EXPECT_FALSE(first.contains("WSI Version"));
}

TEST(QRXReversalTuring, LengthIsAMultipleOfAKeyAndEndsInNewlineAndPadding)
{
    const quint64 modulus = QRXReversalTuring::encryptionModule();
    const auto range = QRXReversalTuring::randomSecurityNumberRange();
    for (int i = 0; i < 20; ++i) {
        const QString text = QString::fromUtf8(QRXReversalTuring::encryptData(kDescription));
        bool someKeyDivides = false;
        for (quint64 key = range.location; key <= range.location + range.length; ++key)
            someKeyDivides |= key % modulus != 0 && text.size() % static_cast<qsizetype>(key) == 0;
        EXPECT_TRUE(someKeyDivides);

        QString tail = text;
        while (tail.endsWith(QChar(QRXReversalTuring::paddingCharacter())))
            tail.chop(1);
        EXPECT_TRUE(tail.endsWith(QLatin1Char('\n')));
        EXPECT_EQ(tail.size() - 1, kDescription.size());
    }
}

TEST(QRXReversalTuring, ADamagedTextIsReadOnlyWhileItStaysJson)
{
    const QByteArray scrambled = QRXReversalTuring::encryptData(kDescription);
    QString text = QString::fromUtf8(scrambled);

    // Shifting the unit that becomes a letter of "Creator" by one keeps valid JSON.
    const qsizetype letter = kDescription.indexOf("Porter");
    QString inString = text;
    inString[letter] = QChar(inString[letter].unicode() + 1);
    const QByteArray changed = QRXReversalTuring::decryptData(inString.toUtf8(), isJson);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_TRUE(changed.contains("Qorter"));

    // Changing the opening brace breaks the JSON: no key gives an acceptable text.
    QString broken = text;
    broken[0] = QChar(broken[0].unicode() + 7);
    EXPECT_TRUE(QRXReversalTuring::decryptData(broken.toUtf8(), isJson).isEmpty());
}

TEST(QRXReversalTuring, RefusesWhatHasNoKeyOrNoForm)
{
    // Plain JSON shorter than the smallest key: no key divides its length.
    EXPECT_TRUE(QRXReversalTuring::decryptData("{}", isJson).isEmpty());
    EXPECT_TRUE(QRXReversalTuring::decryptData(QByteArray(), isJson).isEmpty());
    EXPECT_TRUE(QRXReversalTuring::decryptData(QByteArray(100, '~'), isJson).isEmpty());

    // Every key a multiple of the modulus, or no modulus at all: refused, not drawn forever.
    EXPECT_TRUE(QRXReversalTuring::encryptData(kDescription, 10, {10, 0}).isEmpty());
    EXPECT_TRUE(QRXReversalTuring::encryptData(kDescription, 0, {23, 200}).isEmpty());
    EXPECT_TRUE(QRXReversalTuring::decryptData(kDescription, 0, {23, 200}, isJson).isEmpty());

    // Characters outside ASCII can shift into a lone surrogate: such a text has no scrambled form
    // unless it stays clear of that range.
    const QByteArray nearSurrogates = QString(QChar(0xD7FF)).toUtf8();
    EXPECT_TRUE(QRXReversalTuring::encryptData(nearSurrogates, 89, {23, 0}).isEmpty());

    // The same constants on both sides read back; other constants don't.
    const QByteArray custom = QRXReversalTuring::encryptData(kDescription, 61, {100, 50});
    EXPECT_EQ(QRXReversalTuring::decryptData(custom, 61, {100, 50}, isJson), kDescription);
    EXPECT_TRUE(QRXReversalTuring::decryptData(custom, 62, {100, 50}, isJson).isEmpty());

    EXPECT_TRUE(QRXReversalTuring::isNumberDivisibleBy(178, 89));
    EXPECT_FALSE(QRXReversalTuring::isNumberDivisibleBy(179, 89));
    EXPECT_FALSE(QRXReversalTuring::isNumberDivisibleBy(5, 0));
}
