#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/FillCutArea.h"
#include "data/DbResult.h"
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
};

struct LineTypeRunResult
{
    int added = 0;
    int redated = 0;
    DbError failure;
    QString failedName; // the station whose line failed; empty when reading failed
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

    // The line types tab and the line window.
    // Every column of every line type, and of the lines of one station by date.
    static GridSource lineTypeGrid();
    static GridSource lineGrid(qint64 stationId);
    // The first line type of that name.
    DbResult<std::optional<LineTypeRow>> lineTypeNamed(const QString &name);
    // Lines go with their points and with every area in which they are the current or the previous line,
    // with its sub-areas, in one transaction: on failure nothing is deleted.
    DbError deleteLineWithAll(qint64 lineId);
    DbError deleteLinesOfStation(qint64 stationId);
    // Gives every named station of the project, by chainage, a line of the type dated `date`: a new line where
    // the station has none of that type, else the station's line of that type re-dated (its name stays).
    // One transaction: on failure nothing is written.
    LineTypeRunResult addLineTypeAtEveryStation(qint64 projectId, const LineTypeRow &type, const QDateTime &date,
                                                RunProgress &progress);

private:
    Database &m_db;
};

} // namespace terravol
