/*
 * Turns rows of station data into a plan of cell writes, page starts and column widths, without
 * touching a sheet itself. Each table first passes a row limit check, then hands a shared page
 * walk two callbacks, one for station rows and one for the rows between them; the volumes the
 * second answers add up to the page total. A missing area leaves its cells out and counts 0, while
 * a non-finite number among a station's cells ends the planning with an exception. Separate
 * helpers reduce a line to its trapezoid offsets and add up areas over a period.
 */
#include "core/QuantityTable.h"

#include <cmath>
#include <stdexcept>

#include "core/NumberText.h"

namespace terravol {

namespace {

// Columns A to K.
enum Column { A = 1, B, C, D, E, F, G, H, I, J, K };

// Rows within a page.
constexpr int RangeRow = 3;
// Like the rows around it, counted from 1 within a page; the page walk adds the rows of the pages
// above.
constexpr int TypeRow = 4;
constexpr int FirstStationRow = 6;
constexpr int TotalRow = 66;
constexpr int SignatureRow = 68;

void write(std::vector<CellWrite> &cells, int row, int column, CellValue value)
{
    cells.push_back({row, column, std::move(value)});
}

// An unknown value adds no write at all, so it is never shown as 0.
void writeIfKnown(std::vector<CellWrite> &cells, int row, int column, const std::optional<double> &value)
{
    if (value)
        write(cells, row, column, *value);
}

// A station's cells, written by `writeCells`. A stored value that is no finite number (written by another
// program) has no place in a table: the run is told the station that holds it.
template<class WriteCells>
void writeStationCells(std::vector<CellWrite> &cells, const std::string &station, WriteCells writeCells)
{
    // An index rather than an iterator, since the vector may reallocate as cells are added; the
    // check below then covers this station's cells only.
    const std::size_t first = cells.size();
    bool finite = true;
    try {
        writeCells();
    } catch (const std::invalid_argument &) {
        // signedText throws for a non-finite number before any cell exists, so that case is caught
        // here; numbers written as they are get checked in the loop below.
        finite = false;
    }
    for (std::size_t i = first; finite && i < cells.size(); ++i) {
        const double *number = std::get_if<double>(&cells[i].value);
        finite = !number || std::isfinite(*number);
    }
    if (!finite)
        throw std::invalid_argument("桩号 " + station + " 的断面数据含有无穷大或无定义的数值，无法写出");
}

// Where the per-table columns of the page frame stand.
struct Frame {
    // Takes the page's volume total; checkerColumn is used in the signature row only.
    int totalColumn;
    int checkerColumn;
};

// Pages of 30 station rows (6, 8, ..., 64) with the segment rows between them, each page opened by the last
// station of the page before. `writeStation(cells, row, station)` fills a station row; `writeSegment(cells,
// row, before, after)` fills the row between two stations of a page and answers the volume it counts into
// the page total. Both are called only with stations whose area is known or left out as the user chose.
template<typename Row, typename WriteStation, typename WriteSegment>
void walkPages(SheetPlan &plan, const std::vector<Row> &rows, const TableTexts &texts,
               const StopAtMissingArea &stopAtMissing, const StationReached &reached, Frame frame,
               WriteStation writeStation, WriteSegment writeSegment)
{
    const std::string range = texts.startName + " ~ " + texts.endName;
    // The callers give startPlan this same count, so the row limit check covers exactly the pages
    // walked here.
    const std::size_t count = walkedStations(rows, texts.endName);
    std::size_t next = 0;
    for (int top = 0; next < count; top += TablePageRows) {
        // Row 1 is already in the plan from startPlan; adding it here too would list the first
        // page twice.
        if (top > 0)
            plan.pageRows.push_back(top + 1);
        write(plan.cells, top + RangeRow, B, range);
        double total = 0;
        for (int i = 0; i < TablePageStations && next < count; ++i, ++next) {
            const Row &station = rows[next];
            if (reached)
                reached(next);
            // Answering false goes on with the area left blank. Answering true returns the plan as
            // filled so far, without this page's total and signature rows.
            if (!station.area && stopAtMissing(station.name)) {
                plan.status = SheetStatus::Stopped;
                return;
            }
            const int row = top + FirstStationRow + 2 * i;
            writeStationCells(plan.cells, station.name, [&] {
                // A segment belongs to its later station, so a non-finite volume is reported under
                // that station's name. The first station of a page has no segment above it, which
                // keeps the volume leading to a repeated station from counting on two pages.
                writeStation(plan.cells, row, station);
                if (i > 0)
                    total += writeSegment(plan.cells, row - 1, rows[next - 1], station);
            });
        }
        write(plan.cells, top + TotalRow, frame.totalColumn, total);
        write(plan.cells, top + SignatureRow, B, texts.maker);
        write(plan.cells, top + SignatureRow, frame.checkerColumn, texts.checker);
        // With 31 stations the first page takes indexes 0 to 29 and leaves next at 30; stepping
        // back to 29 lets the second page hold 29 and 30 with the segment between them. With
        // exactly 30 no second page is opened. The repeated station goes through the callbacks
        // again.
        if (next < count)
            --next; // the page's last station opens the next page
    }
}

// When the stations do not fit, the plan comes back with no page rows, so callers must check its
// status before adding to it.
SheetPlan startPlan(const char *modelSheet, const std::string &areaType, std::size_t stations)
{
    SheetPlan plan;
    plan.modelSheet = modelSheet;
    plan.name = areaType;
    if (!tableFitsSheet(stations)) {
        plan.status = SheetStatus::BeyondRowLimit;
        return plan;
    }
    // The first page is pasted even when no station lies within the range.
    plan.pageRows.push_back(1);
    return plan;
}

} // namespace

std::size_t tablePages(std::size_t stations)
{
    constexpr std::size_t fresh = TablePageStations - 1; // stations a later page adds to the one it repeats
    if (stations <= TablePageStations)
        return 1;
    // Rounds up: the first page holds 30 stations and each later one adds 29, so 59 stations give
    // 1 + 57 / 29 = 2 pages and 60 give 1 + 58 / 29 = 3.
    return 1 + (stations - TablePageStations + fresh - 1) / fresh;
}

bool tableFitsSheet(std::size_t stations)
{
    // The integer division counts whole pages only; a page cut off by the end of the sheet does
    // not fit.
    return tablePages(stations) <= std::size_t(SheetRowLimit / TablePageRows);
}

TrapezoidPoints trapezoidPointsOf(const HdmPointRows &line)
{
    TrapezoidPoints points;
    // The first point of a type wins where a line holds several.
    const auto first = [&line](PointType type) -> const HdmPointRow * {
        for (const HdmPointRow &point : line) {
            if (point.pointType == type)
                return &point;
        }
        return nullptr;
    };
    // A type the line lacks reads as offset 0, the same as a point on the centre line.
    const auto offset = [&first](PointType type) {
        const HdmPointRow *point = first(type);
        return point ? point->distance : 0.0;
    };
    points.innerLeft = offset(PointType::LeftInner);
    points.innerRight = offset(PointType::RightInner);
    points.outerLeft = offset(PointType::LeftOuter);
    points.outerRight = offset(PointType::RightOuter);
    if (const HdmPointRow *centre = first(PointType::Centre))
        points.centre = centre->elevation;
    return points;
}

SheetPlan planStandardSheet(const std::string &areaType, const std::vector<StandardTableRow> &rows,
                            const TableTexts &texts, const StopAtMissingArea &stopAtMissing,
                            const StationReached &reached)
{
    SheetPlan plan = startPlan(StandardPageModel, areaType, walkedStations(rows, texts.endName));
    if (plan.status == SheetStatus::BeyondRowLimit)
        return plan;
    write(plan.modelCells, TypeRow, D, areaType);
    write(plan.modelCells, TypeRow, E, areaType);
    plan.widths = {{"A:A", 18}, {"B:C", 12}, {"D:E", 16}};
    walkPages(
        plan, rows, texts, stopAtMissing, reached, Frame{E, D},
        [](std::vector<CellWrite> &cells, int row, const StandardTableRow &station) {
            write(cells, row, A, station.name);
            writeIfKnown(cells, row, B, station.previousElevation);
            writeIfKnown(cells, row, C, station.currentElevation);
            writeIfKnown(cells, row, D, station.area);
        },
        [](std::vector<CellWrite> &cells, int row, const StandardTableRow &before, const StandardTableRow &after) {
            // One unknown end is enough to leave the volume blank, so a station without an area
            // empties the segments on both sides of it.
            if (!before.area || !after.area)
                return 0.0;
            // Mean end area times distance: areas 10 and 14 at stations 100 and 120 give 12 * 20 =
            // 240. The absolute value comes after averaging, so areas of opposite sign offset each
            // other first, and descending stations still give a positive volume.
            const double volume = std::fabs((*after.area + *before.area) / 2 * (after.station - before.station));
            write(cells, row, E, volume);
            return volume;
        });
    return plan;
}

SheetPlan planNorvelSheet(const std::string &areaType, const std::vector<NorvelTableRow> &rows,
                          const TableTexts &texts, const StopAtMissingArea &stopAtMissing,
                          const StationReached &reached)
{
    SheetPlan plan = startPlan(NorvelPageModel, areaType, walkedStations(rows, texts.endName));
    if (plan.status == SheetStatus::BeyondRowLimit)
        return plan;
    plan.widths = {{"A:A", 13}, {"B:B", 7.5}, {"C:G", 6}, {"H:I", 11}, {"J:J", 5}, {"K:K", 11}};
    // No page offset is added, so this write falls in the first page only.
    write(plan.cells, TypeRow, K, areaType);
    walkPages(
        plan, rows, texts, stopAtMissing, reached, Frame{K, E},
        [](std::vector<CellWrite> &cells, int row, const NorvelTableRow &station) {
            const TrapezoidPoints &now = station.newLine;
            const double roadbed = std::fabs(station.designLine.innerLeft) + std::fabs(station.designLine.innerRight);
            // Negative where the new line's centre lies below the old one's.
            const double height = now.centre - station.oldLine.centre;
            const double top = std::fabs(now.innerLeft) + std::fabs(now.innerRight);
            const double bottom = std::fabs(now.outerLeft) + std::fabs(now.outerRight);
            write(cells, row, A, station.name);
            write(cells, row, B, signedText(roadbed));
            // Guards the division. With the left inner point at offset 5, the outer at 8 and a
            // height of 2, the slope is (8 - 5) / 2 = 1.5; a slope of 0 is left blank.
            if (height != 0) {
                const double slope = (std::fabs(now.outerLeft) - std::fabs(now.innerLeft)) / height;
                if (slope != 0)
                    write(cells, row, C, slope);
            }
            writeIfKnown(cells, row, D, station.newElevation);
            if (top != 0)
                write(cells, row, E, signedText(top));
            writeIfKnown(cells, row, F, station.oldElevation);
            if (bottom != 0)
                write(cells, row, G, signedText(bottom));
            writeIfKnown(cells, row, H, station.area);
        },
        [](std::vector<CellWrite> &cells, int row, const NorvelTableRow &before, const NorvelTableRow &after) {
            const double length = after.station - before.station;
            if (!before.area || !after.area) {
                // The distance needs no area, so it is shown even where the average and the volume
                // stay blank.
                write(cells, row, J, std::fabs(length));
                return 0.0;
            }
            const double average = (*after.area + *before.area) / 2;
            const double volume = std::fabs(average * length);
            write(cells, row, I, std::fabs(average));
            write(cells, row, J, std::fabs(length));
            write(cells, row, K, volume);
            return volume;
        });
    return plan;
}

// Expects the lines sorted newest first, and asks pairArea for each neighbouring pair with the
// newer line's id first.
PeriodArea sumPeriodArea(const std::vector<PeriodLine> &newestFirst, std::chrono::sys_seconds start,
                         const PairArea &pairArea)
{
    PeriodArea result;
    if (newestFirst.empty()) {
        result.area = 0;
        return result;
    }
    result.currentElevation = newestFirst.front().centreElevation;
    double sum = 0;
    bool complete = true;
    for (std::size_t i = 0; i < newestFirst.size(); ++i) {
        const PeriodLine &line = newestFirst[i];
        if (i > 0) {
            const std::optional<double> pair = pairArea(newestFirst[i - 1].id, line.id);
            // An unknown pair does not end the walk, because the previous elevation must still
            // come from the line the period starts from.
            if (pair)
                sum += *pair;
            else
                complete = false;
            result.previousElevation = line.centreElevation;
        }
        // Tested after the pair is added, so the line that ends the walk serves as the base of the
        // last pair. With lines of days 30, 20, 10 and 5 and a start on day 12, the pairs 30-20
        // and 20-10 count and day 5 is not reached. If the newest line already ends the walk, the
        // area is 0 and no previous elevation is set.
        if (line.name == GroundLineName || line.date <= start)
            break;
    }
    // A partial sum would pass for the full area, so one unknown pair leaves the area empty.
    if (complete)
        result.area = sum;
    return result;
}

} // namespace terravol
