#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

// The addresses and identifiers of outside services, read in one place. Each
// is a user default under its own name with an empty default: an empty address
// means the service isn't configured, and callers then behave as when it can't
// be reached.
class ServiceSettings
{
public:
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

    // The download site whose extra-file addresses move to its CDN host.
    struct HostRewrite
    {
        QString domain;
        QString cdnHost;
    };
    static HostRewrite extraFileHostRewrite();

    // Rows of store hosts and the referral query appended to their links: the
    // first three are stores, the fourth the affiliate redirect service.
    struct StoreReferral
    {
        QString host;
        QString referral;
    };
    static QList<StoreReferral> storeReferralTable();

    static QString value(const QString &name);
};
