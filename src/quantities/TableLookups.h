#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/QuantityTable.h"
#include "quantities/SectionRange.h"

namespace terravol {

// What the quantity tables look up at the stations of their range, on the range read once for the whole run:
// the lines of each station, their centre points and edges, the area records of line pairs and their
// sub-areas. The lookups answer as the table window's lookups answer, and add the messages those show to
// `notes`, so that a table shows them when its walk reaches the station.
class TableLookups
{
public:
    // What a table reads of its range.
    static RangeParts parts() { return {RangeParts::Points::Roles, {}, true}; }

    explicit TableLookups(const SectionRange &range) : m_range(range) {}

    // The stations of the range, by chainage.
    const QList<StationRow> &stations() const { return m_range.stations(); }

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

    const SectionRange &m_range;
};

} // namespace terravol
