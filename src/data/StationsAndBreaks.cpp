/*
 * Reads and writes a project's stations and chainage breaks through one borrowed connection. The
 * plain reads, inserts and deletes are single statements that open no transaction and take no
 * lock. The two recomputations take guardStationNames before they read, derive chainages from the
 * names in memory, and update each row only while it still carries the name that was read.
 * Deleting a station also runs in a transaction, but has to look up the station's project before
 * it can take the guard.
 */
#include "data/StationsAndBreaks.h"

#include <QStringList>

#include "data/LinesAndPoints.h"

namespace terravol {

namespace {

// What is reported while a writing transaction lasts, kept to be told after it.
class HeldReports : public Reporter
{
public:
    void reportFailure(const QString &text) override { m_texts.append(text); }
    void tellTo(Reporter &reporter) const
    {
        // Messages are told in the order they were reported. The list is not emptied, so a second
        // call would tell them again.
        for (const QString &text : m_texts)
            reporter.reportFailure(text);
    }

private:
    QStringList m_texts;
};

// A station from either kind of read (QSqlRecord or NativeRow).
template<class Row> StationRow stationOf(const Row &row)
{
    // Values are taken by position, so each SELECT converted here must list STATION_ID,
    // PROJECT_ID, STATION_NAME, STATION in that order. A column put in between would shift the
    // fields without a compile error. The chainage goes through optionalNumber so that NULL stays
    // distinct from chainage 0.
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toString(),
            optionalNumber(row.value(3))};
}

} // namespace

DbResult<qint64> StationsAndBreaks::addStation(qint64 projectId, const QString &name, std::optional<double> station)
{
    // No check for an existing name is made here. A caller that must not store a name twice takes
    // guardStationNames and reads the names first in the same transaction, as addStationBatch
    // does.
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?)"),
                     {projectId, name, nullable(station)}, QStringLiteral("STATION_ID"));
}

DbResult<QList<StationRow>> StationsAndBreaks::stationsOf(qint64 projectId)
{
    // Uses the grid's own statement, so a change to the columns of stationGrid must also suit
    // stationOf. Stations of equal chainage come in no fixed order here, whereas stationsIn orders
    // them by key.
    const GridSource all = stationGrid(projectId);
    return rowsOf(selectRows(m_db, all.select, all.params), stationOf<QSqlRecord>);
}

GridSource StationsAndBreaks::stationGrid(qint64 projectId)
{
    return {QStringLiteral("SELECT STATION_ID, PROJECT_ID, STATION_NAME, STATION FROM DBSTATION "
                           "WHERE PROJECT_ID = ? ORDER BY STATION"),
            {projectId},
            QStringLiteral("DBSTATION"),
            QStringLiteral("STATION_ID")};
}

DbResult<std::optional<StationRow>> StationsAndBreaks::station(qint64 stationId)
{
    return firstOf(
        rowsOf(selectRows(m_db,
                          QStringLiteral("SELECT STATION_ID, PROJECT_ID, STATION_NAME, STATION FROM DBSTATION "
                                         "WHERE STATION_ID = ?"),
                          {stationId}),
               stationOf<QSqlRecord>));
}

DbResult<std::optional<StationRow>> StationsAndBreaks::stationNamed(qint64 projectId, const QString &name)
{
    // Should several stations carry the name, the order by STATION_ID makes the one with the
    // lowest key the answer.
    return firstOf(
        rowsOf(selectRows(m_db,
                          QStringLiteral("SELECT STATION_ID, PROJECT_ID, STATION_NAME, STATION FROM DBSTATION "
                                         "WHERE PROJECT_ID = ? AND STATION_NAME = ? ORDER BY STATION_ID"),
                          {projectId, name}),
               stationOf<QSqlRecord>));
}

DbResult<qint64> StationsAndBreaks::addBreak(const ChainageBreakRow &row)
{
    // The id in row is not sent: the database gives the new row its BREAK_ID, which is what the
    // caller gets back.
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBBREAKSTATION (PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION) "
                                    "VALUES (?, ?, ?, ?)"),
                     {row.projectId, row.stationName1, row.stationName2, nullable(row.station)},
                     QStringLiteral("BREAK_ID"));
}

DbResult<std::vector<BreakRow>> StationsAndBreaks::breakRowsForNames(qint64 projectId)
{
    const DbResult<DbRows> rows = selectRows(
        m_db,
        QStringLiteral(
            "SELECT STATION_NAME2, STATION FROM DBBREAKSTATION WHERE PROJECT_ID = ? ORDER BY STATION_NAME2"),
        {projectId});
    if (!rows)
        return rows.error();
    std::vector<BreakRow> breaks;
    breaks.reserve(rows->size());
    for (const QSqlRecord &row : *rows)
        breaks.push_back({row.value(0).toString().toStdString(), row.value(1).toDouble()});
    return breaks;
}

DbResult<QList<StationRow>> StationsAndBreaks::stationsIn(const StationRange &range)
{
    // The alias s is required by kStationsInRange. The bounds come widened by half a millimetre,
    // so a range from 100 to 200 selects chainages from 99.9995 to 200.0005.
    return selectConverted(m_db,
                           QStringLiteral("SELECT s.STATION_ID, s.PROJECT_ID, s.STATION_NAME, s.STATION FROM "
                                          "DBSTATION s WHERE ")
                               + kStationsInRange + QStringLiteral(" ORDER BY s.STATION, s.STATION_ID"),
                           stationsInRangeValues(range), stationOf<NativeRow>);
}

GridSource StationsAndBreaks::breakGrid(qint64 projectId)
{
    return {QStringLiteral("SELECT BREAK_ID, PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION FROM DBBREAKSTATION "
                           "WHERE PROJECT_ID = ? ORDER BY STATION_NAME2"),
            {projectId},
            QStringLiteral("DBBREAKSTATION"),
            QStringLiteral("BREAK_ID")};
}

DbResult<BreakRecomputation> StationsAndBreaks::recomputeBreakChainages(qint64 projectId)
{
    Transaction work(m_db);
    if (!work.isActive())
        return m_db.lastError();
    // Taken before the read, so that other writers using the guard cannot change the names between
    // here and the commit. The early returns below leave without a commit, so none of the new
    // chainages is kept.
    if (const DbError error = guardStationNames(projectId); error.isError())
        return error;
    const DbResult<DbRows> rows =
        selectRows(m_db,
                   QStringLiteral("SELECT BREAK_ID, STATION_NAME1, STATION_NAME2 FROM "
                                  "DBBREAKSTATION WHERE PROJECT_ID = ? ORDER BY STATION_NAME2"),
                   {projectId});
    if (!rows)
        return rows.error();
    BreakRecomputation found;
    // Entry i of found.rows comes from database row i. The update loop relies on this to pair
    // chainages[i] with the right BREAK_ID, so rows must not be skipped or sorted here.
    for (const QSqlRecord &row : *rows)
        found.rows.push_back({row.value(1).toString().toStdString(), row.value(2).toString().toStdString()});
    found.chain = breakChainages(found.rows);
    // A fault in the chain is answered as a successful result, not as a DbError, so the caller has
    // to look at chain.fault before taking the chainages as stored.
    if (found.chain.fault)
        return found;
    // By the names the chainage was computed from too: the break grid's writes take no guard.
    for (qsizetype i = 0; i < rows->size(); ++i) {
        const QSqlRecord &row = rows->at(i);
        const QString name1 = row.value(1).toString();
        const QString name2 = row.value(2).toString();
        // In SQL a comparison with NULL is never true, hence COALESCE around both stored names.
        // RETURNING yields a row only when the update found its target, which shows whether the
        // break is still as it was read.
        if (const DbError error = writeReadRow(
                m_db,
                QStringLiteral(
                    "UPDATE DBBREAKSTATION SET STATION = ? WHERE BREAK_ID = ? AND "
                    "COALESCE(STATION_NAME1, '') = ? AND COALESCE(STATION_NAME2, '') = ? RETURNING BREAK_ID"),
                {found.chain.chainages[std::size_t(i)], row.value(0), name1, name2},
                QStringLiteral("断链[%1]").arg(name2));
            error.isError())
            return error;
    }
    if (!work.commit())
        return m_db.lastError();
    return found;
}

DbError StationsAndBreaks::deleteBreaksOf(qint64 projectId)
{
    return execute(m_db, QStringLiteral("DELETE FROM DBBREAKSTATION WHERE PROJECT_ID = ?"), {projectId});
}

// The lock is PostgreSQL's transaction-level advisory lock: commit or rollback releases it, and
// the transaction holding it can take it again without waiting. Called outside a transaction it
// would end with its own statement and protect nothing.
DbError StationsAndBreaks::guardStationNames(qint64 projectId)
{
    if (!m_db.isServer())
        return {};
    // The first key tells this lock from the area run's (1): both are the project's.
    return execute(m_db, QStringLiteral("SELECT pg_advisory_xact_lock(2, ?)"), {qint32(projectId)});
}

DbResult<bool> StationsAndBreaks::stationNameTaken(qint64 projectId, const QString &name, qint64 exceptId)
{
    // With exceptId 7, a name that only station 7 carries counts as free, so a station can keep
    // its own name. The answer holds until the writes only if the guard was taken before it.
    return anyRow(selectRows(
        m_db,
        QStringLiteral(
            "SELECT STATION_ID FROM DBSTATION WHERE PROJECT_ID = ? AND STATION_NAME = ? AND STATION_ID <> ?"),
        {projectId, name, exceptId}));
}

// A nameless station with a line stays, so code running after this must still expect empty names.
DbError StationsAndBreaks::deleteNamelessStations(qint64 projectId)
{
    return execute(m_db,
                   QStringLiteral("DELETE FROM DBSTATION WHERE PROJECT_ID = ? "
                                  "AND (STATION_NAME IS NULL OR STATION_NAME = '') AND NOT EXISTS "
                                  "(SELECT 1 FROM DBHDM_LINE WHERE DBHDM_LINE.STATION_ID = DBSTATION.STATION_ID)"),
                   {projectId});
}

DbError StationsAndBreaks::recomputeStationChainages(qint64 projectId, ProjectBreakRows &breaks, Reporter &reporter)
{
    // What placing a name tells is told once the transaction is over: a message waiting for the user would keep
    // every other copy's writer waiting too.
    HeldReports held;
    const DbError failure = inTransaction(m_db, [&] {
        if (const DbError error = guardStationNames(projectId); error.isError())
            return error;
        // Read before the nameless stations are deleted, so the list can still hold rows that are
        // gone by the time of the loop. The test for an empty name passes over those and over the
        // ones kept for their lines.
        const DbResult<QList<StationRow>> stations = stationsOf(projectId);
        if (!stations)
            return stations.error();
        if (const DbError error = deleteNamelessStations(projectId); error.isError())
            return error;
        for (const StationRow &station : *stations) {
            if (station.name.isEmpty())
                continue;
            // Placing normalises its argument, while the UPDATE has to match the name exactly as
            // stored. The copy takes the normalised form, and STATION_NAME itself is not
            // rewritten.
            QString name = station.name;
            const double chainage = StaNameToStation(name, breaks, held);
            // Names placed without the break rows stand as in a project without breaks: none is written.
            if (breaks.readFailure().isError())
                return breaks.readFailure();
            // By its name too: a writer that takes no guard (a copy of an older program) may have renamed it.
            if (const DbError error =
                    writeReadRow(m_db,
                                 QStringLiteral("UPDATE DBSTATION SET STATION = ? WHERE STATION_ID = ? "
                                                "AND STATION_NAME = ? RETURNING STATION_ID"),
                                 {chainage, station.id, station.name}, QStringLiteral("桩号[%1]").arg(station.name));
                error.isError())
                return error;
        }
        return DbError{};
    });
    // Runs after success and failure alike, so messages about names are told even when no chainage
    // was stored.
    held.tellTo(reporter);
    return failure;
}

DbError StationsAndBreaks::deleteStationWithAll(qint64 stationId)
{
    return inTransaction(m_db, [&] {
        // Under the guard over the names: a run that read the project's stations (a line type at every
        // station) is waited for, and never meets a station gone between its read and its writes.
        const DbResult<std::optional<StationRow>> stored = station(stationId);
        // The guard needs the project's id, which is known only from this row. When the key is not
        // stored, no lock is taken and both deletes still run with it.
        if (!stored)
            return stored.error();
        if (*stored)
            if (const DbError error = guardStationNames((*stored)->projectId); error.isError())
                return error;
        // Lines refer to their station by STATION_ID, so they go before it. The helper works on
        // the same connection, which keeps its deletes inside this transaction.
        if (const DbError error = LinesAndPoints(m_db).deleteLinesOfStation(stationId); error.isError())
            return error;
        return execute(m_db, QStringLiteral("DELETE FROM DBSTATION WHERE STATION_ID = ?"), {stationId});
    });
}

} // namespace terravol
