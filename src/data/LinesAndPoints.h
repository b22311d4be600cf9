#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <unordered_map>

#include "core/FillCutArea.h"
#include "data/DbResult.h"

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

// The points of one line as the drawings take them, with the number of points whose DISTANCE or ELEVATION is
// empty (read as 0 in `points`).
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

    // The lines of a project's stations whose chainage lies from `from` to `to` (both included), by station,
    // then by LINE_DATE and key; and the points of all of them, by line, in one read. A drawing run reads its
    // whole range so instead of line by line.
    DbResult<QList<LineRow>> linesOfStationRange(qint64 projectId, double from, double to);
    DbResult<std::unordered_map<qint64, LinePoints>> pointsOfStationRange(qint64 projectId, double from, double to);

private:
    Database &m_db;
};

} // namespace terravol
