#pragma once

#include <QString>
#include <QVariantList>

namespace terravol {

// The stations of a project whose stored chainage lies from `from` to `to`, both included: what a quantity
// table, a run of section drawings or an area calculation covers, read once for the whole run.
struct StationRange
{
    qint64 projectId = 0;
    double from = 0;
    double to = 0;
};

// The condition on DBSTATION (as "s") that keeps the stations of a range, and its values in order.
inline const QString kStationsInRange = QStringLiteral("s.PROJECT_ID = ? AND s.STATION >= ? AND s.STATION <= ?");
QVariantList stationsInRangeValues(const StationRange &range);

} // namespace terravol
