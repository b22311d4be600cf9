#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "core/StationName.h"
#include "data/DbResult.h"
#include "data/GridSource.h"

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
    // The stations of a project whose chainage lies from `from` to `to`, both included, by chainage (stations
    // of one chainage in the order they were added).
    DbResult<QList<StationRow>> stationsBetween(qint64 projectId, double from, double to);

    DbResult<qint64> addBreak(const ChainageBreakRow &row);
    // What placing a station name needs of the break rows, in STATION_NAME2 order.
    DbResult<std::vector<BreakRow>> breakRowsForNames(qint64 projectId);

private:
    Database &m_db;
};

} // namespace terravol
