#include "shell/NeededFolders.h"

#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

// The games folder's name in each language the file manager shows it in.
const QList<QPair<QString, QString>> kGamesFolderNames = {
    {QStringLiteral("en"), QStringLiteral("Games")},  {QStringLiteral("es"), QStringLiteral("Juegos")},
    {QStringLiteral("de"), QStringLiteral("Spiele")}, {QStringLiteral("du"), QStringLiteral("Games")},
    {QStringLiteral("fr"), QStringLiteral("Jeux")},   {QStringLiteral("it"), QStringLiteral("Giochi")},
    {QStringLiteral("pt"), QStringLiteral("Jogos")},  {QStringLiteral("ru"), QStringLiteral("Игры")},
};

} // namespace

QStringList NeededFolders::neededFolders()
{
    const QString wineskin = SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"));
    const QString support = SystemPaths::applicationSupportFolder(AppInfo::applicationName());
    // The library's default folder: a fresh home has none, and a new port's
    // default place would then be the Desktop, outside every library folder,
    // where the library can't remove it from the disk.
    return {SystemPaths::applicationsFolder(),
            wineskin + QStringLiteral("/Engines"),
            wineskin + QStringLiteral("/Wrapper"),
            wineskin + QStringLiteral("/EngineBase"),
            SystemPaths::winetricksCacheFolder(),
            support,
            support + QStringLiteral("/IconCache"),
            support + QStringLiteral("/InstallerCache"),
            support + QStringLiteral("/Themes"),
            support + QStringLiteral("/Joysticks")};
}

void NeededFolders::verifyNeededFolders()
{
    for (const QString &folder : neededFolders()) {
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
    }
}

void NeededFolders::verifyGamesFolder()
{
    const bool exists = QFileInfo(SystemPaths::gamesFolder()).isDir();
    if (exists)
        createOrFixGamesFolder();
    if (UserDefaults::boolForKey(offeredGamesFolderKey, false))
        return;
    if (!exists) {
        const bool create = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
                                alert.setMessageText(MGLocalized("Games folder"));
                                alert.setInformativeText(SystemTexts::gamesFolderQuestion());
                                alert.addButtonWithTitle(MGLocalized("Yes"));
                                alert.addButtonWithTitle(MGLocalized("No"));
                            })
            == ModalResponseFirstButton;
        if (create)
            createOrFixGamesFolder();
    }
    UserDefaults::setObject(1, offeredGamesFolderKey);
    UserDefaults::synchronize();
}

void NeededFolders::createOrFixGamesFolder()
{
    const QString folder = SystemPaths::gamesFolder();
    if (!QFileInfo(folder).isDir()) {
        // On a fresh home the folder that holds it isn't there either.
        QDir().mkpath(folder);
        if (SystemPaths::foldersHaveLocalizedNamesAndIcons()) {
            // A private folder: a fixed name in the shared temporary folder
            // could be planted by someone else.
            QTemporaryDir unpacked(SystemPaths::temporaryFolder() + QStringLiteral("/games-XXXXXX"));
            if (unpacked.isValid()) {
                QRXTask::run({AppInfo::resourcesFolder() + QStringLiteral("/7za"), QStringLiteral("x"),
                              AppInfo::resourcesFolder() + QStringLiteral("/games.7z"),
                              QStringLiteral("-o") + unpacked.path(), QStringLiteral("-y")});
                QRXFileManager::setCustomIconForPath(QImage(unpacked.path() + QStringLiteral("/games.icns")), folder);
            }
        }
    }
    if (!SystemPaths::foldersHaveLocalizedNamesAndIcons())
        return;
    const QString localized = folder + QStringLiteral("/.localized");
    if (!QFileInfo(localized).isDir())
        QDir().mkdir(localized);
    if (!QFileInfo(localized).isWritable())
        return;
    for (const auto &[language, name] : kGamesFolderNames) {
        const QString line = QStringLiteral("\"%1\"=\"%2\";").arg(QStringLiteral("Games"), name);
        // UTF-16 with its byte-order mark, as the file manager reads strings files.
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
        // Not reported: the next launch writes them again.
        static_cast<void>(AtomicFile::writeData(localized + QLatin1Char('/') + language + QStringLiteral(".strings"), bytes));
    }
}
