#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/QuantityTable.h"
#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"

namespace terravol {

// What the quantity tables look up at the stations of their range, read once for the whole range: the lines
// of each station, their centre points and edges, the area records of line pairs and their sub-areas. The
// lookups answer from memory as the table window's lookups answer, and add the messages those show to `notes`,
// so that a table shows them when its walk reaches the station.
class TableLookups
{
public:
    static DbResult<TableLookups> read(Database &db, const StationRange &range);

    // The stations of the range, by chainage.
    const QList<StationRow> &stations() const { return m_stations; }

    // The station's line of that line type; -1 after a note when the type or the line is missing.
    qint64 intLineID(const StationRow &station, const QString &lineType, QStringList &notes) const;
    // The elevation of the centre point (at offset 0) of the station's line of that type; 0 when there is none.
    double Elevation(const StationRow &station, const QString &lineType, QStringList &notes) const;
    // The class's sub-area between the station's lines of two types: none after a note when the class or
    // the pair's area record is missing, 0 after a note when the record lacks the class.
    std::optional<double> SubArea(const StationRow &station, const QString &currentType, const QString &previousType,
                                  const QString &areaType, QStringList &notes) const;
    // The class's sub-areas summed over the stages of the period from `start` to `end`, with the centre
    // elevations of the newest line and of the line the period starts from.
    PeriodArea AreaTime(const StationRow &station, const QString &areaType, const QDate &start, const QDate &end,
                        QStringList &notes) const;
    // The centre and edges of the station's line of that LINE_NAME; zeros when it has none.
    TrapezoidPoints trapezoidPoints(const StationRow &station, const QString &lineName) const;

private:
    std::optional<qint64> areaTypeId(const QString &areaType, QStringList &notes) const;
    std::optional<double> pairSubArea(const StationRow &station, qint64 current, qint64 previous,
                                      const QString &pairNames, const QString &areaType, qint64 areaTypeId,
                                      QStringList &notes) const;
    std::optional<double> centreElevation(qint64 lineId, bool atOffsetZero) const;

    QList<StationRow> m_stations;
    QHash<QString, qint64> m_lineTypes;                             // by name: the first of each name
    QHash<QString, qint64> m_areaTypes;                             // likewise
    QHash<qint64, QList<LineRow>> m_lines;                          // by station
    QHash<qint64, QList<TypedPointRow>> m_points;                   // by line, in ORDER_ID order
    QHash<QPair<qint64, qint64>, qint64> m_areas;                   // (current line, previous line) -> area record
    QHash<QPair<qint64, qint64>, std::optional<double>> m_subAreas; // (area record, class) -> SUBAREA
};

} // namespace terravol
