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
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "Harness.h"
#include "NativeLimits.h"
#include "ProjectGenerator.h"
#include "core/FillCutArea.h"
#include "core/LineTypeNames.h"
#include "core/SubAreaShares.h"
#include "data/CurrentProject.h"
#include "data/StationRange.h"
#include "platform/messages/MessageService.h"
#include "quantities/frmAreaCalc.h"
#include "support/ScratchDatabase.h"
#include "ui/TerravolMain.h"

namespace {

using namespace terravol;
using bench::fail;

constexpr int kRuns = 5;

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
        bench::eachRow(m_db, sql, values, [&](const bench::NativeValues &row) {
            take(row.integer(0), row.integer(1), row.integer(2), {row.number(3), row.number(4)});
            ++count;
        });
        return count;
    }

    // A first run: every record and sub-area inserted, with keys from keyBase on.
    void insert(qint64 keyBase)
    {
        readPoints();
        const std::vector<Record> records = computed(keyBase);
        bench::execNative(m_db, "BEGIN");
        bench::NativeWriter area = bench::NativeWriter::inserting(
            m_db, QStringLiteral("DBHDM_AREA"),
            {QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("LINE_ID"), QStringLiteral("LINE_PRE_ID"),
             QStringLiteral("FILL_AREA"), QStringLiteral("CUT_AREA")});
        bench::NativeWriter subArea = bench::NativeWriter::inserting(
            m_db, QStringLiteral("DBHDM_SUBAREA"),
            {QStringLiteral("SUBAREA_ID"), QStringLiteral("DBHDM_AREA_ID"), QStringLiteral("AREA_TYPE_ID"),
             QStringLiteral("AREA_RATIO"), QStringLiteral("SUBAREA")});
        for (const Record &r : records) {
            area.add({r.key, r.lineId, r.linePreId}, {r.fill, r.cut});
            for (const SubRecord &sub : r.subAreas)
                subArea.add({sub.key, r.key, sub.typeId}, {sub.ratio, sub.subArea});
        }
        area.finish();
        subArea.finish();
        bench::execNative(m_db, "COMMIT");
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
        bench::execNative(m_db, "BEGIN");
        bench::NativeWriter area =
            bench::NativeWriter::updating(m_db, QStringLiteral("DBHDM_AREA"), QStringLiteral("DBHDM_AREA_ID"),
                                          {QStringLiteral("FILL_AREA"), QStringLiteral("CUT_AREA")});
        bench::NativeWriter subArea =
            bench::NativeWriter::updating(m_db, QStringLiteral("DBHDM_SUBAREA"), QStringLiteral("SUBAREA_ID"),
                                          {QStringLiteral("AREA_RATIO"), QStringLiteral("SUBAREA")});
        for (const AreaRecord &a : areas) {
            const Record &r = *byArea.value(a.id);
            area.add({a.id}, {r.fill, r.cut});
        }
        for (const SubAreaRecord &s : subAreas) {
            const SubRecord sub = subOf(*byArea.value(s.areaId), s.typeId);
            subArea.add({s.id}, {sub.ratio, sub.subArea});
        }
        area.finish();
        subArea.finish();
        bench::execNative(m_db, "COMMIT");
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
    // Every question (to overwrite the areas a run stored) answered Yes.
    bench::SilentMessages answers(MsgButtons::YesNo, MsgAnswer::Yes);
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
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    const bench::ScratchSettings settings;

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
