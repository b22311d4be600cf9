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
//   ... bench_area_calc --busy-writer [MS]                      the runs alone against the same runs while
//                                                               another process commits a change every MS
//                                                               milliseconds (5 unless given)
// With --busy-writer the other process, this program started again with --write-along, renames the contract and
// moves a point of a construction line (no line the runs compute from) by a millimetre and back, one
// transaction a change, as another copy of the program on the same project would. Each run with it is checked
// to store exactly what the run alone stores, and the writer to have had none of its changes refused.
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <poll.h>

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
    if (const SettingsSaveError unsaved = saveCurrentProjectSetting(generated.projectId, generated.contractId); unsaved.isError())
        bench::fail(unsaved.text());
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

// ---- another process committing all along

const QString kWriteAlong = QStringLiteral("--write-along");

ConnectString projectDatabase(const QString &engine, const QString &place)
{
    return engine == QLatin1String("server") ? test::testServerConnect(place) : ConnectString::desktopFile(place);
}

// The other process: a change committed every intervalMs until its standard input closes; then it prints how
// many it committed, how many were refused (with the first refusal's reason) and the longest a change took.
int writeAlong(const QStringList &arguments)
{
    const qsizetype at = arguments.indexOf(kWriteAlong);
    const ConnectString where = projectDatabase(arguments.value(at + 1), arguments.value(at + 2));
    const qint64 contractId = arguments.value(at + 3).toLongLong();
    const qint64 pointId = arguments.value(at + 4).toLongLong();
    const int intervalMs = arguments.value(at + 5).toInt();
    Database db;
    if (!db.open(where))
        fail(db.lastError().text);
    int commits = 0, refused = 0;
    double longestMs = 0;
    QString firstRefusal;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    for (int round = 0;; ++round) {
        const double ms = bench::elapsedMs([&] {
            Transaction change(db);
            const bool done =
                db.exec(QStringLiteral("UPDATE DBCONTRACT SET CONTRACT_NAME = ? WHERE CONTRACT_ID = ?"),
                        {QStringLiteral("另一副本%1").arg(round % 2), contractId})
                && db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ELEVATION = ELEVATION + ? WHERE DBHDM_POINT_ID = ?"),
                           {round % 2 ? -0.001 : 0.001, pointId})
                && change.commit();
            if (!done && firstRefusal.isEmpty())
                firstRefusal = db.lastError().text;
            ++(done ? commits : refused);
        });
        longestMs = std::max(longestMs, ms);
        if (round == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        // Standard input closed (or anything written to it) ends the writer.
        if (::poll(&input, 1, intervalMs) != 0)
            break;
    }
    std::printf("%d %d %.1f %s\n", commits, refused, longestMs, qPrintable(firstRefusal));
    return 0;
}

// What the other process did while it ran.
struct WriterAccount
{
    int commits = 0;
    int refused = 0;
    double longestMs = 0;
    QString firstRefusal;
};

// This program started again as the other process, on the project database at `where`; it commits its first
// change before the constructor returns.
class BusyWriter
{
public:
    BusyWriter(const ConnectString &where, qint64 contractId, qint64 pointId, int intervalMs)
    {
        const bool server = where.kind == ConnectString::Kind::Server;
        m_process.start(QCoreApplication::applicationFilePath(),
                        {kWriteAlong, server ? QStringLiteral("server") : QStringLiteral("desktop"),
                         server ? where.database : where.filePath, QString::number(contractId),
                         QString::number(pointId), QString::number(intervalMs)});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(30000)
            || m_process.readLine().trimmed() != "ready")
            fail(QStringLiteral("the writing process did not start: ") + m_process.readAllStandardError());
    }

    WriterAccount stop()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000) || m_process.exitCode() != 0)
            fail(QStringLiteral("the writing process did not end: ") + m_process.readAllStandardError());
        const QStringList said =
            QString::fromUtf8(m_process.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        return {said.value(0).toInt(), said.value(1).toInt(), said.value(2).toDouble(), said.mid(3).join(' ')};
    }

private:
    QProcess m_process;
};

// The first run and the rerun, each alone and with the other process committing a change every intervalMs,
// runs of the two alternating; every run stores what the run alone stored.
void againstBusyWriter(const char *name, Database &db, const bench::GeneratedProject &generated, frmAreaCalc &window,
                       const QStringList &aloneRows, int intervalMs)
{
    const std::optional<DbRows> point = db.query(
        QStringLiteral("SELECT MIN(p.DBHDM_POINT_ID) FROM DBHDM_POINT p JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                       "WHERE l.LINE_TYPE_ID = ?"),
        {generated.lineTypeIds.at(2)});
    if (!point || point->isEmpty() || point->first().value(0).isNull())
        fail(QStringLiteral("no point of a construction line: ") + db.lastError().text);
    const qint64 pointId = point->first().value(0).toLongLong();
    WriterAccount account;
    const auto busyRun = [&] {
        BusyWriter writer(db.where(), generated.contractId, pointId, intervalMs);
        const double ms = bench::elapsedMs([&] { window.Command1_Click(); });
        const WriterAccount during = writer.stop();
        if (during.refused > 0)
            fail(QStringLiteral("the writing process had %1 changes refused: %2")
                     .arg(during.refused)
                     .arg(during.firstRefusal));
        account.commits += during.commits;
        account.longestMs = std::max(account.longestMs, during.longestMs);
        return ms;
    };
    const auto checked = [&](const char *what) {
        if (storedRows(db) != aloneRows)
            fail(QStringLiteral("the %1 stored other areas than the run alone").arg(QLatin1String(what)));
    };
    const auto compare = [&](const char *what, const std::function<void()> &prepare) {
        std::vector<double> alone, busy;
        for (int run = 0; run < kRuns; ++run) {
            prepare();
            alone.push_back(bench::elapsedMs([&] { window.Command1_Click(); }));
            checked(what);
            prepare();
            busy.push_back(busyRun());
            checked(what);
        }
        prepare();
        const double aloneMb = bench::peakMb([&] { window.Command1_Click(); });
        prepare();
        const double busyMb = bench::peakMb([&] { busyRun(); });
        checked(what);
        std::ranges::sort(alone);
        std::ranges::sort(busy);
        std::printf("%-8s %-28s %5.0f/%5.0f/%5.0f ms %5.0f MB  %5.0f/%5.0f/%5.0f ms %5.0f MB  %6.2fx\n", name, what,
                    alone.front(), alone[alone.size() / 2], alone.back(), aloneMb, busy.front(), busy[busy.size() / 2],
                    busy.back(), busyMb, busy[busy.size() / 2] / alone[alone.size() / 2]);
    };
    std::printf("%-8s %-28s %20s %8s  %20s %8s  %7s\n", name, "what (5 runs each)", "alone min/median/max", "added",
                "busy min/median/max", "added", "busy/alone");
    compare("first run", [&] { emptyAreaTables(db); });
    compare("rerun", [] {});
    std::printf("%-8s the other process committed %d changes, one every %d ms, none refused, the longest in %.0f ms;"
                " every run stored what the run alone stores\n",
                name, account.commits, intervalMs, account.longestMs);
}

QStringList onEngine(test::Engine engine, int stations, std::optional<int> busyWriterMs)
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
    if (busyWriterMs) {
        againstBusyWriter(name, db, *generated, window, firstRows, *busyWriterMs);
        MessageService::install(nullptr);
        delete &window;
        return firstRows;
    }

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
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(kWriteAlong))
        return writeAlong(arguments);
    const bench::ScratchSettings settings;

    const qsizetype stationsAt = arguments.indexOf(QStringLiteral("--stations"));
    const int stations = stationsAt > 0 ? arguments.value(stationsAt + 1).toInt() : bench::ProjectShape().stations;
    if (stations < 2)
        fail(QStringLiteral("--stations takes a number of stations, at least 2"));
    const bool serverOnly = arguments.contains(QStringLiteral("--server-only"));
    if (serverOnly && !test::testServerConfigured())
        fail(QStringLiteral("--server-only needs the test server (run through scripts/with-test-server.sh)"));

    const qsizetype busyAt = arguments.indexOf(QStringLiteral("--busy-writer"));
    std::optional<int> busyWriterMs;
    if (busyAt > 0) {
        bool given = false;
        const int ms = arguments.value(busyAt + 1).toInt(&given);
        busyWriterMs = given ? ms : 5;
        if (*busyWriterMs < 1)
            fail(QStringLiteral("--busy-writer takes a number of milliseconds, at least 1"));
    } else {
        std::printf("%-8s %-28s %20s %8s  %20s %8s  %7s\n", "engine", "what (5 runs)", "ours min/median/max", "added",
                    "limit min/median/max", "added", "ours/limit");
    }
    const QStringList desktopRows =
        serverOnly ? QStringList() : onEngine(test::Engine::Desktop, stations, busyWriterMs);
    if (!test::testServerConfigured()) {
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
        return 0;
    }
    const QStringList serverRows = onEngine(test::Engine::Server, stations, busyWriterMs);
    if (!serverOnly) {
        if (serverRows != desktopRows)
            fail(QStringLiteral("the two engines stored other areas"));
        std::printf("both     stored the same areas and sub-areas to the millimetre\n");
    }
    return 0;
}
