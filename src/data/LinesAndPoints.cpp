#include "data/LinesAndPoints.h"

#include <algorithm>
#include <tuple>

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
    const std::optional<QList<QVariantList>> rows =
        m_db.queryValues(QStringLiteral("SELECT L.LINE_ID, L.STATION_ID, L.LINE_TYPE_ID, L.LINE_NAME, L.LINE_DATE "
                                        "FROM DBHDM_LINE L JOIN DBSTATION S ON S.STATION_ID = L.STATION_ID "
                                        "WHERE S.PROJECT_ID = ? AND S.STATION >= ? AND S.STATION <= ?"),
                         {projectId, from, to});
    if (!rows)
        return m_db.lastError();
    QList<LineRow> lines;
    lines.reserve(rows->size());
    for (const QVariantList &row : *rows)
        lines.append(
            {row[0].toLongLong(), row[1].toLongLong(), row[2].toLongLong(), row[3].toString(), row[4].toDateTime()});
    std::ranges::sort(lines, {}, [](const LineRow &line) { return std::tie(line.stationId, line.date, line.id); });
    return lines;
}

DbResult<std::unordered_map<qint64, LinePoints>> LinesAndPoints::pointsOfStationRange(qint64 projectId, double from,
                                                                                      double to)
{
    // Many rows: read as bare values, and put in order here rather than by the database, as they mostly
    // come in order already.
    const std::optional<QList<QVariantList>> rows = m_db.queryValues(
        QStringLiteral("SELECT LINE_ID, ORDER_ID, DISTANCE, ELEVATION FROM DBHDM_POINT WHERE LINE_ID IN "
                       "(SELECT L.LINE_ID FROM DBHDM_LINE L JOIN DBSTATION S ON S.STATION_ID = L.STATION_ID "
                       "WHERE S.PROJECT_ID = ? AND S.STATION >= ? AND S.STATION <= ?)"),
        {projectId, from, to});
    if (!rows)
        return m_db.lastError();
    struct Placed
    {
        qint64 lineId;
        qint64 orderId;
        const QVariantList *row;
    };
    std::vector<Placed> placed;
    placed.reserve(std::size_t(rows->size()));
    for (const QVariantList &row : *rows)
        placed.push_back({row[0].toLongLong(), row[1].toLongLong(), &row});
    const auto place = [](const Placed &point) { return std::pair(point.lineId, point.orderId); };
    if (!std::ranges::is_sorted(placed, {}, place))
        std::ranges::stable_sort(placed, {}, place);

    std::unordered_map<qint64, LinePoints> lines;
    LinePoints *line = nullptr;
    qint64 lineId = 0;
    for (const Placed &point : placed) {
        if (!line || point.lineId != lineId) {
            lineId = point.lineId;
            line = &lines[lineId];
        }
        appendPoint(*line, (*point.row)[2], (*point.row)[3]);
    }
    return lines;
}

} // namespace terravol
