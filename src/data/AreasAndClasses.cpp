/*
 * Reads, adds, overwrites and deletes the soil/rock classes, the area records and their sub-areas,
 * as single SQL statements on the caller's connection. Range reads go through selectConverted,
 * where areaRow and subAreaRow turn columns into fields by position; inserts answer the key the
 * database gave the new row. Nothing here opens a transaction, so a caller that needs several
 * calls to stand or fall together opens one around them.
 */
#include "data/AreasAndClasses.h"

namespace terravol {

namespace {

// A NULL key stays apart from a stored 0, which toLongLong alone could not promise.
std::optional<qint64> optionalKey(const NativeValue &value)
{
    return value.isNull() ? std::nullopt : std::optional<qint64>(value.toLongLong());
}

// The null still carries the integer type, so the parameter is bound as a NULL of the column's
// kind. Only absence gives NULL; a key of 0 is bound as 0.
QVariant nullableKey(std::optional<qint64> key)
{
    return key ? QVariant(*key) : QVariant(QMetaType(QMetaType::LongLong));
}

// Reads by position, so the SELECT in areasOfStations must keep its column order: cut is column 3
// and fill column 4, as in AreaRow.
AreaRow areaRow(const NativeRow &row)
{
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), optionalKey(row.value(2)),
            optionalNumber(row.value(3)), optionalNumber(row.value(4))};
}

SubAreaRow subAreaRow(const NativeRow &row)
{
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(),
            optionalNumber(row.value(3)), optionalNumber(row.value(4))};
}

} // namespace

DbResult<QList<AreaTypeRow>> AreasAndClasses::areaTypes()
{
    return rowsOf(selectRows(m_db, QStringLiteral("SELECT AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID FROM DBAREA_TYPE "
                                                  "ORDER BY FILL_CUT_ID")),
                  [](const QSqlRecord &row) {
                      // A NULL FILL_CUT_ID reads as 0 through toInt and so counts as Fill.
                      return AreaTypeRow{row.value(0).toLongLong(), row.value(1).toString(),
                                         static_cast<FillOrCut>(row.value(2).toInt())};
                  });
}

DbResult<qint64> AreasAndClasses::addAreaType(const QString &name, FillOrCut fillCut)
{
    return insertRow(m_db, QStringLiteral("INSERT INTO DBAREA_TYPE (AREA_TYPE_NAME, FILL_CUT_ID) VALUES (?, ?)"),
                     {name, static_cast<int>(fillCut)}, QStringLiteral("AREA_TYPE_ID"));
}

// The row's id is not used: the key comes from the database and is the answer. An absent previous
// line or area is stored as NULL, while 0.0 is stored as a number.
DbResult<qint64> AreasAndClasses::addArea(const AreaRow &area)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBHDM_AREA (LINE_ID, LINE_PRE_ID, CUT_AREA, FILL_AREA) "
                                    "VALUES (?, ?, ?, ?)"),
                     {area.lineId, nullableKey(area.linePreId), nullable(area.cutArea), nullable(area.fillArea)},
                     QStringLiteral("DBHDM_AREA_ID"));
}

DbResult<qint64> AreasAndClasses::addSubArea(const SubAreaRow &subArea)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBHDM_SUBAREA (DBHDM_AREA_ID, AREA_TYPE_ID, AREA_RATIO, SUBAREA) "
                                    "VALUES (?, ?, ?, ?)"),
                     {subArea.areaId, subArea.areaTypeId, nullable(subArea.ratio), nullable(subArea.subArea)},
                     QStringLiteral("SUBAREA_ID"));
}

// The join follows LINE_ID alone, so a record whose previous line is in the range but whose
// current line is not stays out. The values of stationsInRangeValues are the whole parameter list;
// a placeholder added ahead of the range condition would need its value ahead of them.
DbResult<QList<AreaRow>> AreasAndClasses::areasOfStations(const StationRange &range)
{
    return selectConverted(m_db,
                           QStringLiteral("SELECT a.DBHDM_AREA_ID, a.LINE_ID, a.LINE_PRE_ID, a.CUT_AREA, a.FILL_AREA "
                                          "FROM DBHDM_AREA a JOIN DBHDM_LINE l ON l.LINE_ID = a.LINE_ID "
                                          "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                               + kStationsInRange + QStringLiteral(" ORDER BY a.DBHDM_AREA_ID"),
                           stationsInRangeValues(range), areaRow);
}

// Uses the same joins and condition as areasOfStations, so the two lists match through areaId. The
// order is by the sub-area's own key, which need not group them by record: keys 10, 11 and 12 may
// belong to records 3, 2 and 3.
DbResult<QList<SubAreaRow>> AreasAndClasses::subAreasOfStations(const StationRange &range)
{
    return selectConverted(
        m_db,
        QStringLiteral("SELECT sa.SUBAREA_ID, sa.DBHDM_AREA_ID, sa.AREA_TYPE_ID, sa.AREA_RATIO, sa.SUBAREA "
                       "FROM DBHDM_SUBAREA sa JOIN DBHDM_AREA a ON a.DBHDM_AREA_ID = sa.DBHDM_AREA_ID "
                       "JOIN DBHDM_LINE l ON l.LINE_ID = a.LINE_ID "
                       "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
            + kStationsInRange + QStringLiteral(" ORDER BY sa.SUBAREA_ID"),
        stationsInRangeValues(range), subAreaRow);
}

// Fill comes before cut here, the reverse of AreaRow and of the INSERT; both are doubles, so
// swapped arguments would compile and store the wrong values.
DbError AreasAndClasses::setAreas(qint64 areaId, double fill, double cut)
{
    return execute(m_db, QStringLiteral("UPDATE DBHDM_AREA SET FILL_AREA = ?, CUT_AREA = ? WHERE DBHDM_AREA_ID = ?"),
                   {fill, cut, areaId});
}

DbError AreasAndClasses::setSubArea(qint64 subAreaId, double ratio, double subArea)
{
    return execute(m_db, QStringLiteral("UPDATE DBHDM_SUBAREA SET AREA_RATIO = ?, SUBAREA = ? WHERE SUBAREA_ID = ?"),
                   {ratio, subArea, subAreaId});
}

GridSource AreasAndClasses::areaTypeGrid()
{
    return {QStringLiteral("SELECT AREA_TYPE_ID, AREA_TYPE_NAME, FILL_CUT_ID FROM DBAREA_TYPE"),
            {},
            QStringLiteral("DBAREA_TYPE"),
            QStringLiteral("AREA_TYPE_ID")};
}

DbError AreasAndClasses::deleteAreasOfLine(qint64 lineId)
{
    // Sub-areas go first, since they are found through their area records; once those were
    // deleted, this subquery would find nothing. A failure here leaves the area records untouched.
    if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA WHERE DBHDM_AREA_ID IN (SELECT DBHDM_AREA_ID FROM "
                                  "DBHDM_AREA WHERE LINE_ID = ? OR LINE_PRE_ID = ?)"),
                   {lineId, lineId}))
        return m_db.lastError();
    return execute(m_db, QStringLiteral("DELETE FROM DBHDM_AREA WHERE LINE_ID = ? OR LINE_PRE_ID = ?"),
                   {lineId, lineId});
}

// The station's lines are looked up in DBHDM_LINE, so this must run before those lines are
// deleted; afterwards the subqueries would be empty and the areas would remain.
DbError AreasAndClasses::deleteAreasOfStation(qint64 stationId)
{
    if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_SUBAREA WHERE DBHDM_AREA_ID IN (SELECT DBHDM_AREA_ID FROM "
                                  "DBHDM_AREA WHERE LINE_ID IN (SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ?) "
                                  "OR LINE_PRE_ID IN (SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ?))"),
                   {stationId, stationId}))
        return m_db.lastError();
    return execute(
        m_db,
        QStringLiteral("DELETE FROM DBHDM_AREA WHERE LINE_ID IN (SELECT LINE_ID FROM DBHDM_LINE WHERE "
                       "STATION_ID = ?) OR LINE_PRE_ID IN (SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ?)"),
        {stationId, stationId});
}

} // namespace terravol
