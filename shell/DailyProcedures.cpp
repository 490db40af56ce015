#include "shell/DailyProcedures.h"

#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXWorkspace.h"
#include "platform/RegisteredHook.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSWebUtilities.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QUrl>

namespace {

constexpr int kNoticeWidth = 300;

RegisteredHook<QDateTime()> testingDate{"DailyProcedures::setCurrentDateForTesting"};

} // namespace

QDateTime DailyProcedures::currentDate()
{
    const auto date = testingDate.get();
    return date ? (*date)() : QDateTime::currentDateTime();
}

void DailyProcedures::setCurrentDateForTesting(const QDateTime &date)
{
    testingDate.set(date.isNull() ? RegisteredHook<QDateTime()>::Function() : [date] { return date; });
}

bool DailyProcedures::isFeedbackDay(qint64 day)
{
    return day == 5 || day == 30 || day == 100;
}

qint64 DailyProcedures::specificDayProcedures(const std::function<void()> &showFeedbackWindow)
{
    // Offline days, and days without a catalogue server to hear the feedback, don't count.
    const QString server = ServiceSettings::catalogueServerURL();
    if (server.isEmpty() || !NSWebUtilities::isWebsiteAvailable(QUrl(server).host()))
        return 0;
    const QDateTime now = currentDate();
    const QDateTime last = UserDefaults::objectForKey(UserDefaultsKeys::lastRunningDay).toDateTime();
    // Calendar days where the user is: a date is stored in UTC.
    if (last.isValid()
        && last.toLocalTime().toString(lastRunningDayFormat) == now.toLocalTime().toString(lastRunningDayFormat))
        return 0;
    const qint64 day = UserDefaults::integerForKey(UserDefaultsKeys::runningDaysCounter, 0) + 1;
    UserDefaults::setObject(now, UserDefaultsKeys::lastRunningDay);
    UserDefaults::setObject(day, UserDefaultsKeys::runningDaysCounter);
    UserDefaults::synchronize();
    if (day == 1)
        showFirstLaunchTutorial();
    if (isFeedbackDay(day) && showFeedbackWindow)
        showFeedbackWindow();
    return day;
}

void DailyProcedures::showFirstLaunchTutorial()
{
    QRXAlert::showAlertWithTitle(
        MGLocalized("Welcome to the Marrowgate!"),
        MGLocalized("In order to install applications, go to the %1 tab and press \"%2\". If the desired application "
                    "is already supported, you will find it in the list. If it isn't, you can still try to install it "
                    "by pressing \"%3\" -> \"%4\".\n\nIn case you need any help, press \"%5\" and then \"%6\" to speak "
                    "with us directly.")
            .arg(MGLocalized("Library"), MGLocalized("Server"), MGLocalized("File"),
                 MGLocalized("New Custom Port with Helper..."), MGLocalized("Help"), MGLocalized("Contact Us")));
}

QString DailyProcedures::googleAnalyticsNoticeHtml()
{
    const QString server = ServiceSettings::catalogueServerURL();
    const QString text = MGLocalized("Marrowgate uses Google Analytics to improve the user experience. If you want to know more "
                       "about how the collected data is used, which kind of data is collected, or even prefer to "
                       "disable Google Analytics in MG, ")
               .toHtmlEscaped();
    const QString link = MGLocalized("click here.").toHtmlEscaped();
    // Without a catalogue server there is no page to go to.
    if (server.isEmpty())
        return text + link;
    return text + QStringLiteral("<a href=\"%1\">%2</a>").arg((server + QStringLiteral("en/googleanalytics")).toHtmlEscaped(), link);
}

bool DailyProcedures::showGoogleAnalyticsDialog()
{
    if (UserDefaults::hasKey(UserDefaultsKeys::disableGoogleAnalyticsAPI))
        return false;
    const QString html = googleAnalyticsNoticeHtml();
    QRXAlert::runThreadSafeModalWithAlert([&html](QRXModalAlert &alert) {
        alert.setMessageText(MGLocalized("Google Analytics in MG"));
        auto *message = new QLabel;
        message->setTextFormat(Qt::RichText);
        message->setText(html);
        message->setWordWrap(true);
        message->setFixedWidth(kNoticeWidth);
        message->setForegroundRole(QPalette::WindowText);
        // The program's own opener: it refuses what isn't a web address.
        QObject::connect(message, &QLabel::linkActivated,
                         [](const QString &link) { QRXWorkspace::openWebAddress(QUrl(link)); });
        alert.setAccessoryView(message);
    });
    UserDefaults::setObject(0, UserDefaultsKeys::disableGoogleAnalyticsAPI);
    UserDefaults::synchronize();
    return true;
}
