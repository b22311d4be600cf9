#pragma once

#include <QString>
#include <QTemporaryDir>

#include "platform/db/ConnectString.h"
#include "platform/db/Database.h"

// Scratch project databases for the tests and the benchmarks, which link this without the test framework.
namespace terravol::test {

enum class Engine { Desktop, Server };

// The test server that scripts/with-test-server.sh starts; without it server cases are skipped.
bool testServerConfigured();
// The test login on the test server, connected to the named database.
ConnectString testServerConnect(const QString &database);

// A fresh project database with the full schema: a file in a temporary folder, or a database of a name of
// its own on the test server. It goes (file or server database) when the object goes.
class ScratchProjectDatabase
{
public:
    explicit ScratchProjectDatabase(Engine engine);
    // On another server than the test server: its maintenance database, where the new one is made. It goes
    // with its server.
    explicit ScratchProjectDatabase(const ConnectString &maintenance);
    ~ScratchProjectDatabase();
    ScratchProjectDatabase(const ScratchProjectDatabase &) = delete;
    ScratchProjectDatabase &operator=(const ScratchProjectDatabase &) = delete;

    const ConnectString &connectString() const { return m_where; }
    // Empty when the database is ready; else why it is not.
    const QString &error() const { return m_error; }

private:
    void makeDesktopFile();
    void makeServerDatabase(const ConnectString &maintenance);

    QTemporaryDir m_dir;
    ConnectString m_where;
    bool m_onTestServer = false;
    QString m_error;
};

} // namespace terravol::test
