#include "model/WinetricksScript.h"

#include "platform/AddressSecurity.h"
#include "platform/QRXArray.h"
#include "platform/QRXFileManager.h"
#include "platform/WinetricksVerbs.h"

#include <QFile>

#include <QRegularExpression>
#include <QStringView>

namespace {

const QString kVersionCheck = QStringLiteral("winetricks_latest_version_check()\n{\n    if");
const QString kVersionCheckReturning = QStringLiteral("winetricks_latest_version_check()\n{\n    return\n    if");

// Every `from` that isn't already part of `to` becomes `to`; `to` holds
// `from`, so a plain replacement would grow the text on every run.
QString replacedOnce(const QString &text, const QString &from, const QString &to)
{
    QString undone = text;
    undone.replace(to, from);
    undone.replace(from, to);
    return undone;
}

// The text from `start` up to the next newline (all of it without one).
QStringView restOfLine(QStringView text, qsizetype start)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    return end < 0 ? text.mid(start) : text.mid(start, end - start);
}

QString overriddenDlls(QStringView piece)
{
    for (const QString &marker : {QStringLiteral("w_override_dlls native,builtin "), QStringLiteral("w_override_dlls native ")}) {
        const qsizetype at = piece.indexOf(marker);
        if (at < 0)
            continue;
        const QStringView dlls = restOfLine(piece, at + marker.size());
        if (!dlls.isEmpty())
            return dlls.toString();
    }
    return {};
}

}

bool WinetricksScript::isWinetrickFileContentValid(const QByteArray &data)
{
    return data.startsWith("#!") && data.contains(WinetricksVerbs::kDeclaration.toLatin1());
}

bool WinetricksScript::isAcceptableScriptAddress(const QUrl &url)
{
    return AddressSecurity::isEncryptedOrFromThisMachine(url);
}

QString WinetricksScript::withUnattendedMode(const QString &script, bool unattended)
{
    return unattended ? replacedOnce(script, kUnattendedOff, kUnattendedOn) : QString(script).replace(kUnattendedOn, kUnattendedOff);
}

QString WinetricksScript::patched(const QString &script)
{
    return replacedOnce(withUnattendedMode(script, true), kVersionCheck, kVersionCheckReturning);
}

QVariantMap WinetricksScript::legacyAliases(const QString &script)
{
    return WinetricksVerbs::legacyAliases(script);
}

QString WinetricksScript::getFieldValue(const QString &field, const QString &description)
{
    const QString marker = field + QStringLiteral("=\"");
    const qsizetype at = description.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype from = at + marker.size();
    const qsizetype to = description.indexOf(QLatin1Char('"'), from);
    return to < 0 ? QString() : description.mid(from, to - from);
}

QVariantMap WinetricksScript::getFunctionFromDescription(const QString &description)
{
    return WinetricksVerbs::getFunctionFromDescription(description);
}

QVariantList WinetricksScript::verbList(const QString &script)
{
    QVariantList verbs;
    for (const QStringView piece : WinetricksVerbs::declarations(script)) {
        const qsizetype load = piece.indexOf(QLatin1String("\nload_"));
        const QString header = (load < 0 ? piece : piece.left(load)).toString();
        QVariantMap entry = getFunctionFromDescription(header);
        const QString dlls = overriddenDlls(piece);
        if (!dlls.isEmpty())
            entry.insert(QStringLiteral("DLLs"), dlls);
        const QString title = getFieldValue(QStringLiteral("title"), header);
        const QString year = getFieldValue(QStringLiteral("year"), header);
        const QString publisher = getFieldValue(QStringLiteral("publisher"), header);
        entry.insert(QStringLiteral("Description"),
                     !year.isEmpty() && !publisher.isEmpty()
                         ? QStringLiteral("%1 (Copyright © %2 %3. All rights reserved.)").arg(title, year, publisher)
                         : title);
        verbs.append(entry);
    }
    QRXArray::sortAlphabeticallyByKey(verbs, QStringLiteral("Name"), true);
    QRXArray::sortAlphabeticallyByKey(verbs, QStringLiteral("Type"), true);
    return verbs;
}

bool WinetricksScript::makeExecutable(const QString &path)
{
    return QRXFileManager::setPermissionsOfItemAtPath(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
