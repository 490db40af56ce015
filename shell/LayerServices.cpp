#include "shell/LayerServices.h"

#include "model/ModelServices.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/ui/RunPathChooserAlert.h"
#include "platform/ui/PlatformUi.h"
#include "server/NSGoogleAnalytics.h"
#include "server/MailFormClient.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "shell/widgets/NSMGWebView.h"

void LayerServices::registerAll()
{
    PlatformUi::registerServices();

    ModelServices::setDependencyRecords(&NSMarrowgateClient::portsDependencies);
    ModelServices::setDownloadableEngines([] { return NSMarrowgateClient::wineskinEnginesAvailableForDownload().keys(); });
    ModelServices::setVideoCardProblemReporter(
        [](ModelServices::VideoCardProblem problem, const std::optional<QRXVideoCard> &card) {
            switch (problem) {
            case ModelServices::VideoCardProblem::MemorySize:
                NSGoogleAnalytics::sendVideoCardMemorySizeErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::VendorAndDeviceID:
                NSGoogleAnalytics::sendVideoCardVendorAndDeviceIDErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::VendorID:
                NSGoogleAnalytics::sendVideoCardVendorIDErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::DeviceID:
                NSGoogleAnalytics::sendVideoCardDeviceIDErrorForVideoCard(card);
                break;
            }
        });
    ModelServices::setRunPathChooser(&RunPathChooserAlert::choose);
    ModelServices::setNewestWineskinWrapperVersion(&NSMarrowgateClient::newestWineskinWrapperVersion);
    ModelServices::setCurrentEngineBaseVersion(&NSMarrowgateClient::currentEngineBaseVersion);
    ModelServices::setHostReachability(&NSWebUtilities::isWebsiteAvailable);
    ModelServices::setCatalogueFailureReporter([](const QString &error, const QString &address, int status) {
        NSGoogleAnalytics::sendError(status > 0 ? HttpFailure::None : HttpFailure::Other, error, address, status);
    });

    // A video card the writer couldn't describe is followed up by the catalogue's rules.
    NSWineskinPortDataWriter::setVideoCardFollowUp([](const QString &message) {
        NSMarrowgateClient::marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(message);
    });

    // A page's form posted to the mail form is sent as the help tab sends its mail.
    NSMGWebView::setMailPostHandler([](const QString &postString) { MailFormClient::sendMailWithPostString(postString); });
    NSMGWebView::setMailFormAddressCheck(&MailFormClient::isAllowedMailFormAddress);
}
