#pragma once

#include <QString>
#include <QStringList>

// The alert that lets the user pick one run path from a list of radio buttons.
class RunPathChooserAlert
{
public:
    // The chosen path; null when cancelled. Any thread.
    static QString choose(const QStringList &paths);
};
