/*
 * Reads and writes survey lines, their types and their numbered points. Reads for one station or
 * line go through small SELECTs whose column order the converters rely on; reads over a range of
 * stations stream rows through eachPointOfStations and are put in order in memory. Changes that
 * touch several rows run in a transaction, and those that move points keep ORDER_ID in step with
 * the order along the line. The grid sources give an editable grid its SELECT, table and key.
 * Failures come back as DbError or inside DbResult.
 */
#include "data/LinesAndPoints.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <compare>
#include <numeric>
#include <vector>

#include "data/AreasAndClasses.h"
#include "data/ProjectSchema.h"
#include "data/StationsAndBreaks.h"

namespace terravol {

namespace {

// A point as the geometry takes it: an empty DISTANCE or ELEVATION reads as 0 and leaves the point incomplete.
struct ReadPoint
{
    PlanePoint point;
    bool incomplete;
};

// From either kind of value (QVariant or NativeValue).
template<class Value> ReadPoint readPoint(const Value &distance, const Value &elevation)
{
    return {{distance.toDouble(), elevation.toDouble()}, distance.isNull() || elevation.isNull()};
}

// Where a point stands in its line: by ORDER_ID, and points of one ORDER_ID as they were stored, so that both
// engines give one order.
struct StoredOrder
{
    // The defaulted comparison takes the members in the order they are declared, so moving one
    // changes the sort. (4, 2, 90) comes before (4, 2, 95), and both before (4, 3, 12).
    qint64 lineId;
    qint64 orderId;
    qint64 pointId;
    auto operator<=>(const StoredOrder &) const = default;
};

StoredOrder storedOrderOf(const NativeRow &row)
{
    // These positions are those of the SELECT in eachPointOfStations: LINE_ID, ORDER_ID and
    // DBHDM_POINT_ID. A change of its column list has to be followed here.
    return {row.value(0).toLongLong(), row.value(4).toLongLong(), row.value(5).toLongLong()};
}

// The points put in the order of their places (one place per point), by line; untouched when the engine
// already gave them so.
template<typename Points> Points inPointOrder(Points points, const std::vector<StoredOrder> &places)
{
    if (std::ranges::is_sorted(places))
        return points;
    // Positions are sorted instead of the points, as points and places are parallel lists. Places
    // 3, 1, 2 give the order 1, 2, 0, by which the points are then copied. The point's key ends
    // each comparison, so an unstable sort does no harm.
    std::vector<std::size_t> order(places.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::sort(order, {}, [&](std::size_t i) { return places[i]; });
    Points ordered;
    ordered.reserve(points.size());
    for (const std::size_t i : order)
        ordered.push_back(points[i]);
    return ordered;
}

// lineOf reads these columns by position, and the trailing space lets callers append their WHERE
// directly.
const QString kLineColumns =
    QStringLiteral("SELECT LINE_ID, STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE FROM DBHDM_LINE ");

LineTypeRow lineTypeOf(const QSqlRecord &row)
{
    return {row.value(0).toLongLong(), row.value(1).toString()};
}

// A line from either kind of read: from a QSqlRecord its date in local time, as the driver reads it; from a
// NativeRow as stored, in UTC.
template<class Row> LineRow lineOf(const Row &row)
{
    // Shared by the reads on kLineColumns and by linesOfStations, which spells out its own SELECT;
    // both must keep this column order.
    return {row.value(0).toLongLong(), row.value(1).toLongLong(), row.value(2).toLongLong(), row.value(3).toString(),
            row.value(4).toDateTime()};
}

// Where a stored point stands: its line and its number there.
struct PointPlace
{
    qint64 lineId = 0;
    qint64 orderId = 0;
};

// Three answers: an error when the read failed, an empty optional when no point has the key, else
// its place. Callers test both levels, as only the first carries a message from the database.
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

DbResult<QList<PointRow>> pointsOfLine(Database &db, qint64 lineId)
{
    // Points with equal ORDER_ID follow their keys, the same order renumberPoints uses. Empty
    // numbers stay empty here instead of turning into 0, so a derivation can tell them apart.
    return selectConverted(db,
                           QStringLiteral("SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, "
                                          "ELEVATION, DELTA FROM DBHDM_POINT WHERE LINE_ID = ? "
                                          "ORDER BY ORDER_ID, DBHDM_POINT_ID"),
                           {lineId}, [](const NativeRow &row) {
                               return PointRow{row.value(0).toLongLong(),    int(row.value(1).toLongLong()),
                                               row.value(2).toLongLong(),    int(row.value(3).toLongLong()),
                                               optionalNumber(row.value(4)), optionalNumber(row.value(5)),
                                               optionalNumber(row.value(6))};
                           });
}

// Each column a derivation changed, on its own: a statement that wrote the other columns too would put back
// what this program read of them. The stored row takes what was written.
DbError writeDerived(Database &db, PointRow &stored, const PointRow &derived)
{
    // Elevation and delta are compared by the length column's own rule instead of by plain
    // inequality, so that rule decides what counts as a change worth writing.
    const ProjectSchema::NumberColumn &length = ProjectSchema::kLengthColumn;
    if (derived.pointTypeId != stored.pointTypeId) {
        if (!db.exec(QStringLiteral("UPDATE DBHDM_POINT SET POINT_TYPE_ID = ? WHERE DBHDM_POINT_ID = ?"),
                     {derived.pointTypeId, stored.id}))
            return db.lastError();
        // Set only after its statement succeeded. Each column goes this way, so stored keeps its
        // read value wherever nothing was written.
        stored.pointTypeId = derived.pointTypeId;
    }
    if (length.differ(derived.elevation, stored.elevation)) {
        if (!db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ELEVATION = ? WHERE DBHDM_POINT_ID = ?"),
                     {nullable(derived.elevation), stored.id}))
            return db.lastError();
        stored.elevation = derived.elevation;
    }
    if (length.differ(derived.delta, stored.delta)) {
        if (!db.exec(QStringLiteral("UPDATE DBHDM_POINT SET DELTA = ? WHERE DBHDM_POINT_ID = ?"),
                     {nullable(derived.delta), stored.id}))
            return db.lastError();
        stored.delta = derived.delta;
    }
    return {};
}

// A point gone since the window read it: the database said nothing, and the window words it.
const DbError kNoSuchPoint{DbErrorKind::Other, QString()};

} // namespace

DbResult<QList<LineTypeRow>> LinesAndPoints::lineTypes()
{
    return rowsOf(selectRows(m_db, QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE")), lineTypeOf);
}

DbResult<qint64> LinesAndPoints::addLineType(const QString &name)
{
    return insertRow(m_db, QStringLiteral("INSERT INTO DBLINE_TYPE (LINE_NAME) VALUES (?)"), {name},
                     QStringLiteral("LINE_TYPE_ID"));
}

DbResult<QList<LineRow>> LinesAndPoints::linesOf(qint64 stationId)
{
    return rowsOf(selectRows(m_db, kLineColumns + QStringLiteral("WHERE STATION_ID = ?"), {stationId}),
                  lineOf<QSqlRecord>);
}

DbResult<qint64> LinesAndPoints::addLine(qint64 stationId, qint64 lineTypeId, const QString &name,
                                         const QDateTime &date)
{
    return insertRow(m_db,
                     QStringLiteral("INSERT INTO DBHDM_LINE (STATION_ID, LINE_TYPE_ID, LINE_NAME, LINE_DATE) "
                                    "VALUES (?, ?, ?, ?)"),
                     {stationId, lineTypeId, name, date}, QStringLiteral("LINE_ID"));
}

// The id in point is not used: the database gives the key, which is the answer. Empty numbers are
// passed through nullable, apart from a real 0.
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
    // A row with no DISTANCE and an ELEVATION of 12.5 becomes the point (0, 12.5) and adds 1 here.
    // The point stays in the list, so the count is the caller's only sign that a 0 was not
    // measured.
    int incomplete = 0;
    for (const QSqlRecord &row : *rows) {
        const ReadPoint read = readPoint(row.value(0), row.value(1));
        points.push_back(read.point);
        incomplete += read.incomplete ? 1 : 0;
    }
    // The count is optional and is written only on success; after a failed read the caller's
    // variable keeps its old value.
    if (incompletePoints)
        *incompletePoints = incomplete;
    return points;
}

// Dates come from native rows here and so are in UTC, unlike those of linesOf; bring both to one
// time zone before comparing their days.
DbResult<QList<LineRow>> LinesAndPoints::linesOfStations(const StationRange &range)
{
    return selectConverted(m_db,
                           QStringLiteral("SELECT l.LINE_ID, l.STATION_ID, l.LINE_TYPE_ID, l.LINE_NAME, l.LINE_DATE "
                                          "FROM DBHDM_LINE l JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                               + kStationsInRange + QStringLiteral(" ORDER BY l.LINE_ID"),
                           stationsInRangeValues(range), lineOf<NativeRow>);
}

// The points of the lines at the stations of a range that also meet `condition` (on "p" and "l", ending in
// AND), in whatever order the engine finds them. Each row goes to take as it is read: LINE_ID, POINT_TYPE_ID,
// DISTANCE, ELEVATION, ORDER_ID, DBHDM_POINT_ID. A 100 km road has over a million
// points, which are never held as rows, and ordering them in the statement would sort them all on disk while
// they come out of the line index mostly in order already: the callers put them in order (`inPointOrder`).
DbError LinesAndPoints::eachPointOfStations(const StationRange &range, const QString &condition,
                                            const QVariantList &conditionValues, const NativeRowVisitor &take)
{
    // The condition stands before the range in the text, so its values are bound first. An empty
    // condition leaves the range directly after WHERE, which is why a condition must bring its own
    // AND.
    return readSelect(m_db,
                      QStringLiteral("SELECT p.LINE_ID, p.POINT_TYPE_ID, p.DISTANCE, p.ELEVATION, p.ORDER_ID, "
                                     "p.DBHDM_POINT_ID FROM DBHDM_POINT p "
                                     "JOIN DBHDM_LINE l ON l.LINE_ID = p.LINE_ID "
                                     "JOIN DBSTATION s ON s.STATION_ID = l.STATION_ID WHERE ")
                          + condition + kStationsInRange,
                      conditionValues + stationsInRangeValues(range), take);
}

DbResult<QList<TypedPointRow>> LinesAndPoints::typedPointsOfStations(const StationRange &range)
{
    // Filled in step, one place for each point; inPointOrder relies on equal lengths and matching
    // positions.
    QList<TypedPointRow> points;
    std::vector<StoredOrder> places;
    // The bounds in the statement keep other type numbers from reaching the cast to PointType.
    // Empty distances and elevations stay empty in these rows, where linePointsOfStations reads
    // them as 0.
    const DbError failure = eachPointOfStations(
        range, QStringLiteral("p.POINT_TYPE_ID >= 1 AND p.POINT_TYPE_ID <= 5 AND "), {}, [&](const NativeRow &row) {
            points.append({row.value(0).toLongLong(), static_cast<PointType>(row.value(1).toInt()),
                           optionalNumber(row.value(2)), optionalNumber(row.value(3))});
            places.push_back(storedOrderOf(row));
        });
    if (failure.isError())
        return failure;
    return inPointOrder(std::move(points), places);
}

// An empty list of types means lines of any type. A line without points gets no entry in the
// answer, so callers must expect a missing key.
DbResult<QHash<qint64, LinePoints>> LinesAndPoints::linePointsOfStations(const StationRange &range,
                                                                         const QList<qint64> &lineTypeIds)
{
    QString ofTheTypes;
    QVariantList typeValues;
    if (!lineTypeIds.isEmpty()) {
        // One mark for each type: three types give "l.LINE_TYPE_ID IN (?,?,?) AND ", with
        // typeValues in the same order.
        QStringList marks;
        for (const qint64 type : lineTypeIds) {
            marks << QStringLiteral("?");
            typeValues << type;
        }
        ofTheTypes = QStringLiteral("l.LINE_TYPE_ID IN (%1) AND ").arg(marks.join(QLatin1Char(',')));
    }
    QHash<qint64, LinePoints> lines;
    QHash<qint64, std::vector<StoredOrder>> places;
    LinePoints *line = nullptr; // the line at hand: the rows mostly come line by line
    std::vector<StoredOrder> *linePlaces = nullptr;
    qint64 lineId = 0;
    const DbError failure = eachPointOfStations(range, ofTheTypes, typeValues, [&](const NativeRow &row) {
        // Looked up only when the line changes, which spares two hash searches for most rows when
        // they come line by line. An insertion may move the entries of a QHash, so both pointers
        // are fetched anew whenever one can happen. The null test covers the first row, whatever
        // its id. A line that turns up again later continues its old entry.
        if (const qint64 id = row.value(0).toLongLong(); !line || id != lineId) {
            lineId = id;
            line = &lines[id];
            linePlaces = &places[id];
        }
        const ReadPoint read = readPoint(row.value(2), row.value(3));
        line->points.push_back(read.point);
        line->incompletePoints += read.incomplete ? 1 : 0;
        linePlaces->push_back(storedOrderOf(row));
    });
    if (failure.isError())
        return failure;
    // Both hashes got their keys together in the visitor, so the search in places finds an entry
    // for each line.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        it->points = inPointOrder(std::move(it->points), *places.constFind(it.key()));
    return lines;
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
    // Lines of one date follow their keys, which keeps the grid's order the same from one load to
    // the next.
    return {kLineColumns + QStringLiteral("WHERE STATION_ID = ? ORDER BY LINE_DATE, LINE_ID"),
            {stationId},
            QStringLiteral("DBHDM_LINE"),
            QStringLiteral("LINE_ID")};
}

DbError LinesAndPoints::deleteLineWithAll(qint64 lineId)
{
    // What belongs to the line goes first and the line itself last, in one transaction; the first
    // failure ends the sequence and is answered.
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
        // The points are found through the station's lines, so those rows must still be there:
        // deleting the lines first would leave this statement nothing to match.
        if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID IN "
                                      "(SELECT LINE_ID FROM DBHDM_LINE WHERE STATION_ID = ?)"),
                       {stationId}))
            return m_db.lastError();
        if (const DbError error = AreasAndClasses(m_db).deleteAreasOfStation(stationId); error.isError())
            return error;
        return execute(m_db, QStringLiteral("DELETE FROM DBHDM_LINE WHERE STATION_ID = ?"), {stationId});
    });
}

// Gives each named station a line of the type: an existing one gets the new date, a missing one is
// added. The work is one transaction, and its commit is reached only when no item stopped the run.
// The result counts redated lines as existing and new ones as added.
RunResult LinesAndPoints::addLineTypeAtEveryStation(qint64 projectId, const LineTypeRow &type, const QDateTime &date,
                                                    LongRun &run)
{
    using Step = RunResult::Step;
    // The stations and their lines are read inside the transaction that writes, under the guard over the
    // project's names: what the run writes on stays as it read it.
    Transaction work(m_db);
    if (!work.isActive())
        return RunResult::stopped(Step::Start, run.stopBetweenItems(m_db.lastError()));
    StationsAndBreaks project(m_db);
    if (const DbError guarded = project.guardStationNames(projectId); guarded.isError())
        return RunResult::stopped(Step::Start, run.stopBetweenItems(guarded));
    const DbResult<QList<StationRow>> stations = project.stationsOf(projectId);
    // A line is the station's line of the type by its key: its name may be that of the type before a rename.
    const DbResult<DbRows> typed =
        selectRows(m_db,
                   QStringLiteral("SELECT DBHDM_LINE.STATION_ID, DBHDM_LINE.LINE_ID FROM DBHDM_LINE JOIN DBSTATION "
                                  "ON DBSTATION.STATION_ID = DBHDM_LINE.STATION_ID "
                                  "WHERE DBSTATION.PROJECT_ID = ? AND DBHDM_LINE.LINE_TYPE_ID = ?"),
                   {projectId, type.id});
    if (!stations || !typed)
        return RunResult::stopped(Step::Start, run.stopBetweenItems(!stations ? stations.error() : typed.error()));
    // Maps a station to its line of the type. Should a station have several, the one read last
    // takes the entry and is the one redated.
    QHash<qint64, qint64> lineOfStation;
    for (const QSqlRecord &row : *typed)
        lineOfStation.insert(row.value(0).toLongLong(), row.value(1).toLongLong());

    RunResult result;
    int done = 0;
    for (const StationRow &station : *stations) {
        // Counted before the skip, so unnamed stations take part in the progress: after the third
        // of eight it is 300 / 8 = 37.
        ++done;
        // A station without a name gets no line and appears in neither count.
        if (station.name.isEmpty())
            continue;
        const auto line = lineOfStation.constFind(station.id);
        const bool redate = line != lineOfStation.constEnd();
        const bool written = run.itemOrStop(station.name, [&] {
            // A line deleted since the read (the line window's delete takes no guard) is not found here.
            if (redate)
                return writeReadRow(
                    m_db, QStringLiteral("UPDATE DBHDM_LINE SET LINE_DATE = ? WHERE LINE_ID = ? RETURNING LINE_ID"),
                    {date, line.value()}, QStringLiteral("断面线[%1]").arg(type.name));
            return addLine(station.id, type.id, type.name, date).error();
        });
        if (!written)
            return RunResult::stopped(Step::Item, run.stopReason());
        // The conditional picks the counter itself and the increment then applies to it. It runs
        // only after the item was written.
        ++(redate ? result.existing : result.added);
        run.setProgress(done * 100 / int(stations->size()));
    }
    // Until this succeeds none of the lines is stored for good, so the counts are answered only
    // after it.
    if (!work.commit())
        return RunResult::stopped(Step::Commit, run.stopBetweenItems(m_db.lastError()));
    return result;
}

// Answers an empty optional when no type has the name, which is different from a failed read.
DbResult<std::optional<LineTypeRow>> LinesAndPoints::lineTypeNamed(const QString &name)
{
    return firstOf(
        rowsOf(selectRows(m_db, QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE WHERE LINE_NAME = ?"),
                          {name}),
               lineTypeOf));
}

DbResult<QList<LineTypeRow>> LinesAndPoints::lineTypesAt(qint64 stationId)
{
    return rowsOf(selectRows(m_db,
                             QStringLiteral("SELECT LINE_TYPE_ID, LINE_NAME FROM DBLINE_TYPE WHERE LINE_TYPE_ID IN "
                                            "(SELECT LINE_TYPE_ID FROM DBHDM_LINE WHERE STATION_ID = ?) "
                                            "ORDER BY LINE_TYPE_ID"),
                             {stationId}),
                  lineTypeOf);
}

DbResult<std::optional<LineRow>> LinesAndPoints::line(qint64 lineId)
{
    return firstOf(
        rowsOf(selectRows(m_db, kLineColumns + QStringLiteral("WHERE LINE_ID = ?"), {lineId}), lineOf<QSqlRecord>));
}

DbResult<std::optional<LineRow>> LinesAndPoints::lineOfType(qint64 stationId, qint64 lineTypeId)
{
    return firstOf(rowsOf(selectRows(m_db, kLineColumns + QStringLiteral("WHERE STATION_ID = ? AND LINE_TYPE_ID = ?"),
                                     {stationId, lineTypeId}),
                          lineOf<QSqlRecord>));
}

DbResult<std::optional<LineRow>> LinesAndPoints::lineNamed(qint64 stationId, const QString &name)
{
    // Names may repeat at a station; ordering by key makes the first match the line with the
    // lowest LINE_ID.
    return firstOf(rowsOf(
        selectRows(m_db, kLineColumns + QStringLiteral("WHERE STATION_ID = ? AND LINE_NAME = ? ORDER BY LINE_ID"),
                   {stationId, name}),
        lineOf<QSqlRecord>));
}

// Compared by day in the program rather than in the statement: the two engines keep dates in different forms.
DbResult<std::optional<LineRow>> LinesAndPoints::lineDatedBefore(qint64 stationId, const QDate &day,
                                                                 qint64 excludedTypeId)
{
    DbResult<QList<LineRow>> lines =
        rowsOf(selectRows(m_db, kLineColumns + QStringLiteral("WHERE STATION_ID = ? ORDER BY LINE_ID"), {stationId}),
               lineOf<QSqlRecord>);
    if (!lines)
        return lines.error();
    std::optional<LineRow> latest;
    for (const LineRow &line : *lines) {
        const QDate lineDay = line.date.date();
        // Both comparisons are strict: a line of the day itself does not count, and of several
        // lines on the latest day the lowest LINE_ID stays. For day 10 and lines of days 3, 7, 7
        // and 10 the first of the two 7s is answered.
        if (line.lineTypeId != excludedTypeId && lineDay < day && (!latest || lineDay > latest->date.date()))
            latest = line;
    }
    return latest;
}

DbResult<HdmPointRows> LinesAndPoints::typedPoints(qint64 lineId)
{
    const DbResult<DbRows> rows =
        selectRows(m_db,
                   QStringLiteral("SELECT ORDER_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA "
                                  "FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID"),
                   {lineId});
    if (!rows)
        return rows.error();
    HdmPointRows points;
    points.reserve(rows->size());
    // Unlike pointsOfLine, this reads an empty distance, elevation or delta as 0, and it takes
    // points of any type number.
    for (const QSqlRecord &row : *rows)
        points.push_back({row.value(0).toInt(), static_cast<PointType>(row.value(1).toInt()), row.value(2).toDouble(),
                          row.value(3).toDouble(), row.value(4).toDouble()});
    return points;
}

// Opens no transaction: a caller that needs the delete and the inserts to stand or fall together
// holds one around the call. The first failure ends the loop and is answered.
DbError LinesAndPoints::replacePoints(qint64 lineId, const HdmPointRows &points)
{
    DbError error = execute(m_db, QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID = ?"), {lineId});
    for (const HdmPointRow &point : points) {
        if (error.isError())
            break;
        // The leading 0 fills the id, which addPoint does not use. The points keep the numbers
        // they bring; nothing is renumbered here.
        const DbResult<qint64> added = addPoint({0, point.orderId, lineId, static_cast<int>(point.pointType),
                                                 point.distance, point.elevation, point.delta});
        if (!added)
            error = added.error();
    }
    return error;
}

GridSource LinesAndPoints::pointGrid(qint64 lineId)
{
    return {QStringLiteral("SELECT DBHDM_POINT_ID, ORDER_ID, LINE_ID, POINT_TYPE_ID, DISTANCE, ELEVATION, DELTA "
                           "FROM DBHDM_POINT WHERE LINE_ID = ? ORDER BY ORDER_ID"),
            {lineId},
            QStringLiteral("DBHDM_POINT"),
            QStringLiteral("DBHDM_POINT_ID")};
}

DbResult<qint64> LinesAndPoints::addLineWithCentre(qint64 stationId, qint64 lineTypeId, const QString &name,
                                                   const QDateTime &date)
{
    // Declared outside the transaction so that the key outlives it; it is answered only when both
    // the line and its point went in.
    qint64 line = 0;
    const DbError error = inTransaction(m_db, [&] {
        const DbResult<qint64> added = addLine(stationId, lineTypeId, name, date);
        if (!added)
            return added.error();
        line = *added;
        // The line starts with one centre point: number 0, distance 0, elevation 1 and no delta.
        return addPoint({0, 0, line, static_cast<int>(PointType::Centre), 0.0, 1.0, std::nullopt}).error();
    });
    if (error.isError())
        return error;
    return line;
}

DbError LinesAndPoints::removePointClosingGap(qint64 pointId)
{
    return inTransaction(m_db, [&] {
        // Read before the delete, since the line and number of the removed point are needed
        // afterwards to close the gap.
        const DbResult<std::optional<PointPlace>> place = placeOf(m_db, pointId);
        if (!place || !*place)
            return !place ? place.error() : kNoSuchPoint;
        if (!m_db.exec(QStringLiteral("DELETE FROM DBHDM_POINT WHERE DBHDM_POINT_ID = ?"), {pointId}))
            return m_db.lastError();
        // Removing number 1 from 0, 1, 2, 3 turns 2 and 3 into 1 and 2. Another point that shared
        // the removed number keeps it.
        return execute(
            m_db, QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ORDER_ID - 1 WHERE LINE_ID = ? AND ORDER_ID > ?"),
            {(*place)->lineId, (*place)->orderId});
    });
}

DbResult<qint64> LinesAndPoints::insertPointBefore(qint64 before, const PointRow &point)
{
    qint64 key = 0;
    const DbError error = inTransaction(m_db, [&] {
        const DbResult<std::optional<PointPlace>> place = placeOf(m_db, before);
        if (!place || !*place)
            return !place ? place.error() : kNoSuchPoint;
        // The comparison includes the point itself, which has to move too: inserting before 1 in
        // 0, 1, 2 makes 1 and 2 into 2 and 3 and frees 1 for the new point.
        if (!m_db.exec(
                QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ORDER_ID + 1 WHERE LINE_ID = ? AND ORDER_ID >= ?"),
                {(*place)->lineId, (*place)->orderId}))
            return m_db.lastError();
        // The line and number the caller put in the point are replaced by those of the place just
        // freed; its other values are stored as given.
        PointRow inserted = point;
        inserted.lineId = (*place)->lineId;
        inserted.orderId = static_cast<int>((*place)->orderId);
        const DbResult<qint64> added = addPoint(inserted);
        // The 0 does not reach the caller as a key: when adding failed, the error below is
        // answered instead.
        key = added.valueOr(0);
        return added.error();
    });
    if (error.isError())
        return error;
    return key;
}

DbError LinesAndPoints::exchangeOrder(qint64 pointId, qint64 otherPointId)
{
    return inTransaction(m_db, [&] {
        DbResult<std::optional<PointPlace>> place = placeOf(m_db, pointId);
        DbResult<std::optional<PointPlace>> other = placeOf(m_db, otherPointId);
        if (!place || !other)
            return !place ? place.error() : other.error();
        if (!*place || !*other)
            return kNoSuchPoint;
        // Two equal numbers exchanged would change nothing: the line is numbered afresh first.
        if ((*place)->orderId == (*other)->orderId) {
            // Two points both numbered 3 in 0, 1, 2, 3, 3 become 3 and 4, which can then be
            // exchanged. The places are read again because renumbering has made the ones in hand
            // out of date.
            if (const DbError renumbered = renumberPoints((*place)->lineId); renumbered.isError())
                return renumbered;
            place = placeOf(m_db, pointId);
            other = placeOf(m_db, otherPointId);
            if (!place || !other)
                return !place ? place.error() : other.error();
        }
        const QString setOrder = QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ? WHERE DBHDM_POINT_ID = ?");
        // Both old numbers are already in hand, so no spare value is needed. Between the two
        // statements the points share one number, which the table has to allow.
        if (!m_db.exec(setOrder, {(*other)->orderId, pointId}))
            return m_db.lastError();
        return execute(m_db, setOrder, {(*place)->orderId, otherPointId});
    });
}

DbError LinesAndPoints::renumberPoints(qint64 lineId)
{
    return inTransaction(m_db, [&] {
        const DbResult<DbRows> rows = selectRows(m_db,
                                                 QStringLiteral("SELECT DBHDM_POINT_ID, ORDER_ID FROM DBHDM_POINT "
                                                                "WHERE LINE_ID = ? ORDER BY ORDER_ID, DBHDM_POINT_ID"),
                                                 {lineId});
        if (!rows)
            return rows.error();
        // Numbers run from 0 in the current order, and only rows that differ are written: 0, 2, 2,
        // 5 becomes 0, 1, 2, 3 with two updates, as the first and third already fit. exchangeOrder
        // calls this inside its own transaction.
        qint64 number = 0;
        for (const QSqlRecord &row : *rows) {
            if (row.value(1).toLongLong() != number
                && !m_db.exec(QStringLiteral("UPDATE DBHDM_POINT SET ORDER_ID = ? WHERE DBHDM_POINT_ID = ?"),
                              {number, row.value(0)}))
                return m_db.lastError();
            ++number;
        }
        return DbError();
    });
}

// Leaves the line itself in place, so it can take new points under the same key.
DbError LinesAndPoints::removePointsOf(qint64 lineId)
{
    return execute(m_db, QStringLiteral("DELETE FROM DBHDM_POINT WHERE LINE_ID = ?"), {lineId});
}

DbResult<QList<PointRow>> LinesAndPoints::derivePointHeights(qint64 lineId, const PointDerivation &derive)
{
    QList<PointRow> stored;
    const DbError error = inTransaction(m_db, [&] {
        DbResult<QList<PointRow>> read = pointsOfLine(m_db, lineId);
        if (!read)
            return read.error();
        stored = *read;
        // The derivation works on a copy, and the rows as read stay beside it to show what
        // changed. Only type, elevation and delta are written back; a distance it alters is not.
        QList<PointRow> derived = stored;
        derive(derived);
        // Rows are matched by position, so the derivation must keep their order and number; the
        // double bound only keeps the index inside both lists.
        for (qsizetype i = 0; i < derived.size() && i < stored.size(); ++i) {
            if (const DbError written = writeDerived(m_db, stored[i], derived[i]); written.isError())
                return written;
        }
        return DbError();
    });
    if (error.isError())
        return error;
    // These are the rows as read plus what was written, not the derived copy, so the caller sees
    // what the table received.
    return stored;
}

} // namespace terravol
