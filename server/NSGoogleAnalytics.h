#pragma once

#include "platform/HttpTransfer.h"
#include "platform/QRXVideoCardManager.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// Usage hits in the Measurement Protocol (version 1), sent in the background
// to the `analyticsCollectURL` setting. Nothing is sent while "Disable Google
// Analytics API" is set or while no endpoint is configured, and a failed send
// is never reported.
class NSGoogleAnalytics
{
public:
    // The client id, made once and kept in the "UUID" default.
    static QString userUniqueIdentifier();

    // Queues a hit on a background queue and returns at once.
    static void sendInteractionWithPostValues(const QVariantMap &postValues);
    // Composes and posts a hit now, on the calling thread.
    static void sendInteractionWithVideoCardName(const QString &videoCardName, const QString &videoCardType,
                                                 const QVariantMap &postValues);
    // A value of 0 or less sends no "ev"; an empty label no "el".
    static void sendEventOfCategory(const QString &category, const QString &action, const QString &label, int value);

    static void sendApplicationLaunchEvent();
    static void sendApplicationTerminateEvent();
    static void sendEventOfTabChange(const QString &tabLabel);
    static void sendLoadServerAppsEvent();
    static void sendLoadServerAppEventWithID(int appID);
    static void sendCustomPortInstallationStart();
    static void sendCustomPortInstallationEndWithDuration(int seconds);
    static void sendPortInstallationStartForPortNamed(const QString &name);
    static void sendPortInstallationEndForPortNamed(const QString &name, int seconds);
    static void sendErrorDuringAction(const QString &error, const QString &action);

    // A failed request to the catalogue service, by why it failed.
    static void sendError(HttpFailure failure, const QString &errorText, const QString &address, int statusCode);

    static void sendVideoCardMemorySizeErrorForVideoCard(const std::optional<QRXVideoCard> &card);
    static void sendVideoCardVendorAndDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card);
    static void sendVideoCardVendorIDErrorForVideoCard(const std::optional<QRXVideoCard> &card);
    static void sendVideoCardDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card);
    static void sendVideoCardTypeErrorForVideoCard(const std::optional<QRXVideoCard> &card);
    static void sendNoVideoCardDataError();

    // The card whose name and type every hit carries; tests answer it.
    static void setInternalVideoCardProvider(std::function<std::optional<QRXVideoCard>()> provider);
};
