#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "core/FillCutArea.h"
#include "core/HdmPoint.h"
#include "data/DbResult.h"
#include "data/StationRange.h"
#include "data/GridSource.h"
#include "data/LongRun.h"

namespace terravol {

struct LineTypeRow
{
    qint64 id = 0;
    QString name;
};

struct LineRow
{
    qint64 id = 0;
    qint64 stationId = 0;
    qint64 lineTypeId = 0;
    QString name; // the name of the line's type; NULL reads as the empty text
    QDateTime date;
};

struct PointRow
{
    qint64 id = 0;
    int orderId = 0;
    qint64 lineId = 0;
    int pointTypeId = 0;
    std::optional<double> distance;
    std::optional<double> elevation;
    std::optional<double> delta;
    bool operator==(const PointRow &) const = default;
};

// The points of one line in order, as a section is drawn and an area computed from them, with the number of
// points whose DISTANCE or ELEVATION is empty (read as 0 in `points`).
struct LinePoints
{
    HdmxPoints points;
    int incompletePoints = 0;
};

// A point of a line with its role there (the centre, an edge, or none), as the range reads give it.
struct TypedPointRow
{
    qint64 lineId = 0;
    PointType type = PointType::Ordinary;
    std::optional<double> distance;
    std::optional<double> elevation;
};

// The line types of the whole database (DBLINE_TYPE), the lines of each station (DBHDM_LINE) and their
// points (DBHDM_POINT). A line's points are always taken in ORDER_ID order.
class LinesAndPoints
{
public:
    explicit LinesAndPoints(Database &db) : m_db(db) {}

    DbResult<QList<LineTypeRow>> lineTypes();
    DbResult<qint64> addLineType(const QString &name);

    DbResult<QList<LineRow>> linesOf(qint64 stationId);
    DbResult<qint64> addLine(qint64 stationId, qint64 lineTypeId, const QString &name, const QDateTime &date);

    DbResult<qint64> addPoint(const PointRow &point);
    // The points of a line as the geometry and drawing take them: x the offset, y the elevation. A point
    // whose DISTANCE or ELEVATION is empty reads as 0 there and is counted in incompletePoints: the point
    // windows show it so, a computation refuses the line. A line without points gives an empty list.
    DbResult<HdmxPoints> hdmxPoints(qint64 lineId, int *incompletePoints = nullptr);

    // What the quantity tables and the section drawings read.
    // The lines of the stations of a range, by key, their dates as stored, in UTC.
    DbResult<QList<LineRow>> linesOfStations(const StationRange &range);
    // The points of those lines that have a role (types 1 to 5), which is what the quantity tables look at, by
    // line and in ORDER_ID order (points of one ORDER_ID as stored).
    DbResult<QList<TypedPointRow>> typedPointsOfStations(const StationRange &range);
    // Every point of those lines, which is what a section is drawn and an area computed from, or of those of
    // the given types only, by line and in ORDER_ID order. A line without points has no entry.
    DbResult<QHash<qint64, LinePoints>> linePointsOfStations(const StationRange &range,
                                                             const QList<qint64> &lineTypeIds = {});
    // The line types tab and the line window.
    // Every column of every line type, and of the lines of one station by date.
    static GridSource lineTypeGrid();
    static GridSource lineGrid(qint64 stationId);
    // Lines go with their points and with every area in which they are the current or the previous line,
    // with its sub-areas, in one transaction: on failure nothing is deleted.
    DbError deleteLineWithAll(qint64 lineId);
    DbError deleteLinesOfStation(qint64 stationId);
    // Gives every named station of the project, by chainage, a line of the type dated `date`: a new line where
    // the station has none of that type (counted in added), else the station's line of that type re-dated, its
    // name kept (counted in existing). One transaction, which reads the stations and lines under the guard over
    // the project's names (StationsAndBreaks::guardStationNames): on failure nothing is written, and `run` is
    // stopped; a line that another user deleted since the read fails as ChangedMeanwhile.
    RunResult addLineTypeAtEveryStation(qint64 projectId, const LineTypeRow &type, const QDateTime &date,
                                        LongRun &run);

    // What the trapezoid-mode window reads and writes of a station's lines.
    DbResult<std::optional<LineTypeRow>> lineTypeNamed(const QString &name);
    // The types of the station's lines, by LINE_TYPE_ID.
    DbResult<QList<LineTypeRow>> lineTypesAt(qint64 stationId);
    DbResult<std::optional<LineRow>> line(qint64 lineId);
    DbResult<std::optional<LineRow>> lineOfType(qint64 stationId, qint64 lineTypeId);
    // The first line named so at the station: the line's own LINE_NAME, not its type's.
    DbResult<std::optional<LineRow>> lineNamed(qint64 stationId, const QString &name);
    // The station's line dated last on a day before `day`, leaving out the lines of type excludedTypeId; of
    // several on that day, the one stored first.
    DbResult<std::optional<LineRow>> lineDatedBefore(qint64 stationId, const QDate &day, qint64 excludedTypeId);
    // A line's points with their types, in ORDER_ID order; an empty DISTANCE or ELEVATION reads as 0.
    DbResult<HdmPointRows> typedPoints(qint64 lineId);
    // Deletes every point of the line and stores these in their place. Run it inside a Transaction: a
    // failure part way through leaves the line half written otherwise.
    DbError replacePoints(qint64 lineId, const HdmPointRows &points);
    // Every column of a line's points, by ORDER_ID.
    static GridSource pointGrid(qint64 lineId);

    // The point window's changes, each in one transaction that leaves the line as it was when a statement fails.
    // A line with its centre point (ORDER_ID 0, offset 0, elevation 1, no height difference); answers its key.
    DbResult<qint64> addLineWithCentre(qint64 stationId, qint64 lineTypeId, const QString &name,
                                       const QDateTime &date);
    // Deletes the point; the points after it on its line move down by one.
    DbError removePointClosingGap(qint64 pointId);
    // Stores the point before the stored point `before`, on its line and with its ORDER_ID: that point and the
    // points after it move up by one. Answers the new point's key.
    DbResult<qint64> insertPointBefore(qint64 before, const PointRow &point);
    DbError exchangeOrder(qint64 pointId, qint64 otherPointId);
    // Numbers a line's points 0, 1, 2 ... in their order.
    DbError renumberPoints(qint64 lineId);
    DbError removePointsOf(qint64 lineId);
    // Derives a line's heights from its points as stored at this moment, in one transaction: `derive` gets
    // them in order and may change their types, elevations and height differences. Of each point only what
    // it changed beyond what the columns keep (three decimals) is written, so a value it left alone is never
    // written back over one that another program stored since the window read it. Answers the points as
    // stored afterwards.
    using PointDerivation = std::function<void(QList<PointRow> &points)>;
    DbResult<QList<PointRow>> derivePointHeights(qint64 lineId, const PointDerivation &derive);

private:
    DbError eachPointOfStations(const StationRange &range, const QString &condition,
                                const QVariantList &conditionValues, const NativeRowVisitor &take);

    Database &m_db;
};

} // namespace terravol
