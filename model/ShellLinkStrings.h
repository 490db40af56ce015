#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The strings a Windows shortcut (".lnk") keeps after its target: found by
// walking the Shell Link Binary File Format, whose header's flags say which
// pieces follow. Each string is a count and that many characters, UTF-16
// when the header says so, else one byte a character (read as Latin-1, the
// way the rest of a shortcut is read). Wine counts a terminating NUL that
// Windows leaves out, so a string ends at its first NUL either way. A string
// the shortcut doesn't have is empty.
class ShellLinkStrings
{
public:
    QString name;
    QString relativePath;
    QString workingDirectory;
    QString arguments;
    QString iconLocation;

    // Nothing when the bytes aren't a shell link. Of a link cut short, the
    // strings before the cut; those it cuts or leaves out are empty.
    static std::optional<ShellLinkStrings> read(const QByteArray &bytes);
    // The same for a shortcut's text that keeps each byte as one character;
    // nothing as well when a character is no byte.
    static std::optional<ShellLinkStrings> readFromText(const QString &text);
};
