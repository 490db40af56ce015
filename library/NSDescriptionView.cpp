#include "library/NSDescriptionView.h"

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

void NSDescriptionView::installGame()
{
    if (m_appData && m_entryInstaller)
        m_entryInstaller(m_appData);
}
