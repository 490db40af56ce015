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
