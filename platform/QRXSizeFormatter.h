#pragma once

#include <QString>

// Byte counts as short texts for people ("1.5 GB").
class QRXSizeFormatter
{
public:
    // Decimal units step by 1000, binary ones by 1024; both are written
    // B, KB, MB, GB, TB, with one decimal from KB on.
    static QString humanReadableSizeForBytes(qint64 bytes, bool decimalMeasureSystem);
};
