#include "shell/DocumentsAndLinks.h"

#include "editing/NSWineLogView.h"
#include "editing/NSWineLogWindow.h"
#include "installation/NSInstallerWindow.h"
#include "installation/WrapperCreation.h"
#include "library/NSAppData.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/PortRunner.h"
#include "library/NSLibraryTabView.h"
#include "model/NSPathUtilities.h"
#include "model/DesktopShortcutHarvest.h"
#include "model/NSPortManager.h"
#include "model/WrapperLauncherRun.h"
#include "model/NSWineskinPortDataWriter.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/DesktopIntegration.h"
#include "platform/DispatchQueue.h"
#include "platform/InstanceChannel.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXFilePanel.h"
#include "server/NSMarrowgateClient.h"
#include "shell/LayerServices.h"
#include "shell/MainWindow.h"
#include "shell/PortInstallations.h"
#include "shell/TabsManager.h"
#include "shell/WindowPlacement.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

DocumentsAndLinks::DocumentsAndLinks(MainWindow *window, PortInstallations *installations, StepRecorder step,
                                     QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_installations(installations)
    , m_step(std::move(step))
    , m_instanceChannel(std::make_unique<InstanceChannel>())
{
    connect(m_window->installWsiFileAction(), &QAction::triggered, this, &DocumentsAndLinks::installWsiFile);
}

DocumentsAndLinks::~DocumentsAndLinks()
{
    QRXUserNotificationCenter &center = QRXUserNotificationCenter::defaultUserNotificationCenter();
    if (center.delegate() == this)
        center.setDelegate(nullptr);
    // The pages' program links go to nobody rather than to a part that is gone.
    if (isHandlingUrlEvents())
        LayerServices::takeProgramLinks(nullptr);
}

void DocumentsAndLinks::step(const QString &name) const
{
    if (m_step)
        m_step(name);
}

QWidget *DocumentsAndLinks::debugWindow() const
{
    if (!m_debugWindow)
        m_debugWindow = new NSWineLogWindow(m_window);
    return m_debugWindow;
}

NSWineLogView *DocumentsAndLinks::debugTextView() const
{
    debugWindow();
    return m_debugWindow->logView();
}

void DocumentsAndLinks::userNotificationActionButtonClicked(const QVariantMap &userInfo)
{
    shouldRunAppAtPath(userInfo.value(QStringLiteral("path")).toString());
}

bool DocumentsAndLinks::applicationOpenFile(const QString &path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QStringLiteral("app"))
        return shouldRunAppAtPath(path);
    if (extension == QStringLiteral("wsi") || extension == QStringLiteral("wsi2"))
        return shouldRunWsiFile(path);
    if (extension == QStringLiteral("exe") || extension == QStringLiteral("bat") || extension == QStringLiteral("msi")) {
        const QString port = m_window->libraryTabSelector()->portToRunExecutableFile(path);
        return !port.isEmpty() && shouldRunExeFile(path, port);
    }
    if (extension == QStringLiteral("log")) {
        DispatchQueue::runThreadSafeBlock([&] {
            WindowPlacement::showInFront(debugWindow(), m_window);
            debugTextView()->loadWineLogAtPath(path);
            // Shown as it is: a log opened from outside belongs to no running port.
            debugTextView()->stopRefreshing();
        });
        return true;
    }
    return false;
}

bool DocumentsAndLinks::shouldRunAppAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return m_window->libraryTabSelector()->gameDescriptionView()->portRunner().runAppAtPath(path);
}

bool DocumentsAndLinks::shouldRunWsiFile(const QString &path)
{
    m_window->libraryTabSelector()->installWsiFile(path);
    return true;
}

bool DocumentsAndLinks::shouldRunExeFile(const QString &exePath, const QString &portPath)
{
    if (!QRXFileManager::regularFileExistsAtPath(NSPathUtilities::wineskinLauncherBinForPortAtPath(portPath)))
        return false;
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("appDelegateRunExeFile")),
                                         DispatchQueue::PriorityNormal, false, [exePath, portPath] {
                                             const auto port = NSPortManager::managerForWrapperAtPath(portPath);
                                             if (!port)
                                                 return;
                                             if (!port->mainExeHasInvalidPath()) {
                                                 [[maybe_unused]] const Outcome<QString> ran
                                                     = port->launcherRun().runEXE(exePath, std::nullopt, false);
                                                 return;
                                             }
                                             // A port without its program yet: this is its installer,
                                             // and a shortcut it leaves may name the program.
                                             const QStringList runPaths = port->launcherRun().runEXEInstaller(exePath, std::nullopt, true).value();
                                             const QString chosen = DesktopShortcutHarvest::chooseNewMainExePathFromList(runPaths);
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

void DocumentsAndLinks::installWsiFile()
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

qint64 DocumentsAndLinks::catalogueIDOfLink(const QString &link)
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

void DocumentsAndLinks::handleURLEvent(const QString &link)
{
    const qint64 appID = catalogueIDOfLink(link);
    if (appID != 0)
        showDescriptionOfAppWithID(appID);
}

void DocumentsAndLinks::showDescriptionOfAppWithID(qint64 appID)
{
    step(QStringLiteral("showDescriptionOfAppWithID %1").arg(appID));
    QPointer<NSDescriptionView> page = m_window->libraryTabSelector()->gameDescriptionView();
    QPointer<DocumentsAndLinks> self = this;
    // The entry comes from the catalogue service: fetched off the main thread
    // so that a slow server never freezes the window.
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("loadServerApps")),
                                         DispatchQueue::PriorityNormal, false, [page, self, appID, analytics = page->analytics()] {
        const std::shared_ptr<NSAppData> entry = NSAppData::initServerAppWithID(appID, analytics);
        if (!entry)
            QRXAlert::showAlertOfType(AlertTypeError, NSMarrowgateClient::catalogueFailureText());
        DispatchQueue::dispatchBlockInMainQueue([page, self, entry] {
            if (!page || !self)
                return;
            page->setAppData(entry, [page, self] {
                if (!page || !self)
                    return;
                self->m_window->libraryTabSelector()->showPortDescriptionTab();
                self->m_window->tabManager()->openTab(MainWindow::LibraryTab);
                page->portPageInstallation().runOrInstallGame();
                self->step(QStringLiteral("installGame"));
            });
        });
    });
}

void DocumentsAndLinks::startHandlingUrlEvents()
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
        WrapperCreation *creator = m_installations->creator();
        NSInstallerWindow *wizard = creator ? creator->installerWizard() : nullptr;
        if (wizard && wizard->isVisible()) {
            wizard->raise();
            wizard->activateWindow();
        }
    });
    DesktopIntegration::registerProgram(QCoreApplication::applicationFilePath());
    LayerServices::takeProgramLinks(this);
}

void DocumentsAndLinks::stopHandlingUrlEvents()
{
    step(QStringLiteral("stopHandlingUrlEvents"));
    m_instanceChannel->close();
    LayerServices::takeProgramLinks(nullptr);
}

bool DocumentsAndLinks::isHandlingUrlEvents() const
{
    return m_instanceChannel->isListening();
}

bool DocumentsAndLinks::isLink(const QString &argument)
{
    return argument.contains(QStringLiteral("://"));
}

QStringList DocumentsAndLinks::absoluteArguments(const QStringList &arguments, const QString &workingFolder)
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

void DocumentsAndLinks::openArguments(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (isLink(argument)) {
            handleURLEvent(argument);
            continue;
        }
        const QString path = QFileInfo(argument).absoluteFilePath();
        if (!QFileInfo::exists(path)) {
            QRXAlert::showAlertOfType(AlertTypeError,
                                      MGLocalized("The document \"%1\" couldn't be found.").arg(path));
            continue;
        }
        applicationOpenFile(path);
    }
}
