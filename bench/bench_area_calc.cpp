// The area calculation run over a generated 100 km road (5,000 stations, five lines of 40 to 60 points each,
// three soil/rock classes), ground line to design line, through the calculation window's own button, on a
// desktop file and on the server:
//   - the first run, on an empty area table: 5,000 area records and 15,000 sub-areas inserted;
//   - the rerun, every record and sub-area updated (each overwrite question answered Yes).
// The floor of each, measured in the same run: the same points read by one query, and the same rows written
// by statements prepared once, in one transaction, without computing an area. The rows both sides store are
// checked equal before anything is timed. Each figure is the median of five runs; the peak is the memory one
// more run adds to what the process held before it (printed once: the window, the generated project's
// figures and the Qt libraries).
//   build/bin/bench_area_calc                                   the desktop file
//   scripts/with-test-server.sh build/bin/bench_area_calc       and the server on loopback
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cmath>
#include <cstdio>
#include <functional>

#include "Medians.h"
#include "ProjectGenerator.h"
#include "core/LineTypeNames.h"
#include "data/CurrentProject.h"
#include "data/StationRange.h"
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
    double medianMs = 0;
    double peakMb = 0;
};

// Median of kRuns runs of work, each after an untimed prepare, and the memory one more run adds.
Timing measure(const std::function<void()> &prepare, const std::function<void()> &work)
{
    const double ms = bench::medianMs(kRuns, work, prepare);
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

// Both sides start each first run from tables as a first run finds them: empty, and on the server without the
// dead rows of the runs before, which its unique indexes would otherwise visit at every insert.
void emptyAreaTables(Database &db)
{
    if (!db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA")) || !db.exec(QStringLiteral("DELETE FROM DBHDM_AREA")))
        fail(db.lastError().text);
    if (db.isServer() && !db.exec(QStringLiteral("VACUUM DBHDM_SUBAREA, DBHDM_AREA")))
        fail(db.lastError().text);
}

// The rows of a run as the floor writes them again: each area record with its sub-areas.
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

class Floor
{
public:
    Floor(Database &db, const StationRange &range, qint64 groundType, qint64 designType)
        : m_db(db), m_range(range), m_groundType(groundType), m_designType(designType)
    {}

    // The points of both lines of every station of the range, in one read.
    qint64 readPoints()
    {
        QSqlQuery q(m_db.connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT p.LINE_ID, p.DISTANCE, p.ELEVATION FROM DBHDM_POINT p "
                                 "JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                                 "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID "
                                 "WHERE l.LINE_TYPE_ID IN (?, ?) AND ")
                  + kStationsInRange);
        const QVariantList values = QVariantList{m_designType, m_groundType} + stationsInRangeValues(m_range);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            fail(q.lastError().text());
        m_points.clear();
        while (q.next())
            m_points.push_back({q.value(0).toLongLong(), q.value(1).toDouble(), q.value(2).toDouble()});
        return qint64(m_points.size());
    }

    // Writes rows with keys of their own, far above those the run takes.
    void insert(const QList<AreaRecord> &areas, const QList<SubAreaRecord> &subAreas, qint64 keyBase)
    {
        readPoints();
        write(
            QStringLiteral("INSERT INTO DBHDM_AREA (DBHDM_AREA_ID, LINE_ID, LINE_PRE_ID, FILL_AREA, CUT_AREA) "
                           "VALUES (?, ?, ?, ?, ?)"),
            QStringLiteral("INSERT INTO DBHDM_SUBAREA (SUBAREA_ID, DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) "
                           "VALUES (?, ?, ?, ?, ?)"),
            [&](QSqlQuery &areaInsert, QSqlQuery &subAreaInsert) {
                QHash<qint64, qint64> newKeys;
                for (const AreaRecord &a : areas) {
                    const qint64 key = keyBase + newKeys.size();
                    newKeys.insert(a.id, key);
                    run(areaInsert, {key, a.lineId, a.linePreId, a.fill, a.cut});
                }
                qint64 next = keyBase;
                for (const SubAreaRecord &s : subAreas)
                    run(subAreaInsert, {next++, newKeys.value(s.areaId), s.typeId, s.ratio, s.subArea});
            });
    }

    void update(const QList<AreaRecord> &areas, const QList<SubAreaRecord> &subAreas)
    {
        readPoints();
        write(QStringLiteral("UPDATE DBHDM_AREA SET FILL_AREA = ?, CUT_AREA = ? WHERE DBHDM_AREA_ID = ?"),
              QStringLiteral("UPDATE DBHDM_SUBAREA SET AREA_RATIO = ?, SUBAREA = ? WHERE SUBAREA_ID = ?"),
              [&](QSqlQuery &areaUpdate, QSqlQuery &subAreaUpdate) {
                  for (const AreaRecord &a : areas)
                      run(areaUpdate, {a.fill, a.cut, a.id});
                  for (const SubAreaRecord &s : subAreas)
                      run(subAreaUpdate, {s.ratio, s.subArea, s.id});
              });
    }

private:
    struct Point
    {
        qint64 lineId;
        double distance, elevation;
    };

    void write(const QString &areaSql, const QString &subAreaSql,
               const std::function<void(QSqlQuery &, QSqlQuery &)> &rows)
    {
        QSqlDatabase connection = m_db.connection();
        connection.transaction();
        QSqlQuery areaStatement(connection);
        QSqlQuery subAreaStatement(connection);
        if (!areaStatement.prepare(areaSql) || !subAreaStatement.prepare(subAreaSql))
            fail(QStringLiteral("cannot prepare the floor's statements"));
        rows(areaStatement, subAreaStatement);
        if (!connection.commit())
            fail(connection.lastError().text());
    }

    static void run(QSqlQuery &statement, const QVariantList &values)
    {
        for (int i = 0; i < values.size(); ++i)
            statement.bindValue(i, values[i]);
        if (!statement.exec())
            fail(statement.lastError().text());
    }

    Database &m_db;
    StationRange m_range;
    qint64 m_groundType, m_designType;
    std::vector<Point> m_points;
};

void report(const char *engine, const char *what, const Timing &ours, const Timing &floor)
{
    std::printf("%-8s %-34s %9.0f ms %7.0f MB  %9.0f ms %7.0f MB  %6.2fx\n", engine, what, ours.medianMs, ours.peakMb,
                floor.medianMs, floor.peakMb, ours.medianMs / floor.medianMs);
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

QStringList onEngine(test::Engine engine)
{
    const char *name = engine == test::Engine::Desktop ? "desktop" : "server";
    test::ScratchProjectDatabase scratch(engine);
    Database db;
    bench::ProjectShape shape;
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
    Floor floor(db, range, generated->lineTypeIds.at(0), generated->lineTypeIds.at(1));
    qint64 keyBase = 100000000;
    emptyAreaTables(db);
    floor.insert(areas, subAreas, keyBase);
    if (storedRows(db) != firstRows)
        fail(QStringLiteral("the floor stored other rows than the run"));
    const QList<AreaRecord> floorAreas = areaRecords(db);
    const QList<SubAreaRecord> floorSubAreas = subAreaRecords(db);
    floor.update(floorAreas, floorSubAreas);
    if (storedRows(db) != firstRows)
        fail(QStringLiteral("the floor's update stored other rows than the run"));
    std::printf("%-8s %lld stations, %lld points read of %lld, %lld records and %lld sub-areas stored\n", name,
                qlonglong(generated->stationNames.size()), floor.readPoints(), generated->points,
                qlonglong(areas.size()), qlonglong(subAreas.size()));

    std::printf("%-8s the process holds %.0f MB before the runs\n", name, bench::statusKb("VmRSS") / 1024.0);
    const Timing firstRun = measure([&] { emptyAreaTables(db); }, [&] { window.Command1_Click(); });
    const Timing rerun = measure([] {}, [&] { window.Command1_Click(); });
    const Timing floorInsert =
        measure([&] { emptyAreaTables(db); }, [&] { floor.insert(areas, subAreas, keyBase += 1000000); });
    const QList<AreaRecord> lastAreas = areaRecords(db);
    const QList<SubAreaRecord> lastSubAreas = subAreaRecords(db);
    const Timing floorUpdate = measure([] {}, [&] { floor.update(lastAreas, lastSubAreas); });
    report(name, "first run, empty area table", firstRun, floorInsert);
    report(name, "rerun, every record updated", rerun, floorUpdate);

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

    std::printf("%-8s %-34s %12s %10s  %12s %10s  %7s\n", "engine", "what (median of 5)", "ours", "added", "floor",
                "added", "ratio");
    const QStringList desktopRows = onEngine(test::Engine::Desktop);
    if (test::testServerConfigured()) {
        if (onEngine(test::Engine::Server) != desktopRows)
            fail(QStringLiteral("the two engines stored other areas"));
        std::printf("both     stored the same areas and sub-areas to the millimetre\n");
    } else {
        std::printf("server   skipped: no test server (run through scripts/with-test-server.sh)\n");
    }
    return 0;
}
