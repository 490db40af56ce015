#pragma once

#include <QMetaType>
#include <QString>

// The text of an attributed string read from a legacy archive (the
// "Description" of an old WSI file). Its attributes (fonts, colours,
// paragraph styles) are left behind: the description model keeps HTML, and
// what the attributes meant can't be rebuilt from them without AppKit.
struct LegacyAttributedText
{
    QString text;

    friend bool operator==(const LegacyAttributedText &a, const LegacyAttributedText &b) { return a.text == b.text; }
    friend bool operator!=(const LegacyAttributedText &a, const LegacyAttributedText &b) { return !(a == b); }
};

Q_DECLARE_METATYPE(LegacyAttributedText)
