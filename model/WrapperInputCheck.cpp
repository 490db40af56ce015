#include "model/WrapperInputCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

bool WrapperInputCheck::isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool WrapperInputCheck::isSafeExtension(const QString &extension)
{
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9_+-]+\\z"));
    return allowed.match(extension).hasMatch();
}

std::optional<QChar> WrapperInputCheck::driveLetter(const QString &name)
{
    if (name.size() != 1)
        return std::nullopt;
    const QChar letter = name.at(0).toLower();
    if (letter < QLatin1Char('c') || letter > QLatin1Char('z'))
        return std::nullopt;
    return letter;
}

bool WrapperInputCheck::isPathInsideFolder(const QString &path, const QString &folder)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(path).isAbsolute())
        return false;
    // The part that exists is resolved by the system; what is still to be made
    // can hold no link, and a cleaned absolute path holds no "..".
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        rest = rest.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + rest;
        existing = info.path();
    }
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    if (!rest.isEmpty())
        resolved += QLatin1Char('/') + rest;
    return resolved.startsWith(root + QLatin1Char('/'));
}

bool WrapperInputCheck::isPrintableAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            return false;
    }
    return true;
}
