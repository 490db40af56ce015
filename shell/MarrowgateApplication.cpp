#include "shell/MarrowgateApplication.h"

#include "platform/AppInfo.h"
#include "platform/InstanceChannel.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "shell/AppDelegate.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QTimer>

int MarrowgateApplication::run(int argc, char **argv, const std::function<void(AppDelegate &)> &whenShown)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppInfo::applicationName());
    QApplication::setApplicationVersion(AppInfo::version());
    QApplication::setOrganizationDomain(QStringLiteral("marrowgate.org"));
    QApplication::setQuitOnLastWindowClosed(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());

    // A program already running takes what this start was given, and shows itself.
    const QStringList arguments = QApplication::arguments();
    if (InstanceChannel::sendToRunningInstance(arguments.mid(1)))
        return 0;

    AppDelegate delegate(arguments);
    QObject::connect(&delegate, &AppDelegate::terminationRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::applicationWillTerminate);
    delegate.setAutomaticInstaller([&delegate](const QString &descriptionPath) {
        QRXAlert::showAlertOfType(AlertTypeWarning,
                                  MGLocalized("%1 can't install a port description given at launch yet: open %2 and "
                                              "install it from there.")
                                      .arg(AppInfo::applicationName(), descriptionPath));
        emit delegate.terminationRequested();
    });

    delegate.applicationWillFinishLaunching();
    if (delegate.isTerminating())
        return app.exec();
    delegate.window()->show();
    QTimer::singleShot(0, &delegate, [&delegate, whenShown] {
        delegate.applicationDidFinishLaunching();
        if (!delegate.willStartAutomaticInstallation())
            delegate.openArguments(delegate.launchArguments());
        if (whenShown)
            whenShown(delegate);
    });
    return app.exec();
}
