#include "data/StationsAndBreaks.h"

namespace terravol {

DbResult<qint64> StationsAndBreaks::addStation(qint64 projectId, const QString &name, std::optional<double> station)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBSTATION (PROJECT_ID, STATION_NAME, STATION) VALUES (?, ?, ?)"),
                     {projectId, name, nullable(station)}, QStringLiteral("STATION_ID"));
}

namespace {

// A station read as STATION_ID, PROJECT_ID, STATION_NAME, STATION.
StationRow stationRow(const QSqlRecord &row)
{
    return StationRow{row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toString(),
                      optionalNumber(row.value(3))};
}

} // namespace

DbResult<QList<StationRow>> StationsAndBreaks::stationsOf(qint64 projectId)
{
    const GridSource all = stationGrid(projectId);
    return rowsOf(selectRows(m_db, all.select, all.params), stationRow);
}

GridSource StationsAndBreaks::stationGrid(qint64 projectId)
{
    return {QStringLiteral("SELECT STATION_ID, PROJECT_ID, STATION_NAME, STATION FROM DBSTATION "
                           "WHERE PROJECT_ID = ? ORDER BY STATION"),
            {projectId},
            QStringLiteral("DBSTATION"),
            QStringLiteral("STATION_ID")};
}

DbResult<QList<StationRow>> StationsAndBreaks::stationsBetween(qint64 projectId, double from, double to)
{
    return rowsOf(selectRows(m_db,
                             QStringLiteral("SELECT STATION_ID, PROJECT_ID, STATION_NAME, STATION FROM DBSTATION "
                                            "WHERE PROJECT_ID = ? AND STATION >= ? AND STATION <= ? "
                                            "ORDER BY STATION, STATION_ID"),
                             {projectId, from, to}),
                  stationRow);
}

DbResult<qint64> StationsAndBreaks::addBreak(const ChainageBreakRow &row)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBBREAKSTATION (PROJECT_ID, STATION_NAME1, STATION_NAME2, STATION) "
                                    "VALUES (?, ?, ?, ?)"),
                     {row.projectId, row.stationName1, row.stationName2, nullable(row.station)},
                     QStringLiteral("BREAK_ID"));
}

DbResult<std::vector<BreakRow>> StationsAndBreaks::breakRowsForNames(qint64 projectId)
{
    const DbResult<DbRows> rows = selectRows(
        m_db,
        QStringLiteral(
            "SELECT STATION_NAME2, STATION FROM DBBREAKSTATION WHERE PROJECT_ID = ? ORDER BY STATION_NAME2"),
        {projectId});
    if (!rows)
        return rows.error();
    std::vector<BreakRow> breaks;
    breaks.reserve(rows->size());
    for (const QSqlRecord &row : *rows)
        breaks.push_back({row.value(0).toString().toStdString(), row.value(1).toDouble()});
    return breaks;
}

} // namespace terravol
