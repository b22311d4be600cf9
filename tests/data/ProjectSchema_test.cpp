/*
 * Checks the tables, keys and indexes of a project database, both on the server and in the desktop
 * file, largely by what the database does with real rows. The parameterised tests run once per
 * engine. Those that need rows get a linked set from fillProject, then try statements that must
 * pass or be refused, and read back through single or rowCounts. Where the engines differ, a test
 * branches on GetParam. The later fixtures read the catalogs instead: one lists the server's keys
 * and indexes, the other runs the terravol-newdb program and opens the file it made.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "data/ProjectSchema.h"
#include "support/ProjectDatabases.h"

namespace terravol {
namespace {

using test::BothDatabasesTest;
using test::Engine;

// The tables that both engines hold; DBUSER_MANAGE is left out because only the server has it.
// rowCounts returns its counts in this order, so an expected count must be placed by the index of
// its table here.
const QStringList kCommonTables = {"DBCONTRACT",  "DBPROJECT",   "DBSTATION",    "DBBREAKSTATION",
                                   "DBHDM_LINE",  "DBLINE_TYPE", "DBPOINT_TYPE", "DBHDM_SUBAREA",
                                   "DBAREA_TYPE", "DBHDM_AREA",  "DBHDM_POINT"};

// Compared with the server's catalog as a sorted list and searched for, in double quotes, in the
// SQL text of the desktop file, so spelling and case must match the schema exactly while the order
// here is free.
const QStringList kForeignKeyNames = {
    "FK_DBPROJECT_REF_70_DBCONTRACT",  "FK_DBSTATION_REF_80_DBPROJEC",   "FK_DBHDM_LI_REF_90_DBSTATION",
    "FK_DBHDM_AR_REF_133_DBHDM_LIN",   "FK_DBHDM_PO_REF_119_DBHDM_LINE", "FK_DBHDM_SUB_REF_157_DBHDM_AR",
    "FK_DBHDM_SUB_REF_161_DBAREA_TYP", "FK_DBBREAK_REF_170_DBPROJECT",   "FK_DBHDM_LINE_REF_179_DBLINE_TYPE"};

// Mixed case survives on the server only where the name is quoted, since PostgreSQL folds unquoted
// names to lower case. Statements that name one of these indexes must therefore quote it, as the
// DROP INDEX below does.
const QStringList kIndexNames = {"Line_idIdx", "Area_idIdx", "SubArea_idIdx", "BreakSta_idIdx", "Point_idIdx"};

class ProjectSchemaTest : public BothDatabasesTest
{
protected:
    // A failed insert is recorded as a test failure but does not stop the test: it returns -1, and
    // later rows may then be laid under that key.
    qint64 insert(const QString &sql, const QVariantList &params, const QString &key)
    {
        const std::optional<qint64> id = db.insertReturningKey(sql, params, key);
        EXPECT_TRUE(id.has_value()) << sql.toStdString() << ": " << db.lastError().text.toStdString();
        return id.value_or(-1);
    }

    // Expects exactly one row and returns its first column. Without a row the result is an invalid
    // QVariant, which toLongLong turns into 0, so the recorded failure is what tells a missing row
    // from a stored zero.
    QVariant single(const QString &sql, const QVariantList &params = {})
    {
        const std::optional<DbRows> rows = db.query(sql, params);
        EXPECT_TRUE(rows && rows->size() == 1) << sql.toStdString() << ": " << db.lastError().text.toStdString();
        return rows && !rows->isEmpty() ? rows->first().value(0) : QVariant();
    }

    QList<qint64> rowCounts()
    {
        QList<qint64> counts;
        for (const QString &table : kCommonTables)
            counts.append(single("SELECT COUNT(*) FROM " + table).toLongLong());
        return counts;
    }

    // One row at every level: a contract with a project whose station has a ground line with a point, a
    // design line whose area record (against a construction line) is split into one class; and a second
    // project that only has a break.
    struct Keys
    {
        qint64 contract, project, breakOnlyProject, station, groundLine, designLine, stageLine, area, areaType;
    };

    // Parents go in before their children because the foreign keys are enforced on each insert.
    // Each parent row that the deletion test tries has children in one table only, so a refusal
    // there can be traced to a single key.
    Keys fillProject()
    {
        Keys k{};
        const QDate day(2024, 5, 1);
        k.contract = insert("INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {"一标段"}, "CONTRACT_ID");
        k.project = insert("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)", {k.contract, "主线"},
                           "PROJECT_ID");
        k.breakOnlyProject = insert("INSERT INTO DBPROJECT (CONTRACT_ID, PROJECT_NAME) VALUES (?, ?)",
                                    {k.contract, "支线"}, "PROJECT_ID");
        // This break is the second project's only child, so nothing but the break table's key can
        // hold that project.
        insert("INSERT INTO DBBREAKSTATION (PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION) VALUES (?, ?, ?, ?)",
               {k.breakOnlyProject, "K1+000.00", "K1+020.00", 1000.0}, "BREAK_ID");
        k.station = insert("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?)",
                           {k.project, "K0+000.00", 0.0}, "STATION_ID");
        const qint64 stageType = insert("INSERT INTO DBLINE_TYPE (LINE_NAME) VALUES (?)", {"一期"}, "LINE_TYPE_ID");
        const QString line =
            "INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?)";
        // Line types 1 and 2 are the rows that a new database already holds, so only the third
        // type had to be inserted above.
        k.groundLine = insert(line, {k.station, 1, "地面线", day}, "LINE_ID");
        k.designLine = insert(line, {k.station, 2, "设计线", day}, "LINE_ID");
        k.stageLine = insert(line, {k.station, stageType, "一期", day}, "LINE_ID");
        insert("INSERT INTO DBHDM_POINT (ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               {1, k.groundLine, 1, 0.0, 100.0, 0.0}, "DBHDM_POINT_ID");
        // The stage line is referred to only through LINE_PRE_ID, which no foreign key guards; the
        // design line is held by LINE_ID.
        k.area = insert("INSERT INTO DBHDM_AREA (LINE_ID, LINE_PRE_ID, CUT_AREA, FILL_AREA) VALUES (?, ?, ?, ?)",
                        {k.designLine, k.stageLine, 1.5, 2.5}, "DBHDM_AREA_ID");
        k.areaType =
            insert("INSERT INTO DBAREA_TYPE (AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?)", {"土方", 0}, "AREA_TYPE_ID");
        insert("INSERT INTO DBHDM_SUBAREA (DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) VALUES (?, ?, ?, ?)",
               {k.area, k.areaType, 1.0, 2.5}, "SUBAREA_ID");
        return k;
    }
};

// The nine cases exercise the nine foreign keys one by one: the ground line is held by its point,
// the design line by its area record, line type 1 by the ground line, and so on.
TEST_P(ProjectSchemaTest, DeletingARowThatOthersReferenceIsRefusedAndChangesNothing)
{
    const Keys k = fillProject();
    // A key of -1 from a failed insert would match no row, and a DELETE that matches nothing
    // succeeds, so the cases mean something only if all the rows were laid.
    ASSERT_FALSE(HasFailure());
    const struct
    {
        const char *table;
        const char *keyColumn;
        qint64 key;
    } cases[] = {
        {"DBCONTRACT", "CONTRACT_ID", k.contract},       {"DBPROJECT", "PROJECT_ID", k.project},
        {"DBPROJECT", "PROJECT_ID", k.breakOnlyProject}, {"DBSTATION", "STATION_ID", k.station},
        {"DBHDM_LINE", "LINE_ID", k.groundLine},         {"DBHDM_LINE", "LINE_ID", k.designLine},
        {"DBHDM_AREA", "DBHDM_AREA_ID", k.area},         {"DBLINE_TYPE", "LINE_TYPE_ID", 1},
        {"DBAREA_TYPE", "AREA_TYPE_ID", k.areaType},
    };
    const QList<qint64> before = rowCounts();
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.table).arg(c.key).toStdString());
        EXPECT_FALSE(db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(c.table, c.keyColumn), {c.key}));
        EXPECT_EQ(db.lastError().kind, DbErrorKind::ForeignKey);
        // Counting all the common tables, not just the one deleted from, also shows that no child
        // row was removed along the way.
        EXPECT_EQ(rowCounts(), before);
    }
}

// Deleting the stage line must neither be refused nor cascade nor clear the reference: the area
// record keeps the number of a line that no longer exists. Code that follows LINE_PRE_ID has to
// expect that.
TEST_P(ProjectSchemaTest, APreviousLineMayGoWhileItsAreaRecordStays)
{
    const Keys k = fillProject();
    ASSERT_TRUE(db.exec("DELETE FROM DBHDM_LINE WHERE LINE_ID = ?", {k.stageLine}));
    EXPECT_EQ(single("SELECT LINE_PRE_ID FROM DBHDM_AREA WHERE DBHDM_AREA_ID = ?", {k.area}).toLongLong(),
              k.stageLine);
}

// Each duplicate repeats the key columns of a row from fillProject but differs in, or omits, the
// rest. The line is dated 1 June instead of 1 May and is still refused, so the date does not make
// a line distinct; nor does a ratio of 0.5 instead of 1.0 make a second class row acceptable.
TEST_P(ProjectSchemaTest, UniqueIndexesRefuseTheirDuplicates)
{
    const Keys k = fillProject();
    const struct
    {
        const char *sql;
        QVariantList params;
    } duplicates[] = {
        {"INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?)",
         {k.station, 1, "地面线", QDate(2024, 6, 1)}},
        {"INSERT INTO DBHDM_AREA (LINE_ID, LINE_PRE_ID) VALUES (?, ?)", {k.designLine, k.stageLine}},
        {"INSERT INTO DBHDM_SUBAREA (DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO) VALUES (?, ?, ?)",
         {k.area, k.areaType, 0.5}},
    };
    for (const auto &d : duplicates) {
        SCOPED_TRACE(d.sql);
        EXPECT_FALSE(db.exec(d.sql, d.params));
        EXPECT_EQ(db.lastError().kind, DbErrorKind::UniqueIndex);
    }
}

TEST_P(ProjectSchemaTest, PointValuesAsEachEngineKeepsThem)
{
    const Keys k = fillProject();
    const bool server = GetParam() == Engine::Server;
    const QString point = "INSERT INTO DBHDM_POINT (ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION) "
                          "VALUES (?, ?, ?, ?, ?)";

    // Any integer is a point type; the offset is required in the file only.
    EXPECT_TRUE(db.exec(point, {2, k.groundLine, -7, 1.0, 1.0}));
    // 40000 is beyond a signed 16-bit integer, so the column must be wider than that.
    EXPECT_TRUE(db.exec(point, {3, k.groundLine, 40000, 2.0, 1.0}));
    // The null offset is taken by the server and refused by the file, hence the comparison of the
    // result with the engine flag.
    EXPECT_EQ(db.exec(point, {4, k.groundLine, 0, QVariant(), 1.0}), server);

    // The server keeps lengths to the thousandth and refuses a thousand million metres.
    ASSERT_TRUE(db.exec(point, {5, k.groundLine, 0, -12.34567, 1.0}));
    // For example, -12.34567 reads back as -12.346 from the server, while the file returns the
    // double unchanged.
    EXPECT_DOUBLE_EQ(single("SELECT DISTANCE FROM DBHDM_POINT WHERE ORDER_ID = 5").toDouble(),
                     server ? -12.346 : -12.34567);
    EXPECT_EQ(db.exec(point, {6, k.groundLine, 0, 1e9, 1.0}), !server);
    if (server) {
        EXPECT_EQ(db.lastError().kind, DbErrorKind::Other);
    }
}

TEST_P(ProjectSchemaTest, ClassRatioAndSideAsEachEngineKeepsThem)
{
    const Keys k = fillProject();
    const bool server = GetParam() == Engine::Server;
    ASSERT_TRUE(db.exec("UPDATE DBHDM_SUBAREA SET AREA_RATIO = ? WHERE DBHDM_AREA_ID = ?", {1.0 / 3.0, k.area}));
    // fillProject lays a single class row, so the query needs no WHERE. One third comes back as
    // 0.333 from the server, and code that adds up stored ratios there may miss 1 by a few
    // thousandths.
    EXPECT_DOUBLE_EQ(single("SELECT AREA_RATIO FROM DBHDM_SUBAREA").toDouble(), server ? 0.333 : 1.0 / 3.0);

    const QString areaType = "INSERT INTO DBAREA_TYPE (AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?)";
    EXPECT_TRUE(db.exec(areaType, {"石方", 255}));
    // The accepted range ends at 255 and does not go below 0. The name repeats that of the
    // accepted row, but the error kind is Other rather than UniqueIndex, so it is the number that
    // is refused.
    for (int outside : {256, -1}) {
        EXPECT_FALSE(db.exec(areaType, {"石方", outside})) << outside;
        EXPECT_EQ(db.lastError().kind, DbErrorKind::Other);
    }
}

// The file must be as strict as the server here, or it could hold values that the server would
// refuse.
TEST_P(ProjectSchemaTest, BothEnginesTakeAndRefuseTheSameTextsAndIntegers)
{
    const Keys k = fillProject();
    // Sixty of these take 180 bytes in UTF-8 and are accepted, while a 61st character is refused:
    // the limit counts characters, not bytes.
    const QString sixty(60, QChar(0x8DEF)); // 路: one character, three bytes
    const struct
    {
        const char *sql;
        QVariantList params;
        bool taken;
    } cases[] = {
        {"INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {sixty}, true},
        {"INSERT INTO DBCONTRACT (CONTRACT_NAME) VALUES (?)", {sixty + "x"}, false},
        {"UPDATE DBSTATION SET STATION_NAME = ?", {sixty + "x"}, false},
        {"UPDATE DBHDM_POINT SET POINT_TYPE_ID = ?", {qint64(2147483647)}, true},
        {"UPDATE DBHDM_POINT SET POINT_TYPE_ID = ?", {qint64(2147483648)}, false},
        {"UPDATE DBHDM_POINT SET ORDER_ID = ?", {qint64(-2147483649)}, false},
        {"UPDATE DBHDM_AREA SET LINE_PRE_ID = ?", {qint64(1) << 40}, false},
    };
    for (const auto &c : cases) {
        // Eight characters of the value are enough to tell the cases apart without filling the
        // trace with the long names.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.sql, c.params.first().toString().left(8)).toStdString());
        EXPECT_EQ(db.exec(c.sql, c.params), c.taken) << db.lastError().text.toStdString();
        if (!c.taken) {
            EXPECT_EQ(db.lastError().kind, DbErrorKind::Other);
        }
    }
    // The last case tried 2 to the power 40; the area record must still hold the line it had
    // before.
    EXPECT_EQ(single("SELECT LINE_PRE_ID FROM DBHDM_AREA").toLongLong(), k.stageLine);
}

// A step stops at the statement that the database refuses, so what comes after it in the step is not made.
TEST_P(ProjectSchemaTest, AStepEndsAtItsFirstRefusedStatement)
{
    const Keys k = fillProject();
    const QString secondArea = "INSERT INTO DBHDM_AREA (LINE_ID, LINE_PRE_ID) VALUES (?, ?)";
    const struct
    {
        // Each case drops one object, runs the step that would make it, and uses the probe to
        // learn whether it was made again. A missing table makes its probe fail; a missing unique
        // index lets a duplicate through, so there the probe succeeds.
        const char *removal;
        DbError (*step)(Database &);
        QString probe;
        QVariantList params;
        bool probeGoesThrough;
    } cases[] = {
        // The first table exists already, so the last one is not made again.
        {"DROP TABLE DBHDM_POINT", ProjectSchema::createTables, "SELECT COUNT(*) FROM DBHDM_POINT", {}, false},
        // Likewise the first index, so the area records' index stays missing.
        {"DROP INDEX \"Area_idIdx\"", ProjectSchema::createIndexes, secondArea, {k.designLine, k.stageLine}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removal);
        // Were the object still there, the probe would say nothing about where the step stopped,
        // so a failed removal ends the test.
        ASSERT_TRUE(db.exec(c.removal)) << db.lastError().text.toStdString();
        EXPECT_EQ(c.step(db).kind, DbErrorKind::Other);
        EXPECT_EQ(db.exec(c.probe, c.params), c.probeGoesThrough);
    }
}

TEST_P(ProjectSchemaTest, ANewDatabaseHoldsOnlyTheTwoSeedLineTypes)
{
    const std::optional<DbRows> types =
        db.query("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE ORDER BY LINE_TYPE_ID");
    ASSERT_TRUE(types);
    ASSERT_EQ(types->size(), 2);
    EXPECT_EQ(types->at(0).value("LINE_TYPE_ID").toLongLong(), 1);
    EXPECT_EQ(types->at(0).value("LINE_NAME").toString(), "地面线");
    EXPECT_EQ(types->at(1).value("LINE_TYPE_ID").toLongLong(), 2);
    EXPECT_EQ(types->at(1).value("LINE_NAME").toString(), "设计线");

    // All counts start at zero and only the line types are raised to two, so a seed row added to
    // another common table fails this test.
    QList<qint64> expected(kCommonTables.size(), 0);
    expected[kCommonTables.indexOf("DBLINE_TYPE")] = 2;
    EXPECT_EQ(rowCounts(), expected);
    // The user table is the server's alone.
    EXPECT_EQ(db.query("SELECT COUNT(*) FROM DBUSER_MANAGE").has_value(), GetParam() == Engine::Server);
}

INSTANTIATE_TEST_SUITE_P(Engines, ProjectSchemaTest, test::bothEngines(), test::engineName);

// Returns the first column in sorted order. Sorting here rather than in SQL keeps the server's
// collation out of the comparison. A failed query gives an empty list, which then differs from the
// names expected.
QStringList names(Database &db, const QString &sql)
{
    QStringList result;
    for (const QSqlRecord &row : db.query(sql).value_or(DbRows{}))
        result.append(row.value(0).toString());
    result.sort();
    return result;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Kept to the server because its test reads PostgreSQL's own catalog, which the desktop file does
// not have.
class ServerSchemaTest : public test::ServerDatabaseTest
{
};

TEST_F(ServerSchemaTest, CarriesTheNamedKeysWithoutCascadesAndTheNamedIndexes)
{
    // In the catalog, 'f' marks a foreign key and 'a' means no action on delete or update. A key
    // given a cascade drops out of this result, so its name is missed in the comparison.
    EXPECT_EQ(names(db, "SELECT conname FROM pg_constraint WHERE contype = 'f' "
                        "AND confdeltype = 'a' AND confupdtype = 'a'"),
              sorted(kForeignKeyNames));
    // Primary keys have unique indexes of their own, which PostgreSQL names with the ending pkey
    // by default; they are filtered out to leave the named ones.
    EXPECT_EQ(names(db,
                    "SELECT indexname FROM pg_indexes WHERE schemaname = 'public' AND indexdef LIKE 'CREATE UNIQUE%' "
                    "AND indexname NOT LIKE '%pkey'"),
              sorted(kIndexNames));
}

class NewDesktopFileTool : public testing::Test
{
protected:
    // Returns the tool's exit code, or -1 if it crashed, so a crash cannot pass for success. Each
    // run replaces toolErrors. An empty folder leaves the tool in the test's own working
    // directory.
    int runTool(const QStringList &args, const QString &folder = QString())
    {
        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.start(TERRAVOL_PROGRAM_DIR "/terravol-newdb", args);
        EXPECT_TRUE(tool.waitForFinished());
        toolErrors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    QTemporaryDir dir;
    QString toolErrors;
};

TEST_F(NewDesktopFileTool, MakesAFileWithEveryConstraintName)
{
    const QString path = dir.filePath("项目.db");
    ASSERT_EQ(runTool({path}), 0) << toolErrors.toStdString();

    Database db;
    ASSERT_TRUE(db.open(ConnectString::desktopFile(path)));
    // SQLite keeps the text of each CREATE statement in sqlite_master. Joined into one string, it
    // can be searched for constraint names, which have no rows of their own there.
    const std::optional<DbRows> schema = db.query("SELECT group_concat(sql, ' ') FROM sqlite_master");
    ASSERT_TRUE(schema);
    const QString text = schema->first().value(0).toString();
    for (const QString &name : kForeignKeyNames + kIndexNames)
        EXPECT_TRUE(text.contains('"' + name + '"')) << name.toStdString();
    // SQLite adds sqlite_sequence by itself for AUTOINCREMENT keys. The exact comparison also
    // shows that the server's user table is not made in a file.
    EXPECT_EQ(names(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'"),
              sorted(kCommonTables));
}

TEST_F(NewDesktopFileTool, LeavesAnExistingFileAsItIs)
{
    const QString path = dir.filePath("old.db");
    {
        // The inner scope closes the file, so its content is on disk before the tool runs.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("keep me");
    }
    EXPECT_NE(runTool({path}), 0);
    EXPECT_TRUE(toolErrors.contains("already exists")) << toolErrors.toStdString();
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "keep me");

    // The tool runs inside the temporary folder so that a file made by mistake, such as one called
    // --help, would show up in the listing at the end.
    for (const QStringList &args : {QStringList{}, QStringList{"--help"}}) {
        EXPECT_NE(runTool(args, dir.path()), 0);
        EXPECT_TRUE(toolErrors.contains("usage")) << args.join(' ').toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.db"});
}

} // namespace
} // namespace terravol
