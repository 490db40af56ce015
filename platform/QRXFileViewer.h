#pragma once

#include <QString>
#include <QStringList>

// Shows files and folders in the desktop's file manager: through the
// file-manager service on the session bus (org.freedesktop.FileManager1)
// when a file manager holds that name, else by handing the folder to
// xdg-open. Both block until the file manager took the request, so callers
// on the main thread hand them to a queue.
class QRXFileViewer
{
public:
    // Reveals the items in their folders. NO when nothing could show them:
    // no file manager on the bus, and xdg-open missing or finding no program.
    static bool activateFileViewerSelectingPaths(const QStringList &paths);
    // Opens the folder itself.
    static bool openFolder(const QString &path);

    static inline const QString serviceName = QStringLiteral("org.freedesktop.FileManager1");
    static inline const QString servicePath = QStringLiteral("/org/freedesktop/FileManager1");
};
