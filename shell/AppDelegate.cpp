#include "shell/AppDelegate.h"

#include "editing/NSWineLogView.h"
#include "editing/NSWineLogWindow.h"
#include "editing/publishing/WrapperUploader.h"
#include "install/NSInstallerWindow.h"
#include "install/WrapperCreation.h"
#include "model/ui/NSNeededResourcesWindow.h"
#include "library/NSAppData.h"
#include "model/NSWineskinPortData.h"
#include "library/NSDescriptionView.h"
#include "model/NSPathUtilities.h"
#include "model/NSPortManager.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/DesktopIntegration.h"
#include "platform/InstanceChannel.h"
#include "library/NSAppsFoldersList.h"
#include "library/NSLibraryTabView.h"
#include "platform/AppInfo.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NotificationNames.h"
#include "platform/NSNotificationCenter.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/QRXUpdater.h"
#include "platform/ui/QRXView.h"
#include "platform/ServiceSettings.h"
#include "platform/SystemPaths.h"
#include "platform/SystemTexts.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMGDeveloperClient.h"
#include "server/NSMarrowgateClient.h"
#include "shell/CrashLogCheck.h"
#include "shell/DailyProcedures.h"
#include "shell/FeedbackWindow.h"
#include "shell/LayerServices.h"
#include "editing/NSScreenRecorder.h"
#include "platform/ScreenCapture.h"
#include "platform/UserDefaultsKeys.h"
#include "shell/CustomPortHelper.h"
#include "shell/MGThemeResources.h"
#include "shell/NSToolsController.h"
#include "shell/DeveloperAccountController.h"
#include "shell/MainWindow.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSLightDarkModeRadioMatrix.h"
#include "shell/NSPreferencesView.h"
#include "shell/TabsManager.h"
#include "shell/widgets/NSColorHex.h"
#include "shell/widgets/NSColoredButton.h"
#include "shell/widgets/NSMGWebView.h"
#include "shell/widgets/NSProgressView.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>


namespace {

// The games folder's name in each language the file manager shows it in.
const QList<QPair<QString, QString>> kGamesFolderNames = {
    {QStringLiteral("en"), QStringLiteral("Games")},  {QStringLiteral("es"), QStringLiteral("Juegos")},
    {QStringLiteral("de"), QStringLiteral("Spiele")}, {QStringLiteral("du"), QStringLiteral("Games")},
    {QStringLiteral("fr"), QStringLiteral("Jeux")},   {QStringLiteral("it"), QStringLiteral("Giochi")},
    {QStringLiteral("pt"), QStringLiteral("Jogos")},  {QStringLiteral("ru"), QStringLiteral("Игры")},
};

QString marrowgateText(const char *text)
{
    return MGLocalized(text);
}

// A window that opens on its own goes where it can be seen: over the main
// window when that is up, else in the middle of the screen, and never past
// the screen's edges (a window never placed opens in the screen's corner).
void placeOnScreen(QWidget *window, const QWidget *over)
{
    QScreen *screen = over->isVisible() ? over->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame(QPoint(), window->frameGeometry().size().boundedTo(available.size()));
    frame.moveCenter(over->isVisible() ? over->frameGeometry().center() : available.center());
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() - frame.height() + 1));
    window->resize(window->size().boundedTo(available.size()));
    window->move(frame.topLeft());
}

// Shows the window in front and makes it key, from any thread; a window
// shown for the first time goes over `over`.
void bringToFront(const QPointer<QWidget> &window, const QPointer<QWidget> &over)
{
    DispatchQueue::runThreadSafeBlock([window, over] {
        if (!window || !over)
            return;
        if (!window->isVisible())
            placeOnScreen(window, over);
        window->show();
        window->raise();
        window->activateWindow();
    });
}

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

// Why a catalogue entry couldn't be had: the unset server, else the connection.
QString catalogueFailureText()
{
    return NSMarrowgateClient::catalogueFailureText();
}

} // namespace

AppDelegate::AppDelegate(const QStringList &arguments, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
    , m_uploader(std::make_unique<WrapperUploader>())
    , m_window(std::make_unique<MainWindow>())
    , m_creator(std::make_shared<WrapperCreation>())
    , m_fnKeyState(std::make_shared<FnKeyState>())
    , m_instanceChannel(std::make_unique<InstanceChannel>())
    , m_unplacedHomeTable(std::make_unique<NSHomePreferencesTableView>())
    , m_homePreferencesTable(m_unplacedHomeTable.get())
{
    // The Quit command asks first while a port is being installed.
    connect(m_window->quitAction(), &QAction::triggered, this, &AppDelegate::closeSafely);
    connect(m_window->preferencesAction(), &QAction::triggered, this, &AppDelegate::showPreferencesWindow);
    connect(m_window->newCustomPortAction(), &QAction::triggered, this, &AppDelegate::createBlankWrapper);
    connect(m_window->newCustomPortWithHelperAction(), &QAction::triggered, this,
            &AppDelegate::createBlankWrapperWithHelper);
    connect(m_window->installWsiFileAction(), &QAction::triggered, this, &AppDelegate::installWsiFile);
    m_homePreferencesTable->setHomeView(m_window->homeView());
    wireInstallations();
    m_feedbackWindow = new FeedbackWindow(m_window.get());
    wireDeveloperUploader();
}

// The port pages' developer commands, the Developer menu's "Add application"
// and the add button of the server list all go to the one uploader.
void AppDelegate::wireDeveloperUploader()
{
    for (NSDescriptionView *page : libraryTabSelector()->descriptionViews())
        page->setDeveloperActions(m_uploader.get());
    const auto addApplication = [uploader = m_uploader.get()] { uploader->addApplicationToServer(); };
    m_window->developerAccount()->setAddApplicationAction(addApplication);
    libraryTabSelector()->setCatalogueEntryAdder(addApplication);
}

// The library and the port pages install through the installation controller;
// it never calls back into them: they add the finished port themselves.
void AppDelegate::wireInstallations()
{
    libraryTabSelector()->setPortInstaller(
        [this](const NSWineskinPortData &description, NSLibraryTabView::PortInstalled installed) {
            if (m_creator)
                m_creator->installPortData(description, std::move(installed));
            else
                installed(QString());
        });
    // The needed-resources window keeps the master wrapper current through it.
    std::weak_ptr<WrapperCreation> creator = m_creator;
    m_window->setNeededResourcesCreator(
        {&MasterWrapperUpdate::currentWineskinWrapperVersion, [creator] {
             const std::shared_ptr<WrapperCreation> controller = creator.lock();
             return controller && controller->masterWrapperUpdate().updateWineskin();
         }});
    // Each layout has its own port page; both install through the same controller.
    for (NSDescriptionView *page : libraryTabSelector()->descriptionViews()) {
        page->setCreator(m_creator);
        page->setLibraryTabView(libraryTabSelector());
    }
}

void AppDelegate::createBlankWrapper()
{
    if (!m_creator)
        return;
    m_creator->createBlankPortWithCompletionHandler(addingFinishedPort());
}

std::function<void(bool, const QString &)> AppDelegate::addingFinishedPort()
{
    QPointer<AppDelegate> self = this;
    return [self](bool failed, const QString &path) {
        if (failed)
            return;
        // From the creator's queue; dropped when the program has ended meanwhile.
        DispatchQueue::dispatchBlockInMainQueue([self, path] {
            if (self)
                self->libraryTabSelector()->addPort(path);
        });
    };
}

void AppDelegate::createBlankWrapperWithHelper()
{
    QPointer<AppDelegate> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("createBlankWrapperWithHelper")), DispatchQueue::PriorityNormal, false,
        [self] {
            const std::optional<NSWineskinPortData> portData = CustomPortHelper::portDataFromAnswers();
            DispatchQueue::dispatchBlockInMainQueue([self, portData] {
                if (!self)
                    return;
                if (portData)
                    self->installCustomPort(*portData);
                if (self->m_helperRecorder)
                    self->m_helperRecorder(portData.has_value());
            });
        });
}

void AppDelegate::installCustomPort(const NSWineskinPortData &portData)
{
    if (!m_creator)
        return;
    m_creator->createPortFromWSI(portData, addingFinishedPort());
}

void AppDelegate::observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                                        const QRXHIDDeviceRef &device)
{
    Q_UNUSED(name);
    Q_UNUSED(cookie);
    Q_UNUSED(device);
    // Only a key going down counts.
    if (value != 1)
        return;
    // Read at every key, so a change in the preferences works at once.
    const auto key = std::uint32_t(usage);
    const std::uint32_t screenshotKey = UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::screenshotHotKey);
    if (screenshotKey != UserDefaultsKeys::noHotKey && screenshotKey == key) {
        const QString path = reserveScreenCapturePath(QStringLiteral("png"));
        if (!ScreenCapture::startScreenshotAtPath(path))
            QFile::remove(path);
        return;
    }
    const std::uint32_t recordKey = UserDefaultsKeys::hotKeyUsageForKey(UserDefaultsKeys::recordScreenHotKey);
    if (recordKey == UserDefaultsKeys::noHotKey || recordKey != key)
        return;
    const QString path = filePathForScreenCaptureWithExtension(QStringLiteral("mov"));
    QPointer<AppDelegate> self = this;
    QMetaObject::invokeMethod(qApp, [self, path] {
        if (self)
            self->m_window->toolsController()->screenRecorder()->recordScreenWithDefaultOptionsAtPath(path);
    });
}

QString AppDelegate::reserveScreenCapturePath(const QString &extension)
{
    // The grabber writes its file a moment later: an empty file holds the
    // name meanwhile, so that a second picture in the same second gets a
    // name of its own. The grabber's file replaces it.
    QDir().mkpath(SystemPaths::desktopFolder());
    QString path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = filePathForScreenCaptureWithExtension(extension);
        QFile placeholder(path);
        if (placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            break;
    }
    return path;
}

QString AppDelegate::filePathForScreenCaptureWithExtension(const QString &extension, const QDateTime &now)
{
    const QString base = QStringLiteral("%1/%2 %3")
                             .arg(SystemPaths::desktopFolder(), QStringLiteral("Marrowgate Screen Capture"),
                                  now.toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")));
    QString candidate = QStringLiteral("%1.%2").arg(base, extension);
    for (int counter = 2; QFileInfo(candidate).isFile(); ++counter)
        candidate = QStringLiteral("%1 %2.%3").arg(base, QString::number(counter), extension);
    return candidate;
}

AppDelegate::~AppDelegate()
{
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(this);
    QRXUserNotificationCenter &center = QRXUserNotificationCenter::defaultUserNotificationCenter();
    if (center.delegate() == this)
        center.setDelegate(nullptr);
}

QWidget *AppDelegate::debugWindow() const
{
    if (!m_debugWindow)
        m_debugWindow = new NSWineLogWindow(m_window.get());
    return m_debugWindow;
}

NSWineLogView *AppDelegate::debugTextView() const
{
    debugWindow();
    return m_debugWindow->logView();
}

NSLibraryTabView *AppDelegate::libraryTabSelector() const
{
    return m_window->libraryTabSelector();
}

NSProgressView *AppDelegate::progressView() const
{
    return m_window->progressView();
}

void AppDelegate::step(const QString &name) const
{
    if (m_stepRecorder)
        m_stepRecorder(name);
}

void AppDelegate::applicationWillFinishLaunching()
{
    step(QStringLiteral("lookForCrashLogs"));
    // Decided before the start goes on: a crash in key capture keeps the
    // keyboards unobserved from this start on. Only its sending waits for
    // the network and the user.
    const std::optional<CrashLogCheck::CrashLog> crashLog = CrashLogCheck::crashLogToReport();
    m_crashLogCheck = runOnQueue(QStringLiteral("lookForCrashLogs"), [crashLog] {
        if (crashLog)
            CrashLogCheck::reportCrashLog(*crashLog);
    });

    if (AppInfo::isAppTranslocationActive()) {
        step(QStringLiteral("appTranslocation"));
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            marrowgateText("You might be seeing this window after an update or after downloading the Marrowgate for the "
                           "first time.\n\nDue to the App Translocation introduced in macOS 10.12, you can't use the "
                           "Marrowgate directly after downloading it, or after updating it from a folder other than the "
                           "Applications folder.\n\nMarrowgate will try to fix the issue by itself, but you may "
                           "experience a heavy slowdown during that startup."));
        if (AppInfo::originalBundlePath().isEmpty()) {
            QRXAlert::showAlertOfType(
                AlertTypeCritical,
                marrowgateText("Marrowgate's bundle path couldn't be detected! Close the Marrowgate, move the "
                               "Marrowgate application to a different folder and then launch it again. Everything "
                               "should run fine after that."));
            m_terminated = true;
            emit terminationRequested();
            return;
        }
        AppInfo::disableAppTranslocation();
    }

    if (QRXComputerInformation::isMacOsIncompatibleHighSierraBeta()) {
        step(QStringLiteral("incompatibleHighSierraBeta"));
        QRXAlert::showAlertOfType(
            AlertTypeWarning,
            marrowgateText("Marrowgate is incompatible with the first two macOS 10.13.2 Beta versions (builds 17C60c and "
                           "17C67b), and that includes your system. You should update (or downgrade) to a different "
                           "macOS version to use the Marrowgate. No ports will work in your actual system, and we can't "
                           "give you support until you update."));
    }

    verifyNeededFolders();
    verifyGamesFolder();
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_terminated)
        return;
    if (willStartAutomaticInstallation()) {
        step(QStringLiteral("automaticInstallation"));
        if (m_automaticInstaller)
            m_automaticInstaller(launchDescriptionPath());
        return;
    }

    step(QStringLiteral("sendApplicationLaunchEvent"));
    NSGoogleAnalytics::sendApplicationLaunchEvent();
    step(QStringLiteral("loginWithStoredDeveloperCredentials"));
    // The server's answer arrives later; until then the account is logged off.
    NSMGDeveloperClient::sharedInstance().loginWithStoredCredentialsInBackground();
    beginWithWindowAppearance();
    loadAppTheme();
    reloadHomeView();
    loadNewsWebsite();
    step(QStringLiteral("userNotificationCenterDelegate"));
    QRXUserNotificationCenter::defaultUserNotificationCenter().setDelegate(this);

    // Off the main thread: a server that is down or slow must not hold the
    // window back. The questions it may raise are modal wherever they come from.
    step(QStringLiteral("requirementChecks"));
    auto checks = std::make_shared<std::promise<void>>();
    m_requirementChecks = checks->get_future().share();
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("requirementChecks")),
                                         DispatchQueue::PriorityBackground, false, [checks] {
                                             runRequirementChecks();
                                             checks->set_value();
                                         });

    step(QStringLiteral("setInstanceEqualsToSelf"));
    progressView()->setThemePropertiesReader(&MGThemeResources::themeProperties);
    // What was made before it could read the theme draws it now.
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    progressView()->setInstanceEqualsToSelf();
    startHandlingUrlEvents();
    checkIfShouldAutomaticallyCheckForUpdates();
    checkIfFnToggleIsEnabled();
    loadInitialLibraryTab();
    step(QStringLiteral("specificDayProcedures"));
    step(QStringLiteral("showGoogleAnalyticsDialog"));
    // Holds no pointer to the delegate: the queue may outlive it.
    m_dayProcedures = runOnQueue(QStringLiteral("specificDayProcedures"),
                                 [feedback = QPointer<QWidget>(m_feedbackWindow), over = QPointer<QWidget>(m_window.get())] {
                                     DailyProcedures::specificDayProcedures([feedback, over] { bringToFront(feedback, over); });
                                     DailyProcedures::showGoogleAnalyticsDialog();
                                 });

    step(QStringLiteral("disableWebSpellingCorrection"));
    UserDefaults::setObject(false, spellingCorrectionKey);
    UserDefaults::synchronize();
    step(QStringLiteral("touchBarCustomization"));

    step(QStringLiteral("observeThemeChanges"));
    NSNotificationCenter::defaultCenter()->addObserver(UpdateThemeComponents, this,
                                                       [this](const QVariant &) { loadAppTheme(); });
    if (!UserDefaults::boolForKey(disableKeyCaptureKey, false)) {
        step(QStringLiteral("observeKeyboards"));
        QRXDeviceObserver::sharedObserver().observeDevicesOfTypes({HIDUsageKeyboard, HIDUsageKeypad}, this);
    }
}

void AppDelegate::lookForCrashLogs()
{
    CrashLogCheck::lookForCrashLogs();
}

void AppDelegate::specificDayProcedures()
{
    DailyProcedures::specificDayProcedures([this] { showFeedbackWindow(); });
}

void AppDelegate::showGoogleAnalyticsDialog()
{
    DailyProcedures::showGoogleAnalyticsDialog();
}

void AppDelegate::showFeedbackWindow()
{
    bringToFront(m_feedbackWindow, m_window.get());
}

void AppDelegate::sendFeedback()
{
    m_feedbackWindow->sendFeedback();
}

bool AppDelegate::hasFinishedCrashLogCheck() const
{
    return hasEnded(m_crashLogCheck);
}

bool AppDelegate::hasFinishedDayProcedures() const
{
    return hasEnded(m_dayProcedures);
}

void AppDelegate::runRequirementChecks()
{
    const QVariant incompatible = NSMarrowgateClient::marrowgateRequirement(
        {QStringLiteral("macOS"), QStringLiteral("minimumIncompatibleVersion")});
    // The server's macOS limits say nothing about a system that isn't macOS.
    if (incompatible.isValid() && QRXComputerInformation::isMac()
        && NSMarrowgateClient::macOsVersionMeetsRequirement({QStringLiteral("macOS"),
                                                              QStringLiteral("minimumIncompatibleVersion")})) {
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  marrowgateText("Marrowgate is incompatible with your macOS version. You should be "
                                                 "using a macOS version lower than %1. You need to downgrade to an "
                                                 "older version or the Marrowgate will not work properly.")
                                      .arg(incompatible.toString()));
    }
    const QVariant broken = NSMarrowgateClient::marrowgateRequirement({QStringLiteral("BrokenVersions")});
    if (broken.typeId() == QMetaType::QVariantList && broken.toList().contains(AppInfo::version())) {
        NSMarrowgateClient::showUpdateDialogWithMessage(
            marrowgateText("Your Marrowgate version was labeled has broken. It means that it has some bug that makes the "
                           "created ports unplayable, or that damages already installed ports while trying to edit/play "
                           "them. In order to avoid problems, please, update the Marrowgate to the latest version."));
    }
    // The program's own minimum version, straight to the update dialog.
    NSMarrowgateClient::marrowgateVersionMeetsRequirement(
        {},
        marrowgateText("Your Marrowgate version is too outdated and no longer is supported. In order to use our latest "
                       "features and avoid bugs and crashes, update the Marrowgate."),
        true);
}

bool AppDelegate::hasFinishedRequirementChecks() const
{
    return m_requirementChecks.valid()
        && m_requirementChecks.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return true;
}

void AppDelegate::closeSafely()
{
    step(QStringLiteral("closeSafely"));
    const auto installing = [](const std::shared_ptr<WrapperCreation> &creator) {
        return creator && creator->session().isCreatingPort();
    };
    if (installing(m_creator) || installing(m_automaticCreator)) {
        const bool close = QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning,
            marrowgateText("%1 is installing a port at the moment. Do you really want to close it?")
                .arg(AppInfo::applicationName()),
            false);
        if (!close)
            return;
        // An open wizard would refuse the quit: the installations end first,
        // as their Cancel ends them, and their wizards close.
        for (const std::shared_ptr<WrapperCreation> &creator : {m_creator, m_automaticCreator}) {
            if (installing(creator))
                creator->abandonInstallation();
        }
    }
    emit terminationRequested();
}

void AppDelegate::applicationWillTerminate()
{
    step(QStringLiteral("sendApplicationTerminateEvent"));
    NSGoogleAnalytics::sendApplicationTerminateEvent();
    step(QStringLiteral("stopObservingDevices"));
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(this);
    restoreFnKeyState();
    stopHandlingUrlEvents();
}

void AppDelegate::restoreFnKeyState()
{
    // Only a state measured at the start is put back: an early quit must not
    // rewrite the user's setting with a guess.
    if (!m_fnKeyState->measured.load())
        return;
    step(QStringLiteral("restoreFnKeyState"));
    const QString tool = AppInfo::originalBundlePath().isEmpty() ? QString()
                                                                  : AppInfo::resourcesFolder() + QStringLiteral("/fntoggle");
    if (tool.isEmpty() || !QFileInfo(tool).isExecutable())
        return; // no fn-key tool on this system
    QRXTask::run({tool, m_fnKeyState->usingFnKeys.load() ? QStringLiteral("on") : QStringLiteral("off")});
}

bool AppDelegate::wasUsingFnKeysFunctionsOnStartup() const
{
    return m_fnKeyState->usingFnKeys.load();
}

QStringList AppDelegate::neededFolders()
{
    const QString wineskin = SystemPaths::applicationSupportFolder(QStringLiteral("Wineskin"));
    const QString support = SystemPaths::applicationSupportFolder(AppInfo::applicationName());
    // The library's default folder: a fresh home has none, and a new port's
    // default place would then be the Desktop, outside every library folder,
    // where the library can't remove it from the disk.
    return {SystemPaths::applicationsFolder(),
            wineskin + QStringLiteral("/Engines"),
            wineskin + QStringLiteral("/Wrapper"),
            wineskin + QStringLiteral("/EngineBase"),
            SystemPaths::winetricksCacheFolder(),
            support,
            support + QStringLiteral("/IconCache"),
            support + QStringLiteral("/InstallerCache"),
            support + QStringLiteral("/Themes"),
            support + QStringLiteral("/Joysticks")};
}

void AppDelegate::verifyNeededFolders()
{
    step(QStringLiteral("verifyNeededFolders"));
    for (const QString &folder : neededFolders()) {
        if (!QFileInfo(folder).isDir())
            QDir().mkpath(folder);
    }
}

void AppDelegate::verifyGamesFolder()
{
    step(QStringLiteral("verifyGamesFolder"));
    const bool exists = QFileInfo(SystemPaths::gamesFolder()).isDir();
    if (exists)
        createOrFixGamesFolder();
    if (UserDefaults::boolForKey(offeredGamesFolderKey, false))
        return;
    if (!exists) {
        const bool create = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
                                alert.setMessageText(marrowgateText("Games folder"));
                                alert.setInformativeText(SystemTexts::gamesFolderQuestion());
                                alert.addButtonWithTitle(MGLocalized("Yes"));
                                alert.addButtonWithTitle(MGLocalized("No"));
                            })
            == ModalResponseFirstButton;
        if (create)
            createOrFixGamesFolder();
    }
    UserDefaults::setObject(1, offeredGamesFolderKey);
    UserDefaults::synchronize();
}

void AppDelegate::createOrFixGamesFolder()
{
    const QString folder = SystemPaths::gamesFolder();
    if (!QFileInfo(folder).isDir()) {
        // On a fresh home the folder that holds it isn't there either.
        QDir().mkpath(folder);
        if (SystemPaths::foldersHaveLocalizedNamesAndIcons()) {
            // A private folder: a fixed name in the shared temporary folder
            // could be planted by someone else.
            QTemporaryDir unpacked(SystemPaths::temporaryFolder() + QStringLiteral("/games-XXXXXX"));
            if (unpacked.isValid()) {
                QRXTask::run({AppInfo::resourcesFolder() + QStringLiteral("/7za"), QStringLiteral("x"),
                              AppInfo::resourcesFolder() + QStringLiteral("/games.7z"),
                              QStringLiteral("-o") + unpacked.path(), QStringLiteral("-y")});
                QRXFileManager::setCustomIconForPath(QImage(unpacked.path() + QStringLiteral("/games.icns")), folder);
            }
        }
    }
    if (!SystemPaths::foldersHaveLocalizedNamesAndIcons())
        return;
    const QString localized = folder + QStringLiteral("/.localized");
    if (!QFileInfo(localized).isDir())
        QDir().mkdir(localized);
    if (!QFileInfo(localized).isWritable())
        return;
    for (const auto &[language, name] : kGamesFolderNames) {
        const QString line = QStringLiteral("\"%1\"=\"%2\";").arg(QStringLiteral("Games"), name);
        // UTF-16 with its byte-order mark, as the file manager reads strings files.
        QByteArray bytes("\xFF\xFE", 2);
        bytes.append(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
        // Not reported: the next launch writes them again.
        static_cast<void>(AtomicFile::writeData(localized + QLatin1Char('/') + language + QStringLiteral(".strings"), bytes));
    }
}

QString AppDelegate::lightDarkMode()
{
    return NSLightDarkModeRadioMatrix::lightDarkMode();
}

void AppDelegate::beginWithWindowAppearance()
{
    step(QStringLiteral("beginWithWindowAppearance"));
    NSLightDarkModeRadioMatrix::beginWithWindowAppearance();
}

void AppDelegate::loadAppTheme()
{
    step(QStringLiteral("loadAppTheme"));
    beginWithWindowAppearance();
    const QImage background = MGThemeResources::themeImageNamed(MGThemeResources::windowImageFileName);
    if (!background.isNull())
        m_window->windowView()->setBackgroundImage(background);

    NSLibraryTabView *library = libraryTabSelector();
    const QList<NSColoredButton *> smallButtons = {library->actionButton(), library->trailerButton(),
                                                   library->collectionActionButton(),
                                                   library->collectionTrailerButton(), library->moreButton(),
                                                   library->collectionMoreButton()};
    const QImage smallImage = MGThemeResources::themeImageNamed(MGThemeResources::smallButtonImageFileName);
    if (!smallImage.isNull()) {
        for (NSColoredButton *button : smallButtons)
            button->setIcon(QIcon(QPixmap::fromImage(smallImage)));
    }
    const QImage bigImage = MGThemeResources::themeImageNamed(MGThemeResources::bigButtonImageFileName);
    if (!bigImage.isNull())
        library->collectionBottomButton()->setIcon(QIcon(QPixmap::fromImage(bigImage)));

    const QVariantMap properties = MGThemeResources::themeProperties();
    const QColor smallText = NSColorHex::colorFromValue(properties.value(MGThemeResources::smallButtonTextColorKey));
    const QColor bigText = NSColorHex::colorFromValue(properties.value(MGThemeResources::bigButtonTextColorKey));
    for (NSColoredButton *button : smallButtons)
        button->setTextColor(smallText);
    library->collectionBottomButton()->setTextColor(bigText);
}

void AppDelegate::loadInitialLibraryTab()
{
    step(QStringLiteral("loadInitialLibraryTab"));
    if (!UserDefaults::hasKey(useOldLibraryKey)) {
        UserDefaults::setObject(false, useOldLibraryKey);
        UserDefaults::synchronize();
        return;
    }
    if (UserDefaults::boolForKey(useOldLibraryKey, false))
        libraryTabSelector()->selectTabViewItemAtIndex(0);
}

void AppDelegate::reloadHomeView()
{
    step(QStringLiteral("reloadHomeView"));
    m_homePreferencesTable->reloadHomeView();
}

NSPreferencesView *AppDelegate::preferencesWindow()
{
    // Its six pages cost the start more than the first window's own.
    if (m_preferencesWindow)
        return m_preferencesWindow;
    m_preferencesWindow = new NSPreferencesView(m_window.get(), m_unplacedHomeTable.release());
    auto *foldersList = new NSAppsFoldersList;
    foldersList->setLibraryTabView(libraryTabSelector());
    foldersList->awakeFromNib();
    m_preferencesWindow->setAppsFoldersView(foldersList);
    return m_preferencesWindow;
}

void AppDelegate::showPreferencesWindow()
{
    NSPreferencesView *window = preferencesWindow();
    if (!window->isVisible())
        placeOnScreen(window, m_window.get());
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::loadNewsWebsite()
{
    step(QStringLiteral("loadNewsWebsite"));
    const QString page = ServiceSettings::newsPageURL();
    if (!m_window->newsWebView()->loadURLWithString(page.isEmpty() ? QString() : page + QStringLiteral("#page-content-title")))
        showMarrowgateTab(MainWindow::LibraryTab);
}

void AppDelegate::checkIfShouldAutomaticallyCheckForUpdates()
{
    step(QStringLiteral("checkIfShouldAutomaticallyCheckForUpdates"));
    QRXUpdater::sharedUpdater().setAutomaticallyChecksForUpdates(
        UserDefaults::boolForKey(QRXUpdater::automaticChecksKey, true));
}

void AppDelegate::checkIfFnToggleIsEnabled()
{
    step(QStringLiteral("checkIfFnToggleIsEnabled"));
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("setFnToggleState")),
                                         DispatchQueue::PriorityBackground, false, [state = m_fnKeyState] {
                                             state->usingFnKeys.store(QRXComputerInformation::isUsingFnKeysFunctions());
                                             state->measured.store(true);
                                         });
}

QString AppDelegate::launchDescriptionPath() const
{
    return m_arguments.size() > 1 ? m_arguments.at(1) : QString();
}

bool AppDelegate::willStartAutomaticInstallation() const
{
    const QString path = launchDescriptionPath();
    return path.endsWith(QStringLiteral(".wsi")) || path.endsWith(QStringLiteral(".wsi2"));
}

void AppDelegate::showMarrowgateTab(qint64 index)
{
    m_window->tabManager()->openTab(index);
}

void AppDelegate::userNotificationActionButtonClicked(const QVariantMap &userInfo)
{
    shouldRunAppAtPath(userInfo.value(QStringLiteral("path")).toString());
}

bool AppDelegate::applicationOpenFile(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("app"))
        return shouldRunAppAtPath(path);
    if (extension == QStringLiteral("wsi") || extension == QStringLiteral("wsi2"))
        return shouldRunWsiFile(path);
    if (extension == QStringLiteral("exe") || extension == QStringLiteral("bat") || extension == QStringLiteral("msi")) {
        const QString port = libraryTabSelector()->portToRunExecutableFile(path);
        return !port.isEmpty() && shouldRunExeFile(path, port);
    }
    if (extension == QStringLiteral("log")) {
        DispatchQueue::runThreadSafeBlock([&] {
            QWidget *window = debugWindow();
            if (!window->isVisible())
                placeOnScreen(window, m_window.get());
            window->show();
            window->raise();
            window->activateWindow();
            debugTextView()->loadWineLogAtPath(path);
            // Shown as it is: a log opened from outside belongs to no running port.
            debugTextView()->stopRefreshing();
        });
        return true;
    }
    return false;
}

bool AppDelegate::shouldRunAppAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return libraryTabSelector()->gameDescriptionView()->runAppAtPath(path);
}

bool AppDelegate::shouldRunWsiFile(const QString &path)
{
    libraryTabSelector()->installWsiFile(path);
    return true;
}

bool AppDelegate::shouldRunExeFile(const QString &exePath, const QString &portPath)
{
    if (!QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(portPath)))
        return false;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("appDelegateRunExeFile")),
                                         DispatchQueue::PriorityNormal, false, [exePath, portPath] {
                                             const auto port = NSPortManager::managerForWrapperAtPath(portPath);
                                             if (!port)
                                                 return;
                                             if (!port->mainExeHasInvalidPath()) {
                                                 port->runEXE(exePath, std::nullopt, false);
                                                 return;
                                             }
                                             // A port without its program yet: this is its installer,
                                             // and a shortcut it leaves may name the program.
                                             const QStringList runPaths = port->runEXEInstaller(exePath, std::nullopt, true);
                                             const QString chosen = NSPortManager::chooseNewMainExePathFromList(runPaths);
                                             if (chosen.isNull())
                                                 return;
                                             QString message;
                                             const bool written = NSWineskinPortDataWriter::setMainExeDataAtPort(
                                                 *port, QVariantMap{{WrapperSettingsKeys::exePath, chosen}}, true, &message);
                                             if (!written || !port->synchronizePlist())
                                                 QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("The new run path of \"%1\" couldn't be saved.\n\n%2").arg(port->path(), message).trimmed());
                                         });
    return true;
}

void AppDelegate::installWsiFile()
{
    QRXFilePanelRequest panel;
    panel.title = MGLocalized("Select the WSI or WSI2 file");
    panel.allowedFileTypes = {QStringLiteral("wsi"), QStringLiteral("wsi2")};
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(panel);
    if (!chosen.isEmpty())
        shouldRunWsiFile(chosen.first());
}

qint64 AppDelegate::catalogueIDOfLink(const QString &link)
{
    const QStringList parts = link.split(QStringLiteral("://"));
    if (parts.size() < 2 || parts.first() != QStringLiteral("mgid"))
        return 0;
    // The number's leading digits; whatever follows them is ignored.
    const QString &rest = parts.at(1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits).isDigit() && rest.at(digits).unicode() < 128)
        ++digits;
    bool ok = false;
    const qint64 number = rest.left(digits).toLongLong(&ok);
    return ok ? number : 0;
}

void AppDelegate::handleURLEvent(const QString &link)
{
    const qint64 appID = catalogueIDOfLink(link);
    if (appID != 0)
        showDescriptionOfAppWithID(appID);
}

void AppDelegate::showDescriptionOfAppWithID(qint64 appID)
{
    step(QStringLiteral("showDescriptionOfAppWithID %1").arg(appID));
    QPointer<NSDescriptionView> page = libraryTabSelector()->gameDescriptionView();
    QPointer<AppDelegate> self = this;
    // The entry comes from the catalogue service: fetched off the main thread
    // so that a slow server never freezes the window.
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadServerApps")),
                                         DispatchQueue::PriorityNormal, false, [page, self, appID] {
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(appID);
        if (!entry)
            QRXAlert::showAlertOfType(AlertTypeError, catalogueFailureText());
        DispatchQueue::dispatchBlockInMainQueue([page, self, entry] {
            if (!page || !self)
                return;
            page->setAppData(entry, [page, self] {
                if (!page || !self)
                    return;
                self->libraryTabSelector()->showPortDescriptionTab();
                self->showMarrowgateTab(MainWindow::LibraryTab);
                page->runOrInstallGame();
                self->step(QStringLiteral("installGame"));
            });
        });
    });
}

void AppDelegate::startHandlingUrlEvents()
{
    step(QStringLiteral("startHandlingUrlEvents"));
    // Links and documents of later starts reach this instance from now on.
    m_instanceChannel->listen([this](const QStringList &arguments) {
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        openArguments(arguments);
        // An installation under way keeps its wizard in front: the main
        // window came forward over it for what was handed over.
        NSInstallerWindow *wizard = m_creator ? m_creator->installerWizard() : nullptr;
        if (wizard && wizard->isVisible()) {
            wizard->raise();
            wizard->activateWindow();
        }
    });
    DesktopIntegration::registerProgram(QCoreApplication::applicationFilePath());
    LayerServices::takeProgramLinks(this);
}

void AppDelegate::stopHandlingUrlEvents()
{
    step(QStringLiteral("stopHandlingUrlEvents"));
    m_instanceChannel->close();
    LayerServices::takeProgramLinks(nullptr);
}

bool AppDelegate::isHandlingUrlEvents() const
{
    return m_instanceChannel->isListening();
}

bool AppDelegate::isLink(const QString &argument)
{
    return argument.contains(QStringLiteral("://"));
}

QStringList AppDelegate::absoluteArguments(const QStringList &arguments, const QString &workingFolder)
{
    QStringList absolute;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        absolute.append(i == 0 || argument.isEmpty() || isLink(argument)
                            ? argument
                            : QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument)));
    }
    return absolute;
}

void AppDelegate::openArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (isLink(argument)) {
            handleURLEvent(argument);
            continue;
        }
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (!QFileInfo::exists(path)) {
            QRXAlert::showAlertOfType(AlertTypeError,
                                      marrowgateText("The document \"%1\" couldn't be found.").arg(path));
            continue;
        }
        applicationOpenFile(path);
    }
}
