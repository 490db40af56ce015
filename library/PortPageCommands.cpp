#include "library/PortPageCommands.h"

#include "editing/NSWSIConfiguration.h"
#include "installation/EnginePreparation.h"
#include "installation/WrapperCreation.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/NSLibraryTabView.h"
#include "library/NSLibraryView.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinEngine.h"
#include "model/NSWineskinPortData.h"
#include "model/PortKind.h"
#include "model/WinetricksScript.h"
#include "platform/AddressSecurity.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXFileViewer.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "server/NSMarrowgateClient.h"
#include "widgets/NSProgressView.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>

#include <exception>

namespace {

const QString kEngineBundle = QStringLiteral("/Contents/Frameworks/wswine.bundle");

void runOnQueue(const QString &label, std::function<void()> task)
{
    DispatchQueue::dispatchQueueWithName(label, DispatchQueue::PriorityNormal, false, std::move(task));
}

bool somethingIsAt(const QString &path)
{
    return !path.isEmpty() && (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
}

QString reportLine(const QString &label, const QString &value)
{
    const QString font = QStringLiteral("font-family: Helvetica; font-size: 12pt;");
    return QStringLiteral("<span style=\"%1 font-weight: bold;\">%2</span><span style=\"%1\">%3<br></span>")
        .arg(font, label.toHtmlEscaped(), value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
}

// The engine a wrapper names may be one for a Mac, which the launcher
// passes over for this system's Wine: the details name the one that runs.
QString wineThatRuns(const QString &wrapperPath)
{
    const NSWineskinEngine::RunningWine wine = NSWineskinEngine::wineRunningPortAtPath(wrapperPath);
    if (!wine.found)
        return MGLocalized("no Wine: the wrapper's engine doesn't run on this system, and this system has no Wine");
    return wine.wrappersOwn ? MGLocalized("the wrapper's engine, %1").arg(wine.version)
                            : MGLocalized("this system's Wine, %1").arg(wine.version);
}

// Engines come from the store and from the listings; an empty choice would
// tell the user nothing of which one failed.
QString emptyEngineListMessage()
{
    const QString store = NSWineskinEngine::enginesFolder();
    QStringList listings;
    for (const QString &address : {ServiceSettings::wrapperToolSiteURL(), ServiceSettings::catalogueServerURL()}) {
        if (!address.isEmpty())
            listings.append(address);
    }
    if (listings.isEmpty())
        return MGLocalized("No engine can be offered: the engine store %1 holds none, and no engine listing is set up. "
                           "Set \"%2\" (%3) or \"%4\" (%5) in the settings file %6 and try again.")
            .arg(store, ServiceSettings::kWrapperToolSiteURL, ServiceSettings::purpose(ServiceSettings::kWrapperToolSiteURL),
                 ServiceSettings::kCatalogueServerURL, ServiceSettings::purpose(ServiceSettings::kCatalogueServerURL),
                 SystemPaths::userDefaultsFile());
    return MGLocalized("No engine can be offered: the engine store %1 holds none, and the engine listings of %2 offered "
                       "none: they couldn't be reached or list no engine. Check the network connection and try again.")
        .arg(store, listings.join(QStringLiteral(", ")));
}

QString noFileManagerMessage(const QString &path)
{
    return MGLocalized("No file manager could show \"%1\". Install one, or make one the default application for "
                       "folders, and try again.")
        .arg(path);
}

void setProgressSubtitle(const QString &subtitle)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->setSubtitle(subtitle, ProgressPriorityPortPage);
}

} // namespace

PortPageCommands::PortPageCommands(NSDescriptionView *page)
    : m_page(page)
    , m_catalogue(page->catalogueClient())
{
}

PortPageCommands::~PortPageCommands()
{
    delete m_wsiConfigurationWindow;
    delete m_moreButtonMenu;
}

// --- The more button ----------------------------------------------------------

void PortPageCommands::moreButton(QWidget *sender)
{
    if (!m_page || !sender)
        return;
    try {
        QMenu *menu = m_page->menuForGame(m_page->appData(), true);
        if (!menu)
            return;
        delete m_moreButtonMenu;
        m_moreButtonMenu = menu;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(moreButtonMenuPosition(sender));
    } catch (const std::exception &exception) {
        QRXAlert::showAlertOfType(AlertTypeError, QString::fromUtf8(exception.what()));
    }
}

QPoint PortPageCommands::moreButtonMenuPosition(const QWidget *sender)
{
    return sender->mapToGlobal(sender->rect().bottomLeft() + QPoint(5, 8));
}

// --- The file manager ----------------------------------------------------------

void PortPageCommands::showInFinder()
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    if (path.isEmpty())
        return;
    if (!somethingIsAt(path)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Port not found!"));
        return;
    }
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewShowInFileManager")), [path] {
        if (!QRXFileViewer::activateFileViewerSelectingPaths({path}))
            QRXAlert::showAlertOfType(AlertTypeError, noFileManagerMessage(SystemTexts::portFolderOfBundle(path)));
    });
}

void PortPageCommands::openDrive(QObject *sender)
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    const auto *item = qobject_cast<const QAction *>(sender);
    if (path.isEmpty() || !item)
        return;
    const QChar letter = QChar(char16_t(item->data().toInt())).toUpper();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return;
    // Wine names its drive links in lower case, and this disk tells cases apart.
    QString prefix = NSPathUtilities::winePrefixForPortAtPath(path);
    if (!prefix.isEmpty() && !prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    const QString drive = prefix + QStringLiteral("dosdevices/%1:/").arg(letter.toLower());
    if (prefix.isEmpty() || !QFileInfo(drive).isDir()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("%1:\\ drive not found in port.").arg(letter));
        return;
    }
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewOpenDrive")), [drive] {
        if (!QRXFileViewer::openFolder(drive))
            QRXAlert::showAlertOfType(AlertTypeError, noFileManagerMessage(drive));
    });
}

// --- Removal ----------------------------------------------------------------------

void PortPageCommands::removeGame()
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    NSLibraryView *view = m_page ? m_page->libraryView() : nullptr;
    NSAppsArray *model = view ? view->appsArray() : nullptr;
    if (path.isEmpty() || !model)
        return;
    QPointer<NSDescriptionView> page = m_page;
    // Stopping a running port waits for its Wine server, and a prefix takes
    // a while to delete: on a queue, with the progress panel telling it.
    const QString name = QFileInfo(path).fileName();
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewRemoveGame")), [page, path, name] {
        bool shown = false;
        NSAppsArray::shouldRemoveLocalPort(
            path,
            [page, path] {
                DispatchQueue::dispatchBlockInMainQueue([page, path] {
                    if (NSLibraryTabView *library = page ? page->portPageInstallation().libraryTabView() : nullptr)
                        library->removeLocalApp(path);
                });
            },
            [&shown, name] {
                if (NSProgressView *panel = NSProgressView::sharedInstance()) {
                    shown = true;
                    panel->showWithPriority(ProgressPriorityPortPage);
                    panel->setMessage(MGLocalized("Removing \"%1\"...").arg(name), ProgressPriorityPortPage);
                    panel->setIndeterminate(true, ProgressPriorityPortPage);
                }
            });
        if (NSProgressView *panel = shown ? NSProgressView::sharedInstance() : nullptr)
            panel->closeWithPriority(ProgressPriorityPortPage);
    });
}

// --- The settings application and the port details ------------------------------

void PortPageCommands::launchWineskin()
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    if (path.isEmpty())
        return;
    // The settings application of a wrapper is a Mac program: off a Mac the
    // wrapper carries at most a stand-in, and its settings are edited in the
    // properties window.
    if (!QRXComputerInformation::isMac()) {
        m_page->gameProperties(nullptr);
        return;
    }
    const QString binary = NSPathUtilities::wineskinAppBinaryForPortAtPath(path);
    if (!QRXFileManager::regularFileExistsAtPath(binary) || !QProcess::startDetached(binary, {}))
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("There is no Control App available!"));
}

QString PortPageCommands::portDetailsOfWrapperAtPath(const QString &wrapperPath)
{
    const bool createdHere
        = QRXFileManager::regularFileExistsAtPath(wrapperPath + QStringLiteral("/.marrowgate"))
          || QRXFileManager::regularFileExistsAtPath(
              wrapperPath + QStringLiteral("/Contents/Resources/dosdevices/c:/windows/system32/.etagworram"));
    const QString kind = portTypeName(NSPortDataLoader::portTypeForWrapper(wrapperPath));
    const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineOfPortAtPath(wrapperPath);
    QStringList verbs;
    for (const QString &verb : NSPortDataLoader::installedWinetricksListAtPort(wrapperPath).value_or(QStringList()))
        verbs.append(QStringLiteral("   - %1").arg(verb));
    // Leading blanks of the verbs are kept as they are written.
    return QStringLiteral("<div style=\"white-space: pre-wrap;\">")
           + reportLine(QStringLiteral("Created by the Marrowgate: "), createdHere ? MGLocalized("Yes") : MGLocalized("No"))
           + reportLine(QStringLiteral("Wrapper: "), kind)
           + reportLine(QStringLiteral("Engine: "), engine ? engine->engineName() : QString())
           + reportLine(MGLocalized("Runs with: "), wineThatRuns(wrapperPath))
           + reportLine(QStringLiteral("Installed winetricks:\n"), verbs.join(QLatin1Char('\n')))
           + QStringLiteral("</div>");
}

void PortPageCommands::portInformation()
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    if (path.isEmpty())
        return;
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewPortDetails")), [path] {
        const QString report = portDetailsOfWrapperAtPath(path);
        const QString name = SystemTexts::portNameOfBundle(path);
        QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setMessageText(MGLocalized("Port Details"));
            alert.setInformativeText(MGLocalized("Details of the \"%1\" port:").arg(name));
            auto *text = new QLabel;
            text->setTextFormat(Qt::RichText);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setText(report);
            alert.setAccessoryView(text);
            alert.addButtonWithTitle(MGLocalized("OK"));
        });
    });
}

// --- The launcher's Windows tools ---------------------------------------------------

void PortPageCommands::runSelectedWrapperWithFlag(const QString &flag)
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    if (flag.isEmpty() || path.isEmpty()
        || !QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(path)))
        return;
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("listViewRunWrapperWithFlag")), [path, flag] {
        if (const auto port = NSPortManager::managerForPortAtPath(path))
            [[maybe_unused]] const Outcome<QString> ran = port->launcherRun().runWithArguments({flag}, false);
    });
}

// --- Engines ------------------------------------------------------------------------------

void PortPageCommands::replaceEngine()
{
    const std::shared_ptr<NSAppData> entry = m_page ? m_page->appData() : nullptr;
    const QString path = entry ? entry->appPath() : QString();
    if (path.isEmpty())
        return;
    const QString appName = entry->appName();
    const std::shared_ptr<WrapperCreation> creator = m_page->portPageInstallation().creator();
    if (!creator)
        return;
    // The engine lists come from the network.
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewListEngines")), [creator, path, appName] {
        const QStringList engines = NSWineskinEngine::getListOfAvailableEngines();
        if (engines.isEmpty()) {
            QRXAlert::showAlertOfType(AlertTypeError, emptyEngineListMessage());
            return;
        }
        const auto chosen = std::make_shared<QString>(engines.value(0));
        const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setMessageText(MGLocalized("Replacing engine"));
            alert.setInformativeText(MGLocalized("Which engine do you wanna use for \"%1\"?").arg(appName));
            auto *list = new QComboBox;
            list->setFixedSize(350, 24);
            list->setEditable(false);
            list->addItems(engines);
            QObject::connect(list, &QComboBox::currentTextChanged, list, [chosen](const QString &name) { *chosen = name; });
            alert.setAccessoryView(list);
            alert.addButtonWithTitle(MGLocalized("OK"));
            alert.addButtonWithTitle(MGLocalized("Cancel"));
        });
        if (answer != ModalResponseFirstButton || chosen->isEmpty())
            return;
        const QString engineName = *chosen;
        DispatchQueue::dispatchQueueWithName(QStringLiteral("REPLACE_ENGINE"), DispatchQueue::PriorityNormal, false,
                                             [creator, path, engineName] { replaceEngineOfWrapper(*creator, path, engineName); });
    });
}

bool PortPageCommands::replaceEngineOfWrapper(WrapperCreation &creator, const QString &wrapperPath,
                                              const QString &engineName)
{
    const std::optional<NSWineskinEngine> engine = NSWineskinEngine::wineskinEngineWithString(engineName);
    if (!engine)
        return false;
    NSProgressView *panel = NSProgressView::sharedInstance();
    if (panel) {
        panel->showWithPriority(ProgressPriorityPortPage);
        panel->setMessage(MGLocalized("Replacing engine..."), ProgressPriorityPortPage);
        panel->setSubtitle(MGLocalized("Downloading..."), ProgressPriorityPortPage);
    }
    int extracted = 0;
    if (downloadEngine(creator, *engine)) {
        setProgressSubtitle(MGLocalized("Extracting..."));
        extracted = creator.enginePreparation().extractEngine(engine->engineName(), wrapperPath, [wrapperPath] {
            setProgressSubtitle(MGLocalized("Configuring..."));
            return configureEngineOfWrapper(wrapperPath);
        });
        if (extracted == 0)
            QRXAlert::showAlertOfType(AlertTypeError,
                                      MGLocalized("The engine of \"%1\" couldn't be replaced by %2; it keeps its engine.")
                                          .arg(SystemTexts::portNameOfBundle(wrapperPath), engine->engineName()));
    }
    if (panel)
        panel->closeWithPriority(ProgressPriorityPortPage);
    return extracted != 0;
}

bool PortPageCommands::downloadEngine(WrapperCreation &creator, const NSWineskinEngine &engine)
{
    if (!engine.localPath().isNull())
        return true;
    const QString address
        = creator.catalogue().wineskinEnginesAvailableForDownload().value(engine.engineName());
    if (address.isEmpty())
        return false;
    // The engine is the Wine every program of the port runs in.
    if (!AddressSecurity::isEncryptedOrFromThisMachine(QUrl(address))) {
        QRXAlert::showAlertOfType(AlertTypeError, AddressSecurity::insecureProgramAddressMessage(address));
        return false;
    }
    const QString folder = NSWineskinEngine::enginesFolder();
    if (!QRXFileManager::createDirectoryAtPath(folder))
        return false;
    return creator.downloads().downloadFile(QUrl(address),
                                            folder + QLatin1Char('/') + engine.engineName() + QStringLiteral(".tar.7z"),
                                            false, true, ProgressPriorityPortPage);
}

bool PortPageCommands::configureEngineOfWrapper(const QString &wrapperPath)
{
    return WinetricksScript::makeExecutable(wrapperPath + kEngineBundle)
           && EnginePreparation::runEngineSetupSteps(wrapperPath);
}

// --- Export -------------------------------------------------------------------------------

NSWSIConfiguration *PortPageCommands::wsiConfigurationWindow()
{
    if (!m_wsiConfigurationWindow)
        m_wsiConfigurationWindow = new NSWSIConfiguration(m_catalogue);
    return m_wsiConfigurationWindow;
}

void PortPageCommands::exportAsWsi2()
{
    const QString path = m_page ? m_page->selectedGamePath() : QString();
    if (path.isEmpty())
        return;
    // Reading the wrapper may run its wine to learn the engine.
    const std::weak_ptr<PortPageCommands> commands = weak_from_this();
    runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewExportWsi2")), [commands, path] {
        const std::optional<NSWineskinPortData> description = NSWineskinPortData::initWithPortAtPath(path);
        DispatchQueue::dispatchBlockInMainQueue([commands, path, description] {
            if (const std::shared_ptr<PortPageCommands> self = commands.lock())
                self->saveExportedDescription(path, description);
        });
    });
}

void PortPageCommands::saveExportedDescription(const QString &path, std::optional<NSWineskinPortData> description)
{
    if (!description) {
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("The port \"%1\" couldn't be read.").arg(SystemTexts::portNameOfBundle(path)));
        return;
    }
    const NSWineskinPortData *edited = wsiConfigurationWindow()->configurePortData(&*description, path);
    if (!edited)
        return;
    QRXFilePanelRequest panel;
    panel.kind = QRXFilePanelRequest::Save;
    panel.directory = SystemPaths::desktopFolder() + QLatin1Char('/');
    panel.allowedFileTypes = {QStringLiteral("wsi2")};
    panel.title = MGLocalized("Save WSI2 at...");
    const QString target = QRXFilePanel::runBackgroundThreadModalWithSavePanel(panel);
    if (target.isEmpty())
        return;
    if (const Result<void> saved = AtomicFile::writeData(target, edited->wsi2()); !saved)
        QRXAlert::showAlertOfType(AlertTypeError,
                                  MGLocalized("The WSI2 file couldn't be saved at \"%1\": %2").arg(target, saved.message()));
}

// --- The catalogue entry and the developer commands ------------------------------------------

void PortPageCommands::reloadServerAppInfo()
{
    if (m_page)
        reloadServerAppOfPage(m_page, m_page->appID(), m_catalogueEntries, m_page->analytics());
}

void PortPageCommands::reloadServerAppOfPage(const QPointer<NSDescriptionView> &page, qint64 appID,
                                             const std::shared_ptr<CatalogueEntriesBuffer> &entries,
                                             const NSGoogleAnalytics &analytics)
{
    const auto reload = [page, appID, entries, analytics] {
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(appID, analytics);
        if (entries)
            entries->setEntry(entry, appID);
        // The page is touched on the main thread only, where it may have gone meanwhile.
        DispatchQueue::dispatchBlockInMainQueue([page, entry] {
            if (page)
                page->setAppData(entry, [] {});
        });
    };
    // The fetch waits for the network, which the main thread never does.
    if (DispatchQueue::isMainThread())
        runOnQueue(DispatchQueue::queueLabel(QStringLiteral("descriptionViewReloadServerApp")), reload);
    else
        reload();
}

void PortPageCommands::runDeveloperAction(DeveloperAction action)
{
    const std::shared_ptr<NSAppData> entry = m_page ? m_page->appData() : nullptr;
    PortPageDeveloperActions *actions = m_page ? m_page->developerActions() : nullptr;
    if (!entry || !actions || !action || !entry->hasValidAppID())
        return;
    // The entry changed is the one reloaded, whatever the page shows by then.
    const qint64 appID = entry->appID();
    const QPointer<NSDescriptionView> page = m_page;
    (actions->*action)(entry, [page, appID, entries = m_catalogueEntries, analytics = m_page->analytics()] {
        reloadServerAppOfPage(page, appID, entries, analytics);
    });
}
