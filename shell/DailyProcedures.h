#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// Once per calendar day of use the day is counted: the first counted day
// brings a short tutorial, the 5th, 30th and 100th a request for feedback.
// Once per installation the user is told about the usage analytics. Both
// may block (the reachability test, the alerts): called off the main thread.
class DailyProcedures
{
public:
    static inline const QString lastRunningDayFormat = QStringLiteral("yyyy-MM-dd");

    // The new count of days, or 0 when this day wasn't counted (offline, or
    // counted already). `showFeedbackWindow` is called on the feedback days.
    static qint64 specificDayProcedures(const std::function<void()> &showFeedbackWindow);
    static void showFirstLaunchTutorial();
    static bool isFeedbackDay(qint64 day);

    // Only while "Disable Google Analytics API" is absent; YES when shown.
    static bool showGoogleAnalyticsDialog();
    // The notice's text with its link, as rich text.
    static QString googleAnalyticsNoticeHtml();

    // Now, by the tests' clock when one is set.
    static QDateTime currentDate();
    // A null date is the real clock.
    static void setCurrentDateForTesting(const QDateTime &date);
};
