/*
 * Loads the stations of a range with their lines, points and areas in a few queries and then
 * answers lookups from memory. readTypes has to run before readRange, because readPoints may need
 * the line type ids it stores. The requested parts decide which queries run, and a lookup on a
 * part that was not read finds nothing. Returned pointers and references lead into this object's
 * containers, so they must not outlive it or a further read.
 */
#include "quantities/SectionRange.h"

#include <algorithm>

#include "core/LineTypeNames.h"

namespace terravol {

DbError SectionRange::readTypes(Database &db)
{
    const DbResult<QList<LineTypeRow>> lineTypes = LinesAndPoints(db).lineTypes();
    if (!lineTypes)
        return lineTypes.error();
    // value returns the id already stored, if there is one, so the first row wins: ids 3 and 7
    // under one name leave 3.
    for (const LineTypeRow &type : *lineTypes)
        m_lineTypes.insert(type.name, m_lineTypes.value(type.name, type.id));
    if (!m_parts.areas)
        return {};
    DbResult<QList<AreaTypeRow>> areaTypes = AreasAndClasses(db).areaTypes();
    if (!areaTypes)
        return areaTypes.error();
    m_areaTypes = std::move(*areaTypes);
    return {};
}

DbError SectionRange::readRange(Database &db, const StationRange &range)
{
    DbResult<QList<StationRow>> stations = StationsAndBreaks(db).stationsIn(range);
    if (!stations)
        return stations.error();
    m_stations = std::move(*stations);
    const DbResult<QList<LineRow>> lines = LinesAndPoints(db).linesOfStations(range);
    if (!lines)
        return lines.error();
    for (const LineRow &line : *lines)
        m_lines[line.stationId].push_back(line);
    // proGetLineTime depends on ascending dates. The sort is stable, so lines of equal date stay
    // in the order they were read.
    for (auto &[station, byDate] : m_lines)
        std::ranges::stable_sort(byDate, {}, &LineRow::date);
    if (const DbError failure = readPoints(db, range); failure.isError())
        return failure;
    return m_parts.areas ? readAreas(db, range) : DbError{};
}

DbResult<SectionRange> SectionRange::read(Database &db, const StationRange &range, RangeParts parts)
{
    SectionRange read(std::move(parts));
    DbError failure = read.readTypes(db);
    if (!failure.isError())
        failure = read.readRange(db, range);
    // A failure of either step is returned in place of the range, so a partly filled one never
    // gets out.
    if (failure.isError())
        return failure;
    return read;
}

DbError SectionRange::readPoints(Database &db, const StationRange &range)
{
    LinesAndPoints lines(db);
    // Role points go into their own map and end the read here, so pointsOf has nothing to find in
    // this mode, just as rolePointsOf has nothing in the others.
    if (m_parts.points == RangeParts::Points::Roles) {
        const DbResult<QList<TypedPointRow>> points = lines.typedPointsOfStations(range);
        if (!points)
            return points.error();
        for (const TypedPointRow &point : *points)
            m_rolePoints[point.lineId].push_back(point);
        return {};
    }
    QList<qint64> types;
    // A name without a line type adds -1, so the list keeps one entry per name. For Every it stays
    // empty.
    if (m_parts.points == RangeParts::Points::OfLineTypes)
        for (const QString &name : m_parts.pointLineTypes)
            types.append(lineTypeId(name));
    DbResult<QHash<qint64, LinePoints>> points = lines.linePointsOfStations(range, types);
    if (!points)
        return points.error();
    m_points = std::move(*points);
    return {};
}

DbError SectionRange::readAreas(Database &db, const StationRange &range)
{
    AreasAndClasses areas(db);
    const DbResult<QList<AreaRow>> areaRows = areas.areasOfStations(range);
    if (!areaRows)
        return areaRows.error();
    // A record without a previous line has no pair to be filed under and is skipped. Of several
    // records for one pair the first stays: ids 5 and 9 leave 5.
    for (const AreaRow &area : *areaRows)
        if (area.linePreId)
            m_areas.insert({area.lineId, *area.linePreId}, m_areas.value({area.lineId, *area.linePreId}, area.id));
    const DbResult<QList<SubAreaRow>> subAreaRows = areas.subAreasOfStations(range);
    if (!subAreaRows)
        return subAreaRows.error();
    for (const SubAreaRow &subArea : *subAreaRows)
        m_subAreas[subArea.areaId].append(subArea);
    return {};
}

const AreaTypeRow *SectionRange::areaType(const QString &name) const
{
    const auto found = std::ranges::find(m_areaTypes, name, &AreaTypeRow::name);
    return found == m_areaTypes.cend() ? nullptr : &*found;
}

const std::vector<LineRow> &SectionRange::linesOf(const StationRow &station) const
{
    // Static, so that the reference stays valid after the return.
    static const std::vector<LineRow> none;
    const auto found = m_lines.find(station.id);
    return found == m_lines.end() ? none : found->second;
}

const LineRow *SectionRange::lineOfType(const StationRow &station, qint64 lineTypeId) const
{
    const std::vector<LineRow> &lines = linesOf(station);
    const auto found = std::ranges::find(lines, lineTypeId, &LineRow::lineTypeId);
    return found == lines.end() ? nullptr : &*found;
}

qint64 SectionRange::intLineID(const StationRow &station, const QString &lineName) const
{
    const qint64 type = lineTypeId(lineName);
    // An unknown type name ends here rather than being searched for as type -1.
    const LineRow *line = type == -1 ? nullptr : lineOfType(station, type);
    return line ? line->id : -1;
}

SectionRange::LineTime SectionRange::proGetLineTime(const StationRow &station, QDate datOld, QDate datNew) const
{
    LineTime lines;
    // Dates ascend, so each match replaces an earlier one. For a period from day 5 to day 15,
    // lines of days 1, 3, 10 and 20 give day 3 as previous and day 10 as current; day 20 is past
    // the end and ignored.
    for (const LineRow &line : linesOf(station)) {
        const QDate day = line.date.date();
        if (day <= datOld)
            lines.previous = &line;
        else if (day <= datNew)
            lines.current = &line;
    }
    return lines;
}

const LineRow *SectionRange::proGetHdmx(const StationRow &station, qint64 lineId) const
{
    // Without a ground line the id stays -1. The search covers this station's lines only, so the
    // id of another station's line gives null.
    if (lineId == -1)
        lineId = intLineID(station, QString::fromUtf8(GroundLineName));
    const std::vector<LineRow> &lines = linesOf(station);
    const auto found = std::ranges::find(lines, lineId, &LineRow::id);
    return found == lines.end() ? nullptr : &*found;
}

const LinePoints &SectionRange::pointsOf(qint64 lineId) const
{
    static const LinePoints none;
    const auto found = m_points.constFind(lineId);
    return found == m_points.cend() ? none : *found;
}

const std::vector<TypedPointRow> &SectionRange::rolePointsOf(qint64 lineId) const
{
    static const std::vector<TypedPointRow> none;
    const auto found = m_rolePoints.find(lineId);
    return found == m_rolePoints.end() ? none : found->second;
}

std::optional<qint64> SectionRange::areaOf(qint64 lineId, qint64 previousLineId) const
{
    // The order of the pair matters: the line comes first, the one it is compared with second.
    const auto found = m_areas.constFind({lineId, previousLineId});
    return found == m_areas.cend() ? std::nullopt : std::optional<qint64>(*found);
}

const QList<SubAreaRow> &SectionRange::subAreasOf(qint64 areaId) const
{
    static const QList<SubAreaRow> none;
    // A record without sub-areas and an unknown id look alike to the caller: both give the empty
    // list.
    const auto found = m_subAreas.constFind(areaId);
    return found == m_subAreas.cend() ? none : *found;
}

} // namespace terravol
