/*
 * Checks how paper inputs in millimetres and a scale turn into a sheet layout. sheetGeometry
 * converts them to drawing units, and its result feeds both placing functions: singleSectionCentre
 * puts one section on its own sheet, while stackSections packs several into columns and opens
 * further sheets. refuseSheet works on the raw inputs instead and names the box to correct. The
 * tests share the A4 inputs, so numbers worked out in one hold in the next.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/PlanExpectations.h"
#include "core/SheetLayout.h"

namespace terravol {
namespace {

// The order is scale, length, height, then the left, right, top and bottom margins; all but the
// scale are millimetres. At 1:250 one drawing unit is 4 mm of paper, so a 20 mm margin becomes 5
// units.
const SheetInputs kA4{250, 297, 210, 20, 20, 10, 10};
const SheetInputs kA3{250, 420, 297, 25, 10, 10, 10};
// The section of the worked layouts: 20 m left, 30 m right, 3 m down, 5 m up.
const SectionExtents kSection{30, -20, 5, -3};

TEST(SheetGeometry, PaperMeasuresBecomeWholeDrawingUnitsWithHalvesToTheEvenNeighbour)
{
    struct Case {
        double millimetres;
        double scale;
        double units;
    };
    // The unrounded value is millimetres × scale / 1000. 210 mm at 1:250 gives 52.5 and falls to
    // the even 52, while 14 mm gives 3.5 and rises to 4. A measure of 2 mm gives 0.5 and becomes
    // 0, so a small margin can vanish.
    const Case cases[] = {
        {297, 250, 74}, {210, 250, 52}, {10, 250, 2},    {25, 250, 6},   {14, 250, 4},
        {6, 250, 2},    {2, 250, 0},    {297, 500, 148}, {420, 100, 42}, {0, 250, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paperToDrawingUnits(c.millimetres, c.scale), c.units) << c.millimetres << " mm at 1:" << c.scale;
}

TEST(SheetGeometry, ThePresetsAtOneTo250)
{
    struct Case {
        const char *name;
        SheetInputs inputs;
        double length, height, left, right, top, bottom;
        std::int64_t columns;
        double columnWidth;
    };
    // The side margins and the caption column are taken off the length and the rest is shared
    // evenly: A4 has 74 - 5 - 5 - 5 = 59 for 17 columns, A3 has 105 - 6 - 2 - 5 = 92 for 26.
    const Case cases[] = {
        {"A4", kA4, 74, 52, 5, 5, 2, 2, 17, 59.0 / 17},
        {"A3", kA3, 105, 74, 6, 2, 2, 2, 26, 92.0 / 26},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SheetGeometry sheet = sheetGeometry(c.inputs);
        EXPECT_EQ(sheet.length, c.length);
        EXPECT_EQ(sheet.height, c.height);
        EXPECT_EQ(sheet.left, c.left);
        EXPECT_EQ(sheet.right, c.right);
        EXPECT_EQ(sheet.top, c.top);
        EXPECT_EQ(sheet.bottom, c.bottom);
        EXPECT_DOUBLE_EQ(sheet.textHeight, 0.75);
        EXPECT_DOUBLE_EQ(sheet.rowHeight, 1.725);
        EXPECT_DOUBLE_EQ(sheet.captionWidth, 5);
        EXPECT_EQ(sheet.columnCount, c.columns);
        EXPECT_DOUBLE_EQ(sheet.columnWidth, c.columnWidth);
    }
}

TEST(SheetLayout, RefusesBoxesThatCannotMakeASheet)
{
    const auto with = [](auto change) {
        SheetInputs inputs = kA4;
        change(inputs);
        return inputs;
    };
    const std::string noSectionRoom = "图框内放不下断面，请检查图框大小和边距";
    const std::string noTableRoom = "图框内放不下断面表，请检查图框大小和边距";
    struct Case {
        const char *name;
        SheetInputs inputs;
        SheetLayout layout;
        std::optional<LayoutRefusal> refusal;
    };
    const SheetLayout one = SheetLayout::OnePerSheet;
    const SheetLayout several = SheetLayout::SeveralPerSheet;
    // Side margins of 150 mm become 38 units each, more than the 74 of the sheet. Top and bottom
    // margins of 70 mm become 18 and leave a column of 16, less than the top margin. One section
    // per sheet needs room for the table too: a length of 70 mm becomes 18, and 18 - 5 - 5 - 5 = 3
    // is too little for a table column. A height of 80 mm becomes 20, which would put the band's
    // top at 14.55, under its bottom at 15.8.
    const Case cases[] = {
        {"A4", kA4, one, std::nullopt},
        {"A4, several", kA4, several, std::nullopt},
        {"A3", kA3, one, std::nullopt},
        {"scale 0", with([](SheetInputs &i) { i.scale = 0; }), several,
         LayoutRefusal{SheetBox::Scale, "绘图比例不正确，请检查"}},
        {"length 0", with([](SheetInputs &i) { i.length = 0; }), one,
         LayoutRefusal{SheetBox::Length, "图框长度不正确，请检查"}},
        {"a sheet 1 km long", with([](SheetInputs &i) { i.length = 1e6; }), several,
         LayoutRefusal{SheetBox::Length, "图框长度不正确，请检查"}},
        {"negative height", with([](SheetInputs &i) { i.height = -210; }), several,
         LayoutRefusal{SheetBox::Height, "图框宽度不正确，请检查"}},
        {"right margin 0", with([](SheetInputs &i) { i.right = 0; }), one, std::nullopt},
        {"no margins", with([](SheetInputs &i) { i.left = i.right = i.top = i.bottom = 0; }), one, std::nullopt},
        {"no margins, several", with([](SheetInputs &i) { i.left = i.right = i.top = i.bottom = 0; }), several,
         std::nullopt},
        {"bottom margin negative", with([](SheetInputs &i) { i.bottom = -1; }), several,
         LayoutRefusal{SheetBox::Bottom, "图框边距不正确，请检查"}},
        {"margins as wide as the sheet", with([](SheetInputs &i) { i.left = i.right = 150; }), several,
         LayoutRefusal{SheetBox::Left, noSectionRoom}},
        {"a column no higher than the top margin", with([](SheetInputs &i) { i.top = i.bottom = 70; }), several,
         LayoutRefusal{SheetBox::Top, noSectionRoom}},
        {"no table column beside the caption", with([](SheetInputs &i) { i.length = 70; }), one,
         LayoutRefusal{SheetBox::Length, noTableRoom}},
        {"the same sheet takes several sections", with([](SheetInputs &i) { i.length = 70; }), several, std::nullopt},
        {"no section band between header and table", with([](SheetInputs &i) { i.height = 80; }), one,
         LayoutRefusal{SheetBox::Height, noTableRoom}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refuseSheet(c.inputs, c.layout), c.refusal);
    }
}

// Extents are listed right, left, up, down, with left and down negative. The centre divides the
// band as the section's reach does: 20 left out of 50 gives x = 5 + 64 × 20 / 50 = 30.6, and 3
// down out of 8 gives the 3 / 8 of the height. The minimum reaches keep the centre off the band's
// edge when a section has almost nothing on one side.
TEST(SheetLayout, OneSectionPerSheetSharesTheBandInProportionToTheSectionsReach)
{
    const SheetGeometry sheet = sheetGeometry(kA4);
    // The band runs from x = 5 to 69 and from y = 2 + 8 × 1.725 = 15.8 to 50 - 2 × 1.725 = 46.55.
    struct Case {
        const char *name;
        std::int64_t sheetIndex;
        SectionExtents extents;
        PlanePoint centre;
    };
    const Case cases[] = {
        {"the worked section", 0, kSection, {30.6, 15.8 + 30.75 * 3 / 8}},
        {"on the second sheet", 1, kSection, {74 + 30.6, 15.8 + 30.75 * 3 / 8}},
        {"reaching less than 1 m left counts as 1 m", 0, {30, -0.4, 5, -3}, {5 + 64.0 / 31, 15.8 + 30.75 * 3 / 8}},
        {"less than 1 m down counts as 1 m", 0, {30, -20, 5, -0.5}, {30.6, 15.8 + 30.75 / 6}},
        {"less than 2 m up counts as 2 m", 0, {30, -20, 0, -3}, {30.6, 15.8 + 30.75 * 3 / 5}},
        {"on sheet 5000, beyond 16-bit positions", 4999, kSection, {4999 * 74 + 30.6, 15.8 + 30.75 * 3 / 8}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(singleSectionCentre(sheet, sheetCorner(c.sheetIndex, sheet), c.extents), c.centre);
    }
}

// The size assertion leaves this helper before the loop could index past the shorter list, but the
// calling test goes on. Sections are compared in the order they were placed.
void expectSheet(const StackedSheet &sheet, PlanePoint corner, const std::vector<StackedSection> &sections)
{
    expectNear(sheet.corner, corner);
    ASSERT_EQ(sheet.sections.size(), sections.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sheet.sections[i].section, sections[i].section);
        expectNear(sheet.sections[i].centre, sections[i].centre);
    }
}

TEST(SheetLayout, SeveralPerSheetStacksColumnsFromTheBottomAndOpensTheNextSheet)
{
    const SheetGeometry sheet = sheetGeometry(kA4);
    // Two worked sections fill the column's height (free height 32, then 16; a third would leave 0), and
    // its width leaves 14 of 64 free, too little for a third beside them: it opens the next sheet.
    const std::vector<StackedSheet> sheets = stackSections(sheet, {kSection, kSection, kSection});
    ASSERT_EQ(sheets.size(), 2u);
    // The centre is the inner corner (5, 2) plus a clearance of 10 each way plus the reach of 20
    // left and 3 down, which makes (35, 15). The next section stands 16 higher, of which 8 is its
    // own height.
    expectSheet(sheets[0], {0, 0}, {{0, {35, 15}}, {1, {35, 31}}});
    expectSheet(sheets[1], {74, 0}, {{2, {74 + 35, 15}}});

    // A section taller than an empty column stands alone in it; the next opens a column beside it.
    const SectionExtents tall{5, -5, 30, -30};
    const SectionExtents narrow{5, -5, 5, -3};
    const std::vector<StackedSheet> tallFirst = stackSections(sheet, {tall, narrow, narrow});
    ASSERT_EQ(tallFirst.size(), 1u);
    expectSheet(tallFirst[0], {0, 0}, {{0, {20, 42}}, {1, {35, 15}}, {2, {35, 31}}});
}

TEST(SheetLayout, ASheetWithoutMarginsIsLaidOutFromItsEdges)
{
    SheetInputs edgeToEdge = kA4;
    edgeToEdge.left = edgeToEdge.right = edgeToEdge.top = edgeToEdge.bottom = 0;
    const SheetGeometry sheet = sheetGeometry(edgeToEdge);
    // The band runs from x = 0 to 74 and from y = 8 × 1.725 = 13.8 to 52 - 2 × 1.725 = 48.55.
    expectNear(singleSectionCentre(sheet, sheetCorner(0, sheet), kSection), {29.6, 13.8 + 34.75 * 3 / 8});

    // Six worked sections of 8 m stand one on another in the 52 m column; the seventh opens the next sheet.
    const std::vector<StackedSheet> sheets = stackSections(sheet, std::vector<SectionExtents>(7, kSection));
    // Without margins the clearance is gone too, so the first centre equals the reach (20, 3) and
    // each section takes just its own 8. The 24 units left beside the 50-wide column are too few
    // for a second column.
    ASSERT_EQ(sheets.size(), 2u);
    expectSheet(sheets[0], {0, 0},
                {{0, {20, 3}}, {1, {20, 11}}, {2, {20, 19}}, {3, {20, 27}}, {4, {20, 35}}, {5, {20, 43}}});
    expectSheet(sheets[1], {74, 0}, {{6, {74 + 20, 3}}});
}

TEST(SheetLayout, ARoadOfFiveThousandSheetsKeepsEverySheetInPlace)
{
    const SheetGeometry sheet = sheetGeometry(kA4);
    const std::vector<StackedSheet> sheets = stackSections(sheet, std::vector<SectionExtents>(10000, kSection));
    ASSERT_EQ(sheets.size(), 5000u);
    expectSheet(sheets.back(), {4999 * 74, 0}, {{9998, {4999 * 74 + 35, 15}}, {9999, {4999 * 74 + 35, 31}}});
}

TEST(SheetLayout, ASheetThatCannotTakeASectionEndsTheRun)
{
    SheetInputs noRoom = kA4;
    noRoom.top = noRoom.bottom = 70;
    // A section that does not fit an empty sheet must end in an exception: another sheet of the
    // same size would offer no more room, so opening sheets would go on without end.
    EXPECT_THROW(stackSections(sheetGeometry(noRoom), {kSection}), std::invalid_argument);
    noRoom = kA4;
    noRoom.left = noRoom.right = 150;
    EXPECT_THROW(stackSections(sheetGeometry(noRoom), {kSection}), std::invalid_argument);
    EXPECT_TRUE(stackSections(sheetGeometry(kA4), {}).empty());
}

} // namespace
} // namespace terravol
