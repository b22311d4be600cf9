/*
 * Makes a project database for one test and removes it afterwards. Either constructor ends with a
 * connect string for the new database or with an error text, and throws nothing itself, so callers
 * look at error() before they connect. A server database is made and dropped over a separate
 * connection to the maintenance database.
 */
#include "support/ScratchDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include "data/ProjectSchema.h"

namespace terravol::test {

bool testServerConfigured()
{
    // A variable that is set but empty counts as no server.
    return !qEnvironmentVariableIsEmpty("TERRAVOL_TEST_PG_HOST");
}

ConnectString testServerConnect(const QString &database)
{
    return ConnectString::serverDatabase(qEnvironmentVariable("TERRAVOL_TEST_PG_HOST"),
                                         qEnvironmentVariable("TERRAVOL_TEST_PG_USER"),
                                         qEnvironmentVariable("TERRAVOL_TEST_PG_PASSWORD"), database);
}

ScratchProjectDatabase::ScratchProjectDatabase(Engine engine)
{
    if (engine == Engine::Desktop) {
        makeDesktopFile();
        return;
    }
    // Tells the destructor to drop the database, also when creating the schema in it failed.
    m_onTestServer = true;
    makeServerDatabase(testServerConnect(kServerMaintenanceDatabase));
}

ScratchProjectDatabase::ScratchProjectDatabase(const ConnectString &maintenance)
{
    makeServerDatabase(maintenance);
}

ScratchProjectDatabase::~ScratchProjectDatabase()
{
    if (!m_onTestServer)
        return;
    // The drop runs from the maintenance database because a server refuses to drop the one a
    // session is connected to; FORCE ends sessions a test left open.
    Database maintenance;
    if (maintenance.open(testServerConnect(kServerMaintenanceDatabase)))
        maintenance.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(m_where.database));
}

void ScratchProjectDatabase::makeDesktopFile()
{
    const QString path = m_dir.filePath(QStringLiteral("project.db"));
    if (ProjectSchema::createDesktopFile(path, &m_error))
        m_where = ConnectString::desktopFile(path);
}

void ScratchProjectDatabase::makeServerDatabase(const ConnectString &maintenanceDatabase)
{
    // Test programs run side by side, so the name carries the process and a random part.
    const QString name = QStringLiteral("terravol_test_%1_%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QRandomGenerator::global()->generate());
    Database maintenance;
    if (!maintenance.open(maintenanceDatabase)
        || !maintenance.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8'").arg(name))) {
        m_error = maintenance.lastError().text;
        return;
    }
    // Same server and login as the maintenance connection; only the database name changes.
    m_where = maintenanceDatabase;
    m_where.database = name;
    Database db;
    if (!db.open(m_where))
        m_error = db.lastError().text;
    else
        m_error = ProjectSchema::create(db).text;
}

} // namespace terravol::test
