#include "data/LinesAndPoints.h"

#include <QHash>

#include "data/AreasAndClasses.h"
#include "data/StationsAndBreaks.h"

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

GridSource LinesAndPoints::lineTypeGrid()
{
    return {QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE"),
            {},
            QStringLiteral("DBLINE_TYPE"),
            QStringLiteral("LINE_TYPE_ID")};
}

GridSource LinesAndPoints::lineGrid(qint64 stationId)
{
    return {QStringLiteral("SELECT LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE FROM DBHDM_LINE "
                           "WHERE STATION_ID = ? ORDER BY LINE_DATE, LINE_ID"),
            {stationId},
            QStringLiteral("DBHDM_LINE"),
            QStringLiteral("LINE_ID")};
}

DbResult<std::optional<LineTypeRow>> LinesAndPoints::lineTypeNamed(const QString &name)
{
    return firstOf(
        rowsOf(selectRows(m_db,
                          QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE WHERE LINE_NAME = ? "
                                         "ORDER BY LINE_TYPE_ID"),
                          {name}),
               [](const QSqlRecord &row) {
                   return LineTypeRow{row.value(0).toLongLong(), row.value(1).toString()};
               }));
}

DbError LinesAndPoints::deleteLineWithAll(qint64 lineId)
{
    return inTransaction(m_db, [&] {
        if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID = ?"), {lineId}))
            return m_db.lastError();
        if (const DbError error = AreasAndClasses(m_db).deleteAreasOfLine(lineId); error.isError())
            return error;
        return execute(m_db, QStringLiteral("DELETE FROM DBHDM_LINE WHERE LINE_ID = ?"), {lineId});
    });
}

DbError LinesAndPoints::deleteLinesOfStation(qint64 stationId)
{
    return inTransaction(m_db, [&] {
        if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID IN "
                                      "(SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ?)"),
                       {stationId}))
            return m_db.lastError();
        if (const DbError error = AreasAndClasses(m_db).deleteAreasOfStation(stationId); error.isError())
            return error;
        return execute(m_db, QStringLiteral("DELETE FROM DBHDM_LINE WHERE STATION_ID = ?"), {stationId});
    });
}

LineTypeRunResult LinesAndPoints::addLineTypeAtEveryStation(qint64 projectId, const LineTypeRow &type,
                                                            const QDateTime &date, RunProgress &progress)
{
    LineTypeRunResult result;
    const DbResult<QList<StationRow>> stations = StationsAndBreaks(m_db).stationsOf(projectId);
    // A line is the station's line of the type by its key: its name may be that of the type before a rename.
    const DbResult<DbRows> typed =
        selectRows(m_db,
                   QStringLiteral("SELECT DBHDM_LINE.STATION_ID, DBHDM_LINE.LINE_ID FROM DBHDM_LINE JOIN DBSTATION "
                                  "ON DBSTATION.STATION_ID = DBHDM_LINE.STATION_ID "
                                  "WHERE DBSTATION.PROJECT_ID = ? AND DBHDM_LINE.LINE_TYPE_ID = ?"),
                   {projectId, type.id});
    if (!stations || !typed) {
        result.failure = !stations ? stations.error() : typed.error();
        return result;
    }
    QHash<qint64, qint64> lineOfStation;
    for (const QSqlRecord &row : *typed)
        lineOfStation.insert(row.value(0).toLongLong(), row.value(1).toLongLong());

    LongRun run(progress);
    run.setFailureReport([&result](const QString &name, const QString &why) {
        result.failedName = name;
        result.failure = {DbErrorKind::Other, why};
    });
    Transaction work(m_db);
    if (!work.isActive()) {
        result.failure = m_db.lastError();
        return result;
    }
    int done = 0;
    for (const StationRow &station : *stations) {
        ++done;
        if (station.name.isEmpty())
            continue;
        const auto line = lineOfStation.constFind(station.id);
        const bool redate = line != lineOfStation.constEnd();
        const bool written = run.item(station.name, [&] {
            if (redate)
                return execute(m_db, QStringLiteral("UPDATE DBHDM_LINE SET LINE_DATE = ? WHERE LINE_ID = ?"),
                               {date, line.value()});
            return addLine(station.id, type.id, type.name, date).error();
        });
        if (!written)
            break;
        ++(redate ? result.redated : result.added);
        run.setProgress(done * 100 / int(stations->size()));
    }
    if (result.failure.isError() || !work.commit()) {
        if (!result.failure.isError())
            result.failure = m_db.lastError();
        result.added = result.redated = 0;
    }
    return result;
}

} // namespace terravol
