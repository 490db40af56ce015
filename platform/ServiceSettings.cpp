#include "platform/ServiceSettings.h"

#include "platform/Localization.h"
#include "platform/SystemPaths.h"
#include "platform/UserDefaults.h"

#include <QVariantMap>

namespace {

// Each service setting and what it is for, as the user is told it.
const QList<QPair<QString, const char *>> &purposes()
{
    static const QList<QPair<QString, const char *>> table = {
        {ServiceSettings::kCatalogueServerURL, "the catalogue server's address"},
        {ServiceSettings::kCatalogueFTPHost, "the catalogue server's upload host"},
        {ServiceSettings::kWrapperToolSiteURL, "the wrapper tool's site address"},
        {ServiceSettings::kListingMirrorURL, "the address of the mirror of the wrapper tool's listings"},
        {ServiceSettings::kWinetricksScriptURL, "the winetricks script's address"},
        {ServiceSettings::kWineBuildsURL, "the address of the Wine builds"},
        {ServiceSettings::kWebArchivePrefix, "the web archive's address prefix"},
        {ServiceSettings::kSourceForgeDownloadBase, "the SourceForge download address"},
        {ServiceSettings::kAnalyticsCollectURL, "the usage analytics address"},
        {ServiceSettings::kAnalyticsPropertyID, "the usage analytics property"},
        {ServiceSettings::kNoReplyMailAddress, "the sender address of the support mails"},
        {ServiceSettings::kDeveloperMailDomain, "the mail domain of the developer accounts"},
        {ServiceSettings::kNewsPageURL, "the news page's address"},
        {ServiceSettings::kWebTestHost, "the host that tells whether the internet can be reached"},
        {ServiceSettings::kMacOSPatchReportURL, "the page of the Wine patch for an incompatible system"},
        {ServiceSettings::kWebSearchURL, "the address of the web search, to which the query is appended"},
        {ServiceSettings::kPlatformSupportHost, "the host of the computer maker's support pages"},
        {ServiceSettings::kExternalGpuSetupGuideURL, "the guide to setting up an external GPU"},
        {ServiceSettings::kExternalGpuSupportArticleURL, "the support article on external GPUs"},
        {ServiceSettings::kExternalGpuPatchForumURL, "the forum of the external-GPU patch"},
        {ServiceSettings::kFacebookPageURL, "the makers' page on Facebook"},
        {ServiceSettings::kTwitterPageURL, "the makers' page on Twitter"},
        {ServiceSettings::kWineDonationURL, "the Wine project's donation page"},
        {ServiceSettings::kWrapperToolDonationURL, "the donation page of the wrapper tool's author"},
        {ServiceSettings::kPartnerDonationURL, "the partner site's donation page"},
        {ServiceSettings::kAuthorDonationURL, "the donation page of the program's author"},
        {ServiceSettings::kCrashReferenceURL, "the support thread about the crash of missing system parts"},
        {ServiceSettings::kHomeFolderHelpURL, "the page that explains how to repair a home folder's permissions"},
    };
    return table;
}

}

QString ServiceSettings::value(const QString &name)
{
    return UserDefaults::stringForKey(name, QString());
}

QString ServiceSettings::catalogueServerURL() { return value(kCatalogueServerURL); }
QString ServiceSettings::macOSPatchReportURL() { return value(kMacOSPatchReportURL); }
QString ServiceSettings::catalogueFTPHost() { return value(kCatalogueFTPHost); }
QString ServiceSettings::wrapperToolSiteURL() { return value(kWrapperToolSiteURL); }
QString ServiceSettings::listingMirrorURL() { return value(kListingMirrorURL); }
QString ServiceSettings::winetricksScriptURL() { return value(kWinetricksScriptURL); }
QString ServiceSettings::wineBuildsURL() { return value(kWineBuildsURL); }
QString ServiceSettings::webArchivePrefix() { return value(kWebArchivePrefix); }
QString ServiceSettings::sourceForgeDownloadBase() { return value(kSourceForgeDownloadBase); }
QString ServiceSettings::analyticsCollectURL() { return value(kAnalyticsCollectURL); }
QString ServiceSettings::analyticsPropertyID() { return value(kAnalyticsPropertyID); }
QString ServiceSettings::noReplyMailAddress() { return value(kNoReplyMailAddress); }
QString ServiceSettings::developerMailDomain() { return value(kDeveloperMailDomain); }
QString ServiceSettings::newsPageURL() { return value(kNewsPageURL); }
QString ServiceSettings::webTestHost() { return value(kWebTestHost); }
QString ServiceSettings::webSearchURL() { return value(kWebSearchURL); }
QString ServiceSettings::platformSupportHost() { return value(kPlatformSupportHost); }
QString ServiceSettings::externalGpuSetupGuideURL() { return value(kExternalGpuSetupGuideURL); }
QString ServiceSettings::externalGpuSupportArticleURL() { return value(kExternalGpuSupportArticleURL); }
QString ServiceSettings::externalGpuPatchForumURL() { return value(kExternalGpuPatchForumURL); }
QString ServiceSettings::facebookPageURL() { return value(kFacebookPageURL); }
QString ServiceSettings::twitterPageURL() { return value(kTwitterPageURL); }
QString ServiceSettings::wineDonationURL() { return value(kWineDonationURL); }
QString ServiceSettings::wrapperToolDonationURL() { return value(kWrapperToolDonationURL); }
QString ServiceSettings::partnerDonationURL() { return value(kPartnerDonationURL); }
QString ServiceSettings::authorDonationURL() { return value(kAuthorDonationURL); }
QString ServiceSettings::crashReferenceURL() { return value(kCrashReferenceURL); }

ServiceSettings::HostRewrite ServiceSettings::extraFileHostRewrite()
{
    const QVariantMap rewrite = UserDefaults::dictionaryForKey(QStringLiteral("extraFileHostRewrite"));
    return {rewrite.value(QStringLiteral("domain")).toString(), rewrite.value(QStringLiteral("cdnHost")).toString()};
}

QString ServiceSettings::gametopFolderName()
{
    return UserDefaults::stringForKey(kGametopFolderName, kDefaultGametopFolderName);
}

QString ServiceSettings::homeFolderHelpURL()
{
    return value(kHomeFolderHelpURL);
}

QString ServiceSettings::terminalProgram()
{
    const QString program = UserDefaults::stringForKey(kTerminalProgram, kDefaultTerminalProgram);
    return program.isEmpty() ? kDefaultTerminalProgram : program;
}

QList<ServiceSettings::StoreReferral> ServiceSettings::storeReferralTable()
{
    QList<StoreReferral> rows;
    for (const QVariant &row : UserDefaults::arrayForKey(QStringLiteral("storeReferralTable"))) {
        const QVariantMap map = row.toMap();
        rows.append({map.value(QStringLiteral("host")).toString(), map.value(QStringLiteral("referral")).toString()});
    }
    return rows;
}

QString ServiceSettings::purpose(const QString &name)
{
    for (const auto &[key, purpose] : purposes()) {
        if (key == name)
            return MGLocalized(purpose);
    }
    return name;
}

QString ServiceSettings::notSetMessage(const QString &name)
{
    return MGLocalized("The setting \"%1\" (%2) isn't set. Set it in the settings file %3 and try again.")
        .arg(name, purpose(name), SystemPaths::userDefaultsFile());
}

QString ServiceSettings::notSetMessage(const QStringList &names)
{
    if (names.size() == 1)
        return notSetMessage(names.first());
    QStringList settings;
    for (const QString &name : names)
        settings.append(MGLocalized("\"%1\" (%2)").arg(name, purpose(name)));
    return MGLocalized("These settings aren't set: %1. Set them in the settings file %2 and try again.")
        .arg(settings.join(QStringLiteral(", ")), SystemPaths::userDefaultsFile());
}

QString ServiceSettings::firstNotSet(const QStringList &names)
{
    for (const QString &name : names) {
        if (value(name).isEmpty())
            return name;
    }
    return {};
}

QStringList ServiceSettings::allNotSet(const QStringList &names)
{
    QStringList unset;
    for (const QString &name : names) {
        if (value(name).isEmpty())
            unset.append(name);
    }
    return unset;
}
