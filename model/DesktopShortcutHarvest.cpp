#include "model/DesktopShortcutHarvest.h"

#include "model/ModelServices.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QStringList kShortcutSuffixes = {QStringLiteral(".desktop"), QStringLiteral(".lnk"), QStringLiteral(".appref-ms")};

QStringList entriesOfFolder(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool isShortcutName(const QString &name)
{
    for (const QString &suffix : kShortcutSuffixes) {
        if (name.endsWith(suffix))
            return true;
    }
    return false;
}

}

QStringList DesktopShortcutHarvest::desktopFolderBeforeExtraction()
{
    return entriesOfFolder(SystemPaths::desktopFolder());
}

std::optional<QStringList> DesktopShortcutHarvest::removeUselessFilesFromDesktopFolderReturningTheirPathsExcept(
    const QStringList &namesBefore, const QString &portPath)
{
    return harvestDesktopFolder(SystemPaths::desktopFolder(), namesBefore, portPath);
}

std::optional<QStringList> DesktopShortcutHarvest::harvestDesktopFolder(const QString &folder, const QStringList &namesBefore,
                                                                        const QString &portPath, bool removingFiles)
{
    QStringList paths;
    for (const QString &name : entriesOfFolder(folder)) {
        if (namesBefore.contains(name) || !isShortcutName(name))
            continue;
        const QString file = folder + QLatin1Char('/') + name;
        // A folder is no shortcut, whatever its name: never read or removed.
        if (QFileInfo(file).isDir())
            continue;
        if (!portPath.isNull()) {
            const QString runPath = NSExeSelection::selectAsMainExe(file, portPath);
            // A shortcut whose program wasn't found would offer an empty run path.
            if (!NSPathUtilities::getFileNameOfWindowsPath(runPath).isEmpty())
                paths.append(runPath);
        }
        if (removingFiles)
            QFile::remove(file);
    }
    if (portPath.isNull())
        return std::nullopt;
    return paths;
}

std::optional<QStringList> DesktopShortcutHarvest::removeUselessDesktopFilesCreatedOnBlock(const std::function<void()> &block,
                                                                                          const QString &portPath)
{
    // The folder is settled before the work: a Desktop made meanwhile must
    // not make every file of the home folder look new.
    const QString folder = SystemPaths::desktopFolder();
    const QStringList before = entriesOfFolder(folder);
    // Wine's menu builder is off in a port, so no entry on the user's Desktop
    // names what an installer put on the shared one: it is read in the prefix.
    const QString driveC = portPath.isNull() ? QString() : NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), portPath);
    const QString sharedFolder = driveC.isEmpty() ? QString() : driveC + QStringLiteral("users/Public/Desktop");
    const QStringList sharedBefore = sharedFolder.isNull() ? QStringList() : entriesOfFolder(sharedFolder);
    if (block)
        block();
    auto paths = harvestDesktopFolder(folder, before, portPath);
    if (paths && !sharedFolder.isNull())
        paths->append(harvestDesktopFolder(sharedFolder, sharedBefore, portPath, false).value_or(QStringList()));
    if (paths)
        paths->removeDuplicates(); // the first of equal ones stays
    return paths;
}

QString DesktopShortcutHarvest::chooseNewMainExePathFromList(const QStringList &paths)
{
    if (paths.isEmpty())
        return {};
    const QString question = paths.size() == 1
        ? MGLocalized("The installed application produced a shortcut with the following path:\n\n%1\n\n"
                      "Do you want to use it as your \"Run path\"?").arg(paths.first())
        : MGLocalized("The installed application produced some shortcuts which has the following paths:\n\n%1\n\n"
                      "Do you want to use any of them as your \"Run path\"?").arg(paths.join(QLatin1Char('\n')));
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, question, true))
        return {};
    if (paths.size() == 1)
        return paths.first();

    return ModelServices::chooseRunPath(paths);
}
