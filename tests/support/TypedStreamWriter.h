#pragma once

#include "platform/LegacyAttributedText.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>

// Writes legacy non-keyed archives ("typedstream") the way the platform's
// archiver writes them, for building old WSI files and "mg_desc.wsii" in
// tests. TypedStreamReader.cpp describes the format.
//
//   QVariantMap          -> NSDictionary (entries in key order)
//   QVariantList         -> NSArray
//   QString              -> NSString
//   bool                 -> NSNumber of type 'c' (as numberWithBool: makes it)
//   int                  -> NSNumber of type 'i'
//   qint64               -> NSNumber of type 'q'
//   double               -> NSNumber of type 'd'
//   QByteArray           -> NSData
//   QDateTime            -> NSDate (milliseconds kept)
//   LegacyAttributedText -> NSAttributedString with one run of empty attributes
//   Image                -> NSImage holding its bytes as one NSData
//
// Classes, class names and type strings that repeat are written as
// back-references, as the archiver does.
class TypedStreamWriter
{
public:
    // An image file's bytes (PNG, TIFF...), for an EXE icon.
    struct Image
    {
        QByteArray data;
    };

    struct Options
    {
        // NSMutableDictionary, NSMutableArray, NSMutableString, NSMutableData
        // and NSMutableAttributedString in place of the immutable classes.
        bool mutableClasses = false;
        // A string equal to one written before becomes a back-reference to
        // that object, as when the same string object is stored twice.
        bool shareEqualStrings = false;
    };

    // Empty (and a warning) for a value outside the list above.
    static QByteArray archive(const QVariant &root);
    static QByteArray archive(const QVariant &root, const Options &options);
};

Q_DECLARE_METATYPE(TypedStreamWriter::Image)
