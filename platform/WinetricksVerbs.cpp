#include "platform/WinetricksVerbs.h"

#include <QRegularExpression>

namespace {

const QString kContinuation = QStringLiteral("\\\n");

}

QList<QStringView> WinetricksVerbs::declarations(QStringView script)
{
    QList<QStringView> pieces;
    qsizetype at = script.indexOf(kDeclaration);
    while (at >= 0) {
        const qsizetype from = at + kDeclaration.size();
        const qsizetype next = script.indexOf(kDeclaration, from);
        pieces.append(next < 0 ? script.mid(from) : script.mid(from, next - from));
        at = next;
    }
    return pieces;
}

QVariantMap WinetricksVerbs::getFunctionFromDescription(QStringView description)
{
    qsizetype begin = 0;
    while (begin < description.size() && description.at(begin) == QLatin1Char(' '))
        ++begin;
    const QStringView text = description.mid(begin);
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

QVariantMap WinetricksVerbs::legacyAliases(const QString &script)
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

QSet<QString> WinetricksVerbs::declaredNames(const QString &script)
{
    QSet<QString> names;
    for (const QStringView declaration : declarations(script)) {
        const QString name = getFunctionFromDescription(declaration).value(QStringLiteral("Name")).toString();
        if (!name.isEmpty())
            names.insert(name);
    }
    const QVariantMap aliases = legacyAliases(script);
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        names.insert(it.key());
    return names;
}

QStringList WinetricksVerbs::undeclaredWords(const QString &script, const QStringList &words)
{
    const QSet<QString> names = declaredNames(script);
    QStringList undeclared;
    for (const QString &word : words) {
        if (!names.contains(word) && !undeclared.contains(word))
            undeclared.append(word);
    }
    return undeclared;
}
