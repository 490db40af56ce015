#pragma once

#include "platform/QRXDeviceObserver.h"
#include "platform/QRXUserNotificationCenter.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <future>

class InstanceChannel;
class NSAppData;
class NSWineskinPortData;
class MainWindow;
class NSWineLogView;
class NSWineLogWindow;
class QWidget;
class NSLibraryTabView;
class NSProgressView;
class NSHomePreferencesTableView;
class NSPreferencesView;
class WrapperCreation;
class WrapperUploader;

class FeedbackWindow;

// Runs the program's start-up and shutdown. Made once, when the main window
// and the long-lived controllers are made, and kept until the program ends.
class AppDelegate : public QObject, public QRXDeviceObserverDelegate, public QRXUserNotificationCenterDelegate
{
    Q_OBJECT

public:
    static inline const QString offeredGamesFolderKey = QStringLiteral("Offered Games folder");
    static inline const QString useOldLibraryKey = QStringLiteral("Use old Library");
    static inline const QString spellingCorrectionKey = QStringLiteral("WebAutomaticSpellingCorrectionEnabled");
    static inline const QString disableKeyCaptureKey = QStringLiteral("Disable key capture");

    // `arguments` are the process's, the program's own path first.
    explicit AppDelegate(const QStringList &arguments, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Installs a port description named among the launch arguments in place
    // of the normal start.
    using AutomaticInstaller = std::function<void(const QString &descriptionPath)>;
    void setAutomaticInstaller(AutomaticInstaller installer) { m_automaticInstaller = std::move(installer); }
    // Hears the name of every start-up and shutdown step as it begins.
    using StepRecorder = std::function<void(const QString &step)>;
    void setStepRecorder(StepRecorder recorder) { m_stepRecorder = std::move(recorder); }

    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void closeSafely();
    // The start found it can't go on and asked to end.
    bool isTerminating() const { return m_terminated; }
    void applicationWillTerminate();

    void verifyNeededFolders();
    static QStringList neededFolders();
    void verifyGamesFolder();
    void createOrFixGamesFolder();

    static QString lightDarkMode();
    void beginWithWindowAppearance();
    void loadAppTheme();
    void loadInitialLibraryTab();
    void loadNewsWebsite();
    void checkIfShouldAutomaticallyCheckForUpdates();
    void checkIfFnToggleIsEnabled();

    bool willStartAutomaticInstallation() const;
    QString launchDescriptionPath() const;
    // What the start was given after the program's own path.
    QStringList launchArguments() const { return m_arguments.mid(1); }
    void showMarrowgateTab(qint64 index);

    MainWindow *window() const { return m_window.get(); }
    // Made when first asked for: the Preferences command, or a test.
    NSPreferencesView *preferencesWindow();
    // Loads the home tab's blocks and grid and lays the tab out.
    void reloadHomeView();
    void showPreferencesWindow();
    NSLibraryTabView *libraryTabSelector() const;
    NSProgressView *progressView() const;
    WrapperCreation *creator() const { return m_creator.get(); }
    void setCreator(std::shared_ptr<WrapperCreation> creator) { m_creator = std::move(creator); }
    // The controller of a description given at launch; Quit asks while it installs too.
    void setAutomaticCreator(std::shared_ptr<WrapperCreation> creator) { m_automaticCreator = std::move(creator); }
    // The developer's publishing, behind the port pages' developer commands.
    WrapperUploader *uploader() const { return m_uploader.get(); }

    bool wasUsingFnKeysFunctionsOnStartup() const;
    bool hasMeasuredFnKeys() const { return m_fnKeyState->measured.load(); }
    // The requirement checks started at launch have answered.
    bool hasFinishedRequirementChecks() const;

    void userNotificationActionButtonClicked(const QVariantMap &userInfo) override;

    // A document opened from outside, by its lower-cased extension; YES when handled.
    bool applicationOpenFile(const QString &path);
    bool shouldRunAppAtPath(const QString &path);
    bool shouldRunWsiFile(const QString &path);
    bool shouldRunExeFile(const QString &exePath, const QString &portPath);
    // Lets the user pick a description file to install.
    void installWsiFile();

    // The catalogue number of an "mgid://" link; 0 for anything else.
    static qint64 catalogueIDOfLink(const QString &link);
    void handleURLEvent(const QString &link);
    // Links and documents handed over by a later start of the program are
    // taken from here until the handler is removed.
    void startHandlingUrlEvents();
    void stopHandlingUrlEvents();
    bool isHandlingUrlEvents() const;
    void showDescriptionOfAppWithID(qint64 appID);
    // What a start was given after the program's own path: documents and links.
    // A document that isn't there is told.
    void openArguments(const QStringList &arguments);
    // A start's arguments with its documents named from `workingFolder`, so
    // that they mean the same to a program running elsewhere; links and the
    // program's own path stay as they are.
    static QStringList absoluteArguments(const QStringList &arguments, const QString &workingFolder);

    // The File menu's custom ports: the installation controller's own
    // questions, or the helper's; the finished port joins the library. The
    // helper's questions run off the main thread, as their answers need the
    // catalogue.
    void createBlankWrapper();
    void createBlankWrapperWithHelper();
    // The helper's questions ended (nothing, or a description handed to the
    // installation controller); for tests.
    using HelperRecorder = std::function<void(bool handedOn)>;
    void setHelperRecorder(HelperRecorder recorder) { m_helperRecorder = std::move(recorder); }

    // The screen-capture hot keys, heard on the key recorder's thread.
    void observedEventWithName(const QString &name, std::uint32_t cookie, int usage, qint64 value,
                               const QRXHIDDeviceRef &device) override;
    // A path on the desktop free for a new capture with that extension.
    static QString filePathForScreenCaptureWithExtension(const QString &extension,
                                                         const QDateTime &now = QDateTime::currentDateTime());

    // The window of a log opened from outside, made on first use.
    QWidget *debugWindow() const;
    NSWineLogView *debugTextView() const;

    // The crash report of the previous run, the days of use with their
    // tutorial and feedback request, and the analytics notice. The start
    // runs them on queues of their own: they test the server's reachability,
    // post mail and wait for the user. Called directly, they block.
    void lookForCrashLogs();
    void specificDayProcedures();
    void showGoogleAnalyticsDialog();
    // From any thread.
    void showFeedbackWindow();
    void sendFeedback();
    FeedbackWindow *feedbackWindow() const { return m_feedbackWindow; }
    bool hasFinishedCrashLogCheck() const;
    bool hasFinishedDayProcedures() const;

signals:
    // The program should end now (the quit command, or a start that can't go on).
    void terminationRequested();

private:
    struct FnKeyState
    {
        std::atomic<bool> measured{false};
        std::atomic<bool> usingFnKeys{false};
    };

    static bool isLink(const QString &argument);
    void step(const QString &name) const;
    void wireInstallations();
    // Hands a custom port's description to the installation controller.
    void installCustomPort(const NSWineskinPortData &portData);
    // A free capture path on the desktop, held by an empty file.
    static QString reserveScreenCapturePath(const QString &extension);
    // Adds the port an installation finished to the library, on the main thread.
    std::function<void(bool failed, const QString &wrapperPath)> addingFinishedPort();
    void wireDeveloperUploader();
    static void runRequirementChecks();
    void restoreFnKeyState();

    QStringList m_arguments;
    // Made before the window and gone after it: the port pages point at it.
    std::unique_ptr<WrapperUploader> m_uploader;
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<WrapperCreation> m_creator;
    std::shared_ptr<WrapperCreation> m_automaticCreator;
    std::shared_ptr<FnKeyState> m_fnKeyState;
    AutomaticInstaller m_automaticInstaller;
    StepRecorder m_stepRecorder;
    HelperRecorder m_helperRecorder;
    std::shared_future<void> m_requirementChecks;
    bool m_terminated = false;
    std::unique_ptr<InstanceChannel> m_instanceChannel;
    // Fills the home tab from the start on; the preferences window takes it
    // when it is made.
    std::unique_ptr<NSHomePreferencesTableView> m_unplacedHomeTable;
    NSHomePreferencesTableView *m_homePreferencesTable = nullptr;
    NSPreferencesView *m_preferencesWindow = nullptr;
    mutable NSWineLogWindow *m_debugWindow = nullptr;

    FeedbackWindow *m_feedbackWindow = nullptr;
    std::shared_future<void> m_crashLogCheck;
    std::shared_future<void> m_dayProcedures;
};
