#include "data/LinesAndPoints.h"

namespace terravol {

namespace {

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
    LinePoints line;
    line.points.reserve(rows->size());
    for (const QSqlRecord &row : *rows)
        appendPoint(line, row.value(0), row.value(1));
    if (incompletePoints)
        *incompletePoints = line.incompletePoints;
    return std::move(line.points);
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

// Points of one ORDER_ID come in the order they were stored, so that both engines agree.
DbResult<QHash<qint64, LinePoints>> LinesAndPoints::pointsWithin(const StationRange &range, qint64 firstTypeId,
                                                                 qint64 secondTypeId)
{
    const DbResult<QList<QVariantList>> rows = selectValues(
        m_db,
        QStringLiteral("SELECT LINE_ID, DISTANCE, ELEVATION FROM DBHDM_POINT WHERE LINE_ID IN (")
            + StationRange::linesOfTypes() + QStringLiteral(") ORDER BY LINE_ID, ORDER_ID, DBHDM_POINT_ID"),
        range.linesOfTypesValues(firstTypeId, secondTypeId));
    if (!rows)
        return rows.error();
    QHash<qint64, LinePoints> lines;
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
