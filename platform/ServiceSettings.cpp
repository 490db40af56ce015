#include "platform/ServiceSettings.h"

#include "platform/UserDefaults.h"

#include <QVariantMap>

QString ServiceSettings::value(const QString &name)
{
    return UserDefaults::stringForKey(name, QString());
}

QString ServiceSettings::catalogueServerURL() { return value(QStringLiteral("catalogueServerURL")); }
QString ServiceSettings::catalogueFTPHost() { return value(QStringLiteral("catalogueFTPHost")); }
QString ServiceSettings::wrapperToolSiteURL() { return value(QStringLiteral("wrapperToolSiteURL")); }
QString ServiceSettings::listingMirrorURL() { return value(QStringLiteral("listingMirrorURL")); }
QString ServiceSettings::winetricksScriptURL() { return value(QStringLiteral("winetricksScriptURL")); }
QString ServiceSettings::wineBuildsURL() { return value(QStringLiteral("wineBuildsURL")); }
QString ServiceSettings::webArchivePrefix() { return value(QStringLiteral("webArchivePrefix")); }
QString ServiceSettings::sourceForgeDownloadBase() { return value(QStringLiteral("sourceForgeDownloadBase")); }
QString ServiceSettings::analyticsCollectURL() { return value(QStringLiteral("analyticsCollectURL")); }
QString ServiceSettings::analyticsPropertyID() { return value(QStringLiteral("analyticsPropertyID")); }
QString ServiceSettings::noReplyMailAddress() { return value(QStringLiteral("noReplyMailAddress")); }
QString ServiceSettings::developerMailDomain() { return value(QStringLiteral("developerMailDomain")); }
QString ServiceSettings::newsPageURL() { return value(QStringLiteral("newsPageURL")); }
QString ServiceSettings::webTestHost() { return value(QStringLiteral("webTestHost")); }

ServiceSettings::HostRewrite ServiceSettings::extraFileHostRewrite()
{
    const QVariantMap rewrite = UserDefaults::dictionaryForKey(QStringLiteral("extraFileHostRewrite"));
    return {rewrite.value(QStringLiteral("domain")).toString(), rewrite.value(QStringLiteral("cdnHost")).toString()};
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
