#pragma once

#include <QString>

#include <optional>

// The wrapper tool's quit script holds the port's close-nicely switch as one
// line: "wineskinAppChoice=" and 2 (close the port nicely) or 1. The line
// ends at a line break or at the end of the script.
class WrapperQuitScript
{
public:
    // Whether the choice is 2; NO for a script without the choice.
    static bool closesNicely(const QString &script);
    // The script with the choice set; nothing for a script without the choice,
    // which isn't one this program knows how to change.
    static std::optional<QString> scriptWithChoice(const QString &script, bool nicely);
};
