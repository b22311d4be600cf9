#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SheetLayout.h"

namespace terravol {

// The sheet frame: the outer border and the inner border inset by the margins (0.15 mm), both white.
DrawingPlan planTkDwg(const SheetGeometry &sheet, PlanePoint corner);

// The point table of a one-section sheet: 6 rows when the boxes compare the ground line ("地面线", previous)
// with the design line ("设计线", current), otherwise 10, in two groups of offsets and elevations.
enum class TableMode { GroundAgainstDesign, FourLines };
TableMode tableMode(const LineBoxes &boxes);

// The station's line ids of each role; -1 for a line the station does not have.
struct TableLineIds {
    std::int64_t design = -1;
    std::int64_t ground = -1;
    std::int64_t current = -1;
    std::int64_t previous = -1;
};

// The lines whose points the table lists: the design and ground lines, and with FourLines the current and
// previous lines too. A point goes to the band of the first of these roles whose id is its line's.
std::vector<std::int64_t> tableLineIds(const TableLineIds &ids, TableMode mode);

// One stored point of those lines.
struct TablePoint {
    double offset = 0;
    double elevation = 0;
    std::int64_t lineId = 0;
};

// The table's points from its lines, each given by its id and points (an id given twice counts once):
// ordered by offset, points of one offset line by line, each line in its own order, so that a vertical step
// of a line stays together.
std::vector<TablePoint> orderedTablePoints(std::vector<std::pair<std::int64_t, const HdmxPoints *>> lines);

struct SheetTableContent {
    std::string station;
    std::string projectName;
    // The print date as the footer shows it, and the maker's name.
    std::string printDate;
    std::string maker;
    // The scale box's text as typed.
    std::string scaleText;
    LineBoxes boxes;
    // The header's areas; left out when none.
    std::optional<FillCutAreas> areas;
    TableLineIds lineIds;
    // The points of the tableLineIds lines, ordered by offset (points of one offset in the order stored).
    std::vector<TablePoint> points;
};

// The header band under the inner top border (areas, title centred on the sheet, legend), the footer over
// the inner bottom border (print date, maker), and the point table between them: a column per distinct
// offset, the first NC in the upper group, the next NC in the lower one; further offsets start the lower
// group again from its first column. A point at the offset and line of the point before it is printed
// half a row higher in the same cell.
DrawingPlan planHdmTab(const SheetGeometry &sheet, PlanePoint corner, const SheetTableContent &content);

} // namespace terravol
