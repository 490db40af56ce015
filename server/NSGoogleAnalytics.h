#pragma once

#include "platform/HttpTransfer.h"
#include "platform/QRXVideoCardManager.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// Usage hits in the Measurement Protocol (version 1), sent in the background
// to the `analyticsCollectURL` setting. Nothing is sent while "Disable Google
// Analytics API" is set or while no endpoint is configured, and a failed send
// is never reported.
//
// The program's wiring makes one and hands it to what tells it; a test makes
// its own. Copies share one client id and one card provider, so that work
// queued by a copy outlives the copy it came from.
class NSGoogleAnalytics
{
public:
    using VideoCardProvider = std::function<std::optional<QRXVideoCard>()>;

    // Without a provider, the computer's best internal card.
    explicit NSGoogleAnalytics(VideoCardProvider provider = {});

    // The analytics that sends nothing at all, not even to a configured endpoint.
    static NSGoogleAnalytics silent();

    // The client id, made once and kept in the "UUID" default.
    QString userUniqueIdentifier() const;

    // Queues a hit on a background queue and returns at once.
    void sendInteractionWithPostValues(const QVariantMap &postValues) const;
    // Composes and posts a hit now, on the calling thread.
    void sendInteractionWithVideoCardName(const QString &videoCardName, const QString &videoCardType,
                                          const QVariantMap &postValues) const;
    // A value of 0 or less sends no "ev"; an empty label no "el".
    void sendEventOfCategory(const QString &category, const QString &action, const QString &label, int value) const;

    void sendApplicationLaunchEvent() const;
    void sendApplicationTerminateEvent() const;
    void sendEventOfTabChange(const QString &tabLabel) const;
    void sendLoadServerAppsEvent() const;
    void sendLoadServerAppEventWithID(int appID) const;
    void sendCustomPortInstallationStart() const;
    void sendCustomPortInstallationEndWithDuration(int seconds) const;
    void sendPortInstallationStartForPortNamed(const QString &name) const;
    void sendPortInstallationEndForPortNamed(const QString &name, int seconds) const;
    void sendErrorDuringAction(const QString &error, const QString &action) const;

    // A failed request to the catalogue service, by why it failed.
    void sendError(HttpFailure failure, const QString &errorText, const QString &address, int statusCode) const;

    void sendVideoCardMemorySizeErrorForVideoCard(const std::optional<QRXVideoCard> &card) const;
    void sendVideoCardVendorAndDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const;
    void sendVideoCardVendorIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const;
    void sendVideoCardDeviceIDErrorForVideoCard(const std::optional<QRXVideoCard> &card) const;
    void sendVideoCardTypeErrorForVideoCard(const std::optional<QRXVideoCard> &card) const;
    void sendNoVideoCardDataError() const;

    // The card whose name and type every hit carries, hits already queued
    // included; tests answer it. Empty: the computer's best internal card.
    void setInternalVideoCardProvider(VideoCardProvider provider) const;

private:
    struct State;
    explicit NSGoogleAnalytics(std::shared_ptr<State> state);

    bool sendsNothing() const;
    std::optional<QRXVideoCard> bestInternalCard() const;
    void postInBackground(const QString &suffix, std::function<void(const NSGoogleAnalytics &)> work) const;

    std::shared_ptr<State> m_state;
};
