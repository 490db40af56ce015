#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class NSGoogleAnalytics;

// The crash report of the previous run, dealt with at the next start: two
// crashes that are not the program's own fault are explained to the user;
// for the others the user is asked what happened and the report is mailed to
// the makers, and a short summary goes to the analytics handed in. Each
// report counts once.
class CrashLogCheck
{
public:
    static inline const QString crashLogAnalyticsAction = QStringLiteral("App -> Crash Log");

    struct CrashLog
    {
        QString name;
        QString report;
    };

    // Both steps below, one after the other; blocks.
    static void lookForCrashLogs(const NSGoogleAnalytics &analytics);
    // The newest report not dealt with yet, when it is the program's own
    // fault. One of a known outside cause is told (key capture turned off
    // for a crash in it) and counted as dealt with here. Reads local files
    // only, so the start can take its decisions before it goes on.
    static std::optional<CrashLog> crashLogToReport();
    // Mails it as the setting says and sends its summary, then counts it as
    // dealt with; offline it is left for a later start. Blocks on the
    // network and on the user: never on the main thread.
    static void reportCrashLog(const CrashLog &log, const NSGoogleAnalytics &analytics);

    // NO, after telling the user, for the crashes of known outside causes.
    static bool isCrashMarrowgateFault(const QString &report);
    static void sendCrashLog(const QString &report);
    static void sendToAnalyticsReportOfCrashLog(const QString &report, const NSGoogleAnalytics &analytics);

    // The report names in the folder in the order they are dealt with: the
    // last is the newest, as their names carry the time of the crash.
    static QStringList crashLogNamesInFolder(const QString &folder);
    // How many of the newest reports the folder keeps; older ones are removed
    // at every check, so that a program that crashes often doesn't fill the disk.
    static constexpr qsizetype mostCrashLogsKept = 10;
    static void removeOldCrashLogs(const QString &folder);
    // The program version that wrote the report; the running program's when
    // the report names none.
    static QString versionOfCrashLog(const QString &report);
    // Whether the crash happened where the program reads controllers and
    // key events.
    static bool isCrashInKeyCapture(const QString &report);
    // The summary sent to analytics.
    static QString analyticsSummaryOfCrashLog(const QString &report);
    // The mail of a report with the user's account of what happened.
    static QString mailBodyOfCrashLog(const QString &report, const QString &details);
};
