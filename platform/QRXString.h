#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Text helpers.
class QRXString
{
public:
    // The text between the first `after` and the next `before`. A null or empty
    // `after` starts at the beginning, a null or empty `before` runs to the end;
    // a marker that is given but not found gives a null string.
    static QString getFragmentAfter(const QString &text, const QString &after, const QString &before);
    // The integer a text begins with, after leading blanks and an optional
    // sign ("2048 MB" is 2048); 0 when it begins with none.
    static qint64 integerValue(const QString &text);
    // The same integer, or nothing when its digits pass what qint64 holds.
    static std::optional<qint64> integerValueInRange(const QString &text);

    // A whole web or file-transfer address: an http, https or ftp scheme and a
    // host, nothing else around it.
    static bool isAValidURL(const QString &text);

    // Every second character, from the first: a text stored with two bytes a
    // character and read one byte a character becomes readable in one of its
    // two alignments (this one, or the one without the first character).
    static QString stringByRemovingEvenCharsFromString(const QString &text);
    // The text whose UTF-8 bytes the hexadecimal digits spell ("00" is NUL,
    // "10" is DLE); null for an odd count, a non-digit or bytes that are no UTF-8.
    static QString stringWithHexadecimalUTF8String(const QString &hexadecimal);

    // A text made safe as one part of an address: everything but letters,
    // digits and "-._~" percent-encoded as UTF-8, so a "/" or "?" in a
    // server-given name can't change which folder the address names.
    static QString stringToWebStructure(const QString &text);

    // Every run of blanks made one blank and the trailing blanks dropped;
    // leading blanks and other white space stay. Null when nothing is left.
    static QString removeExtraSpaces(const QString &text);

    // The words of a search field, split at blanks; a phrase in double quotes
    // stays one term. No terms for a blank text.
    static QStringList searchTermsWithString(const QString &text);
    // YES when the text holds every term, ignoring case and accents.
    static bool matchesWithSearchTerms(const QString &text, const QStringList &terms);
};
