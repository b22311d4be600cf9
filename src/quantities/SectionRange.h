#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <unordered_map>
#include <vector>

#include "data/LinesAndPoints.h"
#include "data/StationsAndBreaks.h"

namespace terravol {

// The stations of a drawing run's range with all their lines and points, read at once, and the drawing
// window's lookups on them. A run of thousands of stations asks these lookups four or more times per
// station; each answers from memory.
class SectionRange
{
public:
    // The project's stations of the range, by chainage.
    static DbResult<SectionRange> read(Database &db, const StationRange &range);

    const QList<StationRow> &stations() const { return m_stations; }

    // The LINE_ID of the station's line of the line type named lineName; -1 when no line type has that name
    // or the station has no line of it.
    qint64 intLineID(const StationRow &station, const QString &lineName) const;

    // The station's lines for a period of days: the latest one dated up to the start (the previous line) and
    // the latest one dated after the start up to the end (the current line); either is null when there is
    // none. A line dated on the start day is a previous line, one dated on the end day a line of the period.
    struct LineTime
    {
        const LineRow *previous = nullptr;
        const LineRow *current = nullptr;
    };
    LineTime proGetLineTime(const StationRow &station, QDate datOld, QDate datNew) const;

    // The line whose points stand for lineId: that line, or the station's ground line when lineId is -1;
    // null when neither exists.
    const LineRow *proGetHdmx(const StationRow &station, qint64 lineId) const;
    // The points of a line; none for a line without points or null.
    const LinePoints &pointsOf(const LineRow *line) const;
    const LinePoints &pointsOf(qint64 lineId) const;

private:
    const std::vector<LineRow> &linesOf(const StationRow &station) const;

    QList<StationRow> m_stations;
    // The first type of each name, as a lookup by name finds it.
    QHash<QString, qint64> m_lineTypes;
    // Each station's lines by date, then key.
    std::unordered_map<qint64, std::vector<LineRow>> m_lines;
    QHash<qint64, LinePoints> m_points;
};

} // namespace terravol
