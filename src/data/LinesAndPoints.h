#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/FillCutArea.h"
#include "data/DbResult.h"
#include "data/GridSource.h"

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

    // Point entry: lookups by name and key, the point grid of a line, and the changes of several points, each
    // in one transaction that leaves the line as it was when a statement fails.
    DbResult<std::optional<qint64>> lineTypeIdNamed(const QString &name);
    DbResult<std::optional<LineRow>> lineOfType(qint64 stationId, qint64 lineTypeId);
    // The names of the line types a station has a line of, by line type key.
    DbResult<QStringList> lineTypeNamesOf(qint64 stationId);
    // A line with its centre point (ORDER_ID 0, offset 0, elevation 1, no height difference); answers its key.
    DbResult<qint64> addLineWithCentre(qint64 stationId, qint64 lineTypeId, const QString &name,
                                       const QDateTime &date);
    // Every column of a line's points, in ORDER_ID order (equal numbers by key).
    static GridSource pointGrid(qint64 lineId);
    // Deletes the point; the points after it on its line move down by one.
    DbError removePointClosingGap(qint64 pointId);
    // Stores the point before the stored point `before` of the same line, taking its ORDER_ID: that point and
    // the points after it move up by one. Answers the new point's key.
    DbResult<qint64> insertPointBefore(qint64 before, const PointRow &point);
    DbError exchangeOrder(qint64 pointId, qint64 otherPointId);
    // Numbers a line's points 0, 1, 2 ... in their order.
    DbError renumberPoints(qint64 lineId);
    DbError removePointsOf(qint64 lineId);
    // Writes the type and heights of each point of `changed` that differ from its row in `stored` (the same
    // points, by key) as the database would keep them.
    DbError storePointHeights(const QList<PointRow> &stored, const QList<PointRow> &changed);

private:
    Database &m_db;
};

} // namespace terravol
