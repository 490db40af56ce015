#pragma once

#include "platform/launcher/GraphicsDriverSetting.h"
#include "platform/launcher/LauncherLog.h"
#include "platform/launcher/WrapperEngine.h"
#include "platform/Result.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The program every wrapper carries as Contents/MacOS/WineskinLauncher. It
// runs the wrapper's programs and Wine's own tools in the wrapper's prefix,
// waits until everything it started inside the prefix has ended, and exits
// with the status of the program it ran.
//
//   (no argument)                   the main program of Info.plist
//   debug                           the same with Wine's log in LastRunWine.log
//   <host path> [argument...]       that program or batch file
//   WSS-installer <host path>       the same; "force Installer to normal
//                                   windows" keeps it out of a virtual desktop
//   WSS-winetricks <verb>...        the wrapper's winetricks; Winetricks.log;
//                                   only verbs its script declares
//   WSS-wineprefixcreate            a new prefix in Contents/Resources: a copy
//                                   of the engine's prefix template (made by
//                                   Wine's first boot when there is none)
//   WSS-InstallICE                  brings the prefix to the engine in place
//   WSS-wineboot                    Wine's prefix boot
//   WSS-taskmgr, WSS-cmd, WSS-regedit, WSS-winecfg   Wine's tools
class WineskinLauncher
{
public:
    explicit WineskinLauncher(const QString &wrapperPath);

    // The launcher lives at <wrapper>/Contents/MacOS/WineskinLauncher.
    static QString wrapperPathForExecutable(const QString &executablePath);

    // Runs what the arguments (without the program's own name) ask for and
    // returns the exit status for the launcher.
    int run(const QStringList &arguments);

    static inline const QString kProgramNameAndPath = QStringLiteral("Program Name and Path");
    static inline const QString kProgramFlags = QStringLiteral("Program Flags");
    static inline const QString kDebugMode = QStringLiteral("Debug Mode");
    static inline const QString kForceNormalWindows = QStringLiteral("force Installer to normal windows");
    static inline const QString kResolution = QStringLiteral("Resolution");
    static inline const QString kUseRandR = QStringLiteral("Use RandR");
    static inline const QString kFullscreen = QStringLiteral("Fullscreen");
    // Kept while a full-resolution or windowed mode stands in for the port's own setting.
    static inline const QString kOriginalResolution = QStringLiteral("OriginalResolution");
    // The desktop of a windowed port whose own setting names no size: Wine's
    // own size for a desktop given none.
    static inline const QString kWindowedDesktopSize = QStringLiteral("800x600");

private:
    enum class Mode { MainProgram, Debug, Program, Installer, Winetricks, InstallEngine, Wineboot, CreatePrefix, Tool };

    struct Request
    {
        Mode mode = Mode::MainProgram;
        QString path;            // Program, Installer: the host path given
        QStringList arguments;   // Program: further arguments; Winetricks: the verbs
        QStringList toolCommand; // Tool: the Wine command
        QString flag;            // the flag as given, for the log
    };

    // A Wine command with the folder it runs in.
    struct WineCommand
    {
        QStringList arguments;
        QString folder;
    };

    Result<Request> parse(const QStringList &arguments) const;
    int fail(const QString &message);

    int runProgram(const Request &request);
    int createPrefix();
    // Wine's first boot of a new prefix, in `environment` (whose WINEPREFIX
    // names it), then the wait for its wineserver.
    int bootNewPrefix(const QString &prefix, const QProcessEnvironment &environment);
    int installEngine();
    int bootPrefix();
    int runTool(const Request &request);
    int runWinetricks(const Request &request);

    Result<WineCommand> mainProgramCommand() const;
    Result<WineCommand> commandForHostFile(const QString &hostPath, const QStringList &flags,
                                           bool followStartLine = true) const;
    QString virtualDesktopSize(const Request &request) const;
    // The window modes of the properties window: a stand-in setting is kept
    // with full screen off (windowed) or on (full resolution).
    bool isWindowedMode() const;
    bool isFullResolutionMode() const;

    QProcessEnvironment runEnvironment() const;
    QProcessEnvironment bootEnvironment() const;
    void openRunLog(const QString &what);
    // Runs Wine with the arguments, then waits for the prefix's wineserver to end.
    int runWine(const QStringList &arguments, const QString &folder, const QProcessEnvironment &environment);
    // Puts the wrapper's driver setting back; a failure is noted in the log.
    void restoreGraphicsDriver();
    int runStreaming(const QStringList &command, const QString &folder, const QProcessEnvironment &environment);
    void waitForWineserver(const QProcessEnvironment &environment);

    QString prefixFolder() const;
    QString logsFolder() const;
    QString winetricksScript() const;
    QString driveCFolder() const;

    QString m_wrapper;
    QString m_prefix;
    QVariantMap m_plist;
    WrapperEngine m_engine;
    bool m_debug = false;
    bool m_winetricksMode = false;
    LauncherLog m_log;
    GraphicsDriverSetting m_graphics;
};
