#include "model/WrapperUpdater.h"

#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"
#include "platform/SystemPaths.h"

#include <QFileInfo>

namespace {

const QString kInfoPlist = QStringLiteral("/Contents/Info.plist");
const QString kBinaries = QStringLiteral("/Contents/MacOS");

// The master's binaries beside the wrapper's, then swapped in: the wrapper
// never stands without a launcher.
bool replaceBinaries(const QString &master, const QString &wrapper)
{
    const QString fresh = wrapper + QStringLiteral("/Contents/.MacOS-update");
    const QString old = wrapper + QStringLiteral("/Contents/.MacOS-old");
    QRXFileManager::removeItemAtPath(fresh);
    QRXFileManager::removeItemAtPath(old);
    if (!QRXFileManager::copyItemAtPath(master + kBinaries, fresh))
        return false;
    const QString binaries = wrapper + kBinaries;
    if (QRXFileManager::itemExistsAtPath(binaries) && !QRXFileManager::moveItemAtPath(binaries, old)) {
        QRXFileManager::removeItemAtPath(fresh);
        return false;
    }
    if (!QRXFileManager::moveItemAtPath(fresh, binaries)) {
        QRXFileManager::moveItemAtPath(old, binaries);
        return false;
    }
    QRXFileManager::removeItemAtPath(old);
    return true;
}

bool mergeInfoPlist(const QString &master, const QString &wrapper, const QString &version)
{
    const auto own = PropertyList::readDictionaryFromFile(wrapper + kInfoPlist);
    const auto masters = PropertyList::readDictionaryFromFile(master + kInfoPlist);
    if (!own || !masters)
        return false;
    QVariantMap merged = *masters;
    for (auto it = own->cbegin(); it != own->cend(); ++it)
        merged.insert(it.key(), it.value());
    merged.insert(QStringLiteral("CFBundleVersion"), QString(version).replace(QLatin1Char('-'), QLatin1Char(' ')));
    return PropertyList::writeToFile(wrapper + kInfoPlist, merged);
}

} // namespace

QString WrapperUpdater::masterWrapperPathForVersion(const QString &version)
{
    // The version comes from a listing on the network: it names a bundle in
    // the store and nothing else.
    if (!SystemPaths::isSingleFileName(version))
        return {};
    return SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin")) + QStringLiteral("/Wrapper/") + version
           + QStringLiteral(".app");
}

bool WrapperUpdater::updateOldWineskinWrapperAtPath(const QString &wrapperPath, const QString &version,
                                                    const StatusBlock &withStatusBlock)
{
    const auto status = [&](const QString &text) {
        if (withStatusBlock)
            withStatusBlock(text);
    };
    const QString master = masterWrapperPathForVersion(version);
    status(MGLocalized("Step 1 of 9: Copying most recent binaries"));
    if (master.isEmpty() || !QRXFileManager::regularFileExistsAtPath(master + kInfoPlist)
        || !QRXFileManager::directoryExistsAtPath(master + kBinaries) || !QFileInfo(wrapperPath).isDir())
        return false;
    if (!replaceBinaries(master, wrapperPath))
        return false;
    status(MGLocalized("Step 2 of 9: Updating Info.plist values"));
    return mergeInfoPlist(master, wrapperPath, version);
}
