#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/ChainageBreaks.h"
#include "core/StationName.h"
#include "data/DbResult.h"
#include "data/GridSource.h"
#include "data/StationRange.h"
#include "data/StationChainage.h"

namespace terravol {

struct StationRow
{
    qint64 id = 0;
    qint64 projectId = 0;
    QString name;                  // NULL reads as the empty text
    std::optional<double> station; // the chainage in metres; NULL reads as none
};

struct ChainageBreakRow
{
    qint64 id = 0;
    qint64 projectId = 0;
    QString stationName1; // the break point in the numbering before the break
    QString stationName2; // the same point in the numbering the break opens
    std::optional<double> station;
};

// The break rows of a project as the break recomputation read them, by STATION_NAME2, and the chain it found
// in them: the chainages it stored, or the fault for which it stored none.
struct BreakRecomputation
{
    std::vector<BreakNames> rows;
    BreakChain chain;
};

// The stations of a project (DBSTATION) and its chainage breaks (DBBREAKSTATION). Stations are listed by
// chainage, breaks by STATION_NAME2 in the database's text order.
class StationsAndBreaks
{
public:
    explicit StationsAndBreaks(Database &db) : m_db(db) {}

    DbResult<qint64> addStation(qint64 projectId, const QString &name, std::optional<double> station);
    DbResult<QList<StationRow>> stationsOf(qint64 projectId);
    // Every column of the stations of a project, by chainage.
    static GridSource stationGrid(qint64 projectId);
    // The station of that key, none when it is not stored (any longer).
    DbResult<std::optional<StationRow>> station(qint64 stationId);
    // The first station of the project carrying the name.
    DbResult<std::optional<StationRow>> stationNamed(qint64 projectId, const QString &name);

    DbResult<qint64> addBreak(const ChainageBreakRow &row);
    // What placing a station name needs of the break rows, in STATION_NAME2 order.
    DbResult<std::vector<BreakRow>> breakRowsForNames(qint64 projectId);

    // What the quantity tables and the area calculation read of a station range.
    // The stations of a range, by chainage (stations of one chainage by key).
    DbResult<QList<StationRow>> stationsIn(const StationRange &range);
    // The base data and station windows.
    // Every column of the break rows of a project, by STATION_NAME2.
    static GridSource breakGrid(qint64 projectId);
    // Reads the project's break rows and stores the chainage of each along their chain, in one transaction under
    // guardStationNames: all rows or none. A chain with a fault stores nothing; a row that another user changed
    // or deleted since the read fails as ChangedMeanwhile.
    DbResult<BreakRecomputation> recomputeBreakChainages(qint64 projectId);
    DbError deleteBreaksOf(qint64 projectId);

    // Keeps every other writer that checks, adds or places this project's station names waiting until the
    // writing transaction at hand ends, so that what it read of the names stays true until its writes are made.
    // Call it first in that transaction, before its reads. On a desktop file the transaction already holds the
    // file's one writer's place; on the server it takes a lock that the transaction's end gives up.
    DbError guardStationNames(qint64 projectId);
    // Whether a station of the project other than exceptId carries the name.
    DbResult<bool> stationNameTaken(qint64 projectId, const QString &name, qint64 exceptId);
    // Stations without a name (empty or NULL) are temporary rows; those that no line hangs on go.
    DbError deleteNamelessStations(qint64 projectId);
    // The nameless stations go and every named one is placed again from its name (-1 for a name that cannot
    // be placed, told through `reporter` when it lies before its break, once the transaction is over), in one
    // transaction that reads the stations under guardStationNames. Break rows that cannot be read leave every
    // station as it is, and their failure is answered; so does a station that another user renamed or deleted
    // since the read, as ChangedMeanwhile.
    DbError recomputeStationChainages(qint64 projectId, ProjectBreakRows &breaks, Reporter &reporter);
    // A station with its lines, their points and every area on them with its sub-areas, in one transaction under
    // the guard over the project's names: on failure nothing is deleted.
    DbError deleteStationWithAll(qint64 stationId);

private:
    Database &m_db;
};

} // namespace terravol
