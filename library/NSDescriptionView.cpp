#include "library/NSDescriptionView.h"

#include "library/GogInstallersGate.h"
#include "library/PortPageInstallation.h"

#include "model/NSPathUtilities.h"
#include "model/NSPortDataLoader.h"
#include "model/NSPortManager.h"
#include "model/PortKind.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/QRXAlert.h"
#include "platform/QRXFileManager.h"
#include "platform/QRXParentalControls.h"
#include "platform/QRXTask.h"

#include <QPointer>
#include <QFileInfo>

NSDescriptionView::NSDescriptionView(QWidget *parent)
    : QWidget(parent)
{
}

QStringList NSDescriptionView::commandToRunAppAtPath(const QString &path)
{
    const int kind = NSPortDataLoader::portTypeForWrapper(path);
    if (kind == PortKindWineskinNew || kind == PortKindWineskin || kind == PortKindWineskinOld) {
        const QString launcher = NSPathUtilities::wineskinLauncherBinForPortAtPath(path);
        if (QRXFileManager::regularFileExistsAtPath(launcher))
            return {launcher};
    }
    const QString customExe = path + QStringLiteral("/Contents/MacOS/CustomEXE");
    if (QFileInfo(customExe).isExecutable())
        return {customExe};
    const auto info = PropertyList::readDictionaryFromFile(path + QStringLiteral("/Contents/Info.plist"));
    const QString executable = info ? info->value(QStringLiteral("CFBundleExecutable")).toString() : QString();
    // One name inside the bundle's program folder, nothing that leads out of it.
    if (executable.isEmpty() || executable.contains(QLatin1Char('/')) || executable == QStringLiteral("..")
        || executable == QStringLiteral("."))
        return {};
    const QString program = path + QStringLiteral("/Contents/MacOS/") + executable;
    return QFileInfo(program).isExecutable() ? QStringList{program} : QStringList{};
}

bool NSDescriptionView::runAppAtPath(const QString &path)
{
    if (QRXParentalControls::isApplicationRestricted(path)) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Parental controls won't allow you to launch that game."));
        return false;
    }
    const QStringList command = commandToRunAppAtPath(path);
    if (command.isEmpty())
        return false;
    // A port runs as long as its game does; the queue waits for it.
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("descriptionViewRunApp")),
                                         DispatchQueue::PriorityNormal, false, [command] { QRXTask::run(command); });
    return true;
}

void NSDescriptionView::setAppData(const std::shared_ptr<NSAppData> &appData, const std::function<void()> &blockInTheEnd)
{
    m_appData = appData;
    // The page may be closed before the main thread gets to it; then the entry
    // has nowhere to go and its follow-up is dropped with it.
    QPointer<NSDescriptionView> page = this;
    DispatchQueue::dispatchBlockInMainQueue([page, blockInTheEnd] {
        if (!page)
            return;
        page->setWindowTitle(page->m_appData ? page->m_appData->appName() : QString());
        if (blockInTheEnd)
            blockInTheEnd();
    });
}

// --- Installing from the page ---

PortPageInstallation &NSDescriptionView::portPageInstallation()
{
    if (!m_installation)
        m_installation = std::make_shared<PortPageInstallation>(this);
    return *m_installation;
}

std::shared_ptr<WrapperCreation> NSDescriptionView::creator() const
{
    return m_installation ? m_installation->creator() : nullptr;
}

void NSDescriptionView::setCreator(std::shared_ptr<WrapperCreation> creator)
{
    portPageInstallation().setCreator(std::move(creator));
}

NSLibraryTabView *NSDescriptionView::libraryTabView() const
{
    return m_installation ? m_installation->libraryTabView() : nullptr;
}

void NSDescriptionView::setLibraryTabView(NSLibraryTabView *library)
{
    portPageInstallation().setLibraryTabView(library);
}

void NSDescriptionView::installGame(QObject *)
{
    portPageInstallation().installGameCommand();
}

void NSDescriptionView::runOrInstallGame()
{
    portPageInstallation().runOrInstallGame();
}

void NSDescriptionView::installGame()
{
    portPageInstallation().installGame();
}

void NSDescriptionView::advancedInstallation(QObject *)
{
    portPageInstallation().advancedInstallation();
}

QVariantMap NSDescriptionView::chooseDownloadSource() const
{
    return m_appData ? PortPageInstallation::chooseDownloadSourceOfEntry(*m_appData) : QVariantMap();
}

bool NSDescriptionView::shouldInstallGameOrOpenLinkOfGame(const std::shared_ptr<NSAppData> &entry,
                                                          const QVariantMap &source)
{
    return portPageInstallation().shouldInstallGameOrOpenLinkOfGame(entry, source);
}

void NSDescriptionView::downloadWsiFromSourceNamed(const QString &source, bool advancedInstall)
{
    portPageInstallation().downloadWsiFromSourceNamed(source, advancedInstall);
}

std::shared_ptr<NSPortManager> NSDescriptionView::installServerWsiAtUrl(const QUrl &url, const QString &source,
                                                                        const std::shared_ptr<NSAppData> &entry,
                                                                        bool advancedInstall)
{
    return portPageInstallation().installServerWsiAtUrl(url, source, entry, advancedInstall);
}

void NSDescriptionView::gogInstallersContinue(QObject *)
{
    GogInstallersGate::sharedGate().gogInstallersContinue();
}

void NSDescriptionView::gogInstallersCancel(QObject *)
{
    GogInstallersGate::sharedGate().gogInstallersCancel();
}

void NSDescriptionView::setSaveOptionsForWSIDownloadWithAppData(const std::shared_ptr<NSAppData> &entry)
{
    portPageInstallation().setSaveOptionsForWSIDownloadWithAppData(entry);
}

void NSDescriptionView::downloadGameWSI(QObject *)
{
    portPageInstallation().downloadGameWSI();
}

void NSDescriptionView::openBuyingLinkForNativeGame()
{
    portPageInstallation().openBuyingLinkForNativeGame();
}

void NSDescriptionView::showCrossOverAlternative(QObject *)
{
    portPageInstallation().showCrossOverAlternative();
}

void NSDescriptionView::viewGamePageInBrowser(QObject *)
{
    portPageInstallation().viewGamePageInBrowser();
}

void NSDescriptionView::askAboutMissingApp(const QString &wrapperPath)
{
    portPageInstallation().askAboutMissingApp(wrapperPath);
}
