#include "platform/QRXSizeFormatter.h"

QString QRXSizeFormatter::humanReadableSizeForBytes(qint64 bytes, bool decimalMeasureSystem)
{
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
    const double base = decimalMeasureSystem ? 1000.0 : 1024.0;
    const bool negative = bytes < 0;
    double value = negative ? -double(bytes) : double(bytes);
    int unit = 0;
    while (value >= base && unit < 6) {
        value /= base;
        ++unit;
    }
    const QString sign = negative ? QStringLiteral("-") : QString();
    if (unit == 0)
        return sign + QStringLiteral("%1 B").arg(qint64(value));
    return sign + QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}
