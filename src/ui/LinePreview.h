#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "core/FillCutArea.h"

namespace terravol {

class Database;
class DatabaseFailures;

// A window's own line lookup: the LINE_ID of the station's line of the named type, 0 when the station has no
// such line, -1 when the station or the line type is not found; none when a read failed, which it has told.
using LineIdLookup = std::function<std::optional<qint64>(const QString &stationName, const QString &lineTypeName)>;

// The points of a station's line of the named type, read as both point windows read them for a preview:
// the ground line stands in when the station or the type is not found, and a line without points gives
// none, with the message "桩号…中的 … 线无数据！" naming the asked-for type. A failed read is told through the
// preview's failures and gives no line at all, as a failed lookup of the line does: there is nothing to
// preview.
std::optional<HdmxPoints> proGetHdmx(Database &db, const QString &strStaName, const QString &strLineCode,
                                     const LineIdLookup &intLineID, DatabaseFailures &failures);

// The preview of both point windows: erases the drawing, then draws the edited line red and continuous
// over the station's ground line (green, dashed at line-type scale 0.2), each with its centre marker and
// elevation, the centre line between the two centre elevations and "桩号:" with the station name, and
// shows the whole drawing. A line of fewer than two points is left out without a message. The drawing is
// placed so that every point stands at x = offset, y = elevation. The hourglass shows while it draws;
// drawing steps that fail are passed over, as the preview has nothing to report.
void previewSectionLine(const QString &stationName, const HdmxPoints &editedLine, const HdmxPoints &groundLine);

// The datum of the preview: the elevation of the edited line's last point at offset exactly 0 with an
// elevation other than 0, its final point not examined; 0 when there is none.
double previewDatum(const HdmxPoints &editedLine);

} // namespace terravol
