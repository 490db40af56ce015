#include "model/MenuScriptCommand.h"

#include <QUrl>

namespace {

bool isControl(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Outside quotes these make the shell expand, redirect, chain or glob.
bool isShellSpecial(QChar c)
{
    return QStringLiteral(";&|<>()$`*?[]{}~#!").contains(c);
}

// Inside double quotes the shell still expands these.
bool expandsInDoubleQuotes(QChar c)
{
    return c == QLatin1Char('$') || c == QLatin1Char('`');
}

bool isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool isMenuForm(const QStringList &words)
{
    if (words.size() >= 2 && words.first() == QLatin1String("wine"))
        return true;
    if (words == QStringList{QStringLiteral("wineserver"), QStringLiteral("-k")})
        return true;
    return words.size() == 2 && words.first() == QLatin1String("open") && isWebAddress(words.last());
}

}

std::optional<QStringList> MenuScriptCommand::wordsOfCommand(const QString &command)
{
    QStringList words;
    QString word;
    bool inWord = false;
    const qsizetype size = command.size();
    for (qsizetype at = 0; at < size;) {
        const QChar c = command.at(at);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            ++at;
            continue;
        }
        if (isControl(c) || isShellSpecial(c))
            return std::nullopt;
        inWord = true;
        if (c == QLatin1Char('\\')) {
            if (at + 1 >= size || isControl(command.at(at + 1)))
                return std::nullopt;
            word += command.at(at + 1);
            at += 2;
        } else if (c == QLatin1Char('\'')) {
            const qsizetype close = command.indexOf(QLatin1Char('\''), at + 1);
            if (close < 0)
                return std::nullopt;
            const QString quoted = command.mid(at + 1, close - at - 1);
            for (const QChar q : quoted) {
                if (isControl(q))
                    return std::nullopt;
            }
            word += quoted;
            at = close + 1;
        } else if (c == QLatin1Char('"')) {
            for (++at;; ++at) {
                if (at >= size)
                    return std::nullopt;
                const QChar q = command.at(at);
                if (q == QLatin1Char('"'))
                    break;
                if (isControl(q) || expandsInDoubleQuotes(q))
                    return std::nullopt;
                // Inside double quotes a backslash escapes only these four.
                if (q == QLatin1Char('\\') && at + 1 < size && QStringLiteral("$`\"\\").contains(command.at(at + 1)))
                    ++at;
                word += command.at(at);
            }
            ++at;
        } else {
            word += c;
            ++at;
        }
    }
    if (inWord)
        words.append(word);
    return words;
}

QString MenuScriptCommand::quotedWord(const QString &word)
{
    bool plain = !word.isEmpty();
    for (const QChar c : word) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringLiteral("_@%+=:,./-").contains(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return word;
    // Nothing is special inside single quotes; a single quote itself ends the
    // quoting, is written escaped, and the quoting starts again.
    return QLatin1Char('\'') + QString(word).replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
}

std::optional<QString> MenuScriptCommand::scriptCommandFor(const QString &command)
{
    const auto words = wordsOfCommand(command);
    if (!words || !isMenuForm(*words))
        return std::nullopt;
    QStringList quoted;
    for (const QString &word : *words)
        quoted.append(quotedWord(word));
    return quoted.join(QLatin1Char(' '));
}
