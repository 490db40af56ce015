#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

// The one-line batch files that hand a Windows program and its flags to the
// wrapper's launcher, written by the port handle and the settings writer and
// read back by the launcher and the settings reader. cmd would read such a line
// with its operators and variables, so the writer escapes them and the reader
// undoes exactly that.
//
//   "<program>" <flags>           a batch launcher of the wrapper's settings
//   start "" "<program>" <flags>  a program started with flags
class BatchLine
{
public:
    // The program in double quotes, "%" doubled; nothing for a path that
    // would end the line or the quoting.
    static std::optional<QString> quotedProgram(const QString &windowsPath);
    // The flags with cmd's operators escaped outside quotes and "%" doubled;
    // nothing for flags that would end the line or leave a quote open.
    static std::optional<QString> escapedFlags(const QString &flags);
    // start "" "<program>" <flags>: cmd's start takes a first quoted argument
    // as the window's title, so an empty title goes first.
    static std::optional<QString> startLine(const QString &windowsPath, const QString &flags);

    // The program and the flags (as given to the writer) of a line
    // "<program>" <flags>, a final line break allowed; nothing for any other text.
    static std::optional<std::pair<QString, QString>> programAndFlags(const QString &line);
    // The same for a start line.
    static std::optional<std::pair<QString, QString>> programAndFlagsOfStartLine(const QString &line);

    // A batch file's bytes for a line, and a batch file's text. The file is
    // UTF-8: Wine's cmd reads a batch file in the console's code page, which
    // can't hold every folder name a program may sit in, so the launcher reads
    // these lines itself and gives the program to Wine as it is.
    static QByteArray fileContents(const QString &line);
    static QString textOfFile(const QByteArray &bytes);
};
