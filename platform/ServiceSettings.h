#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The addresses and identifiers of outside services, read in one place. Each
// is a user default under its own name with an empty default: an empty address
// means the service isn't configured, and callers then behave as when it can't
// be reached.
class ServiceSettings
{
public:
    // The settings' names.
    static inline const QString kCatalogueServerURL = QStringLiteral("catalogueServerURL");
    static inline const QString kCatalogueFTPHost = QStringLiteral("catalogueFTPHost");
    static inline const QString kWrapperToolSiteURL = QStringLiteral("wrapperToolSiteURL");
    static inline const QString kListingMirrorURL = QStringLiteral("listingMirrorURL");
    static inline const QString kWinetricksScriptURL = QStringLiteral("winetricksScriptURL");
    static inline const QString kWineBuildsURL = QStringLiteral("wineBuildsURL");
    static inline const QString kWebArchivePrefix = QStringLiteral("webArchivePrefix");
    static inline const QString kSourceForgeDownloadBase = QStringLiteral("sourceForgeDownloadBase");
    static inline const QString kAnalyticsCollectURL = QStringLiteral("analyticsCollectURL");
    static inline const QString kAnalyticsPropertyID = QStringLiteral("analyticsPropertyID");
    static inline const QString kNoReplyMailAddress = QStringLiteral("noReplyMailAddress");
    static inline const QString kDeveloperMailDomain = QStringLiteral("developerMailDomain");
    static inline const QString kNewsPageURL = QStringLiteral("newsPageURL");
    static inline const QString kWebTestHost = QStringLiteral("webTestHost");
    static inline const QString kMacOSPatchReportURL = QStringLiteral("macOSPatchReportURL");
    static inline const QString kWebSearchURL = QStringLiteral("webSearchURL");
    static inline const QString kPlatformSupportHost = QStringLiteral("platformSupportHost");
    static inline const QString kExternalGpuSetupGuideURL = QStringLiteral("externalGpuSetupGuideURL");
    static inline const QString kExternalGpuSupportArticleURL = QStringLiteral("externalGpuSupportArticleURL");
    static inline const QString kExternalGpuPatchForumURL = QStringLiteral("externalGpuPatchForumURL");
    static inline const QString kFacebookPageURL = QStringLiteral("facebookPageURL");
    static inline const QString kTwitterPageURL = QStringLiteral("twitterPageURL");
    static inline const QString kWineDonationURL = QStringLiteral("wineDonationURL");
    static inline const QString kWrapperToolDonationURL = QStringLiteral("wrapperToolDonationURL");
    static inline const QString kPartnerDonationURL = QStringLiteral("partnerDonationURL");
    static inline const QString kAuthorDonationURL = QStringLiteral("authorDonationURL");
    static inline const QString kCrashReferenceURL = QStringLiteral("crashReferenceURL");

    static QString catalogueServerURL();
    static QString catalogueFTPHost();
    static QString wrapperToolSiteURL();
    static QString listingMirrorURL();
    static QString winetricksScriptURL();
    static QString wineBuildsURL();
    static QString webArchivePrefix();
    static QString sourceForgeDownloadBase();
    static QString analyticsCollectURL();
    static QString analyticsPropertyID();
    static QString noReplyMailAddress();
    static QString developerMailDomain();
    static QString newsPageURL();
    static QString webTestHost();
    static QString macOSPatchReportURL();
    static QString webSearchURL();
    static QString platformSupportHost();
    static QString externalGpuSetupGuideURL();
    static QString externalGpuSupportArticleURL();
    static QString externalGpuPatchForumURL();
    static QString facebookPageURL();
    static QString twitterPageURL();
    static QString wineDonationURL();
    static QString wrapperToolDonationURL();
    static QString partnerDonationURL();
    static QString authorDonationURL();
    static QString crashReferenceURL();

    // The download site whose extra-file addresses move to its CDN host.
    struct HostRewrite
    {
        QString domain;
        QString cdnHost;
    };
    static HostRewrite extraFileHostRewrite();

    // The folder the Gametop store's installers make under the program files
    // folder: the store's web domain unless the setting names another.
    static inline const QString kGametopFolderName = QStringLiteral("gametopFolderName");
    static inline const QString kDefaultGametopFolderName = QStringLiteral("gametop.com");
    static QString gametopFolderName();

    // The page that explains how to repair a home folder's permissions.
    static inline const QString kHomeFolderHelpURL = QStringLiteral("homeFolderHelpURL");
    static QString homeFolderHelpURL();

    // The terminal program the engine builder runs its build script in; it
    // is started with "-e" and the script, as Debian's terminals take it.
    static inline const QString kTerminalProgram = QStringLiteral("terminalProgram");
    static inline const QString kDefaultTerminalProgram = QStringLiteral("x-terminal-emulator");
    static QString terminalProgram();

    // Rows of store hosts and the referral query appended to their links: the
    // first three are stores, the fourth the affiliate redirect service.
    struct StoreReferral
    {
        QString host;
        QString referral;
    };
    static QList<StoreReferral> storeReferralTable();

    static QString value(const QString &name);

    // What the setting of that name is for ("the catalogue server's address").
    static QString purpose(const QString &name);
    // What a user is told when a service can't be used because its setting
    // is empty: what is missing, the setting that holds it and where.
    static QString notSetMessage(const QString &name);
    // The same for several settings at once, so that they can all be set
    // before the next try; one name gives the message above.
    static QString notSetMessage(const QStringList &names);
    // The first of the settings that is empty; null when all are set.
    static QString firstNotSet(const QStringList &names);
    // Every one of the settings that is empty, in the order given.
    static QStringList allNotSet(const QStringList &names);
};
