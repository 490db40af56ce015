#include "platform/launcher/WineskinLauncher.h"

#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXTask.h"
#include "platform/WineLocator.h"
#include "platform/WinetricksVerbs.h"
#include "platform/launcher/BatchLine.h"
#include "platform/launcher/PrefixTemplate.h"
#include "platform/launcher/WineServerFolders.h"
#include "platform/launcher/WrapperDrives.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

const QString kPlaceholderProgram = QStringLiteral("C:/nothing.exe");
// Wine's usual error and fixme messages, and which libraries each program
// loaded from where: what a port's log is read for.
const QString kDebugChannels = QStringLiteral("err+all,fixme+all,+loaddll");

bool plistFlag(const QVariantMap &plist, const QString &key)
{
    const QVariant value = plist.value(key);
    if (!value.isValid())
        return false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("yes") || text == QLatin1String("true");
    }
    return value.toInt() != 0 || value.toBool();
}

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// For the log only; the arguments always go to Wine as a list.
QString shown(const QStringList &arguments)
{
    QStringList parts;
    for (const QString &argument : arguments)
        parts << (argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
    return parts.join(QLatin1Char(' '));
}

void printError(const QString &message)
{
    const QByteArray bytes = (QStringLiteral("WineskinLauncher: ") + message + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// A desktop name reaches explorer inside "/desktop=name,size", which it splits
// at commas.
QString desktopName(const QString &wrapper)
{
    QString name = QFileInfo(wrapper).completeBaseName();
    static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_-]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("Wineskin") : name;
}

}

WineskinLauncher::WineskinLauncher(const QString &wrapperPath)
    : m_wrapper(QDir::cleanPath(wrapperPath))
{
}

QString WineskinLauncher::wrapperPathForExecutable(const QString &executablePath)
{
    // <wrapper>/Contents/MacOS/WineskinLauncher
    return QDir::cleanPath(QFileInfo(executablePath).absolutePath() + QStringLiteral("/../.."));
}

QString WineskinLauncher::prefixFolder() const
{
    for (const QString &relative : {QStringLiteral("/Contents/SharedSupport/CrossOverGames/support/default"),
                                    QStringLiteral("/Contents/Resources")}) {
        if (QFileInfo(m_wrapper + relative).isDir())
            return m_wrapper + relative;
    }
    return {};
}

QString WineskinLauncher::logsFolder() const
{
    return m_wrapper + QStringLiteral("/Contents/Resources/Logs");
}

QString WineskinLauncher::winetricksScript() const
{
    for (const QString &relative : {QStringLiteral("/Contents/Resources/winetricks"),
                                    QStringLiteral("/Wineskin.app/Contents/Resources/winetricks")}) {
        if (QFileInfo(m_wrapper + relative).isFile())
            return m_wrapper + relative;
    }
    return {};
}

QString WineskinLauncher::driveCFolder() const
{
    const QString folder = WrapperDrives(m_prefix).hostFolderForDrive(QLatin1Char('c'));
    return folder.isEmpty() ? m_prefix : folder;
}

Result<WineskinLauncher::Request> WineskinLauncher::parse(const QStringList &arguments) const
{
    Request request;
    if (arguments.isEmpty())
        return request;

    const QString first = arguments.first();
    request.flag = first;
    const QStringList rest = arguments.mid(1);
    const auto alone = [&](Mode mode, const QStringList &tool = {}) -> Result<Request> {
        if (!rest.isEmpty())
            return Failure(MGLocalized("\"%1\" takes no further arguments.").arg(first));
        request.mode = mode;
        request.toolCommand = tool;
        return request;
    };

    if (first == QLatin1String("debug"))
        return alone(Mode::Debug);
    if (first == QLatin1String("WSS-wineprefixcreate"))
        return alone(Mode::CreatePrefix);
    if (first == QLatin1String("WSS-InstallICE"))
        return alone(Mode::InstallEngine);
    if (first == QLatin1String("WSS-wineboot"))
        return alone(Mode::Wineboot);
    if (first == QLatin1String("WSS-taskmgr"))
        return alone(Mode::Tool, {QStringLiteral("taskmgr")});
    // The prompt needs a console window of its own; started from a task it
    // would read an empty input and end at once.
    if (first == QLatin1String("WSS-cmd"))
        return alone(Mode::Tool, {QStringLiteral("wineconsole"), QStringLiteral("cmd")});
    if (first == QLatin1String("WSS-regedit"))
        return alone(Mode::Tool, {QStringLiteral("regedit")});
    if (first == QLatin1String("WSS-winecfg"))
        return alone(Mode::Tool, {QStringLiteral("winecfg")});
    if (first == QLatin1String("WSS-winetricks")) {
        if (rest.isEmpty())
            return Failure(MGLocalized("\"WSS-winetricks\" needs at least one verb."));
        request.mode = Mode::Winetricks;
        request.arguments = rest;
        return request;
    }
    if (first == QLatin1String("WSS-installer")) {
        if (rest.size() != 1)
            return Failure(MGLocalized("\"WSS-installer\" needs the path of one installer."));
        request.mode = Mode::Installer;
        request.path = QFileInfo(rest.first()).absoluteFilePath();
        return request;
    }
    if (first.startsWith(QLatin1String("WSS-")))
        return Failure(MGLocalized("Unknown flag \"%1\".").arg(first));
    request.mode = Mode::Program;
    request.path = QFileInfo(first).absoluteFilePath();
    request.arguments = rest;
    return request;
}

int WineskinLauncher::fail(const QString &message)
{
    printError(message);
    if (!m_log.isOpen() && QFileInfo(m_wrapper + QStringLiteral("/Contents/Resources")).isDir()) {
        const QString name = m_winetricksMode ? QStringLiteral("/Winetricks.log") : QStringLiteral("/LastRunWine.log");
        m_log.open(logsFolder() + name, m_winetricksMode ? LauncherLog::Append : LauncherLog::Replace);
    }
    m_log.note(MGLocalized("Error: %1").arg(message));
    return 1;
}

int WineskinLauncher::run(const QStringList &arguments)
{
    const Result<Request> request = parse(arguments);
    m_winetricksMode = !arguments.isEmpty() && arguments.first() == QLatin1String("WSS-winetricks");
    if (!request)
        return fail(request.message());

    const QString plistPath = m_wrapper + QStringLiteral("/Contents/Info.plist");
    if (!QFileInfo(plistPath).isFile())
        return fail(MGLocalized("The wrapper at \"%1\" has no Info.plist.").arg(m_wrapper));
    const Result<QVariantMap> plist = PropertyList::readDictionaryFromFile(plistPath);
    if (!plist)
        return fail(MGLocalized("The wrapper's Info.plist can't be read: %1").arg(plist.message()));
    m_plist = *plist;

    if (request->mode == Mode::CreatePrefix) {
        m_prefix = m_wrapper + QStringLiteral("/Contents/Resources");
        if (!QDir().mkpath(m_prefix))
            return fail(MGLocalized("The folder \"%1\" can't be made.").arg(m_prefix));
    } else {
        m_prefix = prefixFolder();
        if (m_prefix.isEmpty() || !QFileInfo(m_prefix + QStringLiteral("/system.reg")).isFile())
            return fail(MGLocalized("The wrapper at \"%1\" has no Wine prefix yet.").arg(m_wrapper));
    }

    m_engine = WrapperEngine::find(m_wrapper);
    if (!m_engine.isValid())
        return fail(MGLocalized("No Wine was found: the wrapper's engine can't run here and this system has no Wine."));
    m_engine.writeVersionFileWhereNeeded(m_wrapper);
    m_debug = request->mode == Mode::Debug || plistFlag(m_plist, kDebugMode);

    switch (request->mode) {
    case Mode::MainProgram:
    case Mode::Debug:
    case Mode::Program:
    case Mode::Installer: return runProgram(*request);
    case Mode::CreatePrefix: return createPrefix();
    case Mode::InstallEngine: return installEngine();
    case Mode::Wineboot: return bootPrefix();
    case Mode::Tool: return runTool(*request);
    case Mode::Winetricks: return runWinetricks(*request);
    }
    return 1;
}

QProcessEnvironment WineskinLauncher::runEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("WINEPREFIX"), m_prefix);
    environment.insert(QStringLiteral("WINEDEBUG"), m_debug ? kDebugChannels : QStringLiteral("-all"));
    // Every run of a port, from the prefix's first boot to the installer, the
    // program and winetricks, keeps its Start Menu inside the prefix.
    WineLocator::keepMenusOutOfTheDesktop(environment);
    m_engine.addToEnvironment(environment);
    return environment;
}

// A prefix being made or brought to a new engine would otherwise offer to
// download Mono and Gecko and wait for an answer. Programs run without the
// override: it would keep .NET programs and embedded browsers from working.
QProcessEnvironment WineskinLauncher::bootEnvironment() const
{
    QProcessEnvironment environment = WineLocator::environmentForPrefix(m_prefix, runEnvironment());
    environment.insert(QStringLiteral("WINEDEBUG"), m_debug ? kDebugChannels : QStringLiteral("-all"));
    return environment;
}

void WineskinLauncher::openRunLog(const QString &what)
{
    if (!m_log.open(logsFolder() + QStringLiteral("/LastRunWine.log"), LauncherLog::Replace))
        printError(MGLocalized("The log \"%1\" can't be written.").arg(logsFolder() + QStringLiteral("/LastRunWine.log")));
    m_log.note(QStringLiteral("WineskinLauncher: %1").arg(what));
    m_log.note(QStringLiteral("Date: %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    m_log.note(QStringLiteral("Wrapper: %1").arg(m_wrapper));
    m_log.note(QStringLiteral("Engine: %1 (%2)").arg(m_engine.wine(), m_engine.versionAnswer()));
    m_log.note(QStringLiteral("WINEDEBUG=%1").arg(m_debug ? kDebugChannels : QStringLiteral("-all")));
}

Result<WineskinLauncher::WineCommand> WineskinLauncher::mainProgramCommand() const
{
    QString value = m_plist.value(kProgramNameAndPath).toString().trimmed();
    value.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The value is a path on drive C written from the drive's root; a value
    // that names its drive is taken as it stands.
    static const QRegularExpression withDrive(QStringLiteral("^[A-Za-z]:"));
    QString windowsPath = withDrive.match(value).hasMatch() ? value : QStringLiteral("C:/") + value;
    while (windowsPath.contains(QStringLiteral("//")))
        windowsPath.replace(QStringLiteral("//"), QStringLiteral("/"));
    if (value.isEmpty() || windowsPath.compare(kPlaceholderProgram, Qt::CaseInsensitive) == 0)
        return Failure(MGLocalized("The wrapper has no main program set."));
    const QString hostPath = WrapperDrives(m_prefix).hostPathForWindowsPath(windowsPath);
    if (hostPath.isEmpty() || !QFileInfo(hostPath).isFile())
        return Failure(MGLocalized("The main program \"%1\" doesn't exist.").arg(windowsPath));
    const QStringList flags = QProcess::splitCommand(m_plist.value(kProgramFlags).toString());
    return commandForHostFile(hostPath, flags);
}

// What runs a file inside the prefix. Wine is given the program as the
// Windows path the programs inside see, and the program's folder is the
// working folder, as a shortcut would start it. A batch file of the single line
// start "" "<program>" <flags> (how this system hands over a program with
// flags) runs that program directly: cmd's start would run it in the batch
// file's folder, and cmd reads a batch file in a code page that can't hold
// every folder name.
Result<WineskinLauncher::WineCommand> WineskinLauncher::commandForHostFile(const QString &hostPath,
                                                                           const QStringList &flags,
                                                                           bool followStartLine) const
{
    const WrapperDrives drives(m_prefix);
    const QString windowsPath = drives.windowsPathForHostPath(hostPath);
    const QString folder = QFileInfo(hostPath).absolutePath();
    const QString suffix = lowerSuffix(hostPath);

    if (suffix == QLatin1String("bat") || suffix == QLatin1String("cmd")) {
        QFile file(hostPath);
        if (!file.open(QIODevice::ReadOnly))
            return Failure(MGLocalized("The batch file \"%1\" can't be read.").arg(hostPath));
        const auto started = followStartLine ? BatchLine::programAndFlagsOfStartLine(BatchLine::textOfFile(file.readAll()))
                                             : std::nullopt;
        if (started) {
            const QString target = drives.hostPathForWindowsPath(started->first);
            if (target.isEmpty() || !QFileInfo(target).isFile())
                return Failure(MGLocalized("The program \"%1\" that \"%2\" starts doesn't exist.").arg(started->first, hostPath));
            return commandForHostFile(target, QProcess::splitCommand(started->second) + flags, false);
        }
        return WineCommand{QStringList{QStringLiteral("cmd"), QStringLiteral("/c"), windowsPath} + flags, folder};
    }
    if (suffix == QLatin1String("msi"))
        return WineCommand{QStringList{QStringLiteral("msiexec"), QStringLiteral("/i"), windowsPath} + flags, folder};
    if (suffix == QLatin1String("exe") || suffix == QLatin1String("com"))
        return WineCommand{QStringList{windowsPath} + flags, folder};
    // Documents and shortcuts open with what the prefix associates with them.
    return WineCommand{QStringList{QStringLiteral("start"), windowsPath} + flags, folder};
}

bool WineskinLauncher::isWindowedMode() const
{
    return m_plist.contains(kOriginalResolution) && !plistFlag(m_plist, kUseRandR) && !plistFlag(m_plist, kFullscreen);
}

bool WineskinLauncher::isFullResolutionMode() const
{
    return m_plist.contains(kOriginalResolution) && !plistFlag(m_plist, kUseRandR) && plistFlag(m_plist, kFullscreen);
}

// A wrapper set to a fixed virtual desktop runs its programs in one, unless
// an installer is to get normal windows, or the screen mode is automatic. A
// windowed port runs them in a desktop too, a window of its own that a
// program's full screen stays inside: of the size of the port's own setting,
// when that names one.
QString WineskinLauncher::virtualDesktopSize(const Request &request) const
{
    if (request.mode == Mode::Installer && plistFlag(m_plist, kForceNormalWindows))
        return {};
    if (plistFlag(m_plist, kUseRandR))
        return {};
    static const QRegularExpression fixed(QStringLiteral("^([1-9][0-9]*x[1-9][0-9]*)x[0-9]+sleep[0-9]+$"));
    const QRegularExpressionMatch match = fixed.match(m_plist.value(kResolution).toString().trimmed());
    if (match.hasMatch())
        return match.captured(1);
    if (!isWindowedMode())
        return {};
    // The long form: the automatic and full-screen digits come first.
    static const QRegularExpression kept(QStringLiteral("^[01][01]([1-9][0-9]*x[1-9][0-9]*)x[0-9]+sleep[0-9]+$"));
    const QRegularExpressionMatch original = kept.match(m_plist.value(kOriginalResolution).toString().trimmed());
    return original.hasMatch() ? original.captured(1) : kWindowedDesktopSize;
}

int WineskinLauncher::runProgram(const Request &request)
{
    const Result<WineCommand> command = [&]() -> Result<WineCommand> {
        if (request.mode == Mode::MainProgram || request.mode == Mode::Debug)
            return mainProgramCommand();
        if (!QFileInfo(request.path).isFile())
            return Failure(MGLocalized("The program \"%1\" doesn't exist.").arg(request.path));
        return commandForHostFile(request.path, request.arguments);
    }();
    if (!command)
        return fail(command.message());

    openRunLog(request.flag.isEmpty() ? QStringLiteral("main program") : request.flag);
    m_log.setEcho(true);
    QStringList arguments = command->arguments;
    const QString desktop = virtualDesktopSize(request);
    if (desktop.isEmpty()) {
        m_log.note(isFullResolutionMode()
                       ? QStringLiteral("Windows: normal (full resolution)")
                       : QStringLiteral("Windows: normal"));
    } else {
        // Explorer ends with the desktop; the program's own status is lost.
        m_log.note(isWindowedMode()
                       ? QStringLiteral("Windows: windowed, virtual desktop %1").arg(desktop)
                       : QStringLiteral("Windows: virtual desktop %1").arg(desktop));
        arguments = QStringList{QStringLiteral("explorer"),
                                QStringLiteral("/desktop=%1,%2").arg(desktopName(m_wrapper), desktop)}
                    + arguments;
    }
    return runWine(arguments, command->folder, runEnvironment());
}

int WineskinLauncher::createPrefix()
{
    openRunLog(QStringLiteral("WSS-wineprefixcreate"));
    // Making a prefix needs no window: without a display Wine's "configuration
    // is being updated" window never comes up over the installer's wizard.
    QProcessEnvironment environment = bootEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    // The engine's first boot is made once and copied; where no template can
    // be kept or copied, the prefix gets a boot of its own as before.
    int status = 0;
    const PrefixTemplate prefixTemplate(m_engine, environment);
    const PrefixTemplate::Result fromTemplate = prefixTemplate.copyInto(
        m_prefix, [this](const QString &prefix, const QProcessEnvironment &bootEnvironment) {
            m_log.note(QStringLiteral("Making the prefix template in %1").arg(prefix));
            return bootNewPrefix(prefix, bootEnvironment) == 0;
        });
    switch (fromTemplate.outcome) {
    case PrefixTemplate::Outcome::Copied:
        m_log.note(QStringLiteral("Prefix copied from the template %1").arg(prefixTemplate.folder()));
        break;
    case PrefixTemplate::Outcome::BootFailed:
        m_log.note(fromTemplate.details);
        status = 1;
        break;
    case PrefixTemplate::Outcome::Unavailable:
        m_log.note(QStringLiteral("No prefix template: %1").arg(fromTemplate.details));
        status = bootNewPrefix(m_prefix, environment);
        break;
    }

    // The registry defaults that the wrapper's settings keep for new prefixes.
    const QString defaults = m_wrapper + QStringLiteral("/Wineskin.app/Contents/Resources/remakedefaults.reg");
    if (status == 0 && QFileInfo(defaults).isFile()) {
        const QString windowsPath = WrapperDrives(m_prefix).windowsPathForHostPath(defaults);
        status = runWine({QStringLiteral("regedit"), QStringLiteral("/S"), windowsPath}, m_prefix, environment);
    }

    const bool made = QFileInfo(m_prefix + QStringLiteral("/system.reg")).isFile()
                      && QFileInfo(m_prefix + QStringLiteral("/drive_c/windows/system32")).isDir();
    if (!made)
        return fail(MGLocalized("Wine couldn't create the prefix \"%1\".").arg(m_prefix));
    m_log.note(QStringLiteral("Prefix ready: %1").arg(m_prefix));
    return status;
}

int WineskinLauncher::bootNewPrefix(const QString &prefix, const QProcessEnvironment &environment)
{
    m_log.note(QStringLiteral("Run: wine wineboot --init"));
    m_log.note(QStringLiteral("Folder: %1").arg(prefix));
    const int status = runStreaming({m_engine.wine(), QStringLiteral("wineboot"), QStringLiteral("--init")}, prefix,
                                    environment);
    waitForWineserver(environment);
    m_log.note(QStringLiteral("Ended with status %1").arg(status));
    return status;
}

// The engine in place may be new to the prefix: its programs are made
// runnable, and Wine brings the prefix's own files up to that engine.
int WineskinLauncher::installEngine()
{
    openRunLog(QStringLiteral("WSS-InstallICE"));
    if (!m_engine.binFolder().isEmpty()) {
        // A link is left as it is: what it points to keeps its own mode.
        const QFileInfoList programs = QDir(m_engine.binFolder()).entryInfoList(QDir::Files);
        for (const QFileInfo &program : programs) {
            QRXFileManager::setPermissionsOfItemAtPath(program.filePath(), program.permissions() | QFileDevice::ExeOwner
                                                                               | QFileDevice::ExeGroup
                                                                               | QFileDevice::ExeOther);
        }
    }
    return runWine({QStringLiteral("wineboot"), QStringLiteral("--update")}, m_prefix, bootEnvironment());
}

int WineskinLauncher::bootPrefix()
{
    openRunLog(QStringLiteral("WSS-wineboot"));
    return runWine({QStringLiteral("wineboot")}, m_prefix, bootEnvironment());
}

int WineskinLauncher::runTool(const Request &request)
{
    openRunLog(request.flag);
    m_log.setEcho(true);
    return runWine(request.toolCommand, driveCFolder(), runEnvironment());
}

int WineskinLauncher::runWinetricks(const Request &request)
{
    const QString logPath = logsFolder() + QStringLiteral("/Winetricks.log");
    // Earlier runs stay in the log; callers that want it fresh delete it.
    if (!m_log.open(logPath, LauncherLog::Append))
        printError(MGLocalized("The log \"%1\" can't be written.").arg(logPath));
    m_log.note(QStringLiteral("WineskinLauncher: winetricks %1 (%2)")
                   .arg(request.arguments.join(QLatin1Char(' ')), QDateTime::currentDateTime().toString(Qt::ISODate)));

    const QString script = winetricksScript();
    if (script.isEmpty())
        return fail(MGLocalized("This wrapper has no winetricks script, so \"%1\" can't be installed.")
                        .arg(request.arguments.join(QLatin1Char(' '))));

    QFile scriptFile(script);
    const QByteArray text = scriptFile.open(QIODevice::ReadOnly) ? scriptFile.readAll() : QByteArray();
    // Only its verbs: "prefix=NAME annihilate" would delete another prefix of
    // the user's without a question under "-q", "shell" or "folder" reach
    // outside Wine, and an option changes how the script runs.
    const QStringList undeclared = WinetricksVerbs::undeclaredWords(QString::fromUtf8(text), request.arguments);
    if (!undeclared.isEmpty())
        return fail(MGLocalized("These words aren't verbs of the wrapper's winetricks script, so nothing was run: %1")
                        .arg(undeclared.join(QStringLiteral(", "))));

    m_log.setEcho(true);
    // Unattended unless the wrapper's copy has its unattended switch turned
    // off (the installation does so for verbs that need their dialogs). The
    // switch itself only acts under "--no-isolate", so "-q" carries it.
    const bool attended = text.contains("WINETRICKS_OPT_SHAREDPREFIX=1 ;;");
    const QStringList command = (QFileInfo(script).isExecutable() ? QStringList{script}
                                                                  : QStringList{QStringLiteral("/bin/sh"), script})
                                + (attended ? QStringList() : QStringList{QStringLiteral("-q")}) + request.arguments;
    const QProcessEnvironment environment = runEnvironment();
    m_graphics.forceX11(m_prefix + QStringLiteral("/user.reg"));
    const int status = runStreaming(command, m_prefix, environment);
    waitForWineserver(environment);
    restoreGraphicsDriver();
    m_log.note(QStringLiteral("winetricks ended with status %1").arg(status));
    return status;
}

void WineskinLauncher::restoreGraphicsDriver()
{
    if (!m_graphics.restore())
        m_log.note(QStringLiteral("The wrapper's own graphics driver setting couldn't be put back in user.reg"));
}

int WineskinLauncher::runWine(const QStringList &arguments, const QString &folder,
                              const QProcessEnvironment &environment)
{
    m_graphics.forceX11(m_prefix + QStringLiteral("/user.reg"));
    m_log.note(QStringLiteral("Run: wine %1").arg(shown(arguments)));
    m_log.note(QStringLiteral("Folder: %1").arg(folder));
    const int status = runStreaming(QStringList{m_engine.wine()} + arguments, folder, environment);
    // The programs it started may run on, and the registry is saved only when
    // the prefix's wineserver ends.
    waitForWineserver(environment);
    restoreGraphicsDriver();
    m_log.note(QStringLiteral("Ended with status %1").arg(status));
    return status;
}

int WineskinLauncher::runStreaming(const QStringList &command, const QString &folder,
                                   const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        m_log.note(MGLocalized("Error: \"%1\" can't be started: %2").arg(command.first(), process.errorString()));
        printError(MGLocalized("\"%1\" can't be started: %2").arg(command.first(), process.errorString()));
        return 1;
    }
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(200);
        m_log.output(process.readAll());
    }
    m_log.output(process.readAll());
    if (process.exitStatus() == QProcess::CrashExit) {
        m_log.note(MGLocalized("Error: \"%1\" ended abnormally.").arg(command.first()));
        return 1;
    }
    return process.exitCode();
}

void WineskinLauncher::waitForWineserver(const QProcessEnvironment &environment)
{
    if (m_engine.wineserver().isEmpty())
        return;
    QRXTask::run({m_engine.wineserver(), QStringLiteral("-w")}, {}, environment);
    if (const Result<void> removed = WineServerFolders::removeEndedServerFoldersOfPrefix(
            environment.value(QStringLiteral("WINEPREFIX")), environment.value(QStringLiteral("TMPDIR")));
        !removed)
        m_log.note(removed.message());
}
