#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command of a wrapper menu entry runs in a shell on the host, outside
// Wine. Only the forms the wrapper menu itself uses are written: a Wine
// program ("wine" and its arguments), "wineserver -k", and "open" with one
// http or https address. The words are then quoted so that the shell reads
// nothing into them.
class MenuScriptCommand
{
public:
    // The command as the script holds it; nothing when it isn't one of the forms.
    static std::optional<QString> scriptCommandFor(const QString &command);

    // The words of a command as the shell splits them (quotes and backslashes
    // as the shell reads them); nothing when the shell would expand, redirect,
    // chain or substitute anything in it, or for a line break.
    static std::optional<QStringList> wordsOfCommand(const QString &command);

    // The word as is when the shell reads nothing into it, else in single quotes.
    static QString quotedWord(const QString &word);
};
