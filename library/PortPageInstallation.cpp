#include "library/PortPageInstallation.h"

#include "installation/WrapperCreation.h"
#include "library/GogInstallersGate.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/PortRunner.h"
#include "library/NSLibraryTabView.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortData.h"
#include "model/WrapperCatalogueDescription.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXString.h"
#include "platform/QRXURLFetch.h"
#include "platform/QRXWorkspace.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSUtilities.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kChooseSourceText = QStringLiteral("Press the game version you already own or want to buy.");

bool isTrue(const QVariant &value)
{
    return value.toBool() || value.toLongLong() != 0;
}

QString sourceName(const QVariantMap &source)
{
    return source.value(PortPageInstallation::kSourceNameKey).toString();
}

// The CrossOver hand-off is the one address that leaves the program without
// being a web page; its link is built here, never taken from a server.
bool openHandOff(const QUrl &url)
{
    return DispatchQueue::returnThreadSafeBlock<bool>([url] { return QDesktopServices::openUrl(url); }, false);
}

} // namespace

PortPageInstallation::PortPageInstallation(NSDescriptionView *page)
    : m_page(page)
    , m_catalogue(page->catalogueClient())
{
}

PortPageInstallation::~PortPageInstallation() = default;

NSLibraryTabView *PortPageInstallation::libraryTabView() const
{
    return m_library;
}

void PortPageInstallation::setLibraryTabView(NSLibraryTabView *library)
{
    m_library = library;
}

std::shared_ptr<NSAppData> PortPageInstallation::shownEntry() const
{
    return m_page ? m_page->appData() : nullptr;
}

// --- Links -----------------------------------------------------------------

bool PortPageInstallation::openWebLinkOutside(const QString &link)
{
    return QRXWorkspace::openWebAddress(QUrl(link.trimmed(), QUrl::StrictMode));
}

QString PortPageInstallation::crossTieLinkForFragment(const QString &fragment)
{
    const QUrl target(fragment, QUrl::StrictMode);
    if (fragment.isEmpty() || !target.isValid() || target.scheme().toLower() != QStringLiteral("https")
        || target.host().isEmpty())
        return {};
    // Encoded whole, so that nothing in it can add to the hand-off's own query.
    return QStringLiteral("com-codeweavers-crossover-crosstie:install?crosstie=%1")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(fragment)));
}

void PortPageInstallation::openBuyingLinkForNativeGame()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    const QVariantList sources = entry->sourcesList();
    const QString link = sources.isEmpty() ? QString() : sources.first().toMap().value(kSourceUrlKey).toString();
    if (QRXString::isAValidURL(link) && openWebLinkOutside(link))
        return;
    QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("There is no buying link for that game!"));
    m_analytics.sendErrorDuringAction(QStringLiteral("No valid buying link for \"%1\"").arg(entry->appName()),
                                      QStringLiteral("Client -> No source link"));
}

void PortPageInstallation::showCrossOverAlternative()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry || !QRXString::isAValidURL(entry->crossoverAlternative()))
        return;
    const QString page = entry->crossoverAlternative();
    // The page is fetched: never on the main thread.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewCrossOverAlternative")), DispatchQueue::PriorityNormal,
        false, [page] {
            bool fetched = false;
            const QString text = QRXURLFetch::stringWithContentsOfURL(
                QUrl(page), QStringConverter::Latin1, 5.0,
                [&](int status, const QString &, const QString &error) {
                    fetched = status >= 200 && status <= 299 && error.isEmpty();
                });
            const QString fragment
                = fetched ? QRXString::getFragmentAfter(text, kCrossTieMarker, QStringLiteral("\"")) : QString();
            const QString handOff = crossTieLinkForFragment(fragment);
            if (!handOff.isEmpty() && openHandOff(QUrl(handOff)))
                return;
            openWebLinkOutside(page);
        });
}

void PortPageInstallation::viewGamePageInBrowser()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    const QString server = ServiceSettings::catalogueServerURL();
    if (server.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
        return;
    }
    openWebLinkOutside(server + QStringLiteral("game/") + QString::number(entry->appID()));
}

// --- What the page knows of the library -------------------------------------

QString PortPageInstallation::validPortWithAppID(qint64 appID) const
{
    return m_library ? m_library->appsArray().pathOfLocalPortWithAppID(appID) : QString();
}

QVariantMap PortPageInstallation::otherSource()
{
    return {{kSourceNameKey, kOtherSource}, {kSourceUrlKey, QString()}, {kSourceTroubleshootingKey, 0}};
}

void PortPageInstallation::watchInstructionsForSource(const NSAppData &entry, const QString &source)
{
    const QString video = entry.instructionsList().value(source).toString();
    if (video.isEmpty())
        return;
    const QString player = NSAppData::embedPlayerURLForVideoURL(video);
    if (!player.isEmpty())
        openWebLinkOutside(player);
}

// --- Installing ---------------------------------------------------------------

void PortPageInstallation::installGameCommand()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    if (entry->isNative())
        openBuyingLinkForNativeGame();
    else
        runOrInstallGame();
}

void PortPageInstallation::runOrInstallGame()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    const QString installed = validPortWithAppID(entry->appID());
    if (!installed.isEmpty() && m_page)
        m_page->portRunner().runAppAtPath(installed);
    else
        installGame();
}

void PortPageInstallation::installGame()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    if (QRXParentalControls::isEnabled() && QRXParentalControls::isAppRestrictionEnabled()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Parental controls are restricting the apps that you "
                                                              "can use. You won't be able to install ports."));
        return;
    }
    const std::shared_ptr<PortPageInstallation> self = shared_from_this();
    // The question's requirement check and the instructions' address may wait
    // for the network.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewInstallGame")), DispatchQueue::PriorityNormal, false,
        [self, entry] {
            const QVariantMap source = chooseDownloadSourceOfEntry(*entry);
            if (source.isEmpty() || !self->shouldInstallGameOrOpenLinkOfGame(entry, source))
                return;
            self->startInstallation(entry, sourceName(source), false);
        });
}

void PortPageInstallation::advancedInstallation()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry)
        return;
    const QVariantMap source = chooseDownloadSourceOfEntry(*entry);
    if (!source.isEmpty())
        startInstallation(entry, sourceName(source), true);
}

QVariantMap PortPageInstallation::chooseDownloadSource() const
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    return entry ? chooseDownloadSourceOfEntry(*entry) : QVariantMap();
}

QVariantMap PortPageInstallation::chooseDownloadSourceOfEntry(const NSAppData &entry)
{
    const QVariantList sources = entry.sourcesList();
    if (sources.isEmpty())
        return otherSource();
    const QString chosen = NSUtilities::startChooseSourceDialogWithList(sources, MGLocalized(kChooseSourceText));
    if (chosen.isNull())
        return {};
    for (const QVariant &source : sources) {
        if (sourceName(source.toMap()) == chosen)
            return source.toMap();
    }
    return {};
}

bool PortPageInstallation::shouldInstallGameOrOpenLinkOfGame(const std::shared_ptr<NSAppData> &entry,
                                                             const QVariantMap &source) const
{
    if (!entry)
        return false;
    const QString name = sourceName(source);
    if (isTrue(source.value(kSourceTroubleshootingKey))) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("That port isn't working properly at the moment. We are working hard to "
                                              "fix it. Check back later if the port is available again."));
        const bool developer = DispatchQueue::returnThreadSafeBlock<bool>(
            [this] { return m_library && m_library->isDeveloperConnected(); }, false);
        if (!developer)
            return false;
    }
    if (!m_catalogue->marrowgateVersionMeetsRequirement(
            {QStringLiteral("Server"), QStringLiteral("Source"), name},
            MGLocalized("Your Marrowgate version is too outdated for downloading %1 ports from the Marrowgate "
                        "database. In order to install %1 apps from the server tab properly, update the Marrowgate.")
                .arg(name),
            true))
        return false;

    const QString link = source.value(kSourceUrlKey).toString();
    const bool linkValid = QRXString::isAValidURL(link);
    const QString kind = entry->appDependencyID() != 0 ? MGLocalized("an add-on") : MGLocalized("a game");
    const QString origin = name == kOtherSource ? MGLocalized("with the %1 ").arg(QStringLiteral("Marrowgate"))
                                                : MGLocalized("from %1 ").arg(name);
    QString middle;
    if (linkValid) {
        if (entry->isFree())
            middle = MGLocalized(" visit the page to know more about it (or download the installer if requested in "
                                 "the description; it will be installed in the meanwhile). If you already know it,");
        else if (name == kCdSource)
            middle = MGLocalized(" insert the disc in your reader before starting. If you already did that,");
        else
            middle = MGLocalized(" buy it before trying to install. If you already have it,");
    }
    const QString informative
        = MGLocalized("If you never installed %1 %2before, we recommend you to watch the instructions first. If you "
                      "already know how to do it,%3 then install it now.")
              .arg(kind, origin, middle);
    const bool isFree = entry->isFree();
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        if (name != kOtherSource)
            alert.setIcon(NSUtilities::applicationImageNamed(name.toLower() + QStringLiteral(".png")));
        alert.setMessageText(MGLocalized("Install App"));
        alert.setInformativeText(informative);
        alert.addButtonWithTitle(MGLocalized("Install Now"));
        if (linkValid)
            alert.addButtonWithTitle(isFree ? MGLocalized("Visit Page") : MGLocalized("Buy"));
        alert.addButtonWithTitle(MGLocalized("Instructions"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
    });
    const int instructions = linkValid ? ModalResponseThirdButton : ModalResponseSecondButton;
    if (answer == ModalResponseFirstButton)
        return true;
    if (linkValid && answer == ModalResponseSecondButton) {
        openWebLinkOutside(link);
        return isFree;
    }
    if (answer == instructions)
        watchInstructionsForSource(*entry, name);
    return false;
}

void PortPageInstallation::downloadWsiFromSourceNamed(const QString &source, bool advancedInstall)
{
    if (const std::shared_ptr<NSAppData> entry = shownEntry())
        startInstallation(entry, source, advancedInstall);
}

void PortPageInstallation::startInstallation(const std::shared_ptr<NSAppData> &entry, const QString &source,
                                             bool advancedInstall)
{
    const QString address = NSMarrowgateClient::downloadLinkForPortWithID(entry->appID(), source);
    if (address.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, NSMarrowgateClient::catalogueFailureText());
        return;
    }
    const std::shared_ptr<PortPageInstallation> self = shared_from_this();
    // The installation blocks until its wizard closes.
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewDownloadWsiAndInstall")),
        DispatchQueue::PriorityNormal, false, [self, entry, source, address, advancedInstall] {
            if (source == kGogSource && !GogInstallersGate::sharedGate().passGate())
                return;
            self->installServerWsiAtUrl(QUrl(address), source, entry, advancedInstall);
        });
}

std::shared_ptr<NSPortManager> PortPageInstallation::installServerWsiAtUrl(const QUrl &url, const QString &source,
                                                                           const std::shared_ptr<NSAppData> &entry,
                                                                           bool advancedInstall)
{
    const std::shared_ptr<WrapperCreation> creator = m_creator;
    if (!creator || !entry)
        return nullptr;
    // No catalogue id is negative: such a value installs into no other port.
    const quint64 dependency = entry->appDependencyID() > 0 ? quint64(entry->appDependencyID()) : 0;
    QVariantMap description = entry->descriptionDictionary();
    // Without its id the port is not taken for the catalogue entry later: the
    // user may have changed anything in an advanced installation.
    if (advancedInstall)
        description.remove(QStringLiteral("ID"));
    const QUrl wrapper
        = creator->installServerWsiAtUrl(url, entry->appName(), entry->appIcon(*m_catalogue), dependency, source, advancedInstall);
    if (wrapper.isEmpty())
        return nullptr;
    const QString path = wrapper.toLocalFile();
    std::shared_ptr<NSPortManager> port = NSPortManager::managerForPortAtPath(path);
    // An add-on goes into a port that is already there and already listed;
    // that port keeps its own catalogue data.
    if (dependency != 0)
        return port;
    // Written before the port joins the list, so that the list reads its id.
    QStringList unwritten;
    for (const QString &bundle : QStringList{path} + NSDescriptionView::pathsOfCustomEXEsInWrapper(path)) {
        if (!WrapperCatalogueDescription::setDescription(description, bundle))
            unwritten.append(bundle);
    }
    for (const QString &bundle : unwritten)
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("The catalogue data of \"%1\" couldn't be written into it.").arg(bundle));
    DispatchQueue::runThreadSafeBlock([this, path] {
        if (m_library)
            m_library->addPort(path);
    });
    showEntry(NSAppData::initLocalAppWithPath(path));
    return port;
}

void PortPageInstallation::showEntry(const std::shared_ptr<NSAppData> &entry)
{
    const std::shared_ptr<PortPageInstallation> self = shared_from_this();
    DispatchQueue::dispatchBlockInMainQueue([self, entry] {
        if (self->m_page)
            self->m_page->setAppData(entry, [] {});
    });
}

// --- Saving the description -----------------------------------------------------

QComboBox *PortPageInstallation::downloadSaveCombo()
{
    if (!m_downloadSaveCombo)
        m_downloadSaveCombo = std::make_unique<QComboBox>();
    return m_downloadSaveCombo.get();
}

void PortPageInstallation::setSaveOptionsForWSIDownloadWithAppData(const std::shared_ptr<NSAppData> &entry)
{
    QComboBox *combo = downloadSaveCombo();
    combo->clear();
    const QVariantList sources = entry ? entry->sourcesList() : QVariantList();
    for (const QVariant &source : sources)
        combo->addItem(sourceName(source.toMap()));
    if (sources.isEmpty())
        combo->addItem(kOtherSource);
    combo->setCurrentIndex(0);
}

void PortPageInstallation::downloadGameWSI()
{
    const std::shared_ptr<NSAppData> entry = shownEntry();
    if (!entry || !entry->isAppInTheServer())
        return;
    setSaveOptionsForWSIDownloadWithAppData(entry);
    QRXFilePanelRequest panel;
    panel.kind = QRXFilePanelRequest::Save;
    const QVariantList folders = UserDefaults::arrayForKey(QStringLiteral("Main Folder"));
    if (!folders.isEmpty())
        panel.directory = folders.first().toString();
    panel.nameFieldValue = entry->appName().replace(QLatin1Char(':'), QStringLiteral(" -"));
    panel.allowedFileTypes = {QStringLiteral("wsi2")};
    panel.title = MGLocalized("Save WSI2 at...");
    panel.accessoryView = downloadSaveCombo();
    const QString target = QRXFilePanel::runBackgroundThreadModalWithSavePanel(panel);
    if (target.isEmpty())
        return;
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        QFile::remove(target);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("There is already a WSI file in the followed location which couldn't be removed!"));
        return;
    }
    const std::shared_ptr<PortPageInstallation> self = shared_from_this();
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("descriptionViewDownloadWSI")), DispatchQueue::PriorityNormal, false,
        [self, entry, target] {
            const std::shared_ptr<WrapperCreation> creator = self->m_creator;
            if (!creator)
                return;
            const QString source = DispatchQueue::returnThreadSafeBlock<QString>(
                [self] { return self->downloadSaveCombo()->currentText(); });
            const QString address = NSMarrowgateClient::downloadLinkForPortWithID(entry->appID(), source);
            if (address.isEmpty())
                return;
            const std::optional<NSWineskinPortData> description = creator->downloadWsiFile(address, entry->appName());
            if (!description)
                return;
            if (const Result<void> saved = AtomicFile::writeData(target, description->wsi2()); !saved)
                QRXAlert::showAlertOfType(
                    AlertTypeError, MGLocalized("The WSI2 file couldn't be saved at \"%1\": %2").arg(target, saved.message()));
        });
}

// --- A port that has gone -------------------------------------------------------

void PortPageInstallation::askAboutMissingApp(const QString &wrapperPath)
{
    const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setAlertType(AlertTypeCritical);
        alert.setMessageText(MGLocalized("App Missing"));
        alert.setInformativeText(MGLocalized("Your app isn't in the specified place. Did you moved the app to another "
                                             "place and want it to be located again or it was deleted and you want to "
                                             "remove it from the list?"));
        alert.addButtonWithTitle(MGLocalized("Locate the App"));
        alert.addButtonWithTitle(MGLocalized("Remove it"));
    });
    // The library's views are changed on the main thread only.
    DispatchQueue::runThreadSafeBlock([this, wrapperPath, answer] {
        if (!m_library)
            return;
        m_library->removeLocalApp(wrapperPath);
        if (answer == ModalResponseFirstButton)
            m_library->addApplication();
    });
}
