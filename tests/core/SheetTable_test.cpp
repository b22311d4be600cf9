/*
 * Checks the drawing plan of a sheet entity by entity: planTkDwg gives the two borders, planHdmTab
 * the header, then the footer with the table grid, and last the point texts. The tests rely on
 * that order, taking the first 12 entities as the header and counting the points back from the
 * end. orderedTablePoints arranges points by offset, while tableMode and tableLineIds decide from
 * the line boxes which lines the table shows.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "core/PlanExpectations.h"
#include "core/SheetTable.h"

namespace terravol {
namespace {

// A4 at 1:250: inner border x 5 to 69, y 2 to 50; text height 0.75, rows 1.725, caption column 5,
// 17 columns of 59/17.
const SheetGeometry kSheet = sheetGeometry({250, 297, 210, 20, 20, 10, 10});
constexpr double kRow = 1.725;
constexpr double kColumn = 59.0 / 17;
const PlanePoint kSecondSheet{74, 0};
// The order is design, ground, current and previous line, which is also the order tableLineIds
// returns for a table of four lines.
const TableLineIds kIds{11, 12, 13, 14};

SheetTableContent content(LineBoxes boxes = {"第一期", "第二期"}, std::vector<TablePoint> points = {})
{
    return {"K0+100.00",           "某某公路", "2024-05-01",     "张工", "250", std::move(boxes),
            FillCutAreas{24, 1.5}, kIds,       std::move(points)};
}

TEST(SheetFrame, OuterBorderAndInnerBorderInsetByTheMargins)
{
    struct Case {
        const char *name;
        PlanePoint corner;
    };
    for (const Case &c : {Case{"first sheet", {0, 0}}, Case{"second sheet", kSecondSheet}}) {
        SCOPED_TRACE(c.name);
        const double x = c.corner.x;
        expectPlan(planTkDwg(kSheet, c.corner),
                   {
                       PlanPolyline{{{x, 0}, {x + 74, 0}, {x + 74, 52}, {x, 52}, {x, 0}}, styleOf(kColorWhite)},
                       PlanPolyline{{{x + 5, 2}, {x + 69, 2}, {x + 69, 50}, {x + 5, 50}, {x + 5, 2}},
                                    styleOf(kColorWhite, {}, 15)},
                   });
    }
}

TEST(SheetTable, HeaderBandUnderTheInnerTopBorder)
{
    // Expected positions hang from the inner top border at 50 and move with the sheet's left edge
    // at 74, so a header that ignored the sheet corner would fail here. The band is two rows high
    // and ends at 50 - 2 × 1.725 = 46.55.
    const double x = kSecondSheet.x;
    const double yt = 50;
    const double t = 0.75;
    const PlanStyle continuous = styleOf({}, "Continuous");
    const DrawingPlan plan = planHdmTab(kSheet, kSecondSheet, content());
    expectPlan(
        DrawingPlan(plan.begin(), plan.begin() + 12),
        {
            PlanLine{{x + 5, yt - 2 * kRow}, {x + 69, yt - 2 * kRow}, continuous},
            PlanLine{{x + 13.5, yt}, {x + 13.5, yt - 2 * kRow}, continuous},
            PlanLine{{x + 58, yt}, {x + 58, yt - 2 * kRow}, continuous},
            leftText("面积:", {x + 5.5, yt - 1.2 * kRow}, t),
            leftText(" T =24.00", {x + 8, yt - 0.8 * kRow}, t),
            leftText(" W =1.50", {x + 8, yt - 1.7 * kRow}, t),
            // Centred on the middle of the whole sheet.
            centredText("某某公路 K0+100.00", {x + 37, yt - kRow}, 1.125),
            leftText("图例:", {x + 58.5, yt - 1.2 * kRow}, t),
            leftText("设计线", {x + 61.5, yt - 0.8 * kRow}, t),
            leftText("实测线", {x + 61.5, yt - 1.7 * kRow}, t),
            PlanLine{{x + 65, yt - 0.6 * kRow}, {x + 68.5, yt - 0.6 * kRow}, styleOf(kColorRed, "HIDDEN", 30)},
            PlanLine{{x + 65, yt - 1.3 * kRow}, {x + 68.5, yt - 1.3 * kRow}, styleOf(kColorYellow, "continuous", 30)},
        });
    // Without areas the header keeps its lines and "面积:", and the sheet its table.
    SheetTableContent noAreas = content();
    noAreas.areas.reset();
    EXPECT_EQ(planHdmTab(kSheet, kSecondSheet, noAreas).size(), plan.size() - 2);
}

TEST(SheetTable, FooterRowsAndColumnsOfBothTables)
{
    struct Case {
        const char *name;
        LineBoxes boxes;
        std::vector<std::string> captions; // from the bottom band up
    };
    // The number of captions also fixes the number of rows. The six-row table needs the ground
    // line in the first box and the design line in the second; the last case shows that the design
    // line alone is not enough.
    const Case cases[] = {
        {"ten rows",
         {"第一期", "第二期"},
         {"前期标高", "本期标高", "地面标高", "设计标高", "中桩距离", "前期标高", "本期标高", "地面标高", "设计标高",
          "中桩距离"}},
        {"six rows: ground line against design line",
         {"地面线", "设计线"},
         {"实测标高", "设计标高", "中桩距离", "地面标高", "设计标高", "中桩距离"}},
        {"ten rows when only the current line is the design line",
         {"第一期", "设计线"},
         {"前期标高", "本期标高", "地面标高", "设计标高", "中桩距离", "前期标高", "本期标高", "地面标高", "设计标高",
          "中桩距离"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingPlan plan = planHdmTab(kSheet, {0, 0}, content(c.boxes));
        const int rows = int(c.captions.size());
        DrawingPlan expected{
            leftText("打印时间: 2024-05-01", {5 + 0.5 * kRow, 2 + 0.5 * kRow}, 0.75),
            leftText("张工", {69 - 6 * kColumn, 2 + 0.5 * kRow}, 0.75),
        };
        PlanStyle gridRow = styleOf(kColorRed, "Continuous");
        gridRow.linetypeScale = 1;
        // Row j has its line at 2 + (j + 1) rows and its caption 0.2 of a row above that. For ten
        // rows the lines run from 5.45 to 22.7: the eleventh pass adds the line that closes the
        // table, with the scale above it instead of a caption.
        for (int j = 1; j <= rows + 1; ++j) {
            const double y = 2 + (j + 1) * kRow;
            expected.push_back(PlanLine{{5, y}, {69, y}, gridRow});
            expected.push_back(
                leftText(j > rows ? "绘图比例: 1:250" : c.captions[j - 1], {5 + 0.2 * kRow, y + 0.2 * kRow}, 0.75));
        }
        // The first upright, at x = 10, ends the caption column. The seventeenth stands at 10 + 16
        // × 59 / 17 = 65.53 and the inner border at 69 closes the last column, so no eighteenth is
        // expected.
        for (int m = 1; m <= 17; ++m) {
            const double x = 10 + (m - 1) * kColumn;
            expected.push_back(
                PlanLine{{x, 2 + 2 * kRow}, {x, 2 + (rows + 2) * kRow}, styleOf(kColorRed, "Continuous")});
        }
        expectPlan(plan, expected, 12);
    }
}

TEST(SheetTable, EachOffsetGetsAColumnAndEachLineItsBand)
{
    // Ten rows: the upper group's top at 2 + 12 rows, the lower group's at 2 + 7 rows.
    const double upper = 2 + 12 * kRow;
    const double lower = 2 + 7 * kRow;
    // A text starts 0.1 of a column inside its cell and rests 0.1 of a row above the band's
    // bottom, hence the 0.9 in both. Counted down from a group's top, the bands hold offset,
    // design, ground, current and previous line, so 2.9 rows down is a ground elevation.
    const auto column = [](int m) { return 10 + (m - 0.9) * kColumn; };
    const auto band = [](double top, double rows) { return top - rows * kRow; };

    // The three points at offset -10 share one column and one offset text, so these five points
    // give 3 offsets and 5 elevations, the 8 texts counted below.
    std::vector<TablePoint> points{
        {-10, 99, 12},   // ground: column 1
        {-10, 98.5, 12}, // a vertical step: the upper half of the same cell
        {-10, 100, 14},  // previous line at the same offset
        {-6, 100.5, 11}, // design: column 2
        {0, 101.25, 13}, // current: column 3
    };
    // Offsets 1 to 14 fill columns 4 to 17 of the upper group, 15 to 17 the lower group's first three.
    for (int offset = 1; offset <= 17; ++offset)
        points.push_back({double(offset), 100, 11});
    const DrawingPlan plan = planHdmTab(kSheet, {0, 0}, content({"第一期", "第二期"}, points));
    // The point texts close the plan: 8 for the first three columns, then an offset and an elevation each.
    const std::size_t firstPoint = plan.size() - 8 - 2 * 17;
    expectPlan(DrawingPlan(plan.begin() + long(firstPoint), plan.begin() + long(firstPoint) + 10),
               {
                   leftText("-10.00", {column(1), band(upper, 0.9)}, 0.75),
                   leftText("99.00", {column(1), band(upper, 2.9)}, 0.75),
                   leftText("98.50", {column(1), band(upper, 2.9) + 0.5 * kRow}, 0.75),
                   leftText("100.00", {column(1), band(upper, 4.9)}, 0.75),
                   leftText("-6.00", {column(2), band(upper, 0.9)}, 0.75),
                   leftText("100.50", {column(2), band(upper, 1.9)}, 0.75),
                   leftText("0.00", {column(3), band(upper, 0.9)}, 0.75),
                   leftText("101.25", {column(3), band(upper, 3.9)}, 0.75),
                   leftText("1.00", {column(4), band(upper, 0.9)}, 0.75),
                   leftText("100.00", {column(4), band(upper, 1.9)}, 0.75),
               });
    // Offset 14 closes the upper group in column 17; 15 opens the lower group, and 17 lands in its third
    // column.
    expectNear(std::get<PlanText>(plan[firstPoint + 8 + 2 * 13]).insertion, {column(17), band(upper, 0.9)});
    expectNear(std::get<PlanText>(plan[firstPoint + 8 + 2 * 14]).insertion, {column(1), band(lower, 0.9)});
    expectNear(std::get<PlanText>(plan[firstPoint + 8 + 2 * 15 + 1]).insertion, {column(2), band(lower, 1.9)});
    expectNear(std::get<PlanText>(plan.back()).insertion, {column(3), band(lower, 1.9)});
}

TEST(SheetTable, OffsetsBeyondBothGroupsRunOverTheLowerGroupAgain)
{
    std::vector<TablePoint> points;
    for (int offset = 1; offset <= 2 * 17 + 2; ++offset)
        points.push_back({double(offset), 100, 12});
    const DrawingPlan plan = planHdmTab(kSheet, {0, 0}, content({"第一期", "第二期"}, points));
    const double lowerGroupTop = 2 + 7 * kRow;
    // The 36 offsets fill 17 upper and 17 lower columns; the last two return to columns 1 and 2 of
    // the lower group, over the texts already there. Each offset text is followed by its
    // elevation, so -4 and -2 from the end are the offsets 35 and 36.
    expectEntity(plan[plan.size() - 4], leftText("35.00", {10 + 0.1 * kColumn, lowerGroupTop - 0.9 * kRow}, 0.75));
    expectEntity(plan[plan.size() - 2], leftText("36.00", {10 + 1.1 * kColumn, lowerGroupTop - 0.9 * kRow}, 0.75));
}

TEST(SheetTable, APointGoesToTheFirstRoleItsLineHas)
{
    // The current line is the design line: its points fill the design bands and "本期标高" stays empty.
    TableLineIds ids = kIds;
    ids.current = ids.design;
    SheetTableContent sameLine = content({"第一期", "设计线"}, {{0, 101, 11}});
    sameLine.lineIds = ids;
    const DrawingPlan plan = planHdmTab(kSheet, {0, 0}, sameLine);
    // Id 11 stands for both the design and the current line here. The text lands 1.9 rows below
    // the group's top, in the design band; the current band would be at 3.9.
    expectNear(std::get<PlanText>(plan.back()).insertion, {10 + 0.1 * kColumn, 2 + 12 * kRow - 1.9 * kRow});

    EXPECT_EQ(tableLineIds(ids, TableMode::FourLines), (std::vector<std::int64_t>{11, 12, 11, 14}));
    EXPECT_EQ(tableLineIds(kIds, tableMode({"地面线", "设计线"})), (std::vector<std::int64_t>{11, 12}));
}

TEST(SheetTable, TablePointsByOffsetEachLineOnceAndInItsOwnOrder)
{
    // Line 12 steps down at offset 0, line 11 comes first at a shared offset, and 11 given twice counts once.
    const HdmxPoints design{{-2, 100}, {0, 101}, {3, 99}};
    const HdmxPoints ground{{0, 98}, {0, 97}, {-2, 96}};
    const std::vector<TablePoint> points = orderedTablePoints({{12, &ground}, {11, &design}, {11, &design}});
    const std::vector<std::tuple<double, double, std::int64_t>> expected{{-2, 100, 11}, {-2, 96, 12}, {0, 101, 11},
                                                                         {0, 98, 12},   {0, 97, 12},  {3, 99, 11}};
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(std::tuple(points[i].offset, points[i].elevation, points[i].lineId), expected[i]) << i;
}

} // namespace
} // namespace terravol
