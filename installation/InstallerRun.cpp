#include "installation/InstallerRun.h"

#include "installation/InstallationSession.h"
#include "installation/InstallerWindowKeeper.h"
#include "installation/NSInstallerWindow.h"
#include "installation/NSValidInstallerDelegate.h"
#include "installation/WrapperCreation.h"
#include "model/DesktopShortcutHarvest.h"
#include "model/NSExeSelection.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/RemovableVolumes.h"
#include "platform/SystemPaths.h"
#include "server/NSGoogleAnalytics.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kDiscSource = QStringLiteral("CD");
const QString kGogSource = QStringLiteral("GOG");
const QString kGogGalaxySetupPrefix = QStringLiteral("GOG_Galaxy_");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool isSource(const QString &source, const QString &name)
{
    return source.compare(name, Qt::CaseInsensitive) == 0;
}

}

InstallerRun::InstallerRun(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString InstallerRun::selectedInstallerMatchingWithName(const QString &name)
{
    const NSValidInstallerDelegate delegate = NSValidInstallerDelegate::allocAndInitWithName(name);
    QRXFilePanelRequest panel;
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.message = MGLocalized("Select the installer");
    panel.allowedFileTypes = {QStringLiteral("exe"), QStringLiteral("EXE"), QStringLiteral("bat"),
                              QStringLiteral("BAT"), QStringLiteral("msi"), QStringLiteral("MSI")};
    panel.shouldEnablePath = [delegate](const QString &path) { return delegate.panelShouldEnableURL(path); };
    m_controller.attachNextModalToWindow();
    // The panel runs on the main thread while this one waits for its answer.
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString InstallerRun::expectedInstallerName(const QString &name)
{
    // A description may name the installer with the folders it came from;
    // only the file name is looked for, never a path.
    const QString last = QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    return SystemPaths::isSingleFileName(last) ? last : QString();
}

QStringList InstallerRun::searchFoldersForSource(const QString &source)
{
    if (source == kDiscSource)
        return RemovableVolumes::mountedVolumes();
    return {withSlash(SystemPaths::downloadsFolder())};
}

QString InstallerRun::installerMatchingName(const QString &pattern, const QStringList &inFolders)
{
    if (pattern.isEmpty() || pattern.contains(QLatin1Char('/')))
        return {};
    // The description's name is a pattern ("*" is one): only what the file
    // panel would offer as an installer may run without the user choosing it,
    // never a shortcut, a page or a partial download that happens to match.
    const NSValidInstallerDelegate installers = NSValidInstallerDelegate::allocAndInitWithName(pattern);
    for (const QString &folder : inFolders) {
        QStringList matches = NSPathUtilities::filesCompatibleWithStructure(pattern, folder);
        // The folder's own order is no order at all.
        std::sort(matches.begin(), matches.end());
        for (const QString &match : matches) {
            if (QFileInfo(match).absolutePath() == QDir::cleanPath(folder) && QRXFileManager::regularFileExistsAtPath(match)
                && installers.panelShouldEnableURL(match))
                return match;
        }
    }
    return {};
}

QString InstallerRun::autorunInstallerOfVolumes(const QStringList &volumes)
{
    for (const QString &volume : volumes) {
        const QStringList entries = QDir(volume).entryList(QDir::Files | QDir::Hidden | QDir::System);
        QString autorun;
        if (entries.contains(QStringLiteral("AUTORUN.INF")))
            autorun = QStringLiteral("AUTORUN.INF");
        else if (entries.contains(QStringLiteral("autorun.inf")))
            autorun = QStringLiteral("autorun.inf");
        if (autorun.isEmpty())
            continue;
        const QString program = NSExeSelection::getAutorunPathFromFile(withSlash(volume) + autorun);
        if (!program.isEmpty() && QRXFileManager::regularFileExistsAtPath(program))
            return program;
    }
    return {};
}

std::optional<QStringList> InstallerRun::runInstallerNamed(const QString &name, const QString &source,
                                                           NSPortManager &port,
                                                           const std::optional<NSWineskinPortData> &portData)
{
    std::optional<NSWineskinPortData> copy = portData;
    // Its callers go on the same whether the installer ended well or not.
    return runInstaller(name, source, port, copy ? &*copy : nullptr).value();
}

Outcome<std::optional<QStringList>> InstallerRun::runInstallerNamed(const QString &name, const QString &source,
                                                                    NSPortManager &port, NSWineskinPortData &portData)
{
    if (const auto hook = m_runHook.get())
        return (*hook)(name, source, port, portData, [&] { return runInstaller(name, source, port, &portData); });
    return runInstaller(name, source, port, &portData);
}

Outcome<std::optional<QStringList>> InstallerRun::runInstaller(const QString &name, const QString &source,
                                                               NSPortManager &port, NSWineskinPortData *portData)
{
    const QString portName = portData ? m_session.portNameFor(*portData) : QString();
    QString installer;
    if (name.isEmpty()) {
        m_session.setOriginalInstallerName(QStringLiteral(""));
    } else {
        const QString expected = expectedInstallerName(name);
        m_session.setOriginalInstallerName(expected.isNull() ? QStringLiteral("") : expected);
        const QStringList folders = searchFoldersForSource(source);
        installer = installerMatchingName(expected, folders);
        if (installer.isEmpty() && source == kDiscSource)
            installer = autorunInstallerOfVolumes(folders);
    }
    if (installer.isEmpty())
        installer = askForInstaller(source, portName);
    if (installer.isEmpty())
        return std::optional<QStringList>();

    const QString fileName = QFileInfo(installer).fileName();
    m_controller.setProgressTitle(MGLocalized("Running %1...").arg(fileName));
    m_controller.setProgressSubtitle(
        source.toUpper() == kGogSource
            ? MGLocalized("The GOG game setup will appear. Press \"Exit\" after the installation is finished.")
            : MGLocalized("The game setup will appear. Accept the EULA, click Next, click Install, then close the setup "
                          "after install."));
    const Outcome<QStringList> run = runAlwaysFrontInstaller(installer, std::nullopt, std::nullopt, port, source,
                                                             portData && portData->originalInstallerAutomaticWindows());
    const QStringList &runPaths = run.value();
    Result<void> ran;
    if (!run.ok())
        ran = Failure(MGLocalized("The installer \"%1\" couldn't start or ended with an error.").arg(fileName));

    if (portData && portData->mainExeHasInvalidPath()) {
        m_controller.attachNextModalToWindow();
        const QString picked = DesktopShortcutHarvest::chooseNewMainExePathFromList(runPaths);
        if (!picked.isEmpty())
            portData->setMainExePath(picked);
    }
    return {runPaths, ran};
}

QString InstallerRun::askForInstaller(const QString &source, const QString &mainExeName)
{
    const QString expected = m_session.originalInstallerName();
    while (!m_session.cancelled()) {
        // Any installer can be picked; the name is checked after the choice.
        QString file = selectedInstallerMatchingWithName(QString());
        bool acceptedAgainstName = false;
        if (!file.isEmpty() && !expected.isEmpty()) {
            while (!file.isEmpty()
                   && !NSPathUtilities::isPathCompatibleWithStruct(QFileInfo(file).fileName().toLower(), expected)) {
                if (m_controller.askYesNo(
                        AlertTypeWarning,
                        MGLocalized("The selected installer does NOT matches with the expected installer name. If "
                                    "that's the installer of the wrong app, or an installer of an older version of the "
                                    "app, the port may not work properly. Do you still want to proceed with the "
                                    "installation using that installer?"),
                        false)) {
                    acceptedAgainstName = true;
                    break;
                }
                file = selectedInstallerMatchingWithName(QString());
            }
        }
        if (!file.isEmpty() && isSource(source, kGogSource)
            && QFileInfo(file).fileName().startsWith(kGogGalaxySetupPrefix)) {
            m_controller.attachNextModalToWindow();
            QRXAlert::showAlertOfType(
                AlertTypeError,
                MGLocalized("That is the setup of the GOG Galaxy store client, not the game's installer. Download the "
                            "offline backup game installer files into your Downloads folder instead: you find them in "
                            "your game library on the GOG website, below the blue download button."));
            continue;
        }
        if (!file.isEmpty()) {
            if (acceptedAgainstName)
                m_analytics.sendErrorDuringAction(
                    QStringLiteral("\"%1\" for \"%2\"").arg(QFileInfo(file).fileName(), mainExeName),
                    QStringLiteral("Wrapper creation -> Other installer"));
            return file;
        }
        m_analytics.sendErrorDuringAction(mainExeName, QStringLiteral("Wrapper creation -> No installer"));
        if (m_controller.askYesNo(
                AlertTypeWarning,
                MGLocalized("That port requires an installer in order to work. If you don't provide an installer, "
                            "that port probably won't work. If you don't have an installer yet, check the port "
                            "sources list. Are you sure that you want to continue without selecting the installer?"),
                false))
            return {};
    }
    return {};
}

Outcome<QStringList> InstallerRun::runAlwaysFrontInstaller(const QString &installerPath, const std::optional<QString> &flags,
                                                           const std::optional<QVariantMap> &closingApplicationWindowsWithSize,
                                                           NSPortManager &port, const QString &fromSource,
                                                           bool forcingAutomaticWindows)
{
    InstallerWindowKeeper keeper;
    keeper.start(InstallerWindowKeeper::userInfo(port.path(), closingApplicationWindowsWithSize, fromSource));
    // The flags reach the installer only through the port's own batch line,
    // which refuses what would make cmd run anything else.
    Outcome<QStringList> runPaths = port.launcherRun().runEXEInstaller(installerPath, flags, forcingAutomaticWindows);
    keeper.stop();
    DispatchQueue::runThreadSafeBlock([this] {
        if (NSInstallerWindow *window = m_controller.installerWizard()) {
            window->raise();
            window->activateWindow();
        }
    });
    return runPaths;
}
