/*
 * Opens a fresh scratch database for the engine a fixture names, then lets the fixture seed it. A
 * missing test server skips the case and a failed step aborts it, both before seed() runs.
 */
#include "support/ProjectDatabases.h"

namespace terravol::test {

void ScratchDatabaseTest::SetUp()
{
    if (engine() == Engine::Server && !testServerConfigured())
        GTEST_SKIP() << "no test server (TERRAVOL_TEST_PG_HOST is not set)";
    scratch.emplace(engine());
    ASSERT_TRUE(scratch->error().isEmpty()) << scratch->error().toStdString();
    ASSERT_TRUE(db.open(scratch->connectString())) << db.lastError().text.toStdString();
    seed();
}

std::string engineName(const testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Desktop ? "Desktop" : "Server";
}

// GoogleTest finds this overload by the argument's namespace when it prints a parameter.
void PrintTo(Engine engine, std::ostream *out)
{
    *out << (engine == Engine::Desktop ? "desktop file" : "server database");
}

} // namespace terravol::test
