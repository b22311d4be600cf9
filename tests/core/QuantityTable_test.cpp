/*
 * Checks quantity sheets as plain data: station rows go into planStandardSheet or planNorvelSheet,
 * and the returned cells, widths and page rows are compared. A page is 68 rows high, with stations
 * on rows 6, 8 and so on to 64, the volume of a segment on the row between its two stations, the
 * total on row 66 and signatures on row 68. A following page repeats the station that closed the
 * page before. A callback is asked about stations without an area and can stop the plan. The last
 * test gives sumPeriodArea lines from newest to oldest and a lookup for the area between
 * neighbours.
 */
#include <algorithm>
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "core/QuantityTable.h"
#include "core/StationName.h"

namespace terravol {
namespace {

using Cells = std::map<std::pair<int, int>, CellValue>;
enum Column { A = 1, B, C, D, E, F, G, H, I, J, K };

// The cells a plan leaves behind; a cell written twice fails.
Cells cellsOf(const std::vector<CellWrite> &writes)
{
    Cells cells;
    for (const CellWrite &w : writes)
        EXPECT_TRUE(cells.emplace(std::pair(w.row, w.column), w.value).second) << w.row << ", " << w.column;
    return cells;
}

// Takes whole rows, both ends included. The keys sort by row and then column, so {first, 0} lies
// before column A of the first row and {last, K} closes the last one; a cell right of K in the
// last row would be left out.
Cells rowsBetween(const Cells &cells, int first, int last)
{
    return Cells(cells.lower_bound({first, 0}), cells.upper_bound({last, K}));
}

std::string nameAt(double metres)
{
    return MeterToStaName("K", metres);
}

// Every 20 m; station i has the area i + 1 and the elevations 100 + i (previous) and 200 + i (current).
std::vector<StandardTableRow> standardRows(int count)
{
    std::vector<StandardTableRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({nameAt(20.0 * i), 20.0 * i, i + 1.0, 100.0 + i, 200.0 + i});
    return rows;
}

// The rows must not be empty, since front() and back() are read. The last row's name as end name
// lets the plan run through all the rows, as long as no earlier row bears it.
template<typename Row>
TableTexts textsFor(const std::vector<Row> &rows)
{
    return {rows.front().name, rows.back().name, "张工", "李工"};
}

// For plans in which no area is missing: a question fails the test, and the answer true stops the
// plan there.
const StopAtMissingArea neverAsked = [](const std::string &name) -> bool {
    ADD_FAILURE() << "asked about " << name;
    return true;
};

TEST(StandardTable, FillsTheFirstAndALaterPage)
{
    const auto rows = standardRows(31);
    const TableTexts texts = textsFor(rows);
    const SheetPlan plan = planStandardSheet("土方", rows, texts, neverAsked);
    EXPECT_EQ(plan.status, SheetStatus::Written);
    EXPECT_EQ(plan.modelSheet, "sheet1");
    EXPECT_EQ(plan.name, "土方");
    EXPECT_EQ(cellsOf(plan.modelCells), (Cells{{{4, D}, "土方"}, {{4, E}, "土方"}}));
    EXPECT_EQ(plan.widths, (std::vector<ColumnWidth>{{"A:A", 18}, {"B:C", 12}, {"D:E", 16}}));
    EXPECT_EQ(plan.pageRows, (std::vector<int>{1, 69}));

    const std::string range = "K0000+000.00 ~ K0000+600.00";
    Cells firstPage{{{3, B}, range}, {{68, B}, "张工"}, {{68, D}, "李工"}};
    double total = 0;
    for (int i = 0; i < 30; ++i) {
        const int row = 6 + 2 * i;
        firstPage[{row, A}] = rows[i].name;
        firstPage[{row, B}] = 100.0 + i;
        firstPage[{row, C}] = 200.0 + i;
        firstPage[{row, D}] = i + 1.0;
        // Average end area times the 20 m between stations: (i + i + 1) / 2 * 20, so 30 for i = 1
        // and 590 for i = 29. The first station of a page has no segment above it.
        if (i > 0) {
            firstPage[{row - 1, E}] = (2 * i + 1) * 10.0;
            total += (2 * i + 1) * 10.0;
        }
    }
    firstPage[{66, E}] = total;
    const Cells cells = cellsOf(plan.cells);
    EXPECT_EQ(rowsBetween(cells, 1, 68), firstPage);
    EXPECT_EQ(total, 8990);

    // The second page opens with the first page's last station again; the segment after it is its own.
    const Cells secondPage{
        {{71, B}, range},  {{74, A}, rows[29].name}, {{74, B}, 129.0},   {{74, C}, 229.0}, {{74, D}, 30.0},
        {{75, E}, 610.0},  {{76, A}, rows[30].name}, {{76, B}, 130.0},   {{76, C}, 230.0}, {{76, D}, 31.0},
        {{134, E}, 610.0}, {{136, B}, "张工"},       {{136, D}, "李工"},
    };
    EXPECT_EQ(rowsBetween(cells, 69, SheetRowLimit), secondPage);
}

TEST(StandardTable, EndsAtTheEndStationOrTheLastStation)
{
    // Page p, counted from 0, opens with station 29 * p. Of 60 stations the last has index 59, one
    // place after station 58 that opens page 2, so it lands on row 2 * 68 + 6 + 2 = 144.
    const struct {
        const char *name;
        int stations;
        int endIndex; // -1: the range's last station
        std::vector<int> pageRows;
        int lastStationRow; // 0: none
    } cases[] = {
        {"one full page", 30, -1, {1}, 64},
        {"a page and one station", 31, -1, {1, 69}, 76},
        {"second page full", 59, -1, {1, 69}, 132},
        {"third page opens", 60, -1, {1, 69, 137}, 144},
        {"end name met first, stations after it left out", 12, 5, {1}, 16},
        {"end station before the start: the frame only", 0, -1, {1}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto rows = standardRows(c.stations);
        // With endIndex -1 the end name matches no station, so the rows run to their last; the
        // conditional also keeps rows from being indexed when there are none.
        const TableTexts texts{"K0000+000.00", c.endIndex < 0 ? "K9999+000.00" : rows[c.endIndex].name, "m", "c"};
        const SheetPlan plan = planStandardSheet("土方", rows, texts, neverAsked);
        EXPECT_EQ(plan.pageRows, c.pageRows);
        int lastStationRow = 0;
        for (const CellWrite &w : plan.cells) {
            if (w.column == A)
                lastStationRow = w.row;
        }
        EXPECT_EQ(lastStationRow, c.lastStationRow);
        // Every page that holds stations closes with its total and signatures.
        const Cells cells = cellsOf(plan.cells);
        for (int top = 0; c.stations > 0 && top < int(c.pageRows.size()) * 68; top += 68) {
            EXPECT_TRUE(cells.count({top + 66, E}) && cells.count({top + 68, B}) && cells.count({top + 68, D}));
        }
    }
}

TEST(StandardTable, LeavesAnUncomputedAreaOutOfTheVolumesBesideIt)
{
    auto rows = standardRows(31);
    rows[2].area.reset();
    rows[29].area.reset();
    std::vector<std::string> asked;
    const SheetPlan plan = planStandardSheet("土方", rows, textsFor(rows), [&](const std::string &name) {
        asked.push_back(name);
        return false;
    });
    EXPECT_EQ(plan.status, SheetStatus::Written);
    // The last station of the first page is asked about again where it opens the second.
    EXPECT_EQ(asked, (std::vector<std::string>{rows[2].name, rows[29].name, rows[29].name}));
    const Cells cells = cellsOf(plan.cells);
    // Station 2 is on row 10 with its segments on 9 and 11. Station 29 is on row 64 below segment
    // 63, and again on row 74 above segment 75. The area and the volumes go missing, while the
    // name and elevations stay.
    const std::pair<int, int> empty[] = {{9, E}, {10, D}, {11, E}, {63, E}, {64, D}, {74, D}, {75, E}};
    for (const auto &cell : empty)
        EXPECT_FALSE(cells.count(cell)) << cell.first << ", " << cell.second;
    EXPECT_EQ(cells.at({10, A}), CellValue(rows[2].name));
    EXPECT_EQ(cells.at({10, B}), CellValue(102.0));
    EXPECT_EQ(cells.at({74, A}), CellValue(rows[29].name));
    // Volumes 1, 4 to 28 of the closed form: 8990 less segments 2, 3 and 29.
    EXPECT_EQ(cells.at({66, E}), CellValue(8990.0 - 50 - 70 - 590));
    EXPECT_EQ(cells.at({134, E}), CellValue(0.0));
}

TEST(StandardTable, StopsAtAnUncomputedAreaWhenTheUserSaysSo)
{
    auto rows = standardRows(5);
    rows[2].area.reset();
    const SheetPlan plan = planStandardSheet("土方", rows, textsFor(rows), [](const std::string &) { return true; });
    EXPECT_EQ(plan.status, SheetStatus::Stopped);
    const Cells cells = cellsOf(plan.cells);
    // The map's last key is the lowest cell of the sheet, D8, the area of station 1. Neither the
    // segment on row 9 nor the station on row 10 is begun, and the page gets no total or
    // signatures.
    EXPECT_EQ(cells.rbegin()->first, (std::pair<int, int>(8, D))) << "the sheet ends with the row before that station";
    EXPECT_FALSE(cells.count({66, E}) || cells.count({68, B}) || cells.count({68, D}));
}

TEST(StandardTable, MeasuresVolumesOnTheStoredChainage)
{
    // Across a break the names no longer tell the distance; a name without "K" tells none at all.
    const std::vector<StandardTableRow> rows{
        {"K0+980.00", 980, 10.0, 0.0, 0.0},
        {"K1+000.00", 990, 20.0, 0.0, 0.0},
        {"ZD1", 995, 30.0, 0.0, 0.0},
    };
    // The stored distances are 10 m and 5 m: 15 * 10 = 150 and 25 * 5 = 125. The first two names
    // would give 20 m and a volume of 300.
    const Cells cells = cellsOf(planStandardSheet("土方", rows, textsFor(rows), neverAsked).cells);
    EXPECT_EQ(cells.at({7, E}), CellValue(150.0));
    EXPECT_EQ(cells.at({9, E}), CellValue(125.0));
    EXPECT_EQ(cells.at({66, E}), CellValue(275.0));
}

TEST(StandardTable, ShowsOnlyEachStationsOwnElevations)
{
    const std::vector<StandardTableRow> rows{
        {"K0+000.00", 0, 1.0, 100.0, 101.0},
        {"K0+020.00", 20, 1.0, std::nullopt, std::nullopt},
        {"K0+040.00", 40, 1.0, std::nullopt, 103.0},
    };
    const Cells cells = cellsOf(planStandardSheet("土方", rows, textsFor(rows), neverAsked).cells);
    EXPECT_FALSE(cells.count({8, B}) || cells.count({8, C}) || cells.count({10, B}));
    EXPECT_EQ(cells.at({10, C}), CellValue(103.0));
}

TEST(StandardTable, NumbersRowsPastTheSixteenBitRange)
{
    // These stations need 13999 / 29, rounded up to 483 pages. The last page opens on row 32777,
    // past 32767, the largest signed 16-bit number. Its first station is index 482 * 29 = 13978,
    // so the last one, 13999, sits 21 places further on.
    const auto rows = standardRows(14000);
    const SheetPlan plan = planStandardSheet("土方", rows, textsFor(rows), neverAsked);
    EXPECT_EQ(plan.pageRows.size(), 483u);
    EXPECT_EQ(plan.pageRows.back(), 482 * 68 + 1);
    const CellWrite &signature = plan.cells.back();
    EXPECT_EQ(signature.row, 483 * 68);
    const CellWrite lastStation{482 * 68 + 6 + 2 * 21, A, rows.back().name};
    EXPECT_NE(std::find(plan.cells.begin(), plan.cells.end(), lastStation), plan.cells.end());
}

TEST(StandardTable, RefusesATableBeyondTheLastRowOfASheet)
{
    // Pages are (stations - 1) / 29 rounded up, and at least 1: 59 gives 2, 60 gives 3. 447181
    // stations take 15420 pages, ending at row 1048560; one station more opens a page that would
    // end at row 1048628.
    const struct {
        std::size_t stations;
        std::size_t pages;
    } counts[] = {{0, 1}, {30, 1}, {31, 2}, {59, 2}, {60, 3}, {447181, 15420}, {447182, 15421}};
    for (const auto &c : counts)
        EXPECT_EQ(tablePages(c.stations), c.pages) << c.stations;
    EXPECT_TRUE(tableFitsSheet(447181));
    EXPECT_FALSE(tableFitsSheet(447182));

    std::vector<StandardTableRow> rows(447182);
    rows[39].name = "K0+780.00";
    // No row bears this end name, so all 447182 count. Passing neverAsked also shows that the
    // refusal comes without a question about an area.
    const SheetPlan refused = planStandardSheet("土方", rows, {"", "K9+000.00", "", ""}, neverAsked);
    EXPECT_EQ(refused.status, SheetStatus::BeyondRowLimit);
    EXPECT_TRUE(refused.modelCells.empty() && refused.pageRows.empty() && refused.cells.empty());
    // Only the stations up to the end name count.
    const SheetPlan cut =
        planStandardSheet("土方", rows, {"", "K0+780.00", "", ""}, [](const std::string &) { return false; });
    EXPECT_EQ(cut.status, SheetStatus::Written);
    EXPECT_EQ(cut.pageRows, (std::vector<int>{1, 69}));
}

// The first and the second construction line of a trapezoid-mode station over the ground line.
const TrapezoidPoints design{-6, 6, 0, 0, 0};
const TrapezoidPoints ground{0, 0, 0, 0, 100};
// The fields are the inner left, inner right, outer left and outer right offsets, then the centre
// elevation. The stages stack: the outer edges of the second are the inner edges of the first,
// with the centre 1.5 m higher.
const TrapezoidPoints firstStage{-8.25, 8.25, -10.5, 10.5, 101.5};
const TrapezoidPoints secondStage{-6, 6, -8.25, 8.25, 103};

TEST(NorvelTable, FillsStationAndSegmentRows)
{
    const std::vector<NorvelTableRow> rows{
        {"K0+000.00", 0, 10.0, 101.5, 100.0, firstStage, ground, design},
        {"K0+020.00", 20, 14.0, 103.0, 101.5, secondStage, firstStage, design},
    };
    const SheetPlan plan = planNorvelSheet("石方", rows, textsFor(rows), neverAsked);
    EXPECT_EQ(plan.modelSheet, "sheet3");
    EXPECT_TRUE(plan.modelCells.empty());
    EXPECT_EQ(plan.widths,
              (std::vector<ColumnWidth>{{"A:A", 13}, {"B:B", 7.5}, {"C:G", 6}, {"H:I", 11}, {"J:J", 5}, {"K:K", 11}}));
    EXPECT_EQ(plan.pageRows, std::vector<int>{1});
    // Column B is the design width, 6 + 6; E and G are the inner and outer widths of the new line,
    // 16.5 and 21, as text with a leading blank. C is the slope, (innerLeft - outerLeft) / rise:
    // (-8.25 + 10.5) / (101.5 - 100) = 1.5. The segment row holds the mean area 12, the distance
    // 20 and their product 240.
    const Cells expected{
        {{3, B}, "K0+000.00 ~ K0+020.00"},
        {{4, K}, "石方"},
        {{6, A}, "K0+000.00"},
        {{6, B}, " 12"},
        {{6, C}, 1.5},
        {{6, D}, 101.5},
        {{6, E}, " 16.5"},
        {{6, F}, 100.0},
        {{6, G}, " 21"},
        {{6, H}, 10.0},
        {{7, I}, 12.0},
        {{7, J}, 20.0},
        {{7, K}, 240.0},
        {{8, A}, "K0+020.00"},
        {{8, B}, " 12"},
        {{8, C}, 1.5},
        {{8, D}, 103.0},
        {{8, E}, " 12"},
        {{8, F}, 101.5},
        {{8, G}, " 16.5"},
        {{8, H}, 14.0},
        {{66, K}, 240.0},
        {{68, B}, "张工"},
        {{68, E}, "李工"},
    };
    EXPECT_EQ(cellsOf(plan.cells), expected);
}

TEST(NorvelTable, RepeatsThePagesLastStationOnTheNextPage)
{
    std::vector<NorvelTableRow> rows;
    for (int i = 0; i < 31; ++i)
        rows.push_back({nameAt(20.0 * i), 20.0 * i, i + 1.0, 101.5, 100.0, firstStage, ground, design});
    const SheetPlan plan = planNorvelSheet("石方", rows, textsFor(rows), neverAsked);
    EXPECT_EQ(plan.pageRows, (std::vector<int>{1, 69}));
    const Cells cells = cellsOf(plan.cells);
    EXPECT_EQ(cells.at({66, K}), CellValue(8990.0));
    const Cells secondPage{
        {{71, B}, "K0000+000.00 ~ K0000+600.00"},
        {{74, A}, rows[29].name},
        {{74, B}, " 12"},
        {{74, C}, 1.5},
        {{74, D}, 101.5},
        {{74, E}, " 16.5"},
        {{74, F}, 100.0},
        {{74, G}, " 21"},
        {{74, H}, 30.0},
        {{75, I}, 30.5},
        {{75, J}, 20.0},
        {{75, K}, 610.0},
        {{76, A}, rows[30].name},
        {{76, B}, " 12"},
        {{76, C}, 1.5},
        {{76, D}, 101.5},
        {{76, E}, " 16.5"},
        {{76, F}, 100.0},
        {{76, G}, " 21"},
        {{76, H}, 31.0},
        {{134, K}, 610.0},
        {{136, B}, "张工"},
        {{136, E}, "李工"},
    };
    EXPECT_EQ(rowsBetween(cells, 69, SheetRowLimit), secondPage);
}

TEST(NorvelTable, LeavesUndefinedTrapezoidValuesEmpty)
{
    // An undefined value gets no cell: equal centres leave no rise to divide by, and a line whose
    // edges are all 0 has neither widths nor slope. The design width is written even when it is 0.
    // A centre of 99 over 100 gives 2.25 / -1 = -2.25. The last case gives (-3.1 - 0) / 1 = -3.1,
    // so the slope is taken on the left side.
    const struct {
        const char *name;
        TrapezoidPoints newLine, oldLine, designLine;
        Cells expected; // columns B, C, E, G of the station row
    } cases[] = {
        {"no rise: no slope",
         firstStage,
         {0, 0, 0, 0, 101.5},
         design,
         {{{6, B}, " 12"}, {{6, E}, " 16.5"}, {{6, G}, " 21"}}},
        {"a line entered by hand: no edges", {0, 0, 0, 0, 101.5}, ground, {}, {{{6, B}, " 0"}}},
        {"a lowered layer: negative slope",
         {-8.25, 8.25, -10.5, 10.5, 99},
         ground,
         design,
         {{{6, B}, " 12"}, {{6, C}, -2.25}, {{6, E}, " 16.5"}, {{6, G}, " 21"}}},
        {"widths printed as a program prints them",
         {-3.1, 4.2, 0, 0, 101},
         ground,
         {-3.1, 4.2, 0, 0, 0},
         {{{6, B}, " 7.3"}, {{6, C}, -3.1}, {{6, E}, " 7.3"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<NorvelTableRow> rows{{"K0+000.00", 0, 1.0, 0.0, 0.0, c.newLine, c.oldLine, c.designLine}};
        Cells cells = cellsOf(planNorvelSheet("石方", rows, textsFor(rows), neverAsked).cells);
        std::erase_if(cells, [](const auto &cell) {
            const auto [row, column] = cell.first;
            return row != 6 || (column != B && column != C && column != E && column != G);
        });
        EXPECT_EQ(cells, c.expected);
    }
}

TEST(NorvelTable, ReadsTheFirstPointOfEachTypeAndZeroForAMissingOne)
{
    // The second RightInner point, at 9, loses to the first at 8.25, and without a RightOuter
    // point that offset is 0. The centre gives its elevation, not its offset.
    const HdmPointRows line{
        {1, PointType::LeftOuter, -10.5, 100, 0},   {2, PointType::LeftInner, -8.25, 101.5, 0},
        {3, PointType::Centre, 0, 101.5, 0},        {4, PointType::Ordinary, 3, 101.6, 0},
        {5, PointType::RightInner, 8.25, 101.5, 0}, {6, PointType::RightInner, 9, 101.4, 0},
    };
    const TrapezoidPoints points = trapezoidPointsOf(line);
    EXPECT_EQ(points.innerLeft, -8.25);
    EXPECT_EQ(points.innerRight, 8.25);
    EXPECT_EQ(points.outerLeft, -10.5);
    EXPECT_EQ(points.outerRight, 0);
    EXPECT_EQ(points.centre, 101.5);
    EXPECT_EQ(trapezoidPointsOf({}).centre, 0);
}

TEST(NorvelTable, LeavesAnUncomputedAreaOutOfTheAveragesAndVolumes)
{
    std::vector<NorvelTableRow> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back({nameAt(20.0 * i), 20.0 * i, 10.0, 101.5, 100.0, firstStage, ground, design});
    rows[1].area.reset();
    const Cells cells =
        cellsOf(planNorvelSheet("石方", rows, textsFor(rows), [](const std::string &) { return false; }).cells);
    // Station 1 is on row 8. Its two segments, on rows 7 and 9, lose mean and volume but keep
    // their distance, which needs no area; the total is left with the third segment, 10 * 20 =
    // 200.
    const std::pair<int, int> empty[] = {{7, I}, {7, K}, {8, H}, {9, I}, {9, K}};
    for (const auto &cell : empty)
        EXPECT_FALSE(cells.count(cell)) << cell.first << ", " << cell.second;
    EXPECT_EQ(cells.at({7, J}), CellValue(20.0));
    EXPECT_EQ(cells.at({9, J}), CellValue(20.0));
    EXPECT_EQ(cells.at({66, K}), CellValue(200.0));
}

using namespace std::chrono;

// Midnight UTC on a day of 2024. In this namespace the name hides std::chrono::day, so day(3, 1)
// means this function.
sys_seconds day(int month, int dayOfMonth)
{
    return sys_days{year(2024) / month / dayOfMonth};
}

TEST(PeriodArea, AddsTheStagesOfThePeriod)
{
    const PeriodLine groundLine{1, GroundLineName, day(1, 5), 100};
    const PeriodLine stage1{2, "一期", day(3, 10), 101.5};
    const PeriodLine stage1AtStart{2, "一期", day(3, 1), 101.5};
    const PeriodLine stage2{3, "二期", day(4, 2), 103};
    const std::map<std::pair<std::int64_t, std::int64_t>, std::optional<double>> stored{{{3, 2}, 4.0}, {{2, 1}, 6.0}};
    // The walk goes from each line to the next older one, adding the area of the pair, and ends at
    // a line dated on or before the start, 1 March. Stage 1 of 10 March lies inside, so 4 + 6 = 10
    // down to the ground line; dated 1 March it closes the period itself and 4 remains. The
    // elevations come from the newest line and the one where the walk ended. Fewer than two lines
    // give area 0 and no previous elevation.
    const struct {
        const char *name;
        std::vector<PeriodLine> lines;
        std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
        std::optional<double> area, current, previous;
    } cases[] = {
        {"down to the ground line", {stage2, stage1, groundLine}, {{3, 2}, {2, 1}}, 10.0, 103, 100},
        {"a stage dated on the start date ends the period",
         {stage2, stage1AtStart, groundLine},
         {{3, 2}},
         4.0,
         103,
         101.5},
        {"no ground line: down to the oldest line", {stage2, stage1}, {{3, 2}}, 4.0, 103, 101.5},
        {"the newest line is the ground line", {groundLine}, {}, 0.0, 100, std::nullopt},
        {"no line", {}, {}, 0.0, std::nullopt, std::nullopt},
        {"the period's oldest line without its centre point",
         {stage2, {2, "一期", day(3, 1), std::nullopt}, groundLine},
         {{3, 2}},
         4.0,
         103,
         std::nullopt},
        // A pair that was never computed leaves the whole period's area unknown.
        {"a pair without an area record",
         {stage2, stage1, {9, GroundLineName, day(1, 5), 100}},
         {{3, 2}, {2, 9}},
         std::nullopt,
         103,
         100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::int64_t, std::int64_t>> asked;
        const PeriodArea result = sumPeriodArea(c.lines, day(3, 1), [&](std::int64_t current, std::int64_t previous) {
            asked.emplace_back(current, previous);
            const auto found = stored.find({current, previous});
            return found == stored.end() ? std::nullopt : found->second;
        });
        EXPECT_EQ(asked, c.pairs);
        EXPECT_EQ(result.area, c.area);
        EXPECT_EQ(result.currentElevation, c.current);
        EXPECT_EQ(result.previousElevation, c.previous);
    }
}

} // namespace
} // namespace terravol
