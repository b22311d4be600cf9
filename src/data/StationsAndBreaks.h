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

// The stations of a project whose chainage lies between two values, both included. A run over a range reads
// what it needs of the range's stations, lines, points and areas at once, a table at a time.
struct StationRange
{
    qint64 projectId = 0;
    double from = 0;
    double to = 0;

    // A subquery of the LINE_ID of the lines of two types (which may be the same) at the range's stations,
    // and its values in order.
    static QString linesOfTypes();
    QVariantList linesOfTypesValues(qint64 firstTypeId, qint64 secondTypeId) const;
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

    // The first station of the project that carries the name, in chainage order; none when there is none.
    DbResult<std::optional<StationRow>> stationNamed(qint64 projectId, const QString &name);
    // The stations of a range by chainage, stations of one chainage by key.
    DbResult<QList<StationRow>> stationsWithin(const StationRange &range);

    DbResult<qint64> addBreak(const ChainageBreakRow &row);
    // What placing a station name needs of the break rows, in STATION_NAME2 order.
    DbResult<std::vector<BreakRow>> breakRowsForNames(qint64 projectId);

private:
    Database &m_db;
};

} // namespace terravol
