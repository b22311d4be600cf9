#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "data/DbResult.h"
#include "data/StationRange.h"
#include "data/GridSource.h"

namespace terravol {

// FILL_CUT_ID of a soil/rock class.
enum class FillOrCut { Fill = 0, Cut = 1 };

// A soil/rock class: the area types of the whole database (DBAREA_TYPE).
struct AreaTypeRow
{
    qint64 id = 0;
    QString name;
    FillOrCut fillCut = FillOrCut::Fill;
};

// The fill and cut between a station's previous line and its current line (DBHDM_AREA).
struct AreaRow
{
    qint64 id = 0;
    qint64 lineId = 0;
    std::optional<qint64> linePreId;
    std::optional<double> cutArea;
    std::optional<double> fillArea;
};

// The share of one class in an area record (DBHDM_SUBAREA).
struct SubAreaRow
{
    qint64 id = 0;
    qint64 areaId = 0;
    qint64 areaTypeId = 0;
    std::optional<double> ratio;
    std::optional<double> subArea;
};

// The soil/rock classes, the area records and their sub-areas.
class AreasAndClasses
{
public:
    explicit AreasAndClasses(Database &db) : m_db(db) {}

    // By FILL_CUT_ID, then in the database's order.
    DbResult<QList<AreaTypeRow>> areaTypes();
    DbResult<qint64> addAreaType(const QString &name, FillOrCut fillCut);

    DbResult<qint64> addArea(const AreaRow &area);
    DbResult<qint64> addSubArea(const SubAreaRow &subArea);

    // What the quantity tables and the area calculation read of a station range.
    // The area records whose current line belongs to a station of the range, by key.
    DbResult<QList<AreaRow>> areasOfStations(const StationRange &range);
    // The sub-areas of those records, by key.
    DbResult<QList<SubAreaRow>> subAreasOfStations(const StationRange &range);
    // What the area calculation overwrites.
    DbError setAreas(qint64 areaId, double fill, double cut);
    DbError setSubArea(qint64 subAreaId, double ratio, double subArea);
    // The soil/rock classes tab and the deletes of lines and stations.
    // Every column of every soil/rock class.
    static GridSource areaTypeGrid();
    // The areas in which a line (or any line of a station) is the current or the previous line, with their
    // sub-areas.
    DbError deleteAreasOfLine(qint64 lineId);
    DbError deleteAreasOfStation(qint64 stationId);

private:
    Database &m_db;
};

} // namespace terravol
