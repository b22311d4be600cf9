#include "data/LinesAndPoints.h"

namespace terravol {

namespace {

// A line read as LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE.
LineRow lineRow(const QSqlRecord &row)
{
    return LineRow{row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
                   row.value(3).toString(), row.value(4).toDateTime()};
}

void appendPoint(LinePoints &line, const QVariant &distance, const QVariant &elevation)
{
    if (distance.isNull() || elevation.isNull())
        ++line.incompletePoints;
    line.points.push_back({distance.toDouble(), elevation.toDouble()});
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
                  lineRow);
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
    LinePoints line;
    line.points.reserve(rows->size());
    for (const QSqlRecord &row : *rows)
        appendPoint(line, row.value(0), row.value(1));
    if (incompletePoints)
        *incompletePoints = line.incompletePoints;
    return std::move(line.points);
}

DbResult<QList<LineRow>> LinesAndPoints::linesOfStationRange(qint64 projectId, double from, double to)
{
    return rowsOf(selectRows(m_db,
                             QStringLiteral("SELECT L.LINE_ID, L.STATION_ID, L.LINE_TYPE_ID, L.LINE_NAME, L.LINE_DATE "
                                            "FROM DBHDM_LINE L JOIN DBSTATION S ON S.STATION_ID = L.STATION_ID "
                                            "WHERE S.PROJECT_ID = ? AND S.STATION >= ? AND S.STATION <= ? "
                                            "ORDER BY L.STATION_ID, L.LINE_DATE, L.LINE_ID"),
                             {projectId, from, to}),
                  lineRow);
}

DbResult<std::unordered_map<qint64, LinePoints>> LinesAndPoints::pointsOfStationRange(qint64 projectId, double from,
                                                                                      double to)
{
    // Many rows: read as bare values.
    const std::optional<QList<QVariantList>> rows = m_db.queryValues(
        QStringLiteral("SELECT P.LINE_ID, P.DISTANCE, P.ELEVATION FROM DBHDM_POINT P "
                       "JOIN DBHDM_LINE L ON L.LINE_ID = P.LINE_ID JOIN DBSTATION S ON S.STATION_ID = L.STATION_ID "
                       "WHERE S.PROJECT_ID = ? AND S.STATION >= ? AND S.STATION <= ? "
                       "ORDER BY P.LINE_ID, P.ORDER_ID, P.DBHDM_POINT_ID"),
        {projectId, from, to});
    if (!rows)
        return m_db.lastError();
    std::unordered_map<qint64, LinePoints> lines;
    LinePoints *line = nullptr;
    qint64 lineId = 0;
    for (const QVariantList &row : *rows) {
        const qint64 id = row[0].toLongLong();
        if (!line || id != lineId) {
            lineId = id;
            line = &lines[id];
        }
        appendPoint(*line, row[1], row[2]);
    }
    return lines;
}

} // namespace terravol
