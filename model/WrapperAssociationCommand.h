#pragma once

#include <QString>

// The Windows command of a file association as the registry keeps it, the
// default value of "[Software\\Classes\\<extension>file\\shell\\open\\command]":
// "\" separators, each doubled, and every double quote escaped.
class WrapperAssociationCommand
{
public:
    // The value's text between its quotes.
    static QString registryTextForCommand(const QString &command);
    // The command back from that text, with "/" separators: "/" and "\" are
    // the same to the writer, which turns the one into the other.
    static QString commandForRegistryText(const QString &text);
};
