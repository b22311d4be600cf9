// The whole-database copy of the transfer window, both directions, beside its floor in the same run: the
// generated project (5,000 stations, 5 lines of 40 to 60 points each, areas and sub-areas) copied from a file
// into an empty server database and from the server into an empty file, against the engine's own copy of the
// very rows that the copy wrote, into empty tables of the same kind, never through the program's writer: in
// the file INSERT ... SELECT from an attached file that holds them, in one transaction; on the server COPY of
// the rows (already in memory as COPY's text) through libpq in one transaction, once with the foreign keys
// checked at once as the copy checks them (the strongest floor) and once with the tables as they stand, which
// check each row.
// Each output is checked equal, row by row with its parents resolved, to the source before any figure is
// reported. Times are medians of five runs, each into a fresh destination; the memory is what this process
// took above what it held when the run began, at the run's peak (the server's own memory is not counted).
//   scripts/with-test-server.sh build/bin/bench_data_transfer
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "ProjectGenerator.h"
#include "data/ProjectCopy.h"
#include "data/ProjectSchema.h"
#include "platform/db/BulkRead.h"
#include "platform/db/NativeHandles.h"
#include "support/ProjectRows.h"
#include "support/ScratchDatabase.h"

namespace {

using namespace terravol;
using bench::fail;
using test::Engine;

constexpr int kRuns = 5;

struct Measured
{
    double medianMs;
    double peakMb; // above what the process held when the run began
};

// Median of kRuns runs of work, each into a fresh destination made by prepare (untimed); the memory the first
// run took at its peak.
Measured measure(const std::function<void()> &prepare, const std::function<void()> &work)
{
    std::vector<double> times;
    double peak = 0;
    for (int run = 0; run < kRuns; ++run) {
        prepare();
        if (run == 0)
            peak = bench::peakMb([&] { times.push_back(bench::elapsedMs(work)); });
        else
            times.push_back(bench::elapsedMs(work));
    }
    return {bench::medianOf(times), peak};
}

// What a copy wrote, table by table, as the floor writes it again: the keys of the rows that others refer to
// with them, the rest without, as the destination numbers those itself.
struct WrittenTable
{
    QString name;
    QStringList columns;
    QList<ReadColumn> read;
    QList<QVariantList> rows;
};

QList<WrittenTable> writtenRows(Database &db)
{
    const auto c = [](const char *name, ValueKind kind) { return ReadColumn{QString::fromLatin1(name), kind}; };
    const ValueKind I = ValueKind::Integer, R = ValueKind::Real, T = ValueKind::Text;
    QList<WrittenTable> tables = {
        {"DBCONTRACT", {}, {c("CONTRACT_ID", I), c("CONTRACT_NAME", T)}, {}},
        {"DBPROJECT", {}, {c("PROJECT_ID", I), c("PROJECT_NAME", T), c("CONTRACT_ID", I)}, {}},
        {"DBBREAKSTATION",
         {},
         {c("STATION_NAME1", T), c("STATION_NAME2", T), c("STATION", R), c("PROJECT_ID", I)},
         {}},
        {"DBSTATION", {}, {c("STATION_ID", I), c("STATION_NAME", T), c("STATION", R), c("PROJECT_ID", I)}, {}},
        {"DBLINE_TYPE", {}, {c("LINE_TYPE_ID", I), c("LINE_NAME", T)}, {}},
        {"DBHDM_LINE",
         {},
         {c("LINE_ID", I), c("STATION_ID", I), c("LINE_TYPE_ID", I), c("LINE_NAME", T),
          c("LINE_DATE", ValueKind::DateTime)},
         {}},
        {"DBHDM_POINT",
         {},
         {c("ORDER_ID", I), c("POINT_TYPE_ID", I), c("DISTANCE", R), c("ELEVATION", R), c("DELTA", R),
          c("LINE_ID", I)},
         {}},
        {"DBHDM_AREA",
         {},
         {c("DBHDM_AREA_ID", I), c("LINE_ID", I), c("LINE_PRE_ID", I), c("CUT_AREA", R), c("FILL_AREA", R)},
         {}},
        {"DBAREA_TYPE", {}, {c("AREA_TYPE_ID", I), c("AREA_TYPE_NAME", T), c("FILL_CUT_ID", I)}, {}},
        {"DBHDM_SUBAREA", {}, {c("AREA_TYPE_ID", I), c("AREA_RATIO", R), c("SUBAREA", R), c("DBHDM_AREA_ID", I)}, {}},
    };
    for (WrittenTable &table : tables) {
        for (const ReadColumn &column : table.read)
            table.columns << column.name;
        const DbError e = readRows(db, table.name, table.read, table.read.first().name, [&](const QVariantList &row) {
            QVariantList values = row;
            for (QVariant &value : values)
                if (value.typeId() == QMetaType::QDateTime)
                    value = value.toDateTime().date();
            table.rows.append(values);
            return DbError{};
        });
        if (e.isError())
            fail(e.text);
    }
    return tables;
}

// A table's rows in COPY's text form.
std::string copyText(const WrittenTable &table)
{
    std::string text;
    char number[32];
    for (const QVariantList &row : table.rows) {
        for (const QVariant &value : row) {
            if (value.isNull()) {
                text += "\\N";
            } else if (value.typeId() == QMetaType::Double) {
                text.append(number, std::to_chars(number, number + sizeof number, value.toDouble()).ptr);
            } else if (value.typeId() == QMetaType::LongLong) {
                text.append(number, std::to_chars(number, number + sizeof number, value.toLongLong()).ptr);
            } else {
                const QByteArray bytes = value.typeId() == QMetaType::QDate
                                             ? value.toDate().toString(Qt::ISODate).toUtf8()
                                             : value.toString().toUtf8();
                for (const char c : bytes) {
                    switch (c) {
                    case '\\': text += "\\\\"; break;
                    case '\t': text += "\\t"; break;
                    case '\n': text += "\\n"; break;
                    case '\r': text += "\\r"; break;
                    default: text += c;
                    }
                }
            }
            text += '\t';
        }
        text.back() = '\n';
    }
    return text;
}

void serverCommand(PGconn *server, const QByteArray &sql, ExecStatusType expected = PGRES_COMMAND_OK)
{
    PGresult *result = PQexec(server, sql.constData());
    if (PQresultStatus(result) != expected)
        fail(QString::fromUtf8(PQresultErrorMessage(result)));
    PQclear(result);
}

// The rows into the server by COPY through libpq, in one transaction. keysAtOnce: the foreign keys dropped
// before and added after, so that they check all rows at once.
void copyFloor(const ConnectString &where, const QList<WrittenTable> &tables, const std::vector<std::string> &texts,
               bool keysAtOnce)
{
    Database db;
    if (!db.open(where))
        fail(db.lastError().text);
    Transaction work(db);
    if (keysAtOnce && ProjectSchema::dropForeignKeys(db).isError())
        fail(db.lastError().text);
    PGconn *server = native::serverHandle(db);
    for (std::size_t t = 0; t < texts.size(); ++t) {
        serverCommand(
            server,
            QStringLiteral("COPY %1 (%2) FROM STDIN").arg(tables[t].name, tables[t].columns.join(u',')).toUtf8(),
            PGRES_COPY_IN);
        if (PQputCopyData(server, texts[t].data(), int(texts[t].size())) != 1 || PQputCopyEnd(server, nullptr) != 1)
            fail(QString::fromUtf8(PQerrorMessage(server)));
        PGresult *ended = PQgetResult(server);
        if (PQresultStatus(ended) != PGRES_COMMAND_OK)
            fail(QString::fromUtf8(PQresultErrorMessage(ended)));
        PQclear(ended);
        native::drainServerResults(server);
    }
    if (keysAtOnce && ProjectSchema::addForeignKeys(db).isError())
        fail(db.lastError().text);
    if (!work.commit())
        fail(db.lastError().text);
}

// The rows into the file by the engine's own INSERT ... SELECT from an attached file that holds them, in one
// transaction.
void attachedCopyFloor(const ConnectString &where, const QList<WrittenTable> &tables, const QString &rowsFile)
{
    Database db;
    if (!db.open(where))
        fail(db.lastError().text);
    sqlite3 *file = native::fileHandle(db);
    const auto run = [file](const QString &sql) {
        if (sqlite3_exec(file, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(file)));
    };
    run(QStringLiteral("ATTACH DATABASE '%1' AS written").arg(rowsFile));
    run(QStringLiteral("BEGIN"));
    for (const WrittenTable &table : tables) {
        const QString columns = table.columns.join(u',');
        run(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM written.%1").arg(table.name, columns));
    }
    run(QStringLiteral("COMMIT"));
    run(QStringLiteral("DETACH DATABASE written"));
}

test::ProjectContent contentOf(const ConnectString &where)
{
    Database db;
    if (!db.open(where))
        fail(db.lastError().text);
    return test::projectContent(db);
}

void direction(const char *what, const test::ScratchProjectDatabase &source, Engine destinationEngine)
{
    const test::ProjectContent sourceRows = contentOf(source.connectString());
    std::optional<test::ScratchProjectDatabase> destination;
    const auto fresh = [&] {
        destination.reset();
        destination.emplace(destinationEngine);
        if (!destination->error().isEmpty())
            fail(destination->error());
    };

    const Measured ours = measure(fresh, [&] {
        bench::FailingReporter reporter;
        LongRun run(noRunProgress(), reporter);
        if (const RunResult copied = ProjectCopy::DataTranslate(source.connectString(), destination->connectString(),
                                                                ProjectCopy::Existing::Clear, run);
            copied.failed())
            fail(copied.failure.why);
    });
    if (contentOf(destination->connectString()) != sourceRows)
        fail(QStringLiteral("%1: the copy differs from its source").arg(QLatin1String(what)));
    QList<WrittenTable> tables;
    {
        Database written;
        if (!written.open(destination->connectString()))
            fail(written.lastError().text);
        tables = writtenRows(written);
    }
    // What the file floor copies from: the file the copy wrote, kept aside.
    const QTemporaryDir aside;
    const QString rowsFile = aside.filePath(QStringLiteral("written.db"));
    if (destinationEngine == Engine::Desktop && !QFile::copy(destination->connectString().filePath, rowsFile))
        fail(QStringLiteral("cannot keep the written file"));
    std::vector<std::string> copyTexts;
    for (const WrittenTable &table : tables)
        copyTexts.push_back(copyText(table));

    // The floor writes into empty tables: a fresh database without its seed line types.
    const auto empty = [&] {
        fresh();
        Database db;
        if (!db.open(destination->connectString()) || !db.exec(QStringLiteral("DELETE FROM DBLINE_TYPE")))
            fail(db.lastError().text);
    };
    qint64 rows = 0;
    for (const WrittenTable &table : tables)
        rows += table.rows.size();
    std::printf("%s: %lld rows\n", what, rows);
    std::printf("  %-52s %8.0f ms %7.0f MB\n", "the copy", ours.medianMs, ours.peakMb);
    // On the server the strongest floor checks the foreign keys at once, as the copy does; the plain one, COPY
    // into the tables as they stand, checks them row by row.
    for (const bool keysAtOnce : destinationEngine == Engine::Server ? std::vector{true, false} : std::vector{false}) {
        const Measured floor = measure(empty, [&] {
            if (destinationEngine == Engine::Server)
                copyFloor(destination->connectString(), tables, copyTexts, keysAtOnce);
            else
                attachedCopyFloor(destination->connectString(), tables, rowsFile);
        });
        if (contentOf(destination->connectString()) != sourceRows)
            fail(QStringLiteral("%1: the floor wrote other rows than the copy").arg(QLatin1String(what)));
        const char *name = destinationEngine == Engine::Desktop ? "floor: INSERT ... SELECT from an attached file"
                           : keysAtOnce                         ? "floor: COPY, one transaction, foreign keys at once"
                                        : "floor: COPY, one transaction, foreign keys row by row";
        std::printf("  %-52s %8.0f ms %7.0f MB   copy/floor %5.2fx\n", name, floor.medianMs, floor.peakMb,
                    ours.medianMs / floor.medianMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenScreen();
    QApplication app(argc, argv);
    if (!test::testServerConfigured())
        fail(QStringLiteral("no test server: run through scripts/with-test-server.sh"));

    test::ScratchProjectDatabase file(Engine::Desktop);
    test::ScratchProjectDatabase server(Engine::Server);
    for (const test::ScratchProjectDatabase *scratch : {&file, &server}) {
        if (!scratch->error().isEmpty())
            fail(scratch->error());
        Database db;
        if (!db.open(scratch->connectString()))
            fail(db.lastError().text);
        if (const DbResult<bench::GeneratedProject> generated = bench::generateProject(db); !generated)
            fail(generated.error().text);
    }
    if (contentOf(file.connectString()) != contentOf(server.connectString()))
        fail(QStringLiteral("the same seed generated other rows on the two engines"));

    std::printf("median of %d runs each; memory = resident peak of this process above its start of the run\n", kRuns);
    direction("file -> server", file, Engine::Server);
    direction("server -> file", server, Engine::Desktop);
    return 0;
}
