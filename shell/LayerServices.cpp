#include "shell/LayerServices.h"

#include "library/NSGameMenu.h"
#include "library/NSLibraryGridView.h"
#include "model/ModelServices.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/ui/RunPathChooserAlert.h"
#include "platform/ui/PlatformUi.h"
#include "server/NSGoogleAnalytics.h"
#include "server/MailFormClient.h"
#include "server/NSMGDeveloperClient.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "shell/AlertLogResponder.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/MGThemeResources.h"
#include "widgets/NSMGWebView.h"

#include <QPointer>

void LayerServices::registerAll(const std::shared_ptr<NSMarrowgateClient> &client)
{
    PlatformUi::registerServices();

    registerCatalogueClient(client);
    ModelServices::setRunPathChooser(&RunPathChooserAlert::choose);
    ModelServices::setCurrentEngineBaseVersion(&NSMarrowgateClient::currentEngineBaseVersion);
    ModelServices::setHostReachability(&NSWebUtilities::isWebsiteAvailable);

    // A page's form posted to the mail form is sent as the help tab sends its mail.
    NSMGWebView::setMailPostHandler([](const QString &postString) { MailFormClient::sendMailWithPostString(postString); });
    NSMGWebView::setMailFormAddressCheck(&MailFormClient::isAllowedMailFormAddress);

    // The grid's shelves and colours are the theme's; it follows a change by notification.
    NSLibraryGridView::setThemeResources([](const QString &name) { return MGThemeResources::themeImageNamed(name); },
                                         &MGThemeResources::themeProperties);
    // A program run by a test answers its alerts from the environment, last,
    // over whatever answered them before.
    AlertLogResponder::installFromEnvironment();
}

void LayerServices::registerCatalogueClient(const std::shared_ptr<NSMarrowgateClient> &client)
{
    ModelServices::setDependencyRecords([client] { return client->portsDependencies(); });
    ModelServices::setDownloadableEngines([client] { return client->wineskinEnginesAvailableForDownload().keys(); });
    ModelServices::setNewestWineskinWrapperVersion([client] { return client->newestWineskinWrapperVersion(); });
    // A video card the writer couldn't describe is followed up by the catalogue's rules.
    NSWineskinPortDataWriter::setVideoCardFollowUp([client](const QString &message) {
        client->marrowgateVersionMeetsVideoCardRequirementAlertWithMessage(message);
    });
}

void LayerServices::registerAnalytics(const NSGoogleAnalytics &analytics)
{
    ModelServices::setVideoCardProblemReporter(
        [analytics](ModelServices::VideoCardProblem problem, const std::optional<QRXVideoCard> &card) {
            switch (problem) {
            case ModelServices::VideoCardProblem::MemorySize:
                analytics.sendVideoCardMemorySizeErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::VendorAndDeviceID:
                analytics.sendVideoCardVendorAndDeviceIDErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::VendorID:
                analytics.sendVideoCardVendorIDErrorForVideoCard(card);
                break;
            case ModelServices::VideoCardProblem::DeviceID:
                analytics.sendVideoCardDeviceIDErrorForVideoCard(card);
                break;
            }
        });
    ModelServices::setCatalogueFailureReporter([analytics](const QString &error, const QString &address, int status) {
        analytics.sendError(status > 0 ? HttpFailure::None : HttpFailure::Other, error, address, status);
    });
}

void LayerServices::registerDeveloperAccount(const std::shared_ptr<const NSMGDeveloperClient> &developer)
{
    // Logged off until the server accepts the stored credentials.
    NSGameMenu::setDeveloperAccount([developer] { return developer->isConnected() ? developer->username() : QString(); });
}

void LayerServices::takeProgramLinks(DocumentsAndLinks *documents)
{
    if (!documents) {
        NSMGWebView::setProgramLinkHandler({});
        return;
    }
    NSMGWebView::setProgramLinkHandler([self = QPointer<DocumentsAndLinks>(documents)](const QString &link) {
        if (self)
            self->handleURLEvent(link);
    });
}
