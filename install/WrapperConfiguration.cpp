#include "install/WrapperConfiguration.h"

#include "install/InstallationSession.h"
#include "install/WrapperBuilder.h"
#include "install/WrapperCreation.h"
#include "model/NSPortManager.h"
#include "model/WrapperSettingsKeys.h"
#include "platform/Localization.h"
#include "platform/QRXAlert.h"
#include "platform/QRXComputerInformation.h"
#include "platform/ui/QRXModals.h"

#include <QDir>

WrapperConfiguration::WrapperConfiguration(WrapperCreation &controller, InstallationSession &session,
                                           WrapperBuilder &builder)
    : m_controller(controller)
    , m_session(session)
    , m_builder(builder)
{
}

bool WrapperConfiguration::shouldSaveMacDriver(bool macDriver, const std::optional<NSWineskinEngine> &engine)
{
    const auto ask = [this](const QString &message, const QString &first, const QString &second) {
        m_controller.attachNextModalToWindow();
        return QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
            alert.setAlertType(AlertTypeWarning);
            alert.setMessageText(MGLocalized("Warning"));
            alert.setInformativeText(message);
            alert.addButtonWithTitle(first);
            alert.addButtonWithTitle(second);
        });
    };
    if (macDriver) {
        if (!QRXComputerInformation::isComputerMacDriverCompatible())
            return ask(MGLocalized("That port should use Mac Driver, but your macOS version is incompatible with it. "
                                   "You may want "
                                   "to use it anyway, which may turn your port unfunctional, or use X11 instead, which "
                                   "may work "
                                   "or not with that application."),
                       MGLocalized("Use X11"), MGLocalized("Use Mac Driver"))
                != ModalResponseFirstButton;
        if (engine && !engine->isCompatibleWithMacDriver())
            return ask(MGLocalized(
                           "That port should use Mac Driver, but its engine version is incompatible with it. You may "
                           "want to use it anyway, which may turn your port unfunctional, or use X11 instead, which "
                           "may "
                           "work or not with that application."),
                       MGLocalized("Use X11"), MGLocalized("Use Mac Driver"))
                != ModalResponseFirstButton;
        return true;
    }
    if (!QRXComputerInformation::isComputerX11Compatible())
        return ask(MGLocalized(
                       "That port should use X11, but your macOS version is incompatible with it. You may want to use "
                       "it anyway, which may turn your port unfunctional, or use Mac Driver instead, which may work or "
                       "not with that application."),
                   MGLocalized("Use Mac Driver"), MGLocalized("Use X11"))
            != ModalResponseFirstButton;
    return true;
}

bool WrapperConfiguration::configurePort(NSPortManager &port, const QString &atPath, NSWineskinPortData &portData)
{
    // The settings writer, winetricks, store clients, extra files, the
    // Windows installer and the main-program choice come with their own
    // pieces; until then what a description asks of them is left out and
    // said in the Summary, and what can't be left out fails.
    QStringList leftOut;

    port.setPlistObject(0, QStringLiteral("Try To Use GPU Info"));
    if (!port.synchronizePlist()) {
        m_session.setStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
        return false;
    }
    if (m_session.cancelled())
        return false;

    m_controller.setProgressTitle(MGLocalized("Configuring Data..."));
    if (port.x11Plist()) {
        port.setX11PlistObject(portData.emulateThreeButtonsMouse(), QStringLiteral("enable_fake_buttons"));
        port.setX11PlistObject(portData.optionKeyWorksAsAlt(), QStringLiteral("option_sends_alt"));
        if (!port.synchronizeX11Plist()) {
            m_session.setStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
            return false;
        }
    }
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.singleCpuMode()), WrapperSettingsKeys::disableCPUs);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.decorateWindowWithQuartz()),
                        WrapperSettingsKeys::forceQuartzWM);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.useXQuartz()), WrapperSettingsKeys::useXQuartz);
    port.setPlistObject(WrapperSettingsKeys::plistBoolean(portData.maxFiles10240()), WrapperSettingsKeys::setMaxFiles);
    if (!port.synchronizePlist()) {
        m_session.setStatusDetails(MGLocalized("The settings of \"%1\" couldn't be written.").arg(port.path()));
        return false;
    }

    if (!shouldSaveMacDriver(portData.useMacDriver(), portData.engine()))
        portData.setUseMacDriver(!portData.useMacDriver());
    if (m_session.cancelled())
        return false;

    if (!portData.winetricksBeforeApp().isEmpty() || !portData.winetricksAfterApp().isEmpty()) {
        m_session.setStatusDetails(MGLocalized("This port needs winetricks, which this version can't install yet."));
        return false;
    }
    if (!portData.overrides().isEmpty()) {
        m_session.setStatusDetails(MGLocalized("Failed to save user.reg overrides."));
        return false;
    }
    if (!portData.dependencies().isEmpty())
        leftOut << portData.dependencies();
    if (!portData.extraFilesBeforeInstaller().isEmpty() || !portData.extraFilesAfterInstaller().isEmpty())
        leftOut << MGLocalized("the extra files");
    if (portData.originalInstallerNeeded())
        leftOut << MGLocalized("the Windows installer");
    if (m_session.cancelled())
        return false;

    if (QDir::cleanPath(port.path()) != QDir::cleanPath(atPath)) {
        QString error;
        if (!m_builder.moveWrapper(port, atPath, 10, &error)) {
            m_session.setStatusDetails(MGLocalized("The wrapper couldn't be moved to \"%1\": %2").arg(atPath, error));
            return false;
        }
    }
    if (!leftOut.isEmpty())
        m_session.setStatusDetails(MGLocalized("This version can't install these parts of the port yet: %1.")
                                      .arg(leftOut.join(QStringLiteral(", "))));
    return true;
}
