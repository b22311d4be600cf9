// The area calculation run over a generated 100 km road (5,000 stations, five lines of 40 to 60 points each,
// three soil/rock classes), ground line to design line, through the calculation window's own button, on a
// desktop file and on the server:
//   - the first run, on empty area tables as a new database has them: 5,000 area records and 15,000
//     sub-areas inserted; on the server also on tables emptied and vacuumed;
//   - the rerun, every record and sub-area updated (each overwrite question answered Yes).
// The limit of each, measured in the same run: the same points read by one native statement, the same areas
// computed by the program's own core, and the same rows written in one transaction by native statements
// prepared once on the file, by COPY on the server. The rows both sides store are checked equal before
// anything is timed. Each figure is the fastest, median and slowest of five runs; the peak is the memory one
// more run adds to what the process held before it (printed once: the window, the generated project's
// figures and the Qt libraries).
//   build/bin/bench_area_calc                                   the desktop file
//   scripts/with-test-server.sh build/bin/bench_area_calc       and the server on loopback
//   ... bench_area_calc --stations 20000 --server-only          a longer road, on the server alone
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "Medians.h"
#include "ProjectGenerator.h"
#include "core/FillCutArea.h"
#include "core/LineTypeNames.h"
#include "core/SubAreaShares.h"
#include "data/CurrentProject.h"
#include "data/StationRange.h"
#include "platform/db/NativeHandles.h"
#include "platform/messages/MessageService.h"
#include "quantities/frmAreaCalc.h"
#include "support/ScratchDatabase.h"
#include "ui/TerravolMain.h"

namespace {

using namespace terravol;

constexpr int kRuns = 5;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_area_calc: %s\n", qPrintable(what));
    std::exit(1);
}

// Answers every question Yes and counts what was said; any other message is a failure of the run.
class YesToEverything : public MessageService
{
public:
    MsgAnswer show(const Message &message) override
    {
        if (message.buttons != MsgButtons::YesNo)
            fail(QStringLiteral("the run said: ") + message.text);
        ++questions;
        return MsgAnswer::Yes;
    }
    int questions = 0;
};

QList<QVariantList> valuesOf(Database &db, const QString &sql)
{
    std::optional<QList<QVariantList>> rows = db.queryValues(sql, {});
    if (!rows)
        fail(db.lastError().text);
    return std::move(*rows);
}

struct Timing
{
    bench::Spread ms;
    double peakMb = 0;
};

// kRuns runs of work, each after an untimed prepare, and the memory one more run adds.
Timing measure(const std::function<void()> &prepare, const std::function<void()> &work)
{
    const bench::Spread ms = bench::spreadMs(kRuns, work, prepare);
    prepare();
    return {ms, bench::peakMb(work)};
}

// What the run stores, by line pair and class, to the millimetre as the server keeps it.
QStringList storedRows(Database &db)
{
    const auto millimetres = [](const QVariant &v) { return QString::number(std::round(v.toDouble() * 1000) / 1000); };
    QStringList rows;
    for (const QVariantList &row :
         valuesOf(db, QStringLiteral("SELECT LINE_ID, LINE_PRE_ID, FILL_AREA, CUT_AREA FROM DBHDM_AREA")))
        rows << QStringLiteral("A %1 %2 %3 %4")
                    .arg(row[0].toString(), row[1].toString(), millimetres(row[2]), millimetres(row[3]));
    for (const QVariantList &row :
         valuesOf(db, QStringLiteral("SELECT a.LINE_ID, s.AREA_TYPE_ID, s.AREA_RATIO, s.SUBAREA FROM DBHDM_SUBAREA s "
                                     "JOIN DBHDM_AREA a ON a.DBHDM_AREA_ID = s.DBHDM_AREA_ID")))
        rows << QStringLiteral("S %1 %2 %3 %4")
                    .arg(row[0].toString(), row[1].toString(), millimetres(row[2]), millimetres(row[3]));
    rows.sort();
    return rows;
}

// How the server's area tables are emptied before a first run: as a new database has them (never vacuumed),
// or emptied and vacuumed, as autovacuum leaves them after their rows went. The server plans its foreign-key
// checks from what it knows of the table at the first check: a vacuumed empty table is planned for as one of
// a page, which the checks then scan whole at every row.
enum class Emptied { AsNew, Vacuumed };

// Both sides start each first run from tables as a first run finds them: empty, and on the server without the
// dead rows of the runs before, which its unique indexes would otherwise visit at every insert.
void emptyAreaTables(Database &db, Emptied emptied = Emptied::AsNew)
{
    if (db.isServer()) {
        if (!db.exec(QStringLiteral("TRUNCATE DBHDM_SUBAREA, DBHDM_AREA")))
            fail(db.lastError().text);
        if (emptied == Emptied::Vacuumed && !db.exec(QStringLiteral("VACUUM DBHDM_SUBAREA, DBHDM_AREA")))
            fail(db.lastError().text);
        return;
    }
    if (!db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA")) || !db.exec(QStringLiteral("DELETE FROM DBHDM_AREA")))
        fail(db.lastError().text);
}

// The rows of a run as the limit finds them again: each area record with its sub-areas.
struct AreaRecord
{
    qint64 id, lineId, linePreId;
    double fill, cut;
};
struct SubAreaRecord
{
    qint64 id, areaId, typeId;
    double ratio, subArea;
};

QList<AreaRecord> areaRecords(Database &db)
{
    QList<AreaRecord> records;
    for (const QVariantList &row : valuesOf(
             db, QStringLiteral("SELECT DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID, FILL_AREA, CUT_AREA FROM DBHDM_AREA")))
        records.append(
            {row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), row[3].toDouble(), row[4].toDouble()});
    return records;
}

QList<SubAreaRecord> subAreaRecords(Database &db)
{
    QList<SubAreaRecord> records;
    for (const QVariantList &row : valuesOf(
             db,
             QStringLiteral("SELECT SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA FROM DBHDM_SUBAREA")))
        records.append(
            {row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), row[3].toDouble(), row[4].toDouble()});
    return records;
}

// The limit of a run: what the machine does at best for the same result. The points of the range read by one
// native statement (the sqlite3 C API on the file, libpq on the server), the areas computed by the program's
// own core, and the rows written in one transaction: on the file by native statements prepared once, on the
// server by COPY (a rerun: COPY into a scratch table and one UPDATE from it). It writes keys of its own.
class Limit
{
public:
    Limit(Database &db, const StationRange &range, qint64 groundType, qint64 designType,
          const std::vector<ClassShare> &shares)
        : m_db(db), m_range(range), m_groundType(groundType), m_designType(designType), m_shares(shares)
    {}

    // The points of both lines of every station of the range, as the engine finds them: the generated project
    // stores each line's points in order, and both sides' rows are checked equal.
    qint64 readPoints()
    {
        m_lines.clear();
        qint64 count = 0;
        const QVariantList values = QVariantList{m_designType, m_groundType} + stationsInRangeValues(m_range);
        const QString sql =
            QStringLiteral(
                "SELECT l.STATION_ID, l.LINE_TYPE_ID, p.LINE_ID, p.DISTANCE, p.ELEVATION FROM DBHDM_POINT p "
                "JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID "
                "WHERE l.LINE_TYPE_ID IN (?, ?) AND ")
            + kStationsInRange;
        if (sqlite3 *file = native::fileHandle(m_db)) {
            sqlite3_stmt *statement = prepareFile(file, sql);
            sqlite3_bind_int64(statement, 1, values[0].toLongLong());
            sqlite3_bind_int64(statement, 2, values[1].toLongLong());
            sqlite3_bind_int64(statement, 3, values[2].toLongLong());
            sqlite3_bind_double(statement, 4, values[3].toDouble());
            sqlite3_bind_double(statement, 5, values[4].toDouble());
            while (sqlite3_step(statement) == SQLITE_ROW) {
                take(sqlite3_column_int64(statement, 0), sqlite3_column_int64(statement, 1),
                     sqlite3_column_int64(statement, 2),
                     {sqlite3_column_double(statement, 3), sqlite3_column_double(statement, 4)});
                ++count;
            }
            sqlite3_finalize(statement);
        } else {
            PGconn *server = native::serverHandle(m_db);
            QByteArray numbered = sql.toUtf8();
            for (int i = 1; numbered.contains('?'); ++i)
                numbered.replace(numbered.indexOf('?'), 1, "$" + QByteArray::number(i));
            std::vector<QByteArray> texts;
            for (const QVariant &value : values)
                texts.push_back(value.toString().toUtf8());
            const char *parameters[] = {texts[0], texts[1], texts[2], texts[3], texts[4]};
            PGresult *result = PQexecParams(server, numbered.constData(), 5, nullptr, parameters, nullptr, nullptr, 0);
            if (PQresultStatus(result) != PGRES_TUPLES_OK)
                fail(QString::fromUtf8(PQresultErrorMessage(result)));
            for (int row = 0; row < PQntuples(result); ++row, ++count)
                take(std::atoll(PQgetvalue(result, row, 0)), std::atoll(PQgetvalue(result, row, 1)),
                     std::atoll(PQgetvalue(result, row, 2)),
                     {std::strtod(PQgetvalue(result, row, 3), nullptr),
                      std::strtod(PQgetvalue(result, row, 4), nullptr)});
            PQclear(result);
        }
        return count;
    }

    // A first run: every record and sub-area inserted, with keys from keyBase on.
    void insert(qint64 keyBase)
    {
        readPoints();
        std::vector<Record> records = computed(keyBase);
        if (sqlite3 *file = native::fileHandle(m_db)) {
            execFile(file, "BEGIN");
            sqlite3_stmt *area =
                prepareFile(file, QStringLiteral("INSERT INTO DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, "
                                                 "LINE_PRE_ID, FILL_AREA, CUT_AREA) VALUES (?, ?, ?, ?, ?)"));
            sqlite3_stmt *subArea = prepareFile(
                file, QStringLiteral("INSERT INTO DBHDM_SUBAREA (SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, "
                                     "SUBAREA) VALUES (?, ?, ?, ?, ?)"));
            for (const Record &r : records) {
                runFile(file, area, {r.key, r.lineId, r.linePreId}, {r.fill, r.cut});
                for (const SubRecord &sub : r.subAreas)
                    runFile(file, subArea, {sub.key, r.key, sub.typeId}, {sub.ratio, sub.subArea});
            }
            sqlite3_finalize(area);
            sqlite3_finalize(subArea);
            execFile(file, "COMMIT");
            return;
        }
        PGconn *server = native::serverHandle(m_db);
        execServer(server, "BEGIN");
        std::string areaRows, subAreaRows;
        for (const Record &r : records) {
            appendRow(areaRows, {r.key, r.lineId, r.linePreId}, {r.fill, r.cut});
            for (const SubRecord &sub : r.subAreas)
                appendRow(subAreaRows, {sub.key, r.key, sub.typeId}, {sub.ratio, sub.subArea});
        }
        copyServer(server, "COPY DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID, FILL_AREA, CUT_AREA) FROM STDIN",
                   areaRows);
        copyServer(server,
                   "COPY DBHDM_SUBAREA (SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) FROM STDIN",
                   subAreaRows);
        execServer(server, "COMMIT");
    }

    // A rerun over the stored rows: every record and sub-area updated.
    void update(const QList<AreaRecord> &areas, const QList<SubAreaRecord> &subAreas)
    {
        readPoints();
        const std::vector<Record> records = computed(0);
        QHash<QPair<qint64, qint64>, const Record *> byLines;
        for (const Record &r : records)
            byLines.insert({r.lineId, r.linePreId}, &r);
        QHash<qint64, const Record *> byArea;
        for (const AreaRecord &a : areas)
            byArea.insert(a.id, byLines.value({a.lineId, a.linePreId}));
        const auto subOf = [](const Record &r, qint64 typeId) {
            return *std::find_if(r.subAreas.begin(), r.subAreas.end(),
                                 [&](const SubRecord &s) { return s.typeId == typeId; });
        };
        if (sqlite3 *file = native::fileHandle(m_db)) {
            execFile(file, "BEGIN");
            sqlite3_stmt *area = prepareFile(
                file, QStringLiteral("UPDATE DBHDM_AREA SET FILL_AREA = ?, CUT_AREA = ? WHERE DBHDM_AREA_ID = ?"));
            sqlite3_stmt *subArea = prepareFile(
                file, QStringLiteral("UPDATE DBHDM_SUBAREA SET AREA_RATIO = ?, SUBAREA = ? WHERE SUBAREA_ID = ?"));
            for (const AreaRecord &a : areas) {
                const Record &r = *byArea.value(a.id);
                runFile(file, area, {}, {r.fill, r.cut}, a.id);
            }
            for (const SubAreaRecord &s : subAreas) {
                const SubRecord sub = subOf(*byArea.value(s.areaId), s.typeId);
                runFile(file, subArea, {}, {sub.ratio, sub.subArea}, s.id);
            }
            sqlite3_finalize(area);
            sqlite3_finalize(subArea);
            execFile(file, "COMMIT");
            return;
        }
        PGconn *server = native::serverHandle(m_db);
        std::string areaRows, subAreaRows;
        for (const AreaRecord &a : areas) {
            const Record &r = *byArea.value(a.id);
            appendRow(areaRows, {a.id}, {r.fill, r.cut});
        }
        for (const SubAreaRecord &s : subAreas) {
            const SubRecord sub = subOf(*byArea.value(s.areaId), s.typeId);
            appendRow(subAreaRows, {s.id}, {sub.ratio, sub.subArea});
        }
        execServer(server, "BEGIN");
        // Lengths go in as NUMERIC, as the run sends them: through a double, a length of 17 digits would be cut
        // to 15 before the column rounds it, and end a millimetre away from the run's now and then.
        execServer(server, "CREATE TEMP TABLE area_values (ID bigint, A numeric, B numeric) "
                           "ON COMMIT DROP");
        execServer(server, "CREATE TEMP TABLE subarea_values (ID bigint, A numeric, B numeric) "
                           "ON COMMIT DROP");
        copyServer(server, "COPY area_values FROM STDIN", areaRows);
        copyServer(server, "COPY subarea_values FROM STDIN", subAreaRows);
        execServer(server, "UPDATE DBHDM_AREA t SET FILL_AREA = v.A, CUT_AREA = v.B FROM area_values v "
                           "WHERE t.DBHDM_AREA_ID = v.ID");
        execServer(server, "UPDATE DBHDM_SUBAREA t SET AREA_RATIO = v.A, SUBAREA = v.B FROM subarea_values v "
                           "WHERE t.SUBAREA_ID = v.ID");
        execServer(server, "COMMIT");
    }

private:
    struct Line
    {
        qint64 id = 0;
        HdmxPoints points;
    };
    struct SubRecord
    {
        qint64 key, typeId;
        double ratio, subArea;
    };
    struct Record
    {
        qint64 key, lineId, linePreId;
        double fill, cut;
        std::vector<SubRecord> subAreas;
    };

    void take(qint64 station, qint64 type, qint64 lineId, PlanePoint point)
    {
        Line &line = m_lines[{station, type}];
        line.id = lineId;
        line.points.push_back(point);
    }

    // The stations' areas by chainage, as the run stores them.
    std::vector<Record> computed(qint64 keyBase)
    {
        std::vector<Record> records;
        qint64 subKey = keyBase;
        for (const auto &[key, design] : m_lines) {
            if (key.second != m_designType)
                continue;
            const auto ground = m_lines.find({key.first, m_groundType});
            if (ground == m_lines.end())
                continue;
            Record r{keyBase + qint64(records.size()), design.id, ground->second.id, 0, 0, {}};
            CalcFillCutArea(ground->second.points, design.points, r.cut, r.fill);
            for (const ClassShare &share : m_shares) {
                const SubAreaValue value = shareOf(share, r.fill, r.cut);
                r.subAreas.push_back({subKey++, share.areaTypeId, value.ratio, value.subArea});
            }
            records.push_back(std::move(r));
        }
        return records;
    }

    static sqlite3_stmt *prepareFile(sqlite3 *file, const QString &sql)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(file, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
        return statement;
    }
    static void execFile(sqlite3 *file, const char *sql)
    {
        if (sqlite3_exec(file, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
    }
    // Binds the keys, then the numbers, then a last key when there is one, and runs the statement.
    static void runFile(sqlite3 *file, sqlite3_stmt *statement, std::initializer_list<qint64> keys,
                        std::initializer_list<double> numbers, std::optional<qint64> lastKey = std::nullopt)
    {
        int index = 0;
        for (const qint64 key : keys)
            sqlite3_bind_int64(statement, ++index, key);
        for (const double number : numbers)
            sqlite3_bind_double(statement, ++index, number);
        if (lastKey)
            sqlite3_bind_int64(statement, ++index, *lastKey);
        if (sqlite3_step(statement) != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
        sqlite3_reset(statement);
    }
    static void execServer(PGconn *server, const char *sql)
    {
        PGresult *result = PQexec(server, sql);
        if (PQresultStatus(result) != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(result)));
        PQclear(result);
    }
    static void appendRow(std::string &rows, std::initializer_list<qint64> keys, std::initializer_list<double> numbers)
    {
        char buffer[32];
        for (const qint64 key : keys) {
            rows.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, key).ptr);
            rows += '\t';
        }
        for (const double number : numbers) {
            rows.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
            rows += '\t';
        }
        rows.back() = '\n';
    }
    static void copyServer(PGconn *server, const char *copy, const std::string &rows)
    {
        PGresult *started = PQexec(server, copy);
        if (PQresultStatus(started) != PGRES_COPY_IN)
            fail(QString::fromUtf8(PQresultErrorMessage(started)));
        PQclear(started);
        if (PQputCopyData(server, rows.data(), int(rows.size())) != 1 || PQputCopyEnd(server, nullptr) != 1)
            fail(QString::fromUtf8(PQerrorMessage(server)));
        PGresult *ended = PQgetResult(server);
        if (PQresultStatus(ended) != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(ended)));
        PQclear(ended);
        while (PGresult *rest = PQgetResult(server))
            PQclear(rest);
    }

    Database &m_db;
    StationRange m_range;
    qint64 m_groundType, m_designType;
    std::vector<ClassShare> m_shares;
    std::map<std::pair<qint64, qint64>, Line> m_lines; // by station and line type
};

void report(const char *engine, const char *what, const Timing &ours, const Timing &limit)
{
    std::printf("%-8s %-28s %5.0f/%5.0f/%5.0f ms %5.0f MB  %5.0f/%5.0f/%5.0f ms %5.0f MB  %6.2fx\n", engine, what,
                ours.ms.min, ours.ms.median, ours.ms.max, ours.peakMb, limit.ms.min, limit.ms.median, limit.ms.max,
                limit.peakMb, ours.ms.median / limit.ms.median);
}

// The window on the generated project: ground line to design line over every station, the fill class whole
// and the cut split between the two cut classes.
frmAreaCalc &openWindow(const bench::GeneratedProject &generated)
{
    saveCurrentProjectSetting(generated.projectId, generated.contractId);
    frmAreaCalc &window = frmAreaCalc::instance();
    window.cbStaStart->setCurrentIndex(0);
    window.cbStaEnd->setCurrentIndex(window.cbStaEnd->count() - 1);
    window.cbPreLine_name->setCurrentText(QString::fromUtf8(GroundLineName));
    window.cbCurLine_name->setCurrentText(QString::fromUtf8(DesignLineName));
    const QHash<QString, QString> shares{
        {QStringLiteral("填方"), QStringLiteral("100")},
        {QStringLiteral("土方"), QStringLiteral("60")},
        {QStringLiteral("石方"), QStringLiteral("40")},
    };
    for (int i = 0; i < window.lvArea_Ratio->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = window.lvArea_Ratio->topLevelItem(i);
        row->setCheckState(0, Qt::Checked);
        row->setText(1, shares.value(row->text(0)));
    }
    return window;
}

QStringList onEngine(test::Engine engine, int stations)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    bench::ProjectShape shape;
    shape.stations = stations;
    shape.areas = false;
    const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db, shape);
    if (!generated)
        fail(generated.error().text);

    terravolMain().ConnectString = scratch.connectString();
    frmAreaCalc &window = openWindow(*generated);
    YesToEverything answers;
    MessageService::install(&answers);

    // The first run and the rerun once, untimed, for the rows both sides must store.
    window.Command1_Click();
    const QStringList firstRows = storedRows(db);
    const QList<AreaRecord> areas = areaRecords(db);
    const QList<SubAreaRecord> subAreas = subAreaRecords(db);
    if (answers.questions != 0 || areas.size() != generated->stationNames.size()
        || subAreas.size() != 3 * areas.size())
        fail(QStringLiteral("the first run stored %1 records and %2 sub-areas after %3 questions")
                 .arg(areas.size())
                 .arg(subAreas.size())
                 .arg(answers.questions));
    window.Command1_Click();
    if (answers.questions != 3 || storedRows(db) != firstRows)
        fail(QStringLiteral("the rerun asked %1 questions or stored other rows").arg(answers.questions));

    const StationRange range{generated->projectId, generated->chainages.first(), generated->chainages.last()};
    // The fill class whole, the cut split 60/40 between the two cut classes, as the window is set.
    const std::vector<ClassShare> shares{{generated->areaTypeIds.at(0), false, 100},
                                         {generated->areaTypeIds.at(1), true, 60},
                                         {generated->areaTypeIds.at(2), true, 40}};
    Limit limit(db, range, generated->lineTypeIds.at(0), generated->lineTypeIds.at(1), shares);
    qint64 keyBase = 100000000;
    emptyAreaTables(db);
    limit.insert(keyBase);
    if (storedRows(db) != firstRows)
        fail(QStringLiteral("the limit stored other rows than the run"));
    // The limit's rerun overwrites what a run stored.
    emptyAreaTables(db);
    window.Command1_Click();
    limit.update(areaRecords(db), subAreaRecords(db));
    if (storedRows(db) != firstRows)
        fail(QStringLiteral("the limit's update stored other rows than the run"));
    std::printf("%-8s %lld stations, %lld points read of %lld, %lld records and %lld sub-areas stored\n", name,
                qlonglong(generated->stationNames.size()), limit.readPoints(), generated->points,
                qlonglong(areas.size()), qlonglong(subAreas.size()));

    std::printf("%-8s the process holds %.0f MB before the runs\n", name, bench::statusKb("VmRSS") / 1024.0);
    const Timing firstRun = measure([&] { emptyAreaTables(db); }, [&] { window.Command1_Click(); });
    const Timing rerun = measure([] {}, [&] { window.Command1_Click(); });
    const Timing limitInsert = measure([&] { emptyAreaTables(db); }, [&] { limit.insert(keyBase += 1000000); });
    const QList<AreaRecord> lastAreas = areaRecords(db);
    const QList<SubAreaRecord> lastSubAreas = subAreaRecords(db);
    const Timing limitUpdate = measure([] {}, [&] { limit.update(lastAreas, lastSubAreas); });
    report(name, "first run, empty area table", firstRun, limitInsert);
    report(name, "rerun, every record updated", rerun, limitUpdate);
    if (db.isServer()) {
        const auto vacuumed = [&] { emptyAreaTables(db, Emptied::Vacuumed); };
        const Timing firstRunVacuumed = measure(vacuumed, [&] { window.Command1_Click(); });
        const Timing limitVacuumed = measure(vacuumed, [&] { limit.insert(keyBase += 1000000); });
        report(name, "first run, vacuumed empty", firstRunVacuumed, limitVacuumed);
    }

    MessageService::install(nullptr);
    delete &window;
    return firstRows;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The current project goes into settings of the benchmark's own, never a user's.
    QTemporaryDir settingsDir;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());

    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype stationsAt = arguments.indexOf(QStringLiteral("--stations"));
    const int stations = stationsAt > 0 ? arguments.value(stationsAt + 1).toInt() : bench::ProjectShape().stations;
    if (stations < 2)
        fail(QStringLiteral("--stations takes a number of stations, at least 2"));
    const bool serverOnly = arguments.contains(QStringLiteral("--server-only"));
    if (serverOnly && !test::testServerConfigured())
        fail(QStringLiteral("--server-only needs the test server (run through scripts/with-test-server.sh)"));

    std::printf("%-8s %-28s %20s %8s  %20s %8s  %7s\n", "engine", "what (5 runs)", "ours min/median/max", "added",
                "limit min/median/max", "added", "ours/limit");
    const QStringList desktopRows = serverOnly ? QStringList() : onEngine(test::Engine::Desktop, stations);
    if (!test::testServerConfigured()) {
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
        return 0;
    }
    const QStringList serverRows = onEngine(test::Engine::Server, stations);
    if (!serverOnly) {
        if (serverRows != desktopRows)
            fail(QStringLiteral("the two engines stored other areas"));
        std::printf("both     stored the same areas and sub-areas to the millimetre\n");
    }
    return 0;
}
