#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/HdmPoint.h"
#include "core/LineTypeNames.h"

namespace terravol {

// The quantity tables, page by page, as a list of writes that the workbook layer carries out. A table sheet
// is a copy of a 68-row page model, pasted once per page, with 30 stations a page; the last station of a page
// opens the next one again, so every segment volume stands on exactly one page.

inline constexpr int TablePageRows = 68;
inline constexpr int TablePageStations = 30;
// The template's sheets that hold the page models of the two tables.
inline constexpr char StandardPageModel[] = "sheet1";
inline constexpr char NorvelPageModel[] = "sheet3";
// The most rows a spreadsheet sheet holds.
inline constexpr int SheetRowLimit = 1048576;

using CellValue = std::variant<double, std::string>;

// Rows and columns count from 1, as in a spreadsheet program.
struct CellWrite {
    int row = 0;
    int column = 0;
    CellValue value;
    bool operator==(const CellWrite &) const = default;
};

struct ColumnWidth {
    std::string columns; // "A:A", "C:G"
    double width = 0;    // in the spreadsheet's width units
    bool operator==(const ColumnWidth &) const = default;
};

enum class SheetStatus {
    Written,
    Stopped,        // the user chose to end the table at a station whose area is not computed
    BeyondRowLimit, // the pages would run past the last row of a sheet: nothing is to be written
};

// One area type's sheet. Apply in this order: the model cells to the page model sheet; a new sheet named
// `name` in front of the page model; the widths; the page model's rows 1 to 68 pasted at each of `pageRows`;
// then `cells` in order.
struct SheetPlan {
    std::string modelSheet; // the template's sheet that holds the page model
    std::string name;       // the area type; the workbook layer makes it a valid sheet name
    SheetStatus status = SheetStatus::Written;
    std::vector<CellWrite> modelCells;
    std::vector<ColumnWidth> widths;
    std::vector<int> pageRows;
    std::vector<CellWrite> cells;
};

// The texts of the table window that every page carries.
struct TableTexts {
    std::string startName; // the range's end station names, as chosen
    std::string endName;   // the table ends at the first station of this name
    std::string maker;
    std::string checker;
};

// Asked with the station's name when its area is not computed: true ends this area type's table there, and
// false leaves the station's area and the volumes beside it empty.
using StopAtMissingArea = std::function<bool(const std::string &stationName)>;

// Told the index of each station of `rows` the walk reaches, before its area is questioned; a page's last
// station is reached again as the next page's first.
using StationReached = std::function<void(std::size_t index)>;

// A station of the range, in chainage order, with what the standard table prints of it for one area type.
struct StandardTableRow {
    std::string name;
    double station = 0;                      // the stored chainage: volume lengths are measured on it
    std::optional<double> area;              // empty when the area is not computed
    std::optional<double> previousElevation; // centre elevations; empty when not found
    std::optional<double> currentElevation;
};

// The typed points of a trapezoid-mode line; a point the line lacks counts as 0.
struct TrapezoidPoints {
    double innerLeft = 0;  // offset of the left inner edge (the top of the layer)
    double innerRight = 0; // offset of the right inner edge
    double outerLeft = 0;  // offset of the left outer edge (the top of the layer below)
    double outerRight = 0; // offset of the right outer edge
    double centre = 0;     // elevation of the centre point
};

// The first point of each type in the order given.
TrapezoidPoints trapezoidPointsOf(const HdmPointRows &line);

struct NorvelTableRow {
    std::string name;
    double station = 0;
    std::optional<double> area;
    std::optional<double> newElevation; // centre elevations as the area lookups give them; empty when not found
    std::optional<double> oldElevation;
    TrapezoidPoints newLine;    // the current stage's line
    TrapezoidPoints oldLine;    // the previous stage's line
    TrapezoidPoints designLine; // its inner edges give the roadbed width
};

// The sheet of one area type in the standard table (page model "sheet1"). `rows` are the stations whose
// stored chainage lies within the range, in chainage order.
SheetPlan planStandardSheet(const std::string &areaType, const std::vector<StandardTableRow> &rows,
                            const TableTexts &texts, const StopAtMissingArea &stopAtMissing,
                            const StationReached &reached = {});

// The same for the Norvel table (page model "sheet3"), whose rows also describe the new layer as a trapezoid.
SheetPlan planNorvelSheet(const std::string &areaType, const std::vector<NorvelTableRow> &rows,
                          const TableTexts &texts, const StopAtMissingArea &stopAtMissing,
                          const StationReached &reached = {});

// How many of the stations a table walks: up to and including the first that bears the end name. A table
// whose walk does not fit in a sheet is refused before any station is looked at.
template<typename Row>
std::size_t walkedStations(const std::vector<Row> &rows, const std::string &endName)
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].name == endName)
            return i + 1;
    }
    return rows.size();
}

// How many pages a table of that many stations takes, and whether they fit in one sheet.
std::size_t tablePages(std::size_t stations);
bool tableFitsSheet(std::size_t stations);

// A line of one station dated on or before the end of a period.
struct PeriodLine {
    std::int64_t id = 0;
    std::string name; // the line's own name, which is its line type's
    std::chrono::sys_seconds date;
    std::optional<double> centreElevation;
};

// The area of a class between a current and a previous line; empty when the pair has no area record.
using PairArea = std::function<std::optional<double>(std::int64_t currentLine, std::int64_t previousLine)>;

struct PeriodArea {
    std::optional<double> area; // empty when a pair of the period has no area record
    std::optional<double> currentElevation;
    std::optional<double> previousElevation;
};

// The area of a class built up over a period at one station: the stages from the newest line (`newestFirst`
// holds the station's lines dated on or before the period's end, newest first) back to the first that is the
// ground line or dated on or before `start`, each pair's area added.
PeriodArea sumPeriodArea(const std::vector<PeriodLine> &newestFirst, std::chrono::sys_seconds start,
                         const PairArea &pairArea);

} // namespace terravol
