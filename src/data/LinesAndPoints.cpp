#include "data/LinesAndPoints.h"

namespace terravol {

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
        const QVariant distance = row.value(0);
        const QVariant elevation = row.value(1);
        if (distance.isNull() || elevation.isNull())
            ++incomplete;
        points.push_back({distance.toDouble(), elevation.toDouble()});
    }
    if (incompletePoints)
        *incompletePoints = incomplete;
    return points;
}

DbResult<QList<LineRow>> LinesAndPoints::linesOfStations(const StationRange &range)
{
    return rowsOf(
        selectValues(m_db,
                     QStringLiteral("SELECT l.LINE_ID, l.STATION_ID, l.LINE_TYPE_ID, l.LINE_NAME, l.LINE_DATE "
                                    "FROM DBHDM_LINE l JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                         + kStationsInRange + QStringLiteral(" ORDER BY l.LINE_ID"),
                     stationsInRangeValues(range)),
        [](const QVariantList &row) {
            return LineRow{row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), row[3].toString(),
                           row[4].toDateTime()};
        });
}

DbResult<QList<TypedPointRow>> LinesAndPoints::typedPointsOfStations(const StationRange &range)
{
    return rowsOf(
        selectValues(m_db,
                     QStringLiteral("SELECT p.LINE_ID, p.POINT_TYPE_ID, p.DISTANCE, p.ELEVATION FROM DBHDM_POINT p "
                                    "JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                                    "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID "
                                    "WHERE p.POINT_TYPE_ID >= 1 AND p.POINT_TYPE_ID <= 5 AND ")
                         + kStationsInRange + QStringLiteral(" ORDER BY p.LINE_ID, p.ORDER_ID"),
                     stationsInRangeValues(range)),
        [](const QVariantList &row) {
            return TypedPointRow{row[0].toLongLong(), static_cast<PointType>(row[1].toInt()), optionalNumber(row[2]),
                                 optionalNumber(row[3])};
        });
}

} // namespace terravol
