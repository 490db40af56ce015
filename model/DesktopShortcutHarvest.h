#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The shortcuts an installer leaves on the user's Desktop
// (SystemPaths::desktopFolder()) and on a prefix's shared Desktop, taken as
// candidate run paths for the port, and the question which of them to use.
class DesktopShortcutHarvest
{
public:
    // The names on the user's Desktop now; then, for the files that came since
    // (".desktop", ".lnk" and ".appref-ms"), their run paths for the port, the
    // files deleted. Without a port path the files are deleted and nothing is
    // answered. A shortcut that yields no program adds nothing.
    static QStringList desktopFolderBeforeExtraction();
    static std::optional<QStringList> removeUselessFilesFromDesktopFolderReturningTheirPathsExcept(const QStringList &namesBefore,
                                                                                                   const QString &portPath);
    // The same around work run on the calling thread, repeated run paths left
    // out; after them, those of the shortcuts the work put on the prefix's
    // shared Desktop, which stay there.
    static std::optional<QStringList> removeUselessDesktopFilesCreatedOnBlock(const std::function<void()> &block,
                                                                              const QString &portPath);
    // Asks the user whether to use one of the run paths, and which; null for
    // none (an empty list, No or Cancel).
    static QString chooseNewMainExePathFromList(const QStringList &paths);

private:
    static std::optional<QStringList> harvestDesktopFolder(const QString &folder, const QStringList &namesBefore,
                                                           const QString &portPath, bool removingFiles = true);
};
