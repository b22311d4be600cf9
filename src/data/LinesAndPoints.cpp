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

} // namespace terravol
