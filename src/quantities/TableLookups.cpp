#include "quantities/TableLookups.h"

#include <algorithm>

#include "core/TrapezoidLines.h"

namespace terravol {

namespace {

std::chrono::sys_seconds secondsOf(const QDateTime &time)
{
    return std::chrono::sys_seconds(std::chrono::seconds(time.toSecsSinceEpoch()));
}

// The points as the trapezoid rules take them, an empty elevation read as 0; a point without an offset stands
// nowhere on the line and is left out when `withOffsetOnly`, else read at 0 as the trapezoid window reads it.
HdmPointRows trapezoidRows(const std::vector<TypedPointRow> &points, bool withOffsetOnly)
{
    HdmPointRows rows;
    for (const TypedPointRow &point : points)
        if (point.distance || !withOffsetOnly)
            rows.push_back({0, point.type, point.distance.value_or(0), point.elevation.value_or(0), 0});
    return rows;
}

// A period's stage takes the elevation of the line's first centre point wherever it stands; none when the line
// has no centre point or its elevation is empty, so that the table leaves the cell empty rather than show 0.
std::optional<double> firstCentreTypeElevation(const std::vector<TypedPointRow> &points)
{
    const auto centre = std::ranges::find(points, PointType::Centre, &TypedPointRow::type);
    return centre == points.end() ? std::nullopt : centre->elevation;
}

} // namespace

qint64 TableLookups::intLineID(const StationRow &station, const QString &lineType, QStringList &notes) const
{
    const qint64 type = m_range.lineTypeId(lineType);
    if (type == -1) {
        notes << QStringLiteral("线类型库中查无 ") + lineType + QStringLiteral(" ！");
        return -1;
    }
    if (const LineRow *line = m_range.lineOfType(station, type))
        return line->id;
    notes << station.name + QStringLiteral("桩号中查无此线号 ") + lineType + QStringLiteral(" ！");
    return -1;
}

double TableLookups::Elevation(const StationRow &station, const QString &lineType, QStringList &notes) const
{
    return centrePointElevation(trapezoidRows(m_range.rolePointsOf(intLineID(station, lineType, notes)), true))
        .value_or(0);
}

std::optional<qint64> TableLookups::areaTypeId(const QString &areaType, QStringList &notes) const
{
    if (const AreaTypeRow *type = m_range.areaType(areaType))
        return type->id;
    notes << QStringLiteral("土石分类库中查无 ") + areaType + QStringLiteral(" ！");
    return std::nullopt;
}

std::optional<double> TableLookups::pairSubArea(const StationRow &station, qint64 current, qint64 previous,
                                                const QString &pairNames, const QString &areaType, qint64 areaTypeId,
                                                QStringList &notes) const
{
    const QString noArea =
        QStringLiteral("桩号") + station.name + QStringLiteral("没有") + pairNames + QStringLiteral(" 的面积");
    const std::optional<qint64> area = m_range.areaOf(current, previous);
    if (!area) {
        notes << noArea;
        return std::nullopt;
    }
    const QList<SubAreaRow> &subAreas = m_range.subAreasOf(*area);
    const auto subArea = std::ranges::find(subAreas, areaTypeId, &SubAreaRow::areaTypeId);
    if (subArea == subAreas.cend()) {
        notes << noArea + areaType;
        return 0.0;
    }
    return subArea->subArea.value_or(0);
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
    // The range read gives line dates as stored, in UTC: the days are taken so too.
    const QDateTime last = end.startOfDay(Qt::UTC);
    std::vector<const LineRow *> lines;
    for (const LineRow &line : m_range.linesOf(station))
        if (line.date <= last)
            lines.push_back(&line);
    std::ranges::stable_sort(lines, std::greater{}, &LineRow::date);
    std::vector<PeriodLine> newestFirst;
    QHash<qint64, QString> names;
    for (const LineRow *line : lines) {
        newestFirst.push_back({line->id, line->name.toStdString(), secondsOf(line->date),
                               firstCentreTypeElevation(m_range.rolePointsOf(line->id))});
        names.insert(line->id, line->name);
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
    // Of two lines of one name, the one stored first.
    const LineRow *first = nullptr;
    for (const LineRow &line : m_range.linesOf(station))
        if (line.name == lineName && (!first || line.id < first->id))
            first = &line;
    return first ? trapezoidPointsOf(trapezoidRows(m_range.rolePointsOf(first->id), false)) : TrapezoidPoints{};
}

} // namespace terravol
