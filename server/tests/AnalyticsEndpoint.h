#pragma once

#include "server/NSGoogleAnalytics.h"
#include "platform/QRXVideoCardManager.h"
#include "platform/UserDefaults.h"

#include "tests/support/FixtureHttpServer.h"

#include <QMap>
#include <QString>
#include <QStringList>

// An analytics of the test's own, with a described video card so that every
// event is sent as itself rather than as a report of a card that can't be
// described. While the endpoint lives, hits go to the fixture server; only
// the parts the test hands the analytics tell it.
class AnalyticsEndpoint
{
public:
    explicit AnalyticsEndpoint(FixtureHttpServer &server)
        : m_server(server)
        , m_analytics([] {
            return std::optional<QRXVideoCard>(QRXVideoCard(QVariantMap{
                {QStringLiteral("name"), QStringLiteral("Test GPU")}, {QStringLiteral("type"), QStringLiteral("NVIDIA")},
                {QStringLiteral("vendorID"), QStringLiteral("0x10de")}, {QStringLiteral("deviceID"), QStringLiteral("0x1c03")}}));
        })
    {
        m_server.setReply("/collect", FixtureHttpServer::Reply::text(""));
        UserDefaults::setObject(m_server.urlFor(QStringLiteral("/collect")), QStringLiteral("analyticsCollectURL"));
        UserDefaults::setObject(QStringLiteral("UA-TEST-1"), QStringLiteral("analyticsPropertyID"));
    }
    ~AnalyticsEndpoint()
    {
        UserDefaults::removeObjectForKey(QStringLiteral("analyticsCollectURL"));
        UserDefaults::removeObjectForKey(QStringLiteral("analyticsPropertyID"));
    }

    const NSGoogleAnalytics &analytics() const { return m_analytics; }

    // The fields of each hit that has arrived.
    QList<QMap<QString, QString>> hits() const
    {
        QList<QMap<QString, QString>> fields;
        for (const auto &request : m_server.requestsTo("/collect"))
            fields.append(FixtureHttpServer::formFields(request.body));
        return fields;
    }
    // Their actions ("ea").
    QStringList actions() const
    {
        QStringList actions;
        for (const auto &hit : hits())
            actions.append(hit.value(QStringLiteral("ea")));
        return actions;
    }

    // One field ("el", "ev") of each hit of the action, in the order they arrived.
    QStringList fieldOfAction(const QString &action, const QString &field) const
    {
        QStringList values;
        for (const auto &hit : hits()) {
            if (hit.value(QStringLiteral("ea")) == action)
                values.append(hit.value(field));
        }
        return values;
    }

private:
    FixtureHttpServer &m_server;
    const NSGoogleAnalytics m_analytics;
};
