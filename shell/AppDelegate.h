#pragma once

#include "server/NSGoogleAnalytics.h"
#include "shell/FnKeyToggle.h"
#include "shell/QueuedStartChecks.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CatalogueEntriesBuffer;
class DocumentsAndLinks;
class FeedbackWindow;
class MainWindow;
class NSMGDeveloperClient;
class NSMarrowgateClient;
class PortInstallations;
class PreferencesWindowOpener;
class ScreenCaptureHotKeys;
class WrapperUploader;

// Runs the program's start-up and shutdown. Made once, when the main window
// and the long-lived controllers are made, and kept until the program ends;
// it owns the parts that do the program's jobs and wires them at the start.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    static inline const QString useOldLibraryKey = QStringLiteral("Use old Library");
    static inline const QString spellingCorrectionKey = QStringLiteral("WebAutomaticSpellingCorrectionEnabled");
    static inline const QString disableKeyCaptureKey = QStringLiteral("Disable key capture");

    // `arguments` are the process's, the program's own path first.
    // Its windows and controllers ask `client` of the catalogue.
    AppDelegate(const QStringList &arguments, std::shared_ptr<NSMarrowgateClient> client, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Installs a port description named among the launch arguments in place
    // of the normal start.
    using AutomaticInstaller = std::function<void(const QString &descriptionPath)>;
    void setAutomaticInstaller(AutomaticInstaller installer) { m_automaticInstaller = std::move(installer); }
    // Hears the name of every start-up and shutdown step as it begins.
    using StepRecorder = std::function<void(const QString &step)>;
    void setStepRecorder(StepRecorder recorder) { m_stepRecorder = std::move(recorder); }
    // Where the start and the end are told, and what the main window tells;
    // nowhere until handed.
    void setAnalytics(const NSGoogleAnalytics &analytics);

    void applicationWillFinishLaunching();
    // What the first painted window shows is done here; the steps that change
    // nothing in it follow its first paint when it is on its way to the
    // screen, at once when it isn't shown. launchFinished() says when all are done.
    void applicationDidFinishLaunching();
    bool hasFinishedLaunching() const { return m_launchFinished; }
    static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void closeSafely();
    // The start found it can't go on and asked to end.
    bool isTerminating() const { return m_terminated; }
    void applicationWillTerminate();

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

    MainWindow *window() const { return m_window.get(); }
    // The developer's account of this run: the window logs it in and off,
    // the uploader publishes as it, and the start logs in what it remembers.
    const std::shared_ptr<NSMGDeveloperClient> &developerClient() const { return m_developer; }
    // The developer's publishing, behind the port pages' developer commands.
    WrapperUploader *uploader() const { return m_uploader.get(); }
    // Made when first asked for, at the latest when the start ends.
    FeedbackWindow *feedbackWindow();

    // The parts, each with one job.
    PortInstallations *installations() const { return m_installations.get(); }
    DocumentsAndLinks *documents() const { return m_documents.get(); }
    PreferencesWindowOpener *preferences() const { return m_preferences.get(); }
    ScreenCaptureHotKeys *hotKeys() const { return m_hotKeys.get(); }
    const FnKeyToggle &fnKeys() const { return m_fnKeys; }
    const QueuedStartChecks &startChecks() const { return m_startChecks; }

signals:
    // The program should end now (the quit command, or a start that can't go on).
    void terminationRequested();
    // Every step of the start has run: links and documents handed at the
    // start can be opened.
    void launchFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(const QString &name) const;
    void wireDeveloperUploader();
    void restoreFnKeyState();
    // The steps of the start after those the first painted window shows.
    void finishLaunching();

    QStringList m_arguments;
    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    const std::shared_ptr<NSMGDeveloperClient> m_developer;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
    // Made before the window and gone after it: the port pages point at it.
    std::unique_ptr<WrapperUploader> m_uploader;
    // The library's catalogue entries, shared with the work that may outlive the window.
    std::shared_ptr<CatalogueEntriesBuffer> m_catalogueEntries;
    std::unique_ptr<MainWindow> m_window;
    // Made after the window and gone before it: they point at it.
    std::unique_ptr<PortInstallations> m_installations;
    std::unique_ptr<DocumentsAndLinks> m_documents;
    std::unique_ptr<PreferencesWindowOpener> m_preferences;
    std::unique_ptr<ScreenCaptureHotKeys> m_hotKeys;
    FnKeyToggle m_fnKeys;
    QueuedStartChecks m_startChecks;
    AutomaticInstaller m_automaticInstaller;
    StepRecorder m_stepRecorder;
    bool m_terminated = false;
    bool m_windowPainted = false;
    bool m_launchRestWaiting = false;
    bool m_launchFinished = false;
    FeedbackWindow *m_feedbackWindow = nullptr;
};
