#include "platform/RegisteredHooks.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/ScreenCaptureHotKeys.h"
#include "shell/WindowPlacement.h"
#include "shell/CrashLogCheck.h"
#include "shell/DailyProcedures.h"
#include "shell/FeedbackWindow.h"
#include "shell/MainWindow.h"

#include "platform/AppInfo.h"
#include "platform/CrashHandler.h"
#include "platform/PropertyList.h"
#include "platform/QRXDeviceObserver.h"
#include "platform/QRXAlert.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/NSGoogleAnalytics.h"
#include "shell/LayerServices.h"
#include "server/NSWebUtilities.h"

#include "installation/tests/WizardScreenshots.h"
#include "tests/support/AlertRecorder.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebLinkCatcher.h"
#include "tests/support/NewCatalogueClient.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kMailPath = QStringLiteral("/en/send_form_email.php");
const QString kNoReply = QStringLiteral("noreply@example.org");
const QString kInputAnswer = QStringLiteral("I pressed Play on a port");

QString reportText(const QString &version, const QString &extra = {})
{
    return QStringLiteral("Process: Marrowgate\nVersion: %1 (%1)\nDate/Time: 2026-12-19 17:00:00 UTC\n"
                          "Crashed Thread: thread 4242 (marrowgate)\nException Type: SIGSEGV (11)\n"
                          "Exception Codes: code 1, address 0x0000000000000010\n%2\nBacktrace:\n"
                          "/usr/bin/marrowgate(_ZN15NSLibraryTabView6reloadEv+0x12) [0x5555]\n"
                          "/lib/x86_64-linux-gnu/libc.so.6(+0x3c050) [0x7f00]\n\n")
        .arg(version, extra);
}

void writeReport(const QString &name, const QString &text)
{
    const QString folder = SystemPaths::crashReportsFolder();
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// A report the crash handler wrote for a crash in the reading of a controller's values.
QString controllerCrashReport()
{
    const QString folder = TestEnvironment::makeScratchFolder(QStringLiteral("controller-crash"));
    QProcess helper;
    helper.start(QStringLiteral(MG_CRASH_HELPER),
                 {folder, QStringLiteral("controller"), fixturePath(QStringLiteral("joysticks/xbox360-pad.json"))});
    if (!helper.waitForFinished(20000))
        return {};
    const QStringList names = CrashLogCheck::crashLogNamesInFolder(folder);
    if (names.isEmpty())
        return {};
    QFile file(folder + QLatin1Char('/') + names.last());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class CrashReportsTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setReply(kMailPath.toUtf8(), FixtureHttpServer::Reply::text("<!-- Success -->"));
        server.setReply("/collect", FixtureHttpServer::Reply::text(""));
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
        UserDefaults::setObject(kNoReply, ServiceSettings::kNoReplyMailAddress);
        UserDefaults::setObject(server.urlFor(QStringLiteral("/collect")), ServiceSettings::kAnalyticsCollectURL);
        // Hits carry the computer's video card; one this machine may lack.
        analytics.setInternalVideoCardProvider([] {
            return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{
                {QStringLiteral("name"), QStringLiteral("Test GPU")}, {QStringLiteral("type"), QStringLiteral("NVIDIA")}}));
        });
        LayerServices::registerAnalytics(analytics);
        QDir(SystemPaths::crashReportsFolder()).removeRecursively();
        recorder.rule = [this](const QRXAlertRequest &request) {
            if (request.kind == QRXAlertRequest::Input)
                return cancelTheQuestion ? QRXAlertAnswer{ModalResponseSecondButton, {}, true}
                                         : QRXAlertAnswer{ModalResponseFirstButton, kInputAnswer};
            return QRXAlertAnswer{};
        };
    }

    void lookForCrashLogs()
    {
        offTheMainThread([this] {
            CrashLogCheck::lookForCrashLogs(analytics);
            return true;
        });
    }

    // Later tests of the start find no report of these.
    void TearDown() override { QDir(SystemPaths::crashReportsFolder()).removeRecursively(); }

    const NSGoogleAnalytics analytics;

    QList<FixtureHttpServer::Request> mails() const { return server.requestsTo(kMailPath.toUtf8()); }
    // The crash summaries that reached analytics.
    QStringList crashHits() const
    {
        QStringList labels;
        for (const auto &request : server.requestsTo("/collect")) {
            const auto fields = FixtureHttpServer::formFields(request.body);
            if (fields.value(QStringLiteral("ea")) == CrashLogCheck::crashLogAnalyticsAction)
                labels << fields.value(QStringLiteral("el"));
        }
        return labels;
    }
    QList<QRXAlertRequest> questions() const
    {
        QList<QRXAlertRequest> found;
        for (const QRXAlertRequest &request : recorder.requests) {
            if (request.kind == QRXAlertRequest::Input)
                found << request;
        }
        return found;
    }

    FixtureHttpServer server;
    AlertRecorder recorder;
    bool cancelTheQuestion = false;
};

} // namespace

TEST_F(CrashReportsTest, TheKnownOutsideCausesAreToldAndNotCountedAsTheProgramsFault)
{
    UserDefaults::setObject(QStringLiteral("https://forum.example.org/crash"), ServiceSettings::kCrashReferenceURL);
    const QString controllerReport = controllerCrashReport();
    ASSERT_FALSE(controllerReport.isEmpty());
    const QString missingParts = QStringLiteral(
        "HIToolbox: could not get FSRef for theme file at path "
        "'/System/Library/Frameworks/Carbon.framework/Versions/A/Frameworks/HIToolbox.framework/Resources/Extras2.rsrc'");
    const QString keyCaptureText = QStringLiteral(
        "Marrowgate crashed unexpectedly. It was detected that this specific crash was caused by the detection of key "
        "pressing events, used by the shortcuts and joystick features.\n\nIn order to avoid those crashes, the key "
        "capture system was disabled. We apologise for the inconvenient.");
    const struct
    {
        const char *what;
        QString report;
        bool fault;
        QString warning;
        bool keyCaptureDisabled;
    } cases[] = {
        {"missing system parts", reportText(QStringLiteral("0.1.0"), missingParts), false,
         QStringLiteral("Marrowgate crashed unexpectedly. It was detected that this specific crash happened because some "
                        "essential parts of macOS are missing, and this probably is affecting other apps as well.\n\n"
                        "That may be caused by a defective macOS update or CleanMyMac. In either way, the only way to "
                        "fix that issue is reinstalling macOS.\n\nReference: https://forum.example.org/crash"),
         false},
        {"a Mac's key-capture crash",
         reportText(QStringLiteral("0.1.0"), QStringLiteral("0 IOKit IOHIDElementGetLogicalMin + 4\n"
                                                             "1 IOKit IOHIDValueGetIntegerValue + 20")),
         false, keyCaptureText, true},
        {"only one of a Mac's two key-capture frames",
         reportText(QStringLiteral("0.1.0"), QStringLiteral("0 IOKit IOHIDValueGetIntegerValue + 20")), true, {}, false},
        {"a crash where the controllers are read", controllerReport, false, keyCaptureText, true},
        {"the reader's name outside the backtrace",
         reportText(QStringLiteral("0.1.0"), QStringLiteral("Note: DeviceStreamReader")), true, {}, false},
        {"any other crash", reportText(QStringLiteral("0.1.0")), true, {}, false},
    };
    for (const auto &c : cases) {
        recorder.clear();
        UserDefaults::removeObjectForKey(UserDefaultsKeys::disableKeyCapture);
        EXPECT_EQ(CrashLogCheck::isCrashMarrowgateFault(c.report), c.fault) << c.what;
        EXPECT_EQ(recorder.messages(), c.warning.isEmpty() ? QStringList() : QStringList{c.warning}) << c.what;
        if (!c.warning.isEmpty()) {
            EXPECT_EQ(recorder.requests.first().alertType, int(AlertTypeWarning)) << c.what;
        }
        EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::disableKeyCapture, 0), c.keyCaptureDisabled ? 1 : 0) << c.what;
    }
}

TEST_F(CrashReportsTest, AReportsVersionSummaryAndMailAreReadFromItsLines)
{
    const struct
    {
        QString report;
        QString version;
    } versions[] = {
        {QStringLiteral("Version: 3.0.25 (3.0.25)\n"), QStringLiteral("3.0.25")},
        {QStringLiteral("Process: x\nVersion: build 2.10.7-beta\nVersion: 9.9.9\n"), QStringLiteral("2.10.7")},
        {QStringLiteral("Version: 3.0\n"), AppInfo::version()},
        {QStringLiteral("no version here 1.2.3\n"), AppInfo::version()},
    };
    for (const auto &v : versions)
        EXPECT_EQ(CrashLogCheck::versionOfCrashLog(v.report), v.version) << qPrintable(v.report);

    // Every marker found, in the markers' order; one a report lacks is left out.
    EXPECT_EQ(CrashLogCheck::analyticsSummaryOfCrashLog(reportText(QStringLiteral("0.1.0"))),
              QStringLiteral("Crashed Thread: thread 4242 (marrowgate); Exception Type: SIGSEGV (11); "
                             "Exception Codes: code 1, address 0x0000000000000010"));
    // With the application's own information, only it and the crashed thread.
    EXPECT_EQ(CrashLogCheck::analyticsSummaryOfCrashLog(reportText(
                  QStringLiteral("0.1.0"), QStringLiteral("Exception Note: EXC_CORPSE_NOTIFY\nApplication Specific Information:\n"
                                                           "abort() called\n"))),
              QStringLiteral("Crashed Thread: thread 4242 (marrowgate); Application Specific Information: abort() called"));
    EXPECT_EQ(CrashLogCheck::analyticsSummaryOfCrashLog(QStringLiteral("nothing known")), QString());

    // The user's words stay as typed, markers of the format and all.
    EXPECT_EQ(CrashLogCheck::mailBodyOfCrashLog(QStringLiteral("REPORT %1"), QStringLiteral("it %2 crashed")),
              QStringLiteral("\nMarrowgate Version: ") + AppInfo::version()
                  + QStringLiteral("\nDetails: it %2 crashed\n\nREPORT %1"));
}

TEST_F(CrashReportsTest, ANewReportIsMailedAsTheSettingSaysAndAlwaysSummarised)
{
    const QString version = AppInfo::version();
    const struct
    {
        const char *what;
        QVariant automaticallySend; // invalid: absent
        QString reportVersion;
        bool cancel;
        bool asked;
        bool mailed;
    } cases[] = {
        {"setting absent", QVariant(), version, false, true, true},
        {"setting on", QVariant(1), version, false, true, true},
        {"setting off", QVariant(0), version, false, false, false},
        {"setting off, as a boolean", QVariant(false), version, false, false, false},
        {"an older build's report", QVariant(), QStringLiteral("0.0.9"), false, false, false},
        {"a newer build's report", QVariant(), QStringLiteral("99.0.0"), false, true, true},
        {"the question cancelled", QVariant(), version, true, true, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        recorder.clear();
        server.clearRequests();
        cancelTheQuestion = c.cancel;
        UserDefaults::setObject(c.automaticallySend, UserDefaultsKeys::automaticallySendCrashLogs);
        const QString name = QStringLiteral("Marrowgate_2026-12-19-170000-%1.crash").arg(index++, 3, 10, QLatin1Char('0'));
        writeReport(name, reportText(c.reportVersion));
        lookForCrashLogs();

        ASSERT_EQ(questions().size(), c.asked ? 1 : 0) << c.what;
        if (c.asked) {
            EXPECT_EQ(questions().first().title, QStringLiteral("Crash Log")) << c.what;
            EXPECT_EQ(questions().first().message,
                      QStringLiteral("Firstly, my apologies. It seems that the Marrowgate crashed for some reason. Could you "
                                     "inform us which was the last thing you did when you experienced the crash? With that "
                                     "information we will be able to solve that bug in the next update."));
            EXPECT_EQ(questions().first().defaultValue, QString());
        }
        ASSERT_EQ(mails().size(), c.mailed ? 1 : 0) << c.what;
        if (c.mailed) {
            const auto fields = FixtureHttpServer::formFields(mails().first().body);
            EXPECT_EQ(fields.value(QStringLiteral("name")), QStringLiteral("Anonymous User"));
            EXPECT_EQ(fields.value(QStringLiteral("email")), kNoReply);
            EXPECT_EQ(fields.value(QStringLiteral("subject")), QStringLiteral("Crash Log %1").arg(c.reportVersion));
            EXPECT_EQ(fields.value(QStringLiteral("comment")),
                      CrashLogCheck::mailBodyOfCrashLog(reportText(c.reportVersion), kInputAnswer));
            EXPECT_TRUE(recorder.messages().contains(QStringLiteral("Message sent with success!"))) << c.what;
        }
        // The summary goes whatever the setting and the user said.
        EXPECT_TRUE(processEventsUntil([&] { return crashHits().size() == 1; })) << c.what;
        EXPECT_EQ(crashHits().value(0), CrashLogCheck::analyticsSummaryOfCrashLog(reportText(c.reportVersion))) << c.what;
        EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::lastFoundCrashLog), name) << c.what;

        // Dealt with: the next start leaves it alone.
        recorder.clear();
        server.clearRequests();
        lookForCrashLogs();
        EXPECT_TRUE(recorder.requests.isEmpty()) << c.what;
        EXPECT_TRUE(server.requests().isEmpty()) << c.what;
    }
}

TEST_F(CrashReportsTest, OnlyTheNewestReportCountsAndAnUnreachableServerKeepsItForLater)
{
    writeReport(QStringLiteral("Marrowgate_2026-12-18-090000-000.crash"), reportText(QStringLiteral("0.0.1")));
    writeReport(QStringLiteral("Marrowgate_2026-12-19-090000-000.crash"), reportText(AppInfo::version()));
    writeReport(QStringLiteral("Other_2026-12-20-090000-000.crash"), reportText(AppInfo::version()));
    writeReport(QStringLiteral(".Marrowgate_77.partial"), reportText(AppInfo::version()));
    EXPECT_EQ(CrashLogCheck::crashLogNamesInFolder(SystemPaths::crashReportsFolder()),
              (QStringList{QStringLiteral("Marrowgate_2026-12-18-090000-000.crash"),
                           QStringLiteral("Marrowgate_2026-12-19-090000-000.crash")}));

    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    lookForCrashLogs();
    EXPECT_TRUE(recorder.requests.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(UserDefaults::hasKey(UserDefaultsKeys::lastFoundCrashLog));

    // Of many older reports only the newest few are kept, the newest of all among them.
    for (int day = 1; day <= 12; ++day)
        writeReport(QStringLiteral("Marrowgate_2026-11-%1-090000-000.crash").arg(day, 2, 10, QLatin1Char('0')), reportText(QStringLiteral("0.0.1")));
    lookForCrashLogs();
    const QStringList kept = CrashLogCheck::crashLogNamesInFolder(SystemPaths::crashReportsFolder());
    ASSERT_EQ(kept.size(), CrashLogCheck::mostCrashLogsKept);
    EXPECT_EQ(kept.first(), QStringLiteral("Marrowgate_2026-11-05-090000-000.crash"));
    EXPECT_EQ(kept.last(), QStringLiteral("Marrowgate_2026-12-19-090000-000.crash"));
    EXPECT_TRUE(QFile::exists(SystemPaths::crashReportsFolder() + QStringLiteral("/Other_2026-12-20-090000-000.crash")));

    // Without a catalogue server there's nowhere to send it either.
    NSWebUtilities::setHostResolver({});
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    lookForCrashLogs();
    EXPECT_TRUE(recorder.requests.isEmpty());
    EXPECT_FALSE(UserDefaults::hasKey(UserDefaultsKeys::lastFoundCrashLog));

    UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
    lookForCrashLogs();
    ASSERT_EQ(mails().size(), 1);
    EXPECT_EQ(FixtureHttpServer::formFields(mails().first().body).value(QStringLiteral("subject")),
              QStringLiteral("Crash Log %1").arg(AppInfo::version()));
    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::lastFoundCrashLog),
              QStringLiteral("Marrowgate_2026-12-19-090000-000.crash"));
    EXPECT_TRUE(processEventsUntil([&] { return crashHits().size() == 1; }));
}

TEST_F(CrashReportsTest, AKeyCaptureCrashTurnsKeyCaptureOffAndIsNeitherMailedNorSummarised)
{
    const QString report = controllerCrashReport();
    ASSERT_FALSE(report.isEmpty());
    writeReport(QStringLiteral("Marrowgate_2026-12-19-100000-000.crash"), report);
    // Told even offline: nothing has to be sent.
    NSWebUtilities::setHostResolver([](const QString &) { return false; });
    lookForCrashLogs();
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_TRUE(recorder.requests.first().message.contains(QStringLiteral("the key capture system was disabled")));
    EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::disableKeyCapture, 0), 1);
    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::lastFoundCrashLog),
              QStringLiteral("Marrowgate_2026-12-19-100000-000.crash"));
    NSWebUtilities::setHostResolver({});
    // A moment for a hit that must not come.
    processEventsUntil([] { return false; }, 300);
    EXPECT_TRUE(server.requests().isEmpty());
}

namespace {

class DayProceduresTest : public ::testing::Test
{
protected:
    // What a test sets of the program's hooks goes with it.
    const RegisteredHooks::Scope hooks;
    void SetUp() override
    {
        UserDefaults::setObject(QStringLiteral("http://127.0.0.1:9/"), ServiceSettings::kCatalogueServerURL);
        NSWebUtilities::setHostResolver([this](const QString &) { return online; });
    }

    // Runs the day's procedures on `date`; what they showed.
    QStringList runOn(const QDateTime &date)
    {
        DailyProcedures::setCurrentDateForTesting(date);
        recorder.clear();
        feedbackRequests = 0;
        const qint64 day = offTheMainThread([this] {
            return DailyProcedures::specificDayProcedures([this] { ++feedbackRequests; });
        });
        QStringList shown;
        for (const QRXAlertRequest &request : recorder.requests)
            shown << request.message;
        if (feedbackRequests > 0)
            shown << QStringLiteral("feedback window");
        if (day > 0)
            shown.prepend(QStringLiteral("day %1").arg(day));
        return shown;
    }

    AlertRecorder recorder;
    bool online = true;
    int feedbackRequests = 0;
};

} // namespace

TEST_F(DayProceduresTest, EachDayOfUseCountsOnceWithTheTutorialAndTheFeedbackRequestsOnTheirDays)
{
    const QDateTime first(QDate(2026, 1, 1), QTime(9, 0));
    // The first counted day: the tutorial.
    EXPECT_EQ(runOn(first), (QStringList{QStringLiteral("day 1"), QStringLiteral("Welcome to the Marrowgate!")}));
    EXPECT_EQ(recorder.requests.first().informativeText,
              QStringLiteral("In order to install applications, go to the Library tab and press \"Server\". If the "
                             "desired application is already supported, you will find it in the list. If it isn't, you "
                             "can still try to install it by pressing \"File\" -> \"New Custom Port with Helper...\".\n\n"
                             "In case you need any help, press \"Help\" and then \"Contact Us\" to speak with us directly."));
    EXPECT_EQ(UserDefaults::objectForKey(UserDefaultsKeys::lastRunningDay).toDateTime(), first);
    // A second start on the same day, late in the evening, counts nothing.
    EXPECT_TRUE(runOn(first.addSecs(14 * 3600)).isEmpty());
    // An offline day is not counted.
    online = false;
    EXPECT_TRUE(runOn(first.addDays(1)).isEmpty());
    EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::runningDaysCounter, 0), 1);
    online = true;

    QList<qint64> feedbackDays;
    QDateTime date = first.addDays(1);
    for (qint64 expected = 2; expected <= 101; ++expected, date = date.addDays(1)) {
        const QStringList shown = runOn(date);
        ASSERT_FALSE(shown.isEmpty()) << expected;
        EXPECT_EQ(shown.first(), QStringLiteral("day %1").arg(expected));
        EXPECT_FALSE(shown.contains(QStringLiteral("Welcome to the Marrowgate!"))) << expected;
        if (shown.contains(QStringLiteral("feedback window")))
            feedbackDays << expected;
    }
    EXPECT_EQ(feedbackDays, (QList<qint64>{5, 30, 100}));
    EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::runningDaysCounter, 0), 101);

    // Without a catalogue server, days aren't counted either.
    UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
    EXPECT_TRUE(runOn(date.addDays(1)).isEmpty());
}

TEST_F(DayProceduresTest, TheAnalyticsNoticeIsShownOnceWithItsLink)
{
    QString shownText;
    recorder.rule = [&](const QRXAlertRequest &request) {
        if (request.alert) {
            if (const auto *label = qobject_cast<QLabel *>(request.alert->accessoryView())) {
                shownText = label->text();
                EXPECT_EQ(label->width(), 300);
                EXPECT_EQ(label->textFormat(), Qt::RichText);
            }
        }
        return QRXAlertAnswer{};
    };
    EXPECT_TRUE(offTheMainThread([] { return DailyProcedures::showGoogleAnalyticsDialog(); }));
    ASSERT_EQ(recorder.requests.size(), 1);
    EXPECT_EQ(recorder.requests.first().message, QStringLiteral("Google Analytics in MG"));
    EXPECT_EQ(recorder.requests.first().informativeText, QString());
    EXPECT_EQ(shownText,
              QStringLiteral("Marrowgate uses Google Analytics to improve the user experience. If you want to know "
                             "more about how the collected data is used, which kind of data is collected, or even prefer "
                             "to disable Google Analytics in MG, <a href=\"http://127.0.0.1:9/en/googleanalytics\">click "
                             "here.</a>"));
    ASSERT_TRUE(UserDefaults::hasKey(UserDefaultsKeys::disableGoogleAnalyticsAPI));
    EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::disableGoogleAnalyticsAPI, -1), 0);
    // 0 keeps analytics on.
    EXPECT_FALSE(UserDefaults::boolForKey(UserDefaultsKeys::disableGoogleAnalyticsAPI, true));

    EXPECT_FALSE(offTheMainThread([] { return DailyProcedures::showGoogleAnalyticsDialog(); }));
    EXPECT_EQ(recorder.requests.size(), 1);
}

// "click here." leads to the analytics page of the catalogue server; with no
// server set there is no page, and the words are plain text.
TEST_F(DayProceduresTest, TheAnalyticsNoticesLinkOpensTheServersPageOrIsPlainTextWithoutOne)
{
    struct Case
    {
        const char *name;
        QString server; // empty: none set
        QStringList opened;
    };
    const QList<Case> cases = {
        {"a server set", QStringLiteral("http://127.0.0.1:9/"), {QStringLiteral("http://127.0.0.1:9/en/googleanalytics")}},
        {"no server", QString(), {}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        UserDefaults::removeObjectForKey(UserDefaultsKeys::disableGoogleAnalyticsAPI);
        if (test.server.isEmpty())
            UserDefaults::removeObjectForKey(ServiceSettings::kCatalogueServerURL);
        else
            UserDefaults::setObject(test.server, ServiceSettings::kCatalogueServerURL);
        recorder.clear();
        WebLinkCatcher browser;
        QString shownText;
        recorder.rule = [&](const QRXAlertRequest &request) {
            auto *label = request.alert ? qobject_cast<QLabel *>(request.alert->accessoryView()) : nullptr;
            if (!label)
                return QRXAlertAnswer{};
            shownText = label->text();
            // What the label hands on when its link is clicked.
            const QRegularExpressionMatch link = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).match(shownText);
            if (link.hasMatch())
                emit label->linkActivated(link.captured(1));
            return QRXAlertAnswer{};
        };
        EXPECT_TRUE(offTheMainThread([] { return DailyProcedures::showGoogleAnalyticsDialog(); }));
        EXPECT_TRUE(shownText.endsWith(QStringLiteral("click here.</a>")) == !test.server.isEmpty())
            << shownText.toStdString();
        EXPECT_EQ(shownText.contains(QStringLiteral("<a")), !test.server.isEmpty()) << shownText.toStdString();
        EXPECT_TRUE(shownText.contains(QStringLiteral("disable Google Analytics in MG, "))) << shownText.toStdString();
        EXPECT_EQ(browser.opened, test.opened);
    }
}

TEST_F(CrashReportsTest, FeedbackIsMailedWithItsFieldsAndAnEmptyMessageOnlyClosesTheWindow)
{
    UserDefaults::setObject(30, UserDefaultsKeys::runningDaysCounter);
    AppDelegate delegate({QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
    FeedbackWindow *window = delegate.feedbackWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    WindowPlacement::bringToFront(delegate.feedbackWindow(), delegate.window());
    EXPECT_TRUE(window->isVisible());

    // Anonymous at first: the reply address is typed only with the box off.
    EXPECT_TRUE(window->anonymousButton()->isChecked());
    EXPECT_FALSE(window->feedbackMailField()->isEnabled());
    window->anonymousButton()->setChecked(false);
    EXPECT_TRUE(window->feedbackMailField()->isEnabled());

    // Nothing written: closed, nothing sent.
    delegate.feedbackWindow()->sendFeedback();
    EXPECT_FALSE(window->isVisible());
    processEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(mails().isEmpty());

    const struct
    {
        const char *what;
        bool anonymous;
        bool share;
        QString email;
    } cases[] = {
        {"with a reply address, shared", false, true, QStringLiteral("player@example.org")},
        {"anonymously, not shared", true, false, kNoReply},
    };
    for (const auto &c : cases) {
        server.clearRequests();
        recorder.clear();
        WindowPlacement::bringToFront(delegate.feedbackWindow(), delegate.window());
        window->feedbackTextField()->setPlainText(QStringLiteral("The grid is lovely & the %1 text stays"));
        window->anonymousButton()->setChecked(c.anonymous);
        window->feedbackMailField()->setText(QStringLiteral("player@example.org"));
        window->feedbackShareButton()->setChecked(c.share);
        int finished = 0;
        const auto connection = QObject::connect(window, &FeedbackWindow::feedbackSendingFinished,
                                                 [&](bool sent) { finished += sent ? 1 : 100; });
        window->sendButton()->click();
        ASSERT_TRUE(processEventsUntil([&] { return finished > 0; })) << c.what;
        QObject::disconnect(connection);
        EXPECT_EQ(finished, 1) << c.what;
        EXPECT_FALSE(window->isVisible()) << c.what;
        ASSERT_EQ(mails().size(), 1) << c.what;
        const auto fields = FixtureHttpServer::formFields(mails().first().body);
        EXPECT_EQ(fields.value(QStringLiteral("name")), QStringLiteral("Anonymous User"));
        EXPECT_EQ(fields.value(QStringLiteral("email")), c.email) << c.what;
        EXPECT_EQ(fields.value(QStringLiteral("share")), c.share ? QStringLiteral("Yes") : QStringLiteral("No"));
        EXPECT_EQ(fields.value(QStringLiteral("comment")), QStringLiteral("The grid is lovely & the %1 text stays"));
        EXPECT_EQ(fields.value(QStringLiteral("subject")), QStringLiteral("User Feedback (30) - Marrowgate %1").arg(AppInfo::version()));
        EXPECT_EQ(recorder.messages(), QStringList{QStringLiteral("Message sent with success!")});
    }

    // A refused mail is told, and the window closes all the same.
    server.setReply(kMailPath.toUtf8(), FixtureHttpServer::Reply::text("Too many mails", 200));
    recorder.clear();
    WindowPlacement::bringToFront(delegate.feedbackWindow(), delegate.window());
    window->feedbackTextField()->setPlainText(QStringLiteral("again"));
    bool refused = false;
    QObject::connect(window, &FeedbackWindow::feedbackSendingFinished, [&](bool sent) { refused = !sent; });
    window->sendButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return refused; }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(recorder.messages(), QStringList{QStringLiteral("Too many mails")});
}

namespace {

// Answers the modal window that comes up next with Escape, once a picture of
// it is kept.
void photographNextModalAs(const QString &name, bool *taken)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, name, taken] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        saveWizardScreenshot(*modal, name);
        *taken = true;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    timer->start(50);
}

} // namespace

TEST_F(DayProceduresTest, TheDialogsAreLookedAt)
{
    if (qEnvironmentVariable("MG_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "MG_SCREENSHOT_DIR names no folder";
    // Shown as the program shows them, not answered by a test.
    const QRXAlert::ScopedResponder shownAsWindows{QRXAlert::Responder{}};
    const struct
    {
        const char *name;
        std::function<void()> show;
    } dialogs[] = {
        {"crash-log-question", [] { CrashLogCheck::sendCrashLog(reportText(AppInfo::version())); }},
        {"google-analytics-notice", [] { DailyProcedures::showGoogleAnalyticsDialog(); }},
        {"first-launch-tutorial", [] { DailyProcedures::showFirstLaunchTutorial(); }},
    };
    for (const auto &dialog : dialogs) {
        bool taken = false;
        photographNextModalAs(QString::fromLatin1(dialog.name), &taken);
        offTheMainThread([&] {
            dialog.show();
            return true;
        });
        EXPECT_TRUE(taken) << dialog.name;
    }

    AppDelegate delegate({QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
    delegate.window()->show();
    WindowPlacement::bringToFront(delegate.feedbackWindow(), delegate.window());
    delegate.feedbackWindow()->feedbackTextField()->setPlainText(
        QStringLiteral("The new grid view is great, but the list forgets where I was."));
    saveWizardScreenshot(*delegate.feedbackWindow(), QStringLiteral("feedback-window"));
    delegate.feedbackWindow()->anonymousButton()->setChecked(false);
    delegate.feedbackWindow()->feedbackMailField()->setText(QStringLiteral("player@example.org"));
    saveWizardScreenshot(*delegate.feedbackWindow(), QStringLiteral("feedback-window-with-address"));
    delegate.feedbackWindow()->hide();
    delegate.window()->hide();
}

TEST_F(CrashReportsTest, TheStartTurnsKeyCaptureOffBeforeItObservesTheKeyboardsAndSendsOtherReportsMeanwhile)
{
    UserDefaults::setObject(1, QStringLiteral("Offered Games folder"));
    UserDefaults::setObject(0, UserDefaultsKeys::disableGoogleAnalyticsAPI);
    UserDefaults::setObject(QDateTime::currentDateTime(), UserDefaultsKeys::lastRunningDay);
    server.setReply("/api/mgRequirements.json", FixtureHttpServer::Reply::text("{}"));
    const QString report = controllerCrashReport();
    ASSERT_FALSE(report.isEmpty());
    writeReport(QStringLiteral("Marrowgate_2026-12-19-100000-000.crash"), report);
    {
        AppDelegate delegate({QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
        delegate.setAnalytics(analytics);
        delegate.applicationWillFinishLaunching();
        // Told during the first phase, before anything of the second.
        EXPECT_EQ(UserDefaults::integerForKey(UserDefaultsKeys::disableKeyCapture, 0), 1);
        ASSERT_EQ(recorder.requests.size(), 1);
        EXPECT_TRUE(recorder.requests.first().message.contains(QStringLiteral("the key capture system was disabled")));
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate.hotKeys()).isEmpty());
        EXPECT_TRUE(processEventsUntil([&] { return delegate.startChecks().hasFinishedCrashLogCheck() && delegate.startChecks().hasFinishedDayProcedures(); }));
        EXPECT_TRUE(processEventsUntil([&] { return delegate.startChecks().hasFinishedRequirementChecks(); }));
        EXPECT_TRUE(mails().isEmpty());
    }

    // The next crash is the program's own: asked and mailed while the start goes on.
    UserDefaults::removeObjectForKey(UserDefaultsKeys::disableKeyCapture);
    recorder.clear();
    writeReport(QStringLiteral("Marrowgate_2026-12-20-100000-000.crash"), reportText(AppInfo::version()));
    AppDelegate delegate({QStringLiteral("/usr/bin/marrowgate")}, useNewCatalogueClient());
    delegate.setAnalytics(analytics);
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(QRXDeviceObserver::sharedObserver().observedTypesForDelegate(delegate.hotKeys()), (QList<int>{HIDUsageKeyboard, HIDUsageKeypad}));
    ASSERT_TRUE(processEventsUntil([&] { return delegate.startChecks().hasFinishedCrashLogCheck() && delegate.startChecks().hasFinishedDayProcedures(); }));
    EXPECT_TRUE(processEventsUntil([&] { return delegate.startChecks().hasFinishedRequirementChecks(); }));
    EXPECT_EQ(questions().size(), 1);
    EXPECT_EQ(mails().size(), 1);
    EXPECT_EQ(UserDefaults::stringForKey(UserDefaultsKeys::lastFoundCrashLog), QStringLiteral("Marrowgate_2026-12-20-100000-000.crash"));
    EXPECT_TRUE(processEventsUntil([&] { return crashHits().size() == 1; }));
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(delegate.hotKeys());
    delegate.documents()->stopHandlingUrlEvents();
}
