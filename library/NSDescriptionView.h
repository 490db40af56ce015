#pragma once

#include "library/NSAppData.h"

#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class NSLibraryTabView;
class NSPortManager;
class PortPageInstallation;
class WrapperCreation;

// The port page: shows one catalogue entry or installed port and starts
// every action on it.
class NSDescriptionView : public QWidget
{
    Q_OBJECT

public:
    explicit NSDescriptionView(QWidget *parent = nullptr);

    // Runs the port on a queue of its own, the way its kind is run: through
    // the wrapper's launcher, its custom EXE, or the bundle's own program.
    // NO when parental controls forbid it or the bundle has nothing to run.
    bool runAppAtPath(const QString &path);

    std::shared_ptr<NSAppData> appData() const { return m_appData; }
    // Shows the entry (or nothing), then runs the block on the main thread.
    void setAppData(const std::shared_ptr<NSAppData> &appData, const std::function<void()> &blockInTheEnd);
    // The program that runs the port, with its arguments; empty when none.
    static QStringList commandToRunAppAtPath(const QString &path);

private:
    std::shared_ptr<NSAppData> m_appData;

    // --- Installing from the page (PortPageInstallation does the work) ---
public:
    // The installation controller the page installs through.
    std::shared_ptr<WrapperCreation> creator() const;
    void setCreator(std::shared_ptr<WrapperCreation> creator);
    // The library the new ports join.
    NSLibraryTabView *libraryTabView() const;
    void setLibraryTabView(NSLibraryTabView *library);
    PortPageInstallation &portPageInstallation();

    void installGame(QObject *sender);
    void runOrInstallGame();
    void installGame();
    void advancedInstallation(QObject *sender);
    QVariantMap chooseDownloadSource() const;
    bool shouldInstallGameOrOpenLinkOfGame(const std::shared_ptr<NSAppData> &entry, const QVariantMap &source);
    void downloadWsiFromSourceNamed(const QString &source, bool advancedInstall);
    std::shared_ptr<NSPortManager> installServerWsiAtUrl(const QUrl &url, const QString &source,
                                                         const std::shared_ptr<NSAppData> &entry, bool advancedInstall);
    void gogInstallersContinue(QObject *sender);
    void gogInstallersCancel(QObject *sender);
    void setSaveOptionsForWSIDownloadWithAppData(const std::shared_ptr<NSAppData> &entry);
    void downloadGameWSI(QObject *sender);
    void openBuyingLinkForNativeGame();
    void showCrossOverAlternative(QObject *sender);
    void viewGamePageInBrowser(QObject *sender);
    void askAboutMissingApp(const QString &wrapperPath);

private:
    // Made on first use; shared with the tasks it starts.
    mutable std::shared_ptr<PortPageInstallation> m_installation;
};
