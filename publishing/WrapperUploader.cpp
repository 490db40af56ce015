#include "publishing/WrapperUploader.h"

#include "editing/NSWSIConfiguration.h"
#include "publishing/NSAppConfiguration.h"
#include "publishing/NSSourcesMatrix.h"
#include "library/NSAppData.h"
#include "library/NSAppsArray.h"
#include "platform/AtomicFile.h"
#include "platform/DispatchQueue.h"
#include "platform/Localization.h"
#include "platform/NSImageOthers.h"
#include "platform/QRXAlert.h"
#include "platform/QRXAttributedString.h"
#include "platform/QRXFilePanel.h"
#include "platform/QRXTask.h"
#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSGoogleAnalytics.h"
#include "server/NSMGDeveloperClient.h"
#include "server/NSMarrowgateClient.h"
#include "server/NSWebUtilities.h"
#include "widgets/NSProgressView.h"
#include "widgets/NSUtilities.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <tuple>

namespace {

const QString kName = QStringLiteral("name");
const QString kUrl = QStringLiteral("url");
const QString kTroubleshooting = QStringLiteral("troubleshooting");
const QString kGameID = QStringLiteral("game_id");
const QString kGameName = QStringLiteral("game_name");

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList sourceNames(const NSAppData &appData)
{
    QStringList names;
    for (const QVariant &source : appData.sourcesList())
        names << source.toMap().value(kName).toString();
    return names;
}

QVariantMap sourceNamed(const NSAppData &appData, const QString &name)
{
    for (const QVariant &source : appData.sourcesList()) {
        if (source.toMap().value(kName).toString() == name)
            return source.toMap();
    }
    return {};
}

QVariantList sourcesWithout(const NSAppData &appData, const QString &name)
{
    QVariantList sources;
    for (const QVariant &source : appData.sourcesList()) {
        if (source.toMap().value(kName).toString() != name)
            sources << source;
    }
    return sources;
}

// The catalogue id from the registration's reply: the text before its first
// line break, and only a positive decimal number, since it becomes a folder
// name and an error text must never pass for one.
QString catalogueIDFromReply(const QString &reply)
{
    const QString firstLine = reply.section(QLatin1Char('\n'), 0, 0).trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,18}$"));
    if (!decimal.match(firstLine).hasMatch() || firstLine.toLongLong() <= 0)
        return {};
    return QString::number(firstLine.toLongLong());
}

// The first library folder that is there, where the port panel opens.
QString firstLibraryFolder()
{
    const QVariant stored = UserDefaults::objectForKey(NSAppsArray::mainFolderKey);
    QStringList folders = stored.typeId() == QMetaType::QString ? QStringList{stored.toString()} : stored.toStringList();
    folders << NSAppsArray::defaultMainFolders();
    for (const QString &folder : std::as_const(folders)) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

QString requestFailedMessage(const QString &reason)
{
    return MGLocalized("The catalogue service didn't take the change: %1").arg(reason);
}

// The service answers a refused developer form with its error text, often
// with a success status: the first line of the reply's text names it.
std::optional<QString> errorTextOfReply(const QString &reply)
{
    // PHP's own errors come as HTML ("<b>Fatal error</b>: ..."); their words count.
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString first;
    for (const QString &line : QString(reply).remove(tag).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        first = line.simplified();
        if (!first.isEmpty())
            break;
    }
    static const QRegularExpression error(QStringLiteral("\\berror\\b|^(failed|failure|invalid|wrong|denied|forbidden)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (first.isEmpty() || !error.match(first).hasMatch())
        return std::nullopt;
    return first.left(300);
}

} // namespace

WrapperUploader::WrapperUploader(std::shared_ptr<NSMarrowgateClient> client,
                                 std::shared_ptr<NSMGDeveloperClient> developer)
    : m_catalogue(std::move(client))
    , m_developer(std::move(developer))
{
    // Descriptions fetched back for editing report only through the panel.
    setInstallerWindow(nullptr);
}

WrapperUploader::~WrapperUploader() = default;

NSWSIConfiguration *WrapperUploader::wsiConfigurationWindow()
{
    if (!m_wsiConfigurationWindow) {
        m_wsiConfigurationWindow = std::make_unique<NSWSIConfiguration>(m_catalogue);
        m_wsiConfigurationWindow->setChecksSourceAsFileName(true);
    }
    return m_wsiConfigurationWindow.get();
}

NSAppConfiguration *WrapperUploader::appConfigurationWindow()
{
    if (!m_appConfigurationWindow)
    {
        m_appConfigurationWindow = std::make_unique<NSAppConfiguration>(m_catalogue);
        m_appConfigurationWindow->setDeveloperClient(m_developer);
    }
    return m_appConfigurationWindow.get();
}

// ---- Threads and the panel ----

void WrapperUploader::onUploadQueue(std::function<void()> task)
{
    DispatchQueue::dispatchQueueWithName(DispatchQueue::queueLabel(QStringLiteral("portOrNativeAppUpload")),
                                         DispatchQueue::PriorityNormal, false, std::move(task));
}

void WrapperUploader::showProgressMessage(const QString &message)
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->setMessage(message, ProgressPriorityDeveloperUpload);
}

void WrapperUploader::showProgress()
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->showWithPriority(ProgressPriorityDeveloperUpload);
}

void WrapperUploader::closeProgress()
{
    if (NSProgressView *panel = NSProgressView::sharedInstance())
        panel->closeWithPriority(ProgressPriorityDeveloperUpload);
}

void WrapperUploader::sendUploadError(const QString &error) const
{
    m_analytics.sendErrorDuringAction(error, kUploadAction);
}

void WrapperUploader::failUpload(const QString &message)
{
    closeProgress();
    QRXAlert::showAlertOfType(AlertTypeError, message);
}

// ---- Requests ----

bool WrapperUploader::catalogueAcceptsCredentials()
{
    const QString base = ServiceSettings::catalogueServerURL();
    if (base.isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
        return false;
    }
    const QUrl url(base + kAddApplicationPath);
    if (!NSWebUtilities::isSecureForCredentials(url)) {
        QRXAlert::showAlertOfType(
            AlertTypeError,
            MGLocalized("Your developer password wasn't sent: the catalogue address %1 isn't a secure (https) address.")
                .arg(url.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)));
        return false;
    }
    return true;
}

Result<QString> WrapperUploader::sendDeveloperRequest(const QString &path, const QVariantMap &fields)
{
    const auto fail = [](const QString &reason) { return Failure(reason); };
    const QString base = ServiceSettings::catalogueServerURL();
    const QUrl url(base + path);
    // Checked again at each request: the fields always carry the password.
    if (base.isEmpty() || !NSWebUtilities::isSecureForCredentials(url))
        return fail(MGLocalized("the request couldn't be sent."));
    const Outcome<std::optional<QString>> reply = NSWebUtilities::launchURL(url, fields, kRequestTimeout, false);
    if (!reply.ok())
        return fail(MGLocalized("the request couldn't be sent."));
    if (const std::optional<QString> error = errorTextOfReply(reply.value().value_or(QString())))
        return fail(*error);
    return reply.value().value_or(QString());
}

Result<void> WrapperUploader::updateServerSources(const QVariantList &sources, qint64 appID)
{
    QVariantMap fields{
        {QStringLiteral("ftp_user"), m_developer->username()},
        {QStringLiteral("ftp_pass"), m_developer->password()},
        {QStringLiteral("sources"), QString::fromUtf8(QJsonDocument::fromVariant(NSAppData::sourcesListForSending(sources))
                                                          .toJson(QJsonDocument::Compact))},
        {kGameID, QString::number(appID)},
    };
    if (const Result<QString> reply = sendDeveloperRequest(kSetSourcesPath, fields); !reply)
        return Failure(reply.message());
    return {};
}

QString WrapperUploader::sourcesFailure(const QVariantList &sources, qint64 appID)
{
    return updateServerSources(sources, appID).message();
}

QVariantMap WrapperUploader::appDataForApplication(const NSAppData &appData, bool native) const
{
    return {
        {kGameID, QString::number(appData.appID())},
        {QStringLiteral("ftp_user"), m_developer->username()},
        {QStringLiteral("ftp_pass"), m_developer->password()},
        {kGameName, appData.appName()},
        {QStringLiteral("country"), appData.country().isEmpty() ? QStringLiteral("--") : appData.country()},
        {QStringLiteral("isfree"), boolText(appData.isFree())},
        {QStringLiteral("description"),
         QRXAttributedString::initWithHTMLString(appData.appDescription()).simpleHtmlString()},
        {QStringLiteral("trailer"), quoted(appData.trailer())},
        {QStringLiteral("dependency"), QString::number(appData.appDependencyID())},
        {QStringLiteral("isnative"), boolText(native)},
        {QStringLiteral("crossover"), quoted(appData.crossoverAlternative())},
    };
}

// ---- Files ----

bool WrapperUploader::isSafeSourceName(const QString &name)
{
    return NSWineskinPortData::isPublishableSourceName(name);
}

QString WrapperUploader::unsafeSourceNameMessage(const QString &name)
{
    return NSWineskinPortData::unpublishableSourceNameMessage(name);
}

std::unique_ptr<QTemporaryDir> WrapperUploader::createTempFolderForAppID(const QString &appID)
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/appUpload") + appID
                                                  + QStringLiteral("-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

bool WrapperUploader::saveAppIcon(const QImage &icon, const QString &path)
{
    QImage square = NSImageOthers::imageByFramingImageResizing(icon, true, kIconSide, 1.0).image;
    square.setDevicePixelRatio(1.0);
    if (square.size() != QSize(kIconSide, kIconSide))
        square = square.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!square.save(&buffer, "PNG") || !AtomicFile::writeData(path, png))
        return false;
    // A smaller file for the catalogue; the plain PNG stands when optipng is missing.
    const QString optipng = QStandardPaths::findExecutable(QStringLiteral("optipng"));
    if (!optipng.isEmpty())
        QRXTask::run({optipng, QStringLiteral("-quiet"), QStringLiteral("-o7"), path}, QFileInfo(path).absolutePath());
    return QFileInfo(path).size() > 0;
}

// ---- The upload ----

bool WrapperUploader::uploadPortDatas(const QList<NSWineskinPortData> &portDatas, const QImage &icon,
                                      QVariantMap appData, QVariantMap sourceData, QVariantMap genresData)
{
    // Refused before anything is sent, so no half-published entry is left.
    for (const NSWineskinPortData &portData : portDatas) {
        if (!isSafeSourceName(portData.source())) {
            QRXAlert::showAlertOfType(AlertTypeError, unsafeSourceNameMessage(portData.source()));
            return false;
        }
    }
    if (!catalogueAcceptsCredentials())
        return false;

    NSMGDeveloperClient &developer = *m_developer;
    developer.loginWithStoredUsernameAndPassword();

    showProgressMessage(MGLocalized("Adding application to the database..."));
    showProgress();
    const Result<QString> reply = sendDeveloperRequest(kAddApplicationPath, appData);

    QString appID;
    if (appData.contains(kGameID)) {
        appID = catalogueIDFromReply(appData.value(kGameID).toString());
    } else {
        appID = catalogueIDFromReply(reply.valueOr(QString()));
        if (!appID.isEmpty()) {
            genresData[kGameID] = appID;
            sourceData[kGameID] = appID;
        }
    }
    if (appID.isEmpty()) {
        failUpload(MGLocalized("Your port couldn't be added to the database! Contact the programmer immediately!"));
        sendUploadError(QStringLiteral("No game ID returned for ") + quoted(appData.value(kGameName).toString()));
        return false;
    }

    // The entry is there: its genres and sources are its extras, which the
    // developer can send again by editing it, so the files go up regardless.
    std::ignore = sendDeveloperRequest(kSetGenresPath, genresData);
    std::ignore = sendDeveloperRequest(kSetSourcesPath, sourceData);

    const std::unique_ptr<QTemporaryDir> folder = createTempFolderForAppID(appID);
    if (!folder) {
        failUpload(MGLocalized("The files of the upload couldn't be prepared in the temporary folder."));
        return false;
    }
    const bool vip = appData.value(QStringLiteral("isvip")).toString() == QLatin1String("true");
    for (const NSWineskinPortData &portData : portDatas) {
        const QString fileName = portData.source() + QStringLiteral(".wsi2");
        if (!AtomicFile::writeData(folder->filePath(fileName), vip ? portData.secureWsi2() : portData.wsi2())) {
            failUpload(MGLocalized("%1 couldn't be written in the temporary folder.").arg(fileName));
            return false;
        }
    }
    // Without an icon from the developer or the server, a published entry's
    // icon stays as it is rather than being replaced by an empty picture; a
    // new entry's folder gets its icon file all the same.
    const bool withIcon = !icon.isNull() || !appData.contains(kGameID);
    if (withIcon && !saveAppIcon(icon, folder->filePath(kIconFileName))) {
        failUpload(MGLocalized("%1 couldn't be written in the temporary folder.").arg(kIconFileName));
        return false;
    }
    const QStringList files = QDir(folder->path()).entryList(QDir::Files, QDir::Name);

    showProgressMessage(MGLocalized("Creating folder in the server..."));
    bool created = false;
    for (int attempt = 0; attempt < kFolderCreationTries && !created; ++attempt)
        created = developer.createDirectoryAtRootWithName(appID);

    if (!created) {
        showProgressMessage(MGLocalized("Removing old files from the server folder..."));
        for (const QString &old : developer.contentsOfDirectory(appID).value_or(QStringList())) {
            if (!withIcon && old == kIconFileName)
                continue;
            if (developer.deleteFile(old, appID))
                continue;
            failUpload(MGLocalized("Error while removing %1 from the \"%2\" server folder.").arg(old, appID));
            sendUploadError(QStringLiteral("Error while removing %1 from the \"%2\" server folder").arg(old, appID));
            return false;
        }
    }

    for (const QString &file : files) {
        showProgressMessage(MGLocalized("Uploading %1 to the server folder...").arg(file));
        if (developer.uploadFileAtPath(folder->filePath(file), appID))
            continue;
        failUpload(MGLocalized("Error while uploading %1 to the \"%2\" server folder.").arg(file, appID));
        sendUploadError(QStringLiteral("Error while uploading %1 to the \"%2\" server folder.").arg(file, appID));
        return false;
    }

    closeProgress();
    QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("\"%1\" was uploaded to the server successfully!")
                                                        .arg(appData.value(kGameName).toString()));
    return true;
}

// ---- New entries ----

void WrapperUploader::addApplicationToServer()
{
    const int answer = QRXAlert::runThreadSafeModalWithAlert([](QRXModalAlert &alert) {
        alert.setMessageText(QStringLiteral("Marrowgate"));
        alert.setInformativeText(MGLocalized("Which type of application do you want to add? A native app or a port?"));
        alert.addButtonWithTitle(MGLocalized("Port"));
        alert.addButtonWithTitle(MGLocalized("Native"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
    });
    if (answer == ModalResponseSecondButton) {
        uploadNewNativePort();
    } else if (answer == ModalResponseFirstButton) {
        configuredPortDataOfSelectedPortWithAppData(nullptr, [this](NSWineskinPortData &portData) {
            uploadNewPortWithPortData(portData);
        });
    }
}

void WrapperUploader::uploadNewNativePort()
{
    appConfigurationWindow()->configurePortData(
        nullptr, [this](NSWineskinPortData *, const QImage &icon, const QVariantMap &app, const QVariantMap &sources,
                        const QVariantMap &genres) {
            onUploadQueue([this, icon, app, sources, genres] { uploadPortDatas({}, icon, app, sources, genres); });
        });
}

void WrapperUploader::uploadNewPortWithPortData(NSWineskinPortData portData)
{
    appConfigurationWindow()->configurePortData(
        &portData, [this](NSWineskinPortData *edited, const QImage &icon, const QVariantMap &app,
                          const QVariantMap &sources, const QVariantMap &genres) {
            const QList<NSWineskinPortData> ports{*edited};
            onUploadQueue([this, ports, icon, app, sources, genres] { uploadPortDatas(ports, icon, app, sources, genres); });
        });
}

void WrapperUploader::configuredPortDataOfSelectedPortWithAppData(const std::shared_ptr<NSAppData> &appData,
                                                                  const PortDataHandler &completionHandler)
{
    const NSMGDeveloperClient &developer = *m_developer;
    if (!developer.isConnected())
        return;
    QRXFilePanelRequest request;
    request.title = MGLocalized("Select the Port to add");
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.allowedFileTypes = {QStringLiteral("app"), QStringLiteral("wsi"), QStringLiteral("wsi2")};
    // The ports a developer publishes are the ones in the library.
    request.directory = firstLibraryFolder();
    const QStringList chosen = QRXFilePanel::runBackgroundThreadModalWithOpenPanel(request);
    if (chosen.isEmpty())
        return;
    const QString path = chosen.first();
    const bool isWrapper = path.endsWith(QStringLiteral(".app"), Qt::CaseInsensitive);
    std::optional<NSWineskinPortData> read = isWrapper ? NSWineskinPortData::initWithPortAtPath(path)
                                                       : NSWineskinPortData::initWithWsiAtPath(path, false, true);
    if (!read) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("%1 couldn't be read as a port.").arg(path));
        return;
    }
    NSWineskinPortData portData = std::move(*read);
    portData.setCreator(developer.username());
    portData.setCreatorMail(developer.username() + QLatin1Char('@') + ServiceSettings::developerMailDomain());
    if (appData)
        portData.setPortGenres(appData->genresList().value_or(QStringList()));
    NSWineskinPortData *edited = wsiConfigurationWindow()->configurePortData(&portData, isWrapper ? path : QString());
    if (!edited)
        return;
    if (appData)
        appData->setGenresList(edited->portGenres());
    if (completionHandler)
        completionHandler(*edited);
}

// ---- Developer actions ----

QString WrapperUploader::chooseSource(const NSAppData &appData, const QString &text)
{
    if (appData.sourcesList().isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Port has no sources."));
        return {};
    }
    return NSUtilities::startChooseSourceDialogWithList(appData.sourcesList(), text);
}

void WrapperUploader::sendThenConclude(std::function<QString()> request, const QString &successMessage,
                                       const Completion &completion)
{
    onUploadQueue([request = std::move(request), successMessage, completion] {
        if (!catalogueAcceptsCredentials())
            return;
        const QString failure = request();
        DispatchQueue::dispatchBlockInMainQueue([failure, successMessage, completion] {
            if (!failure.isNull()) {
                QRXAlert::showAlertOfType(AlertTypeError, requestFailedMessage(failure));
                return;
            }
            QRXAlert::showAlertOfType(AlertTypeInformation, successMessage);
            if (completion)
                completion();
        });
    });
}

QString WrapperUploader::removeServerFiles(const NSMGDeveloperClient &developer, const QString &appID,
                                           const std::function<bool(const QString &)> &removing)
{
    FtpResult listed;
    const std::optional<QStringList> names = developer.contentsOfDirectory(appID, &listed);
    if (!names)
        return MGLocalized("the \"%1\" server folder couldn't be listed (%2)").arg(appID, listed.message);
    for (const QString &name : *names) {
        if (!removing(name))
            continue;
        FtpResult deleted;
        if (!developer.deleteFile(name, appID, &deleted))
            return MGLocalized("%1 couldn't be removed from the \"%2\" server folder (%3)").arg(name, appID, deleted.message);
    }
    return {};
}

void WrapperUploader::editDetailsFromApplication(const std::shared_ptr<NSAppData> &appData,
                                                 const Completion &completion)
{
    if (!appData)
        return;
    appConfigurationWindow()->configureAppData(appData, [this, completion](const std::shared_ptr<NSAppData> &entry,
                                                                           const QImage &icon, const QVariantMap &app,
                                                                           const QVariantMap &genres) {
        const QString appID = QString::number(entry->appID());
        onUploadQueue([developer = m_developer, icon, app, genres, appID, completion] {
            if (!catalogueAcceptsCredentials())
                return;
            developer->loginWithStoredUsernameAndPassword();
            showProgressMessage(MGLocalized("Updating application in database..."));
            showProgress();
            if (!sendDeveloperRequest(kAddApplicationPath, app)) {
                failUpload(requestFailedMessage(MGLocalized("the entry couldn't be updated.")));
                return;
            }
            // The entry itself is updated; its genres are its extras, as on
            // the first upload.
            std::ignore = sendDeveloperRequest(kSetGenresPath, genres);
            // An empty well (the entry's icon couldn't be fetched and the
            // developer gave none) leaves the server's icon alone.
            if (!icon.isNull()) {
                showProgressMessage(MGLocalized("Uploading Icon.png to the server folder..."));
                const std::unique_ptr<QTemporaryDir> folder = createTempFolderForAppID(appID);
                if (folder && saveAppIcon(icon, folder->filePath(kIconFileName))) {
                    developer->deleteFile(kIconFileName, appID);
                    developer->uploadFileAtPath(folder->filePath(kIconFileName), appID);
                }
            }
            closeProgress();
            QRXAlert::showAlertOfType(AlertTypeInformation, MGLocalized("\"%1\" was uploaded to the server successfully!")
                                                                .arg(app.value(kGameName).toString()));
            if (completion)
                DispatchQueue::dispatchBlockInMainQueue(completion);
        });
    });
}

void WrapperUploader::editPortFromApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion)
{
    if (!appData)
        return;
    const QString name = chooseSource(*appData, MGLocalized("Press the source of the port that you want to edit."));
    if (!name.isNull())
        editPortFromSourceNamed(name, appData, completion);
}

std::optional<NSWineskinPortData> WrapperUploader::downloadPortOfSource(const NSAppData &appData, const QString &name,
                                                                        const QString &folder)
{
    if (!isSafeSourceName(name)) {
        QRXAlert::showAlertOfType(AlertTypeError, unsafeSourceNameMessage(name));
        return std::nullopt;
    }
    const QString link = NSMarrowgateClient::downloadLinkForPortWithID(appData.appID(), name);
    if (link.isNull()) {
        QRXAlert::showAlertOfType(AlertTypeError, ServiceSettings::notSetMessage(ServiceSettings::kCatalogueServerURL));
        return std::nullopt;
    }
    const QString target = folder + QLatin1Char('/') + name + QStringLiteral(".wsi2");
    {
        // Uploads run on queues of their own; the download state is one.
        std::lock_guard<std::mutex> lock(m_downloadMutex);
        if (!downloadFile(QUrl(link), target, false, true, ProgressPriorityDeveloperUpload))
            return std::nullopt;
    }
    std::optional<NSWineskinPortData> portData = NSWineskinPortData::initWithWsiAtPath(target, true, true);
    if (!portData) {
        QFile file(target);
        if (file.open(QIODevice::ReadOnly))
            portData = NSWineskinPortData::initWithSecureWsi2Data(file.readAll(), true);
    }
    if (!portData) {
        const QString error = QStringLiteral("Error while downloading %1 WSI to %2! Server file seems to be corrupted!");
        closeProgress();
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized(error).arg(name, target));
        sendUploadError(error.arg(name, target));
    }
    return portData;
}

void WrapperUploader::editPortFromSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                                              const Completion &completion)
{
    if (!appData)
        return;
    onUploadQueue([this, name, appData, completion] {
        const std::unique_ptr<QTemporaryDir> folder = createTempFolderForAppID(QString::number(appData->appID()));
        if (!folder)
            return;
        showProgressMessage(MGLocalized("Downloading %1 port...").arg(name));
        showProgress();
        std::optional<NSWineskinPortData> downloaded = downloadPortOfSource(*appData, name, folder->path());
        closeProgress();
        if (!downloaded)
            return;
        NSWineskinPortData portData = std::move(*downloaded);
        DispatchQueue::dispatchBlockInMainQueue([this, portData, name, appData, completion]() mutable {
            portData.setSource(name);
            portData.setSourceLink(sourceNamed(*appData, name).value(kUrl).toString());
            portData.setPortGenres(appData->genresList().value_or(QStringList()));
            NSWineskinPortData *edited = wsiConfigurationWindow()->configurePortData(&portData, QString());
            if (!edited)
                return;
            appData->setGenresList(edited->portGenres());
            appData->setSourcesList(sourcesWithout(*appData, name));
            addNewSourceWithPortData(*edited, appData, completion);
        });
    });
}

void WrapperUploader::editSourceLinkFromApplication(const std::shared_ptr<NSAppData> &appData,
                                                    const Completion &completion)
{
    if (!appData)
        return;
    const QString name = chooseSource(*appData, MGLocalized("Press the source that you want to change the link."));
    if (!name.isNull())
        editSourceLinkFromSourceNamed(name, appData, completion);
}

void WrapperUploader::editSourceLinkFromSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                                                    const Completion &completion)
{
    if (!appData)
        return;
    const QString typed = QRXAlert::inputDialogWithTitle(MGLocalized("Set source URL"),
                                                         MGLocalized("Inform the new URL for the \"%1\" source.").arg(name),
                                                         sourceNamed(*appData, name).value(kUrl).toString());
    if (typed.isNull())
        return;
    const std::optional<QString> link = NSWebUtilities::prepareUrl(typed);
    if (!link || link->isEmpty()) {
        QRXAlert::showAlertOfType(AlertTypeError, MGLocalized("Invalid URL provided!"));
        return;
    }
    QVariantList sources;
    for (const QVariant &source : appData->sourcesList()) {
        QVariantMap record = source.toMap();
        if (record.value(kName).toString() == name)
            record[kUrl] = *link;
        sources << record;
    }
    const qint64 appID = appData->appID();
    sendThenConclude([this, sources, appID] { return sourcesFailure(sources, appID); },
                     MGLocalized("%1 link was updated successfully!").arg(name), completion);
}

void WrapperUploader::addSourceToApplication(const std::shared_ptr<NSAppData> &appData, const Completion &completion)
{
    if (!appData)
        return;
    if (appData->isNative()) {
        addNewSourceToNativeAppWithData(appData, completion);
        return;
    }
    configuredPortDataOfSelectedPortWithAppData(appData, [this, appData, completion](NSWineskinPortData &portData) {
        addNewSourceWithPortData(portData, appData, completion);
    });
}

void WrapperUploader::addNewSourceToNativeAppWithData(const std::shared_ptr<NSAppData> &appData,
                                                      const Completion &completion)
{
    appConfigurationWindow()->configureAppData(
        appData, nullptr,
        [this, completion](const std::shared_ptr<NSAppData> &, const QImage &icon, const QVariantMap &app,
                           const QVariantMap &sources, const QVariantMap &genres) {
            onUploadQueue([this, icon, app, sources, genres, completion] {
                uploadPortDatas({}, icon, app, sources, genres);
                if (completion)
                    DispatchQueue::dispatchBlockInMainQueue(completion);
            });
        });
}

void WrapperUploader::addNewSourceWithPortData(NSWineskinPortData portData, const std::shared_ptr<NSAppData> &appData,
                                               const Completion &completion)
{
    if (!appData)
        return;
    if (!isSafeSourceName(portData.source())) {
        QRXAlert::showAlertOfType(AlertTypeError, unsafeSourceNameMessage(portData.source()));
        return;
    }
    appConfigurationWindow()->configureAppData(
        appData, &portData,
        [this, &portData, completion](const std::shared_ptr<NSAppData> &entry, const QImage &icon,
                                      const QVariantMap &app, const QVariantMap &sources, const QVariantMap &genres) {
            const QStringList names = sourceNames(*entry);
            onUploadQueue([this, entry, names, portData, icon, app, sources, genres, completion] {
                const std::unique_ptr<QTemporaryDir> folder = createTempFolderForAppID(QString::number(entry->appID()));
                if (!folder) {
                    QRXAlert::showAlertOfType(
                        AlertTypeError, MGLocalized("The files of the upload couldn't be prepared in the temporary folder."));
                    return;
                }
                QList<NSWineskinPortData> ports{portData};
                showProgressMessage(MGLocalized("Downloading other sources..."));
                showProgress();
                for (const QString &name : names) {
                    if (name == portData.source())
                        continue;
                    showProgressMessage(MGLocalized("Downloading %1 source...").arg(name));
                    std::optional<NSWineskinPortData> other = downloadPortOfSource(*entry, name, folder->path());
                    if (!other) {
                        closeProgress();
                        return;
                    }
                    // Published under the name the entry gives it, whatever the file says.
                    other->setSource(name);
                    ports << *other;
                }
                uploadPortDatas(ports, icon, app, sources, genres);
                if (completion)
                    DispatchQueue::dispatchBlockInMainQueue(completion);
            });
        });
}

void WrapperUploader::removeSourceFromApplication(const std::shared_ptr<NSAppData> &appData,
                                                  const Completion &completion)
{
    if (!appData)
        return;
    const QString name = chooseSource(*appData, MGLocalized("Press the source that you want to remove."));
    if (!name.isNull())
        removeSourceNamed(name, appData, completion);
}

void WrapperUploader::removeSourceNamed(const QString &name, const std::shared_ptr<NSAppData> &appData,
                                        const Completion &completion)
{
    if (!appData)
        return;
    const QString question = MGLocalized("Are you sure that you want to remove the \"%1\" source of that port? That "
                                         "action can't be undone!")
                                 .arg(name);
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, question, false))
        return;
    const QVariantList sources = sourcesWithout(*appData, name);
    const qint64 appID = appData->appID();
    onUploadQueue([this, name, sources, appID, completion] {
        if (!catalogueAcceptsCredentials())
            return;
        if (const Result<void> sent = updateServerSources(sources, appID); !sent) {
            QRXAlert::showAlertOfType(AlertTypeError, requestFailedMessage(sent.message()));
            return;
        }
        // The source's description goes only once the entry no longer offers
        // it, so no listed source ever lacks its file.
        const QString fileName = name + QStringLiteral(".wsi2");
        const QString left = removeServerFiles(*m_developer, QString::number(appID),
                                               [&fileName](const QString &file) { return file == fileName; });
        if (left.isEmpty()) {
            QRXAlert::showAlertOfType(AlertTypeInformation,
                                      MGLocalized("%1 source was removed from the server successfully!").arg(name));
        } else {
            QRXAlert::showAlertOfType(AlertTypeError,
                                      MGLocalized("The \"%1\" source was taken off the entry, but %2.").arg(name, left));
        }
        // The entry changed either way.
        if (completion)
            DispatchQueue::dispatchBlockInMainQueue(completion);
    });
}

void WrapperUploader::setTroubleshootingStateForApplication(const std::shared_ptr<NSAppData> &appData,
                                                            const Completion &completion)
{
    if (!appData)
        return;
    const QStringList names = sourceNames(*appData);
    QStringList flagged;
    for (const QVariant &source : appData->sourcesList()) {
        if (source.toMap().value(kTroubleshooting).toBool())
            flagged << source.toMap().value(kName).toString();
    }
    // The alert owns the matrix and drops it once answered, so the ticks are
    // followed as they change.
    auto ticked = std::make_shared<QStringList>(flagged);
    const int answer = QRXAlert::runThreadSafeModalWithAlert([&](QRXModalAlert &alert) {
        auto *matrix = new NSSourcesMatrix;
        matrix->setSourcesList(names);
        matrix->setGeometry(0, 0, int(matrix->checkBoxMinWidth()), int(matrix->checkBoxHeight() * names.size()));
        matrix->setMinimumSize(matrix->size());
        matrix->reloadButtonsMatrix();
        matrix->setSelectedCheckBoxesWithItemsArray(flagged);
        for (QAbstractButton *box : matrix->checkBoxes()) {
            QObject::connect(box, &QAbstractButton::toggled, matrix,
                             [matrix, ticked] { *ticked = matrix->selectedCheckBoxesItems(); });
        }
        alert.setMessageText(MGLocalized("Set Troubleshooting State"));
        alert.setInformativeText(MGLocalized("Select which of the port sources should be in troubleshooting state."));
        alert.addButtonWithTitle(MGLocalized("Apply"));
        alert.addButtonWithTitle(MGLocalized("Cancel"));
        alert.setAccessoryView(matrix);
    });
    if (answer != ModalResponseFirstButton)
        return;
    QVariantList sources;
    for (const QVariant &source : appData->sourcesList()) {
        QVariantMap record = source.toMap();
        record[kTroubleshooting] = ticked->contains(record.value(kName).toString()) ? 1 : 0;
        sources << record;
    }
    const qint64 appID = appData->appID();
    sendThenConclude([this, sources, appID] { return sourcesFailure(sources, appID); },
                     MGLocalized("Troubleshooting state updated!"), completion);
}

void WrapperUploader::switchApplicationBetweenNativeAndPort(const std::shared_ptr<NSAppData> &appData,
                                                            const Completion &completion)
{
    if (!appData)
        return;
    const bool native = appData->isNative();
    const QString question = native
        ? MGLocalized("Are you sure that you want to replace that native app with a port?")
        : MGLocalized("If you replace that port with a native app the WSI files are going to be removed. That action "
                      "can't be undone. Are you sure that you want to proceed?");
    if (!QRXAlert::showBooleanAlertOfType(AlertTypeWarning, question, false))
        return;
    if (native)
        replaceNativeAppWithPortForApplication(appData, completion);
    else
        replacePortWithNativeAppForApplication(appData, completion);
}

void WrapperUploader::replaceNativeAppWithPortForApplication(const std::shared_ptr<NSAppData> &appData,
                                                             const Completion &completion)
{
    appData->setIsNative(false);
    appData->setSourcesList({});
    addSourceToApplication(appData, completion);
}

void WrapperUploader::replacePortWithNativeAppForApplication(const std::shared_ptr<NSAppData> &appData,
                                                             const Completion &completion)
{
    const QVariantMap app = appDataForApplication(*appData, true);
    const QString appID = QString::number(appData->appID());
    onUploadQueue([developer = m_developer, app, appID, completion] {
        if (!catalogueAcceptsCredentials())
            return;
        const QString name = app.value(kGameName).toString();
        showProgressMessage(MGLocalized("Updating application in database..."));
        showProgress();
        if (const Result<QString> reply = sendDeveloperRequest(kAddApplicationPath, app); !reply) {
            failUpload(requestFailedMessage(reply.message()));
            return;
        }
        // A native app's folder holds only its icon.
        const QString left = removeServerFiles(*developer, appID, [](const QString &file) {
            return file.endsWith(QStringLiteral(".wsi2"), Qt::CaseInsensitive)
                || file.endsWith(QStringLiteral(".wsi"), Qt::CaseInsensitive);
        });
        closeProgress();
        if (left.isEmpty()) {
            QRXAlert::showAlertOfType(AlertTypeInformation,
                                      MGLocalized("\"%1\" was turned into a native app successfully!").arg(name));
        } else {
            QRXAlert::showAlertOfType(
                AlertTypeError, MGLocalized("\"%1\" was turned into a native app, but its WSI files aren't all gone: %2.")
                                    .arg(name, left));
        }
        if (completion)
            DispatchQueue::dispatchBlockInMainQueue(completion);
    });
}
