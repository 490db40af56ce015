#include "installation/InstallationSession.h"

#include "model/NSPortManager.h"
#include "model/NSWorkspaceWineskin.h"
#include "platform/DispatchQueue.h"
#include "platform/QRXFileManager.h"
#include "platform/TemporaryEntries.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

InstallationSession::InstallationSession() = default;

InstallationSession::~InstallationSession() = default;

// --- Claim ---------------------------------------------------------------------

bool InstallationSession::claim()
{
    bool expected = false;
    return m_installationActive.compare_exchange_strong(expected, true);
}

void InstallationSession::release()
{
    m_installationActive.store(false);
}

void InstallationSession::begin()
{
    {
        std::lock_guard lock(m_fieldsMutex);
        // Files of this installation only: another controller never shares them.
        m_temporaryFolder = std::make_unique<QTemporaryDir>(TemporaryEntries::entryTemplate(QStringLiteral("install")));
        m_createdWrapperPath.clear();
    }
    m_pressNextAfterStep.store(false);
    m_preparationRefused.store(false);
    m_cancelledByUser.store(false);
    m_enginePickedByUser.store(false);
    {
        std::lock_guard lock(m_installerLock);
        m_closePressed = false;
    }
}

void InstallationSession::end()
{
    std::lock_guard lock(m_fieldsMutex);
    m_temporaryFolder.reset();
}

void InstallationSession::keepTemporaryFolder()
{
    std::lock_guard lock(m_fieldsMutex);
    if (m_temporaryFolder)
        m_temporaryFolder->setAutoRemove(false);
}

// --- Close ---------------------------------------------------------------------

void InstallationSession::waitForClose()
{
    std::unique_lock lock(m_installerLock);
    m_installerCondition.wait(lock, [this] { return m_closePressed; });
}

void InstallationSession::pressClose()
{
    std::lock_guard lock(m_installerLock);
    m_closePressed = true;
    m_installerCondition.notify_all();
}

// --- Fields ----------------------------------------------------------------------

std::shared_ptr<NSPortManager> InstallationSession::portManager() const
{
    return guarded(m_portManager);
}

void InstallationSession::setPortManager(std::shared_ptr<NSPortManager> portManager)
{
    std::lock_guard lock(m_fieldsMutex);
    m_portManager = std::move(portManager);
}

std::optional<NSWineskinPortData> InstallationSession::portData() const
{
    return guarded(m_installerPortData);
}

void InstallationSession::setPortData(const std::optional<NSWineskinPortData> &portData)
{
    setGuarded(m_installerPortData, portData);
}

QString InstallationSession::portName() const
{
    return guarded(m_installerPortName);
}

void InstallationSession::setPortName(const QString &name)
{
    setGuarded(m_installerPortName, name);
}

QString InstallationSession::portNameFor(const NSWineskinPortData &portData) const
{
    const QString program = portData.mainExeName();
    return program.isEmpty() ? portName() : program;
}

QImage InstallationSession::portImage() const
{
    return guarded(m_installerPortImage);
}

void InstallationSession::setPortImage(const QImage &image)
{
    setGuarded(m_installerPortImage, image);
}

QString InstallationSession::portSource() const
{
    return guarded(m_installerPortSource);
}

void InstallationSession::setPortSource(const QString &source)
{
    setGuarded(m_installerPortSource, source);
}

QUrl InstallationSession::portUrl() const
{
    return guarded(m_installerPortUrl);
}

void InstallationSession::setPortUrl(const QUrl &url)
{
    setGuarded(m_installerPortUrl, url);
}

QUrl InstallationSession::wsiUrl() const
{
    return guarded(m_installerWsiUrl);
}

void InstallationSession::setWsiUrl(const QUrl &url)
{
    setGuarded(m_installerWsiUrl, url);
}

QString InstallationSession::statusDetails() const
{
    return guarded(m_installerStatusDetails);
}

void InstallationSession::setStatusDetails(const QString &details)
{
    setGuarded(m_installerStatusDetails, details);
}

void InstallationSession::addStatusDetail(const QString &line)
{
    std::lock_guard lock(m_fieldsMutex);
    if (!m_installerStatusDetails.isEmpty())
        m_installerStatusDetails += QLatin1Char('\n');
    m_installerStatusDetails += line;
}

QString InstallationSession::originalInstallerName() const
{
    return guarded(m_originalInstallerName);
}

void InstallationSession::setOriginalInstallerName(const QString &name)
{
    setGuarded(m_originalInstallerName, name);
}

QString InstallationSession::detailsBeforePreparation() const
{
    return guarded(m_detailsBeforePreparation);
}

void InstallationSession::setDetailsBeforePreparation(const QString &details)
{
    setGuarded(m_detailsBeforePreparation, details);
}

// --- Files -------------------------------------------------------------------------

QString InstallationSession::temporaryFolder() const
{
    std::lock_guard lock(m_fieldsMutex);
    return m_temporaryFolder && m_temporaryFolder->isValid() ? m_temporaryFolder->path() + QLatin1Char('/') : QString();
}

QString InstallationSession::scratchFolder(std::unique_ptr<QTemporaryDir> &own) const
{
    const QString folder = temporaryFolder();
    if (!folder.isEmpty())
        return folder;
    own = std::make_unique<QTemporaryDir>(TemporaryEntries::entryTemplate(QString()));
    return own->isValid() ? own->path() + QLatin1Char('/') : QString();
}

// --- What this installation made ------------------------------------------------

void InstallationSession::rememberCreatedWrapper(const QString &path)
{
    std::lock_guard lock(m_fieldsMutex);
    m_createdWrapperPath = QDir::cleanPath(path);
}

QString InstallationSession::createdWrapperPath() const
{
    // Kept up to date by every move of the wrapper.
    std::lock_guard lock(m_fieldsMutex);
    return m_createdWrapperPath;
}

bool InstallationSession::isCreatedWrapper(const QString &path) const
{
    const QString created = createdWrapperPath();
    return !created.isEmpty() && created == QDir::cleanPath(path);
}

void InstallationSession::discardCreatedWrapper()
{
    std::lock_guard discarding(m_discardMutex);
    const QString wrapper = createdWrapperPath();
    if (wrapper.isEmpty())
        return;
    // A process that was about to start when the others were killed (the
    // launcher's wait for its Wine server) can outlive them: kill again until
    // none is left, and the bundle is gone.
    for (int pass = 0; pass < 25; ++pass) {
        const int running = NSWorkspaceWineskin::terminateProcessesInsideBundle(wrapper);
        const bool present = QFileInfo::exists(wrapper) || QFileInfo(wrapper).isSymLink();
        if (present) {
            NSWorkspaceWineskin::terminateAllWineskinProcessesForWrapper(wrapper);
            // The next pass looks again.
            [[maybe_unused]] const Result<void> removed = QRXFileManager::removeItemAtPath(wrapper);
        } else if (running == 0) {
            break;
        }
        QThread::msleep(200);
    }
    std::lock_guard lock(m_fieldsMutex);
    if (m_createdWrapperPath == wrapper && !QFileInfo::exists(wrapper))
        m_createdWrapperPath.clear();
}

void InstallationSession::discardCreatedWrapperInBackground(std::function<void()> blockInTheEnd)
{
    {
        std::lock_guard lock(m_discardEndLock);
        m_discarding.store(true);
    }
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("discardCreatedWrapper")),
                                         DispatchQueue::PriorityNormal, false,
                                         [this, blockInTheEnd = std::move(blockInTheEnd)] {
        discardCreatedWrapper();
        {
            std::lock_guard lock(m_discardEndLock);
            m_discarding.store(false);
            m_discardEnded.notify_all();
        }
        // The session may be gone once the flag is down: the block alone
        // goes on, and its owner checks that it is still there.
        if (blockInTheEnd)
            DispatchQueue::dispatchBlockInMainQueue(blockInTheEnd);
    });
}

void InstallationSession::waitForDiscard()
{
    std::unique_lock lock(m_discardEndLock);
    m_discardEnded.wait(lock, [this] { return !m_discarding.load(); });
}
