#include "shell/AppDelegate.h"

#include "publishing/WrapperUploader.h"
#include "library/CatalogueEntriesBuffer.h"
#include "library/NSDescriptionView.h"
#include "library/NSLibraryTabView.h"
#include "platform/AppInfo.h"
#include "platform/Localization.h"
#include "platform/NotificationNames.h"
#include "platform/NSNotificationCenter.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/QRXUpdater.h"
#include "platform/ui/QRXView.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMGDeveloperClient.h"
#include "server/NSMarrowgateClient.h"
#include "shell/CrashLogCheck.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/FeedbackWindow.h"
#include "shell/MGThemeResources.h"
#include "shell/DeveloperAccountController.h"
#include "shell/MainWindow.h"
#include "shell/NeededFolders.h"
#include "shell/NSHomePreferencesTableView.h"
#include "shell/NSLightDarkModeRadioMatrix.h"
#include "shell/PortInstallations.h"
#include "shell/PreferencesWindowOpener.h"
#include "shell/ScreenCaptureHotKeys.h"
#include "shell/TabsManager.h"
#include "shell/WindowPlacement.h"
#include "widgets/NSColorHex.h"
#include "widgets/NSColoredButton.h"
#include "widgets/NSMGWebView.h"
#include "widgets/NSProgressView.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

namespace {

// How long the last steps of the start wait at most for the window's first paint.
constexpr int kFirstPaintWaitMs = 1000;

QString marrowgateText(const char *text)
{
    return MGLocalized(text);
}

} // namespace

AppDelegate::AppDelegate(const QStringList &arguments, std::shared_ptr<NSMarrowgateClient> client, QObject *parent)
    : QObject(parent)
    , m_arguments(arguments)
    , m_catalogue(std::move(client))
    , m_developer(std::make_shared<NSMGDeveloperClient>())
    , m_uploader(std::make_unique<WrapperUploader>(m_catalogue, m_developer))
    , m_catalogueEntries(std::make_shared<CatalogueEntriesBuffer>())
    , m_window(std::make_unique<MainWindow>(m_catalogue, m_catalogueEntries))
    , m_installations(std::make_unique<PortInstallations>(m_window.get(), m_catalogue))
    , m_documents(std::make_unique<DocumentsAndLinks>(m_window.get(), m_installations.get(),
                                                      [this](const QString &name) { step(name); }))
    , m_preferences(std::make_unique<PreferencesWindowOpener>(m_window.get()))
    , m_hotKeys(std::make_unique<ScreenCaptureHotKeys>(m_window.get()))
{
    // The Quit command asks first while a port is being installed.
    connect(m_window->quitAction(), &QAction::triggered, this, &AppDelegate::closeSafely);
    connect(m_window->preferencesAction(), &QAction::triggered, this,
            [this] { m_preferences->showPreferencesWindow(); });
    wireDeveloperUploader();
    m_window->installEventFilter(this);
}

AppDelegate::~AppDelegate() = default;

void AppDelegate::setAnalytics(const NSGoogleAnalytics &analytics)
{
    m_analytics = analytics;
    m_window->setAnalytics(analytics);
    m_uploader->setAnalytics(analytics);
    m_installations->setAnalytics(analytics);
}

FeedbackWindow *AppDelegate::feedbackWindow()
{
    if (!m_feedbackWindow)
        m_feedbackWindow = new FeedbackWindow(m_window.get());
    return m_feedbackWindow;
}

// The port pages' developer commands, the Developer menu's "Add application"
// and the add button of the server list all go to the one uploader, which
// publishes as the account the window logs in.
void AppDelegate::wireDeveloperUploader()
{
    m_window->developerAccount()->setDeveloperClient(m_developer);
    m_window->libraryTabSelector()->setPortPagesDeveloperActions(m_uploader.get());
    const auto addApplication = [uploader = m_uploader.get()] { uploader->addApplicationToServer(); };
    m_window->developerAccount()->setAddApplicationAction(addApplication);
    m_window->libraryTabSelector()->setCatalogueEntryAdder(addApplication);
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
    m_startChecks.reportCrashLog(CrashLogCheck::crashLogToReport(), m_analytics);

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

    step(QStringLiteral("verifyNeededFolders"));
    NeededFolders::verifyNeededFolders();
    step(QStringLiteral("verifyGamesFolder"));
    NeededFolders::verifyGamesFolder();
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
    m_analytics.sendApplicationLaunchEvent();
    step(QStringLiteral("loginWithStoredDeveloperCredentials"));
    // The server's answer arrives later; until then the account is logged off.
    m_developer->loginWithStoredCredentialsInBackground();
    beginWithWindowAppearance();
    loadAppTheme();
    loadNewsWebsite();
    step(QStringLiteral("userNotificationCenterDelegate"));
    QRXUserNotificationCenter::defaultUserNotificationCenter().setDelegate(m_documents.get());

    // Off the main thread: a server that is down or slow must not hold the
    // window back. The questions it may raise are modal wherever they come from.
    step(QStringLiteral("requirementChecks"));
    m_startChecks.runRequirementChecks(m_catalogue);

    step(QStringLiteral("setInstanceEqualsToSelf"));
    m_window->progressView()->setThemePropertiesReader(&MGThemeResources::themeProperties);
    // What was made before it could read the theme draws it now.
    NSNotificationCenter::defaultCenter()->postNotificationName(UpdateThemeComponents);
    m_window->progressView()->setInstanceEqualsToSelf();

    if (!m_window->isVisible() || m_windowPainted) {
        finishLaunching();
        return;
    }
    m_launchRestWaiting = true;
    // A window that is never drawn (on another desktop) must not keep the
    // links of later starts from this instance for long.
    QTimer::singleShot(kFirstPaintWaitMs, this, [this] {
        if (m_launchRestWaiting) {
            m_launchRestWaiting = false;
            finishLaunching();
        }
    });
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window.get() && event->type() == QEvent::Paint && m_window->isVisible() && !m_windowPainted) {
        m_windowPainted = true;
        m_window->removeEventFilter(this);
        // After the paint's event has returned: the window is on the screen then.
        QTimer::singleShot(0, this, [this] {
            if (m_launchRestWaiting) {
                m_launchRestWaiting = false;
                finishLaunching();
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::finishLaunching()
{
    if (m_terminated)
        return;
    // The window never opens on the home page: it is composed once the
    // window is on the screen, before any click can open it.
    step(QStringLiteral("reloadHomeView"));
    m_preferences->homePreferencesTable()->reloadHomeView();
    m_documents->startHandlingUrlEvents();
    checkIfShouldAutomaticallyCheckForUpdates();
    checkIfFnToggleIsEnabled();
    loadInitialLibraryTab();
    step(QStringLiteral("specificDayProcedures"));
    step(QStringLiteral("showGoogleAnalyticsDialog"));
    // Holds no pointer to the delegate: the queue may outlive it.
    m_startChecks.runDayProcedures(
        [feedback = QPointer<QWidget>(feedbackWindow()), over = QPointer<QWidget>(m_window.get())] {
            WindowPlacement::bringToFront(feedback, over);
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
        QRXDeviceObserver::sharedObserver().observeDevicesOfTypes({HIDUsageKeyboard, HIDUsageKeypad}, m_hotKeys.get());
    }
    m_launchFinished = true;
    emit launchFinished();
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
    if (m_installations->isInstalling()) {
        const bool close = QRXAlert::showBooleanAlertOfType(
            AlertTypeWarning,
            marrowgateText("%1 is installing a port at the moment. Do you really want to close it?")
                .arg(AppInfo::applicationName()),
            false);
        if (!close)
            return;
        // An open wizard would refuse the quit: the installations end first,
        // as their Cancel ends them, and their wizards close.
        m_installations->abandonInstallations();
    }
    emit terminationRequested();
}

void AppDelegate::applicationWillTerminate()
{
    step(QStringLiteral("sendApplicationTerminateEvent"));
    m_analytics.sendApplicationTerminateEvent();
    step(QStringLiteral("stopObservingDevices"));
    QRXDeviceObserver::sharedObserver().stopObservingForDelegate(m_hotKeys.get());
    restoreFnKeyState();
    m_documents->stopHandlingUrlEvents();
}

void AppDelegate::restoreFnKeyState()
{
    if (!m_fnKeys.hasMeasured())
        return;
    step(QStringLiteral("restoreFnKeyState"));
    m_fnKeys.restore();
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

    // The port pages' buttons of a layout not built yet take it when it is.
    NSLibraryTabView::ButtonsTheme theme;
    const QImage smallImage = MGThemeResources::themeImageNamed(MGThemeResources::smallButtonImageFileName);
    if (!smallImage.isNull())
        theme.smallIcon = QIcon(QPixmap::fromImage(smallImage));
    const QImage bigImage = MGThemeResources::themeImageNamed(MGThemeResources::bigButtonImageFileName);
    if (!bigImage.isNull())
        theme.bigIcon = QIcon(QPixmap::fromImage(bigImage));
    const QVariantMap properties = MGThemeResources::themeProperties();
    theme.smallTextColor = NSColorHex::colorFromValue(properties.value(MGThemeResources::smallButtonTextColorKey));
    theme.bigTextColor = NSColorHex::colorFromValue(properties.value(MGThemeResources::bigButtonTextColorKey));
    m_window->libraryTabSelector()->setButtonsTheme(theme);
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
        m_window->libraryTabSelector()->selectTabViewItemAtIndex(0);
}

void AppDelegate::loadNewsWebsite()
{
    step(QStringLiteral("loadNewsWebsite"));
    const QString page = ServiceSettings::newsPageURL();
    if (!m_window->newsWebView()->loadURLWithString(page.isEmpty() ? QString() : page + QStringLiteral("#page-content-title")))
        m_window->tabManager()->openTab(MainWindow::LibraryTab);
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
    m_fnKeys.measure();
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
