#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class InstallationSession;
class NSPortManager;
class WrapperCreation;

// Fetches a port's extra files into the wrapper, or runs them as installers.
class ExtraFilesInstallation
{
public:
    ExtraFilesInstallation(WrapperCreation &controller, InstallationSession &session);

    // nullopt for a missing or empty list; otherwise the run paths the
    // autorun files' installers produced.
    std::optional<QStringList> downloadExtraFiles(const QVariantList &extraFiles, NSPortManager &port);

private:
    WrapperCreation &m_controller;
    InstallationSession &m_session;
};
