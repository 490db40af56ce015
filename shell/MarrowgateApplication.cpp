#include "shell/MarrowgateApplication.h"

#include "installation/WrapperCreation.h"
#include "library/NSLibraryTabView.h"
#include "model/NSWineskinPortData.h"
#include "platform/AppInfo.h"
#include "platform/DispatchQueue.h"
#include "platform/InstanceChannel.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/SessionBus.h"
#include "server/NSGoogleAnalytics.h"
#include "shell/AppDelegate.h"
#include "shell/DocumentsAndLinks.h"
#include "shell/PortInstallations.h"
#include "server/NSMarrowgateClient.h"
#include "shell/LayerServices.h"
#include "shell/MGThemeResources.h"
#include "shell/MainWindow.h"
#include "widgets/WebEngineSandbox.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QImageWriter>
#include <QScopeGuard>
#include <QTimer>

namespace {

// The program's first image read loads every image-format plugin and the
// libraries behind them (each plugin is asked whether it reads the format
// before Qt's own reader is used): a read of a tiny image on a queue does it
// while the main window is made, and the window's own first image is read at
// once.
void loadImageFormatsInBackground()
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadImageFormats")),
                                         DispatchQueue::PriorityNormal, false, [] {
                                             QBuffer buffer;
                                             buffer.open(QIODevice::WriteOnly);
                                             QImage pixel(1, 1, QImage::Format_ARGB32);
                                             pixel.fill(Qt::transparent);
                                             if (QImageWriter(&buffer, "png").write(pixel))
                                                 static_cast<void>(QImage::fromData(buffer.data()));
                                         });
}

// The first text the main window lays out (its search field's) reads the
// desktop's fonts first, a walk of the font configuration and caches that no
// earlier step needs: a queue does it while the application's services and
// the window's first widgets are made, and that text waits for what is left.
void loadFontsInBackground()
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadFonts")),
                                         DispatchQueue::PriorityNormal, false,
                                         [] { static_cast<void>(QFontDatabase::families()); });
}

// The theme's pictures the main window shows at once (the grid's shelf, the
// window's background, the port pages' buttons) are decoded on a queue while
// the window is made: it finds them read, or reads one itself if the queue is
// behind, never waiting for it.
void readThemePicturesInBackground()
{
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("readThemePictures")), DispatchQueue::PriorityNormal, false, [] {
            for (const QString &name : {MGThemeResources::dockImageFileName, MGThemeResources::windowImageFileName,
                                        MGThemeResources::smallButtonImageFileName,
                                        MGThemeResources::bigButtonImageFileName})
                static_cast<void>(MGThemeResources::themeImageNamed(name));
        });
}

} // namespace

int MarrowgateApplication::run(int argc, char **argv, const std::function<void(AppDelegate &)> &whenShown)
{
    // No OpenGL context is shared from the start: the web views make the one
    // their engine needs when the first of them shows a page.
    WebEngineSandbox::prepareThisProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::applicationName());
    QApplication::setApplicationVersion(AppInfo::version());
    QApplication::setOrganizationDomain(QStringLiteral("marrowgate.org"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    // The main window's first widget with a text asks for the session bus;
    // its connection (a launcher's fork when there is no bus address) is
    // made meanwhile.
    SessionBus::connectInBackground();
    loadFontsInBackground();
    // Outlives the delegate: the end-of-run hit is sent on the way out.
    const NSGoogleAnalytics analytics;
    // The run's one catalogue client: the model's hooks and every window ask it.
    const auto catalogue = std::make_shared<NSMarrowgateClient>(analytics);
    LayerServices::registerAll(catalogue);
    readThemePicturesInBackground();
    LayerServices::registerAnalytics(analytics);

    // A program already running takes what this start was given, and shows
    // itself. It runs in a working folder of its own: documents are named
    // from this start's.
    const QStringList arguments = DocumentsAndLinks::absoluteArguments(QApplication::arguments(), QDir::currentPath());
    if (InstanceChannel::sendToRunningInstance(arguments.mid(1))) {
        DispatchQueue::endWorkAtExit();
        return 0;
    }
    // Waited for with the rest of the work at the end.
    loadImageFormatsInBackground();

    AppDelegate delegate(arguments, catalogue);
    delegate.setAnalytics(analytics);
    // The game menu's developer commands follow the account the delegate logs in.
    LayerServices::registerDeveloperAccount(delegate.developerClient());
    QObject::connect(&delegate, &AppDelegate::terminationRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    // A description given at launch has a controller of its own; its port
    // stays where the installation put it, out of the library, and the
    // program ends with the installation's window.
    std::shared_ptr<WrapperCreation> automaticCreator;
    delegate.setAutomaticInstaller([&delegate, &automaticCreator, catalogue, analytics](const QString &descriptionPath) {
        automaticCreator = std::make_shared<WrapperCreation>(catalogue);
        automaticCreator->setAnalytics(analytics);
        delegate.installations()->setAutomaticCreator(automaticCreator);
        const auto end = [&delegate] {
            DispatchQueue::dispatchBlockInMainQueue([&delegate] { emit delegate.terminationRequested(); });
        };
        // Reading may ask questions: off the main thread.
        DispatchQueue::dispatchQueueWithName(
            DispatchQueue::queueLabel(QStringLiteral("automaticInstallation")), DispatchQueue::PriorityNormal, false,
            [creator = automaticCreator, descriptionPath, end] {
                const std::optional<NSWineskinPortData> description
                    = NSLibraryTabView::portDataForWsiFileAtPath(descriptionPath);
                if (!description) {
                    end();
                    return;
                }
                creator->createPortFromWSI(*description, [end](bool, const QString &) { end(); });
            });
    });

    // Work started on the way out (the end-of-run report) is waited for too,
    // and the blocks left for the main thread are let go, before the
    // delegate and the controller they may use are destroyed.
    const auto waitForWork = qScopeGuard([] { DispatchQueue::endWorkAtExit(); });

    delegate.applicationWillFinishLaunching();
    if (delegate.isTerminating())
        return app.exec();
    delegate.window()->show();
    // What the start was handed is opened once every step of the start has run.
    QObject::connect(&delegate, &AppDelegate::launchFinished, &delegate,
                     [&delegate] { delegate.documents()->openArguments(delegate.launchArguments()); },
                     Qt::SingleShotConnection);
    QTimer::singleShot(0, &delegate, [&delegate, whenShown] {
        delegate.applicationDidFinishLaunching();
        if (whenShown)
            whenShown(delegate);
    });
    return app.exec();
}
