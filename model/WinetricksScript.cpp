#include "model/WinetricksScript.h"

#include "platform/AddressSecurity.h"
#include "platform/QRXArray.h"

#include <QFile>

#include <QRegularExpression>
#include <QStringView>

namespace {

const QString kVersionCheck = QStringLiteral("winetricks_latest_version_check()\n{\n    if");
const QString kVersionCheckReturning = QStringLiteral("winetricks_latest_version_check()\n{\n    return\n    if");
const QString kContinuation = QStringLiteral("\\\n");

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
    return data.startsWith("#!") && data.contains(kDeclaration.toLatin1());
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
    static const QRegularExpression alias(QStringLiteral(
        R"(([a-zA-Z0-9\.\=_-]{1,})\) w_warn "[^"]{1,}" ; w_call ([a-zA-Z0-9\.\=_-]{1,}) ;;)"));
    const qsizetype start = script.indexOf(QLatin1String("execute_command()"));
    const qsizetype end = start < 0 ? -1 : script.indexOf(QLatin1String("\n}"), start);
    const QStringView dispatch = end < 0 ? QStringView(script) : QStringView(script).mid(start, end - start);
    QVariantMap aliases;
    for (auto it = alias.globalMatch(dispatch); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        aliases.insert(match.captured(1), match.captured(2));
    }
    return aliases;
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
    qsizetype begin = 0;
    while (begin < description.size() && description.at(begin) == QLatin1Char(' '))
        ++begin;
    const QStringView text = QStringView(description).mid(begin);
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    QString type;
    QStringView name;
    if (blank >= 0) {
        const qsizetype end = text.indexOf(kContinuation, blank + 1);
        if (end > blank + 1)
            type = text.mid(blank + 1, end - blank - 1).toString();
        name = text.left(blank);
    }
    const qsizetype continuation = name.indexOf(kContinuation);
    if (continuation >= 0)
        name = name.left(continuation);
    return {{QStringLiteral("Type"), type}, {QStringLiteral("Name"), name.toString()}};
}

QVariantList WinetricksScript::verbList(const QString &script)
{
    QVariantList verbs;
    const QStringView text(script);
    qsizetype at = text.indexOf(kDeclaration);
    while (at >= 0) {
        const qsizetype from = at + kDeclaration.size();
        const qsizetype next = text.indexOf(kDeclaration, from);
        const QStringView piece = next < 0 ? text.mid(from) : text.mid(from, next - from);
        at = next;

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
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                           | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
