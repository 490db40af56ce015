#pragma once

#include "platform/ServiceSettings.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"
#include "server/tests/AnalyticsEndpoint.h"

#include "tests/support/FixtureHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStringList>

#include <gtest/gtest.h>

// Sets the user's locale for one test.
class LocaleScope
{
public:
    explicit LocaleScope(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
};

// A catalogue server that answers the ranking service with 25 entries of the
// asked type, each named after it ("popular 3"), and the description service
// for entry 77; analytics hits go to the same server.
class RankingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        analytics = std::make_unique<AnalyticsEndpoint>(server);
        UserDefaults::setObject(server.baseUrl() + QStringLiteral("/"), ServiceSettings::kCatalogueServerURL);
        server.setHandler([](const FixtureHttpServer::Request &request) -> std::optional<FixtureHttpServer::Reply> {
            const auto fields = FixtureHttpServer::formFields(request.query);
            if (request.path == "/api/ranking1.0.php")
                return FixtureHttpServer::Reply::text(rankingReply(fields.value(QStringLiteral("type"))));
            if (request.path == "/api/appDescription1.0.php") {
                if (fields.value(QStringLiteral("id")) == QStringLiteral("77"))
                    return FixtureHttpServer::Reply::text(R"({"name": "Some Game", "path": "some-game", "creator": "porter"})");
                return FixtureHttpServer::Reply::text("null");
            }
            return std::nullopt;
        });
    }

    static QByteArray rankingReply(const QString &type)
    {
        QJsonArray entries;
        for (int i = 0; i < 25; ++i) {
            entries.append(QJsonObject{{QStringLiteral("id"), 100 + i},
                                       {QStringLiteral("name"), QStringLiteral("%1 %2").arg(type).arg(i)},
                                       {QStringLiteral("date"), QStringLiteral("0%1/12/2026").arg(1 + i % 9)},
                                       {QStringLiteral("downloads"), 50000 - 1000 * i},
                                       {QStringLiteral("rate"), 5.0 - 0.07 * i}});
        }
        return QJsonDocument(entries).toJson(QJsonDocument::Compact);
    }

    // The ranking requests so far, as their query fields.
    QList<QMap<QString, QString>> rankingRequests() const
    {
        QList<QMap<QString, QString>> fields;
        for (const auto &request : server.requestsTo("/api/ranking1.0.php"))
            fields.append(FixtureHttpServer::formFields(request.query));
        return fields;
    }
    QStringList requestedTypes() const
    {
        QStringList types;
        for (const auto &fields : rankingRequests())
            types.append(fields.value(QStringLiteral("type")));
        types.sort();
        return types;
    }

    // A system tree whose only video card has that PCI vendor, with a driver.
    static QString systemWithCard(const QString &name, const QByteArray &vendor)
    {
        const QString root = TestEnvironment::makeScratchFolder(name);
        const QString device = root + QStringLiteral("/sys/devices/pci0000:00/0000:01:00.0");
        QDir().mkpath(device);
        QDir().mkpath(root + QStringLiteral("/sys/class/drm/card0"));
        QDir().mkpath(root + QStringLiteral("/sys/bus/pci/drivers/gpu"));
        const auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write(device + QStringLiteral("/vendor"), vendor + '\n');
        write(device + QStringLiteral("/device"), "0x1c03\n");
        write(device + QStringLiteral("/class"), "0x030000\n");
        write(device + QStringLiteral("/resource"), "0x00000000c0000000 0x00000000cfffffff 0x000000000014220c\n");
        QFile::link(root + QStringLiteral("/sys/bus/pci/drivers/gpu"), device + QStringLiteral("/driver"));
        QFile::link(device, root + QStringLiteral("/sys/class/drm/card0/device"));
        return root;
    }

    FixtureHttpServer server;
    std::unique_ptr<AnalyticsEndpoint> analytics;
};
