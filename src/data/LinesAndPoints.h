#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "core/FillCutArea.h"
#include "data/DbResult.h"
#include "data/StationsAndBreaks.h"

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
};

// Which station and which type a line of a range read belongs to.
struct StationLineRow
{
    qint64 lineId = 0;
    qint64 stationId = 0;
    qint64 lineTypeId = 0;
};

// The points of one line in order, and how many of them lack their DISTANCE or their ELEVATION (those read as
// 0 in points).
struct LinePoints
{
    HdmxPoints points;
    int incompletePoints = 0;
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

    // The lines of two types (which may be the same) at the stations of a range, and their points by line, each
    // in one read. A line without points has no entry.
    DbResult<QList<StationLineRow>> linesWithin(const StationRange &range, qint64 firstTypeId, qint64 secondTypeId);
    DbResult<QHash<qint64, LinePoints>> pointsWithin(const StationRange &range, qint64 firstTypeId,
                                                     qint64 secondTypeId);

private:
    Database &m_db;
};

} // namespace terravol
