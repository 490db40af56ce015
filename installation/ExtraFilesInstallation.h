#pragma once

#include "platform/RegisteredHook.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <functional>
#include <optional>

class InstallationSession;
class NSPortManager;
class QTemporaryDir;
class WrapperCreation;

// Fetches a port's extra files into the wrapper, or runs them as installers.
//
// The records come from a downloaded description, so where a file goes is
// checked before anything is written: a file placed in the wrapper must land
// inside it once links and ".." are followed, and an autorun file lands in
// the Downloads folder under its base name; an autorun archive is unpacked
// and run in a private folder of the installation, never among the user's
// downloads. A program is run only when it came over an encrypted
// connection (or from this machine).
class ExtraFilesInstallation
{
public:
    ExtraFilesInstallation(WrapperCreation &controller, InstallationSession &session);

    // nullopt for a missing or empty list; otherwise the run paths the
    // autorun files' installers produced.
    std::optional<QStringList> downloadExtraFiles(const QVariantList &extraFiles, NSPortManager &port);
    // Stands in for the extra files' download (tests): the hook is given the
    // piece's own work to run if it wants. Set between installations.
    using DownloadSignature = std::optional<QStringList>(
        const QVariantList &extraFiles, NSPortManager &port, const std::function<std::optional<QStringList>()> &own);
    using DownloadHook = std::function<DownloadSignature>;
    void setDownloadHook(DownloadHook hook) { m_downloadHook.set(std::move(hook)); }

    // Where an extra file goes on this machine: for an autorun file the
    // Downloads folder joined with the last component of its "filename", else
    // the host path of its "destiny", links and ".." resolved, which must lie
    // inside the folder of its drive in the wrapper. Empty with no
    // refusal when it names no destination; null with the reason in `refusal`
    // when the place is refused.
    static QString destinationOfExtraFile(const QVariantMap &extraFile, const QString &wrapperPath, QString *refusal);
    // The host path of a Windows path, resolved, when it lies inside the
    // folder of its drive and that folder inside the wrapper; null otherwise
    // ("Z:", the whole file system of this machine, never does).
    static QString macPathInsideWrapperDrive(const QString &windowsPath, const QString &wrapperPath);
    // Whether a program downloaded from the address may be run unchecked:
    // over https, or over plain http from this machine.
    static bool mayRunProgramFetchedFrom(const QString &address);

private:
    std::optional<QStringList> download(const QVariantList &extraFiles, NSPortManager &port);
    // The user's own file for an extra file; null when none was picked.
    QString askForFileMatching(const QString &origin);
    // Tells the user and the wrapper's log why an extra file was left out.
    void report(NSPortManager &port, const QString &message);
    // The entries an archive unpacked into the folder, or the file itself when
    // it is no archive.
    static QStringList unpackedCandidates(const QString &file, const QString &folder);
    // A new folder, of this installation alone, to unpack an autorun archive
    // in; `own` holds it outside an installation. Null when none can be made.
    QString privateUnpackingFolder(std::unique_ptr<QTemporaryDir> &own);

    WrapperCreation &m_controller;
    InstallationSession &m_session;
    RegisteredHook<DownloadSignature> m_downloadHook;
};
