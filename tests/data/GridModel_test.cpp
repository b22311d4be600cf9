#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "data/ContractsAndProjects.h"
#include "data/GridModel.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"
#include "support/ProjectDatabases.h"

namespace terravol {
namespace {

class GridModelTest : public test::BothDatabasesTest
{
protected:
    void seed() override
    {
        contractId = catalog.addContract("一标").valueOr(0);
        projectId = catalog.addProject(contractId, "主线").valueOr(0);
        ASSERT_GT(projectId, 0);
    }

    QModelIndex cell(int row, const QString &column) const { return model.index(row, model.columnOf(column)); }

    ContractsAndProjects catalog{db};
    GridModel model{db};
    qint64 contractId = 0;
    qint64 projectId = 0;
};

// More rows than a driver hands out in one fetch, counted exactly before any is shown.
TEST_P(GridModelTest, CountsEveryRowAndShowsColumnsAsLaidOut)
{
    StationsAndBreaks stations(db);
    Transaction batch(db);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(stations.addStation(projectId, QStringLiteral("K0+%1").arg(i), i * 20.5));
    ASSERT_TRUE(batch.commit());

    model.setColumns({GridColumn::hide("STATION_ID"), GridColumn::hide("PROJECT_ID"),
                      GridColumn::show("STATION_NAME", "桩号名称"),
                      GridColumn::show("STATION", "桩号里程").readOnly().format("0.0#")});
    ASSERT_FALSE(model.load(StationsAndBreaks::stationGrid(projectId)).isError());
    EXPECT_EQ(model.rowCount(), 300);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_TRUE(model.isHidden(model.columnOf("station_id")));
    EXPECT_FALSE(model.isHidden(model.columnOf("STATION_NAME")));
    EXPECT_EQ(model.headerData(model.columnOf("STATION"), Qt::Horizontal).toString(), "桩号里程");
    EXPECT_FALSE(model.flags(cell(0, "STATION")) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(cell(0, "STATION_ID")) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(cell(0, "STATION_NAME")) & Qt::ItemIsEditable);
    const struct
    {
        int row;
        QString shown;
    } formats[] = {{0, "0.0"}, {1, "20.5"}, {2, "41.0"}, {3, "61.5"}};
    for (const auto &f : formats)
        EXPECT_EQ(model.data(cell(f.row, "STATION")).toString(), f.shown) << f.row;
}

TEST_P(GridModelTest, AnEditWaitsForItsRowToBeWrittenAndComesBackAsStored)
{
    ASSERT_FALSE(model.load(ContractsAndProjects::projectGrid(contractId)).isError());
    QSignalSpy written(&model, &GridModel::rowWritten);
    const QString awkward = "K0'; DROP TABLE DBPROJECT; --";
    ASSERT_TRUE(model.setData(cell(0, "PROJECT_NAME"), awkward));
    EXPECT_EQ(model.value(0, "PROJECT_NAME"), awkward);
    EXPECT_EQ((*catalog.project(contractId, projectId))->name, "主线");

    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ(written.count(), 1);
    EXPECT_EQ((*catalog.project(contractId, projectId))->name, awkward);
    EXPECT_EQ(model.data(cell(0, "PROJECT_NAME")).toString(), awkward);

    // Writing the same value again writes nothing.
    ASSERT_TRUE(model.setData(cell(0, "PROJECT_NAME"), awkward));
    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ(written.count(), 1);
}

TEST_P(GridModelTest, ARefusedWriteReportsItsKindAndTheRowShowsWhatIsStored)
{
    ASSERT_FALSE(model.load(ContractsAndProjects::projectGrid(contractId)).isError());
    QSignalSpy refused(&model, &GridModel::writeRefused);
    ASSERT_TRUE(model.setData(cell(0, "PROJECT_NAME"), "改名"));
    ASSERT_TRUE(model.setData(cell(0, "CONTRACT_ID"), "999"));
    EXPECT_EQ(model.submitPending().kind, DbErrorKind::ForeignKey);
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.first().at(1).value<DbError>().kind, DbErrorKind::ForeignKey);
    EXPECT_EQ(model.value(0, "PROJECT_NAME").toString(), "主线");
    EXPECT_EQ(model.value(0, "CONTRACT_ID").toLongLong(), contractId);
    EXPECT_EQ((*catalog.project(contractId, projectId))->name, "主线");

    // A text that is no number never reaches a number column, nor one that is no finite number.
    EXPECT_FALSE(model.setData(cell(0, "CONTRACT_ID"), "12a"));
    EXPECT_EQ(model.value(0, "CONTRACT_ID").toLongLong(), contractId);
    ASSERT_TRUE(StationsAndBreaks(db).addStation(projectId, "K0+000", 0));
    model.setColumns({GridColumn::show("STATION", "桩号里程")});
    ASSERT_FALSE(model.load(StationsAndBreaks::stationGrid(projectId)).isError());
    for (const QString text : {"nan", "-inf", "inf", "1e400"})
        EXPECT_FALSE(model.setData(cell(0, "STATION"), text)) << text.toStdString();
    EXPECT_EQ(model.value(0, "STATION").toDouble(), 0);
}

TEST_P(GridModelTest, TheRowCheckMayRewriteOrRefuseTheValues)
{
    ASSERT_FALSE(model.load(ContractsAndProjects::projectGrid(contractId)).isError());
    model.setRowCheck([](GridRowEdit &edit) {
        const QString name = edit.value("PROJECT_NAME").toString();
        edit.setValue("PROJECT_NAME", name.trimmed().toUpper());
        return !name.isEmpty();
    });
    model.setData(cell(0, "PROJECT_NAME"), " road ");
    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ((*catalog.project(contractId, projectId))->name, "ROAD");

    model.setData(cell(0, "PROJECT_NAME"), "");
    EXPECT_TRUE(model.submitPending().isError());
    EXPECT_EQ(model.value(0, "PROJECT_NAME").toString(), "ROAD");
    EXPECT_EQ((*catalog.project(contractId, projectId))->name, "ROAD");
}

TEST_P(GridModelTest, NewRowsComeByTheirKeyAndARefusedDeleteKeepsTheRow)
{
    ASSERT_FALSE(model.load(ContractsAndProjects::projectGrid(contractId)).isError());
    const qint64 added = *catalog.addProject(contractId, "支线");
    const DbResult<int> row = model.appendStoredRow(added);
    ASSERT_TRUE(row);
    EXPECT_EQ(*row, 1);
    EXPECT_EQ(model.key(1), added);
    EXPECT_EQ(model.value(1, "PROJECT_NAME").toString(), "支线");

    ASSERT_TRUE(StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0));
    EXPECT_EQ(model.removeStoredRow(model.rowOfKey(projectId)).kind, DbErrorKind::ForeignKey);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_FALSE(model.removeStoredRow(1).isError());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(*catalog.projectCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, GridModelTest, test::bothEngines(), test::engineName);

// Another copy of the program on the same database: its own connection and its own grid of the same line.
class TwoCopiesGridTest : public GridModelTest
{
protected:
    void seed() override
    {
        GridModelTest::seed();
        const qint64 stationId = StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0).valueOr(0);
        LinesAndPoints lines(db);
        lineId = lines.addLine(stationId, 1, "地面线", QDateTime(QDate(2026, 5, 1), QTime())).valueOr(0);
        for (const PointRow &point :
             {PointRow{0, 0, lineId, 1, 0.0, 12.345, std::nullopt}, PointRow{0, 1, lineId, 0, 5.0, 11.5, -0.845}})
            ASSERT_TRUE(lines.addPoint(point));
        ASSERT_TRUE(other.open(scratch->connectString())) << other.lastError().text.toStdString();
        ASSERT_FALSE(model.load(LinesAndPoints::pointGrid(lineId)).isError());
        ASSERT_FALSE(otherModel.load(LinesAndPoints::pointGrid(lineId)).isError());
    }

    std::optional<double> storedElevation(int row)
    {
        const DbResult<HdmPointRows> points = LinesAndPoints(db).typedPoints(lineId);
        return points && row < int(points->size()) ? std::optional<double>((*points)[std::size_t(row)].elevation)
                                                   : std::nullopt;
    }

    qint64 lineId = 0;
    Database other;
    GridModel otherModel{other};
};

// What the grid read is what it compares with: every value a column keeps, none, and ones written just before
// by the same grid, are overwritten as typed.
TEST_P(TwoCopiesGridTest, AValueAsReadIsWrittenOverWhateverItIs)
{
    const QVariant values[] = {0.1, -0.001, 123456789.123, 1e-3, 7.0, QVariant(), 0.0, 99999999.999, -12.3456};
    for (const QVariant &value : values) {
        ASSERT_TRUE(model.setData(cell(1, "DELTA"), value)) << value.toString().toStdString();
        ASSERT_FALSE(model.submitPending().isError()) << value.toString().toStdString();
        ASSERT_FALSE(model.reload().isError());
        ASSERT_TRUE(model.setData(cell(1, "DELTA"), 4.25));
        EXPECT_FALSE(model.submitPending().isError()) << "after " << value.toString().toStdString();
        EXPECT_DOUBLE_EQ(model.value(1, "DELTA").toDouble(), 4.25);
    }
}

// A typed value never overwrites one another copy stored in the same cell since the grid read it; a change
// of another column of the row does not stand in the way. A row deleted meanwhile leaves the grid.
TEST_P(TwoCopiesGridTest, ARowChangedOrDeletedSinceItWasReadIsNotOverwritten)
{
    QSignalSpy stale(&model, &GridModel::staleWriteRefused);
    QSignalSpy written(&model, &GridModel::rowWritten);

    ASSERT_TRUE(otherModel.setData(cell(0, "ELEVATION"), 20.5));
    ASSERT_FALSE(otherModel.submitPending().isError());
    ASSERT_TRUE(model.setData(cell(0, "ELEVATION"), 30.0));
    EXPECT_TRUE(model.submitPending().isError());
    ASSERT_EQ(stale.count(), 1);
    EXPECT_EQ(stale.takeFirst().at(0).value<StaleRow>(), StaleRow::Changed);
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(storedElevation(0), 20.5);
    EXPECT_DOUBLE_EQ(model.value(0, "ELEVATION").toDouble(), 20.5);

    // Now read as stored, the row takes the next value; another column changed meanwhile keeps its value.
    ASSERT_TRUE(otherModel.setData(otherModel.index(0, otherModel.columnOf("DELTA")), 1.5));
    ASSERT_FALSE(otherModel.submitPending().isError());
    ASSERT_TRUE(model.setData(cell(0, "ELEVATION"), 30.0));
    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ(storedElevation(0), 30.0);
    EXPECT_DOUBLE_EQ(model.value(0, "DELTA").toDouble(), 1.5);
    EXPECT_EQ(stale.count(), 0);

    ASSERT_FALSE(otherModel.removeStoredRow(1).isError());
    ASSERT_TRUE(model.setData(cell(1, "ELEVATION"), 8.0));
    EXPECT_TRUE(model.submitPending().isError());
    ASSERT_EQ(stale.count(), 1);
    EXPECT_EQ(stale.takeFirst().at(0).value<StaleRow>(), StaleRow::Deleted);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(LinesAndPoints(db).typedPoints(lineId).valueOr({}).size(), 1u);
}

// The row a write names is the row it wrote, also when another copy deletes that row right after the write
// (a trigger stands for it here): the grid learns of the delete at its next write to the row.
TEST_P(TwoCopiesGridTest, TheRowAWriteNamesIsTheRowWritten)
{
    ASSERT_TRUE(db.exec(db.isServer()
                            ? "CREATE FUNCTION delete_written() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                              "DELETE FROM DBHDM_POINT WHERE DBHDM_POINT_ID = NEW.DBHDM_POINT_ID; RETURN NULL; END $$"
                            : "CREATE TRIGGER delete_written AFTER UPDATE ON DBHDM_POINT BEGIN "
                              "DELETE FROM DBHDM_POINT WHERE DBHDM_POINT_ID = NEW.DBHDM_POINT_ID; END"));
    if (db.isServer()) {
        ASSERT_TRUE(db.exec("CREATE TRIGGER delete_written AFTER UPDATE ON DBHDM_POINT FOR EACH ROW "
                            "EXECUTE FUNCTION delete_written()"));
    }
    const qint64 writtenKey = model.key(0);
    QSignalSpy written(&model, &GridModel::rowWritten);
    ASSERT_TRUE(model.setData(cell(0, "ELEVATION"), 30.0));
    EXPECT_FALSE(model.submitPending().isError());
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(model.key(written.first().at(0).toInt()), writtenKey);
    EXPECT_DOUBLE_EQ(model.value(0, "ELEVATION").toDouble(), 30.0);

    QSignalSpy stale(&model, &GridModel::staleWriteRefused);
    ASSERT_TRUE(model.setData(cell(0, "ELEVATION"), 31.0));
    EXPECT_TRUE(model.submitPending().isError());
    ASSERT_EQ(stale.count(), 1);
    EXPECT_EQ(stale.first().at(0).value<StaleRow>(), StaleRow::Deleted);
    EXPECT_EQ(model.rowOfKey(writtenKey), -1);
}

INSTANTIATE_TEST_SUITE_P(Engines, TwoCopiesGridTest, test::bothEngines(), test::engineName);

// A login of the test's own on the grid's connection, with rights on the point table that the test takes back
// when it says.
class LimitedLoginGridTest : public test::ServerDatabaseTest
{
protected:
    void seed() override
    {
        ContractsAndProjects catalog(db);
        const qint64 projectId = catalog.addProject(*catalog.addContract("一标"), "主线").valueOr(0);
        const qint64 stationId = StationsAndBreaks(db).addStation(projectId, "K0+000.00", 0).valueOr(0);
        LinesAndPoints lines(db);
        lineId = lines.addLine(stationId, 1, "地面线", QDateTime(QDate(2026, 5, 1), QTime())).valueOr(0);
        ASSERT_TRUE(lines.addPoint({0, 0, lineId, 1, 0.0, 12.0, std::nullopt}));
        ASSERT_TRUE(roleMade = db.exec(QStringLiteral("CREATE ROLE %1").arg(role)));
        ASSERT_TRUE(db.exec(QStringLiteral("GRANT SELECT, UPDATE ON DBHDM_POINT TO %1").arg(role)));
        ASSERT_TRUE(gridConnection.open(scratch->connectString()));
        ASSERT_TRUE(gridConnection.exec(QStringLiteral("SET ROLE %1").arg(role)));
        ASSERT_FALSE(model.load(LinesAndPoints::pointGrid(lineId)).isError());
    }
    void TearDown() override
    {
        gridConnection.close();
        if (!roleMade)
            return;
        for (const QString &statement : {QStringLiteral("DROP OWNED BY %1"), QStringLiteral("DROP ROLE %1")})
            EXPECT_TRUE(db.exec(statement.arg(role))) << db.lastError().text.toStdString();
    }

    // Takes the right to read the point table from the login as soon as a statement has written the table.
    void revokeReadingAfterEachWrite()
    {
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE FUNCTION revoke_reading() RETURNS trigger LANGUAGE plpgsql "
                                           "SECURITY DEFINER AS $$ BEGIN REVOKE SELECT ON DBHDM_POINT FROM %1; "
                                           "RETURN NULL; END $$")
                                .arg(role)));
        ASSERT_TRUE(db.exec("CREATE TRIGGER revoke_reading AFTER UPDATE ON DBHDM_POINT "
                            "FOR EACH STATEMENT EXECUTE FUNCTION revoke_reading()"));
    }

    std::optional<double> storedElevation()
    {
        const std::optional<DbRows> rows = db.query("SELECT ELEVATION FROM DBHDM_POINT WHERE LINE_ID = ?", {lineId});
        return rows && !rows->isEmpty() ? std::optional<double>(rows->first().value(0).toDouble()) : std::nullopt;
    }

    QString role = QStringLiteral("grid_writer_%1_%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(QRandomGenerator::global()->generate());
    bool roleMade = false;
    qint64 lineId = 0;
    Database gridConnection;
    GridModel model{gridConnection};
};

// The grid holds what its write stored, as the write itself answers it: the server rounds an elevation to its
// column's three decimals. A login whose right to read the table goes right after the write has its write
// told as written, and its next edit of the cell, once it may read again, compares with what is stored.
TEST_F(LimitedLoginGridTest, AWriteHoldsWhatItStoredWhateverMayBeReadAfterIt)
{
    revokeReadingAfterEachWrite();
    QSignalSpy refused(&model, &GridModel::writeRefused);
    QSignalSpy stale(&model, &GridModel::staleWriteRefused);
    const QModelIndex elevation = model.index(0, model.columnOf("ELEVATION"));
    ASSERT_TRUE(model.setData(elevation, "12.34567"));
    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(storedElevation(), 12.346);
    EXPECT_DOUBLE_EQ(model.value(0, "ELEVATION").toDouble(), 12.346);

    ASSERT_TRUE(db.exec("DROP TRIGGER revoke_reading ON DBHDM_POINT"));
    ASSERT_TRUE(db.exec(QStringLiteral("GRANT SELECT ON DBHDM_POINT TO %1").arg(role)));
    ASSERT_TRUE(model.setData(elevation, "13.5"));
    EXPECT_FALSE(model.submitPending().isError());
    EXPECT_EQ(stale.count(), 0);
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(storedElevation(), 13.5);
}

} // namespace
} // namespace terravol
