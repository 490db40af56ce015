#pragma once

#include "platform/LegacyAttributedText.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Reads the platform's legacy, non-keyed archives ("typedstream", the form
// old WSI files and "mg_desc.wsii" were stored in) into Qt values. Only the
// classes port descriptions hold are understood:
//
//   NSDictionary, NSMutableDictionary             -> QVariantMap (string keys only)
//   NSArray, NSMutableArray                       -> QVariantList
//   NSString, NSMutableString                     -> QString
//   NSNumber, NSValue holding a number            -> bool, int, qint64 or double, by the stored type:
//       'c' of value 0 or 1 (how a BOOL is stored) -> bool; 'B' -> bool;
//       other 'c', 'C', 's', 'S', 'i', 'l', 'I', 'L' -> int, or qint64 for a stored
//                                                    value beyond int (an 'I' above 2^31);
//       'q', 'Q'                                   -> qint64 ('Q' above its range fails);
//       'f', 'd'                                   -> double
//   NSData, NSMutableData                         -> QByteArray
//   NSDate                                        -> QDateTime in UTC, to the millisecond
//   NSAttributedString, NSMutableAttributedString -> LegacyAttributedText (the text only)
//   NSImage                                       -> QByteArray: the bytes of the first NSData found
//                                                    in the image's contents (an image file, e.g.
//                                                    TIFF or PNG, as a representation keeps it)
//
// Any other class where a value is expected, damage, truncation, reference
// cycles and nesting deeper than `maximumDepth` give nothing and a reason.
// Objects of other classes inside an attributed string's attributes or an
// image are read past, not interpreted.
class TypedStreamReader
{
public:
    static constexpr int maximumDepth = 128;

    static Result<QVariant> readArchive(const QByteArray &bytes);

    // Whether the bytes start like an archive of this form (the header only),
    // for callers that try several forms in turn.
    static bool looksLikeArchive(const QByteArray &bytes);
};
