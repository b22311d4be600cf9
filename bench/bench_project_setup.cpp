// The project setup on a desktop file and on the server, each beside its yardstick in the same run:
//   - two copies entering overlapping batches of 5,001 stations at once, each on a connection of its own,
//     against one of the batches entered alone in the same way; every name is checked stored once;
//   - the batch station entry of K0+000 to K100+000 every 20 m (5,001 stations), against the same rows inserted
//     by a plain prepared statement in one transaction;
//   - one line type added at each of those 5,001 stations (and, run again, re-dated at each), against the same
//     rows inserted (updated) by a plain prepared statement in one transaction;
//   - opening the station window on a generated project of 5,001 stations, and scrolling its grid from the
//     first row to the last a page at a time, against reading the same rows with a bare query.
// Each figure is the median of seven runs; the two sides' outputs are checked equal first.
//   build/bin/bench_project_setup                                  the desktop file
//   scripts/with-test-server.sh build/bin/bench_project_setup      and the server on loopback
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "data/ContractsAndProjects.h"
#include "data/LinesAndPoints.h"
#include "data/StationBatch.h"
#include "data/StationsAndBreaks.h"
#include "project/frmStation.h"
#include "support/GridTyping.h"
#include "support/ScratchDatabase.h"
#include "ui/DataGrid.h"
#include "ui/TerravolMain.h"

namespace {

using namespace terravol;
using bench::fail;

constexpr int kRuns = 7;

void report(const char *engine, const char *what, double ours, double yardstick)
{
    std::printf("%-8s %-48s %9.2f ms  %9.2f ms  %6.2fx\n", engine, what, ours, yardstick, ours / yardstick);
}

// The plain statement of a yardstick: prepared once, run for every row in one transaction.
void plainStatementRun(Database &db, const QString &sql, const QList<QVariantList> &rows)
{
    QSqlDatabase connection = db.connection();
    connection.transaction();
    QSqlQuery statement(connection);
    statement.prepare(sql);
    for (const QVariantList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            statement.bindValue(int(i), row[i]);
        if (!statement.exec())
            fail(statement.lastError().text());
    }
    connection.commit();
}

QList<QVariantList> storedStations(Database &db, qint64 project)
{
    QList<QVariantList> rows;
    for (const StationRow &row : StationsAndBreaks(db).stationsOf(project).valueOr({}))
        rows.append({row.name, row.station.value_or(-1)});
    return rows;
}

QList<QVariantList> storedLines(Database &db, qint64 type)
{
    QList<QVariantList> rows;
    const std::optional<DbRows> read = db.query(
        QStringLiteral(
            "SELECT STATION_ID, LINE_NAME, LINE_DATE FROM DBHDM_LINE WHERE LINE_TYPE_ID = ? ORDER BY STATION_ID"),
        {type});
    for (const QSqlRecord &row : read.value_or(DbRows{}))
        rows.append({row.value(0).toLongLong(), row.value(1).toString(), row.value(2).toDateTime()});
    return rows;
}

// The batch entry of the window, every 20 m, through the connection given.
RunResult enterBatch(Database &db, qint64 project, const QString &start, const QString &end)
{
    bench::FailingReporter reporter;
    ProjectBreakRows breaks(db, project);
    const StationBatch planned = planStationBatch(start, end, 20, breaks, reporter);
    LongRun run(noRunProgress(), reporter);
    const RunResult result = addStationBatch(db, project, planned, breaks, run, [&run](const QString &name, bool) {
        run.setStatusText(QStringLiteral("数据录入....."));
        run.setStatusDetail(QStringLiteral("录入桩号:") + name);
    });
    if (result.failed())
        fail(QStringLiteral("the batch %1 to %2 failed: %3").arg(start, end, result.failure.why));
    return result;
}

qint64 batchStations(const char *engine, Database &db, qint64 project)
{
    const auto empty = [&] { db.exec(QStringLiteral("DELETE FROM DBSTATION WHERE PROJECT_ID = ?"), {project}); };
    const auto batch = [&] {
        const RunResult result = enterBatch(db, project, QStringLiteral("K0+000"), QStringLiteral("K100+000"));
        if (result.added != 5001)
            fail(QStringLiteral("the batch stored %1 stations").arg(result.added));
    };
    empty();
    batch();
    const QList<QVariantList> ours = storedStations(db, project);
    QList<QVariantList> rows;
    for (const QVariantList &row : ours)
        rows.append({project, row[0], row[1]});
    const QString insert =
        QStringLiteral("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?)");
    empty();
    plainStatementRun(db, insert, rows);
    if (storedStations(db, project) != ours)
        fail(QStringLiteral("the two ways stored different stations"));

    const double oursMs = bench::medianMs(kRuns, batch, empty);
    const double plainMs = bench::medianMs(
        kRuns, [&] { plainStatementRun(db, insert, rows); }, empty);
    report(engine, "batch entry K0+000..K100+000 / 20 m (5,001)", oursMs, plainMs);
    empty();
    batch();
    return qint64(ours.size());
}

// Batches entered at once by copies of the program, each on a connection and a thread of its own: the
// milliseconds from their start to the end of the last one. Every name is checked stored once, and each batch
// checked to have added or found each of its 5,001 names.
double batchesAtOnce(Database &db, const ConnectString &where, qint64 project, const QList<QStringList> &ranges)
{
    std::atomic<int> ready = 0;
    std::atomic<bool> go = false;
    QList<RunResult> results(ranges.size());
    std::vector<std::thread> copies;
    for (qsizetype i = 0; i < ranges.size(); ++i)
        copies.emplace_back([&, i] {
            Database own;
            if (!own.open(where))
                fail(own.lastError().text);
            ++ready;
            while (!go)
                std::this_thread::yield();
            results[i] = enterBatch(own, project, ranges[i][0], ranges[i][1]);
        });
    while (ready < ranges.size())
        std::this_thread::yield();
    const double ms = bench::elapsedMs([&] {
        go = true;
        for (std::thread &copy : copies)
            copy.join();
    });
    for (const RunResult &result : results)
        if (result.added + result.existing != 5001)
            fail(QStringLiteral("a batch added %1 and found %2 of its 5,001 names")
                     .arg(result.added)
                     .arg(result.existing));
    const std::optional<DbRows> counts =
        db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT STATION_NAME) FROM DBSTATION WHERE PROJECT_ID = ?"),
                 {project});
    if (!counts || counts->first().value(0) != counts->first().value(1))
        fail(QStringLiteral("batches entered at once stored a name twice"));
    return ms;
}

// Two copies enter K0+000 to K100+000 and K50+000 to K150+000 at once, 2,501 names in common: the later one
// waits for the earlier one's guard over the names and then stores only those that the earlier one left out.
// Against one of the batches entered alone in the same way.
void overlappingBatches(const char *engine, Database &db, const ConnectString &where, qint64 project)
{
    const QStringList first{QStringLiteral("K0+000"), QStringLiteral("K100+000")};
    const QStringList second{QStringLiteral("K50+000"), QStringLiteral("K150+000")};
    const auto empty = [&] { db.exec(QStringLiteral("DELETE FROM DBSTATION WHERE PROJECT_ID = ?"), {project}); };
    std::vector<double> together, alone;
    for (int run = 0; run < kRuns; ++run) {
        empty();
        together.push_back(batchesAtOnce(db, where, project, {first, second}));
        if (StationsAndBreaks(db).stationsOf(project).valueOr({}).size() != 7501)
            fail(QStringLiteral("the two batches stored other than 7,501 stations"));
        empty();
        alone.push_back(batchesAtOnce(db, where, project, {first}));
    }
    report(engine, "two overlapping batches of 5,001 at once", bench::medianOf(together), bench::medianOf(alone));
    empty();
}

void lineTypeEverywhere(const char *engine, Database &db, qint64 project)
{
    LinesAndPoints lines(db);
    const LineTypeRow type{*lines.addLineType(QStringLiteral("一期施工")), QStringLiteral("一期施工")};
    const QDateTime added(QDate(2024, 5, 1), QTime(0, 0));
    const QDateTime redated(QDate(2024, 6, 1), QTime(0, 0));
    const auto empty = [&] { db.exec(QStringLiteral("DELETE FROM DBHDM_LINE WHERE LINE_TYPE_ID = ?"), {type.id}); };
    const auto everywhere = [&](const QDateTime &date, int expectAdded) {
        bench::FailingReporter reporter;
        LongRun run(noRunProgress(), reporter);
        const RunResult result = lines.addLineTypeAtEveryStation(project, type, date, run);
        if (result.failed() || result.added + result.existing != 5001 || result.added != expectAdded)
            fail(QStringLiteral("the line type went to %1 stations: %2").arg(result.added).arg(result.failure.why));
    };
    QList<QVariantList> rows;
    for (const StationRow &station : StationsAndBreaks(db).stationsOf(project).valueOr({}))
        rows.append({station.id, type.id, type.name, added});
    const QString insert =
        QStringLiteral("INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) VALUES (?, ?, ?, ?)");

    empty();
    everywhere(added, 5001);
    const QList<QVariantList> ours = storedLines(db, type.id);
    empty();
    plainStatementRun(db, insert, rows);
    if (storedLines(db, type.id) != ours)
        fail(QStringLiteral("the two ways stored different lines"));
    const double oursMs = bench::medianMs(
        kRuns, [&] { everywhere(added, 5001); }, empty);
    const double plainMs = bench::medianMs(
        kRuns, [&] { plainStatementRun(db, insert, rows); }, empty);
    report(engine, "a line type added at 5,001 stations", oursMs, plainMs);

    // Run again over lines that exist: each is re-dated.
    QList<QVariantList> updates;
    for (const QVariantList &line : ours)
        updates.append({redated, line[0], type.id});
    const QString update =
        QStringLiteral("UPDATE DBHDM_LINE SET LINE_DATE = ? WHERE STATION_ID = ? AND LINE_TYPE_ID = ?");
    everywhere(redated, 0);
    const QList<QVariantList> oursRedated = storedLines(db, type.id);
    empty();
    plainStatementRun(db, insert, rows);
    plainStatementRun(db, update, updates);
    if (storedLines(db, type.id) != oursRedated)
        fail(QStringLiteral("the two ways re-dated different lines"));
    const double redateMs = bench::medianMs(kRuns, [&] { everywhere(redated, 0); });
    const double plainUpdateMs = bench::medianMs(kRuns, [&] { plainStatementRun(db, update, updates); });
    report(engine, "the same type re-dated at 5,001 stations", redateMs, plainUpdateMs);
}

void openingTheStationWindow(const char *engine, Database &db, const ConnectString &where)
{
    bench::ProjectShape shape;
    shape.stations = 5001;
    shape.constructionLines = 0;
    shape.fewestPoints = shape.mostPoints = 3;
    shape.areas = false;
    const DbResult<bench::GeneratedProject> generated = bench::generateProject(db, shape);
    if (!generated)
        fail(generated.error().text);
    TerravolMain &m = terravolMain();
    m.ConnectString = where;
    m.ContractID = generated->contractId;
    m.ProjectID = generated->projectId;

    const GridSource source = StationsAndBreaks::stationGrid(generated->projectId);
    QList<QVariantList> bare;
    QSqlQuery q(db.connection());
    q.setForwardOnly(true);
    q.prepare(source.select);
    const auto bareQuery = [&] {
        bare.clear();
        q.bindValue(0, source.params.at(0));
        q.exec();
        while (q.next())
            bare.append({q.value(0), q.value(1), q.value(2), q.value(3)});
        q.finish();
    };
    const auto closeWindow = [] {
        if (frmStation::isLoaded())
            frmStation::instance().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    const auto openWindow = [] {
        frmStation::showInstance();
        QCoreApplication::processEvents();
    };
    bareQuery();
    openWindow();
    const GridModel *grid = test::gridModelOf(frmStation::instance().DataGrid1);
    if (grid->rowCount() != bare.size() || bare.size() != generated->stationNames.size())
        fail(QStringLiteral("the window counts other stations than the query"));
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->value(row, QStringLiteral("STATION_NAME")) != bare[row][2]
            || grid->value(row, QStringLiteral("STATION")).toDouble() != bare[row][3].toDouble())
            fail(QStringLiteral("the window shows other stations than the query"));
    closeWindow();

    const double bareMs = bench::medianMs(kRuns, bareQuery);
    report(engine, "station window opened on 5,001 stations", bench::medianMs(kRuns, openWindow, closeWindow), bareMs);

    // Scrolling: the grid shown at each page from the first row to the last.
    openWindow();
    DataGrid *view = frmStation::instance().DataGrid1;
    QScrollBar *bar = view->verticalScrollBar();
    int pages = 0;
    std::vector<double> perPage;
    for (int run = 0; run < kRuns; ++run) {
        bar->setValue(0);
        pages = 0;
        QElapsedTimer clock;
        clock.start();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            view->viewport()->repaint();
            ++pages;
        }
        perPage.push_back(clock.nsecsElapsed() / 1e6 / pages);
    }
    std::printf("%-8s %-48s %9.3f ms per page (%d pages)\n", engine, "station window scrolled to its last row",
                bench::medianOf(perPage), pages);
    closeWindow();
}

void onEngine(test::Engine engine)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    test::ScratchProjectDatabase scratch(engine);
    if (!scratch.error().isEmpty())
        fail(scratch.error());
    Database db;
    if (!db.open(scratch.connectString()))
        fail(db.lastError().text);
    ContractsAndProjects catalog(db);
    const qint64 project =
        catalog.addProject(*catalog.addContract(QStringLiteral("一标")), QStringLiteral("主线")).valueOr(0);
    overlappingBatches(name, db, scratch.connectString(), project);
    batchStations(name, db, project);
    lineTypeEverywhere(name, db, project);
    openingTheStationWindow(name, db, scratch.connectString());
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    std::printf("%-8s %-48s %12s  %12s  %7s\n", "engine", "what (median of 7)", "ours", "yardstick", "ratio");
    onEngine(test::Engine::Desktop);
    if (test::testServerConfigured())
        onEngine(test::Engine::Server);
    else
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
    return 0;
}
