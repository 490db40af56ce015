#include "model/WindowsVersionNames.h"

#include <QList>
#include <QPair>

namespace {

const QList<QPair<QString, QString>> &table()
{
    static const QList<QPair<QString, QString>> versions = {
        {QStringLiteral("Windows 3.1"), QStringLiteral("win31")},
        {QStringLiteral("Windows 95"), QStringLiteral("win95")},
        {QStringLiteral("Windows 98"), QStringLiteral("win98")},
        {QStringLiteral("Windows NT 4.0"), QStringLiteral("nt40")},
        {QStringLiteral("Windows 2000"), QStringLiteral("win2k")},
        {QStringLiteral("Windows 2003"), QStringLiteral("win2k3")},
        {QStringLiteral("Windows XP"), QStringLiteral("winxp")},
        {QStringLiteral("Windows Vista"), QStringLiteral("vista")},
        {QStringLiteral("Windows 7"), QStringLiteral("win7")},
    };
    return versions;
}

}

QString WindowsVersionNames::codeForName(const QString &name)
{
    for (const auto &[versionName, code] : table()) {
        if (versionName == name)
            return code;
    }
    return {};
}

QString WindowsVersionNames::nameForCode(const QString &code)
{
    for (const auto &[versionName, versionCode] : table()) {
        if (versionCode == code)
            return versionName;
    }
    return QStringLiteral("");
}

QString WindowsVersionNames::codeForNTVersion(const QString &currentVersion, const QString &productType)
{
    const bool server = productType == QLatin1String("ServerNT");
    const QPair<const char *, QString> versions[] = {
        {"4.0", QStringLiteral("nt40")},  {"5.0", QStringLiteral("win2k")}, {"5.1", QStringLiteral("winxp")},
        {"5.2", QStringLiteral("win2k3")}, {"6.0", QStringLiteral("vista")},
        {"6.1", server ? QStringLiteral("win2k8") : QStringLiteral("win7")},
        {"6.2", QStringLiteral("win8")},  {"6.3", QStringLiteral("win81")}, {"10.0", QStringLiteral("win10")},
    };
    for (const auto &[number, code] : versions) {
        if (currentVersion.startsWith(QLatin1String(number)))
            return code;
    }
    return currentVersion;
}

QString WindowsVersionNames::codeForWindows9xVersion(const QString &versionNumber)
{
    if (versionNumber.startsWith(QLatin1String("4.0.950")))
        return QStringLiteral("win95");
    if (versionNumber.startsWith(QLatin1String("4.10.2222")))
        return QStringLiteral("win98");
    return {};
}
