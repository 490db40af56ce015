#include "shell/PortInstallations.h"

#include "installation/InstallationSession.h"
#include "installation/MasterWrapperUpdate.h"
#include "installation/WrapperCreation.h"
#include "library/NSDescriptionView.h"
#include "library/PortPageInstallation.h"
#include "library/NSLibraryTabView.h"
#include "model/NSWineskinPortData.h"
#include "platform/DispatchQueue.h"
#include "shell/CustomPortHelper.h"
#include "shell/MainWindow.h"

#include <QAction>

PortInstallations::PortInstallations(MainWindow *window, std::shared_ptr<NSMarrowgateClient> client,
                                     QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_catalogue(std::move(client))
    , m_creator(std::make_shared<WrapperCreation>(m_catalogue))
{
    connect(m_window->newCustomPortAction(), &QAction::triggered, this, &PortInstallations::createBlankWrapper);
    connect(m_window->newCustomPortWithHelperAction(), &QAction::triggered, this,
            &PortInstallations::createBlankWrapperWithHelper);
    wireInstallations();
}

PortInstallations::~PortInstallations() = default;

void PortInstallations::setAnalytics(const NSGoogleAnalytics &analytics)
{
    if (m_creator)
        m_creator->setAnalytics(analytics);
}

// The library and the port pages install through the installation controller;
// it never calls back into them: they add the finished port themselves.
void PortInstallations::wireInstallations()
{
    m_window->libraryTabSelector()->setPortInstaller(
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
    m_window->libraryTabSelector()->setPortPagesCreator(m_creator);
}

void PortInstallations::createBlankWrapper()
{
    if (!m_creator)
        return;
    m_creator->createBlankPortWithCompletionHandler(addingFinishedPort());
}

std::function<void(bool, const QString &)> PortInstallations::addingFinishedPort()
{
    QPointer<PortInstallations> self = this;
    return [self](bool failed, const QString &path) {
        if (failed)
            return;
        // From the creator's queue; dropped when the program has ended meanwhile.
        DispatchQueue::dispatchBlockInMainQueue([self, path] {
            if (self)
                self->m_window->libraryTabSelector()->addPort(path);
        });
    };
}

void PortInstallations::createBlankWrapperWithHelper()
{
    QPointer<PortInstallations> self = this;
    DispatchQueue::dispatchQueueWithName(
        DispatchQueue::queueLabel(QStringLiteral("createBlankWrapperWithHelper")), DispatchQueue::PriorityNormal, false,
        [self, catalogue = m_catalogue] {
            const std::optional<NSWineskinPortData> portData = CustomPortHelper::portDataFromAnswers(*catalogue);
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

void PortInstallations::installCustomPort(const NSWineskinPortData &portData)
{
    if (!m_creator)
        return;
    m_creator->createPortFromWSI(portData, addingFinishedPort());
}

bool PortInstallations::isInstalling() const
{
    return installing(m_creator) || installing(m_automaticCreator);
}

void PortInstallations::abandonInstallations()
{
    for (const std::shared_ptr<WrapperCreation> &creator : {m_creator, m_automaticCreator}) {
        if (installing(creator))
            creator->abandonInstallation();
    }
}

bool PortInstallations::installing(const std::shared_ptr<WrapperCreation> &creator)
{
    return creator && creator->session().isCreatingPort();
}
