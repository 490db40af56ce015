#include "install/MainExeConfirmation.h"

#include "install/InstallationSession.h"
#include "install/WrapperCreation.h"

MainExeConfirmation::MainExeConfirmation(WrapperCreation &controller, InstallationSession &session)
    : m_controller(controller)
    , m_session(session)
{
}

QString MainExeConfirmation::mainExePathFromPort(NSPortManager &port) const
{
    Q_UNUSED(port);
    return {};
}

QString MainExeConfirmation::alternateMainExePathForPort(NSPortManager &port)
{
    Q_UNUSED(port);
    return {};
}

QString MainExeConfirmation::alternateMainExePathForGOGPort(NSPortManager &port)
{
    Q_UNUSED(port);
    return {};
}

QString MainExeConfirmation::alternateMainExePathForGameTopPort(NSPortManager &port)
{
    Q_UNUSED(port);
    return {};
}

QString MainExeConfirmation::chooseNewMainExePathForPort(NSPortManager &port,
                                                         const QStringList &fromPossibleAlternatives)
{
    Q_UNUSED(port);
    Q_UNUSED(fromPossibleAlternatives);
    return {};
}

QString MainExeConfirmation::confirmMainExePathForPort(NSPortManager &port, const QString &ofSource,
                                                       const NSWineskinPortData &withPortData,
                                                       const QStringList &withPossibleAlternatives)
{
    Q_UNUSED(port);
    Q_UNUSED(ofSource);
    Q_UNUSED(withPortData);
    Q_UNUSED(withPossibleAlternatives);
    return {};
}
