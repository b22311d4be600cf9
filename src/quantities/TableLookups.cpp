#include "quantities/TableLookups.h"

#include <algorithm>

#include "data/AreasAndClasses.h"
#include "quantities/IdsByName.h"

namespace terravol {

namespace {

std::chrono::sys_seconds secondsOf(const QDateTime &time)
{
    return std::chrono::sys_seconds(std::chrono::seconds(time.toSecsSinceEpoch()));
}

} // namespace

DbResult<TableLookups> TableLookups::read(Database &db, const StationRange &range)
{
    TableLookups lookups;
    LinesAndPoints linesAndPoints(db);
    AreasAndClasses areasAndClasses(db);
    const DbResult<QList<StationRow>> stations = StationsAndBreaks(db).stationsIn(range);
    const DbResult<QList<LineTypeRow>> lineTypes = linesAndPoints.lineTypes();
    const DbResult<QList<AreaTypeRow>> areaTypes = areasAndClasses.areaTypes();
    const DbResult<QList<LineRow>> lines = linesAndPoints.linesOfStations(range);
    const DbResult<QList<TypedPointRow>> points = linesAndPoints.typedPointsOfStations(range);
    const DbResult<QList<AreaRow>> areas = areasAndClasses.areasOfStations(range);
    const DbResult<QList<SubAreaRow>> subAreas = areasAndClasses.subAreasOfStations(range);
    for (const DbError *error : {&stations.error(), &lineTypes.error(), &areaTypes.error(), &lines.error(),
                                 &points.error(), &areas.error(), &subAreas.error()})
        if (error->isError())
            return *error;

    lookups.m_stations = *stations;
    lookups.m_lineTypes = idsByName(*lineTypes);
    lookups.m_areaTypes = idsByName(*areaTypes);
    for (const LineRow &line : *lines)
        lookups.m_lines[line.stationId].append(line);
    for (const TypedPointRow &point : *points)
        lookups.m_points[point.lineId].append(point);
    for (const AreaRow &area : *areas)
        if (area.linePreId)
            lookups.m_areas.insert({area.lineId, *area.linePreId},
                                   lookups.m_areas.value({area.lineId, *area.linePreId}, area.id));
    for (const SubAreaRow &subArea : *subAreas)
        lookups.m_subAreas.insert({subArea.areaId, subArea.areaTypeId}, subArea.subArea);
    return lookups;
}

qint64 TableLookups::intLineID(const StationRow &station, const QString &lineType, QStringList &notes) const
{
    const auto type = m_lineTypes.constFind(lineType);
    if (type == m_lineTypes.cend()) {
        notes << QStringLiteral("线类型库中查无 ") + lineType + QStringLiteral(" ！");
        return -1;
    }
    for (const LineRow &line : m_lines.value(station.id))
        if (line.lineTypeId == *type)
            return line.id;
    notes << station.name + QStringLiteral("桩号中查无此线号 ") + lineType + QStringLiteral(" ！");
    return -1;
}

std::optional<double> TableLookups::centreElevation(qint64 lineId, bool atOffsetZero) const
{
    for (const TypedPointRow &point : m_points.value(lineId))
        if (point.type == PointType::Centre && (!atOffsetZero || point.distance == 0.0))
            return point.elevation;
    return std::nullopt;
}

double TableLookups::Elevation(const StationRow &station, const QString &lineType, QStringList &notes) const
{
    return centreElevation(intLineID(station, lineType, notes), true).value_or(0);
}

std::optional<qint64> TableLookups::areaTypeId(const QString &areaType, QStringList &notes) const
{
    const auto type = m_areaTypes.constFind(areaType);
    if (type != m_areaTypes.cend())
        return *type;
    notes << QStringLiteral("土石分类库中查无 ") + areaType + QStringLiteral(" ！");
    return std::nullopt;
}

std::optional<double> TableLookups::pairSubArea(const StationRow &station, qint64 current, qint64 previous,
                                                const QString &pairNames, const QString &areaType, qint64 areaTypeId,
                                                QStringList &notes) const
{
    const QString noArea =
        QStringLiteral("桩号") + station.name + QStringLiteral("没有") + pairNames + QStringLiteral(" 的面积");
    const auto area = m_areas.constFind({current, previous});
    if (area == m_areas.cend()) {
        notes << noArea;
        return std::nullopt;
    }
    const auto subArea = m_subAreas.constFind({*area, areaTypeId});
    if (subArea == m_subAreas.cend()) {
        notes << noArea + areaType;
        return 0.0;
    }
    return subArea->value_or(0);
}

std::optional<double> TableLookups::SubArea(const StationRow &station, const QString &currentType,
                                            const QString &previousType, const QString &areaType,
                                            QStringList &notes) const
{
    const std::optional<qint64> type = areaTypeId(areaType, notes);
    if (!type)
        return std::nullopt;
    const qint64 current = intLineID(station, currentType, notes);
    const qint64 previous = intLineID(station, previousType, notes);
    return pairSubArea(station, current, previous, currentType + previousType, areaType, *type, notes);
}

PeriodArea TableLookups::AreaTime(const StationRow &station, const QString &areaType, const QDate &start,
                                  const QDate &end, QStringList &notes) const
{
    QList<LineRow> lines = m_lines.value(station.id);
    // The range read gives line dates as stored, in UTC: the days are taken so too.
    const QDateTime last = end.startOfDay(Qt::UTC);
    lines.removeIf([&last](const LineRow &line) { return line.date > last; });
    std::stable_sort(lines.begin(), lines.end(), [](const LineRow &a, const LineRow &b) { return a.date > b.date; });
    std::vector<PeriodLine> newestFirst;
    QHash<qint64, QString> names;
    for (const LineRow &line : lines) {
        newestFirst.push_back(
            {line.id, line.name.toStdString(), secondsOf(line.date), centreElevation(line.id, false)});
        names.insert(line.id, line.name);
    }
    return sumPeriodArea(newestFirst, secondsOf(start.startOfDay(Qt::UTC)),
                         [&](std::int64_t current, std::int64_t previous) -> std::optional<double> {
                             // Each stage's lookup asks for the class again.
                             const std::optional<qint64> type = areaTypeId(areaType, notes);
                             if (!type)
                                 return std::nullopt;
                             return pairSubArea(station, current, previous, names[current] + names[previous], areaType,
                                                *type, notes);
                         });
}

TrapezoidPoints TableLookups::trapezoidPoints(const StationRow &station, const QString &lineName) const
{
    const QList<LineRow> lines = m_lines.value(station.id);
    const auto line =
        std::find_if(lines.begin(), lines.end(), [&lineName](const LineRow &l) { return l.name == lineName; });
    if (line == lines.end())
        return {};
    HdmPointRows points;
    for (const TypedPointRow &point : m_points.value(line->id))
        points.push_back({0, point.type, point.distance.value_or(0), point.elevation.value_or(0), 0});
    return trapezoidPointsOf(points);
}

} // namespace terravol
