#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/FillCutArea.h"
#include "core/HdmPoint.h"
#include "data/DbResult.h"
#include "data/StationRange.h"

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

// A point of a line that has a role on it (the centre or an edge), as the quantity tables read it.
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

    // What the quantity tables read.
    // The lines of the stations of a range, by key.
    DbResult<QList<LineRow>> linesOfStations(const StationRange &range);
    // The points of those lines that have a role (types 1 to 5), by line and in ORDER_ID order.
    DbResult<QList<TypedPointRow>> typedPointsOfStations(const StationRange &range);

private:
    Database &m_db;
};

} // namespace terravol
