#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

#include "data/ProjectCopy.h"
#include "support/ProjectRows.h"
#include "support/RecordingReporter.h"
#include "support/ScratchDatabase.h"

namespace terravol::test {
namespace {

struct Direction
{
    Engine from;
    Engine to;
    const char *name;
};

void PrintTo(const Direction &d, std::ostream *out)
{
    *out << d.name;
}

// A source and a destination project database, each holding a small project of its own under keys of its own.
class ProjectCopyTest : public testing::TestWithParam<Direction>
{
protected:
    void SetUp() override
    {
        if (!testServerConfigured())
            GTEST_SKIP() << "no test server";
        source.emplace(GetParam().from);
        destination.emplace(GetParam().to);
        ASSERT_TRUE(source->error().isEmpty() && destination->error().isEmpty());
        ASSERT_TRUE(from.open(source->connectString()) && to.open(destination->connectString()));
        ASSERT_FALSE(seedProjectRows(from, 40000).isError()) << from.lastError().text.toStdString();
        ASSERT_FALSE(seedProjectRows(to, 70000).isError()) << to.lastError().text.toStdString();
    }

    RunResult copy(ProjectCopy::Existing existing)
    {
        RecordingReporter reporter;
        LongRun run(noRunProgress(), reporter);
        return ProjectCopy::DataTranslate(source->connectString(), destination->connectString(), existing, run);
    }

    std::optional<ScratchProjectDatabase> source, destination;
    Database from, to;
};

// The copies come under new keys, above the source's 16-bit range, and refer to the copies of their own
// parents; the destination's own rows stay. A key the destination once handed out is not taken again, so an
// area whose previous line is gone still names no line.
TEST_P(ProjectCopyTest, KeepAddsCopiesAndMapsReservedLineTypesAndClassesByName)
{
    const std::optional<qint64> gone =
        to.insertReturningKey("INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) "
                              "VALUES (70002, 70001, 'x', '2024-05-01')",
                              {}, "LINE_ID");
    ASSERT_TRUE(gone);
    ASSERT_TRUE(to.exec("INSERT INTO DBHDM_AREA (LINE_ID, LINE_PRE_ID, CUT_AREA) VALUES (70004, ?, 1)", {*gone}));
    ASSERT_TRUE(to.exec("DELETE FROM DBHDM_LINE WHERE LINE_ID = ?", {*gone}));
    const ProjectContent sourceRows = projectContent(from);
    const ProjectContent before = projectContent(to);

    const RunResult copied = copy(ProjectCopy::Existing::Keep);
    ASSERT_FALSE(copied.failed()) << copied.failure.why.toStdString();

    ProjectContent expected = before;
    for (auto table = sourceRows.tables.begin(); table != sourceRows.tables.end(); ++table) {
        if (table.key() == "DBAREA_TYPE")
            continue;
        for (const QString &row : *table)
            if (table.key() != "DBLINE_TYPE" || (row != "地面线" && row != "设计线"))
                expected.tables[table.key()].append(row);
        expected.tables[table.key()].sort();
    }
    EXPECT_EQ(projectContent(to), expected);
    EXPECT_EQ(to.query("SELECT COUNT(*) FROM DBHDM_LINE WHERE LINE_ID <= ? AND LINE_ID > 70004", {*gone})
                  ->first()
                  .value(0)
                  .toInt(),
              0);
    // The server's foreign keys, checked at once after the copy, are all there again.
    if (to.isServer()) {
        EXPECT_EQ(to.query("SELECT COUNT(*) FROM pg_constraint WHERE contype = 'f'")->first().value(0).toInt(), 9);
    }
}

// A login that may write the tables but not alter them copies all the same, its rows checked one by one.
TEST(ProjectCopyLoginTest, ALoginThatMayNotAlterTheTablesCopiesAllTheSame)
{
    if (!testServerConfigured())
        GTEST_SKIP() << "no test server";
    ScratchProjectDatabase source(Engine::Desktop), destination(Engine::Server);
    Database from, owner;
    ASSERT_TRUE(from.open(source.connectString()) && owner.open(destination.connectString()));
    ASSERT_FALSE(seedProjectRows(from, 40000).isError());
    const QString login = QStringLiteral("tv_writer_%1").arg(QCoreApplication::applicationPid());
    for (const QString &sql : {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'writer'"),
                               QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1"),
                               QStringLiteral("GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO %1")})
        ASSERT_TRUE(owner.exec(sql.arg(login))) << owner.lastError().text.toStdString();
    ConnectString writer = destination.connectString();
    writer.login = login;
    writer.password = QStringLiteral("writer");

    RecordingReporter reporter;
    LongRun run(noRunProgress(), reporter);
    const RunResult copied =
        ProjectCopy::DataTranslate(source.connectString(), writer, ProjectCopy::Existing::Clear, run);

    EXPECT_FALSE(copied.failed()) << copied.failure.why.toStdString();
    EXPECT_EQ(projectContent(owner), projectContent(from));
    for (const QString &sql : {QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER"),
                               QStringLiteral("DROP OWNED BY %1"), QStringLiteral("DROP ROLE %1")})
        owner.exec(sql.arg(login));
}

// Rows the destination would refuse are named, all of them, and nothing reaches the destination.
TEST_P(ProjectCopyTest, RowsTheDestinationWouldRefuseAreNamedAndNothingIsWritten)
{
    const QString longName = QString(61, QChar(u'桩'));
    QStringList named;
    if (GetParam().to == Engine::Desktop) {
        // The server keeps a point without an offset; the file cannot.
        ASSERT_TRUE(from.exec(
            "UPDATE DBHDM_POINT SET DISTANCE = NULL WHERE LINE_ID IN (40001, 40004) AND ORDER_ID IN (1, 3)"));
        named << "桩号 K0+000.00 地面线 第 1 点没有偏距(DISTANCE)"
              << "桩号 K0+000.00 地面线 第 3 点没有偏距(DISTANCE)";
    } else {
        // A file made elsewhere may hold a longer name than the server takes: it is not cut short.
        ASSERT_TRUE(from.exec("PRAGMA ignore_check_constraints = ON"));
        ASSERT_TRUE(from.exec("UPDATE DBSTATION SET STATION_NAME = ? WHERE STATION_ID = 40002", {longName}));
        named << "DBSTATION.STATION_NAME 超过 60 个字符: " + longName;
    }
    const ProjectContent before = projectContent(to);

    const RunResult refused = copy(ProjectCopy::Existing::Clear);

    EXPECT_TRUE(refused.failed());
    for (const QString &row : named)
        EXPECT_TRUE(refused.failure.why.contains(row)) << refused.failure.why.toStdString();
    EXPECT_EQ(projectContent(to), before);
}

INSTANTIATE_TEST_SUITE_P(Directions, ProjectCopyTest,
                         testing::Values(Direction{Engine::Desktop, Engine::Server, "FileToServer"},
                                         Direction{Engine::Server, Engine::Desktop, "ServerToFile"}),
                         [](const testing::TestParamInfo<Direction> &info) { return std::string(info.param.name); });

} // namespace
} // namespace terravol::test
