#pragma once

#include <QString>

// A text of a test, written as a UTF-8 literal.
inline QString qs(const char *text)
{
    return QString::fromUtf8(text);
}
