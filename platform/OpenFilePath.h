#pragma once

#include <QString>

// Where an open file is now, whatever renames or moves happened since it was
// opened: what lets a handle follow a wrapper that the user moves.
class OpenFilePath
{
public:
    // Null when the descriptor is closed, the file was deleted or the system can't tell.
    static QString ofDescriptor(int descriptor);
};
