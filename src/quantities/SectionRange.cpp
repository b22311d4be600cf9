#include "quantities/SectionRange.h"

#include <algorithm>

#include "core/LineTypeNames.h"
#include "quantities/IdsByName.h"

namespace terravol {

DbResult<SectionRange> SectionRange::read(Database &db, const StationRange &stations)
{
    SectionRange range;
    DbResult<QList<StationRow>> stationRows = StationsAndBreaks(db).stationsIn(stations);
    if (!stationRows)
        return stationRows.error();
    range.m_stations = std::move(*stationRows);

    LinesAndPoints lines(db);
    const DbResult<QList<LineTypeRow>> types = lines.lineTypes();
    if (!types)
        return types.error();
    range.m_lineTypes = idsByName(*types);

    const DbResult<QList<LineRow>> stationLines = lines.linesOfStations(stations);
    if (!stationLines)
        return stationLines.error();
    for (const LineRow &line : *stationLines)
        range.m_lines[line.stationId].push_back(line);
    for (auto &[station, byDate] : range.m_lines)
        std::ranges::stable_sort(byDate, {}, &LineRow::date);

    DbResult<QHash<qint64, LinePoints>> points = lines.linePointsOfStations(stations);
    if (!points)
        return points.error();
    range.m_points = std::move(*points);
    return range;
}

const std::vector<LineRow> &SectionRange::linesOf(const StationRow &station) const
{
    static const std::vector<LineRow> none;
    const auto found = m_lines.find(station.id);
    return found == m_lines.end() ? none : found->second;
}

qint64 SectionRange::intLineID(const StationRow &station, const QString &lineName) const
{
    const auto type = m_lineTypes.constFind(lineName);
    if (type == m_lineTypes.constEnd())
        return -1;
    for (const LineRow &line : linesOf(station)) {
        if (line.lineTypeId == *type)
            return line.id;
    }
    return -1;
}

SectionRange::LineTime SectionRange::proGetLineTime(const StationRow &station, QDate datOld, QDate datNew) const
{
    LineTime lines;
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
    if (lineId == -1)
        lineId = intLineID(station, QString::fromUtf8(GroundLineName));
    for (const LineRow &line : linesOf(station)) {
        if (line.id == lineId)
            return &line;
    }
    return nullptr;
}

const LinePoints &SectionRange::pointsOf(const LineRow *line) const
{
    static const LinePoints none;
    return line ? pointsOf(line->id) : none;
}

const LinePoints &SectionRange::pointsOf(qint64 lineId) const
{
    static const LinePoints none;
    const auto found = m_points.constFind(lineId);
    return found == m_points.cend() ? none : *found;
}

} // namespace terravol
