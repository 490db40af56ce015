#include "platform/launcher/BatchLine.h"

namespace {

const QString kStartWithEmptyTitle = QStringLiteral("start \"\" ");

bool breaksTheLine(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString withoutFinalLineBreak(const QString &line)
{
    if (line.endsWith(QStringLiteral("\r\n")))
        return line.chopped(2);
    if (line.endsWith(QLatin1Char('\n')))
        return line.chopped(1);
    return line;
}

// What escapedFlags() made of the flags, undone.
QString unescapedFlags(const QString &escaped)
{
    QString flags;
    bool quoted = false;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char('%') && escaped.mid(i + 1, 1) == QLatin1String("%")) {
            ++i;
        } else if (!quoted && c == QLatin1Char('^') && i + 1 < escaped.size()) {
            flags += escaped.at(++i);
            continue;
        }
        flags += c;
    }
    return flags;
}

}

std::optional<QString> BatchLine::quotedProgram(const QString &windowsPath)
{
    // A quote in the path would end its quoting.
    if (breaksTheLine(windowsPath) || windowsPath.contains(QLatin1Char('"')))
        return std::nullopt;
    // "%" is doubled so that no variable is expanded.
    return QLatin1Char('"') + QString(windowsPath).replace(QLatin1Char('%'), QStringLiteral("%%")) + QLatin1Char('"');
}

std::optional<QString> BatchLine::escapedFlags(const QString &flags)
{
    if (breaksTheLine(flags))
        return std::nullopt;
    // Outside quotes cmd's operators are escaped with "^"; "%" is doubled
    // everywhere so that no variable is expanded.
    QString escaped;
    bool quoted = false;
    for (const QChar c : flags) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char('%')) {
            escaped += QStringLiteral("%%");
            continue;
        }
        if (!quoted && QStringLiteral("&|<>^()").contains(c))
            escaped += QLatin1Char('^');
        escaped += c;
    }
    if (quoted)
        return std::nullopt; // an open quote would swallow what the line ends with
    return escaped;
}

std::optional<QString> BatchLine::startLine(const QString &windowsPath, const QString &flags)
{
    const auto program = quotedProgram(windowsPath);
    const auto escaped = escapedFlags(flags);
    if (!program || !escaped)
        return std::nullopt;
    return kStartWithEmptyTitle + *program + QLatin1Char(' ') + *escaped;
}

std::optional<std::pair<QString, QString>> BatchLine::programAndFlags(const QString &givenLine)
{
    const QString line = withoutFinalLineBreak(givenLine);
    if (breaksTheLine(line) || !line.startsWith(QLatin1Char('"')))
        return std::nullopt;
    const qsizetype close = line.indexOf(QLatin1Char('"'), 1);
    if (close < 0 || line.mid(close + 1, 1) != QLatin1String(" "))
        return std::nullopt;
    const QString program = line.mid(1, close - 1).replace(QStringLiteral("%%"), QStringLiteral("%"));
    return std::pair{program, unescapedFlags(line.mid(close + 2))};
}

std::optional<std::pair<QString, QString>> BatchLine::programAndFlagsOfStartLine(const QString &line)
{
    if (!line.startsWith(kStartWithEmptyTitle, Qt::CaseInsensitive))
        return std::nullopt;
    return programAndFlags(line.mid(kStartWithEmptyTitle.size()));
}

QByteArray BatchLine::fileContents(const QString &line)
{
    return line.toUtf8() + "\r\n";
}

QString BatchLine::textOfFile(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}
