// What a kill leaves behind, on a desktop file and on the server:
//   - the area run over a generated road of 2,000 stations, from an empty area table, killed (SIGKILL) at
//     moments spread over a clean run's length. After each kill: the engine's own checks of the database,
//     the stored stations (each with its record and all its sub-areas, the first stations of the run in
//     whole batches, none of a batch the run had gone past lost), then a rerun to its end, whose areas must
//     equal a clean run's to the millimetre;
//   - the data transfer of a generated road of 1,000 stations, file -> server and server -> file, into a
//     destination that already holds a project, emptied first or kept, killed at moments spread over a
//     clean copy's length, or cut off instead: its server connection ended by the server. The destination
//     must be exactly as it was, row by row with its keys, or the complete copy when the kill came after the
//     commit.
// The killed run is a forked child; it tells the parent, through a pipe, each station it starts.
//   build/bin/bench_crash_check                               the desktop file (area run only)
//   scripts/with-test-server.sh build/bin/bench_crash_check   both engines, and the transfer
//   scripts/with-test-server.sh build/bin/bench_crash_check --copy-start
//       only the copy from the server, cut off 60 times in its first 60 ms: around the start of the source's
//       reading, where a session the server ends between two statements must not pass for a copy done
//   ... bench_crash_check --kills 3
//       each run ended 3 times instead of 20 (the area run) and 12 (each way of the transfer): what the
//       test suite runs (ctest -L crash)
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "core/LineTypeNames.h"
#include "data/ProjectCopy.h"
#include "data/StationsAndBreaks.h"
#include "platform/messages/MessageService.h"
#include "quantities/AreaRun.h"
#include "support/ProjectRows.h"
#include "support/ScratchDatabase.h"

namespace {

using namespace terravol;
using bench::fail;
using test::Engine;

// How often each run is ended by hand; the test suite ends each a few times (--kills).
constexpr int kAreaTrials = 20;
constexpr int kTransferTrials = 12;  // each direction
constexpr int kCopyStartTrials = 60; // one a millisecond
constexpr int kBatch = AreaRun::kStationsPerCommit;
constexpr int kSubAreasPerRecord = 3; // the run splits into the three classes of the generated project

QStringList faults; // what did not hold, told at the end

void fault(const QString &what)
{
    faults << what;
}

Database &opened(Database &db, const ConnectString &where)
{
    if (!db.open(where))
        fail(db.lastError().text);
    return db;
}

QList<QVariantList> valuesOf(Database &db, const QString &sql, const QVariantList &params = {})
{
    std::optional<QList<QVariantList>> rows = db.queryValues(sql, params);
    if (!rows)
        fail(db.lastError().text);
    return std::move(*rows);
}

qint64 countOf(Database &db, const QString &sql)
{
    return valuesOf(db, sql).first().first().toLongLong();
}

// ---- the killed child

// A forked child and the pipe it tells the parent through.
struct Child
{
    pid_t pid = 0;
    int said = -1;
    QElapsedTimer since; // from just before the fork
};

Child forkChild(const std::function<void(int out)> &work)
{
    int ends[2];
    if (::pipe(ends) != 0)
        fail(QStringLiteral("no pipe"));
    std::fflush(stdout);
    Child child;
    child.since.start();
    child.pid = ::fork();
    if (child.pid < 0)
        fail(QStringLiteral("no fork"));
    if (child.pid == 0) {
        ::close(ends[0]);
        work(ends[1]);
        // Nothing of the parent's may be torn down here: its scratch databases would go with it.
        ::_exit(0);
    }
    ::close(ends[1]);
    child.said = ends[0];
    return child;
}

void tell(int out, const QByteArray &bytes)
{
    if (::write(out, bytes.constData(), bytes.size()) != bytes.size())
        ::_exit(3);
}

// How a child ended and what it said.
struct Ended
{
    bool finishedFirst = false; // it ended by itself before the moment came
    bool hung = false;          // a cut-off child that had not ended a minute later
    QByteArray said;
};

// At `moment` ms after the fork the child is killed, or cut off: then it is waited for, and killed only
// if it does not end within a minute.
Ended endAt(Child &child, double moment, const std::function<void()> &cutOff = {})
{
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(moment * 1000))
                                - std::chrono::nanoseconds(child.since.nsecsElapsed()));
    Ended ended;
    int status = 0;
    ended.finishedFirst = ::waitpid(child.pid, &status, WNOHANG) == child.pid;
    if (!ended.finishedFirst) {
        if (cutOff) {
            cutOff();
            QElapsedTimer waited;
            waited.start();
            while (::waitpid(child.pid, &status, WNOHANG) != child.pid) {
                if (waited.elapsed() > 60000) {
                    ended.hung = true;
                    ::kill(child.pid, SIGKILL);
                    ::waitpid(child.pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        } else {
            ::kill(child.pid, SIGKILL);
            ::waitpid(child.pid, &status, 0);
        }
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(child.said, buffer, sizeof buffer)) > 0;)
        ended.said.append(buffer, n);
    ::close(child.said);
    return ended;
}

// Moments spread over [0, length): one drawn at random in each of `trials` equal stretches.
std::vector<double> momentsOver(double length, int trials, std::mt19937 &random)
{
    std::uniform_real_distribution<double> within(0, 1);
    std::vector<double> moments;
    for (int i = 0; i < trials; ++i)
        moments.push_back((i + within(random)) * length / trials);
    std::shuffle(moments.begin(), moments.end(), random);
    return moments;
}

// ---- the database after a kill

// A killed client's server session lives on until the server notices; its locks and its transaction with
// it. The checks and the next trial wait for it to go.
void waitForOtherSessions(const ConnectString &where)
{
    if (where.kind != ConnectString::Kind::Server)
        return;
    Database db;
    opened(db, where);
    QElapsedTimer waited;
    waited.start();
    while (countOf(db, QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                      "WHERE datname = current_database() AND pid <> pg_backend_pid()"))
           > 0) {
        if (waited.elapsed() > 60000)
            fail(QStringLiteral("a killed client's server session did not end within a minute"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The foreign keys the server holds and has checked: a copy drops them inside its transaction.
qint64 serverForeignKeys(Database &db)
{
    return countOf(db, QStringLiteral("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND convalidated "
                                      "AND connamespace = current_schema()::regnamespace"));
}

// The engine's own verdict on the database: "ok", or what is wrong. The file checks its pages and its
// foreign keys; the server holds every foreign key it held before, checked.
QString soundness(Database &db, qint64 expectedServerKeys)
{
    if (db.isServer()) {
        const qint64 keys = serverForeignKeys(db);
        return keys == expectedServerKeys ? QStringLiteral("ok")
                                          : QStringLiteral("%1 of %2 foreign keys").arg(keys).arg(expectedServerKeys);
    }
    const QList<QVariantList> pages = valuesOf(db, QStringLiteral("PRAGMA integrity_check"));
    if (pages.size() != 1 || pages.first().first().toString() != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + pages.first().first().toString();
    const qint64 orphans = valuesOf(db, QStringLiteral("PRAGMA foreign_key_check")).size();
    return orphans == 0 ? QStringLiteral("ok") : QStringLiteral("%1 rows without their parent").arg(orphans);
}

// Every row of every table, with its keys, as text, by table.
QMap<QString, QStringList> everyRow(Database &db)
{
    const QString tablesSql =
        db.isServer() ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                       "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")
                      : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    QMap<QString, QStringList> tables;
    for (const QVariantList &table : valuesOf(db, tablesSql)) {
        const QString name = table.first().toString();
        QStringList &rows = tables[name];
        for (const QVariantList &row : valuesOf(db, QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            QStringList fields;
            for (const QVariant &value : row)
                fields << (value.isNull() ? QStringLiteral("\\N") : value.toString());
            rows << fields.join(u'\t');
        }
        rows.sort();
    }
    return tables;
}

// ---- the area run

// Answers every question Yes and keeps every other message; a child also tells them to its parent.
class Answers : public MessageService
{
public:
    explicit Answers(int out = -1) : m_out(out) {}
    MsgAnswer show(const Message &message) override
    {
        if (message.buttons == MsgButtons::YesNo)
            return MsgAnswer::Yes;
        said << message.text;
        if (m_out >= 0)
            tell(m_out, "!" + message.text.toUtf8() + "\n");
        return MsgAnswer::Ok;
    }
    QStringList said;

private:
    int m_out;
};

// Tells the parent each station the run starts ('s'): a station is named in the status only after the
// batch before it was committed.
class StationsTold : public RunProgress
{
public:
    explicit StationsTold(int out) : m_out(out) {}
    void setStatusText(const QString &) override {}
    void setStatusDetail(const QString &detail) override
    {
        if (!detail.isEmpty())
            tell(m_out, "s\n");
    }
    void setProgress(int value) override { m_progress = value; }
    int progress() const override { return m_progress; }
    int progressEnd() const override { return 100; }

private:
    int m_out;
    int m_progress = 0;
};

// Ground line to design line over the whole road, the fill class whole, the cut split 60/40.
AreaChoices choicesFor(const bench::GeneratedProject &generated)
{
    return {generated.projectId,
            generated.stationNames.first(),
            generated.stationNames.last(),
            QString::fromUtf8(GroundLineName),
            QString::fromUtf8(DesignLineName),
            {{QStringLiteral("填方"), 100}, {QStringLiteral("土方"), 60}, {QStringLiteral("石方"), 40}}};
}

// One whole run in this process; what it said besides its questions.
QStringList runAreas(const ConnectString &where, const AreaChoices &choices)
{
    Database db;
    opened(db, where);
    Answers answers;
    AreaRun(db, choices, WindowMessages(nullptr, answers), noRunProgress()).calculate();
    return answers.said;
}

// What the areas are, by line pair and class, to the millimetre; a record without sub-areas shows alone.
QStringList storedAreas(Database &db)
{
    const auto millimetres = [](const QVariant &v) {
        return v.isNull() ? QStringLiteral("-") : QString::number(std::round(v.toDouble() * 1000) / 1000);
    };
    QStringList rows;
    for (const QVariantList &row :
         valuesOf(db, QStringLiteral("SELECT a.LINE_ID, a.LINE_PRE_ID, a.FILL_AREA, a.CUT_AREA, s.AREA_TYPE_ID, "
                                     "s.AREA_RATIO, s.SUBAREA FROM DBHDM_AREA a "
                                     "LEFT JOIN DBHDM_SUBAREA s ON s.DBHDM_AREA_ID = a.DBHDM_AREA_ID"))) {
        QStringList fields{row[0].toString(), row[1].toString(), row[4].toString()};
        for (const int i : {2, 3, 5, 6})
            fields << millimetres(row[i]);
        rows << fields.join(u' ');
    }
    rows.sort();
    return rows;
}

void emptyAreaTables(const ConnectString &where)
{
    Database db;
    opened(db, where);
    if (!db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA")) || !db.exec(QStringLiteral("DELETE FROM DBHDM_AREA")))
        fail(db.lastError().text);
}

// What a killed run left: how many of the run's stations hold an area record, whether those are the run's
// first stations, and the records that are not whole.
struct StoredStations
{
    int count = 0;
    bool first = false;   // the run's first `count` stations, in its order
    qint64 unwhole = 0;   // records without all their sub-areas
    qint64 strayRows = 0; // sub-areas without their record
};

StoredStations storedStations(Database &db, const QList<StationRow> &runOrder)
{
    QSet<qint64> stored;
    for (const QVariantList &row : valuesOf(db, QStringLiteral("SELECT l.STATION_ID FROM DBHDM_AREA a "
                                                               "JOIN DBHDM_LINE l ON l.LINE_ID = a.LINE_ID")))
        stored.insert(row.first().toLongLong());
    StoredStations s;
    s.count = int(stored.size());
    s.first = std::all_of(runOrder.begin(), runOrder.begin() + std::min<qsizetype>(s.count, runOrder.size()),
                          [&](const StationRow &station) { return stored.contains(station.id); });
    s.unwhole = countOf(db, QStringLiteral("SELECT count(*) FROM DBHDM_AREA a WHERE (SELECT count(*) FROM "
                                           "DBHDM_SUBAREA s WHERE s.DBHDM_AREA_ID = a.DBHDM_AREA_ID) <> %1")
                                .arg(kSubAreasPerRecord));
    s.strayRows = countOf(db, QStringLiteral("SELECT count(*) FROM DBHDM_SUBAREA s WHERE NOT EXISTS "
                                             "(SELECT 1 FROM DBHDM_AREA a WHERE a.DBHDM_AREA_ID = s.DBHDM_AREA_ID)"));
    return s;
}

struct AreaSummary
{
    QString engine;
    int trials = 0, finishedFirst = 0, sound = 0, wholeBatches = 0, rerunsEqual = 0, maxLost = 0;
    double firstMoment = 1e300, lastMoment = 0, runMs = 0;
};

AreaSummary areaTrials(Engine engine, int kills)
{
    AreaSummary summary;
    summary.engine = engine == Engine::Desktop ? QStringLiteral("desktop") : QStringLiteral("server");
    const test::ScratchProjectDatabase scratch(engine);
    const ConnectString &where = scratch.connectString();
    bench::ProjectShape shape;
    shape.stations = 2000;
    shape.areas = false;
    AreaChoices choices;
    QList<StationRow> runOrder;
    qint64 foreignKeys = 0;
    {
        Database db;
        const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(scratch, db, shape);
        if (!generated)
            fail(generated.error().text);
        choices = choicesFor(*generated);
        const StationRange range{generated->projectId, generated->chainages.first(), generated->chainages.last()};
        runOrder = StationsAndBreaks(db).stationsIn(range).valueOr({});
        if (db.isServer())
            foreignKeys = serverForeignKeys(db);
    }

    QElapsedTimer clock;
    clock.start();
    if (const QStringList said = runAreas(where, choices); !said.isEmpty())
        fail(QStringLiteral("the clean run said: ") + said.join(u'/'));
    summary.runMs = clock.nsecsElapsed() / 1e6;
    QStringList reference;
    {
        Database db;
        reference = storedAreas(opened(db, where));
    }
    if (reference.size() != runOrder.size() * kSubAreasPerRecord)
        fail(QStringLiteral("the clean run stored %1 sub-areas").arg(reference.size()));

    std::mt19937 random(1);
    std::printf("%-8s clean run %.0f ms over %lld stations\n", qPrintable(summary.engine), summary.runMs,
                qlonglong(runOrder.size()));
    std::printf("%-8s %5s %8s %7s %6s %4s  %-10s %-6s %s\n", "", "trial", "kill at", "started", "stored", "lost",
                "database", "whole", "rerun equal");
    for (const double moment : momentsOver(summary.runMs, kills, random)) {
        const int trial = ++summary.trials;
        emptyAreaTables(where);
        Child child = forkChild([&](int out) {
            Database db;
            if (!db.open(where))
                tell(out, "!" + db.lastError().text.toUtf8() + "\n");
            StationsTold progress(out);
            Answers answers(out);
            AreaRun(db, choices, WindowMessages(nullptr, answers), progress).calculate();
            tell(out, "e\n");
        });
        const Ended ended = endAt(child, moment);
        waitForOtherSessions(where);
        summary.firstMoment = std::min(summary.firstMoment, moment);
        summary.lastMoment = std::max(summary.lastMoment, moment);
        summary.finishedFirst += ended.finishedFirst;

        const QList<QByteArray> told = ended.said.split('\n');
        const int started = int(told.count("s"));
        const bool ranToEnd = told.contains("e");
        QStringList childSaid;
        for (const QByteArray &line : told)
            if (line.startsWith('!'))
                childSaid << QString::fromUtf8(line.mid(1));
        // The station named last was started after every batch before its own was committed.
        const int committed = ranToEnd ? int(runOrder.size()) : started > 0 ? (started - 1) / kBatch * kBatch : 0;
        Database db;
        opened(db, where);
        const QString verdict = soundness(db, foreignKeys);
        const StoredStations stored = storedStations(db, runOrder);
        const int lost = std::max(0, started - stored.count);
        const bool whole = stored.first && stored.unwhole == 0 && stored.strayRows == 0
                           && (stored.count % kBatch == 0 || stored.count == runOrder.size())
                           && stored.count >= committed && stored.count <= started;
        const QStringList rerunSaid = runAreas(where, choices);
        const bool rerunEqual = rerunSaid.isEmpty() && storedAreas(db) == reference;
        summary.sound += verdict == QLatin1String("ok");
        summary.wholeBatches += whole;
        summary.rerunsEqual += rerunEqual;
        summary.maxLost = std::max(summary.maxLost, lost);
        std::printf("%-8s %5d %5.0f ms %7d %6d %4d  %-10s %-6s %s%s\n", "", trial, moment, started, stored.count, lost,
                    qPrintable(verdict), whole ? "yes" : "NO", rerunEqual ? "yes" : "NO",
                    ended.finishedFirst ? "   (ran to its end first)" : "");

        const QString trialName = QStringLiteral("area run, %1, trial %2 (kill at %3 ms)")
                                      .arg(summary.engine)
                                      .arg(trial)
                                      .arg(moment, 0, 'f', 0);
        if (verdict != QLatin1String("ok"))
            fault(trialName + QStringLiteral(": the database is not sound: ") + verdict);
        if (!whole)
            fault(trialName
                  + QStringLiteral(": %1 stations started, %2 committed, %3 stored (first of the run: %4), "
                                   "%5 records without all sub-areas, %6 sub-areas without record")
                        .arg(started)
                        .arg(committed)
                        .arg(stored.count)
                        .arg(stored.first ? "yes" : "no")
                        .arg(stored.unwhole)
                        .arg(stored.strayRows));
        if (!childSaid.isEmpty())
            fault(trialName + QStringLiteral(": the killed run said: ") + childSaid.join(u'/'));
        if (!rerunEqual)
            fault(trialName + QStringLiteral(": the rerun stored other areas, or said: ") + rerunSaid.join(u'/'));
    }
    return summary;
}

// ---- the transfer

struct TransferSummary
{
    QString direction;
    int trials = 0, killed = 0, cutOff = 0, finishedFirst = 0, unchanged = 0, complete = 0, sound = 0;
    double firstMoment = 1e300, lastMoment = 0, copyMs = 0;
};

// Ends every session on the server database but the caller's own.
void cutOffSessions(Database &monitor)
{
    if (!monitor.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE datname = current_database() AND pid <> pg_backend_pid()")))
        fail(monitor.lastError().text);
}

// A destination that already holds a project of its own.
std::unique_ptr<test::ScratchProjectDatabase> filledDestination(Engine engine)
{
    auto destination = std::make_unique<test::ScratchProjectDatabase>(engine);
    bench::ProjectShape shape;
    shape.stations = 100;
    shape.seed = 2;
    Database db;
    if (const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(*destination, db, shape);
        !generated)
        fail(generated.error().text);
    return destination;
}

RunResult copyProject(const ConnectString &source, const ConnectString &destination, ProjectCopy::Existing existing)
{
    class Quiet : public RunPresenter
    {
    public:
        void reportFailure(const QString &) override {}
    } quiet;
    LongRun run(noRunProgress(), quiet);
    return ProjectCopy::DataTranslate(source, destination, existing, run);
}

test::ProjectContent contentOf(const ConnectString &where)
{
    Database db;
    return test::projectContent(opened(db, where));
}

// Where a transfer is ended: over the whole of a clean copy, killed or (every third) cut off; or only cut
// off, in its first milliseconds.
enum class TransferEnds { OverTheCopy, CutOffAtTheStart };

TransferSummary transferTrials(const char *direction, const test::ScratchProjectDatabase &source,
                               Engine destinationEngine, std::mt19937 &random, TransferEnds ends, int kills)
{
    TransferSummary summary;
    summary.direction = QString::fromLatin1(direction);
    using Existing = ProjectCopy::Existing;
    // The complete copy of each kind, and the copy's length.
    QMap<Existing, test::ProjectContent> complete;
    for (const Existing existing : {Existing::Clear, Existing::Keep}) {
        const auto destination = filledDestination(destinationEngine);
        QElapsedTimer clock;
        clock.start();
        if (const RunResult copied = copyProject(source.connectString(), destination->connectString(), existing);
            copied.failed())
            fail(copied.failure.why);
        summary.copyMs = std::max(summary.copyMs, clock.nsecsElapsed() / 1e6);
        complete[existing] = contentOf(destination->connectString());
    }
    std::printf("%-15s clean copy %.0f ms\n", direction, summary.copyMs);
    std::printf("%-15s %5s %-7s %-8s %8s  %-10s %s\n", "", "trial", "rows", "ended by", "at", "database",
                "destination");
    const bool atTheStart = ends == TransferEnds::CutOffAtTheStart;
    const std::vector<double> moments =
        atTheStart ? momentsOver(kills, kills, random) : momentsOver(summary.copyMs, kills, random);
    for (const double moment : moments) {
        const int trial = ++summary.trials;
        const Existing existing = trial % 2 ? Existing::Clear : Existing::Keep;
        const bool cutOff = atTheStart || trial % 3 == 0;
        const auto destination = filledDestination(destinationEngine);
        const ConnectString &to = destination->connectString();
        const ConnectString &server = destinationEngine == Engine::Server ? to : source.connectString();
        QMap<QString, QStringList> before;
        qint64 foreignKeys = 0;
        {
            Database db;
            before = everyRow(opened(db, to));
            if (db.isServer())
                foreignKeys = serverForeignKeys(db);
        }
        Database monitor;
        opened(monitor, server);
        Child child = forkChild([&](int out) {
            const RunResult copied = copyProject(source.connectString(), to, existing);
            tell(out, copied.failed() ? "!" + copied.failure.why.toUtf8() : QByteArray("done"));
        });
        const Ended ended = endAt(
            child, moment, cutOff ? std::function<void()>([&] { cutOffSessions(monitor); }) : std::function<void()>());
        monitor.close();
        waitForOtherSessions(server);
        summary.firstMoment = std::min(summary.firstMoment, moment);
        summary.lastMoment = std::max(summary.lastMoment, moment);
        summary.finishedFirst += ended.finishedFirst;
        (cutOff ? summary.cutOff : summary.killed) += !ended.finishedFirst;

        Database db;
        opened(db, to);
        const QString verdict = soundness(db, foreignKeys);
        const bool unchanged = everyRow(db) == before;
        const bool whole = !unchanged && test::projectContent(db) == complete[existing];
        summary.sound += verdict == QLatin1String("ok");
        summary.unchanged += unchanged;
        summary.complete += whole;
        const char *outcome = unchanged ? "as it was" : whole ? "the complete copy" : "NEITHER";
        std::printf("%-15s %5d %-7s %-8s %5.0f ms  %-10s %s%s%s\n", "", trial,
                    existing == Existing::Clear ? "emptied" : "kept", cutOff ? "cut off" : "kill", moment,
                    qPrintable(verdict), outcome, ended.finishedFirst ? "   (ran to its end first)" : "",
                    ended.hung ? "   (HUNG after the cut-off)" : "");

        const QString trialName = QStringLiteral("transfer %1, trial %2 (%3 at %4 ms)")
                                      .arg(summary.direction)
                                      .arg(trial)
                                      .arg(cutOff ? "cut off" : "kill")
                                      .arg(moment, 0, 'f', 0);
        if (verdict != QLatin1String("ok"))
            fault(trialName + QStringLiteral(": the destination is not sound: ") + verdict);
        if (!unchanged && !whole)
            fault(trialName + QStringLiteral(": the destination is neither as it was nor the complete copy"));
        if (whole && ended.said.startsWith('!'))
            fault(trialName + QStringLiteral(": the copy was committed though its run failed: ")
                  + QString::fromUtf8(ended.said));
        if (ended.said == "done" && !whole)
            fault(trialName + QStringLiteral(": the copy answered success, but the destination is ")
                  + QLatin1String(outcome));
        if (ended.hung)
            fault(trialName + QStringLiteral(": the cut-off copy had not ended a minute later"));
    }
    return summary;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    const bench::ScratchSettings settings;
    const bool server = test::testServerConfigured();

    const QStringList arguments = QCoreApplication::arguments();
    const bool copyStartOnly = arguments.contains(QStringLiteral("--copy-start"));
    const qsizetype killsAt = arguments.indexOf(QStringLiteral("--kills"));
    const int kills = killsAt > 0 ? arguments.value(killsAt + 1).toInt() : 0;
    if (killsAt > 0 && kills < 1)
        fail(QStringLiteral("--kills takes how often each run is ended, at least once"));
    const int areaKills = kills > 0 ? kills : kAreaTrials;
    const int transferKills = kills > 0 ? kills : kTransferTrials;

    QList<AreaSummary> areas;
    if (!copyStartOnly)
        areas << areaTrials(Engine::Desktop, areaKills);
    if (server && !copyStartOnly)
        areas << areaTrials(Engine::Server, areaKills);

    QList<TransferSummary> transfers;
    if (server) {
        test::ScratchProjectDatabase file(Engine::Desktop);
        test::ScratchProjectDatabase onServer(Engine::Server);
        bench::ProjectShape shape;
        shape.stations = 1000;
        for (const test::ScratchProjectDatabase *scratch : {&file, &onServer}) {
            Database db;
            if (const DbResult<bench::GeneratedProject> generated = bench::generateProjectIn(*scratch, db, shape);
                !generated)
                fail(generated.error().text);
        }
        std::mt19937 random(2);
        if (copyStartOnly) {
            transfers << transferTrials("server -> file", onServer, Engine::Desktop, random,
                                        TransferEnds::CutOffAtTheStart, kCopyStartTrials);
        } else {
            transfers << transferTrials("file -> server", file, Engine::Server, random, TransferEnds::OverTheCopy,
                                        transferKills);
            transfers << transferTrials("server -> file", onServer, Engine::Desktop, random, TransferEnds::OverTheCopy,
                                        transferKills);
        }
    }

    std::printf("\narea run  trials  kills at (ms)  clean run  ran to end  max lost  sound  whole batches  "
                "rerun equal\n");
    for (const AreaSummary &s : areas)
        std::printf("%-8s  %6d  %5.0f-%-6.0f  %6.0f ms  %10d  %8d  %2d/%-2d  %6d/%-6d  %5d/%d\n", qPrintable(s.engine),
                    s.trials, s.firstMoment, s.lastMoment, s.runMs, s.finishedFirst, s.maxLost, s.sound, s.trials,
                    s.wholeBatches, s.trials, s.rerunsEqual, s.trials);
    if (server) {
        std::printf("\ntransfer        trials  killed  cut off  at (ms)      clean copy  ran to end  sound  "
                    "as it was  complete copy\n");
        for (const TransferSummary &s : transfers)
            std::printf("%-15s %6d  %6d  %7d  %5.0f-%-6.0f  %7.0f ms  %10d  %2d/%-2d  %9d  %13d\n",
                        qPrintable(s.direction), s.trials, s.killed, s.cutOff, s.firstMoment, s.lastMoment, s.copyMs,
                        s.finishedFirst, s.sound, s.trials, s.unchanged, s.complete);
    } else {
        std::printf("server and transfer skipped: no test server (run through scripts/with-test-server.sh)\n");
    }
    if (faults.isEmpty()) {
        std::printf("\neverything held\n");
        return 0;
    }
    std::printf("\nwhat did not hold:\n");
    for (const QString &f : faults)
        std::printf("  %s\n", qPrintable(f));
    return 1;
}
