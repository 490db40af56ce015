#include "shell/CrashLogCheck.h"

#include "platform/AppInfo.h"
#include "platform/CrashHandler.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXVersion.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"
#include "platform/UserDefaultsKeys.h"
#include "server/MailFormClient.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSWebUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Reports are small; a larger file in the folder is not read whole.
constexpr qint64 kLargestReport = 4 * 1024 * 1024;

const QString kMissingSystemPartsMarker = QStringLiteral(
    "HIToolbox: could not get FSRef for theme file at path "
    "'/System/Library/Frameworks/Carbon.framework/Versions/A/Frameworks/HIToolbox.framework/Resources/Extras2.rsrc'");
// A Mac's report of a crash in the reading of HID values names both.
const QString kHidLogicalMinimumMarker = QStringLiteral("IOHIDElementGetLogicalMin + 4");
const QString kHidIntegerValueMarker = QStringLiteral("IOHIDValueGetIntegerValue + ");
// Here the classes that read the controllers' and keyboards' streams and
// hand their values to the observers; their names are in the symbols of the
// frames, mangled or not.
const QStringList kKeyCaptureClasses = {QStringLiteral("DeviceStreamReader"), QStringLiteral("InputEventStreamParser")};

const QString kApplicationSpecificMarker = QStringLiteral("Application Specific Information:\n");

// The text after the first `marker` up to the line's end; null without the marker.
QString lineAfter(const QString &report, const QString &marker)
{
    const qsizetype at = report.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = report.indexOf(QLatin1Char('\n'), start);
    return report.mid(start, end < 0 ? -1 : end - start);
}

// The crashed thread's frames: the lines after the backtrace line up to an empty one.
QStringList backtraceFrames(const QString &report)
{
    QStringList frames;
    const QStringList lines = report.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(QLatin1String(CrashHandler::backtraceMarker));
    if (start < 0)
        return frames;
    for (qsizetype i = start + 1; i < lines.size() && !lines.at(i).trimmed().isEmpty(); ++i)
        frames.append(lines.at(i));
    return frames;
}

// Without a catalogue server there is no mail form to send a report to.
bool isCatalogueServerReachable()
{
    const QString server = ServiceSettings::catalogueServerURL();
    return !server.isEmpty() && NSWebUtilities::isWebsiteAvailable(QUrl(server).host());
}

void rememberCrashLog(const QString &name)
{
    UserDefaults::setObject(name, UserDefaultsKeys::lastFoundCrashLog);
    UserDefaults::synchronize();
}

} // namespace

QStringList CrashLogCheck::crashLogNamesInFolder(const QString &folder)
{
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : entries) {
        if (name.startsWith(CrashHandler::reportNamePrefix()))
            names.append(name);
    }
    return names;
}

void CrashLogCheck::removeOldCrashLogs(const QString &folder)
{
    const QStringList names = crashLogNamesInFolder(folder);
    for (qsizetype i = 0; i + mostCrashLogsKept < names.size(); ++i)
        QFile::remove(folder + QLatin1Char('/') + names.at(i));
}

void CrashLogCheck::lookForCrashLogs(const NSGoogleAnalytics &analytics)
{
    if (const std::optional<CrashLog> log = crashLogToReport())
        reportCrashLog(*log, analytics);
}

std::optional<CrashLogCheck::CrashLog> CrashLogCheck::crashLogToReport()
{
    const QString folder = SystemPaths::crashReportsFolder();
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    removeOldCrashLogs(folder);
    const QStringList names = crashLogNamesInFolder(folder);
    if (names.isEmpty())
        return std::nullopt;
    const QString name = names.last();
    if (UserDefaults::stringForKey(UserDefaultsKeys::lastFoundCrashLog) == name)
        return std::nullopt;
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString report = QString::fromUtf8(file.read(kLargestReport));
    file.close();
    if (!isCrashMarrowgateFault(report)) {
        rememberCrashLog(name);
        return std::nullopt;
    }
    return CrashLog{name, report};
}

void CrashLogCheck::reportCrashLog(const CrashLog &log, const NSGoogleAnalytics &analytics)
{
    const bool sendLogs = UserDefaults::boolForKey(UserDefaultsKeys::automaticallySendCrashLogs, true);
    // Dealt with at a later start, when it can be sent.
    if (!isCatalogueServerReachable())
        return;
    if (sendLogs)
        sendCrashLog(log.report);
    sendToAnalyticsReportOfCrashLog(log.report, analytics);
    rememberCrashLog(log.name);
}

bool CrashLogCheck::isCrashInKeyCapture(const QString &report)
{
    if (report.contains(kHidLogicalMinimumMarker) && report.contains(kHidIntegerValueMarker))
        return true;
    for (const QString &frame : backtraceFrames(report)) {
        for (const QString &name : kKeyCaptureClasses) {
            if (frame.contains(name))
                return true;
        }
    }
    return false;
}

bool CrashLogCheck::isCrashMarrowgateFault(const QString &report)
{
    const QString program = AppInfo::applicationName();
    if (report.contains(kMissingSystemPartsMarker)) {
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            MGLocalized("%1 crashed unexpectedly. It was detected that this specific crash happened because some "
                        "essential parts of macOS are missing, and this probably is affecting other apps as well.\n\n"
                        "That may be caused by a defective macOS update or CleanMyMac. In either way, the only way to "
                        "fix that issue is reinstalling macOS.")
                    .arg(program)
                + MGLocalized("\n\nReference: ") + ServiceSettings::crashReferenceURL());
        return false;
    }
    if (isCrashInKeyCapture(report)) {
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            MGLocalized("%1 crashed unexpectedly. It was detected that this specific crash was caused by the detection "
                        "of key pressing events, used by the shortcuts and joystick features.\n\nIn order to avoid "
                        "those crashes, the key capture system was disabled. We apologise for the inconvenient.")
                .arg(program));
        UserDefaults::setObject(1, UserDefaultsKeys::disableKeyCapture);
        UserDefaults::synchronize();
        return false;
    }
    return true;
}

QString CrashLogCheck::versionOfCrashLog(const QString &report)
{
    static const QRegularExpression version(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+"));
    const QString line = lineAfter(report, QLatin1String(CrashHandler::versionMarker));
    const QRegularExpressionMatch match = version.match(line);
    return !line.isNull() && match.hasMatch() ? match.captured() : AppInfo::version();
}

QString CrashLogCheck::mailBodyOfCrashLog(const QString &report, const QString &details)
{
    const QString heading = QStringLiteral("%1 Version: %2").arg(AppInfo::applicationName(), AppInfo::version());
    return QStringLiteral("\n%1%2\n\n%3").arg(heading, QStringLiteral("\nDetails: ") + details, report);
}

void CrashLogCheck::sendCrashLog(const QString &report)
{
    const QString version = versionOfCrashLog(report);
    // A report of an older build names a bug that may be mended already.
    if (QRXVersion::compareVersionString(version, AppInfo::version()) == QRXVersion::FirstIsLower)
        return;
    const QString details = QRXAlert::inputDialogWithTitle(
        MGLocalized("Crash Log"),
        MGLocalized("Firstly, my apologies. It seems that the %1 crashed for some reason. Could you inform us which was "
                    "the last thing you did when you experienced the crash? With that information we will be able to "
                    "solve that bug in the next update.")
            .arg(AppInfo::applicationName()),
        QString());
    if (details.isNull())
        return;
    MailFormClient::sendMailWithPostValues({
        {QStringLiteral("name"), QStringLiteral("Anonymous User")},
        {QStringLiteral("email"), ServiceSettings::noReplyMailAddress()},
        {QStringLiteral("comment"), mailBodyOfCrashLog(report, details)},
        {QStringLiteral("subject"), QStringLiteral("Crash Log %1").arg(version)},
    });
}

QString CrashLogCheck::analyticsSummaryOfCrashLog(const QString &report)
{
    const QStringList markers = {QLatin1String(CrashHandler::crashedThreadMarker),
                                 QLatin1String(CrashHandler::exceptionTypeMarker),
                                 QLatin1String(CrashHandler::exceptionCodesMarker), QStringLiteral("Exception Note: "),
                                 kApplicationSpecificMarker};
    QStringList entries;
    bool applicationSpecific = false;
    for (const QString &marker : markers) {
        const QString text = lineAfter(report, marker);
        if (text.isNull())
            continue;
        entries.append(QString(marker).replace(QLatin1Char('\n'), QLatin1Char(' ')) + text);
        applicationSpecific = applicationSpecific || marker == kApplicationSpecificMarker;
    }
    if (applicationSpecific) {
        QStringList kept;
        for (const QString &entry : entries) {
            if (entry.startsWith(QStringLiteral("Crashed Thread:"))
                || entry.startsWith(QStringLiteral("Application Specific Information:")))
                kept.append(entry);
        }
        entries = kept;
    }
    return entries.join(QStringLiteral("; "));
}

void CrashLogCheck::sendToAnalyticsReportOfCrashLog(const QString &report, const NSGoogleAnalytics &analytics)
{
    analytics.sendErrorDuringAction(analyticsSummaryOfCrashLog(report), crashLogAnalyticsAction);
}
