#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "platform/db/ConnectString.h"
#include "platform/db/Database.h"

namespace terravol::test {

enum class Engine { Desktop, Server };

// Server cases need the test server that scripts/test.sh starts; without it they are skipped.
bool testServerConfigured();
// The test login on the test server, connected to the named database.
ConnectString testServerConnect(const QString &database);

// A fresh project database with the full schema: a file in a temporary folder, or a database of a name of
// its own on the test server. It goes (file or server database) when the object goes.
class ScratchProjectDatabase
{
public:
    explicit ScratchProjectDatabase(Engine engine);
    ~ScratchProjectDatabase();
    ScratchProjectDatabase(const ScratchProjectDatabase &) = delete;
    ScratchProjectDatabase &operator=(const ScratchProjectDatabase &) = delete;

    const ConnectString &connectString() const { return m_where; }
    // Empty when the database is ready; else why it is not.
    const QString &error() const { return m_error; }

private:
    void makeDesktopFile();
    void makeServerDatabase();

    QTemporaryDir m_dir;
    ConnectString m_where;
    QString m_error;
};

// Gives each test an open connection `db` to a fresh project database. A fixture lays its own rows in
// seed(), never in SetUp(): seed() runs only once the database is open, so a case whose database could not
// be had (no test server: skipped) never reaches code that relies on it.
class ScratchDatabaseTest : public testing::Test
{
protected:
    void SetUp() final;
    virtual Engine engine() const = 0;
    virtual void seed() {}

    std::optional<ScratchProjectDatabase> scratch;
    Database db; // declared after scratch, so it closes before the database goes
};

class DesktopDatabaseTest : public ScratchDatabaseTest
{
protected:
    Engine engine() const override { return Engine::Desktop; }
};

class ServerDatabaseTest : public ScratchDatabaseTest
{
protected:
    Engine engine() const override { return Engine::Server; }
};

// The same cases on both engines: INSTANTIATE_TEST_SUITE_P(Engines, Suite, bothEngines(), engineName).
class BothDatabasesTest : public ScratchDatabaseTest, public testing::WithParamInterface<Engine>
{
protected:
    Engine engine() const override { return GetParam(); }
};

inline auto bothEngines() { return testing::Values(Engine::Desktop, Engine::Server); }
std::string engineName(const testing::TestParamInfo<Engine> &info);
void PrintTo(Engine engine, std::ostream *out);

} // namespace terravol::test
