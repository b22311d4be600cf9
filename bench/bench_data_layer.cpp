// The data layer on a desktop file and on the server, each beside its yardstick in the same run:
//   - 5,000 station inserts through the data-access classes in one transaction, against the same inserts by a
//     plain prepared statement in one transaction;
//   - 5,000 station names of a generated project placed with StaNameToStation and its break rows, against
//     placing them with the break rows already in memory;
//   - opening a grid over 5,000 stations (the model alone, and shown in the grid view), against reading the
//     same rows with a bare query.
// Each figure is the median of seven runs; the two sides' outputs are checked equal first.
//   build/bin/bench_data_layer                                  the desktop file
//   scripts/with-test-server.sh build/bin/bench_data_layer      and the server on loopback
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "data/ContractsAndProjects.h"
#include "data/GridModel.h"
#include "data/StationChainage.h"
#include "data/StationsAndBreaks.h"
#include "support/ScratchDatabase.h"
#include "ui/DataGrid.h"

namespace {

using namespace terravol;
using bench::fail;

// The heading printed in main spells this number out as text, so the two must change together.
constexpr int kRuns = 7;

// The ratio is ours over the yardstick, so 30 ms against 20 ms prints 1.50x and a figure below 1
// means ours was faster. The column widths match the heading line in main.
void report(const char *engine, const char *what, double ours, double yardstick)
{
    std::printf("%-8s %-44s %9.2f ms  %9.2f ms  %6.2fx\n", engine, what, ours, yardstick, ours / yardstick);
}

using StoredStations = QList<QPair<QString, double>>;

// Reads the stations back for comparing the two ways of inserting. A failed read gives an empty
// list, and a station without a chainage is recorded as -1.
StoredStations storedStations(Database &db, qint64 project)
{
    StoredStations rows;
    for (const StationRow &row : StationsAndBreaks(db).stationsOf(project).valueOr({}))
        rows.append({row.name, row.station.value_or(-1)});
    return rows;
}

// Both ways write the same names and chainages into a project added just for this, so the
// generated project's stations stay untouched for the measurements that follow.
void stationInserts(const char *engine, Database &db, const bench::GeneratedProject &generated)
{
    ContractsAndProjects catalog(db);
    const qint64 project = catalog.addProject(generated.contractId, QStringLiteral("插入")).valueOr(0);
    const auto empty = [&] { db.exec(QStringLiteral("DELETE FROM DBSTATION WHERE PROJECT_ID = ?"), {project}); };

    // The data-access object, the transaction and its commit all lie inside the lambda, so their
    // cost counts in our figure.
    const auto throughDataClasses = [&] {
        StationsAndBreaks stations(db);
        Transaction work(db);
        // Names and chainages are parallel lists: index i in both belongs to the same station.
        for (qsizetype i = 0; i < generated.stationNames.size(); ++i)
            if (!stations.addStation(project, generated.stationNames[i], generated.chainages[i]))
                fail(db.lastError().text);
        if (!work.commit())
            fail(db.lastError().text);
    };
    // Runs on the connection that the data classes use. The statement is prepared once per run and
    // only its values are bound again for each row.
    const auto plainStatement = [&] {
        QSqlDatabase connection = db.connection();
        connection.transaction();
        QSqlQuery insert(connection);
        insert.prepare(QStringLiteral("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?)"));
        for (qsizetype i = 0; i < generated.stationNames.size(); ++i) {
            insert.bindValue(0, project);
            insert.bindValue(1, generated.stationNames[i]);
            insert.bindValue(2, generated.chainages[i]);
            if (!insert.exec())
                fail(insert.lastError().text());
        }
        connection.commit();
    };

    // One pass of each way before timing, to compare their results. The first result must be read
    // before the table is emptied for the second.
    empty();
    throughDataClasses();
    const StoredStations ours = storedStations(db, project);
    empty();
    plainStatement();
    // The size check matters when both lists are equal but short: two failed reads would give two
    // empty lists that compare equal.
    if (storedStations(db, project) != ours || ours.size() != generated.stationNames.size())
        fail(QStringLiteral("the two ways stored different stations"));

    const double oursMs = bench::medianMs(kRuns, throughDataClasses, empty);
    const double plainMs = bench::medianMs(kRuns, plainStatement, empty);
    report(engine, "5,000 station inserts, one transaction", oursMs, plainMs);
    empty();
}

// The break rows in memory: the floor of placing names.
class KnownBreakRows : public BreakRowSource
{
public:
    // Replaces whatever rows held with a copy of known, so the floor still pays for the copying
    // but not for a query.
    bool readBreakRows(std::vector<BreakRow> &rows) override
    {
        rows = known;
        return true;
    }
    std::vector<BreakRow> known;
};

void placingNames(const char *engine, Database &db, const bench::GeneratedProject &generated)
{
    QList<double> ours, floor;
    const auto withBreakRows = [&] {
        ours.clear();
        // Made anew in each run, so whatever it reads from the database falls within the timed
        // work. The floor's rows are read once, before any timing.
        ProjectBreakRows breaks(db, generated.projectId);
        bench::FailingReporter reporter;
        for (const QString &stored : generated.stationNames) {
            // A copy, so that the generated list stays unchanged whatever the call does with its
            // argument.
            QString name = stored;
            ours.append(StaNameToStation(name, breaks, reporter));
        }
    };
    KnownBreakRows memory;
    memory.known = StationsAndBreaks(db).breakRowsForNames(generated.projectId).valueOr({});
    const auto inMemory = [&] {
        floor.clear();
        for (const QString &stored : generated.stationNames) {
            // The conversion to std::string is part of the floor's time.
            std::string name = stored.toStdString();
            floor.append(StaNameToStation(name, memory, [](const std::string &) {}));
        }
    };
    withBreakRows();
    inMemory();
    // An exact comparison in order, without tolerance: each placed value must equal the generated
    // double at the same index.
    if (ours != generated.chainages || floor != generated.chainages)
        fail(QStringLiteral("placed names differ from the stored chainages"));
    // C++ leaves open which of the two medianMs arguments is evaluated first. Either order works,
    // as each lambda clears and fills its own list.
    report(engine, "5,000 StaNameToStation, 4 break rows", bench::medianMs(kRuns, withBreakRows),
           bench::medianMs(kRuns, inMemory));
}

void openingAGrid(const char *engine, Database &db, const bench::GeneratedProject &generated)
{
    // Both sides take their SQL and parameter from this one source, so they run the same select.
    const GridSource stations = StationsAndBreaks::stationGrid(generated.projectId);
    QList<QVariantList> bare;
    // Prepared once, as the connection keeps the grid's statement.
    QSqlQuery q(db.connection());
    // Must be set before the query is prepared. It lets the driver hand over rows without keeping
    // them for moving backwards.
    q.setForwardOnly(true);
    q.prepare(stations.select);
    const auto bareQuery = [&] {
        bare.clear();
        q.bindValue(0, stations.params.at(0));
        q.exec();
        while (q.next()) {
            QVariantList row;
            for (int c = 0; c < 4; ++c)
                row.append(q.value(c));
            bare.append(row);
        }
        // Releases the result set but keeps the prepared statement, ready for the next run's
        // binding.
        q.finish();
    };
    // Held outside the lambda because the checks below and the view use it. Each load builds the
    // new model before the former one is destroyed, so from the second load on that destruction is
    // timed too.
    std::unique_ptr<GridModel> model;
    const auto loadModel = [&] {
        model = std::make_unique<GridModel>(db);
        model->setColumns({GridColumn::hide(QStringLiteral("STATION_ID")),
                           GridColumn::hide(QStringLiteral("PROJECT_ID")),
                           GridColumn::show(QStringLiteral("STATION_NAME"), QStringLiteral("桩号名称")),
                           GridColumn::show(QStringLiteral("STATION"), QStringLiteral("桩号里程"))
                               .readOnly()
                               .format(QStringLiteral("0.00"))});
        if (const DbError failure = model->load(stations); failure.isError())
            fail(failure.text);
    };
    // Includes a full load, so this figure is the model plus the view. The grid is destroyed when
    // the lambda ends, before the next run replaces the model it shows.
    const auto showGrid = [&] {
        loadModel();
        DataGrid grid(QStringLiteral("DataGrid1"), nullptr);
        grid.resize(400, 600);
        grid.setModel(model.get());
        grid.show();
        // show() leaves layout and painting to posted events; without handling them here, much of
        // the view's work would go untimed.
        QCoreApplication::processEvents();
    };
    bareQuery();
    loadModel();
    // Equal counts also make it valid to index bare by the model's rows in the loop below.
    if (model->rowCount() != bare.size() || bare.size() != generated.stationNames.size())
        fail(QStringLiteral("the grid counts other rows than the query"));
    // Must follow the select's column order: the model is asked by name, the bare rows by
    // position.
    const QStringList columns{QStringLiteral("STATION_ID"), QStringLiteral("PROJECT_ID"),
                              QStringLiteral("STATION_NAME"), QStringLiteral("STATION")};
    for (int row = 0; row < model->rowCount(); ++row)
        for (int column = 0; column < 4; ++column)
            if (model->value(row, columns[column]) != bare[row][column])
                fail(QStringLiteral("the grid holds other values than the query"));
    // Measured once and used as the yardstick for both grid figures.
    const double bareMs = bench::medianMs(kRuns, bareQuery);
    report(engine, "grid over 5,000 stations: model", bench::medianMs(kRuns, loadModel), bareMs);
    report(engine, "grid over 5,000 stations: model in the view", bench::medianMs(kRuns, showGrid), bareMs);
}

// What the generated rows add up to: equal on both engines, as the same seed wrote the same rows.
QString fingerprint(Database &db)
{
    QStringList parts;
    for (const char *sql : {"SELECT COUNT(*), SUM(DISTANCE), SUM(ELEVATION), SUM(DELTA) FROM DBHDM_POINT",
                            "SELECT COUNT(*), SUM(STATION) FROM DBSTATION",
                            "SELECT COUNT(*), SUM(CUT_AREA), SUM(FILL_AREA) FROM DBHDM_AREA",
                            "SELECT COUNT(*), SUM(AREA_RATIO), SUM(SUBAREA) FROM DBHDM_SUBAREA"}) {
        const QSqlRecord row = db.query(QString::fromLatin1(sql)).value_or(DbRows{QSqlRecord()}).first();
        // Three decimals hide differences in the last bits of a sum, which can depend on the order
        // of adding: 12.34561 and 12.34562 both become 12.346. A count of 5000 appears as
        // 5000.000.
        for (int i = 0; i < row.count(); ++i)
            parts << QString::number(row.value(i).toDouble(), 'f', 3);
    }
    return parts.join(QLatin1Char(' '));
}

QString onEngine(test::Engine engine)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    // Declared before db, so that db is destroyed first and the scratch database outlives it.
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    QElapsedTimer clock;
    clock.start();
    const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db);
    if (!generated)
        fail(generated.error().text);
    std::printf("%-8s generated %lld stations, %lld lines, %lld points, %lld areas, %lld sub-areas in %.0f ms\n", name,
                qlonglong(generated->stationNames.size()), generated->lines, generated->points, generated->areaRecords,
                generated->subAreas, clock.nsecsElapsed() / 1e6);

    // Taken before the measurements write anything, so it describes the generated rows alone.
    const QString rows = fingerprint(db);
    stationInserts(name, db, *generated);
    placingNames(name, db, *generated);
    openingAGrid(name, db, *generated);
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, which chooses its platform plugin while it is constructed.
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    std::printf("%-8s %-44s %12s  %12s  %7s\n", "engine", "what (median of 7)", "ours", "yardstick", "ratio");
    const QString desktopRows = onEngine(test::Engine::Desktop);
    // Without a server the desktop figures stand alone, the comparison of rows is skipped and the
    // exit code is still 0.
    if (test::testServerConfigured()) {
        if (onEngine(test::Engine::Server) != desktopRows)
            fail(QStringLiteral("the same seed generated other rows on the server"));
        std::printf("both     generated the same rows: %s\n", qPrintable(desktopRows));
    } else
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
    return 0;
}
