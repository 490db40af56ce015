#pragma once

#include <QString>

// Where a download shows its progress: the installer window implements it.
// The downloader calls these from the thread that runs the download, never
// the main thread, so an implementation that touches widgets forwards each
// call to the main thread itself.
class NSDownloadProgressReceiver
{
public:
    virtual ~NSDownloadProgressReceiver() = default;

    virtual void setActionProgressIndicatorIndeterminate(bool indeterminate) = 0;
    // Thousandths of the file's announced size, 0 to 1000.
    virtual void setActionProgressIndicatorValue(int thousandths) = 0;
    virtual void setActionProgressIndicatorSubtitle(const QString &subtitle) = 0;
};
