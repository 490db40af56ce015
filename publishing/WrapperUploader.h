#pragma once

#include "library/PortPageDeveloperActions.h"
#include "model/NSWineskinPortData.h"
#include "platform/Result.h"
#include "server/NSDownloadManager.h"
#include "server/NSGoogleAnalytics.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NSAppConfiguration;
class NSAppData;
class NSMGDeveloperClient;
class NSMarrowgateClient;
class NSWSIConfiguration;
class QTemporaryDir;

// The developer's publishing: it registers catalogue entries with the
// catalogue service, sets their genres and sources, and puts each entry's
// port descriptions and icon into the entry's folder on the catalogue's FTP
// server. It is a download manager itself, so the descriptions it fetches
// back from the catalogue share its one download at a time.
//
// The windows (kind question, open panel, both editors) run on the main
// thread; every request, download and FTP operation runs on an upload queue
// of its own, and what the developer is told afterwards is posted back.
class WrapperUploader : public NSDownloadManager, public PortPageDeveloperActions
{
public:
    using PortDataHandler = std::function<void(NSWineskinPortData &portData)>;

    // Its editors' lists are `client`'s; it publishes as `developer`.
    WrapperUploader(std::shared_ptr<NSMarrowgateClient> client, std::shared_ptr<NSMGDeveloperClient> developer);
    ~WrapperUploader() override;

    // Where a failed upload is reported; nowhere until handed, before the first upload.
    void setAnalytics(const NSGoogleAnalytics &analytics) { m_analytics = analytics; }

    // Main thread; made on first use and kept.
    NSWSIConfiguration *wsiConfigurationWindow();
    NSAppConfiguration *appConfigurationWindow();

    // Asks whether a port or a native app is added and starts its first upload.
    void addApplicationToServer();
    void uploadNewNativePort();
    void uploadNewPortWithPortData(NSWineskinPortData portData);
    // The description the developer chooses and edits, handed to the handler
    // on the main thread; nothing while the account isn't connected or when
    // the developer cancels. With an entry, its genres go into the editor and
    // the edited ones back into the entry.
    void configuredPortDataOfSelectedPortWithAppData(const std::shared_ptr<NSAppData> &appData,
                                                     const PortDataHandler &completionHandler);

    // The whole upload; blocks its thread (never the main thread) until done.
    // True when every file is on the server.
    bool uploadPortDatas(const QList<NSWineskinPortData> &portDatas, const QImage &icon, QVariantMap appData,
                         QVariantMap sourceData, QVariantMap genresData);
    // Sends the entry's whole source list; blocks. The reason when it wasn't
    // sent or the service refused it.
    Result<void> updateServerSources(const QVariantList &sources, qint64 appID);
    QVariantMap appDataForApplication(const NSAppData &appData, bool native) const;
    // The icon as a 128 by 128 pixel PNG, squeezed by optipng when it is
    // installed; false when the file couldn't be written.
    static bool saveAppIcon(const QImage &icon, const QString &path);

    // A source name is a file name on the server and here, so it must be one
    // plain name: letters, digits, blanks, ".", "_" and "-", not starting with ".".
    static bool isSafeSourceName(const QString &name);
    static QString unsafeSourceNameMessage(const QString &name);

    // The developer actions of the port page.
    void editDetailsFromApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion) override;
    void editPortFromApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion) override;
    void editSourceLinkFromApplication(const std::shared_ptr<NSAppData> &appData,
                                       const Completion &completion) override;
    void addSourceToApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion) override;
    void removeSourceFromApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion) override;
    void setTroubleshootingStateForApplication(const std::shared_ptr<NSAppData> &appData,
                                               const Completion &completion) override;
    void switchApplicationBetweenNativeAndPort(const std::shared_ptr<NSAppData> &appData,
                                               const Completion &completion) override;

    void editPortFromSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                                 const Completion &completion);
    void editSourceLinkFromSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                                       const Completion &completion);
    void removeSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                           const Completion &completion);
    void addNewSourceToNativeAppWithData(const std::shared_ptr<NSAppData> &appData, const Completion &completion);
    void addNewSourceWithPortData(NSWineskinPortData portData, const std::shared_ptr<NSAppData> &appData,
                                  const Completion &completion);
    void replacePortWithNativeAppForApplication(const std::shared_ptr<NSAppData> &appData,
                                                const Completion &completion);
    void replaceNativeAppWithPortForApplication(const std::shared_ptr<NSAppData> &appData,
                                                const Completion &completion);

    static inline const QString kUploadAction = QStringLiteral("Developer -> Upload");
    static inline const QString kIconFileName = QStringLiteral("Icon.png");
    static inline const QString kAddApplicationPath = QStringLiteral("api/addApplication1.0.php");
    static inline const QString kSetGenresPath = QStringLiteral("api/setAppGenres1.0.php");
    static inline const QString kSetSourcesPath = QStringLiteral("api/setAppSources1.0.php");
    static constexpr double kRequestTimeout = 10.0;
    static constexpr int kIconSide = 128;
    static constexpr int kFolderCreationTries = 3;

private:
    // Runs the task on a new upload queue and returns at once.
    static void onUploadQueue(std::function<void()> task);
    // A private folder for one upload's files, removed when it goes; null
    // when none could be made.
    static std::unique_ptr<QTemporaryDir> createTempFolderForAppID(const QString &appID);
    // Whether the developer's credentials may go to the catalogue service;
    // tells the developer why not.
    static bool catalogueAcceptsCredentials();
    // The reply of one developer form; the reason when it wasn't sent, failed,
    // or the service answered with its error text.
    static Result<QString> sendDeveloperRequest(const QString &path, const QVariantMap &fields);
    // The reason the source list wasn't taken; null when it was.
    QString sourcesFailure(const QVariantList &sources, qint64 appID);
    // Deletes the files of the entry's server folder that `removing` picks;
    // blocks. What was left and why, empty when every one is gone.
    static QString removeServerFiles(const NSMGDeveloperClient &developer, const QString &appID,
                                     const std::function<bool(const QString &)> &removing);
    // Downloads and reads the published description of one source.
    std::optional<NSWineskinPortData> downloadPortOfSource(const NSAppData &appData, const QString &name,
                                                           const QString &folder);
    // Sends one request on the upload queue, then tells the developer and
    // runs the completion on the main thread. The request answers why it
    // failed, or a null text.
    void sendThenConclude(std::function<QString()> request, const QString &successMessage, const Completion &completion);
    // The source the developer picks for an action; null when none.
    static QString chooseSource(const NSAppData &appData, const QString &text);

    static void showProgressMessage(const QString &message);
    static void showProgress();
    static void closeProgress();
    static void failUpload(const QString &message);
    void sendUploadError(const QString &error) const;

    const std::shared_ptr<NSMarrowgateClient> m_catalogue;
    const std::shared_ptr<NSMGDeveloperClient> m_developer;
    std::unique_ptr<NSWSIConfiguration> m_wsiConfigurationWindow;
    std::unique_ptr<NSAppConfiguration> m_appConfigurationWindow;
    std::mutex m_downloadMutex;
    NSGoogleAnalytics m_analytics = NSGoogleAnalytics::silent();
};
