#include "model/WrapperUpdater.h"

#include "model/NSFileManagerWrapperUpdater.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperUpdateLock.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"
#include "platform/RegisteredHook.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

const QString kInfoPlist = QStringLiteral("/Contents/Info.plist");
const QString kBinaries = QStringLiteral("/Contents/MacOS");
const QString kSettingsApp = QStringLiteral("/Wineskin.app");
const QString kFrameworks = QStringLiteral("/Contents/Frameworks");
const QString kEngine = QStringLiteral("/Contents/Frameworks/wswine.bundle");
const QString kNibFolder = QStringLiteral("/Contents/Resources/English.lproj");

RegisteredHook<int()> failingStep{"WrapperUpdater::setFailingStepForTesting"};

bool injectedFailure(int step)
{
    const auto failing = failingStep.get();
    return failing && (*failing)() == step;
}

// Every place an update uses lies beside the wrapper, on its file system, so
// that the moves are renames and no other wrapper's update shares one.
struct UpdatePlaces
{
    explicit UpdatePlaces(const QString &wrapperPath)
        : wrapper(QDir::cleanPath(wrapperPath))
    {
        const QFileInfo info(wrapper);
        const QString folder = info.path() + QLatin1Char('/');
        const QString base = info.fileName().chopped(info.suffix().isEmpty() ? 0 : info.suffix().size() + 1);
        staging = folder + QLatin1Char('.') + base + QStringLiteral("-update.app");
        parkedEngine = folder + QLatin1Char('.') + base + QStringLiteral("-wswineWSTEMP.bundle");
        temporaryName = folder + base + QStringLiteral("ElCapitanFix.app");
    }

    QString wrapper;
    QString staging;
    QString parkedEngine;
    QString temporaryName;
};

// Where the update's copy stands apart from its place, so that a failure
// clears exactly what the update made.
struct UpdateState
{
    bool engineParked = false;
    bool underTemporaryName = false;
};

bool removeIfPresent(const QString &path)
{
    return !QRXFileManager::itemExistsAtPath(path) || NSFileManagerWrapperUpdater::forceRemoveItemAtPath(path);
}

// What the master has in place of what the wrapper had; where the master has
// none, the wrapper is left without one too.
bool replaceWithMastersIfAny(const QString &master, const QString &wrapper, const QString &relative)
{
    if (!removeIfPresent(wrapper + relative))
        return false;
    if (!QRXFileManager::itemExistsAtPath(master + relative))
        return true;
    return QRXFileManager::createDirectoryAtPath(QFileInfo(wrapper + relative).path())
           && QRXFileManager::copyItemAtPath(master + relative, wrapper + relative);
}

bool replaceWithMasters(const QString &master, const QString &wrapper, const QString &relative)
{
    return removeIfPresent(wrapper + relative) && QRXFileManager::copyItemAtPath(master + relative, wrapper + relative);
}

bool mergeInfoPlist(const QString &master, const QString &wrapper, const QString &version)
{
    auto own = PropertyList::readDictionaryFromFile(wrapper + kInfoPlist);
    const auto masters = PropertyList::readDictionaryFromFile(master + kInfoPlist);
    if (!own || !masters)
        return false;
    own.value().insert(QStringLiteral("CFBundleVersion"), QString(version).replace(QLatin1Char('-'), QLatin1Char(' ')));
    QVariantMap merged = *masters;
    for (auto it = own->cbegin(); it != own->cend(); ++it)
        merged.insert(it.key(), it.value());
    return PropertyList::writeToFile(wrapper + kInfoPlist, merged).ok();
}

bool runLauncher(NSPortManager &port, const QString &flag)
{
    return port.launcherRun().runWithArguments({flag}, false).ok();
}

// The engine leaves the copy only while its Frameworks folder is replaced,
// and the step answers only once it is back.
bool replaceFrameworks(const QString &master, const UpdatePlaces &places, UpdateState &state)
{
    const QString &staging = places.staging;
    if (!QRXFileManager::directoryExistsAtPath(staging + kEngine)
        || !QRXFileManager::directoryExistsAtPath(master + kFrameworks)
        || !QRXFileManager::moveItemAtPath(staging + kEngine, places.parkedEngine))
        return false;
    state.engineParked = true;
    if (!NSFileManagerWrapperUpdater::forceRemoveItemAtPath(staging + kFrameworks) || injectedFailure(4)
        || !QRXFileManager::copyItemAtPath(master + kFrameworks, staging + kFrameworks)
        || !QRXFileManager::moveItemAtPath(places.parkedEngine, staging + kEngine))
        return false;
    state.engineParked = false;
    return true;
}

// The launcher's boot runs in the bundle under its temporary name, and the
// bundle is back under its own before the step answers, whatever the run gave.
bool bootUnderTemporaryName(NSPortManager &port, const UpdatePlaces &places, UpdateState &state)
{
    if (!QRXFileManager::moveItemAtPath(places.staging, places.temporaryName))
        return false;
    state.underTemporaryName = true;
    const bool booted = !injectedFailure(8) && runLauncher(port, QStringLiteral("WSS-wineboot"));
    if (!QRXFileManager::moveItemAtPath(places.temporaryName, places.staging))
        return false;
    state.underTemporaryName = false;
    return booted;
}

bool runSteps(const QString &master, const UpdatePlaces &places, const QString &version,
              const WrapperUpdater::StatusBlock &status, std::unique_ptr<NSPortManager> &port, UpdateState &state)
{
    const QString &staging = places.staging;
    status(MGLocalized("Step 1 of 9: Copying most recent binaries"));
    if (!QRXFileManager::copyItemAtPath(places.wrapper, staging) || !replaceWithMasters(master, staging, kBinaries)
        || injectedFailure(1))
        return false;

    status(MGLocalized("Step 2 of 9: Updating Info.plist values"));
    if (!mergeInfoPlist(master, staging, version))
        return false;
    port = NSPortManager::managerForWrapperAtPath(staging);
    if (!port || injectedFailure(2))
        return false;

    status(MGLocalized("Step 3 of 9: Copying newest Wineskin.app"));
    if (!replaceWithMasters(master, staging, kSettingsApp) || !NSWineskinPortDataWriter::addTarvelinBannerAtPort(*port)
        || injectedFailure(3))
        return false;

    status(MGLocalized("Step 4 of 9: Updating Frameworks folder"));
    if (!replaceFrameworks(master, places, state))
        return false;

    status(MGLocalized("Step 5 of 9: Updating nib files"));
    if (!replaceWithMastersIfAny(master, staging, kNibFolder + QStringLiteral("/main.nib"))
        || !replaceWithMastersIfAny(master, staging, kNibFolder + QStringLiteral("/MainMenu.nib")) || injectedFailure(5))
        return false;

    status(MGLocalized("Step 6 of 9: Backuping important registry informations"));
    // A wrapper without a prefix yet has no overrides to carry over.
    const bool hasRegistry = port->prefix().userRegistry() != nullptr;
    const QStringList overrides = hasRegistry ? NSPortDataLoader::mainOverridesAtPort(*port, false) : QStringList();
    if (injectedFailure(6))
        return false;

    status(MGLocalized("Step 7 of 9: Reinstalling engine"));
    if (!runLauncher(*port, QStringLiteral("WSS-InstallICE")) || injectedFailure(7))
        return false;

    status(MGLocalized("Step 8 of 9: Updating wine and wineserver binaries"));
    if (!bootUnderTemporaryName(*port, places, state))
        return false;

    status(MGLocalized("Step 9 of 9: Restoring important registries"));
    return (!hasRegistry || NSWineskinPortDataWriter::saveUserOverrides(QVariantList(overrides.cbegin(), overrides.cend()), *port))
           && !injectedFailure(9);
}

// Whatever an unfinished update left: the copy under either of its names and
// the engine parked beside it. The wrapper itself was never touched.
void discardUpdate(const UpdatePlaces &places, const UpdateState &state)
{
    if (state.underTemporaryName) {
        [[maybe_unused]] const bool moved = removeIfPresent(places.temporaryName);
    }
    [[maybe_unused]] const bool staging = removeIfPresent(places.staging);
    if (state.engineParked) {
        [[maybe_unused]] const bool engine = removeIfPresent(places.parkedEngine);
    }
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

void WrapperUpdater::setFailingStepForTesting(int step)
{
    failingStep.set(step == 0 ? RegisteredHook<int()>::Function() : [step] { return step; });
}

bool WrapperUpdater::updateOldWineskinWrapperAtPath(const QString &wrapperPath, const QString &version,
                                                    const StatusBlock &withStatusBlock)
{
    const auto status = [&](const QString &text) {
        if (withStatusBlock)
            withStatusBlock(text);
    };
    const QString master = masterWrapperPathForVersion(version);
    const UpdatePlaces places(wrapperPath);
    // A link would have the copy stand for the link, and the swap replace it.
    const QFileInfo wrapper(places.wrapper);
    if (master.isEmpty() || !QRXFileManager::regularFileExistsAtPath(master + kInfoPlist)
        || !QRXFileManager::directoryExistsAtPath(master + kBinaries) || !wrapper.isDir() || wrapper.isSymLink())
        return false;
    const WrapperUpdateLock lock(places.wrapper);
    if (!lock.isHeld())
        return false;
    // Under the lock what stands at the update's own places is what an update
    // cut short left there.
    if (!removeIfPresent(places.staging) || !removeIfPresent(places.parkedEngine))
        return false;

    UpdateState state;
    std::unique_ptr<NSPortManager> port;
    bool done = runSteps(master, places, version, status, port, state);
    port.reset();
    done = done && !injectedFailure(10) && NSFileManagerWrapperUpdater::exchangeItemAtPath(places.staging, places.wrapper);
    if (!done) {
        discardUpdate(places, state);
        return false;
    }
    // The old wrapper now stands at the copy's place; the update is done even
    // when it can't be taken away.
    [[maybe_unused]] const bool removed = NSFileManagerWrapperUpdater::forceRemoveItemAtPath(places.staging);
    return true;
}
