#pragma once

#include <QString>
#include <QStringList>

// The crash report of the previous run, dealt with at the next start: two
// crashes that are not the program's own fault are explained to the user;
// for the others the user is asked what happened and the report is mailed to
// the makers, and a short summary goes to analytics. Each report counts once.
// Every function blocks (files, the reachability test, the mail post,
// questions): never called on the main thread.
class CrashLogCheck
{
public:
    static inline const QString crashLogAnalyticsAction = QStringLiteral("App -> Crash Log");

    static void lookForCrashLogs();
    // NO, after telling the user, for the crashes of known outside causes.
    static bool isCrashMarrowgateFault(const QString &report);
    static void sendCrashLog(const QString &report);
    static void sendToAnalyticsReportOfCrashLog(const QString &report);

    // The report names in the folder in the order they are dealt with: the
    // last is the newest, as their names carry the time of the crash.
    static QStringList crashLogNamesInFolder(const QString &folder);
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
