#include "shell/QueuedStartChecks.h"

#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "server/NSMarrowgateClient.h"
#include "shell/DailyProcedures.h"

namespace {

// Runs the work on a queue of its own; the future is ready when it has ended.
std::shared_future<void> runOnQueue(const QString &suffix, std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> finished = done->get_future().share();
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(suffix), DispatchQueue::PriorityNormal, false,
                                         [done, work = std::move(work)] {
                                             work();
                                             done->set_value();
                                         });
    return finished;
}

bool hasEnded(const std::shared_future<void> &work)
{
    return work.valid() && work.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

} // namespace

void QueuedStartChecks::reportCrashLog(const std::optional<CrashLogCheck::CrashLog> &crashLog,
                                       const NSGoogleAnalytics &analytics)
{
    m_crashLogCheck = runOnQueue(QStringLiteral("lookForCrashLogs"), [crashLog, analytics] {
        if (crashLog)
            CrashLogCheck::reportCrashLog(*crashLog, analytics);
    });
}

void QueuedStartChecks::runDayProcedures(std::function<void()> showFeedbackWindow)
{
    m_dayProcedures = runOnQueue(QStringLiteral("specificDayProcedures"),
                                 [showFeedbackWindow = std::move(showFeedbackWindow)] {
                                     DailyProcedures::specificDayProcedures(showFeedbackWindow);
                                     DailyProcedures::showGoogleAnalyticsDialog();
                                 });
}

void QueuedStartChecks::runRequirementChecks(std::shared_ptr<NSMarrowgateClient> catalogue)
{
    auto checks = std::make_shared<std::promise<void>>();
    m_requirementChecks = checks->get_future().share();
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("requirementChecks")),
                                         DispatchQueue::PriorityBackground, false, [checks, catalogue] {
                                             checkRequirements(*catalogue);
                                             checks->set_value();
                                         });
}

bool QueuedStartChecks::hasFinishedCrashLogCheck() const
{
    return hasEnded(m_crashLogCheck);
}

bool QueuedStartChecks::hasFinishedDayProcedures() const
{
    return hasEnded(m_dayProcedures);
}

bool QueuedStartChecks::hasFinishedRequirementChecks() const
{
    return hasEnded(m_requirementChecks);
}

void QueuedStartChecks::checkRequirements(NSMarrowgateClient &catalogue)
{
    const QVariant incompatible = catalogue.marrowgateRequirement(
        {QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")});
    // The server's macOS limits say nothing about a system that isn't macOS.
    if (incompatible.isValid() && QRXComputerInformation::isMac()
        && catalogue.macOsVersionMeetsRequirement({QStringLiteral("macOS"),
                                                    QStringLiteral("minimumIncompatibleVersion")})) {
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("Marrowgate is incompatible with your macOS version. You should be "
                                                 "using a macOS version lower than %1. You need to downgrade to an "
                                                 "older version or the Marrowgate will not work properly.")
                                      .arg(incompatible.toString()));
    }
    const QVariant broken = catalogue.marrowgateRequirement({QStringLiteral("BrokenVersions")});
    if (broken.typeId() == QMetaType::QVariantList && broken.toList().contains(AppInfo::version())) {
        NSMarrowgateClient::showUpdateDialogWithMessage(
            MGLocalized("Your Marrowgate version was labeled has broken. It means that it has some bug that makes the "
                           "created ports unplayable, or that damages already installed ports while trying to edit/play "
                           "them. In order to avoid problems, please, update the Marrowgate to the latest version."));
    }
    // The program's own minimum version, straight to the update dialog.
    catalogue.marrowgateVersionMeetsRequirement(
        {},
        MGLocalized("Your Marrowgate version is too outdated and no longer is supported. In order to use our latest "
                       "features and avoid bugs and crashes, update the Marrowgate."),
        true);
}
