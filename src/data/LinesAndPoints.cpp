#include "data/LinesAndPoints.h"

#include <QHash>
#include <cmath>

#include "core/HdmPoint.h"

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

namespace {

LineRow lineOf(const QSqlRecord &row)
{
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(), row.value(3).toString(),
            row.value(4).toDateTime()};
}

// Where a stored point stands: its line and its number there.
struct PointPlace
{
    qint64 lineId = 0;
    qint64 orderId = 0;
};

DbResult<std::optional<PointPlace>> placeOf(Database &db, qint64 pointId)
{
    const DbResult<DbRows> rows = selectRows(
        db, QStringLiteral("SELECT LINE_ID, ORDER_ID FROM DBHDM_POINT WHERE DBHDM_POINT_ID = ?"), {pointId});
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<PointPlace>();
    return std::optional<PointPlace>(
        PointPlace{rows->first().value(0).toLongLong(), rows->first().value(1).toLongLong()});
}

const DbError kNoSuchPoint{DbErrorKind::Other, QStringLiteral("The point is no longer stored")};

// A value as the database keeps it: the server holds lengths to three decimals.
std::optional<double> asKept(std::optional<double> value, bool server)
{
    if (!value || !server)
        return value;
    return std::round(*value * 1000) / 1000;
}

DbError committed(Transaction &work, Database &db)
{
    return work.commit() ? DbError() : db.lastError();
}

} // namespace

DbResult<std::optional<qint64>> LinesAndPoints::lineTypeIdNamed(const QString &name)
{
    const DbResult<DbRows> rows =
        selectRows(m_db, QStringLiteral("SELECT LINE_TYPE_ID FROM DBLINE_TYPE WHERE LINE_NAME = ?"), {name});
    if (!rows)
        return rows.error();
    return rows->isEmpty() ? std::optional<qint64>() : std::optional<qint64>(rows->first().value(0).toLongLong());
}

DbResult<std::optional<LineRow>> LinesAndPoints::lineOfType(qint64 stationId, qint64 lineTypeId)
{
    return firstOf(rowsOf(selectRows(m_db,
                                     QStringLiteral("SELECT LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE "
                                                    "FROM DBHDM_LINE WHERE STATION_ID = ? AND LINE_TYPE_ID = ?"),
                                     {stationId, lineTypeId}),
                          lineOf));
}

DbResult<QStringList> LinesAndPoints::lineTypeNamesOf(qint64 stationId)
{
    const DbResult<DbRows> rows =
        selectRows(m_db,
                   QStringLiteral("SELECT LINE_NAME FROM DBLINE_TYPE WHERE LINE_TYPE_ID IN "
                                  "(SELECT LINE_TYPE_ID FROM DBHDM_LINE WHERE STATION_ID = ?) ORDER BY LINE_TYPE_ID"),
                   {stationId});
    if (!rows)
        return rows.error();
    QStringList names;
    for (const QSqlRecord &row : *rows)
        names.append(row.value(0).toString());
    return names;
}

DbResult<qint64> LinesAndPoints::addLineWithCentre(qint64 stationId, qint64 lineTypeId, const QString &name,
                                                   const QDateTime &date)
{
    Transaction work(m_db);
    const DbResult<qint64> line = addLine(stationId, lineTypeId, name, date);
    if (!line)
        return line;
    const DbResult<qint64> centre =
        addPoint({0, 0, *line, static_cast<int>(PointType::Centre), 0.0, 1.0, std::nullopt});
    if (!centre)
        return centre.error();
    if (!work.commit())
        return m_db.lastError();
    return line;
}

GridSource LinesAndPoints::pointGrid(qint64 lineId)
{
    return {QStringLiteral("SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA "
                           "FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID, DBHDM_POINT_ID"),
            {lineId},
            QStringLiteral("DBHDM_POINT"),
            QStringLiteral("DBHDM_POINT_ID")};
}

DbError LinesAndPoints::removePointClosingGap(qint64 pointId)
{
    Transaction work(m_db);
    const DbResult<std::optional<PointPlace>> place = placeOf(m_db, pointId);
    if (!place)
        return place.error();
    if (!*place)
        return kNoSuchPoint;
    if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_POINT WHERE DBHDM_POINT_ID = ?"), {pointId})
        || !m_db.exec(
            QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ORDER_ID - 1 WHERE LINE_ID = ? AND ORDER_ID > ?"),
            {(*place)->lineId, (*place)->orderId}))
        return m_db.lastError();
    return committed(work, m_db);
}

DbResult<qint64> LinesAndPoints::insertPointBefore(qint64 before, const PointRow &point)
{
    Transaction work(m_db);
    const DbResult<std::optional<PointPlace>> place = placeOf(m_db, before);
    if (!place)
        return place.error();
    if (!*place)
        return kNoSuchPoint;
    // The points from `before` on, in the order the point grid shows them.
    if (!m_db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ORDER_ID + 1 WHERE LINE_ID = ? AND "
                                  "(ORDER_ID > ? OR (ORDER_ID = ? AND DBHDM_POINT_ID >= ?))"),
                   {(*place)->lineId, (*place)->orderId, (*place)->orderId, before}))
        return m_db.lastError();
    PointRow inserted = point;
    inserted.lineId = (*place)->lineId;
    inserted.orderId = static_cast<int>((*place)->orderId);
    const DbResult<qint64> key = addPoint(inserted);
    if (!key)
        return key;
    if (!work.commit())
        return m_db.lastError();
    return key;
}

DbError LinesAndPoints::exchangeOrder(qint64 pointId, qint64 otherPointId)
{
    Transaction work(m_db);
    DbResult<std::optional<PointPlace>> place = placeOf(m_db, pointId);
    DbResult<std::optional<PointPlace>> other = placeOf(m_db, otherPointId);
    if (!place || !other)
        return !place ? place.error() : other.error();
    if (!*place || !*other)
        return kNoSuchPoint;
    // Two equal numbers exchanged would change nothing: the line is numbered afresh first.
    if ((*place)->orderId == (*other)->orderId) {
        if (const DbError renumbered = renumberPoints((*place)->lineId); renumbered.isError())
            return renumbered;
        place = placeOf(m_db, pointId);
        other = placeOf(m_db, otherPointId);
        if (!place || !other || !*place || !*other)
            return m_db.lastError().isError() ? m_db.lastError() : kNoSuchPoint;
    }
    const QString setOrder = QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ? WHERE DBHDM_POINT_ID = ?");
    if (!m_db.exec(setOrder, {(*other)->orderId, pointId}) || !m_db.exec(setOrder, {(*place)->orderId, otherPointId}))
        return m_db.lastError();
    return committed(work, m_db);
}

DbError LinesAndPoints::renumberPoints(qint64 lineId)
{
    Transaction work(m_db);
    const DbResult<DbRows> rows = selectRows(
        m_db,
        QStringLiteral(
            "SELECT DBHDM_POINT_ID, ORDER_ID FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID, DBHDM_POINT_ID"),
        {lineId});
    if (!rows)
        return rows.error();
    qint64 number = 0;
    for (const QSqlRecord &row : *rows) {
        if (row.value(1).toLongLong() != number
            && !m_db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ? WHERE DBHDM_POINT_ID = ?"),
                          {number, row.value(0)}))
            return m_db.lastError();
        ++number;
    }
    return committed(work, m_db);
}

DbError LinesAndPoints::removePointsOf(qint64 lineId)
{
    return execute(m_db, QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID = ?"), {lineId});
}

DbError LinesAndPoints::storePointHeights(const QList<PointRow> &stored, const QList<PointRow> &changed)
{
    QHash<qint64, const PointRow *> before;
    for (const PointRow &point : stored)
        before.insert(point.id, &point);
    const bool server = m_db.isServer();
    Transaction work(m_db);
    for (const PointRow &point : changed) {
        const PointRow *old = before.value(point.id);
        const std::optional<double> elevation = asKept(point.elevation, server);
        const std::optional<double> delta = asKept(point.delta, server);
        if (old && old->pointTypeId == point.pointTypeId && asKept(old->elevation, server) == elevation
            && asKept(old->delta, server) == delta)
            continue;
        if (!m_db.exec(QStringLiteral("UPDATE DBHDM_POINT SET POINT_TYPE_ID = ?, ELEVATION = ?, DELTA = ? "
                                      "WHERE DBHDM_POINT_ID = ?"),
                       {point.pointTypeId, nullable(elevation), nullable(delta), point.id}))
            return m_db.lastError();
    }
    return committed(work, m_db);
}

} // namespace terravol
