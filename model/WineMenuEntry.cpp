#include "model/WineMenuEntry.h"

namespace {

// The value of the first "Exec" key; null without one.
QString execValue(const QString &text)
{
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.startsWith(QLatin1String("Exec")))
            continue;
        QStringView rest = line.mid(4).trimmed();
        if (!rest.startsWith(QLatin1Char('=')))
            continue; // another key that begins with the same letters
        return rest.mid(1).trimmed().toString();
    }
    return {};
}

// The escapes of a string value: \s, \n, \t, \r and \\.
QString unescapedString(const QString &value)
{
    QString text;
    text.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            text += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        switch (next.unicode()) {
        case 's': text += QLatin1Char(' '); break;
        case 'n': text += QLatin1Char('\n'); break;
        case 't': text += QLatin1Char('\t'); break;
        case 'r': text += QLatin1Char('\r'); break;
        case '\\': text += QLatin1Char('\\'); break;
        default:
            // Not a string escape: left for the command's own quoting.
            text += c;
            text += next;
            break;
        }
        ++i;
    }
    return text;
}

bool isVariableName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}

QStringList WineMenuEntry::execWords(const QString &desktopFileText)
{
    const QString value = execValue(desktopFileText);
    if (value.isEmpty())
        return {};
    const QString command = unescapedString(value);

    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            // Inside quotes and out, a backslash takes the next character as it is.
            word += command.at(++i);
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return {};
    if (inWord)
        words.append(word);
    return words;
}

QStringList WineMenuEntry::wineCommand(const QString &desktopFileText)
{
    const QStringList words = execWords(desktopFileText);
    qsizetype at = 0;
    if (at < words.size() && lastPathComponent(words.at(at)) == QStringLiteral("env")) {
        ++at;
        while (at < words.size()) {
            const qsizetype equals = words.at(at).indexOf(QLatin1Char('='));
            if (equals <= 0 || !isVariableName(QStringView(words.at(at)).left(equals)))
                break;
            ++at;
        }
    }
    if (at >= words.size() || !lastPathComponent(words.at(at)).startsWith(QStringLiteral("wine")))
        return {};
    return words.mid(at + 1);
}
