#include "installation/StoreClientsInstallation.h"
#include "installation/InstallationLog.h"

#include "installation/ExtraFilesInstallation.h"
#include "installation/InstallationSession.h"
#include "installation/WrapperCreation.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineRegistry.h"
#include "model/NSWineskinPortData.h"
#include "model/NSWineskinPortDataWriter.h"
#include "platform/AddressSecurity.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/SystemPaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kProgramFiles = QStringLiteral("%ProgramFiles%");

// Only the prefix's own registries: the name is joined to a path in the prefix.
const QStringList kRegistryNames = {QStringLiteral("user"), QStringLiteral("system")};

QString stringOf(const QVariantMap &record, const char *key)
{
    return NSWineskinPortData::stringWithObject(record.value(QString::fromLatin1(key)));
}

// The moment the file was last made or changed: its creation, where the
// file system records one, else its modification.
QDateTime fileDate(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.lastModified();
}

}

StoreClientsInstallation::StoreClientsInstallation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString StoreClientsInstallation::installerCacheFolder()
{
    return SystemPaths::applicationSupportFolder(AppInfo::applicationName()) + QStringLiteral("/InstallerCache");
}

QString StoreClientsInstallation::neededFilePath(const QVariantMap &file, bool in64bitsFolder, NSPortManager &port)
{
    const QString needed = stringOf(file, "needed-file");
    const QString drive = NSPathUtilities::getMacPathForWindowsDrive(QLatin1Char('C'), port.path());
    if (needed.isEmpty() || drive.isEmpty())
        return {};
    const QString programFiles = port.prefix().programFilesPathFor64bitsApplication(in64bitsFolder).mid(2);
    QString path = QString(needed).replace(kProgramFiles, programFiles).replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return drive + path;
}

QString StoreClientsInstallation::installerPath(const QVariantMap &file, const QString &dependencyName, bool is64bits,
                                                NSPortManager &port)
{
    const QString inWrapper = stringOf(file, "path");
    if (!inWrapper.isEmpty()) {
        const QString windowsPath
            = QString(inWrapper).replace(kProgramFiles, port.prefix().programFilesPathFor64bitsApplication(is64bits));
        const QString macPath = ExtraFilesInstallation::macPathInsideWrapperDrive(windowsPath, port.path());
        if (!macPath.isEmpty())
            return macPath;
    }
    // The name comes from the catalogue: it must stay one file in the cache.
    const QString name = dependencyName + QStringLiteral("Setup.exe");
    if (!SystemPaths::isSingleFileName(name))
        return {};
    return installerCacheFolder() + QLatin1Char('/') + name;
}

std::optional<QStringList> StoreClientsInstallation::installDRM(const QVariantMap &dependency, NSPortManager &port,
                                                                const QString &forPortNamed,
                                                                const std::optional<QRXVideoCard> &videoCard)
{
    if (const auto hook = m_installHook.get())
        return (*hook)(dependency, port, forPortNamed, videoCard,
                       [&] { return install(dependency, port, forPortNamed, videoCard); });
    return install(dependency, port, forPortNamed, videoCard);
}

std::optional<QStringList> StoreClientsInstallation::install(const QVariantMap &dependency, NSPortManager &port,
                                                             const QString &forPortNamed,
                                                             const std::optional<QRXVideoCard> &videoCard)
{
    const QStringList winetricks = dependency.value(QStringLiteral("winetricks")).toStringList();
    if (!m_controller.winetricks().installWinetricks(winetricks, port, forPortNamed, videoCard))
        return std::nullopt;

    const QString name = stringOf(dependency, "name");
    const bool is64bits = NSWineskinPortData::boolWithObject(dependency.value(QStringLiteral("64-bits")));
    QStringList runPaths;
    for (const QVariant &file : dependency.value(QStringLiteral("files")).toList()) {
        if (const auto paths = installFile(file.toMap(), name, is64bits, port))
            runPaths += *paths;
    }

    const QVariantMap registries = dependency.value(QStringLiteral("registries")).toMap();
    for (auto registry = registries.cbegin(); registry != registries.cend(); ++registry) {
        if (!kRegistryNames.contains(registry.key())) {
            qCWarning(installationLog) << "The registry" << registry.key() << "of the dependency" << name << "was ignored: only"
                       << kRegistryNames << "are set";
            continue;
        }
        if (!saveRegistryValues(port, registry.key(), registry.value().toMap()))
            qCWarning(installationLog) << "The" << registry.key() << "registry values of the dependency" << name
                       << "couldn't all be written into" << port.path();
    }
    return runPaths;
}

bool StoreClientsInstallation::saveRegistryValues(NSPortManager &port, const QString &registryName,
                                                  const QVariantMap &sections)
{
    const std::unique_ptr<NSWineRegistry> registry = port.prefix().registryNamed(registryName);
    if (!registry || !registry->reloadContents())
        return false;
    bool all = true;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section)
        all = registry->setValues(section.value().toMap(), section.key()) && all;
    return registry->synchronize() && all;
}

std::optional<QStringList> StoreClientsInstallation::installFile(const QVariantMap &file, const QString &fromDrm,
                                                                 bool is64bits, NSPortManager &port)
{
    const QString url = stringOf(file, "url");
    if (url.isEmpty())
        return QStringList();
    const QString needed32 = neededFilePath(file, false, port);
    const QString needed64 = neededFilePath(file, true, port);
    auto installed = [&] {
        return (!needed32.isEmpty() && QRXFileManager::regularFileExistsAtPath(needed32))
               || (!needed64.isEmpty() && QRXFileManager::regularFileExistsAtPath(needed64));
    };
    const QString installer = installerPath(file, fromDrm, is64bits, port);
    if (installer.isEmpty()) {
        qCWarning(installationLog) << "The installer of the dependency" << fromDrm << "has no safe place to be stored; it was skipped";
        return QStringList();
    }
    const QString backgroundTitle = MGLocalized("Installing %1 in the background...").arg(fromDrm);
    const QString foregroundTitle = MGLocalized("Installing %1...").arg(fromDrm);
    const QString type = MGLocalized("extra file %1 installer").arg(fromDrm);
    const QString flags = stringOf(file, "flags");
    const bool runnable = NSWineskinPortData::boolWithObject(file.value(QStringLiteral("runnable")));
    const QVariant size = file.value(QStringLiteral("launched-application-size"));
    const std::optional<QVariantMap> windowSize
        = size.typeId() == QMetaType::QVariantMap ? std::optional<QVariantMap>(size.toMap()) : std::nullopt;
    const QString fileName = stringOf(file, "filename");

    // An installer is run as it came: one that anybody on the way could have
    // swapped isn't fetched at all.
    if (runnable && !installed() && !AddressSecurity::isEncryptedOrFromThisMachine(QUrl(url))) {
        m_controller.attachNextModalToWindow();
        QRXAlert::showAlertOfType(AlertTypeWarning, AddressSecurity::insecureProgramAddressMessage(url));
        return std::nullopt;
    }

    QStringList runPaths;
    if (!installed()) {
        if (m_session.cancelled())
            return std::nullopt;
        const QString folder = QFileInfo(installer).absolutePath();
        if (!QRXFileManager::directoryExistsAtPath(folder) && !QRXFileManager::createDirectoryAtPath(folder))
            qCWarning(installationLog) << "The folder" << folder << "for the installer of" << fromDrm << "couldn't be made";
        m_controller.replaceFile(installer, url, type, fileDate(installer));

        if (!flags.isEmpty() && runnable && QRXFileManager::regularFileExistsAtPath(installer)) {
            m_controller.setProgressTitle(backgroundTitle);
            m_controller.setProgressSubtitle(fromDrm.compare(QStringLiteral("Origin"), Qt::CaseInsensitive) == 0
                                                 ? MGLocalized("Please wait, then accept the EULA...")
                                                 : MGLocalized("Please wait..."));
            if (m_session.cancelled())
                return std::nullopt;
            runPaths += m_controller.installerRun()
                            .runAlwaysFrontInstaller(installer, flags, windowSize, port, QString(), false)
                            .value();
        }
        if (runnable && !installed()) {
            if (m_session.cancelled())
                return std::nullopt;
            m_controller.setProgressTitle(foregroundTitle);
            m_controller.setProgressSubtitle(
                MGLocalized("The %1 setup will appear. Accept the EULA, select language (if needed), click Install "
                            "(don't change the install path) and close the setup after install.")
                    .arg(fromDrm));
            if (QRXFileManager::regularFileExistsAtPath(installer))
                runPaths += m_controller.installerRun()
                                .runAlwaysFrontInstaller(installer, std::nullopt, windowSize, port, QString(), false)
                                .value();
            m_controller.setProgressSubtitle(QString());
            if (!installed()
                && m_controller.askYesNo(AlertTypeError,
                                         MGLocalized("Something wrong happened while installing %1. Do you want to "
                                                     "perform the installation manually by selecting an installer?")
                                             .arg(fromDrm),
                                         true)) {
                if (m_session.cancelled())
                    return std::nullopt;
                if (const auto manual
                    = m_controller.installerRun().runInstallerNamed(QString(), QString(), port, std::nullopt))
                    runPaths += *manual;
            }
        } else if (!runnable) {
            m_controller.setProgressSubtitle(QString());
        }
        if (!installed()) {
            const QString question
                = runnable ? MGLocalized("You didn't installed %1, which is needed by %2. Do you want to continue anyway?")
                           : MGLocalized("You didn't downloaded %1, which is needed by %2. Do you want to continue anyway?");
            // Either answer leaves the client out: running its installer
            // again only brings the same questions back.
            m_controller.askYesNo(AlertTypeError, question.arg(fileName, fromDrm), false);
            m_session.addStatusDetail(
                MGLocalized("\"%1\" wasn't installed (%2 is missing): the port was installed without it.")
                    .arg(fromDrm, fileName));
            return std::nullopt;
        }
    }

    // The client would otherwise start with every launch of the port.
    if (!NSWineskinPortDataWriter::removeFromRegistryAppsThatRunAutomaticallyOnWrapperStartupAtPort(port))
        qCWarning(installationLog) << "The list of programs that start with" << port.path() << "couldn't be emptied";
    return runPaths;
}
