#pragma once

#include <QString>
#include <optional>

#include "data/StationRange.h"

namespace terravol {

class Database;
class WindowMessages;

// The stations a run covers, from the chainage of its two end names as the project's breaks place them; none,
// after a message over the run's window naming the first end that cannot be placed, and then the run is to do nothing.
std::optional<StationRange> placeRangeEnds(Database &db, qint64 projectId, const QString &startName,
                                           const QString &endName, const WindowMessages &messages);

} // namespace terravol
