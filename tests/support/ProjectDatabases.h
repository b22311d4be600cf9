#pragma once

#include <gtest/gtest.h>
#include <optional>

#include "support/ScratchDatabase.h"

namespace terravol::test {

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

inline auto bothEngines()
{
    return testing::Values(Engine::Desktop, Engine::Server);
}
std::string engineName(const testing::TestParamInfo<Engine> &info);
void PrintTo(Engine engine, std::ostream *out);

} // namespace terravol::test
