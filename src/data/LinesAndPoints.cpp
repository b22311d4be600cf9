#include "data/LinesAndPoints.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace terravol {

namespace {

// A point as the geometry takes it: an empty DISTANCE or ELEVATION reads as 0 and leaves the point incomplete.
struct ReadPoint
{
    PlanePoint point;
    bool incomplete;
};

ReadPoint readPoint(const QVariant &distance, const QVariant &elevation)
{
    return {{distance.toDouble(), elevation.toDouble()}, distance.isNull() || elevation.isNull()};
}

} // namespace

DbResult<QList<LineTypeRow>> LinesAndPoints::lineTypes()
{
    return rowsOf(selectRows(m_db, QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE")),
                  [](const QSqlRecord &row) {
                      return LineTypeRow{row.value(0).toLongLong(), row.value(1).toString()};
                  });
}

DbResult<qint64> LinesAndPoints::addLineType(const QString &name)
{
    return insertRow(m_db, QStringLiteral("INSERT INTO DBLINE_TYPE (LINE_NAME) VALUES (?)"), {name},
                     QStringLiteral("LINE_TYPE_ID"));
}

DbResult<QList<LineRow>> LinesAndPoints::linesOf(qint64 stationId)
{
    return rowsOf(selectRows(m_db,
                             QStringLiteral("SELECT LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE "
                                            "FROM DBHDM_LINE WHERE STATION_ID = ?"),
                             {stationId}),
                  [](const QSqlRecord &row) {
                      return LineRow{row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                                     row.value(3).toString(), row.value(4).toDateTime()};
                  });
}

DbResult<qint64> LinesAndPoints::addLine(qint64 stationId, qint64 lineTypeId, const QString &name,
                                         const QDateTime &date)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) "
                                    "VALUES (?, ?, ?, ?)"),
                     {stationId, lineTypeId, name, date}, QStringLiteral("LINE_ID"));
}

DbResult<qint64> LinesAndPoints::addPoint(const PointRow &point)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBHDM_POINT (ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, "
                                    "DELTA) VALUES (?, ?, ?, ?, ?, ?)"),
                     {point.orderId, point.lineId, point.pointTypeId, nullable(point.distance),
                      nullable(point.elevation), nullable(point.delta)},
                     QStringLiteral("DBHDM_POINT_ID"));
}

DbResult<HdmxPoints> LinesAndPoints::hdmxPoints(qint64 lineId, int *incompletePoints)
{
    const DbResult<DbRows> rows = selectRows(
        m_db, QStringLiteral("SELECT DISTANCE, ELEVATION FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID"),
        {lineId});
    if (!rows)
        return rows.error();
    HdmxPoints points;
    points.reserve(rows->size());
    int incomplete = 0;
    for (const QSqlRecord &row : *rows) {
        const ReadPoint read = readPoint(row.value(0), row.value(1));
        points.push_back(read.point);
        incomplete += read.incomplete ? 1 : 0;
    }
    if (incompletePoints)
        *incompletePoints = incomplete;
    return points;
}

DbResult<QList<StationLineRow>> LinesAndPoints::linesWithin(const StationRange &range, qint64 firstTypeId,
                                                            qint64 secondTypeId)
{
    const DbResult<QList<QVariantList>> rows =
        selectValues(m_db,
                     QStringLiteral("SELECT LINE_ID, STATION_ID, LINE_TYPE_ID FROM DBHDM_LINE WHERE LINE_ID IN (")
                         + StationRange::linesOfTypes() + QLatin1Char(')'),
                     range.linesOfTypesValues(firstTypeId, secondTypeId));
    if (!rows)
        return rows.error();
    QList<StationLineRow> lines;
    lines.reserve(rows->size());
    for (const QVariantList &row : *rows)
        lines.append({row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong()});
    return lines;
}

// The database sorts nothing, which spares it a sort of the whole read: each line's points are put in ORDER_ID
// order here, points of one ORDER_ID in the order they were stored, so that both engines agree.
DbResult<QHash<qint64, LinePoints>> LinesAndPoints::pointsWithin(const StationRange &range, qint64 firstTypeId,
                                                                 qint64 secondTypeId)
{
    struct Stored
    {
        qint64 orderId;
        qint64 pointId;
        ReadPoint read;
        bool operator<(const Stored &other) const
        {
            return std::tie(orderId, pointId) < std::tie(other.orderId, other.pointId);
        }
    };
    // Element addresses of a std::unordered_map outlive its growth, so the line at hand is kept by address.
    std::unordered_map<qint64, std::vector<Stored>> byLine;
    std::vector<Stored> *line = nullptr;
    qint64 lineId = 0;
    const DbError failure =
        selectEach(m_db,
                   QStringLiteral("SELECT LINE_ID, ORDER_ID, DBHDM_POINT_ID, DISTANCE, ELEVATION FROM DBHDM_POINT "
                                  "WHERE LINE_ID IN (")
                       + StationRange::linesOfTypes() + QLatin1Char(')'),
                   range.linesOfTypesValues(firstTypeId, secondTypeId), [&](const QSqlQuery &row) {
                       const qint64 id = row.value(0).toLongLong();
                       if (!line || id != lineId) {
                           lineId = id;
                           line = &byLine[id];
                       }
                       line->push_back({row.value(1).toLongLong(), row.value(2).toLongLong(),
                                        readPoint(row.value(3), row.value(4))});
                   });
    if (failure.isError())
        return failure;
    QHash<qint64, LinePoints> lines;
    lines.reserve(qsizetype(byLine.size()));
    for (auto &[id, stored] : byLine) {
        if (!std::is_sorted(stored.begin(), stored.end()))
            std::sort(stored.begin(), stored.end());
        LinePoints &points = lines[id];
        points.points.reserve(stored.size());
        for (const Stored &point : stored) {
            points.points.push_back(point.read.point);
            points.incompletePoints += point.read.incomplete ? 1 : 0;
        }
    }
    return lines;
}

} // namespace terravol
