#pragma once

#include <QString>

// Where a download reports its progress: the window of the installation that
// runs it. The downloader calls these from its own thread.
class NSDownloadProgressReceiver
{
public:
    virtual ~NSDownloadProgressReceiver() = default;

    virtual void setActionProgressIndicatorIndeterminate(bool) = 0;
    virtual void setActionProgressIndicatorValue(int thousandths) = 0;
    virtual void setActionProgressIndicatorSubtitle(const QString&) = 0;
};
