#pragma once

// The build's demo catalogue served as scripts/run-with-demo serves it: a
// copy (the script links its files; the scratch folder may be on another
// file system) on a free port of 127.0.0.1, its address files written for that
// port by the generator, and its settings given to this run as the program's
// --defaults gives them. Everything is undone when it goes.
#include "platform/QRXTask.h"
#include "platform/UserDefaults.h"
#include "server/NSMarrowgateClient.h"

#include "tests/support/NewCatalogueClient.h"
#include "tests/support/FixtureHttpServer.h"
#include "tests/support/MainThreadAllowance.h"
#include "tests/support/TestEnvironment.h"

#include <QFileInfo>

#include <memory>

class DemoCatalogueServing
{
public:
    DemoCatalogueServing()
    {
        if (!QFileInfo(QStringLiteral(MG_DEMO_CATALOGUE_DIR)).isDir()) {
            m_failure = QStringLiteral("the build made no demo catalogue");
            return;
        }
        m_folder = TestEnvironment::makeScratchFolder(QStringLiteral("demo")) + QStringLiteral("/catalogue");
        if (!MainThreadAllowance::runTool({QStringLiteral("cp"), QStringLiteral("-a"), QStringLiteral(MG_DEMO_CATALOGUE_DIR), m_folder}).succeeded()) {
            m_failure = QStringLiteral("the catalogue couldn't be copied");
            return;
        }
        m_server = std::make_unique<FixtureHttpServer>(m_folder);
        if (!m_server->start()) {
            m_failure = QStringLiteral("the server didn't start");
            return;
        }
        m_address = m_server->baseUrl() + QStringLiteral("/");
        m_settings = TestEnvironment::makeScratchFolder(QStringLiteral("demo-settings")) + QStringLiteral("/settings.plist");
        if (!MainThreadAllowance::runTool({QStringLiteral(MG_DEMO_CATALOGUE_GENERATOR), QStringLiteral("address"), m_folder, m_address, m_settings})
                 .succeeded()) {
            m_failure = QStringLiteral("the generator didn't write the address files");
            return;
        }
        if (const Result<void> registered = UserDefaults::registerDefaultsFromFile(m_settings); !registered) {
            m_failure = registered.message();
            return;
        }
        useNewCatalogueClient();
    }
    ~DemoCatalogueServing()
    {
        if (m_server)
            m_server->stop();
        UserDefaults::registerDefaults({});
        useNewCatalogueClient();
    }
    DemoCatalogueServing(const DemoCatalogueServing &) = delete;
    DemoCatalogueServing &operator=(const DemoCatalogueServing &) = delete;

    // Empty once everything is served.
    QString failure() const { return m_failure; }
    QString address() const { return m_address; }
    FixtureHttpServer *server() { return m_server.get(); }

private:
    QString m_failure;
    QString m_folder;
    QString m_address;
    QString m_settings;
    std::unique_ptr<FixtureHttpServer> m_server;
};
