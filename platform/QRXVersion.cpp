#include "platform/QRXVersion.h"

#include <QStringList>

namespace {

// The number a component starts with; "3b2" is 3, text without digits is 0.
qulonglong componentValue(const QString &component)
{
    qulonglong value = 0;
    for (const QChar c : component.trimmed()) {
        if (!c.isDigit())
            break;
        value = value * 10 + static_cast<qulonglong>(c.digitValue());
    }
    return value;
}

}

int QRXVersion::compareVersionString(const QString &first, const QString &second)
{
    const QStringList a = first.split(QLatin1Char('.'));
    const QStringList b = second.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qulonglong left = i < a.size() ? componentValue(a[i]) : 0;
        const qulonglong right = i < b.size() ? componentValue(b[i]) : 0;
        if (left != right)
            return left > right ? FirstIsHigher : FirstIsLower;
    }
    return Equal;
}
