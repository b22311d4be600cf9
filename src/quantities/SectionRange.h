#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <unordered_map>
#include <vector>

#include "data/AreasAndClasses.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"

namespace terravol {

// What a run reads of its range beside the stations, the line types and the stations' lines.
struct RangeParts
{
    enum class Points {
        Every,       // every point of every line: what a section is drawn from
        OfLineTypes, // every point of the lines of the types named in pointLineTypes: what an area is computed from
        Roles,       // the points with a role (types 1 to 5), typed: what the quantity tables look at
    };
    Points points = Points::Every;
    QStringList pointLineTypes;
    // The soil/rock classes, the area records of line pairs and their sub-areas.
    bool areas = false;
};

// The stations of a run's range and what hangs on them, read once for the whole run, and the runs' lookups on
// them. A run of thousands of stations asks these lookups several times per station; each answers from memory.
class SectionRange
{
public:
    explicit SectionRange(RangeParts parts) : m_parts(std::move(parts)) {}

    // The line types, and the soil/rock classes when the parts name the areas: what a run may look up before
    // its range is placed.
    DbError readTypes(Database &db);
    // The project's stations of the range, by chainage, with their lines, the points and the areas asked for.
    DbError readRange(Database &db, const StationRange &range);
    // Both, one after the other.
    static DbResult<SectionRange> read(Database &db, const StationRange &range, RangeParts parts);

    const QList<StationRow> &stations() const { return m_stations; }

    // The key of the first line type of that name, as a lookup by name finds it; -1 when there is none.
    qint64 lineTypeId(const QString &name) const { return m_lineTypes.value(name, -1); }
    // The first soil/rock class of that name; null when there is none.
    const AreaTypeRow *areaType(const QString &name) const;

    // The station's lines by date, then key.
    const std::vector<LineRow> &linesOf(const StationRow &station) const;
    // The station's line of that type (a station has one line of a type at most); null when it has none.
    const LineRow *lineOfType(const StationRow &station, qint64 lineTypeId) const;
    // The LINE_ID of the station's line of the line type named lineName; -1 when no line type has that name
    // or the station has no line of it.
    qint64 intLineID(const StationRow &station, const QString &lineName) const;

    // The station's lines for a period of days: the latest one dated up to the start (the previous line) and
    // the latest one dated after the start up to the end (the current line); either is null when there is
    // none. A line dated on the start day is a previous line, one dated on the end day a line of the period.
    struct LineTime
    {
        const LineRow *previous = nullptr;
        const LineRow *current = nullptr;
    };
    LineTime proGetLineTime(const StationRow &station, QDate datOld, QDate datNew) const;

    // The line whose points stand for lineId: that line, or the station's ground line when lineId is -1;
    // null when neither exists.
    const LineRow *proGetHdmx(const StationRow &station, qint64 lineId) const;

    // The points of a line as read (every point, or those of the line types asked for); none for a line
    // without points, for null and for -1.
    const LinePoints &pointsOf(qint64 lineId) const;
    const LinePoints &pointsOf(const LineRow *line) const { return pointsOf(line ? line->id : -1); }
    // The points of a line that have a role, typed, an empty offset or elevation kept empty; none without.
    const std::vector<TypedPointRow> &rolePointsOf(qint64 lineId) const;

    // The key of the area record of a line pair; none when the pair has none.
    std::optional<qint64> areaOf(qint64 lineId, qint64 previousLineId) const;
    // The sub-areas of an area record, by key.
    const QList<SubAreaRow> &subAreasOf(qint64 areaId) const;

private:
    DbError readPoints(Database &db, const StationRange &range);
    DbError readAreas(Database &db, const StationRange &range);

    RangeParts m_parts;
    QHash<QString, qint64> m_lineTypes; // the first type of each name
    QList<AreaTypeRow> m_areaTypes;
    QList<StationRow> m_stations;
    std::unordered_map<qint64, std::vector<LineRow>> m_lines;            // by station
    QHash<qint64, LinePoints> m_points;                                  // by line
    std::unordered_map<qint64, std::vector<TypedPointRow>> m_rolePoints; // by line
    QHash<QPair<qint64, qint64>, qint64> m_areas; // (line, previous line) -> the first area record
    QHash<qint64, QList<SubAreaRow>> m_subAreas;  // by area record
};

} // namespace terravol
